/*
 * Each frame asks the game service for the sign-in state and applies it to both objects.
 */
#include "frontend/hideButtonIfNotSignedIn.h"

#include "services/GameService.h"

void hideButtonIfNotSignedIn::describe(engine::Schema<hideButtonIfNotSignedIn>& s) {
    s.inherit<engine::Behaviour>();
    s.field("LeaderBoard", &hideButtonIfNotSignedIn::LeaderBoard)
        .field("Achivements", &hideButtonIfNotSignedIn::Achivements);
}

void hideButtonIfNotSignedIn::update() {
    const bool signedIn = services::GameService::get().IsPlayerSignedIn();
    if (LeaderBoard) LeaderBoard->setActive(signedIn);
    // Each reference is tested separately, so a level may leave either one empty.
    if (Achivements) Achivements->setActive(signedIn);
}

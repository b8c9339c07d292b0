#pragma once
#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"

// Shows the leaderboard and achievements buttons only while a player is signed in to the game service,
// asked every frame, so a sign-in or sign-out shows within one frame. It must not sit on either button:
// a switched-off object stops asking.
class hideButtonIfNotSignedIn : public engine::Behaviour {
    HORDE_TYPE(hideButtonIfNotSignedIn)
public:
    engine::Ref<engine::GameObject> LeaderBoard;   ///< The leaderboard button. Level data.
    engine::Ref<engine::GameObject> Achivements;   ///< The achievements button. Level data.

    static void describe(engine::Schema<hideButtonIfNotSignedIn>& s);

protected:
    void update() override;
};

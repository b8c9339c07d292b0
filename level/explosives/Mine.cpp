/*
 * Deactivation is the one way to the blast: a zombie's touch only switches the object off, and
 * onDisable then calls Explosion::setOff.
 */
#include "level/explosives/Mine.h"

#include <string>

#include "engine/physics/Collider.h"
#include "level/explosives/Explosion.h"
#include "level/spawner/Pool.h"

void Mine::describe(engine::Schema<Mine>& s) {
    s.inherit<engine::Behaviour>();
    s.field("Explosion", &Mine::Explosion).field("Range", &Mine::Range);
}

void Mine::onStart() { level::Pool::join(gameObject(), "MinePool"); }

void Mine::onEnable() { gameObject().setName("Mine"); }

void Mine::onTriggerEnter(engine::Collider& other) {
    if (other.gameObject().name().find("Zombie") == std::string::npos) return;
    gameObject().setActive(false);
}

// The leading `::` names the class, because inside Mine the plain name is the template field.
void Mine::onDisable() {
    gameObject().setName("InactiveMine");
    ::Explosion::setOff(gameObject(), Explosion, Range, true);
}

#include "level/pickups/PickUp.h"

#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/MalformedLevel.h"
#include "engine/physics/BoxCollider.h"
#include "engine/render/Camera.h"
#include "frontend/_GLOBAL.h"
#include "level/player/MainCharacterController.h"
#include "level/spawner/Pool.h"
#include "level/weapons/gunScript.h"

namespace {

constexpr float kLifetime = 20.0f;   // [s of game time]
constexpr float kHeal = -0.3f;       // a negative damage heals

void setBox(const engine::GameObject& o, bool on) {
    if (auto* c = o.getComponent<engine::BoxCollider>()) c->setEnabled(on);
}

}  // namespace

void PickUp::describe(engine::Schema<PickUp>& s) {
    s.inherit<engine::Behaviour>().needs<engine::BoxCollider>().needs<engine::AudioSource>();
    s.field("pickupType", &PickUp::pickupType);
    s.op("TimeOut", &PickUp::TimeOut);
}

void PickUp::onStart() { level::Pool::join(gameObject(), pickupType + "Pool"); }

void PickUp::onEnable() {
    setBox(gameObject(), true);
    gameObject().setName(pickupType);
    // The time-out of an earlier drop would take this one away early.
    cancelInvoke(&PickUp::TimeOut);
    invoke(&PickUp::TimeOut, kLifetime);
}

void PickUp::TimeOut() {
    setBox(gameObject(), false);
    gameObject().setActive(false);
    gameObject().setName("Inactive" + pickupType);
}

void PickUp::onTriggerEnter(engine::Collider& other) {
    if (other.gameObject().tag() != "Player") return;
    // Its collider goes off before it is deactivated: a second report of the same step is not a second take.
    if (const auto* c = gameObject().getComponent<engine::BoxCollider>(); c && !c->enabled()) return;

    const auto* sound = getComponent<engine::AudioSource>();
    if (sound && sound->clip) {
        // The pickup goes away at once; the sound plays on by itself where the player hears it.
        const engine::Camera* cam = engine::Camera::main();
        const glm::vec3 at = cam ? cam->transform().position() : transform().position();
        engine::AudioSystem::playClipAtPoint(sound->clip, at);
    } else {
        engine::malformedLevel(*this, "its AudioSource has no clip");
    }
    setBox(gameObject(), false);
    gameObject().setName("Inactive" + pickupType);
    // Collected: this life is over, and its time-out must not end the next drop's.
    cancelInvoke(&PickUp::TimeOut);
    apply(other.gameObject());
    gameObject().setActive(false);
}

void PickUp::apply(engine::GameObject& player) {
    if (pickupType == "Ammo") {
        gunScript* gun = player.transform().childCount() > 0
                             ? player.transform().child(0)->gameObject().getComponent<gunScript>()
                             : nullptr;
        if (gun) gun->IncreaseAmmo();
        else engine::malformedLevel(*this, "the player " + player.path() + " has no gunScript on its first child");
    } else if (pickupType == "Health") {
        if (auto* m = player.getComponent<MainCharacterController>()) m->dealDamage(kHeal);
        else engine::malformedLevel(*this, "the player " + player.path() + " has no MainCharacterController");
    } else if (pickupType == "Credit") {
        _GLOBAL::UPDATE_GAME_CREDITS(1);
    }
}

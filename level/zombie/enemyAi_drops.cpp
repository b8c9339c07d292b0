// What a zombie leaves in the world: the pickup it may drop when it dies, and the rocks it throws.
#include <string>

#include "engine/core/MalformedLevel.h"
#include "engine/core/Random.h"
#include "level/spawner/Pool.h"
#include "level/zombie/enemyAi.h"
#include "level/weapons/gunScript.h"

namespace {

constexpr float kDropHeight = 2.0f;    // height of drops and rocks [world y]
constexpr float kAhead = 2.0f;         // how far in front of the zombie a pooled drop or rock lands [world units]

/// The point `kAhead` in front of `t` along its forward, flattened to the drop height.
glm::vec3 inFront(const engine::Transform& t) {
    const glm::vec3 p = t.position();
    const glm::vec3 f = t.forward();
    return {p.x + kAhead * f.x, kDropHeight, p.z + kAhead * f.z};
}

}  // namespace

void enemyAi::dropItem() {
    engine::Random& random = engine::Random::get();
    int roll = random.range(1, 10);   // 1 to 9
    if (forceDrop) roll = 2;          // a beast always drops
    if (roll >= 3) return;

    if (drops.empty()) {
        engine::malformedLevel(*this, "drops needs at least one entry");
        return;
    }
    engine::GameObject* pick = drops[static_cast<std::size_t>(random.range(0, static_cast<int>(drops.size())))];
    if (!pick) {
        engine::malformedLevel(*this, "drops holds an empty entry");
        return;
    }
    if (pick->name() == "Ammo") {
        engine::Transform* gunSlot = Target && Target->transform().childCount() > 0 ? Target->transform().child(0) : nullptr;
        gunScript* gun = gunSlot ? gunSlot->gameObject().getComponent<gunScript>() : nullptr;
        if (!gun) {
            engine::malformedLevel(*this, "the player's first child needs a gunScript");
            return;
        }
        if (gun->CheckAmmoFull()) {
            if (!forceDrop) return;
            // A beast still drops: one of the others, the ammunition entry left out.
            if (drops.size() < 2) {
                engine::malformedLevel(*this, "drops needs an entry besides the ammunition");
                return;
            }
            pick = drops[static_cast<std::size_t>(random.range(1, static_cast<int>(drops.size())))];
            if (!pick) {
                engine::malformedLevel(*this, "drops holds an empty entry");
                return;
            }
        }
    }

    const std::string kind = pick->name();
    engine::GameObject* pool = level::Pool::find(kind + "Pool");
    if (!pool) return;
    level::TakeOptions take;
    take.moveToEnd = false;
    if (level::Pool::take(*pool, "Inactive" + kind, inFront(transform()), transform().rotation(), take)) return;
    const glm::vec3 p = transform().position();
    level::Pool::copy(*pick, {p.x, kDropHeight, p.z}, transform().rotation());
}

void enemyAi::throwObject() {
    if (!RockSpawn) {
        engine::malformedLevel(*this, "RockSpawn is required");
        return;
    }
    const engine::Transform& r = RockSpawn->transform();
    const glm::vec3 at = inFront(r);
    engine::GameObject* pool = level::Pool::find("RockPool");
    if (!pool) return;
    level::TakeOptions take;
    take.moveToEnd = false;
    if (level::Pool::take(*pool, "InactiveRock", at, r.rotation(), take)) return;
    level::Pool::copy(*RockSpawn, at, r.rotation());
}

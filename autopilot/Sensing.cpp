#include "autopilot/Sensing.h"

#include "autopilot/LevelBinding.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/physics/BoxCollider.h"
#include "level/explosives/Barrel.h"
#include "level/explosives/Mine.h"
#include "level/pickups/PickUp.h"
#include "level/player/MainCharacterController.h"
#include "level/weapons/Granade.h"
#include "level/weapons/gunScript.h"
#include "level/zombie/enemyAi.h"

namespace autopilot {

namespace {

// A blast to come is given a margin beyond its radius, more for what goes off unasked.
constexpr float kGrenadeMargin = 3.0f;   // [world units]
constexpr float kBarrelMargin = 2.5f;    // [world units]
constexpr float kMineMargin = 1.5f;      // [world units]
// Above this damage level a heal is worth a detour [player damage level, 0 .. 1].
constexpr float kHurt = 0.25f;
// What each pickup is worth, by need.
constexpr float kHealthNeeded = 3.0f, kHealthSpare = 0.6f;
constexpr float kAmmoNeeded = 2.0f, kAmmoSpare = 0.8f;
constexpr float kCreditValue = 1.5f;

glm::vec3 flat(glm::vec3 v) { return {v.x, 0.0f, v.z}; }

}  // namespace

void Sensing::sense(const LevelBinding& level, const std::vector<WatchedPickup>& pickups, ArenaView& view) {
    view.threats.clear();
    view.dangers.clear();
    view.lures.clear();
    view.obstacles.clear();
    view.barrels.clear();
    for (auto& placed : view.placed) placed.clear();
    view.position = flat(level.character->transform().position());
    // World positions are worked out through the parents on every read: once a frame is enough.
    for (const LevelBinding::Zombie& z : level.zombies) {
        if (z.object->activeInHierarchy() && z.ai->Health > 0.0f) {
            view.threats.push_back({flat(z.object->transform().position()), z.object, z.ai});
        }
    }
    auto each = [&](Pool slot, auto&& f) {
        for (engine::GameObject* pool : level.pools[slot]) {
            for (std::size_t i = 0; i < pool->transform().childCount(); ++i) {
                engine::GameObject& o = pool->transform().child(i)->gameObject();
                if (!o.activeInHierarchy()) continue;
                view.placed[slot].push_back(flat(o.transform().position()));
                f(o);
            }
        }
    };
    // A blast reaches the radius the explosive was given, round a point up to two units ahead of it.
    auto blast = [&](engine::GameObject& o, float range, float margin) {
        view.dangers.push_back({flat(o.transform().position() + o.transform().forward()), range + margin});
    };
    each(Pool::Grenades, [&](engine::GameObject& o) {
        if (const auto* g = o.getComponent<Granade>()) blast(o, g->Range, kGrenadeMargin);
    });
    each(Pool::Barrels, [&](engine::GameObject& o) {
        if (const auto* b = o.getComponent<Barrel>()) {
            blast(o, b->Range, kBarrelMargin);
            const auto* box = o.getComponent<engine::BoxCollider>();
            view.barrels.push_back({&o, flat(o.transform().position()), flat(o.transform().forward()), b->Range,
                                    box && box->enabled()});
        }
        view.obstacles.push_back(flat(o.transform().position()));
    });
    each(Pool::Mines, [&](engine::GameObject& o) {
        if (const auto* m = o.getComponent<Mine>()) blast(o, m->Range, kMineMargin);
    });
    each(Pool::Barriers, [&](engine::GameObject& o) { view.obstacles.push_back(flat(o.transform().position())); });

    const gunScript& gun = *level.gun;
    const bool hurt = level.controller->Health > kHurt;
    const bool short_ = gun.Ammo_Uzi < gun.Max_Ammo_Uzi / 2 || gun.Ammo_Shotgun < gun.Max_Ammo_Shotgun / 2 ||
                        gun.Ammo_Barrel == 0 || gun.Ammo_Barrier == 0;
    for (const WatchedPickup& w : pickups) {
        if (!w.active) continue;
        const float value = w.kind == PickupKind::Health ? (hurt ? kHealthNeeded : kHealthSpare)
                            : w.kind == PickupKind::Ammo ? (short_ ? kAmmoNeeded : kAmmoSpare)
                                                         : kCreditValue;
        view.lures.push_back({flat(w.pickup->transform().position()), value});
    }
}

}  // namespace autopilot

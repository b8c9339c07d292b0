#include "level/explosives/Explosion.h"

#include <cstddef>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/MalformedLevel.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"
#include "level/explosives/Barrel.h"
#include "level/explosives/Barrier.h"
#include "level/player/MainCharacterController.h"
#include "level/spawner/Pool.h"
#include "level/cameras/ShakeCamera.h"
#include "level/zombie/enemyAi.h"

namespace {

constexpr float kReturnDelay = 1.5f;           // [s of game time]
constexpr float kCharacterDamage = 0.4f;       // share of the character's damage level per collider
constexpr float kPoolAhead = 2.0f;             // [world units] a pooled blast lies this far ahead
// Room taken by each list for what a blast finds (the floor, a crowd, a row of barrels), so a list that
// grows one collider at a time does not touch the heap again at each new biggest crowd.
constexpr std::size_t kFoundReserve = 64;

// The lists of what blasts find, one per depth of a chain (a barrel's blast sets off the next inside its
// own loop), shared by every explosion: a member's first blast, a copy's included, finds its list made
// by the blasts before it. A deque keeps the outer lists in place while an inner blast adds a depth.
struct FoundLists {
    std::deque<std::vector<engine::Collider*>> lists;
    std::size_t depth = 0;
};
// Depths made at the first blast of the process, with their room: a chain's first reach to a new depth
// in play then finds its list (a row of twenty barrels goes twenty deep).
constexpr std::size_t kDepthsAhead = 32;

FoundLists& foundLists() {
    static FoundLists f = [] {
        FoundLists made;
        for (std::size_t i = 0; i < kDepthsAhead; ++i) made.lists.emplace_back().reserve(kFoundReserve);
        return made;
    }();
    return f;
}

template <class B>
B* victim(const Explosion& blast, engine::GameObject& o, const char* type) {
    B* b = o.getComponent<B>();
    if (!b) engine::malformedLevel(blast, o.path() + " is caught by the blast but has no " + type);
    return b;
}

}  // namespace

void Explosion::describe(engine::Schema<Explosion>& s) {
    s.inherit<engine::Behaviour>();
    s.field("Damage", &Explosion::Damage).field("Range", &Explosion::Range);
    s.op("AreaDamageEnemies", &Explosion::AreaDamageEnemies).op("DeactivateMe", &Explosion::DeactivateMe);
}

void Explosion::onStart() { level::Pool::join(gameObject(), "ExplosionPool"); }

void Explosion::onEnable() {
    // A return left over from an earlier life must not cut this one short.
    cancelInvoke(&Explosion::DeactivateMe);
    if (engine::Camera* cam = engine::Camera::main()) {
        if (ShakeCamera* shake = cam->gameObject().getComponent<ShakeCamera>()) shake->DoShakeRotAndTran();
        else engine::malformedLevel(*this, "the main camera " + cam->gameObject().path() + " has no ShakeCamera");
    }
    gameObject().setName("Explosion");
    AreaDamageEnemies();
}

void Explosion::AreaDamageEnemies() {
    // One list per blast in a chain: a barrel in it sets off a blast of its own before this loop goes on,
    // which walks the list of the next depth, so the list walked here is one nothing else changes.
    FoundLists& lists = foundLists();
    if (lists.depth == lists.lists.size()) lists.lists.emplace_back().reserve(kFoundReserve);
    std::vector<engine::Collider*>& found = lists.lists[lists.depth];
    struct Depth {
        std::size_t& d;
        explicit Depth(std::size_t& v) : d(v) { ++d; }
        ~Depth() { --d; }
    } depth(lists.depth);
    found.clear();
    if (Range > 0.0f) engine::Physics::overlapSphere(transform().position(), Range, found);
    for (engine::Collider* c : found) {
        // Something an inner blast of the chain already put out (a barrel gone, a zombie dead) was
        // found before it went; hitting it again would kill or explode it twice.
        if (!c->isActiveAndEnabled()) continue;
        engine::GameObject& o = c->gameObject();
        const std::string& name = o.name();
        if (name.find("Zombie") != std::string::npos) {
            if (auto* z = victim<enemyAi>(*this, o, "enemyAi")) z->IsInactive(Damage);
        } else if (name.find("Barrier") != std::string::npos) {
            if (auto* b = victim<Barrier>(*this, o, "Barrier")) b->IsInactive(Damage);
        } else if (name.find("Barrel") != std::string::npos) {
            if (auto* b = victim<Barrel>(*this, o, "Barrel")) b->IsInactive(Damage);
        } else if (name.find("Character") != std::string::npos) {
            auto* m = victim<MainCharacterController>(*this, o, "MainCharacterController");
            if (m) m->dealDamage(kCharacterDamage);
        }
    }
    found.clear();
    invoke(&Explosion::DeactivateMe, kReturnDelay);
}

void Explosion::DeactivateMe() {
    gameObject().setActive(false);
    gameObject().setName("InactiveExplosion");
}

engine::GameObject* Explosion::setOff(const engine::GameObject& item, engine::GameObject* templ, float range,
                                      bool rangeOnTemplate) {
    // Objects going out because their scene unloads make no blast: nothing may be created or woken then.
    if (engine::Engine::current().scenes().isUnloading()) return nullptr;
    engine::GameObject* pool = level::Pool::find("ExplosionPool");
    if (!pool) return nullptr;

    const engine::Transform& t = item.transform();
    const glm::vec3 p = t.position();
    const glm::vec3 f = t.forward();
    const glm::quat rot = t.rotation();
    level::TakeOptions taking;
    taking.idle = level::IdleTest::ByInactive;
    engine::GameObject* taken = level::Pool::take(
        *pool, "InactiveExplosion", {p.x + kPoolAhead * f.x, 0.0f, p.z + kPoolAhead * f.z}, rot, taking,
        [&](engine::GameObject& m) {
            if (auto* e = m.getComponent<Explosion>()) e->Range = range;
            else engine::malformedLevel("explosion pool member " + m.path() + " has no Explosion");
        });
    if (taken) return taken;

    // An empty pool and a pool whose blasts are all in use both grow by a copy, for every explosive:
    // a rocket that hits a crowd while the pool is busy still goes off.
    if (!templ) {
        engine::malformedLevel(item.path() + " has no Explosion template");
        return nullptr;
    }
    if (rangeOnTemplate) {
        if (auto* e = templ->getComponent<Explosion>()) e->Range = range;
        else engine::malformedLevel("explosion template " + templ->path() + " has no Explosion");
    }
    return level::Pool::copy(*templ, {p.x, 0.0f, p.z}, rot);
}

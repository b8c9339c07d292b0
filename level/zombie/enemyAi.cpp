// The zombie's set-up, its lifecycle and its walking decisions. Damage, strikes and the return to the pool
// are in enemyAi_combat.cpp; drops and rock throws in enemyAi_drops.cpp.
#include "level/zombie/enemyAi.h"

#include <cstddef>
#include <string>

#include <glm/geometric.hpp>

#include "engine/anim/Animator.h"
#include "engine/render/ModelRig.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
#include "engine/core/MalformedLevel.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/nav/NavMesh.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/nav/NavMeshPath.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/RaycastHit.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Renderer.h"
#include "level/spawner/ZombieSpawner.h"

namespace {

constexpr float kReplanInterval = 10.0f;   // [s of frame time while alive]
constexpr float kStrikeReach = 8.0f;       // straight distance to the target [world units]
constexpr float kRayLength = 1000.0f;      // [world units]
constexpr float kBeastSpeed = 3.5f;        // [world units / s]
// Room for the corners of a re-plan's path, taken once: a path across the arena turns a few times, and a
// path that grows its storage corner by corner would touch the heap again at every new longest path.
constexpr std::size_t kPathCorners = 64;

/// Turns `t` about the vertical toward `point`. The character's pivot stands higher than a zombie's, and
/// a full look would tilt the zombie back, lift its re-targeting ray and shorten where its drops land.
void faceLevel(engine::Transform& t, glm::vec3 point) {
    t.lookAt({point.x, t.position().y, point.z});
}

}  // namespace

void enemyAi::describe(engine::Schema<enemyAi>& s) {
    // A zombie walks by its agent, is hit through its box, shows its state by its animator and sounds.
    s.inherit<engine::Behaviour>()
        .needs<engine::NavMeshAgent>()
        .needs<engine::BoxCollider>()
        .needs<engine::Animator>()
        .needs<engine::AudioSource>();
    s.field("Target", &enemyAi::Target)
        .field("currentTarget", &enemyAi::currentTarget)
        .field("Health", &enemyAi::Health)
        .field("agent", &enemyAi::agent)
        .field("myAnimator", &enemyAi::myAnimator)
        .field("Spawn", &enemyAi::Spawn)
        .field("bloodParticle", &enemyAi::bloodParticle).required()
        .field("deadParticle", &enemyAi::deadParticle).required()
        .field("attackRepeatTime", &enemyAi::attackRepeatTime)
        .field("elapsed", &enemyAi::elapsed)
        .field("TimerNext", &enemyAi::TimerNext)
        .field("DefaultDamage", &enemyAi::DefaultDamage)
        .field("DefaultSPDamage", &enemyAi::DefaultSPDamage)
        .field("DamageToDeal", &enemyAi::DamageToDeal)
        .field("drops", &enemyAi::drops).required()
        .field("characterMaterial", &enemyAi::characterMaterial).required()
        .field("Horns", &enemyAi::Horns).required()
        .field("RockSpawn", &enemyAi::RockSpawn).required()
        .field("EnemyMoveSpeed", &enemyAi::EnemyMoveSpeed)
        .field("forceDrop", &enemyAi::forceDrop);
    s.op("BuildZombie", &enemyAi::BuildZombie)
        .op("IsInactive", &enemyAi::IsInactive)
        .op("reset", &enemyAi::reset)
        .op("attackplayer", &enemyAi::attackplayer)
        .op("throwObject", &enemyAi::throwObject)
        .op("SpawnEnemy", &enemyAi::SpawnEnemy)
        .op("dropItem", &enemyAi::dropItem);
}

ZombieSpawner* enemyAi::spawner() const {
    engine::Transform* parent = transform().parent();
    ZombieSpawner* s = parent ? parent->gameObject().getComponent<ZombieSpawner>() : nullptr;
    if (!s) engine::malformedLevel(*this, "a zombie must be a child of the ZombieSpawner's object");
    return s;
}

engine::GameObject* enemyAi::findPlayer() const {
    engine::GameObject* player = engine::GameObject::findWithTag("Player");
    if (!player) engine::malformedLevel(*this, "no object tagged \"Player\"");
    return player;
}

void enemyAi::particles(engine::GameObject* holder, const char* field, bool play) {
    engine::ParticleSystem* p = holder ? holder->getComponent<engine::ParticleSystem>() : nullptr;
    if (!p) {
        engine::malformedLevel(*this, std::string(field) + " must be an object with a ParticleSystem");
        return;
    }
    if (play) p->play();
    else p->stop();
}

void enemyAi::onStart() {
    Target = currentTarget = findPlayer();
    Spawn = transform().position();
    agent = getComponent<engine::NavMeshAgent>();
    myAnimator = getComponent<engine::Animator>();
    replanPath_.corners.reserve(kPathCorners);
}

void enemyAi::onEnable() {
    // The first activation comes before onStart, so the components are looked up here too.
    Target = currentTarget = findPlayer();
    if (!Target) return;
    Spawn = transform().position();
    agent = getComponent<engine::NavMeshAgent>();
    if (!agent) return;
    agent->setEnabled(true);
    if (auto* box = getComponent<engine::BoxCollider>()) box->setEnabled(true);
    myAnimator = getComponent<engine::Animator>();
    agent->setDestination(Target->transform().position());
    particles(deadParticle, "deadParticle", false);
}

void enemyAi::BuildZombie(bool Beast) {
    ZombieSpawner* s = spawner();
    if (!s) return;
    const int w = s->CurrentWave;
    EnemyMoveSpeed = w <= 5 ? 1.1f + 0.01f * static_cast<float>(w) : kBeastSpeed;

    auto look = [&](std::size_t entry) {
        engine::GameObject* second = transform().childCount() >= 2 ? &transform().child(1)->gameObject() : nullptr;
        if (auto* rig = second ? second->getComponent<engine::ModelRig>() : nullptr) {
            // A model's last look is the beast. The ordinary looks are dealt out in spawning order: each
            // zombie takes one at its first build and keeps it for as long as the pool keeps it.
            const int looks = static_cast<int>(rig->models.size());
            if (ordinaryLook_ < 0) ordinaryLook_ = looks < 2 ? 0 : (w + s->spawnedZombies) % (looks - 1);
            rig->look = entry == 1 || looks < 2 ? looks - 1 : ordinaryLook_;
            return;
        }
        engine::Renderer* body = second ? second->getComponent<engine::Renderer>() : nullptr;
        if (!body) engine::malformedLevel(*this, "a zombie's second child needs a renderer");
        else if (characterMaterial.size() <= entry) engine::malformedLevel(*this, "characterMaterial needs two entries");
        else body->setMaterial(characterMaterial[entry]);
    };
    auto horns = [&](bool shown) {
        if (Horns) Horns->setActive(shown);
        else engine::malformedLevel(*this, "Horns is required");
    };
    if (Beast) {
        forceDrop = true;
        EnemyMoveSpeed = kBeastSpeed;
        Health = 5.0f * static_cast<float>(w);
        look(1);
        DamageToDeal = DefaultSPDamage;
        if (myAnimator) myAnimator->setBool("Boss", true);
        horns(true);
    } else {
        forceDrop = false;
        Health = 2.0f * static_cast<float>(w);
        look(0);
        DamageToDeal = DefaultDamage;
        if (myAnimator) myAnimator->setBool("Boss", false);
        horns(false);
    }
    if (myAnimator) myAnimator->setInteger("Health", 1);
}

void enemyAi::update() {
    if (!agent || !agent->enabled()) return;   // dead: the agent stays off until the next activation
    if (Health <= 0.0f) {
        // Hit points taken away from outside the damage operation: die now, once.
        if (agent->speed != 0.0f) IsInactive(0);
        return;
    }
    if (agent->speed != EnemyMoveSpeed) agent->speed = EnemyMoveSpeed;
    if (!Target) {
        // The activation could not find the player, or the player has been destroyed since: this step
        // stops there, and a player still in the game is looked up once, to be followed from the next step.
        if (reportDestroyed(Target, "Target")) Target = currentTarget = findPlayer();
        return;
    }

    // A barrier or barrel that has gone (collapsed, blown up) hands the zombie back to the player at once.
    if (currentTarget != Target && (!currentTarget || !currentTarget->activeInHierarchy())) {
        currentTarget = Target;
        elapsed = TimerNext;
    }
    elapsed += engine::Time::get().deltaTime();
    if (elapsed >= TimerNext) replan();

    if (!agent->pathPending() && Health != 0.0f) {
        const glm::vec3 goal = currentTarget->transform().position();
        agent->setDestination(goal);
        // The animator sets the pace of strikes: the trigger is set on every frame in reach.
        if (glm::distance(transform().position(), goal) <= kStrikeReach &&
            agent->remainingDistance() <= agent->stoppingDistance &&
            engine::Time::get().time() > static_cast<double>(attackRepeatTime)) {
            faceLevel(transform(), goal);
            if (myAnimator) myAnimator->setTrigger("Attack");
        }
    }
    if (myAnimator) {
        const glm::vec3 v = agent->velocity();
        myAnimator->setFloat("Speed", glm::dot(v, v));
    }
}

void enemyAi::replan() {
    // The clock is never reset, so a zombie reused from the pool keeps its ten-second rhythm.
    TimerNext += kReplanInterval;
    if (!currentTarget || !currentTarget->activeSelf()) currentTarget = Target;

    const glm::vec3 here = transform().position();
    const glm::vec3 player = Target->transform().position();
    // The path object keeps its corner storage between re-plans.
    engine::NavMeshPath& path = replanPath_;
    engine::NavMesh::calculatePath(here, player, path);
    if (path.status != engine::NavMeshPathStatus::PathComplete) {
        engine::Log::get().info("PathBlocked");
        faceLevel(transform(), player);
        // From one unit ahead, so the ray does not start inside the zombie's own collider; the first thing
        // it meets decides, so a wall or another zombie in between means no new target.
        const glm::vec3 origin = here + transform().forward();
        const glm::vec3 toPlayer = player - here;
        engine::RaycastHit hit;
        if (glm::dot(toPlayer, toPlayer) > 0.0f && engine::Physics::raycast(origin, toPlayer, kRayLength, hit)) {
            engine::GameObject& blocker = hit.collider->gameObject();
            if (blocker.name() == "Barrier" || blocker.name() == "Barrel") currentTarget = &blocker;
        }
    } else if (currentTarget != Target) {
        currentTarget = Target;
    }
    agent->setDestination(currentTarget->transform().position());
}

void enemyAi::onCollisionEnter(engine::Collider& other) { engine::Log::get().info(other.gameObject().name()); }

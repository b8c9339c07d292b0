// The zombie's damage, death, strikes, return to the pool and revival.
#include <string>

#include "engine/anim/Animator.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/MalformedLevel.h"
#include "engine/core/Value.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/physics/BoxCollider.h"
#include "engine/render/ModelRig.h"
#include "level/player/MainCharacterController.h"
#include "level/spawner/ZombieSpawner.h"
#include "level/zombie/enemyAi.h"

namespace {

constexpr float kReturnDelay = 5.0f;   // from death to the return to the pool [s of game time]

/// Damages a barrel or barrier by its reflected damage operation. Those behaviours are written apart
/// from the zombie; going through the operation keeps the zombie free of their headers.
void damageByOperation(const enemyAi& zombie, engine::GameObject& target, const char* type, int damage) {
    engine::Component* c = target.getComponent(type);
    const engine::OpInfo* op = c ? c->typeInfo().findOp("IsInactive") : nullptr;
    if (!op) {
        engine::malformedLevel(zombie, target.path() + " is named " + type + " but has no " + type + " with IsInactive");
        return;
    }
    op->call(*c, engine::Value(damage));
}

}  // namespace

void enemyAi::IsInactive(int damage) {
    Health -= static_cast<float>(damage);
    if (Health > 0.0f) {
        particles(bloodParticle, "bloodParticle", true);
        if (auto* rig = gameObject().getComponentInChildren<engine::ModelRig>()) rig->flinch();
        return;
    }
    if (auto* sound = getComponent<engine::AudioSource>()) {
        sound->stop();
        sound->play();
    }
    particles(deadParticle, "deadParticle", true);
    if (myAnimator) myAnimator->setInteger("Health", 0);
    // Without its collider and agent the body is out of reach of weapons and explosions, and its frame
    // update stops until the next activation.
    if (agent) agent->speed = 0.0f;
    if (auto* box = getComponent<engine::BoxCollider>()) box->setEnabled(false);
    if (agent) agent->setEnabled(false);
    if (ZombieSpawner* s = spawner()) s->incementComboKill();
    dropItem();
    invoke(&enemyAi::reset, kReturnDelay);
}

void enemyAi::attackplayer() {
    if (!agent || !agent->enabled()) return;                                  // died meanwhile
    if (agent->remainingDistance() > agent->stoppingDistance) return;        // the target walked away
    if (!currentTarget) return;
    if (currentTarget == Target) {
        auto* player = Target->getComponent<MainCharacterController>();
        if (!player) {
            engine::malformedLevel(*this, "Target " + Target->path() + " has no MainCharacterController");
            return;
        }
        player->dealDamage(DamageToDeal);
        if (ZombieSpawner* s = spawner()) s->ResetCombo();
        return;
    }
    // The name is read again after the barrel: a barrel that blows up is renamed on its way out.
    if (currentTarget->name() == "Barrel") damageByOperation(*this, *currentTarget, "Barrel", 1);
    if (currentTarget->name() == "Barrier") damageByOperation(*this, *currentTarget, "Barrier", 1);
}

void enemyAi::reset() {
    gameObject().setName("InactiveZombie");
    particles(bloodParticle, "bloodParticle", false);
    transform().setPosition(Spawn);
    gameObject().setActive(false);
    // May start the next wave and so reactivate this very zombie before the speed below is set.
    if (ZombieSpawner* s = spawner()) s->CheckNextWave();
    if (agent) agent->speed = EnemyMoveSpeed;
}

void enemyAi::SpawnEnemy() {
    if (myAnimator) myAnimator->setInteger("Health", 1);
    Health = 1.0f;
    if (auto* box = getComponent<engine::BoxCollider>()) box->setEnabled(true);
    gameObject().setActive(true);
    if (agent) agent->speed = EnemyMoveSpeed;
}

#pragma once
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/Behaviour.h"
#include "engine/nav/NavMeshPath.h"

namespace engine {
class Animator;
class Material;
class NavMeshAgent;
}  // namespace engine

class ZombieSpawner;

// The behaviour of every zombie: a member of the zombie pool and a child of the wave spawner. Set up by the
// spawner as an ordinary zombie or a beast, it walks to the player (or to a barrier or barrel that closes
// its way), strikes through its strike animation, takes damage, dies, may drop a pickup and goes back to
// the pool 5 seconds after its death. Carries a navigation agent, an animator, a box collider, an audio
// source (the death sound) and, on its second child, a model rig (its last look the beast's, the others
// shared out by place in the pool) or a plain renderer; it borrows every reference it holds.
class enemyAi : public engine::Behaviour {
    HORDE_TYPE(enemyAi)
public:
    engine::Ref<engine::GameObject> Target;       ///< The player: the first object tagged "Player".
    engine::Ref<engine::GameObject> currentTarget; ///< What it walks to and strikes: the player, a barrier or a barrel.
    float Health = 1.0f;                          ///< Hit points; set on every spawn [dead at <= 0].
    glm::vec3 Spawn{0.0f};                        ///< Where it was last activated; put back there on return [world].
    engine::Ref<engine::GameObject> bloodParticle; ///< Its particle effect plays on a hit that does not kill. Level data.
    engine::Ref<engine::GameObject> deadParticle; ///< Its particle effect plays on death. Level data.
    float attackRepeatTime = 1.0f;                ///< No strike starts before the game clock passes this [s].
    float elapsed = 0.0f;                         ///< Re-plan clock: frame time summed while alive [s].
    float TimerNext = 10.0f;                      ///< Value of `elapsed` at which the next re-plan happens [s].
    float DefaultDamage = 0.2f;                   ///< Strike damage of an ordinary zombie [player damage level].
    float DefaultSPDamage = 0.3f;                 ///< Strike damage of a beast [player damage level].
    float DamageToDeal = 0.1f;                    ///< Strike damage in force; set on every spawn.
    std::vector<engine::Ref<engine::GameObject>> drops; ///< Pickup templates; the first is the ammunition. Level data, >= 1.
    std::vector<engine::Material*> characterMaterial;  ///< [0] ordinary, [1] beast. Level data, >= 2 entries.
    engine::Ref<engine::GameObject> Horns;        ///< Shown on beasts only. Level data.
    engine::Ref<engine::GameObject> RockSpawn;    ///< The rock's launch point. Level data.
    float EnemyMoveSpeed = 1.0f;                  ///< Walking speed; set on every spawn [world units / s].

    void BuildZombie(bool Beast);  ///< Sets it up for the spawner's current wave; right after activation.
    void IsInactive(int damage);   ///< Takes `damage` hit points [>= 0]; at 0 or below it dies.
    void reset();                  ///< Goes back to the pool and reports to the spawner; 5 s after death.
    void attackplayer();           ///< The strike landing; called by the strike animation.
    void throwObject();            ///< A rock leaving the hand; called by the throw animation.
    void SpawnEnemy();             ///< Revives it where it stands with 1 hit point.
    void dropItem();               ///< May drop a pickup; once in every death.

    static void describe(engine::Schema<enemyAi>& s);

protected:
    void onStart() override;
    void onEnable() override;
    void update() override;
    void onCollisionEnter(engine::Collider& other) override;

private:
    /// The behaviour of its parent; null (and a log line) when it is not a child of a spawner.
    ZombieSpawner* spawner() const;
    /// The first object tagged "Player"; null (and a log line) when the level has none.
    engine::GameObject* findPlayer() const;
    /// Asks for a path to the player and turns on a barrier or barrel that closes the way.
    void replan();
    /// Stops or plays the particle effect of `holder`, a level-data object named by `field`.
    void particles(engine::GameObject* holder, const char* field, bool play);

    engine::Ref<engine::NavMeshAgent> agent;      ///< Its own navigation agent.
    engine::Ref<engine::Animator> myAnimator;     ///< Its own animator.
    bool forceDrop = false;                       ///< A beast: it always drops a pickup.
    engine::NavMeshPath replanPath_;              ///< Answer of the last re-plan's path query.
    int ordinaryLook_ = -1;                       ///< Its model's look as an ordinary zombie; chosen at the first build.
};

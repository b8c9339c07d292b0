#pragma once
#include <glm/vec3.hpp>

#include "engine/core/Behaviour.h"

namespace engine {
class Animator;
}

// The player's character in a level: moves and turns it from the "Horizontal" and "Vertical" axes once a
// physics step, drives its animation parameters and keeps its damage level. `Health` is damage taken, not
// health left: 0.01 unhurt, exactly 1.0 the dead value; `dealDamage` is the only way to change it.
//
// Lives on the object named "Character", tagged "Player", which also carries a CharacterMover, an Animator
// (float "Speed", integer "Weapon", trigger "Granade", bool "Dead"), an AudioSource with the hurt sound, the
// gun object as first child and an inactive death object as last child. Owns nothing; borrows the objects
// its fields name.
class MainCharacterController : public engine::Behaviour {
    HORDE_TYPE(MainCharacterController)
public:
    engine::Ref<engine::GameObject> GAMEOVER; ///< The game-over and pause screen; found on start by name.
    float speed = 6.0f;                      ///< Movement per physics step is speed x 0.5 [world units]. Level data.

private:
    glm::vec3 moveDirection{0.0f};           ///< Direction of the last movement step (y always 0).
    engine::Ref<engine::Animator> myAnimator; ///< The character's own animator, found on start.

public:
    engine::Ref<engine::GameObject> Hair;    ///< The hair model; its mesh becomes the chosen hair on start. Level data.
    /// Damage taken [0.01 unhurt .. 1.0 dead]; never below 0.01, pinned at 1.0 by death.
    float Health = 0.01f;
    engine::Ref<engine::GameObject> HealthBar; ///< Carries the Image whose fill shows 1 - Health. Level data.

private:
    float tempH = 0.0f;                      ///< Last horizontal push snapped to -1, 0 or +1 (touch devices).
    float tempV = 0.0f;                      ///< Last vertical push snapped to -1, 0 or +1 (touch devices).
    bool Staggered = false;                  ///< Holds the character still; only recoveredFromStagger clears it.

public:
    /// Changes the damage level: positive hurts, negative heals [fraction of a life]. Ignored once dead.
    void dealDamage(float damage);
    /// 9999 fires the "Granade" trigger; any other value is written to "Weapon" when it differs.
    void WeaponChange(int WeaponID);
    /// Switches the game-over screen on; scheduled 3 s of game time after death.
    void GameOver();
    void recoveredFromStagger();             ///< Clears the stagger flag.
    void GranadeThrow();                     ///< For animation events; does nothing.
    void SetupCharacter();                   ///< For animation events; does nothing.
    /// One movement step from the input axes; the whole of the physics-step work.
    void MovePlayer();

    static void describe(engine::Schema<MainCharacterController>& s);

protected:
    void onStart() override;
    void fixedUpdate() override;
};

#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "engine/core/Behaviour.h"
#include "engine/physics/RaycastHit.h"

namespace engine {
class AudioClip;
class Gradient;
class LineRenderer;
class ParticleSystem;
}  // namespace engine

// The player's weapon, on the gun object "BulletSpawn" (first child of the character). It holds the
// current weapon kind ("Pistol", "Uzi", "ShotGun", "Barrel", "Barrier", "Mine", "Rocket", "Granade"), the
// ammunition of every kind, every weapon's tuning and the shot timer; it aims at the first target a fan of
// rays ahead finds, fires the three ray guns, throws, launches and places the pooled weapons, and grows
// the arsenal with the combo. A kind is usable exactly while its ammunition is not 0.
//
// The work is split by concern: gunScript_firing.cpp (fire control, aiming, ray shots, effects, weapon
// change, timer), gunScript_placing.cpp (grenades, rockets, mines, barrels, barriers) and
// gunScript_upgrades.cpp (the combo upgrade table, unlocks, ammunition refills).
//
// The gun object carries an AudioSource, a ParticleSystem and a LineRenderer; its parent carries
// MainCharacterController and the character's Animator. Borrows everything its fields name.
class gunScript : public engine::Behaviour {
    HORDE_TYPE(gunScript)
public:
    engine::AudioClip* shot = nullptr;               ///< Played by every ray shot. Level data.
    engine::AudioClip* empty = nullptr;              ///< The empty click. Level data.
    engine::AudioClip* weaponChangeAudio = nullptr;  ///< Played when the weapon kind changes. Level data.

private:
    engine::Ref<engine::ParticleSystem> gunParticles; ///< The gun object's own muzzle effect, found on start.
    engine::Ref<engine::LineRenderer> gunLine;       ///< The gun object's own shot line, found on start.
    engine::RaycastHit hit;                          ///< Result of this class's latest ray cast.
    float timer = 0.0f;                              ///< Since the last shot that went off [s of game time].

public:
    float timeBetweenBullets = 0.15f;  ///< Interval of the current weapon [s]; rewritten before each attempt.
    float range = 2000.0f;             ///< Ray length of the last ray weapon loaded [world units]; aiming uses half.
    float effectsDisplayTime = 0.3f;   ///< Shot line visible this long after a shot [s]; a third of the interval.
    int Damage = 0;                    ///< Per hit of the current ray weapon.
    std::string weaponType = "Pistol"; ///< The current weapon kind.

    engine::Ref<engine::GameObject> Barrier;     ///< Barrier template, copied when its pool is exhausted. Level data.
    engine::Ref<engine::GameObject> Barrel;      ///< Barrel template. Level data.
    engine::Ref<engine::GameObject> Mine;        ///< Mine template. Level data.
    engine::Ref<engine::GameObject> Rocket;      ///< Rocket template. Level data.
    engine::Ref<engine::GameObject> GranadeSpawn; ///< Position and forward of thrown grenades. Level data.
    engine::Ref<engine::GameObject> GranadeObject; ///< Grenade template. Level data.

    // Ammunition and maxima [rounds, >= 0]; the level data gives a locked kind 0 rounds and a maximum.
    int Ammo_Granade = 0;
    int Ammo_Rocket = 0;
    int Ammo_Mine = 0;
    int Ammo_Barrel = 0;
    int Ammo_Barrier = 0;
    int Ammo_Uzi = 0;
    int Ammo_Shotgun = 0;
    int Max_Ammo_Granade = 0;
    int Max_Ammo_Rocket = 0;
    int Max_Ammo_Mine = 0;
    int Max_Ammo_Barrel = 0;
    int Max_Ammo_Barrier = 0;
    int Max_Ammo_Uzi = 0;
    int Max_Ammo_Shotgun = 0;

    // Tuning; the upgrade table changes it during a level. Fire rates are intervals [s]: smaller is faster.
    float Pistol_Fire_Rate = 1.5f;                    ///< [s, > 0]
    float Pistol_Range = 50.0f;                       ///< [world units]
    int Pistol_Damage = 1;
    engine::Gradient* PistolRayColour = nullptr;      ///< Shot line and muzzle colour. Level data.
    float Uzi_Fire_Rate = 0.15f;                      ///< [s, > 0]
    float Uzi_Range = 50.0f;                          ///< [world units]
    int Uzi_Damage = 2;
    engine::Gradient* UziRayColour = nullptr;         ///< Level data.
    float Shotgun_Fire_Rate = 1.6f;                   ///< [s, > 0]
    float Shotgun_Range = 30.0f;                      ///< Pellet ray length [world units].
    int Shotgun_Damage = 1;                           ///< Per pellet hit.
    float Shotgun_spread = 0.01f;                     ///< Largest random offset of a pellet direction, per axis.
    int Shotgun_Pellets = 5;                          ///< Pellets per shot [>= 0].
    engine::Gradient* ShotGunRayColour = nullptr;     ///< Level data.
    float Granade_Range = 7.0f;                       ///< Blast radius given to thrown grenades [world units].
    float Barrel_Range = 7.0f;                        ///< Blast radius given to placed barrels [world units].
    float Mine_Range = 7.0f;                          ///< Blast radius given to placed mines [world units].
    float Rocket_Range = 7.0f;                        ///< Blast radius given to launched rockets [world units].
    float Rocket_Fire_Rate = 2.5f;                    ///< [s, > 0]

    int UnlockedWeapons = 0;                     ///< Highest unlock index reached [0..6]: 1 Uzi .. 6 Rocket.
    engine::Ref<engine::GameObject> AmmoDisplay; ///< The HUD object (its ButtonController); set by the HUD on load.

private:
    glm::vec3 originalPosition{0.0f};                     ///< Gun pose relative to its parent, kept on start.
    glm::quat originalRotation{1.0f, 0.0f, 0.0f, 0.0f};
    bool trigger = false;                                 ///< The fire control is held.

public:
    int highestComboSoFar = 0;  ///< Highest combo value the upgrade table has handled this level.

    // Fire control, aiming and the ray guns (gunScript_firing.cpp).
    void Shoot();                     ///< Re-aims, then fires the current kind once if it can.
    void ButtonTriggerDown();         ///< Fire control pressed; starts the 0.1 s repeat for "Uzi".
    void ButtonTriggerUp();           ///< Fire control released; every kind but "Uzi" fires now.
    /// The first object named like a target ("Zombie", "Barrier", "Barrel") that the aiming fan finds; null when none.
    engine::GameObject* AutoTarget();
    void PistolShoot();               ///< One ray; call after loading the pistol's numbers.
    void UziShoot();                  ///< One ray, one round of `Ammo_Uzi`.
    void ShotGunShoot();              ///< `Shotgun_Pellets` rays, one round of `Ammo_Shotgun`.
    void DisableEffects();            ///< Hides the shot line.
    void WeaponChange(std::string weaponName);   ///< Selects a weapon kind; plays the change sound if it differs.
    void setAmmoDisplay(engine::GameObject* ammodis);
    void t(bool fdf);                 ///< Writes "Done" to the log.

    // Thrown and placed weapons (gunScript_placing.cpp).
    void GrenadeThrow();              ///< At least 1 s after the last shot and with a grenade left.
    void FireRocket();                ///< After `Rocket_Fire_Rate`; `Shoot` has checked the ammunition.
    void PlaceMine();                 ///< `Shoot` has taken the round.
    void PlaceBarrel();               ///< `Shoot` has taken the round.
    void PlaceBarrier();              ///< `Shoot` has taken the round.

    // Upgrades and ammunition (gunScript_upgrades.cpp).
    /// Runs the upgrade table's row for a new whole combo value; values at or below the best so far are ignored.
    void weaponUpgrade(int comboammount);
    /// Unlocks the kind tied to combo value 5, 10, 15, 30, 40 or 50 (filled to its maximum).
    void WeaponUnlockCheck(int wave);
    /// One ammunition pickup: an empty unlocked kind first, else a part-filled one, else the grenades.
    void IncreaseAmmo();
    /// Every kind, locked ones included, holds its maximum.
    bool CheckAmmoFull();

    static void describe(engine::Schema<gunScript>& s);

protected:
    void onStart() override;
    void fixedUpdate() override;

private:
    void emptyClick();
    /// Tells the gun object's MuzzleFlash (when it has one) of a shot of the current kind: looks only.
    void showShot();
    void playClip(engine::AudioClip* clip);
    /// Loads a ray weapon's interval, range, damage and colour (before the shot, which may not go off).
    void loadWeapon(float interval, float length, int damage, engine::Gradient* colour);
    /// The pistol and rapid fire share one shot; `rapid` takes the round and restarts the timer first.
    void singleRayShot(bool rapid);
    /// Damage for whatever the ray met, chosen by the name of its object.
    void damageByName(engine::GameObject& target, int damage);
    /// Calls an operation of the HUD's ButtonController on `AmmoDisplay` when both are there.
    void callHud(std::string_view op, const engine::Value& arg = {});
    void AmmoCountUpdate() { callHud("AmmoCountUpdate"); }
    /// Takes an idle member of the pool tagged `poolTag` (giving it `blast` as its `Range` when set) or
    /// copies `templ`; false when the level lacks the pool.
    bool takeFromPool(std::string_view poolTag, std::string_view idleName, std::string_view kind, const float* blast,
                      glm::vec3 position, glm::quat rotation, engine::GameObject* templ);
    /// Where the placed kinds stand: two units ahead of the gun, on the ground.
    glm::vec3 placePoint() const;
};

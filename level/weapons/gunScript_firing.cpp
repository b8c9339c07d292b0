// Fire control, aiming, the three ray guns, their effects, the weapon change and the shot timer.
#include <string>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
#include "engine/core/MalformedLevel.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/render/Gradient.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "level/effects/MuzzleFlash.h"
#include "level/player/MainCharacterController.h"
#include "level/zombie/enemyAi.h"
#include "level/weapons/gunScript.h"

using engine::GameObject;

namespace {

// The held control attempts a shot at this pace, while singleRayShot drops attempts that come
// before Uzi_Fire_Rate has passed. With an interval of 0.15, attempts at 0, 0.1 and 0.2 s fire,
// drop and fire, so about 0.2 s lies between shots. Once the upgrade halves the interval to 0.075,
// this repeat becomes the limit.
constexpr float kRepeatInterval = 0.1f;   // the rapid-fire repeat while the control is held [s]
constexpr float kDeadHealth = 1.0f;

}  // namespace

// The field names are a contract with the upgrade table, which finds its fields by these strings
// and checks their kind: Float for halving and widening, Int for doubling. Its ammunition rows
// also derive a second name, "Max_Ammo_Uzi" giving "Ammo_Uzi", so both of a pair must be
// registered. A renamed entry still compiles, and its upgrade then only logs an error.
void gunScript::describe(engine::Schema<gunScript>& s) {
    // The muzzle flash, the shot's line and its sounds.
    s.inherit<engine::Behaviour>()
        .needs<engine::ParticleSystem>()
        .needs<engine::LineRenderer>()
        .needs<engine::AudioSource>();
    // `hit` is a result record, not a value level data could give; it stays out of the schema.
    s.field("shot", &gunScript::shot).required()
        .field("empty", &gunScript::empty).required()
        .field("weaponChangeAudio", &gunScript::weaponChangeAudio).required()
        .field("gunParticles", &gunScript::gunParticles)
        .field("gunLine", &gunScript::gunLine)
        .field("timer", &gunScript::timer)
        .field("timeBetweenBullets", &gunScript::timeBetweenBullets)
        .field("range", &gunScript::range)
        .field("effectsDisplayTime", &gunScript::effectsDisplayTime)
        .field("Damage", &gunScript::Damage)
        .field("weaponType", &gunScript::weaponType)
        .field("Barrier", &gunScript::Barrier).required()
        .field("Barrel", &gunScript::Barrel).required()
        .field("Mine", &gunScript::Mine).required()
        .field("Rocket", &gunScript::Rocket).required()
        .field("GranadeSpawn", &gunScript::GranadeSpawn).required()
        .field("GranadeObject", &gunScript::GranadeObject).required()
        .field("Ammo_Granade", &gunScript::Ammo_Granade)
        .field("Ammo_Rocket", &gunScript::Ammo_Rocket)
        .field("Ammo_Mine", &gunScript::Ammo_Mine)
        .field("Ammo_Barrel", &gunScript::Ammo_Barrel)
        .field("Ammo_Barrier", &gunScript::Ammo_Barrier)
        .field("Ammo_Uzi", &gunScript::Ammo_Uzi)
        .field("Ammo_Shotgun", &gunScript::Ammo_Shotgun)
        .field("Max_Ammo_Granade", &gunScript::Max_Ammo_Granade)
        .field("Max_Ammo_Rocket", &gunScript::Max_Ammo_Rocket)
        .field("Max_Ammo_Mine", &gunScript::Max_Ammo_Mine)
        .field("Max_Ammo_Barrel", &gunScript::Max_Ammo_Barrel)
        .field("Max_Ammo_Barrier", &gunScript::Max_Ammo_Barrier)
        .field("Max_Ammo_Uzi", &gunScript::Max_Ammo_Uzi)
        .field("Max_Ammo_Shotgun", &gunScript::Max_Ammo_Shotgun)
        .field("Pistol_Fire_Rate", &gunScript::Pistol_Fire_Rate)
        .field("Pistol_Range", &gunScript::Pistol_Range)
        .field("Pistol_Damage", &gunScript::Pistol_Damage)
        .field("PistolRayColour", &gunScript::PistolRayColour).required()
        .field("Uzi_Fire_Rate", &gunScript::Uzi_Fire_Rate)
        .field("Uzi_Range", &gunScript::Uzi_Range)
        .field("Uzi_Damage", &gunScript::Uzi_Damage)
        .field("UziRayColour", &gunScript::UziRayColour).required()
        .field("Shotgun_Fire_Rate", &gunScript::Shotgun_Fire_Rate)
        .field("Shotgun_Range", &gunScript::Shotgun_Range)
        .field("Shotgun_Damage", &gunScript::Shotgun_Damage)
        .field("Shotgun_spread", &gunScript::Shotgun_spread)
        .field("Shotgun_Pellets", &gunScript::Shotgun_Pellets)
        .field("ShotGunRayColour", &gunScript::ShotGunRayColour).required()
        .field("Granade_Range", &gunScript::Granade_Range)
        .field("Barrel_Range", &gunScript::Barrel_Range)
        .field("Mine_Range", &gunScript::Mine_Range)
        .field("Rocket_Range", &gunScript::Rocket_Range)
        .field("Rocket_Fire_Rate", &gunScript::Rocket_Fire_Rate)
        .field("UnlockedWeapons", &gunScript::UnlockedWeapons)
        .field("AmmoDisplay", &gunScript::AmmoDisplay)
        .field("originalPosition", &gunScript::originalPosition)
        .field("originalRotation", &gunScript::originalRotation)
        .field("trigger", &gunScript::trigger)
        .field("highestComboSoFar", &gunScript::highestComboSoFar);
    // Operations are found by string at run time, the way callHud and damageByName find theirs on
    // other components, so renaming one here breaks callers by name without a compile error.
    s.op("Shoot", &gunScript::Shoot)
        .op("ButtonTriggerDown", &gunScript::ButtonTriggerDown)
        .op("ButtonTriggerUp", &gunScript::ButtonTriggerUp)
        .op("AutoTarget", &gunScript::AutoTarget)
        .op("PistolShoot", &gunScript::PistolShoot)
        .op("UziShoot", &gunScript::UziShoot)
        .op("ShotGunShoot", &gunScript::ShotGunShoot)
        .op("DisableEffects", &gunScript::DisableEffects)
        .op("WeaponChange", &gunScript::WeaponChange)
        .op("setAmmoDisplay", &gunScript::setAmmoDisplay)
        .op("t", &gunScript::t)
        .op("GrenadeThrow", &gunScript::GrenadeThrow)
        .op("FireRocket", &gunScript::FireRocket)
        .op("PlaceMine", &gunScript::PlaceMine)
        .op("PlaceBarrel", &gunScript::PlaceBarrel)
        .op("PlaceBarrier", &gunScript::PlaceBarrier)
        .op("weaponUpgrade", &gunScript::weaponUpgrade)
        .op("WeaponUnlockCheck", &gunScript::WeaponUnlockCheck)
        .op("IncreaseAmmo", &gunScript::IncreaseAmmo)
        .op("CheckAmmoFull", &gunScript::CheckAmmoFull);
}

void gunScript::onStart() {
    // Either lookup may leave a null reference. Without gunParticles a shot merely lacks its
    // burst, but without gunLine the ray guns return before they spend a round or cast a ray.
    gunParticles = getComponent<engine::ParticleSystem>();
    gunLine = getComponent<engine::LineRenderer>();
    // The HUD linked itself on load, before any start, so the display shows the level's ammunition at once.
    AmmoCountUpdate();
    // Shoot turns the gun toward targets, so the rest pose has to be read here, before the first
    // shot changes it.
    originalPosition = transform().localPosition();
    originalRotation = transform().localRotation();
}

void gunScript::fixedUpdate() {
    timer += engine::Time::get().deltaTime();
    // The comparison holds on every step until the next shot resets the timer, so the line is
    // switched off repeatedly, which changes nothing after the first time. A pistol shot at
    // interval 1.5 shows its line for 0.5 s.
    if (timer > effectsDisplayTime) DisableEffects();
}

void gunScript::ButtonTriggerDown() {
    trigger = true;
    // The zero delay makes the first attempt immediate; the repeat then runs until ButtonTriggerUp
    // cancels it. Other kinds do nothing on the press but set the flag.
    if (weaponType == "Uzi") invokeRepeating(&gunScript::Shoot, 0.0f, kRepeatInterval);
}

void gunScript::ButtonTriggerUp() {
    // A release without a press before it must not fire, and a second release in a row finds the
    // flag already cleared.
    if (!trigger) return;
    cancelInvoke();
    trigger = false;
    // Firing on release means the aim is taken at that moment, not at the press. Rapid fire has
    // already had its shots from the repeat.
    if (weaponType != "Uzi") Shoot();
}

void gunScript::Shoot() {
    engine::Transform& gun = transform();
    // The gun still points at the previous target. Going back to the rest pose first makes the fan
    // start from the character's own facing; otherwise each search would be centred on the last
    // aim.
    gun.setLocalPosition(originalPosition);
    gun.setLocalRotation(originalRotation);
    if (GameObject* target = AutoTarget()) {
        const glm::vec3 p = target->transform().position();
        // The target's height is replaced by the gun's own, so the gun turns sideways only and its
        // shots stay level, however tall or low the target is.
        gun.lookAt({p.x, gun.position().y, p.z});
    } else {
        gun.setLocalPosition(originalPosition);
        gun.setLocalRotation(originalRotation);
    }

    engine::Transform* parent = gun.parent();
    auto* character = parent ? parent->gameObject().getComponent<MainCharacterController>() : nullptr;
    if (!character) {
        engine::malformedLevel(*this, "the parent carries no MainCharacterController");
        return;
    }
    // This comes after the aiming, so the gun still turns, but no ammunition, timer or sound is
    // touched.
    if (character->Health == kDeadHealth) return;

    if (weaponType == "Pistol") {
        // The numbers must be loaded before the shot, since the shot compares the timer with the
        // interval set here and then uses this range and damage.
        loadWeapon(Pistol_Fire_Rate, Pistol_Range, Pistol_Damage, PistolRayColour);
        PistolShoot();
    } else if (weaponType == "Uzi") {
        // The ray guns leave this test to Shoot and take their round unchecked. Returning here
        // also skips the HUD update, as no count has changed.
        if (Ammo_Uzi == 0) return emptyClick();
        loadWeapon(Uzi_Fire_Rate, Uzi_Range, Uzi_Damage, UziRayColour);
        UziShoot();
    } else if (weaponType == "ShotGun") {
        if (Ammo_Shotgun == 0) return emptyClick();
        loadWeapon(Shotgun_Fire_Rate, Shotgun_Range, Shotgun_Damage, ShotGunRayColour);
        ShotGunShoot();
    } else if (weaponType == "Rocket") {
        if (Ammo_Rocket == 0) return emptyClick();
        // Only the interval is loaded: a rocket carries its own blast radius, and range keeps the
        // last ray weapon's value, which the aiming goes on using.
        timeBetweenBullets = Rocket_Fire_Rate;
        FireRocket();
    } else if (weaponType == "Barrier") {
        if (Ammo_Barrier == 0) return emptyClick();
        // Placed kinds have no interval, so the round can be taken before the call. Ray guns and
        // rockets may still drop an attempt that comes too early, so they take theirs after their
        // own timer test.
        Ammo_Barrier -= 1;
        PlaceBarrier();
    } else if (weaponType == "Mine") {
        if (Ammo_Mine == 0) return emptyClick();
        Ammo_Mine -= 1;
        PlaceMine();
    } else if (weaponType == "Barrel") {
        if (Ammo_Barrel == 0) return emptyClick();
        Ammo_Barrel -= 1;
        PlaceBarrel();
    } else if (weaponType == "Granade") {
        // GrenadeThrow tests its own ammunition and interval, so an empty grenade kind stays
        // silent instead of clicking.
        GrenadeThrow();
    }
    // Also after a shot the interval dropped, and for a kind no branch knows.
    AmmoCountUpdate();
}

GameObject* gunScript::AutoTarget() {
    const engine::Transform& gun = transform();
    const glm::vec3 origin = gun.position();
    const glm::vec3 forward = gun.forward();
    const glm::vec3 left = -gun.right();
    // Six rays from one unit right of a point ten ahead to two thirds of a unit left of it; the first
    // that meets a target wins, so the right-hand side is preferred.
    for (int k = -3; k <= 2; ++k) {
        // At k = -3 the ray points about 5.7 degrees to the right, at k = 0 straight ahead, and at
        // k = 2 about 3.8 degrees to the left.
        const glm::vec3 direction = 10.0f * forward + (static_cast<float>(k) / 3.0f) * left;
        // With the pistol's range of 50 the search reaches 25 units. Only the collider the ray
        // reports is tested, so a ray stopped by something else finds no target and the next k is
        // tried.
        if (!engine::Physics::raycast(origin, direction, range * 0.5f, hit) || !hit.collider) continue;
        GameObject& o = hit.collider->gameObject();
        const std::string& name = o.name();
        // The match is on part of the name and is case-sensitive, so an object called "Zombie 3"
        // counts. damageByName tests the same three words; a new kind of target has to be added in
        // both places.
        if (name.find("Zombie") != std::string::npos || name.find("Barrier") != std::string::npos ||
            name.find("Barrel") != std::string::npos)
            return &o;
    }
    return nullptr;
}

void gunScript::loadWeapon(float interval, float length, int damage, engine::Gradient* colour) {
    timeBetweenBullets = interval;
    range = length;
    Damage = damage;
    // This has to follow the new interval. The Uzi's 0.15 gives 0.05 s and the shotgun's 1.6 gives
    // about 0.53 s, so a line is gone well before the next shot is due.
    effectsDisplayTime = timeBetweenBullets / 3.0f;
    if (gunLine) gunLine->colorGradient = colour;
    const engine::Transform& gun = transform();
    // Only direct children that carry a ParticleSystem are recoloured; the gun's own gunParticles
    // keeps its colour.
    for (std::size_t i = 0; i < gun.childCount(); ++i) {
        if (auto* muzzle = gun.child(i)->gameObject().getComponent<engine::ParticleSystem>()) muzzle->setStartColor(colour);
    }
}

void gunScript::PistolShoot() { singleRayShot(false); }

void gunScript::UziShoot() { singleRayShot(true); }

void gunScript::singleRayShot(bool rapid) {
    if (!gunLine) return;
    // A shotgun shot leaves more points in the line, 11 with five pellets. Without this reset the
    // leftover ones would be drawn along with the new shot.
    gunLine->setPositionCount(2);
    // An attempt that comes too early is dropped, not queued, and costs no round. The timer keeps
    // running, so repeated attempts do not delay the next shot.
    if (timer < timeBetweenBullets) return;
    if (rapid) {
        timer = 0.0f;
        Ammo_Uzi -= 1;
    }
    playClip(shot);
    if (!rapid) timer = 0.0f;
    if (gunParticles) {
        // Stopping first lets a burst that is still running start over with this shot.
        gunParticles->stop();
        gunParticles->play();
    }
    showShot();
    const glm::vec3 origin = transform().position();
    const glm::vec3 forward = transform().forward();
    gunLine->setEnabled(true);
    gunLine->setPosition(0, origin);
    if (engine::Physics::raycast(origin, forward, range, hit) && hit.collider) {
        gunLine->setPosition(1, hit.point);
        damageByName(hit.collider->gameObject(), Damage);
    } else {
        // The forward has length 1, so a miss draws the line to exactly the range, 50 units ahead
        // for the pistol.
        gunLine->setPosition(1, origin + forward * range);
    }
}

void gunScript::ShotGunShoot() {
    if (!gunLine) return;
    // Point 0 is the muzzle; pellet j then uses 2j + 1 for its end and 2j + 2 for the way back.
    // Five pellets need 11 points, 0 to 10.
    gunLine->setPositionCount(2 * Shotgun_Pellets + 1);
    if (timer < timeBetweenBullets) return;
    if (auto* audio = getComponent<engine::AudioSource>()) audio->setEnabled(true);
    // The round is taken once for the whole shot, outside the pellet loop.
    Ammo_Shotgun -= 1;
    const glm::vec3 origin = transform().position();
    gunLine->setPosition(0, origin);
    timer = 0.0f;
    playClip(shot);
    if (gunParticles) {
        gunParticles->stop();
        gunParticles->play();
    }
    showShot();
    gunLine->setEnabled(true);
    const glm::vec3 forward = transform().forward();
    engine::Random& random = engine::Random::get();
    for (int j = 0; j < Shotgun_Pellets; ++j) {
        // The spread is read per pellet: a kill by one pellet may widen the ones after it.
        const float a = random.range(-Shotgun_spread, Shotgun_spread);
        const float b = random.range(-Shotgun_spread, Shotgun_spread);
        // The height component is left alone, so pellets spread sideways and not up or down. An
        // offset of 0.01 over a range of 30 moves the far end by at most 0.3 units on each axis.
        const glm::vec3 direction(forward.x + a, forward.y, forward.z + b);  // offsets on the unit forward, not renormalised
        if (engine::Physics::raycast(origin, direction, range, hit) && hit.collider) {
            gunLine->setPosition(2 * j + 1, hit.point);
            GameObject& target = hit.collider->gameObject();
            engine::Log::get().info(target.name());
            // Every pellet deals damage on its own, so five hits of 1 on the same target add up to
            // 5.
            damageByName(target, Damage);
        } else {
            gunLine->setPosition(2 * j + 1, origin + direction * range);
        }
        // The line is one continuous strip. Returning to the muzzle after each pellet draws
        // separate spokes; without it the ends would be joined to one another.
        gunLine->setPosition(2 * j + 2, origin);
    }
}

void gunScript::showShot() {
    if (auto* flash = getComponent<MuzzleFlash>()) flash->fired(weaponType);
}

void gunScript::DisableEffects() {
    if (gunLine) gunLine->setEnabled(false);
}

void gunScript::WeaponChange(std::string weaponName) {
    // Every weapon switch logs; joined in the log itself so a switch does not touch the heap.
    engine::Log::get().infoJoin({"was ", weaponType, " to be ", weaponName});
    if (weaponName == weaponType) return;
    // Only the name changes here; Shoot loads the new numbers at the next attempt. The timer is
    // kept, so the time since the last shot is measured against the new kind's interval.
    weaponType = std::move(weaponName);
    playClip(weaponChangeAudio);
}

void gunScript::setAmmoDisplay(GameObject* ammodis) { AmmoDisplay = ammodis; }

void gunScript::t(bool /*fdf*/) { engine::Log::get().info("Done"); }

void gunScript::emptyClick() { playClip(empty); }

void gunScript::playClip(engine::AudioClip* clip) {
    auto* audio = getComponent<engine::AudioSource>();
    if (!audio) return;
    // All the gun's sounds share one AudioSource, so a new clip cuts off the one still playing.
    audio->clip = clip;
    audio->stop();
    audio->play();
}

void gunScript::damageByName(GameObject& target, int damage) {
    const std::string& name = target.name();
    if (name.find("Zombie") != std::string::npos) {
        if (auto* zombie = target.getComponent<enemyAi>()) {
            zombie->IsInactive(damage);
        } else {
            engine::malformedLevel(*this, target.path() + " is named like a zombie but has no enemyAi");
        }
        return;
    }
    const char* type = nullptr;
    if (name.find("Barrier") != std::string::npos) type = "Barrier";
    else if (name.find("Barrel") != std::string::npos) type = "Barrel";
    // Walls and other scenery end up here: being hit by a shot is normal for them and not an
    // error.
    if (!type) return;
    // By reflected name: the placeables are behaviours of their own, reached only through their damage.
    engine::Component* c = target.getComponent(type);
    // A missing component and a missing operation both give null, so the single test below reports
    // either case.
    const engine::OpInfo* op = c ? c->typeInfo().findOp("IsInactive") : nullptr;
    if (!op) {
        engine::malformedLevel(*this, target.path() + " is named like a " + std::string(type) + " but has no " + type +
                                          " with IsInactive");
        return;
    }
    op->call(*c, engine::Value(damage));
}

void gunScript::callHud(std::string_view op, const engine::Value& arg) {
    // A gun without a HUD, or a HUD object without the controller, is accepted silently. Only a
    // controller that lacks the named operation is logged.
    if (!AmmoDisplay) return;
    engine::Component* hud = AmmoDisplay->getComponent("ButtonController");
    if (!hud) return;
    const engine::OpInfo* o = hud->typeInfo().findOp(op);
    if (!o) {
        engine::Log::get().error(AmmoDisplay->path() + ": ButtonController has no operation " + std::string(op));
        return;
    }
    o->call(*hud, arg);
}

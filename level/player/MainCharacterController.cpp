#include "level/player/MainCharacterController.h"

#include <string>

#include "engine/anim/Animator.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/MalformedLevel.h"
#include "engine/core/Time.h"
#include "engine/input/Device.h"
#include "engine/input/Input.h"
#include "engine/physics/CharacterMover.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/ModelRig.h"
#include "engine/ui/Image.h"
#include "frontend/_GLOBAL.h"

namespace {

constexpr float kDead = 1.0f;       // the damage level that means dead, compared exactly
constexpr float kUnhurt = 0.01f;    // healing stops here
constexpr float kAxisPush = 0.5f;   // an axis beyond this (strictly) sets the snapped direction
constexpr int kGranadeWeaponId = 9999;
constexpr float kGameOverDelay = 3.0f;

float snap(float axis) {
    if (axis > kAxisPush) return 1.0f;
    if (axis < -kAxisPush) return -1.0f;
    return 0.0f;
}

/// The rotation shake of the main camera. Called by name: the camera behaviours keep their own header to
/// themselves, and a camera without the shake simply does not shake.
void shakeMainCamera() {
    engine::Camera* cam = engine::Camera::main();
    if (!cam) return;
    engine::Component* shake = cam->gameObject().getComponent("ShakeCamera");
    if (!shake) return;
    if (const engine::OpInfo* op = shake->typeInfo().findOp("DoShakeRot")) op->call(*shake, {});
}

}  // namespace

void MainCharacterController::describe(engine::Schema<MainCharacterController>& s) {
    s.inherit<engine::Behaviour>().needs<engine::Animator>().needs<engine::CharacterMover>();
    s.field("GAMEOVER", &MainCharacterController::GAMEOVER)
        .field("speed", &MainCharacterController::speed)
        .field("moveDirection", &MainCharacterController::moveDirection)
        .field("myAnimator", &MainCharacterController::myAnimator)
        .field("Hair", &MainCharacterController::Hair)
        .required()
        .field("Health", &MainCharacterController::Health)
        .field("HealthBar", &MainCharacterController::HealthBar)
        .required()
        .field("tempH", &MainCharacterController::tempH)
        .field("tempV", &MainCharacterController::tempV)
        .field("Staggered", &MainCharacterController::Staggered);
    s.op("dealDamage", &MainCharacterController::dealDamage)
        .op("WeaponChange", &MainCharacterController::WeaponChange)
        .op("GameOver", &MainCharacterController::GameOver)
        .op("recoveredFromStagger", &MainCharacterController::recoveredFromStagger)
        .op("GranadeThrow", &MainCharacterController::GranadeThrow)
        .op("SetupCharacter", &MainCharacterController::SetupCharacter)
        .op("MovePlayer", &MainCharacterController::MovePlayer);
}

void MainCharacterController::onStart() {
    engine::Time::get().setTargetFrameRate(60);
    // Without a hair chosen in the menu (a level started directly) the level's own hair stays.
    if (Hair && _GLOBAL::HAIR) {
        if (auto* filter = Hair->getComponent<engine::MeshFilter>()) {
            filter->mesh = _GLOBAL::HAIR;
        } else {
            engine::malformedLevel(*this, "Hair " + Hair->path() + " has no MeshFilter");
        }
    }
    myAnimator = getComponent<engine::Animator>();
    // The screen is active at load so that its own on-load steps find it; from here on it waits hidden.
    GAMEOVER = engine::GameObject::find("GameOver");
    if (GAMEOVER) {
        GAMEOVER->setActive(false);
    } else {
        engine::malformedLevel(*this, "no active object named GameOver");
    }
}

void MainCharacterController::fixedUpdate() { MovePlayer(); }

void MainCharacterController::MovePlayer() {
    if (Health == kDead || Staggered) return;
    engine::Input& input = engine::Input::get();
    const float h = input.getAxis("Horizontal");
    const float v = input.getAxis("Vertical");
    if (h > kAxisPush || h < -kAxisPush || v > kAxisPush || v < -kAxisPush) {
        tempH = snap(h);
        tempV = snap(v);
    }
    if (h == 0.0f && v == 0.0f) {
        if (myAnimator) myAnimator->setFloat("Speed", 0.0f);
        return;
    }
    if (myAnimator) myAnimator->setFloat("Speed", 1.0f);

    // A pad's tilt sets only the heading; on touch the heading is the last clear push, so a slight touch
    // still walks at full speed.
    const glm::vec3 d = engine::Device::DoesNotHaveTouch() ? glm::vec3(h, 0.0f, v) : glm::vec3(tempH, 0.0f, tempV);
    moveDirection = d;
    engine::Transform& t = transform();
    if (d == glm::vec3(0.0f)) {
        t.setRotation(glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    } else {
        t.lookAt(t.position() + d, {0.0f, 1.0f, 0.0f});
    }
    auto* mover = getComponent<engine::CharacterMover>();
    if (!mover) return;
    // Per step, not per second: the distance is tied to the physics rate by design.
    mover->move(t.forward() * (speed * 0.5f));
}

void MainCharacterController::dealDamage(float damage) {
    if (myAnimator && myAnimator->getBool("Dead")) return;
    Health += damage;
    if (damage > 0.0f) {
        if (auto* audio = getComponent<engine::AudioSource>()) {
            audio->stop();
            audio->play();
        }
        shakeMainCamera();
        if (auto* rig = gameObject().getComponentInChildren<engine::ModelRig>()) rig->flinch();
    }
    if (Health < kUnhurt) {
        Health = kUnhurt;
    } else if (Health > kDead) {
        engine::Transform& t = transform();
        if (t.childCount() > 0) t.child(t.childCount() - 1)->gameObject().setActive(true);
        Health = kDead;
        invoke(&MainCharacterController::GameOver, kGameOverDelay);
        if (myAnimator) myAnimator->setBool("Dead", true);
    }
    if (!HealthBar) {
        reportDestroyed(HealthBar, "HealthBar");
        return;
    }
    if (auto* bar = HealthBar->getComponent<engine::Image>()) {
        bar->setFillAmount(1.0f - Health);
    } else {
        engine::malformedLevel(*this, "HealthBar " + HealthBar->path() + " has no Image");
    }
}

void MainCharacterController::WeaponChange(int WeaponID) {
    if (!myAnimator) return;
    if (WeaponID == kGranadeWeaponId) {
        myAnimator->setTrigger("Granade");
        return;
    }
    if (myAnimator->getInteger("Weapon") != WeaponID) myAnimator->setInteger("Weapon", WeaponID);
}

void MainCharacterController::GameOver() {
    if (GAMEOVER) GAMEOVER->setActive(true);
    else reportDestroyed(GAMEOVER, "GAMEOVER");
}

void MainCharacterController::recoveredFromStagger() { Staggered = false; }

void MainCharacterController::GranadeThrow() {}

void MainCharacterController::SetupCharacter() {}

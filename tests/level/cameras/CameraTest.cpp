// The camera follow and shake rules, on a real scene.
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "engine/physics/BoxCollider.h"
#include "engine/render/Camera.h"
#include "level/cameras/ShakeCamera.h"
#include "level/cameras/SmoothFollow.h"
#include "level/cameras/smoothFollowWithBumper.h"
#include "engine/core/Random.h"
#include "services/PlayerSettings.h"
#include "tests/support/Field.h"
#include "tests/support/TempFolder.h"

using namespace engine;

namespace {

class Cameras : public ::testing::Test {
protected:
    void SetUp() override {
        home.asDataHome();
        // The builder runs at each load of "T" and refills the fixture's pointers, so a test that
        // loads the scene again works on the new objects without looking them up.
        e.scenes().registerScene("T", [&](Scene& s, std::string&) {
            player = s.createObject("Character");
            cam = s.createObject("Main Camera");
            cam->setTag("MainCamera");
            cam->addComponent<Camera>();
            follow = &cam->addComponent<SmoothFollow>();
            follow->target = player;
            shake = &cam->addComponent<ShakeCamera>();
            return true;
        });
        e.scenes().loadScene("T");
        // One frame runs before the test body so that the components have started; the follow, for
        // one, has its height of 25 from then on.
        e.frame(1.0f / 60.0f);
    }
    /// Frames until the shake has closed (Shaking false again); frames in which it moved the camera.
    int shakeFrames() {
        int frames = 0;
        // The limit of 100 keeps a shake that never closes from hanging the test; it would return
        // 99 and fail the comparison. Called with no shake running, the function returns -1.
        while (shake->Shaking && frames < 100) {
            e.frame(1.0f / 60.0f);
            ++frames;
        }
        return frames - 1;  // the closing frame moves nothing
    }
    testsupport::TempFolder home{"cameras"};
    Engine e;
    GameObject *player = nullptr, *cam = nullptr;
    SmoothFollow* follow = nullptr;
    ShakeCamera* shake = nullptr;
};

}  // namespace

TEST_F(Cameras, ShakesLastTheirFrameCounts) {
    // Plain functions rather than pointers to member functions: GCC's UBSan alignment check reports the call
    // through one here as a member access at a misaligned address.
    struct Case { void (*start)(ShakeCamera&); int frames; bool suspends; };
    // Lambdas that capture nothing convert to plain function pointers. Only the rotation shake
    // leaves the follow running; the two that also move the camera suspend it.
    const Case cases[] = {{[](ShakeCamera& s) { s.DoShakeRot(); }, 5, false},
                          {[](ShakeCamera& s) { s.DoShakeRotAndTran(); }, 16, true},
                          {[](ShakeCamera& s) { s.DoShakeTrans(); }, 25, true}};
    for (const Case& c : cases) {
        c.start(*shake);
        EXPECT_EQ(follow->enabled(), !c.suspends);
        // Runs the shake to its end, which also leaves the camera ready for the next case, since
        // all three use the same component.
        EXPECT_EQ(shakeFrames(), c.frames);
        EXPECT_TRUE(follow->enabled()) << "the follow is back once the shake closes";
    }
}

TEST_F(Cameras, WithTheShakeOffTheCameraKeepsStillAndPlaysRandomStreamRunsTheSameCourse) {
    // The same moment three times from the same seed: shaken, asked to shake with the setting off, and
    // never asked. Off, the camera goes exactly as if no shake was asked; and the game's random stream
    // ends where the shaken run left it, since play draws from it too.
    struct Run { bool setting; bool ask; };
    std::vector<glm::vec3> path[3];
    // The third entry stays 0 and is not compared, because that run asks for no shake and so has
    // no draws to match.
    std::uint32_t after[3] = {0, 0, 0};
    const Run runs[3] = {{true, true}, {false, true}, {false, false}};
    for (int r = 0; r < 3; ++r) {
        services::PlayerSettings settings;
        settings.screenShake = runs[r].setting;
        // The setting is saved before the scene is loaded again, so the new shake component meets
        // the value meant for this run.
        settings.save();
        e.scenes().loadScene("T");
        e.frame(1.0f / 60.0f);
        // Seeded after the load and the first frame, so that numbers drawn there cannot shift the
        // stream between runs.
        Random::get().setSeed(7);
        if (runs[r].ask) shake->DoShakeRotAndTran();
        EXPECT_EQ(follow->enabled(), r != 0) << "run " << r;
        // Twenty frames cover the 16 of this shake and its closing frame, and leave a few in which
        // the follow is back.
        for (int i = 0; i < 20; ++i) {
            e.frame(1.0f / 60.0f);
            // Adds the camera's forward direction to its position, so a camera that only turned
            // would change the recorded point as well.
            path[r].push_back(cam->transform().position() + glm::vec3(cam->transform().rotation() * glm::vec3(0, 0, 1)));
        }
        EXPECT_FALSE(shake->Shaking) << "run " << r;
        EXPECT_TRUE(follow->enabled()) << "run " << r;
        // The next number drawn shows where the stream stands. It matches between the first two
        // runs only if the switched-off shake drew as many numbers as the real one.
        if (runs[r].ask) after[r] = static_cast<std::uint32_t>(Random::get().range(0, 1 << 30));
    }
    EXPECT_NE(path[0], path[2]) << "on, the camera shakes";
    EXPECT_EQ(path[1], path[2]) << "off, it goes as if never asked";
    EXPECT_EQ(after[0], after[1]);
}

TEST_F(Cameras, TimeScaleZeroDoesNotStopAShake) {
    // The count stays at 16, the same as at normal speed, so a shake is measured in frames and not
    // in scaled time.
    e.time().setTimeScale(0.0f);
    shake->DoShakeRotAndTran();
    EXPECT_EQ(shakeFrames(), 16);
}

TEST_F(Cameras, HurtDuringAnExplosionShakeKeepsTheFollowSuspended) {
    shake->DoShakeRotAndTran();
    for (int i = 0; i < 3; ++i) e.frame(1.0f / 60.0f);
    shake->DoShakeRot();
    EXPECT_FALSE(follow->enabled());
    // The second shake replaces the first: 5 more frames, not the 13 left of 16. It would not
    // suspend the follow by itself, so the suspension seen here comes from the first and must last
    // until the second closes.
    EXPECT_EQ(shakeFrames(), 5);
    EXPECT_TRUE(follow->enabled());
}

TEST_F(Cameras, InitialBoundsPinTheCameraAndItNeverTurns) {
    const glm::quat before = cam->transform().rotation();
    player->transform().setPosition({3, 0, 4});
    for (int i = 0; i < 10; ++i) e.frame(1.0f / 60.0f);
    // With the bounds the component starts with, x and z are held at -10 wherever the target goes.
    EXPECT_FLOAT_EQ(cam->transform().position().x, -10.0f);
    EXPECT_FLOAT_EQ(cam->transform().position().z, -10.0f);
    EXPECT_FLOAT_EQ(follow->height, 25.0f) << "the height is 25 from start on";
    // The dot product of two unit quaternions is 1 when they are the same rotation.
    EXPECT_NEAR(glm::dot(before, cam->transform().rotation()), 1.0f, 1e-6f);
}

TEST_F(Cameras, InsideTheBoundsItTrailsAndLooksAtTheTarget) {
    follow->minPositionX = follow->minPositionZ = -30.0f;
    follow->maxPositionX = follow->maxPositionZ = 30.0f;
    // Ten seconds of frames let the smoothed movement settle before the exact position is checked.
    for (int i = 0; i < 600; ++i) e.frame(1.0f / 60.0f);
    const glm::vec3 p = cam->transform().position();
    EXPECT_NEAR(p.x, 0.0f, 1e-3f);
    EXPECT_NEAR(p.z, -10.0f, 1e-3f) << "distance behind a target facing +z";
    EXPECT_NEAR(p.y, 25.0f, 1e-2f);
    const glm::vec3 toTarget = glm::normalize(player->transform().position() - p);
    EXPECT_NEAR(glm::dot(cam->transform().forward(), toTarget), 1.0f, 1e-4f);

    // Beyond a bound the camera slides along it and keeps its rotation.
    const glm::quat atBound = [&] {
        // With the target at z 45 the camera would trail at 35, but the bound holds it at 30. The
        // rotation is taken here, before the target steps sideways.
        player->transform().setPosition({0, 0, 45});
        e.frame(1.0f / 60.0f);
        return cam->transform().rotation();
    }();
    player->transform().setPosition({5, 0, 45});
    e.frame(1.0f / 60.0f);
    EXPECT_FLOAT_EQ(cam->transform().position().z, 30.0f);
    EXPECT_NEAR(glm::dot(atBound, cam->transform().rotation()), 1.0f, 1e-6f);
}

TEST_F(Cameras, LerpAngleTakesTheShortWayRound) {
    // From 350 to 10 the short way is +20, and half of it gives 360: the result is not wrapped
    // back to 0. The next line goes the other way, 10 - 10 = 0, and the last shows a factor of 2
    // held to 1.
    EXPECT_FLOAT_EQ(SmoothFollow::lerpAngle(350.0f, 10.0f, 0.5f), 360.0f);
    EXPECT_FLOAT_EQ(SmoothFollow::lerpAngle(10.0f, 350.0f, 0.5f), 0.0f);
    EXPECT_FLOAT_EQ(SmoothFollow::lerpAngle(0.0f, 90.0f, 2.0f), 90.0f);
}

TEST(Bumper, IgnoresTheTargetAndStopsInFrontOfAWall) {
    Engine e;
    GameObject *target = nullptr, *cam = nullptr, *wall = nullptr;
    e.scenes().registerScene("T", [&](Scene& s, std::string&) {
        target = s.createObject("Target");
        target->addComponent<BoxCollider>();  // the ray starts inside the target: it must be ignored
        wall = s.createObject("Wall");
        wall->transform().setPosition({0, 0, -2});
        // The wall is 0.2 deep around z -2, so its face towards the target lies at -1.9 and the
        // camera has to end up beyond that plane's far side.
        wall->addComponent<BoxCollider>().size = {10, 10, 0.2f};
        // Starts inactive so that the first half can show the camera's resting place with nothing
        // in the way.
        wall->setActive(false);
        cam = s.createObject("Cam");
        cam->transform().setPosition({0, 1, -3});
        auto& b = cam->addComponent<smoothFollowWithBumper>();
        testsupport::field<engine::Ref<GameObject>>(b, "target") = target;
        // Without smoothing the camera turns straight to its target, which the closing direction
        // check relies on.
        testsupport::field<bool>(b, "smoothRotation") = false;
        return true;
    });
    e.scenes().loadScene("T");
    EXPECT_EQ(cam->transform().parent(), &target->transform()) << "the camera becomes a child of its target";
    for (int i = 0; i < 200; ++i) e.frame(1.0f / 50.0f);
    // Holding z -3 shows that the target's own collider did not count as an obstacle.
    EXPECT_NEAR(cam->transform().position().z, -3.0f, 1e-2f);

    wall->setActive(true);
    for (int i = 0; i < 200; ++i) e.frame(1.0f / 50.0f);
    EXPECT_GT(cam->transform().position().z, -2.0f) << "pulled in front of the wall";
    const glm::vec3 toTarget = glm::normalize(target->transform().position() - cam->transform().position());
    EXPECT_NEAR(glm::dot(cam->transform().forward(), toTarget), 1.0f, 1e-4f) << "it looks at the target";
}

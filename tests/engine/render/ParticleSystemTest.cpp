#include <gtest/gtest.h>

#include "RenderFixture.h"
#include "engine/render/Gradient.h"
#include "engine/render/NullRenderBackend.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderSystem.h"
#include "tests/support/AllocationCounter.h"

namespace {

using namespace engine;

class ParticleSystemTest : public rendertest::RenderFixture {
protected:
    /// A system that does not start by itself: 10 a second, living 1 second, 5-second looping cycles.
    ParticleSystem& makeSystem(const std::string& name = "Blood") {
        // Built switched off, as level data builds it, so playOnAwake is read once the fields are in.
        GameObject& o = make(name);
        o.setActive(false);
        o.transform().setPosition({1, 2, 3});
        auto& ps = o.addComponent<ParticleSystem>();
        ps.playOnAwake = false;
        ps.emissionRate = 10.0f;
        ps.startLifetime = 1.0f;
        ps.startSpeed = 2.0f;
        ps.startSize = 0.25f;
        // Without any spread, particles leave straight along the object's forward, so their
        // velocity and position can be checked.
        ps.coneAngle = 0.0f;
        o.setActive(true);
        return ps;
    }
    void frames(int n, float dt = 0.1f) { for (int i = 0; i < n; ++i) engine.frame(dt); }
};

TEST_F(ParticleSystemTest, PlaySpawnsParticlesWithTheStartValuesAndStopEndsEmission) {
    auto& ps = makeSystem();
    ps.startColor = {1, 0, 0, 1};
    frames(3);
    EXPECT_FALSE(ps.isPlaying());
    EXPECT_EQ(ps.particleCount(), 0u);

    ps.play();
    EXPECT_TRUE(ps.isPlaying());
    frames(5);
    // Half a second at 10 a second.
    EXPECT_EQ(ps.particleCount(), 5u);
    for (const auto& p : ps.particles()) {
        EXPECT_EQ(p.color, glm::vec4(1, 0, 0, 1));
        EXPECT_FLOAT_EQ(p.size, 0.25f);
        EXPECT_FLOAT_EQ(p.lifetime, 1.0f);
        // Straight along the object's forward (+z) at the start speed, from the object's position.
        EXPECT_FLOAT_EQ(p.velocity.z, 2.0f);
        EXPECT_NEAR(p.position.x, 1.0f, 1e-5f);
        EXPECT_GE(p.position.z, 3.0f);
    }

    ps.stop();
    EXPECT_FALSE(ps.isPlaying());
    EXPECT_FALSE(ps.isEmitting());
    // The five particles were born within the last 0.5 s, so 0.3 s later none has reached its
    // lifetime of 1 s; another second outlasts them all.
    frames(3);
    // No new ones; the ones alive run out their lifetime.
    EXPECT_EQ(ps.particleCount(), 5u);
    frames(10);
    EXPECT_EQ(ps.particleCount(), 0u);
}

TEST_F(ParticleSystemTest, PlayWhilePlayingGoesOnAndStopThenPlayRestartsTheCycle) {
    auto& ps = makeSystem();
    ps.burstCount = 3;
    ps.emissionRate = 0.0f;
    ps.play();
    EXPECT_EQ(ps.particleCount(), 3u);
    frames(2);
    // While the system is playing this changes nothing: no second burst, and the cycle time stays
    // at 0.2 s.
    ps.play();
    EXPECT_EQ(ps.particleCount(), 3u);
    EXPECT_NEAR(ps.time(), 0.2f, 1e-4f);

    // The gun restarts its muzzle effect on every shot this way.
    ps.stop();
    ps.play();
    // stop leaves the 3 living particles alone and the new cycle adds its own burst of 3.
    EXPECT_EQ(ps.particleCount(), 6u);
    EXPECT_FLOAT_EQ(ps.time(), 0.0f);
}

TEST_F(ParticleSystemTest, ACycleThatDoesNotLoopEndsAndThenStopsPlaying) {
    auto& ps = makeSystem();
    ps.loop = false;
    ps.duration = 0.5f;
    ps.burstCount = 2;
    ps.play();
    frames(10);   // one second: the cycle ended at 0.5 s, having emitted 2 + 5
    EXPECT_FALSE(ps.isEmitting());
    EXPECT_TRUE(ps.isPlaying()) << "particles are still alive";
    // The last particles were emitted by 0.5 s and live 1 s, so all are gone at 1.6 s, and playing
    // ends with them.
    frames(6);
    EXPECT_EQ(ps.particleCount(), 0u);
    EXPECT_FALSE(ps.isPlaying());
}

TEST_F(ParticleSystemTest, LoopingCyclesBurstAgainAndThePoolNeverGrows) {
    auto& ps = makeSystem();
    ps.duration = 0.5f;
    ps.burstCount = 4;
    ps.emissionRate = 0.0f;
    ps.startLifetime = 10.0f;
    ps.maxParticles = 10;
    ps.play();
    // Bursts at 0 s and 0.5 s give 8 particles by 0.6 s. The one at 1.0 s would make 12 and is cut
    // off at maxParticles; the 10 s lifetime keeps any from dying meanwhile.
    frames(6);
    EXPECT_EQ(ps.particleCount(), 8u);
    const auto* pool = ps.particles().data();
    frames(20);
    EXPECT_EQ(ps.particleCount(), 10u);
    // An unchanged address shows that the storage was not reallocated while it filled up.
    EXPECT_EQ(ps.particles().data(), pool);
}

TEST_F(ParticleSystemTest, StartColourFollowsAGradientAlongTheCycle) {
    auto grad = Gradient::twoColor({1, 0, 0, 1}, {0, 0, 1, 1}, "ShotGunRay");
    auto& ps = makeSystem();
    ps.emissionRate = 0.0f;
    ps.duration = 1.0f;
    ps.setStartColor(grad.get());
    ps.play();
    frames(5);
    // Halfway through the 1 s cycle the gradient is halfway from red to blue. The rate is 0, so
    // this is the only particle.
    ps.emit(1);
    const auto parts = ps.particles();
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_NEAR(parts[0].color.r, 0.5f, 1e-4f);
    EXPECT_NEAR(parts[0].color.b, 0.5f, 1e-4f);

    // A plain colour has to drop the gradient, or the gradient would still decide the colour.
    ps.setStartColor(glm::vec4(0, 1, 0, 1));
    EXPECT_EQ(ps.startColorGradient, nullptr);
    EXPECT_EQ(ps.currentStartColor(), glm::vec4(0, 1, 0, 1));
}

TEST_F(ParticleSystemTest, ParticlesStandStillWhileGameTimeIsStopped) {
    auto& ps = makeSystem();
    ps.play();
    frames(3);
    const auto count = ps.particleCount();
    const glm::vec3 first = ps.particles()[0].position;
    // Frames go on running, but with a game time step of zero nothing is emitted, moved or aged.
    engine.time().setTimeScale(0.0f);
    frames(10);
    EXPECT_EQ(ps.particleCount(), count);
    EXPECT_EQ(ps.particles()[0].position, first);
}

TEST_F(ParticleSystemTest, ActivationPlaysOnAwakeAndDeactivationStopsAndClears) {
    auto& ps = makeSystem("Dead");
    ps.playOnAwake = true;
    GameObject& o = ps.gameObject();
    // makeSystem activated the object with playOnAwake off, so it takes a new activation for the
    // changed value to count.
    o.setActive(false);
    o.setActive(true);
    EXPECT_TRUE(ps.isPlaying());
    frames(3);
    EXPECT_GT(ps.particleCount(), 0u);
    EXPECT_EQ(RenderSystem::get().particleSystems().size(), 1u);

    // Unlike stop, this removes the living particles at once and takes the system off the render
    // system's list.
    o.setActive(false);
    EXPECT_FALSE(ps.isPlaying());
    EXPECT_EQ(ps.particleCount(), 0u);
    EXPECT_TRUE(RenderSystem::get().particleSystems().empty());
}

TEST_F(ParticleSystemTest, PlayAndStopAreOperationsForBindings) {
    auto& ps = makeSystem();
    const OpInfo* play = ps.typeInfo().findOp("play");
    const OpInfo* stop = ps.typeInfo().findOp("stop");
    ASSERT_NE(play, nullptr);
    ASSERT_NE(stop, nullptr);
    play->call(ps, {});
    EXPECT_TRUE(ps.isPlaying());
    stop->call(ps, {});
    EXPECT_FALSE(ps.isPlaying());
}

}  // namespace

namespace {

// Pooled effects are loaded switched off; the first time one comes into play (a zombie's first death, a
// pickup's first drop) takes nothing from the heap: the scene's load made its particles' room and the
// render lists' room for it.
class ParticlePoolTest : public testsupport::EngineTest {};

TEST_F(ParticlePoolTest, AMemberLoadedInactiveComesIntoPlayWithoutTheHeap) {
    std::vector<GameObject*> members;
    RenderSystem::get();   // the game's scenes always draw something
    load([&](Scene& s) {
        GameObject* pool = s.createObject("Pool");
        for (int i = 0; i < 40; ++i) {
            GameObject* m = s.createObject("InactiveBlood", &pool->transform());
            auto& ps = m->addComponent<ParticleSystem>();
            ps.playOnAwake = true;
            ps.maxParticles = 200;
            ps.burstCount = 50;
            s.createObject("Model", &m->transform())->addComponent<MeshRenderer>();
            m->setActive(false);
            members.push_back(m);
        }
    });
    frames(1);
    const std::uint64_t before = testsupport::allocations();
    for (GameObject* m : members) m->setActive(true);
    frames(2);
    EXPECT_EQ(testsupport::allocations() - before, 0u) << "heap allocations of the members' first turn in play";
    ASSERT_EQ(RenderSystem::get().particleSystems().size(), members.size());
    EXPECT_GT(RenderSystem::get().particleSystems().front()->particleCount(), 0u);
}

}  // namespace

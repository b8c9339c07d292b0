// The level's cosmetic effects: what each shows of play, how it fades, and what the player's settings
// (flashes, palette) change of it.
#include <gtest/gtest.h>

#include <memory>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/PointLight.h"
#include "engine/render/Texture.h"
#include "level/effects/BlastFlash.h"
#include "level/effects/FloorDecals.h"
#include "level/effects/HitFlash.h"
#include "level/effects/LevelEffects.h"
#include "level/effects/MuzzleFlash.h"
#include "level/zombie/enemyAi.h"
#include "services/PlayerSettings.h"
#include "tests/support/TempFolder.h"

namespace {

using namespace engine;
// Drives the level's effect components through whole engine frames and reads the result back from
// lights, particles, materials and floor marks. The fixture registers a scene builder but loads
// nothing; a test first fills in its settings, then calls start(), which saves them, loads the
// level and runs one frame. After that the test changes play directly (a shot, a drop in health,
// an object made active) and steps time with run(). Materials and textures belong to the fixture
// and outlast a scene, while the object pointers are replaced at each load.
constexpr float kFrame = 1.0f / 60.0f;

class EffectsTest : public ::testing::Test {
protected:
    void SetUp() override {
        home.asDataHome();
        e.log().setEcho(false);
        // Set up here and not in the scene builder, so a change that a level makes to the material
        // is still visible after that level has gone.
        beastSkin.setName("BeastSkin");
        safeSkin.setName("SafeSkin");
        beast.mainTexture = &beastSkin;
        beast.color = glm::vec4(1.0f);
        e.scenes().setBuildList({"Level"});
        e.scenes().registerScene("Level", [&](Scene& s, std::string&) {
            // The builder runs again at each load, and some tests load twice; without this the
            // list would keep renderers of the previous scene.
            parts.clear();
            GameObject* fx = s.createObject("Effects");
            LevelEffects& look = fx->addComponent<LevelEffects>();
            // The three lists run in parallel: entry 0 of the colours and textures is the
            // replacement for material 0.
            look.paletteMaterials = {&beast};
            look.safeColors = {glm::vec4(0.5f, 0.3f, 1.0f, 1.0f)};
            look.safeTextures = {&safeSkin};
            FloorDecals& marks = fx->addComponent<FloorDecals>();
            marks.count = 3;
            // One second of hold and one of fade, so a mark is gone 2 s after it is made; the
            // waits in the fading test rest on this.
            marks.holdSeconds = 1.0f;
            marks.fadeSeconds = 1.0f;
            marks.mesh = quad.get();
            marks.blood = &blood;
            marks.scorch = &scorch;

            GameObject* gun = s.createObject("BulletSpawn");
            gun->addComponent<LineRenderer>();
            MuzzleFlash& m = gun->addComponent<MuzzleFlash>();
            // The look lists share the index of the kind: "ShotGun" is entry 1, hence intensity 5,
            // tracer width 0.07 and 3 flames.
            m.kinds = {"Pistol", "ShotGun"};
            m.colors = {glm::vec3(1.0f, 0.8f, 0.4f), glm::vec3(1.0f, 0.5f, 0.2f)};
            m.intensities = {3.0f, 5.0f};
            m.ranges = {5.0f, 6.0f};
            m.tracerWidths = {0.12f, 0.07f};
            m.flames = {2, 3};
            m.sounds = {nullptr, nullptr};
            // Must stay the gun's first child, since gunLight() and the particle checks reach it
            // as child 0.
            GameObject* flash = s.createObject("Flash", &gun->transform());
            flash->addComponent<PointLight>();
            ParticleSystem& flame = flash->addComponent<ParticleSystem>();
            flame.playOnAwake = false;
            flame.maxParticles = 8;

            zombie = s.createObject("Zombie");
            zombie->transform().setPosition({4, 0, 2});
            ai = &zombie->addComponent<enemyAi>();
            zombie->addComponent<HitFlash>();
            for (const char* part : {"Body", "Head"}) {
                GameObject* p = s.createObject(part, &zombie->transform());
                p->addComponent<MeshFilter>().mesh = quad.get();
                parts.push_back(&p->addComponent<MeshRenderer>());
            }

            blast = s.createObject("Explosion");
            blast->addComponent<BlastFlash>();
            // The order of these children matters: the blast test takes child 0 as the flash and
            // child 1 as the debris.
            GameObject* blastLight = s.createObject("Flash", &blast->transform());
            blastLight->addComponent<PointLight>();
            blastLight->addComponent<ParticleSystem>().playOnAwake = false;
            GameObject* debris = s.createObject("Debris", &blast->transform());
            debris->addComponent<ParticleSystem>().playOnAwake = false;
            // Left inactive so that a test sets the blast off by making it active.
            blast->setActive(false);
            muzzle = &m;
            return true;
        });
    }
    void start(const services::PlayerSettings& settings = {}) {
        // Saved before the load, because the settings reach the level through the store and not as
        // an argument.
        settings.save();
        ASSERT_TRUE(e.scenes().loadScene("Level").ok());
        e.frame(kFrame);
        effects = LevelEffects::find();
        decals = FloorDecals::find();
        ASSERT_NE(effects, nullptr);
        ASSERT_NE(decals, nullptr);
    }
    // Runs whole frames until the time is covered, so it can overshoot by part of a frame:
    // run(0.02f) takes 2 frames, about 0.033 s.
    void run(float seconds) {
        for (float t = 0.0f; t < seconds; t += kFrame) e.frame(kFrame);
    }
    PointLight* gunLight() { return muzzle->transform().child(0)->gameObject().getComponent<PointLight>(); }

    // Declared before the engine, so the folder is destroyed after it.
    testsupport::TempFolder home{"level-effects"};
    Engine e;
    std::unique_ptr<Mesh> quad = Mesh::plane();
    Texture blood, scorch, beastSkin, safeSkin;
    Material beast;
    MuzzleFlash* muzzle = nullptr;
    GameObject* zombie = nullptr;
    enemyAi* ai = nullptr;
    std::vector<MeshRenderer*> parts;
    GameObject* blast = nullptr;
    LevelEffects* effects = nullptr;
    FloorDecals* decals = nullptr;
};

TEST_F(EffectsTest, EachGunFlashesInItsOwnLookAndTheLightDiesWithinTheFlash) {
    start();
    muzzle->fired("ShotGun");
    // Read before any frame has run: the shot itself must light the lamp. The margin accepts 4 to
    // 6 around the listed 5.
    EXPECT_NEAR(gunLight()->intensity, 5.0f, 5.0f * 0.2f);
    EXPECT_EQ(gunLight()->color, glm::vec3(1.0f, 0.5f, 0.2f));
    EXPECT_FLOAT_EQ(muzzle->getComponent<LineRenderer>()->width, 0.07f) << "the scatter gun's tracer";
    EXPECT_EQ(muzzle->transform().child(0)->gameObject().getComponent<ParticleSystem>()->particleCount(), 3u);
    e.frame(kFrame);
    const float fading = gunLight()->intensity;
    EXPECT_GT(fading, 0.0f);
    EXPECT_LT(fading, 5.0f * 1.15f);
    // Comes on top of the frame already run, so the whole flash time has passed.
    run(muzzle->flashSeconds);
    EXPECT_EQ(gunLight()->intensity, 0.0f) << "dark once the flash is over";

    muzzle->fired("Pistol");
    EXPECT_FLOAT_EQ(muzzle->getComponent<LineRenderer>()->width, 0.12f);
    // Lets the pistol's light go out first; otherwise the zero below could not be told from a
    // flash still fading.
    run(0.2f);
    muzzle->fired("Barrel");
    EXPECT_EQ(gunLight()->intensity, 0.0f) << "a kind without a look shows nothing";
}

TEST_F(EffectsTest, WithFlashesOffAShotKeepsItsTracerButGivesNoLightOrFlame) {
    services::PlayerSettings s;
    s.flashes = false;
    start(s);
    EXPECT_FALSE(effects->flashes());
    muzzle->fired("ShotGun");
    EXPECT_EQ(gunLight()->intensity, 0.0f);
    EXPECT_EQ(muzzle->transform().child(0)->gameObject().getComponent<ParticleSystem>()->particleCount(), 0u);
    EXPECT_FLOAT_EQ(muzzle->getComponent<LineRenderer>()->width, 0.07f);
}

TEST_F(EffectsTest, AHitFlashesTheWholeBodyAndMarksTheFloorAKillMarksItMore) {
    start();
    // Health is set directly, so the effect can only notice it in a later frame. This first value
    // must be seen as the starting life, not as a hit.
    ai->Health = 3.0f;
    run(0.1f);
    for (MeshRenderer* p : parts) EXPECT_EQ(p->emission, glm::vec3(0.0f));
    EXPECT_EQ(decals->showing(), 0) << "a new life is no hit";

    // A fall from 3 to 2 is the hit, and a single frame must be enough to show it.
    ai->Health = 2.0f;
    e.frame(kFrame);
    const HitFlash* flash = zombie->getComponent<HitFlash>();
    for (MeshRenderer* p : parts) EXPECT_GT(p->emission.r, 0.5f) << "every part flashes";
    EXPECT_EQ(decals->showing(), 1);
    // The two extra frames absorb rounding at the end of the flash.
    run(flash->flashSeconds + 2 * kFrame);
    for (MeshRenderer* p : parts) EXPECT_EQ(p->emission, glm::vec3(0.0f)) << "and the flash is over";

    ai->Health = 0.0f;
    e.frame(kFrame);
    EXPECT_EQ(decals->showing(), 2);
    GameObject* newest = nullptr;
    // Picks the widest active mark, not the latest by age: the killing hit's mark is expected to
    // be the larger of the two. Inactive children are marks not in use.
    for (std::size_t i = 0; i < decals->transform().childCount(); ++i) {
        GameObject& m = decals->transform().child(i)->gameObject();
        if (m.activeSelf() && (!newest || m.transform().lossyScale().x > newest->transform().lossyScale().x)) newest = &m;
    }
    ASSERT_NE(newest, nullptr);
    // The factor accepts a mark down to 80% of the death size.
    EXPECT_GE(newest->transform().lossyScale().x, flash->deathBloodSize * 0.8f - 1e-3f) << "the killing hit's mark";
    EXPECT_NEAR(newest->transform().position().x, 4.0f, 0.5f) << "under the zombie";
}

TEST_F(EffectsTest, WithFlashesOffAHitTintsDimly) {
    services::PlayerSettings s;
    s.flashes = false;
    start(s);
    ai->Health = 3.0f;
    // This frame lets the effect see 3 first, so that the 2 below counts as a loss.
    e.frame(kFrame);
    ai->Health = 2.0f;
    e.frame(kFrame);
    const HitFlash* flash = zombie->getComponent<HitFlash>();
    EXPECT_GT(parts[0]->emission.r, 0.0f);
    EXPECT_LE(parts[0]->emission.r, flash->softColor.r + 1e-4f);
    EXPECT_LE(parts[0]->emission.g, flash->softColor.g + 1e-4f);
}

TEST_F(EffectsTest, MarksFadeAfterTheirHoldAndTheOldestGivesWayWhenAllShow) {
    start();
    // Given at height 5 on purpose: the mark must still end up at the floor.
    decals->mark(FloorDecals::Kind::Blood, {1, 5, 1}, 2.0f, 0.0f);
    // Kept for the whole test; when the first slot is reused later, the same material shows the
    // new mark's strength.
    Material* first = decals->transform().child(0)->gameObject().getComponent<MeshRenderer>()->material();
    EXPECT_EQ(decals->transform().child(0)->gameObject().transform().position().y < 0.1f, true) << "on the floor";
    run(0.5f);
    decals->mark(FloorDecals::Kind::Scorch, {2, 0, 2}, 3.0f, 45.0f);
    decals->mark(FloorDecals::Kind::Blood, {3, 0, 3}, 2.0f, 90.0f);
    EXPECT_EQ(decals->showing(), 3);
    EXPECT_NEAR(first->color.a, 0.9f, 1e-4f) << "at full strength through its hold";
    // The first mark is now about 1.4 s old, 0.4 s into its fade; an even fade would leave 0.54,
    // below the 0.72 bound. The other two are still within their hold.
    run(0.9f);
    EXPECT_LT(first->color.a, 0.9f * 0.8f) << "fading";
    EXPECT_GT(first->color.a, 0.0f);

    // All three show: a fourth takes the place of the oldest.
    decals->mark(FloorDecals::Kind::Blood, {9, 0, 9}, 2.0f, 0.0f);
    EXPECT_EQ(decals->showing(), 3);
    // Child 0 held the oldest mark, so finding x = 9 there proves which one was replaced.
    EXPECT_NEAR(decals->transform().child(0)->gameObject().transform().position().x, 9.0f, 1e-4f);
    EXPECT_NEAR(first->color.a, 0.9f, 1e-4f) << "a fresh mark";
    // Longer than the 2 s a mark lasts, so even the newest has gone.
    run(2.2f);
    EXPECT_EQ(decals->showing(), 0) << "all gone after hold and fade";
}

TEST_F(EffectsTest, ABlastFlaresLightsAndScorchesTheFloorButOnlyScorchesWithFlashesOff) {
    for (bool flashes : {true, false}) {
        SCOPED_TRACE(flashes ? "flashes on" : "flashes off");
        services::PlayerSettings s;
        s.flashes = flashes;
        // Rebuilds the level for each round, so the count of marks starts from zero again.
        start(s);
        blast->setActive(true);
        BlastFlash* b = blast->getComponent<BlastFlash>();
        ParticleSystem* white = blast->transform().child(0)->gameObject().getComponent<ParticleSystem>();
        ParticleSystem* debris = blast->transform().child(1)->gameObject().getComponent<ParticleSystem>();
        // Checked with no frame in between: becoming active is what sets the blast off. Comparing
        // with the setting covers both rounds in one line.
        EXPECT_EQ(b->lightIntensity() > 0.0f, flashes);
        EXPECT_EQ(white->isPlaying(), flashes);
        EXPECT_TRUE(debris->isPlaying());
        EXPECT_EQ(decals->showing(), 1) << "the scorch";
        run(b->lightSeconds + 2 * kFrame);
        EXPECT_EQ(b->lightIntensity(), 0.0f);
    }
}

TEST_F(EffectsTest, TheSafePaletteRecoloursItsMaterialsForTheLevelAndGivesThemBack) {
    services::PlayerSettings s;
    s.safePalette = true;
    start(s);
    EXPECT_TRUE(effects->safePalette());
    EXPECT_EQ(beast.color, glm::vec4(0.5f, 0.3f, 1.0f, 1.0f));
    EXPECT_EQ(beast.mainTexture, &safeSkin);
    // An empty scene with no effects component, so nothing in it could recolour the material
    // again.
    e.scenes().registerScene("Other", [](Scene&, std::string&) { return true; });
    ASSERT_TRUE(e.scenes().loadScene("Other").ok());
    e.frame(kFrame);
    EXPECT_EQ(beast.color, glm::vec4(1.0f));
    EXPECT_EQ(beast.mainTexture, &beastSkin);

    // Overwrites the saved palette choice; the level then loads once more with the same material.
    services::PlayerSettings plain;
    start(plain);
    EXPECT_EQ(beast.color, glm::vec4(1.0f)) << "left alone with the palette off";
}

}  // namespace

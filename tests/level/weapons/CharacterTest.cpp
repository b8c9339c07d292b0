// The player character: its damage level, death, hurt effects, animation and movement.
#include <glm/geometric.hpp>

#include "engine/core/Time.h"
#include "engine/input/Device.h"
#include "engine/input/Input.h"
#include "frontend/_GLOBAL.h"
#include "WeaponsScene.h"

using namespace weapons_test;

namespace {

// Fixture for the player tests. A test feeds the player stick axes, damage or weapon numbers, lets
// simulated time pass with run() or single e.frame() steps, and then reads the result from the
// scene: the animator's parameters, the character's transform, the health bar and the game over
// screen. The parameterised fixtures below derive from it and add a table of cases, each run in a
// scene of its own.
class Character : public WeaponsScene {
protected:
    // Reads the animator's flag rather than Health, because Health can stand at 1.0 without a
    // death.
    bool dead() const { return animator->getBool("Dead"); }
    // The values stay in force until the next call: the stagger test sets them once and the
    // character still walks after its recovery.
    void axes(float h, float v) {
        engine::Input::get().setAxis("Horizontal", h);
        engine::Input::get().setAxis("Vertical", v);
    }
    // Picks pad steering (true) or touch steering (false). The reset follows both settings, so the
    // next television test works from them.
    void television(bool tv) {
        engine::Device& d = engine::Device::get();
        d.setModelName("Desk PC");
        d.setUiMode(tv ? engine::UiMode::Television : engine::UiMode::Normal);
        d.resetTelevisionTest();
    }
};

}  // namespace

TEST_F(Character, StartSetsTheFrameRateAndHidesTheGameOverScreen) {
    EXPECT_EQ(engine::Time::get().targetFrameRate(), 60);
    EXPECT_EQ(player->GAMEOVER, gameOver);
    EXPECT_FALSE(gameOver->activeSelf());
    EXPECT_EQ(hairFilter->mesh, &levelHair) << "no hair chosen in the menu: the level's own stays";
}

// Puts a hair choice in the global before the level starts, as the menu would.
class ChosenHair : public Character {
protected:
    void SetUp() override {
        // Must precede the base SetUp: the choice has to be there when the player starts.
        _GLOBAL::HAIR = &chosen;
        Character::SetUp();
    }
    void TearDown() override {
        // The global points into this fixture, so it is cleared before the fixture goes away and a
        // later test could follow it.
        _GLOBAL::HAIR = nullptr;
        Character::TearDown();
    }
    engine::Mesh chosen;
};

TEST_F(ChosenHair, StartPutsTheMenuHairOnTheCharacter) { EXPECT_EQ(hairFilter->mesh, &chosen); }

struct DamageCase {
    const char* what;
    // Applied in order; a negative amount heals.
    std::vector<float> damages;
    // Expected damage level, which rises from 0.01 (unhurt) to 1.0.
    float health;
    bool dead;
};
class CharacterDamage : public Character, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(CharacterDamage, LevelBarAndDeath) {
    const DamageCase& c = GetParam();
    SCOPED_TRACE(c.what);
    for (float d : c.damages) player->dealDamage(d);
    EXPECT_NEAR(player->Health, c.health, 1e-6f);
    // The bar shows what is left, the reverse of the level: 0.81 leaves 0.19.
    EXPECT_NEAR(bar->fillAmount(), 1.0f - c.health, 1e-6f);
    EXPECT_EQ(dead(), c.dead);
    EXPECT_EQ(deathObject->activeSelf(), c.dead);
}

// Each sum starts from 0.01. Two hits of 0.4 give 0.81; a third would give 1.21, which passes 1.0,
// so the player dies and the level is held at 1.0. A single 0.99 lands on 1.0 exactly and does not
// kill.
INSTANTIATE_TEST_SUITE_P(Cases, CharacterDamage, ::testing::Values(
    DamageCase{"pickup at full health stays at the floor", {-0.3f}, 0.01f, false},
    DamageCase{"two explosions leave it hurt", {0.4f, 0.4f}, 0.81f, false},
    DamageCase{"damage to exactly 1.0 does not kill", {0.99f}, 1.0f, false},
    DamageCase{"a heal from exactly 1.0 still works", {0.99f, -0.3f}, 0.7f, false},
    DamageCase{"the third explosion kills", {0.4f, 0.4f, 0.4f}, 1.0f, true},
    DamageCase{"after death hits and pickups change nothing", {0.4f, 0.4f, 0.4f, -0.3f, 0.5f}, 1.0f, true}));

TEST_F(Character, ExactlyOneIsTheDeadValueWithoutDying) {
    player->dealDamage(0.99f);
    // Compared exactly and asserted, since the rest of the test is about this one value.
    ASSERT_EQ(player->Health, 1.0f);
    // It no longer walks, but nothing of the death runs.
    axes(1, 0);
    const glm::vec3 before = character->transform().position();
    // Longer than the three seconds between a death and its screen, so a death wrongly begun would
    // show by now.
    run(3.5f);
    EXPECT_EQ(character->transform().position(), before);
    EXPECT_FALSE(gameOver->activeSelf());
    EXPECT_FALSE(dead());
}

TEST_F(Character, DeathOpensTheGameOverScreenThreeSecondsLater) {
    for (int i = 0; i < 3; ++i) player->dealDamage(0.4f);
    // The two runs bracket the delay: nothing at 2.9 s, the screen at 3.1 s.
    run(2.9f);
    EXPECT_FALSE(gameOver->activeSelf());
    run(0.2f);
    EXPECT_TRUE(gameOver->activeSelf());
}

TEST_F(Character, HurtPlaysTheSoundAndShakesTheCameraHealingDoesNot) {
    // The heal comes first; after a hit the sound and the shake would already be running.
    player->dealDamage(-0.3f);
    EXPECT_FALSE(hurtAudio->isPlaying());
    EXPECT_FALSE(shake->Shaking);
    player->dealDamage(0.2f);
    EXPECT_TRUE(hurtAudio->isPlaying());
    EXPECT_TRUE(shake->Shaking);
}

TEST_F(Character, WeaponChangeDrivesTheAnimator) {
    player->WeaponChange(3);
    EXPECT_EQ(animator->getInteger("Weapon"), 3);
    EXPECT_FALSE(animator->getBool("Granade"));
    player->WeaponChange(9999);
    EXPECT_TRUE(animator->getBool("Granade"));
    EXPECT_EQ(animator->getInteger("Weapon"), 3) << "the grenade only fires its trigger";
}

// speed 6 moves 3 units a step along the facing, whatever the push.
struct MoveCase {
    const char* what;
    bool tv;
    std::vector<glm::vec2> pushes;   ///< One physics step each; the last one is measured.
    glm::vec3 step;                  ///< Displacement of the last step.
    // Expected "Speed" of the animator: 1 walking, 0 standing. It also decides whether the facing
    // is checked.
    float animSpeed;
};
class CharacterMovement : public Character, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(CharacterMovement, OneStep) {
    const MoveCase& c = GetParam();
    SCOPED_TRACE(c.what);
    television(c.tv);
    glm::vec3 before{0.0f};
    for (const glm::vec2 p : c.pushes) {
        axes(p.x, p.y);
        // Taken anew before each step, so earlier pushes only set up the heading and do not count
        // in the distance.
        before = character->transform().position();
        e.frame(kStep);
    }
    const glm::vec3 moved = character->transform().position() - before;
    EXPECT_NEAR(moved.x, c.step.x, 1e-4f);
    EXPECT_NEAR(moved.y, c.step.y, 1e-4f);
    EXPECT_NEAR(moved.z, c.step.z, 1e-4f);
    EXPECT_EQ(animator->getFloat("Speed"), c.animSpeed);
    // A standing case has a zero step, which cannot be normalised.
    if (c.animSpeed > 0) {
        const glm::vec3 facing = character->transform().forward();
        EXPECT_NEAR(glm::dot(facing, glm::normalize(c.step)), 1.0f, 1e-4f) << "it turns to face its way";
    }
}

// Three units along a diagonal are 3/√2, about 2.12, on each axis.
const float kDiagonal = 3.0f / std::sqrt(2.0f);
// On touch, 0.3 is too slight to set a heading while 0.6 counts as clear. So (0.9, -0.6) becomes
// (1, -1) and, at fixed speed, moves about 2.12 on each axis, whereas a pad would keep the uneven
// tilt.
INSTANTIATE_TEST_SUITE_P(Cases, CharacterMovement, ::testing::Values(
    MoveCase{"pad: half a tilt walks at full speed", true, {{0.3f, 0}}, {3, 0, 0}, 1},
    MoveCase{"pad: the raw tilt gives the heading", true, {{0.3f, 0.3f}}, {kDiagonal, 0, kDiagonal}, 1},
    MoveCase{"touch: a first slight push walks along the default facing", false, {{0.3f, 0}}, {0, 0, 3}, 1},
    MoveCase{"touch: a slight push keeps the last clear direction", false, {{-1, 0}, {0.2f, 0.1f}}, {-3, 0, 0}, 1},
    MoveCase{"touch: a clear push snaps per axis", false, {{0.9f, -0.6f}}, {kDiagonal, 0, -kDiagonal}, 1},
    MoveCase{"both axes at zero stand still", true, {{1, 0}, {0, 0}}, {0, 0, 0}, 0}));

TEST_F(Character, StaggerHoldsItUntilRecovered) {
    television(true);
    field<bool>(*player, "Staggered") = true;
    axes(1, 0);
    const glm::vec3 before = character->transform().position();
    run(0.1f);
    EXPECT_EQ(character->transform().position(), before);
    player->recoveredFromStagger();
    e.frame(kStep);
    // The push was never released, so the first step after recovery is a full one.
    EXPECT_NEAR(character->transform().position().x - before.x, 3.0f, 1e-4f);
}

// The gun's fire control, aiming fan, ray shots, effects and weapon change.
#include <algorithm>

#include <glm/geometric.hpp>

#include "level/zombie/enemyAi.h"
#include "WeaponsScene.h"

using namespace weapons_test;

namespace {

// Targets centred at this height lie on the level rays of the gun.
constexpr float kGunY = 1.5f;   // the character stands at y 1, the gun half a unit above

// Fixture for the gun tests. They work the fire control or call Shoot directly, and move game time
// with run(), because the gun measures its intervals from the last shot. Results are read from
// several sides: damage on the target doubles, the ends of the shot line, the clip played and the
// number of "AmmoCountUpdate" events. That event also follows some refused shots, so it shows that
// Shoot ran, not that a round left the gun.
class Firing : public WeaponsScene {
protected:
    // Matches a whole line, not a part of one. The log is drained by the call, so check a message
    // right after the action that writes it.
    bool logged(const std::string& wanted) {
        const std::vector<std::string> lines = e.log().drain();
        return std::find(lines.begin(), lines.end(), wanted) != lines.end();
    }
    /// Presses and releases the fire control within one moment.
    void click() {
        // For the pistol the press only arms the control; the shot comes with the release.
        gun->ButtonTriggerDown();
        gun->ButtonTriggerUp();
    }
};

}  // namespace

TEST_F(Firing, PistolFiresOnlyOnceItsIntervalHasPassedSinceTheLastShot) {
    BarrelDouble& barrel = target<BarrelDouble>("Barrel", {0, kGunY, 10});
    // The timer starts at 0 with the level: 1.5 s of game time before the first shot.
    click();
    run(1.3f);
    click();
    EXPECT_EQ(barrel.damageTaken, 0);
    EXPECT_EQ(count("AmmoCountUpdate"), 3u) << "start, then both dropped shots still refresh the display";
    // 1.3 + 0.3 = 1.6 s, past the 1.5 s interval. It fires although a shot was refused at 1.3 s,
    // so a refused shot does not restart the timer.
    run(0.3f);
    click();
    EXPECT_EQ(barrel.damageTaken, 1);
    EXPECT_TRUE(played(shotClip.get()));
    click();
    EXPECT_EQ(barrel.damageTaken, 1) << "released again before the interval: nothing goes off";
}

TEST_F(Firing, PressAloneFiresNothingAndAReleaseWithoutPressIsIgnored) {
    run(1.6f);
    // Drops the refresh made at the start, so the counts below begin at zero.
    events().clear();
    gun->ButtonTriggerUp();
    EXPECT_EQ(count("AmmoCountUpdate"), 0u);
    gun->ButtonTriggerDown();
    EXPECT_EQ(count("AmmoCountUpdate"), 0u);
    gun->ButtonTriggerUp();
    EXPECT_EQ(count("AmmoCountUpdate"), 1u);
}

TEST_F(Firing, AimingFanScansSixRaysFromRightToLeft) {
    // Ray k meets the plane ten units ahead at x = -k/3 (left is -x): a thin target there is seen by it alone.
    for (int k = -3; k <= 2; ++k) {
        SCOPED_TRACE(k);
        // The targets stand at x = 1, 2/3, 1/3, 0, -1/3 and -2/3 in turn.
        engine::GameObject& o = target<BarrierDouble>("Barrier", {static_cast<float>(-k) / 3.0f, kGunY, 10}).gameObject();
        EXPECT_EQ(gun->AutoTarget(), &o);
        // Switched off again, or this target, lying further right, would win over the next one.
        o.setActive(false);
    }
    EXPECT_EQ(gun->AutoTarget(), nullptr);
    target<BarrelDouble>("Barrel", {-1.0f, kGunY, 10});   // where a seventh ray (k = 3) would look
    EXPECT_EQ(gun->AutoTarget(), nullptr) << "six rays, not seven";
}

TEST_F(Firing, AimingTakesTheFirstTargetNameAndPassesOverOthers) {
    box("Wall", {1, kGunY, 10});                                                    // k = -3: no target name
    engine::GameObject& left = target<BarrelDouble>("Barrel", {-1 / 3.0f, kGunY, 10}).gameObject();   // k = 1
    EXPECT_EQ(gun->AutoTarget(), &left);
    // The left barrel is still there, but ray k = -1 is scanned before k = 1, so the new one takes
    // over.
    engine::GameObject& right = target<BarrelDouble>("OldBarrel2", {1 / 3.0f, kGunY, 10}).gameObject();  // k = -1
    EXPECT_EQ(gun->AutoTarget(), &right) << "a name containing the word counts; the right side wins";
}

TEST_F(Firing, AimingReachesHalfTheRangeOfTheLastRayWeapon) {
    target<BarrelDouble>("Barrel", {2, kGunY, 20});   // on ray k = -3, some 20 units out
    // Aimed at (2, 20) ahead, the forward x is about 0.1; in the gun's own pose it is 0. The limit
    // lies between them.
    auto turned = [&] { return gunObject->transform().forward().x > 0.05f; };
    run(1.6f);
    click();   // aims with the initial 2000, then loads the pistol's 50
    EXPECT_TRUE(turned());
    // The change itself loads no new range; that happens in the click, after its aim.
    gun->WeaponChange("ShotGun");
    gun->Ammo_Shotgun = 5;
    click();   // aims with 25, then loads the scatter shot's 30
    EXPECT_TRUE(turned()) << "the first aim after the change uses the pistol's range";
    // Half of 30 is 15, and the barrel is about 20 away.
    click();
    EXPECT_FALSE(turned()) << "15 units fall short: the gun goes back to its own pose";
    EXPECT_NEAR(gunObject->transform().localPosition().y, 0.5f, 1e-6f);
}

TEST_F(Firing, ShootTurnsTheGunLevelTowardsTheTarget) {
    // A tall barrel whose centre sits below the gun, on ray k = -3.
    box("Barrel", {1, 0.5f, 10}, {0.2f, 4, 0.2f})->addComponent<BarrelDouble>();
    run(1.6f);
    click();
    const glm::vec3 f = gunObject->transform().forward();
    EXPECT_NEAR(f.y, 0.0f, 1e-5f);
    // One unit sideways over ten ahead. The level forward above shows that the lower centre does
    // not tilt the gun.
    EXPECT_NEAR(f.x / f.z, 0.1f, 1e-4f);
}

TEST_F(Firing, DeadCharacterOnlyReAims) {
    BarrelDouble& barrel = target<BarrelDouble>("Barrel", {1, kGunY, 10});
    // Lets the interval pass, so that the missing shot can be put down to the dead value alone.
    run(1.6f);
    events().clear();
    player->dealDamage(0.99f);   // exactly 1.0: the dead value, even without dying
    click();
    EXPECT_EQ(barrel.damageTaken, 0);
    EXPECT_EQ(count("AmmoCountUpdate"), 0u);
    EXPECT_GT(gunObject->transform().forward().x, 0.05f);
}

TEST_F(Firing, EmptyKindsClickAndLeaveTheDisplayAlone) {
    // Long enough for the slowest interval in these tests, the rocket's, so an empty weapon is the
    // reason for each refusal.
    run(3.0f);
    for (const char* kind : {"Uzi", "ShotGun", "Rocket", "Barrier", "Mine", "Barrel"}) {
        SCOPED_TRACE(kind);
        // Set directly, because WeaponChange would play its own sound on the source checked below.
        gun->weaponType = kind;
        // The sound and the events are cleared for each kind, or one kind's click would pass for
        // the next one's.
        gunAudio->stop();
        events().clear();
        gun->Shoot();
        EXPECT_TRUE(played(emptyClip.get()));
        EXPECT_EQ(count("AmmoCountUpdate"), 0u);
    }
    for (const char* kind : {"Granade", "Laser"}) {
        SCOPED_TRACE(kind);
        gun->weaponType = kind;
        gunAudio->stop();
        events().clear();
        gun->Shoot();
        EXPECT_FALSE(gunAudio->isPlaying()) << "no click: grenades fail silently, unknown kinds do nothing";
        EXPECT_EQ(count("AmmoCountUpdate"), 1u);
    }
}

TEST_F(Firing, ShotLineColoursAndTheirTimeOnScreen) {
    target<BarrelDouble>("Barrel", {0, kGunY, 10});
    run(1.6f);
    gun->Shoot();
    ASSERT_EQ(line->positionCount(), 2);
    EXPECT_EQ(line->getPosition(0), gunPos());
    EXPECT_NEAR(line->getPosition(1).z, 9.9f, 1e-3f) << "the line ends where the ray met the barrel";
    EXPECT_TRUE(line->enabled());
    EXPECT_EQ(line->colorGradient, pistolColour.get());
    EXPECT_EQ(muzzleParticles->startColorGradient, pistolColour.get());
    EXPECT_TRUE(gunParticles->isPlaying());
    // The pistol's 1.5 s interval shows the line for 0.5 s.
    EXPECT_FLOAT_EQ(gun->effectsDisplayTime, 0.5f);
    // 0.4 s after the shot the line is still up; at 0.6 s it is gone.
    run(0.4f);
    EXPECT_TRUE(line->enabled());
    run(0.2f);
    EXPECT_FALSE(line->enabled());

    gun->weaponType = "Uzi";
    gun->Ammo_Uzi = 5;
    gun->Shoot();
    EXPECT_EQ(line->colorGradient, uziColour.get());
    EXPECT_EQ(muzzleParticles->startColorGradient, uziColour.get());
}

TEST_F(Firing, AMissDrawsTheFullRange) {
    run(1.6f);
    gun->Shoot();
    const glm::vec3 end = line->getPosition(1);
    // With nothing to aim at or hit, the line runs straight ahead for the pistol's range of 50.
    EXPECT_NEAR(end.z - gunPos().z, 50.0f, 1e-3f);
    EXPECT_NEAR(end.x, gunPos().x, 1e-4f);
}

TEST_F(Firing, DamageGoesByTheNameOfWhatWasHit) {
    // Stands far off the line of fire, so it cannot take the ray itself.
    engine::GameObject* blood = box("Blood", {50, 0, 50});
    blood->addComponent<engine::ParticleSystem>().playOnAwake = false;
    engine::GameObject* zombieObject = box("Zombie", {0, kGunY, 10});
    auto& zombie = zombieObject->addComponent<enemyAi>();
    zombie.Health = 100.0f;
    zombie.bloodParticle = blood;
    run(1.6f);
    gun->Shoot();
    EXPECT_FLOAT_EQ(zombie.Health, 99.0f) << "the pistol's damage 1 on the zombie's enemyAi";
    // Out of the way, or it would stop the next ray.
    zombieObject->setActive(false);

    // A barrier behind a plain wall is not hurt: the wall takes the ray and no damage.
    BarrierDouble& barrier = target<BarrierDouble>("Barrier", {0, kGunY, 12});
    box("Wall", {0, kGunY, 8}, {4, 2, 0.2f});
    gun->Pistol_Damage = 3;
    run(1.6f);
    gun->Shoot();
    EXPECT_EQ(barrier.damageTaken, 0);
    // The wall's front face, 8 - 0.1, which also proves that this shot did go off.
    EXPECT_NEAR(line->getPosition(1).z, 7.9f, 1e-3f);
}

TEST_F(Firing, ScatterShotDrawsMuzzleAndEndOfEveryPellet) {
    box("Wall", {0, kGunY, 10}, {20, 4, 0.2f});
    gun->weaponType = "ShotGun";
    gun->Ammo_Shotgun = 3;
    // Off beforehand, so that finding it on afterwards is the shot's doing.
    gunAudio->setEnabled(false);
    run(1.7f);
    gun->Shoot();
    // Five pellets take two points each, muzzle and end, and a last muzzle point closes the line:
    // 2 * 5 + 1 = 11. Odd indices are therefore the pellet ends.
    ASSERT_EQ(line->positionCount(), 11);
    for (int i = 0; i < 11; ++i) {
        SCOPED_TRACE(i);
        if (i % 2 == 0) EXPECT_EQ(line->getPosition(i), gunPos()) << "muzzle";
        else EXPECT_NEAR(line->getPosition(i).z, 9.9f, 1e-3f) << "pellet end on the wall";
    }
    // A shot costs one round, not one per pellet.
    EXPECT_EQ(gun->Ammo_Shotgun, 2);
    EXPECT_TRUE(gunAudio->enabled()) << "the scatter shot switches its sound on";
    EXPECT_TRUE(played(shotClip.get()));
}

TEST_F(Firing, PelletDirectionsAreOffsetButNotRenormalised) {
    gun->weaponType = "ShotGun";
    gun->Ammo_Shotgun = 1;
    gun->Shotgun_spread = 1.0f;
    gun->Shotgun_Pellets = 8;
    run(1.7f);
    gun->Shoot();
    float longest = 0.0f;
    for (int j = 0; j < 8; ++j) {
        // Nothing is in the way, so each end lies at direction times range; dividing by the range
        // of 30 gives the direction back.
        const glm::vec3 d = (line->getPosition(2 * j + 1) - gunPos()) / 30.0f;
        EXPECT_NEAR(d.y, 0.0f, 1e-5f);
        EXPECT_LE(std::abs(d.x), 1.0f + 1e-5f);
        // With a spread of 1 the forward part may lie from 0 to 2.
        EXPECT_NEAR(d.z, 1.0f, 1.0f + 1e-5f);
        longest = std::max(longest, glm::length(d));
    }
    // Renormalised directions would all have length 1, so a single longer one is enough.
    EXPECT_GT(longest, 1.01f) << "the ends lie beyond the range: the offsets lengthen the direction";
}

struct RepeatCase {
    float interval;
    const char* pattern;   ///< Per scheduled Shoot: F fired, n did not.
};
class UziRepeat : public Firing, public ::testing::WithParamInterface<RepeatCase> {};

// Follows the ammunition frame by frame. Calls come 0.1 s apart but a shot needs the whole
// interval: with 0.15 s the call at 0.1 is refused and the one at 0.2 fires, giving "Fn"; with
// 0.075 s each call fires.
TEST_P(UziRepeat, ShootRunsEveryTenthOfASecondWhileHeld) {
    gun->weaponType = "Uzi";
    // Far more than the run can use. An empty Uzi sends no refresh, and its calls would go unseen
    // here.
    gun->Ammo_Uzi = 100;
    gun->Uzi_Fire_Rate = GetParam().interval;
    run(1.0f);
    events().clear();
    gun->ButtonTriggerDown();
    std::string pattern;
    std::size_t calls = 0;
    int ammo = gun->Ammo_Uzi;
    for (int frame = 0; frame < 50; ++frame) {
        e.frame(kStep);
        // No refresh in this frame means that Shoot did not run, so the ammunition must not have
        // moved.
        if (count("AmmoCountUpdate") == calls) {
            EXPECT_EQ(gun->Ammo_Uzi, ammo);
            continue;
        }
        calls = count("AmmoCountUpdate");
        pattern += gun->Ammo_Uzi < ammo ? 'F' : 'n';
        ammo = gun->Ammo_Uzi;
    }
    EXPECT_EQ(pattern.substr(0, 10), GetParam().pattern);
    // One second holds at most eleven calls, counting the one at the press.
    EXPECT_LE(pattern.size(), 11u);

    gun->ButtonTriggerUp();
    const std::size_t atRelease = count("AmmoCountUpdate");
    run(0.5f);
    EXPECT_EQ(count("AmmoCountUpdate"), atRelease) << "the release cancels the repeat and does not fire the Uzi";
    // The last count before the release still holds, so neither the release nor the half second
    // after it used a round.
    EXPECT_EQ(gun->Ammo_Uzi, ammo);
}

// One interval is longer than the 0.1 s repeat and one shorter.
INSTANTIATE_TEST_SUITE_P(Intervals, UziRepeat, ::testing::Values(RepeatCase{0.15f, "FnFnFnFnFn"},
                                                                  RepeatCase{0.075f, "FFFFFFFFFF"}));

TEST_F(Firing, UziRunningDryWhileHeldClicksUntilRelease) {
    gun->weaponType = "Uzi";
    gun->Ammo_Uzi = 1;
    run(1.0f);
    events().clear();
    gun->ButtonTriggerDown();
    // The first shot comes at once with the press and takes the only round.
    run(0.05f);
    EXPECT_EQ(gun->Ammo_Uzi, 0);
    EXPECT_EQ(count("AmmoCountUpdate"), 1u);
    run(0.3f);
    EXPECT_TRUE(played(emptyClip.get()));
    EXPECT_EQ(count("AmmoCountUpdate"), 1u) << "the empty clicks refresh nothing";
    EXPECT_EQ(gun->Ammo_Uzi, 0);
}

TEST_F(Firing, ChangingKindWhileTheRepeatRunsKeepsItGoingAndTheReleaseFiresOnce) {
    gun->weaponType = "Uzi";
    gun->Ammo_Uzi = 100;
    run(1.0f);
    gun->ButtonTriggerDown();
    // Lets the Uzi's own first shot pass before the kind changes.
    run(0.05f);
    gun->WeaponChange("Pistol");
    events().clear();
    // The calls due at 0.1 to 0.5 s after the press fall in this stretch, which makes five. The
    // pistol's interval refuses its shots but the display is refreshed all the same.
    run(0.5f);
    EXPECT_EQ(count("AmmoCountUpdate"), 5u) << "the repeat now runs the pistol";
    gun->ButtonTriggerUp();
    EXPECT_EQ(count("AmmoCountUpdate"), 6u) << "and the release shoots once more";
    // Five more periods without a call: the release ended the repeat although the kind was no
    // longer the Uzi.
    run(0.5f);
    EXPECT_EQ(count("AmmoCountUpdate"), 6u);
}

TEST_F(Firing, WeaponChangeLogsAndSoundsOnlyForANewKind) {
    // Emptied so that a clip set by the change to the same kind would show.
    gunAudio->clip = nullptr;
    gun->WeaponChange("Pistol");
    EXPECT_TRUE(logged("was Pistol to be Pistol"));
    EXPECT_EQ(gunAudio->clip, nullptr);
    EXPECT_FALSE(gunAudio->isPlaying());
    gun->WeaponChange("Uzi");
    EXPECT_TRUE(logged("was Pistol to be Uzi"));
    EXPECT_EQ(gun->weaponType, "Uzi");
    EXPECT_TRUE(played(changeClip.get()));
}

TEST_F(Firing, StartLinksTheEffectsAndRefreshesTheDisplay) {
    EXPECT_EQ(count("AmmoCountUpdate"), 1u);
    EXPECT_EQ(field<engine::LineRenderer*>(*gun, "gunLine"), line);
    EXPECT_EQ(field<engine::ParticleSystem*>(*gun, "gunParticles"), gunParticles);
    gun->t(true);
    EXPECT_TRUE(logged("Done"));
}

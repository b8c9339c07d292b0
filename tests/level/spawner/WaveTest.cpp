// The wave spawner: wave sizes, the beasts of each wave, pools smaller and larger than a wave, the refill
// and the start of the next wave at the last return.
#include "ZombieLevel.h"

using namespace zombietest;
using engine::GameObject;

namespace {

class Waves : public ZombieLevel {
protected:
    /// Kills `n` living zombies, in child order.
    void killLiving(int n) {
        std::vector<GameObject*> alive = living();
        ASSERT_GE(static_cast<int>(alive.size()), n);
        for (int i = 0; i < n; ++i) kill(alive[static_cast<std::size_t>(i)]);
    }
    /// Frames until fewer than `count` children are active; the frames it took.
    int framesUntilActiveBelow(int count, int limit = 400) {
        int n = 0;
        while (spawner->ActiveChildren() >= count && n < limit) {
            engine.frame(kStep);
            ++n;
        }
        return n;
    }
};

}  // namespace

TEST_F(Waves, EveryWaveIsLedByItsBeasts) {
    load({.zombies = 35});
    const std::vector<std::vector<int>> beastsAt = {{1}, {1, 2}, {1, 3, 4}, {1, 4, 5, 6}, {1, 5, 7, 9, 10},
                                                    {1, 6, 9, 10, 11, 12}};
    for (int wave = 1; wave <= 6; ++wave) {
        SCOPED_TRACE("wave " + std::to_string(wave));
        if (wave > 1) {
            // Every zombie back in the pool, so the whole wave fits.
            for (GameObject* z : zombies) {
                z->setActive(false);
                z->setName("InactiveZombie");
            }
            spawner->SpawnWaves();
        }
        const int size = 5 * wave + 5;
        ASSERT_EQ(spawner->CurrentWave, wave);
        ASSERT_EQ(spawner->zombiesInSpawn, size);
        ASSERT_EQ(spawner->hazardCount, size);
        ASSERT_EQ(spawner->spawnedZombies, size);
        EXPECT_EQ(spawner->BeastZombies, 0);
        // Each spawn moved its zombie to the end, so the wave's zombies close the child order in spawn order.
        std::vector<int> beasts;
        const std::size_t first = pool->transform().childCount() - static_cast<std::size_t>(size);
        for (int k = 0; k < size; ++k) {
            GameObject* z = &pool->transform().child(first + static_cast<std::size_t>(k))->gameObject();
            ASSERT_EQ(z->name(), "Zombie");
            ASSERT_TRUE(z->activeSelf());
            if (isBeast(z)) beasts.push_back(k + 1);
        }
        EXPECT_EQ(beasts, beastsAt[static_cast<std::size_t>(wave - 1)]);
    }
}

TEST_F(Waves, ThePoolGivesTheLevelsSkinsToTheSharedMaterials) {
    load({.zombies = 2});
    EXPECT_EQ(easyMaterial->mainTexture, easyTexture);
    EXPECT_EQ(hardMaterial->mainTexture, hardTexture);
    EXPECT_EQ(spawner->zombiePool, 2);
}

TEST_F(Waves, AWaveLargerThanThePoolIsRefilledOneZombiePerReturn) {
    load({.zombies = 8});
    EXPECT_EQ(spawner->CurrentWave, 1);
    EXPECT_EQ(spawner->zombiesInSpawn, 10);
    EXPECT_EQ(spawner->spawnedZombies, 8);
    EXPECT_EQ(spawner->ActiveChildren(), 8);

    killLiving(2);
    // The dead stay active for 5 seconds; nothing is spawned in their place meanwhile.
    run(4.9f);
    EXPECT_EQ(spawner->ActiveChildren(), 8);
    EXPECT_EQ(spawner->spawnedZombies, 8);
    framesUntilActiveBelow(8);
    ASSERT_EQ(spawner->ActiveChildren(), 6) << "both return in the same frame";
    EXPECT_EQ(spawner->hazardCount, 8);
    // One more zombie on each of the two physics steps that follow.
    engine.frame(kStep);
    EXPECT_EQ(spawner->ActiveChildren(), 7);
    EXPECT_EQ(spawner->spawnedZombies, 9);
    engine.frame(kStep);
    EXPECT_EQ(spawner->ActiveChildren(), 8);
    EXPECT_EQ(spawner->spawnedZombies, 10);
    frames(10);
    EXPECT_EQ(spawner->spawnedZombies, 10) << "the wave's size has been spawned";

    // The other eight of wave 1: its 10th return starts wave 2, again with the whole pool.
    engine.log().drain();
    killLiving(8);
    run(4.9f);
    EXPECT_EQ(spawner->CurrentWave, 1);
    framesUntilActiveBelow(8, 20);
    EXPECT_EQ(logged("NEXT WAVE"), 1);
    EXPECT_EQ(spawner->CurrentWave, 2);
    EXPECT_EQ(spawner->zombiesInSpawn, 15);
    EXPECT_EQ(spawner->hazardCount, 15);
    EXPECT_EQ(spawner->spawnedZombies, 8);
    EXPECT_EQ(spawner->ActiveChildren(), 8);
}

TEST_F(Waves, AWaveThatFitsThePoolIsNeverRefilledAndItsLastReturnStartsTheNext) {
    load({.zombies = 20});
    EXPECT_EQ(spawner->ActiveChildren(), 10);
    EXPECT_EQ(spawner->spawnedZombies, 10);

    killLiving(9);
    run(1.0f);
    killLiving(1);
    run(4.5f);
    // Nine are back; the tenth still lies dead; the ten idle zombies stay idle.
    EXPECT_EQ(spawner->CurrentWave, 1);
    EXPECT_EQ(spawner->hazardCount, 1);
    EXPECT_EQ(spawner->ActiveChildren(), 1);
    EXPECT_EQ(spawner->spawnedZombies, 10);
    engine.log().drain();
    run(1.0f);
    EXPECT_EQ(logged("NEXT WAVE"), 1);
    EXPECT_EQ(spawner->CurrentWave, 2);
    EXPECT_EQ(spawner->ActiveChildren(), 15);
    EXPECT_EQ(spawner->spawnedZombies, 15);
}

TEST_F(Waves, AnEmptyPoolSpawnsNothingAndNeverChangesWave) {
    load({.zombies = 0});
    EXPECT_EQ(spawner->CurrentWave, 1);
    EXPECT_EQ(spawner->zombiePool, 0);
    run(2.0f);
    EXPECT_EQ(spawner->CurrentWave, 1);
    EXPECT_EQ(spawner->spawnedZombies, 0);
    EXPECT_EQ(spawner->hazardCount, 10);
}

TEST_F(Waves, ReturnsPastTheEndOfAWaveStartNoWave) {
    load({.zombies = 0});
    spawner->hazardCount = 0;
    spawner->CheckNextWave();
    spawner->CheckNextWave();
    EXPECT_EQ(spawner->hazardCount, -2);
    EXPECT_EQ(spawner->CurrentWave, 1);
    spawner->hazardCount = 1;
    spawner->CheckNextWave();
    EXPECT_EQ(spawner->CurrentWave, 2);
    EXPECT_EQ(spawner->hazardCount, 15);
}

// Tactics on made-up situations: the character at the origin, zombies placed by hand, the kinds the gun
// has ready, what already lies in the arena and when each tactic was last used; the tactic chosen.
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include <glm/geometric.hpp>
#include <gtest/gtest.h>

#include "autopilot/ArenaView.h"
#include "autopilot/GunState.h"
#include "autopilot/Tactics.h"
#include "autopilot/Weapon.h"

using autopilot::ArenaView;
using autopilot::GunState;
using autopilot::Pool;
using autopilot::Tactics;
using autopilot::Weapon;

namespace {

// Hands the tactics a view, a gun state and a time, and checks which weapon they pick, if any. The
// large table changes one thing at a time around a few shared groups of zombies, so that an
// accepted case and its refused neighbour enclose a limit. Tactics objects remember when each
// weapon was last used, and a case with a history fills that in before choosing. The shorter tests
// that follow cover the aim, the separate clocks and the tuning. Times count back from this fixed
// moment, so nothing depends on a real clock.
constexpr double kNow = 100.0;   // [s of game time]

/// A gun with `kinds` chosen and ready, every explosive with the level's first blast radius.
GunState gunWith(std::initializer_list<Weapon> kinds) {
    GunState g;
    // Usable and ready are separate: a weapon can be usable while the gun still makes it wait.
    // Both are set together here, and a case that needs the difference clears ready afterwards.
    g.usable = autopilot::EnumArray<Weapon, bool>(false);
    g.ready = autopilot::EnumArray<Weapon, bool>(false);
    g.usable[Weapon::Pistol] = g.ready[Weapon::Pistol] = true;
    for (Weapon w : kinds) g.usable[w] = g.ready[w] = true;
    g.blastRange = autopilot::EnumArray<Weapon, float>(0.0f);
    // Weapons outside this list keep a blast radius of 0.
    for (Weapon w : {Weapon::Barrel, Weapon::Mine, Weapon::Rocket, Weapon::Granade}) g.blastRange[w] = 7.0f;
    return g;
}

ArenaView zombiesAt(std::initializer_list<glm::vec3> at) {
    ArenaView v;
    for (glm::vec3 p : at) v.threats.push_back({p});
    return v;
}

// An empty expected value means that no tactic should be chosen, which is a result of its own and
// not a gap in the table.
struct Case {
    std::string name;
    ArenaView view;
    GunState gun;
    std::function<void(Tactics&)> history;   ///< Uses before `kNow`; none when empty.
    std::optional<Weapon> expected;
};

// The two stand 8 and about 8.6 units away: near enough for a grenade, but too near for a rocket
// with a blast of 7.
const glm::vec3 kPairAt8[] = {{8.0f, 0.0f, 0.0f}, {8.5f, 0.0f, 1.0f}};

}  // namespace

TEST(Tactics, ChoosesTheKindForTheSituation) {
    // The order of this list has no effect, because gunWith turns it into flags. When several
    // weapons would fit, the order of preference comes from the tactics alone.
    const std::initializer_list<Weapon> all = {Weapon::Granade, Weapon::Rocket, Weapon::Barrier, Weapon::Barrel,
                                               Weapon::Mine};
    const ArenaView pair = zombiesAt({kPairAt8[0], kPairAt8[1]});
    // At 15 units and a little more, this pair is out of a grenade's range but clear of a rocket's
    // blast of 7. With the blast raised to 12 the rocket is refused, although 12 is still less
    // than 15: some margin is required.
    const ArenaView farPair = zombiesAt({{0.0f, 0.0f, 15.0f}, {1.0f, 0.0f, 15.5f}});
    // All three are between 6 and 6.6 units away. The barrier case needs this third zombie, since
    // the pair on its own is refused.
    const ArenaView trioAt6 = zombiesAt({{6.0f, 0.0f, 0.0f}, {6.5f, 0.0f, 1.0f}, {6.0f, 0.0f, -1.0f}});
    // Zombies 18 and about 19 units off leave time to set something down. A blast of 7 is accepted
    // here, while a barrel's 17 and a mine's 12 are refused, so being shorter than the distance is
    // not enough.
    const ArenaView crowdAt18 = zombiesAt({{18.0f, 0.0f, 0.0f}, {19.0f, 0.0f, 2.0f}});
    // Takes the view by value, so a case can add to a shared group without changing it for the
    // others.
    auto with = [](ArenaView v, std::function<void(ArenaView&)> f) {
        f(v);
        return v;
    };
    // Returns a function that takes a gun state and gives back a changed copy, which lets a case
    // wrap it round gunWith. The 7 set there is replaced for this one weapon only.
    auto blast = [](Weapon w, float r) {
        return [w, r](GunState g) {
            g.blastRange[w] = r;
            return g;
        };
    };
    // Clears only ready and leaves the weapon usable, so a refusal has to come from the gun's
    // wait.
    auto notReady = [](Weapon w) {
        return [w](GunState g) {
            g.ready[w] = false;
            return g;
        };
    };
    // Records a use in the past: three seconds ago becomes the time 97. The cases place the
    // grenade's pause between 3 and 6 seconds, and show that barrier and mine are still held back
    // after 4.
    auto usedAgo = [](Weapon w, double seconds) { return [w, seconds](Tactics& t) { t.used(w, kNow - seconds); }; };

    // What already lies in the arena counts in different ways. A grenade on its fuse holds back
    // the next one even from 30 units away, whereas a standing barrel does so at 9 units but not
    // at 11. Nearness counts too: a zombie at 2 units rules out all the tactics, and one at 3
    // units stops barrels and mines from being set down even though the crowd itself would justify
    // them.
    const std::vector<Case> cases = {
        {"no zombie", ArenaView{}, gunWith(all), {}, std::nullopt},
        {"nothing but the pistol", pair, gunWith({}), {}, std::nullopt},
        {"a zombie too near to turn away from",
         with(pair, [](ArenaView& v) { v.threats.push_back({glm::vec3(0.0f, 0.0f, 2.0f)}); }), gunWith(all), {},
         std::nullopt},

        {"a pair coming, a grenade at hand", pair, gunWith({Weapon::Granade}), {}, Weapon::Granade},
        {"a lone zombie is not worth a grenade", zombiesAt({kPairAt8[0]}), gunWith({Weapon::Granade}), {},
         std::nullopt},
        {"a pair too far for a grenade", farPair, gunWith({Weapon::Granade}), {}, std::nullopt},
        {"the gun's wait for a grenade is not over", pair, notReady(Weapon::Granade)(gunWith({Weapon::Granade})), {},
         std::nullopt},
        {"a grenade thrown three seconds ago", pair, gunWith({Weapon::Granade}), usedAgo(Weapon::Granade, 3.0),
         std::nullopt},
        {"a grenade thrown six seconds ago", pair, gunWith({Weapon::Granade}), usedAgo(Weapon::Granade, 6.0),
         Weapon::Granade},
        {"a grenade of ours still on its fuse",
         with(pair, [](ArenaView& v) { v.placed[Pool::Grenades].push_back(glm::vec3(30.0f, 0.0f, 0.0f)); }),
         gunWith({Weapon::Granade}), {}, std::nullopt},
        {"the grenade comes before the rocket", pair, gunWith(all), {}, Weapon::Granade},

        {"a pair beyond the rocket's blast", farPair, gunWith({Weapon::Rocket}), {}, Weapon::Rocket},
        {"a pair within the rocket's blast", pair, gunWith({Weapon::Rocket}), {}, std::nullopt},
        {"a rocket's blast grown past the pair", farPair, blast(Weapon::Rocket, 12.0f)(gunWith({Weapon::Rocket})),
         {}, std::nullopt},
        {"the launcher still loading", farPair, notReady(Weapon::Rocket)(gunWith({Weapon::Rocket})), {},
         std::nullopt},

        {"three at hand, a barrier to set", trioAt6, gunWith({Weapon::Barrier}), {}, Weapon::Barrier},
        {"two at hand are no crowd for a barrier", pair, gunWith({Weapon::Barrier}), {}, std::nullopt},
        {"a barrier already standing by",
         with(trioAt6, [](ArenaView& v) { v.placed[Pool::Barriers].push_back(glm::vec3(3.0f, 0.0f, 0.0f)); }),
         gunWith({Weapon::Barrier}), {}, std::nullopt},
        {"a barrier set four seconds ago", trioAt6, gunWith({Weapon::Barrier}), usedAgo(Weapon::Barrier, 4.0),
         std::nullopt},

        {"a crowd on its way, a barrel to leave", crowdAt18, gunWith({Weapon::Barrel}), {}, Weapon::Barrel},
        {"a barrel whose blast is too wide", crowdAt18, blast(Weapon::Barrel, 17.0f)(gunWith({Weapon::Barrel})), {},
         std::nullopt},
        {"a barrel already standing by",
         with(crowdAt18, [](ArenaView& v) { v.placed[Pool::Barrels].push_back(glm::vec3(-9.0f, 0.0f, 0.0f)); }),
         gunWith({Weapon::Barrel}), {}, std::nullopt},
        {"a barrel standing beyond its blast",
         with(crowdAt18, [](ArenaView& v) { v.placed[Pool::Barrels].push_back(glm::vec3(-11.0f, 0.0f, 0.0f)); }),
         gunWith({Weapon::Barrel}), {}, Weapon::Barrel},

        {"a crowd on its way, a mine to lay", crowdAt18, gunWith({Weapon::Mine}), {}, Weapon::Mine},
        {"a mine whose blast is too wide", crowdAt18, blast(Weapon::Mine, 12.0f)(gunWith({Weapon::Mine})), {},
         std::nullopt},
        {"a mine laid four seconds ago", crowdAt18, gunWith({Weapon::Mine}), usedAgo(Weapon::Mine, 4.0), std::nullopt},
        {"the barrel comes before the mine", crowdAt18, gunWith({Weapon::Barrel, Weapon::Mine}), {}, Weapon::Barrel},
        {"nothing is set down with a zombie three units away",
         with(crowdAt18, [](ArenaView& v) { v.threats.push_back({glm::vec3(-3.0f, 0.0f, 0.0f)}); }),
         gunWith({Weapon::Barrel, Weapon::Mine}), {}, std::nullopt},
    };

    for (const Case& c : cases) {
        // Each case gets a new object, because uses recorded by an earlier case would hold weapons
        // back in this one.
        Tactics tactics;
        // Calling an empty std::function throws, so cases without a history are skipped here.
        if (c.history) c.history(tactics);
        const auto chosen = tactics.choose(c.view, c.gun, glm::vec3(0.0f, 0.0f, 1.0f), kNow);
        if (!c.expected) {
            // The message reads the chosen weapon only when the check fails, and it fails just
            // when there is one to read.
            EXPECT_FALSE(chosen.has_value()) << c.name << ": chose " << autopilot::weaponName(chosen->kind);
            // The lines below read the expected weapon, which does not exist in this branch.
            continue;
        }
        ASSERT_TRUE(chosen.has_value()) << c.name;
        EXPECT_EQ(chosen->kind, *c.expected) << c.name << ": chose " << autopilot::weaponName(chosen->kind);
    }
}

TEST(Tactics, AimsAtTheCentreOfTheGroup) {
    // The first two zombies have their centre at (1, 0, 8). The third is about 28 units away and
    // must not count: with it the average would move to about (7.3, 0, -1.3) and the aim would
    // miss the group.
    const ArenaView v = zombiesAt({{0.0f, 0.0f, 8.0f}, {2.0f, 0.0f, 8.0f}, {20.0f, 0.0f, -20.0f}});
    // The direction passed in is east, well away from the group, so an aim that merely repeated it
    // would fail.
    const auto chosen = Tactics().choose(v, gunWith({Weapon::Granade}), glm::vec3(1.0f, 0.0f, 0.0f), kNow);
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(chosen->kind, Weapon::Granade);
    const glm::vec3 towardsCentre = glm::normalize(glm::vec3(1.0f, 0.0f, 8.0f));
    // The dot product of two unit vectors is 1 only when they point the same way.
    EXPECT_NEAR(glm::dot(chosen->aim, towardsCentre), 1.0f, 1e-5f);
    EXPECT_EQ(chosen->aim.y, 0.0f);
}

TEST(Tactics, EachTacticKeepsAClockOfItsOwn) {
    const ArenaView pair = zombiesAt({kPairAt8[0], kPairAt8[1]});
    Tactics tactics;
    // A use at the very moment of choosing is the strongest test: if the clocks were shared, no
    // time at all would have passed for the grenade.
    tactics.used(Weapon::Rocket, kNow);
    const auto chosen = tactics.choose(pair, gunWith({Weapon::Granade}), glm::vec3(0.0f, 0.0f, 1.0f), kNow);
    ASSERT_TRUE(chosen.has_value()) << "a rocket just fired does not hold back a grenade";
    EXPECT_EQ(chosen->kind, Weapon::Granade);
}

TEST(Tactics, TheTuningDecidesTheBands) {
    autopilot::TacticsTuning tuning;
    tuning.grenadeGroup.to = 7.0f;   // the pair at 8 units is now out of a grenade's band
    const ArenaView pair = zombiesAt({kPairAt8[0], kPairAt8[1]});
    // The same pair, gun and time are tried with both tunings, so the refusal can only come from
    // the shortened band.
    EXPECT_FALSE(Tactics(tuning).choose(pair, gunWith({Weapon::Granade}), glm::vec3(0.0f, 0.0f, 1.0f), kNow));
    EXPECT_TRUE(Tactics().choose(pair, gunWith({Weapon::Granade}), glm::vec3(0.0f, 0.0f, 1.0f), kNow));
}

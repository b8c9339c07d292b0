#include "autopilot/RunWatch.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <iterator>
#include <string_view>

#include "autopilot/GunState.h"
#include "autopilot/LevelBinding.h"
#include "autopilot/RunReport.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/ui/Text.h"
#include "frontend/_GLOBAL.h"
#include "level/pickups/PickUp.h"
#include "level/player/MainCharacterController.h"
#include "level/spawner/ZombieSpawner.h"
#include "level/weapons/gunScript.h"

namespace autopilot {

namespace {

constexpr float kPickupLife = 20.0f;   // a dropped pickup's time on the ground [s of game time]
constexpr float kTouch = 1.6f;         // pickup box half-size plus the capsule, with room [world units]
constexpr std::size_t kUpgradeRoom = 128;   // [characters]; an upgrade message is a short line
constexpr std::size_t kUpgradesPerLife = 64;   // messages a life may show; the upgrade table has fewer rows

PickupKind pickupKind(const std::string& type) {
    if (type == "Ammo") return PickupKind::Ammo;
    if (type == "Health") return PickupKind::Health;
    if (type == "Credit") return PickupKind::Credit;
    return PickupKind::Other;
}

}  // namespace

void RunWatch::bind(const LevelBinding& level, RunReport& record) {
    // Room taken once, so watching play never grows a list or a string: every pickup of the pools, every
    // counted weapon and the pistol, an upgrade message of any usual length.
    // The tally of pickups collected holds every type of the pools from the start (at 0), and the upgrade
    // messages of this life have their strings ready.
    std::size_t pickupSlots = 0;
    for (engine::GameObject* pool : level.pools[Pool::Pickups]) {
        pickupSlots += pool->transform().childCount();
        for (std::size_t i = 0; i < pool->transform().childCount(); ++i) {
            if (const auto* pickup = pool->transform().child(i)->gameObject().getComponent<PickUp>())
                record.pickups.try_emplace(pickup->pickupType, 0);
        }
    }
    pickups_.reserve(pickupSlots);
    record.upgrades.reserve(record.upgrades.size() + kUpgradesPerLife);
    spareUpgrades_.resize(kUpgradesPerLife);
    for (std::string& room : spareUpgrades_) room.reserve(kUpgradeRoom);
    record.weaponsUsed.reserve(std::size(kCountedWeapons) + 1);
    lastUpgrade_.reserve(kUpgradeRoom);
    lastUpgrade_ = level.upgradeText->text;
    prevRounds_ = GunState::roundsOf(*level.gun);
    prevTimer_ = level.gunTimer();
    prevCredits_ = _GLOBAL::GAME_CREDITS;
    record.health = level.controller->Health;
}

void RunWatch::observe(const LevelBinding& level, double now, bool dead, RunReport& record) {
    // The spawner reads the stored kill count on its start, which comes in the level's first frame.
    if (level.spawner->CurrentWave >= 1) {
        record.wave = level.spawner->CurrentWave;
        record.kills = level.spawner->ZombiesKilled - killsBefore;
        record.score = level.spawner->GAME_SCORE;
    }
    record.bestCombo = level.gun->highestComboSoFar;
    // What the frame gave, for pickups that went idle in the very frame their time ran out.
    Gains gains;
    gains.credit = _GLOBAL::GAME_CREDITS > prevCredits_;
    gains.health = level.controller->Health < record.health;
    const EnumArray<Weapon, int> rounds = GunState::roundsOf(*level.gun);
    for (Weapon w : kCountedWeapons) gains.ammo = gains.ammo || rounds[w] > prevRounds_[w];
    prevCredits_ = _GLOBAL::GAME_CREDITS;
    record.health = level.controller->Health;
    record.dead = dead;
    recordUpgrade(level, record);
    watchPickups(level, now, gains, record);
    watchShots(level, record);
}

void RunWatch::recordUpgrade(const LevelBinding& level, RunReport& record) {
    // One message a frame at most is seen: two rows reached in one frame show only the second.
    const std::string& text = level.upgradeText->text;
    if (text == lastUpgrade_) return;
    lastUpgrade_ = text;
    if (text.empty()) return;
    if (spareUpgrades_.empty()) {
        record.upgrades.push_back(text);
        return;
    }
    std::string room = std::move(spareUpgrades_.back());
    spareUpgrades_.pop_back();
    room = text;
    record.upgrades.push_back(std::move(room));
}

void RunWatch::watchPickups(const LevelBinding& level, double now, const Gains& gains, RunReport& record) {
    const glm::vec3 me = level.character->transform().position();
    for (engine::GameObject* pool : level.pools[Pool::Pickups]) {
        for (std::size_t i = 0; i < pool->transform().childCount(); ++i) {
            engine::GameObject& o = pool->transform().child(i)->gameObject();
            auto* pickup = o.getComponent<PickUp>();
            if (!pickup) continue;
            auto it = std::find_if(pickups_.begin(), pickups_.end(), [&](const WatchedPickup& w) { return w.pickup == pickup; });
            if (it == pickups_.end()) {
                pickups_.push_back({pickup, pickupKind(pickup->pickupType), false, now});
                it = pickups_.end() - 1;
            }
            const bool active = o.activeInHierarchy();
            if (active && !it->active) it->since = now;
            if (!active && it->active) {
                // Gone idle under the character before its time on the ground was up: collected. In the
                // frame its time runs out only its effect tells a collection from the time-out.
                const glm::vec3 at = o.transform().position();
                const bool touching = std::fabs(at.x - me.x) <= kTouch && std::fabs(at.z - me.z) <= kTouch;
                const bool effect = it->kind == PickupKind::Credit   ? gains.credit
                                    : it->kind == PickupKind::Health ? gains.health
                                                                     : gains.ammo;
                if (touching && (now - it->since < kPickupLife - 0.1 || effect)) ++record.pickups[pickup->pickupType];
            }
            it->active = active;
        }
    }
}

void RunWatch::watchShots(const LevelBinding& level, RunReport& record) {
    const EnumArray<Weapon, int> rounds = GunState::roundsOf(*level.gun);
    const float timer = level.gunTimer();
    auto used = [&](Weapon w) {
        const std::string_view name = weaponName(w);
        if (std::find(record.weaponsUsed.begin(), record.weaponsUsed.end(), name) == record.weaponsUsed.end()) {
            record.weaponsUsed.emplace_back(name);
        }
    };
    // A round goes only when its kind goes off; refills and upgrades only add rounds.
    bool counted = false;
    for (Weapon w : kCountedWeapons) {
        if (rounds[w] < prevRounds_[w]) {
            used(w);
            counted = true;
        }
        prevRounds_[w] = rounds[w];
    }
    // The pistol has no rounds: its shot shows as the timer starting again.
    if (!counted && timer < prevTimer_ - 1e-4f && weaponNamed(level.gun->weaponType) == Weapon::Pistol) used(Weapon::Pistol);
    prevTimer_ = timer;
}

}  // namespace autopilot

// The combo upgrade table, the unlocks it makes, and the two ammunition rules of the pickups.
#include <algorithm>
#include <charconv>
#include <iterator>
#include <string>
#include <string_view>

#include "engine/core/Log.h"
#include "level/weapons/gunScript.h"
#include "services/GameService.h"

namespace {

enum class Effect {
    Halve,        ///< an interval: fires twice as fast
    Double,       ///< an integer damage
    Widen,        ///< a range, the spread or a blast radius, x 1.5
    DoubleAmmo,   ///< a maximum doubles, and the kind is refilled to it
    Unlock,       ///< WeaponUnlockCheck with the row's combo value
    UnlockAll,    ///< the last unlock, then the all-weapons achievement
};

struct Upgrade {
    int combo;
    Effect effect;
    const char* field;     ///< The reflected field changed; for DoubleAmmo the maximum ("Max_" + its ammunition).
    const char* message;   ///< Shown on the HUD.
};

// Each row runs once per level, when the whole combo first reaches its value; the combo climbs one kill at
// a time, so no row is passed over.
constexpr Upgrade kUpgrades[] = {
    {3, Effect::Halve, "Pistol_Fire_Rate", "Single Shot, Fire Rate Increase"},
    {5, Effect::Unlock, nullptr, "Rapid Fire, Unlocked"},
    {8, Effect::Double, "Pistol_Damage", "Single Shot, Damage Increase"},
    {10, Effect::Unlock, nullptr, "Scatter Shot, Unlocked"},
    {13, Effect::Halve, "Uzi_Fire_Rate", "Rapid Fire, Fire Rate Increase"},
    {15, Effect::Unlock, nullptr, "Explosive Barrel, Unlocked"},
    {17, Effect::DoubleAmmo, "Max_Ammo_Uzi", "Rapid Fire, Ammo Increase"},
    {18, Effect::Halve, "Shotgun_Fire_Rate", "Scatter Shot, Fire Rate Increase"},
    {21, Effect::DoubleAmmo, "Max_Ammo_Shotgun", "Scatter Shot, Ammo Increase"},
    {23, Effect::Widen, "Uzi_Range", "Rapid Fire, Range Increase"},
    {26, Effect::DoubleAmmo, "Max_Ammo_Barrel", "Explosive Barrel, Ammo Increase"},
    {30, Effect::Unlock, nullptr, "Barrier, Unlocked"},
    {31, Effect::Widen, "Shotgun_spread", "Scatter Shot, Spread Increase"},
    {32, Effect::Widen, "Barrel_Range", "Explosive Barrel, Bigger Bang"},
    {35, Effect::Widen, "Shotgun_Range", "Scatter Shot, Range Increase"},
    {36, Effect::DoubleAmmo, "Max_Ammo_Barrel", "Explosive Barrel, Ammo Increase"},
    {37, Effect::DoubleAmmo, "Max_Ammo_Barrier", "Barrier, Ammo Increase"},
    {39, Effect::DoubleAmmo, "Max_Ammo_Uzi", "Rapid Fire, Ammo Increase"},
    {40, Effect::Unlock, nullptr, "Mines, Unlocked"},
    {41, Effect::DoubleAmmo, "Max_Ammo_Shotgun", "Scatter Shot, Ammo Increase"},
    {42, Effect::DoubleAmmo, "Max_Ammo_Granade", "Granade, Ammo Increase"},
    {43, Effect::Halve, "Shotgun_Fire_Rate", "Scatter Shot, Fire Rate Increase"},
    {44, Effect::Widen, "Barrel_Range", "Explosive Barrel, Bigger Bang"},
    {45, Effect::Widen, "Granade_Range", "Granade, Bigger Bang"},
    {47, Effect::Widen, "Mine_Range", "Mine, Bigger Bang"},
    {48, Effect::Double, "Uzi_Damage", "Rapid Fire, Damage Increase"},
    {50, Effect::UnlockAll, nullptr, "Rockets, Unlocked"},
    {51, Effect::Widen, "Shotgun_spread", "Scatter Shot, Spread Increase"},
    {52, Effect::DoubleAmmo, "Max_Ammo_Granade", "Granade, Ammo Increase"},
    {53, Effect::DoubleAmmo, "Max_Ammo_Barrier", "Barrier, Ammo Increase"},
    {54, Effect::DoubleAmmo, "Max_Ammo_Mine", "Mine, Ammo Increase"},
    {56, Effect::Double, "Shotgun_Damage", "Scatter Shot, Damage Increase"},
    {57, Effect::Widen, "Granade_Range", "Granade, Bigger Bang"},
    {58, Effect::Widen, "Mine_Range", "Mine, Bigger Bang"},
    {59, Effect::Halve, "Rocket_Fire_Rate", "Rockets, Fire Rate Increase"},
    {61, Effect::Widen, "Uzi_Range", "Rapid Fire, Range Increase"},
    {62, Effect::Widen, "Mine_Range", "Mine, Bigger Bang"},
    {64, Effect::DoubleAmmo, "Max_Ammo_Mine", "Mine, Ammo Increase"},
    {66, Effect::DoubleAmmo, "Max_Ammo_Rocket", "Rocket, Ammo Increase"},
    {72, Effect::Widen, "Rocket_Range", "Rocket, Bigger Bang"},
    {85, Effect::DoubleAmmo, "Max_Ammo_Rocket", "Rocket, Ammo Increase"},
};

constexpr bool ascendingCombos() {
    for (std::size_t i = 1; i < std::size(kUpgrades); ++i)
        if (kUpgrades[i - 1].combo >= kUpgrades[i].combo) return false;
    return true;
}
static_assert(ascendingCombos(), "one row per combo value, in climbing order");

/// The kinds in unlock order: index 1 "Uzi" .. 6 "Rocket" (pistol and grenades have no index).
struct UnlockKind {
    int gunScript::*ammo;
    int gunScript::*max;
    int unlockedAt;   ///< The combo value that unlocks it.
};
constexpr UnlockKind kUnlockOrder[] = {
    {&gunScript::Ammo_Uzi, &gunScript::Max_Ammo_Uzi, 5},
    {&gunScript::Ammo_Shotgun, &gunScript::Max_Ammo_Shotgun, 10},
    {&gunScript::Ammo_Barrel, &gunScript::Max_Ammo_Barrel, 15},
    {&gunScript::Ammo_Barrier, &gunScript::Max_Ammo_Barrier, 30},
    {&gunScript::Ammo_Mine, &gunScript::Max_Ammo_Mine, 40},
    {&gunScript::Ammo_Rocket, &gunScript::Max_Ammo_Rocket, 50},
};
constexpr int kKinds = static_cast<int>(std::size(kUnlockOrder));

/// A field of the gun by its reflected name, checked for its kind; null (and a log line) otherwise.
template <class T>
T* gunField(gunScript& gun, std::string_view name, engine::FieldKind kind) {
    const engine::FieldInfo* f = gun.typeInfo().findField(name);
    if (!f || f->kind != kind) {
        engine::Log::get().error(gun.gameObject().path() + ": gunScript has no " + engine::fieldKindName(kind) +
                                 " field " + std::string(name) + " for its upgrade table");
        return nullptr;
    }
    return static_cast<T*>(f->in(gun));
}

/// The decimal digits of `v`, written into `buf`.
std::string_view digits(char (&buf)[12], int v) {
    const std::to_chars_result r = std::to_chars(buf, buf + sizeof buf, v);
    return {buf, static_cast<std::size_t>(r.ptr - buf)};
}

}  // namespace

void gunScript::weaponUpgrade(int comboammount) {
    const int n = comboammount;
    if (highestComboSoFar >= n) return;
    // Every new best combo logs; the line is put together in the log itself, so a kill streak does not
    // touch the heap.
    char combo[12], highest[12];
    engine::Log::get().infoJoin(
        {"  comboammount :", digits(combo, n), "  highestComboSoFar :", digits(highest, highestComboSoFar)});
    const auto* row = std::find_if(std::begin(kUpgrades), std::end(kUpgrades),
                                   [n](const Upgrade& u) { return u.combo == n; });
    if (row == std::end(kUpgrades)) {
        highestComboSoFar = n;
        return;
    }
    switch (row->effect) {
        case Effect::Halve:
            if (float* f = gunField<float>(*this, row->field, engine::FieldKind::Float)) *f *= 0.5f;
            break;
        case Effect::Widen:
            if (float* f = gunField<float>(*this, row->field, engine::FieldKind::Float)) *f *= 1.5f;
            break;
        case Effect::Double:
            if (int* i = gunField<int>(*this, row->field, engine::FieldKind::Int)) *i *= 2;
            break;
        case Effect::DoubleAmmo: {
            int* max = gunField<int>(*this, row->field, engine::FieldKind::Int);
            const std::string_view ammoName = std::string_view(row->field).substr(4);  // drops "Max_"
            int* ammo = gunField<int>(*this, ammoName, engine::FieldKind::Int);
            if (max && ammo) {
                *max *= 2;
                *ammo = *max;
            }
            break;
        }
        case Effect::Unlock:
            WeaponUnlockCheck(n);
            break;
        case Effect::UnlockAll:
            WeaponUnlockCheck(n);
            services::GameService::get().UnlockAchievement(services::achievement::AllWeaponsUnlocked);
            break;
    }
    highestComboSoFar = n;
    // The row's text is lent to the HUD for the call, which copies it into room of its own.
    callHud("UpgradeUnlocked", engine::Value::borrow(row->message));
}

void gunScript::WeaponUnlockCheck(int wave) {
    for (int i = 0; i < kKinds; ++i) {
        const UnlockKind& k = kUnlockOrder[i];
        if (k.unlockedAt != wave) continue;
        UnlockedWeapons = i + 1;
        this->*k.ammo = this->*k.max;
        break;
    }
    AmmoCountUpdate();
}

void gunScript::IncreaseAmmo() {
    const int reached = std::min(UnlockedWeapons, kKinds);
    // An empty kind is the most urgent: it cannot fire at all.
    for (int i = 0; i < reached; ++i) {
        const UnlockKind& k = kUnlockOrder[i];
        if (this->*k.ammo == 0 && this->*k.max != 0) {
            this->*k.ammo = this->*k.max;
            AmmoCountUpdate();
            return;
        }
    }
    for (int i = 0; i < reached; ++i) {
        const UnlockKind& k = kUnlockOrder[i];
        if (this->*k.ammo != this->*k.max) {
            this->*k.ammo = this->*k.max;
            AmmoCountUpdate();
            return;
        }
    }
    Ammo_Granade = Max_Ammo_Granade;
    AmmoCountUpdate();
}

bool gunScript::CheckAmmoFull() {
    return Ammo_Granade == Max_Ammo_Granade && Ammo_Rocket == Max_Ammo_Rocket && Ammo_Mine == Max_Ammo_Mine &&
           Ammo_Barrel == Max_Ammo_Barrel && Ammo_Barrier == Max_Ammo_Barrier && Ammo_Uzi == Max_Ammo_Uzi &&
           Ammo_Shotgun == Max_Ammo_Shotgun;
}

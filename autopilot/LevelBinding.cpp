/*
 * Finds the objects of a loaded level that the autopilot works with and keeps raw pointers to
 * them, along with the weapon buttons' places and the boxes of the walls. bind checks the required
 * parts and throws at the first one lacking, so the accessors can use the gun and HUD without
 * checks of their own. A system in the engine counts scene loads and unloads; comparing its counts
 * with those stored at binding tells when the pointers have gone stale and when another scene has
 * come in.
 */
#include "autopilot/LevelBinding.h"

#include <stdexcept>
#include <string>

#include "engine/anim/Animator.h"
#include "engine/core/Component.h"
#include "engine/core/Engine.h"
#include "engine/core/Event.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "engine/core/TypeInfo.h"
#include "engine/data/FieldJson.h"
#include "engine/physics/Collider.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "level/hud/ButtonController.h"
#include "level/hud/GameOverScreen.h"
#include "level/player/MainCharacterController.h"
#include "level/spawner/ZombieSpawner.h"
#include "level/weapons/gunScript.h"
#include "level/zombie/enemyAi.h"

namespace autopilot {

namespace {

/// Counts scene loads and unloads, so the autopilot knows when what it holds has gone.
class SceneWatch : public engine::EngineSystem {
public:
    std::uint64_t loads = 0;
    std::uint64_t unloads = 0;
    void sceneLoaded(engine::Scene&) override { ++loads; }
    void sceneUnloading(engine::Scene&) override { ++unloads; }
};

// For parts the autopilot cannot do without: the error names the object's path, the missing type
// and its role, so a changed level shows what it lacks.
template <class T>
T& need(engine::GameObject& o, const char* what) {
    T* c = o.getComponent<T>();
    if (!c) throw std::runtime_error(o.path() + " has no " + T::staticTypeName() + " (" + what + ")");
    return *c;
}

engine::GameObject& root(const char* path) {
    engine::GameObject* o = engine::resolvePath(path);
    if (!o) throw std::runtime_error(std::string("the level has no object ") + path);
    return *o;
}

/// The first Button at or below `o` whose click runs operation `op`.
engine::GameObject* buttonRunning(engine::GameObject& o, const char* op) {
    if (auto* b = o.getComponent<engine::Button>()) {
        for (const engine::Binding& binding : b->onClick.bindings) {
            if (binding.op == op) return &o;
        }
    }
    // Depth first, children in order, so a match deep in an earlier child wins over one in a later
    // sibling.
    for (std::size_t i = 0; i < o.transform().childCount(); ++i) {
        if (engine::GameObject* found = buttonRunning(o.transform().child(i)->gameObject(), op)) return found;
    }
    return nullptr;
}

/// The pools of each kind, by object name; a pool the level lacks is left out.
constexpr const char* kPoolNames[][3] = {
    {"GranadePool", nullptr, nullptr},
    {"BarrelPool", nullptr, nullptr},
    {"MinePool", nullptr, nullptr},
    {"BarrierPool", nullptr, nullptr},
    {"AmmoPool", "HealthPool", "CreditPool"},
};
// Rows are picked by the value of Pool, so a new kind needs its row at the same position; this
// catches a wrong number of rows, not a wrong order.
static_assert(sizeof kPoolNames / sizeof kPoolNames[0] == static_cast<int>(Pool::Count));

}  // namespace

void LevelBinding::watchScenes(engine::Engine& engine) { engine.system<SceneWatch>(); }

// False while nothing is bound, as there are then no pointers to go stale.
bool LevelBinding::levelUnloaded(engine::Engine& engine) const {
    return bound_ && engine.system<SceneWatch>().unloads != unloads_;
}

bool LevelBinding::sceneLoaded(engine::Engine& engine) const { return engine.system<SceneWatch>().loads != loads_; }

void LevelBinding::clear() {
    bound_ = false;
    character = nullptr;
    controller = nullptr;
    animator = nullptr;
    gunObject = nullptr;
    gun = nullptr;
    gunTimer_ = nullptr;
    spawner = nullptr;
    hud = nullptr;
    upgradeText = nullptr;
    screen = nullptr;
    screenBehaviour = nullptr;
    restartButton = nullptr;
    menuButton = nullptr;
    // bind relies on this starting value: a kind for which it finds no button simply keeps
    // kNoButton.
    cycle = EnumArray<Weapon, int>(kNoButton);
    zombies.clear();
    for (auto& pool : pools) pool.clear();
}

void LevelBinding::bind(engine::Engine& engine, std::vector<Box>& walls) {
    // Clearing first means a bind that throws halfway leaves bound_ false, even though some
    // pointers are already set.
    clear();
    walls.clear();
    character = &root("Character");
    controller = &need<MainCharacterController>(*character, "the player's character");
    // Not fetched through need, so animator stays null for a character without one and binding
    // goes on.
    animator = character->getComponent<engine::Animator>();
    if (character->transform().childCount() == 0) throw std::runtime_error("Character has no children");
    gunObject = &character->transform().child(0)->gameObject();
    if (gunObject->name() != "BulletSpawn") throw std::runtime_error("the first child of Character is not BulletSpawn");
    gun = &need<gunScript>(*gunObject, "the gun");
    gunTimer_ = gun->typeInfo().findField("timer");
    // gunTimer reads the field through a cast to float, so the kind has to be checked here;
    // another type would be read as garbage.
    if (!gunTimer_ || gunTimer_->kind != engine::FieldKind::Float) throw std::runtime_error("the gun has no float field timer");
    engine::GameObject& zombiePool = root("ZombiePool");
    spawner = &need<ZombieSpawner>(zombiePool, "the wave spawner");
    engine::GameObject& hudObject = root("HUD");
    hud = &need<ButtonController>(hudObject, "the HUD");
    if (!hud->UpgradeText) throw std::runtime_error("HUD (ButtonController) has no UpgradeText");
    upgradeText = &need<engine::Text>(*hud->UpgradeText, "the upgrade messages");
    if (hud->GunButtons.empty() || !hud->GranadeButtons) throw std::runtime_error("HUD (ButtonController) lacks its weapon buttons");
    screen = &root("GameOver");
    screenBehaviour = &need<GameOverScreen>(*screen, "the pause and game-over screen");
    if (!screenBehaviour->Title || !screenBehaviour->Score || !screenBehaviour->HighestCombo ||
        !screenBehaviour->RestartAndResumeText) {
        throw std::runtime_error("GameOver (GameOverScreen) lacks one of its texts");
    }
    restartButton = buttonRunning(*screen, "RestartLevel");
    menuButton = buttonRunning(*screen, "ReturnToMenu");
    if (!restartButton || !menuButton) {
        throw std::runtime_error("GameOver has no button bound to RestartLevel or to ReturnToMenu");
    }

    // The HUD's buttons are level data: their places in the cycle are found once, by name.
    for (int k = 0; k < static_cast<int>(Weapon::Count); ++k) {
        const Weapon w = static_cast<Weapon>(k);
        if (w == Weapon::Granade) {
            // Grenades have a button of their own outside GunButtons; buttonAt maps -1 to it, and
            // switchTo steps through -1 as the place before button 0.
            cycle[w] = -1;
            continue;
        }
        const std::string_view name = weaponButtonName(w);
        if (name.empty()) continue;
        for (std::size_t i = 0; i < hud->GunButtons.size(); ++i) {
            const engine::GameObject* b = hud->GunButtons[i];
            // Slots may be null, and the first button of that name wins.
            if (b && b->name() == name) {
                cycle[w] = static_cast<int>(i);
                break;
            }
        }
    }

    for (std::size_t i = 0; i < zombiePool.transform().childCount(); ++i) {
        engine::GameObject& z = zombiePool.transform().child(i)->gameObject();
        // Children without an enemyAi are passed over, while inactive ones are kept.
        if (auto* ai = z.getComponent<enemyAi>()) zombies.push_back({&z, ai});
    }
    if (zombies.empty()) throw std::runtime_error("ZombiePool holds no zombies");

    for (int slot = 0; slot < static_cast<int>(Pool::Count); ++slot) {
        for (const char* name : kPoolNames[slot]) {
            if (!name) continue;
            if (engine::GameObject* o = engine::resolvePath(name)) pools[static_cast<Pool>(slot)].push_back(o);
        }
    }

    // The walls and cover as seen from above: every solid that nothing moves and that stands in the
    // character's way (the floor lies below it).
    std::vector<engine::GameObject*> open;
    engine.scenes().forEachScene([&](const engine::Scene& s) {
        for (std::size_t i = 0; i < s.rootCount(); ++i) open.push_back(s.root(i));
    });
    // An explicit stack in place of recursion. Children are pushed before the parent is tested,
    // but those of an inactive parent fail the same activeInHierarchy test in their turn.
    while (!open.empty()) {
        engine::GameObject* o = open.back();
        open.pop_back();
        for (std::size_t i = 0; i < o->transform().childCount(); ++i) open.push_back(&o->transform().child(i)->gameObject());
        if (!o->activeInHierarchy()) continue;
        for (const auto& c : o->components()) {
            auto* collider = dynamic_cast<engine::Collider*>(c.get());
            if (!collider || !collider->enabled() || collider->isTrigger || !collider->isStatic()) continue;
            glm::vec3 lo, hi;
            collider->worldBounds(lo, hi);
            // Keeps what overlaps the heights 0.3 to 1.8: a floor with its top at 0 drops out, as
            // does a beam starting at 2, while a wall from 0 to 3 stays.
            if (hi.y < 0.3f || lo.y > 1.8f) continue;
            // Grown by the body radius on each side, so the character's centre can be tested as a
            // point against the box. A wall set at an angle takes up its whole axis-aligned
            // bounds, and an object with several colliders gives several boxes.
            walls.push_back({lo.x - kBodyRadius, lo.z - kBodyRadius, hi.x + kBodyRadius, hi.z + kBodyRadius});
        }
    }

    // Stored last, once nothing more can throw; after a failed bind the old counts remain, so a
    // load that sceneLoaded was reporting is still reported.
    SceneWatch& watch = engine.system<SceneWatch>();
    loads_ = watch.loads;
    unloads_ = watch.unloads;
    bound_ = true;
}

// Places outside the cycle give null instead of reading past the vector, and buttonEnabled turns
// that null into false.
engine::GameObject* LevelBinding::buttonAt(int index) const {
    if (index == -1) return hud->GranadeButtons;
    if (index < 0 || index >= static_cast<int>(hud->GunButtons.size())) return nullptr;
    return hud->GunButtons[static_cast<std::size_t>(index)];
}

// Reads the live value at each call through the field description found by bind, so it needs a
// bound level.
float LevelBinding::gunTimer() const { return *static_cast<const float*>(gunTimer_->in(*gun)); }

bool LevelBinding::buttonEnabled(int index) const {
    const engine::GameObject* b = buttonAt(index);
    const auto* button = b ? b->getComponent<engine::Button>() : nullptr;
    return button && button->interactable;
}

}  // namespace autopilot

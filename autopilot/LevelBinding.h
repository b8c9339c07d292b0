#pragma once
// The parts of a level the autopilot reads, found once when the level is bound: the character with its
// controller, animator and gun, the wave spawner, the HUD with its weapon buttons and upgrade messages,
// the pause and game-over screen with its buttons, the zombie pool, the pools of placed things and
// pickups, and the walls and cover seen from above. Borrows all of it; a scene unload leaves every
// pointer dangling, so the owner drops the binding as soon as `levelUnloaded` says so.
#include <cstdint>
#include <limits>
#include <vector>

#include "autopilot/ArenaView.h"
#include "autopilot/EnumArray.h"
#include "autopilot/Weapon.h"

namespace engine {
class Animator;
class Engine;
class GameObject;
class Text;
struct FieldInfo;
}  // namespace engine

class ButtonController;
class GameOverScreen;
class MainCharacterController;
class ZombieSpawner;
class enemyAi;
class gunScript;

namespace autopilot {

class LevelBinding {
public:
    /// No HUD button for the kind.
    static constexpr int kNoButton = std::numeric_limits<int>::min();

    /// Starts counting the engine's scene loads and unloads; called before the level's first load.
    static void watchScenes(engine::Engine& engine);

    /// Finds everything of the level; throws std::runtime_error naming what the level lacks. The walls
    /// are written into `walls`.
    void bind(engine::Engine& engine, std::vector<Box>& walls);
    /// Forgets the level.
    void clear();
    bool bound() const { return bound_; }
    /// A scene has unloaded since the binding.
    bool levelUnloaded(engine::Engine& engine) const;
    /// A scene has loaded since the binding (or since the last one was dropped).
    bool sceneLoaded(engine::Engine& engine) const;

    /// The button at a place of the HUD's weapon cycle (-1 the grenade button); null outside it.
    engine::GameObject* buttonAt(int index) const;
    /// The button at the cycle place is there and interactable.
    bool buttonEnabled(int index) const;
    /// The gun's time since its last shot [s of game time]: the gun's own shot timer, which tells when the
    /// next shot can go off.
    float gunTimer() const;

    engine::GameObject* character = nullptr;
    MainCharacterController* controller = nullptr;
    engine::Animator* animator = nullptr;        ///< Optional: without it death is read from the damage.
    engine::GameObject* gunObject = nullptr;     ///< "BulletSpawn", the character's first child.
    gunScript* gun = nullptr;
    ZombieSpawner* spawner = nullptr;
    ButtonController* hud = nullptr;
    engine::Text* upgradeText = nullptr;
    engine::GameObject* screen = nullptr;        ///< "GameOver": the pause and game-over screen.
    GameOverScreen* screenBehaviour = nullptr;
    engine::GameObject* restartButton = nullptr; ///< The screen's button bound to RestartLevel (also resumes).
    engine::GameObject* menuButton = nullptr;    ///< The screen's button bound to ReturnToMenu.
    /// Each kind's place in the HUD's weapon cycle (-1 the grenade button, `kNoButton` none).
    EnumArray<Weapon, int> cycle{kNoButton};

    struct Zombie {
        engine::GameObject* object = nullptr;
        enemyAi* ai = nullptr;
    };
    std::vector<Zombie> zombies;                 ///< The zombie pool's, in its order.
    EnumArray<Pool, std::vector<engine::GameObject*>> pools;

private:
    const engine::FieldInfo* gunTimer_ = nullptr;
    bool bound_ = false;
    std::uint64_t loads_ = 0;     ///< Scene loads seen at the binding.
    std::uint64_t unloads_ = 0;   ///< Scene unloads seen at the binding.
};

}  // namespace autopilot

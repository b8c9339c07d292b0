#include "apps/horde-sim/BotCommand.h"

#include <stdlib.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <iostream>
#include <limits>
#include <stdexcept>
#include <system_error>

#include <glm/geometric.hpp>

#include "apps/horde-sim/ScriptConsole.h"
#include "engine/anim/AnimTypes.h"
#include "engine/anim/Animator.h"
#include "engine/core/Component.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "engine/data/AssetRegistry.h"
#include "engine/core/Event.h"
#include "engine/data/FieldJson.h"
#include "engine/core/TypeInfo.h"
#include "engine/input/Device.h"
#include "engine/input/Input.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/RaycastHit.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiInputModule.h"
#include "frontend/_GLOBAL.h"
#include "level/explosives/Barrel.h"
#include "level/hud/ButtonController.h"
#include "level/hud/GameOverScreen.h"
#include "level/weapons/Granade.h"
#include "level/LevelTypes.h"
#include "level/player/MainCharacterController.h"
#include "level/explosives/Mine.h"
#include "level/pickups/PickUp.h"
#include "level/spawner/ZombieSpawner.h"
#include "level/zombie/enemyAi.h"
#include "level/weapons/gunScript.h"
#include "services/PreferenceKeys.h"
#include "services/PreferenceStore.h"
#include "engine/core/Text.h"
#include "level/hud/WeaponButtons.h"

namespace sim {

namespace {

using engine::parseNumber;

// Policy numbers. The character runs 6 units a second and turns at once, so it can afford to look well
// ahead and to face a zombie for the two frames a shot takes.
constexpr int kHeadings = 24;              // candidate running directions, evenly round the circle
constexpr float kLookAhead = 2.0f;         // how far ahead a candidate is judged [world units]
constexpr float kWallReach = 6.0f;         // walls and cover farther than this do not matter [world units]
constexpr float kBodyRadius = 0.55f;       // the character's capsule, with a little room [world units]
constexpr float kPlacedRadius = 0.9f;      // a placed barrier, barrel or mine seen from above [world units]
constexpr float kOpenRadius = 17.0f;       // beyond this distance from the centre the arena closes in
constexpr float kRingWeight = 0.01f;       // how hard the closing arena pushes back in
constexpr float kLaneWeight = 0.3f;        // what each unit of open way ahead is worth, up to kWallReach
constexpr float kAimCos = 0.9990482f;      // cos 2.5 degrees: facing a zombie closely enough to fire
constexpr float kThrowCos = 0.9975641f;    // cos 4 degrees: facing a group closely enough to throw
constexpr float kPlaceCos = 0.9848078f;    // cos 10 degrees: facing the crowd closely enough to place
constexpr int kAimFrames = 8;              // fire anyway after this many frames of turning
constexpr float kGunOffset = 0.75f;        // how far ahead of the character the gun sits [world units]
constexpr float kGrenadeInterval = 1.0f;   // the gun's own wait between grenades [s]
constexpr float kPickupLife = 20.0f;       // a dropped pickup's time on the ground [s of game time]
constexpr float kTouch = 1.6f;             // pickup box half-size plus the capsule, with room [world units]
constexpr float kEdgeOfSight = 0.9781476f; // cos 12 degrees: a barrel this close to the line of fire may be hit
constexpr int kScreenPatience = 600;       // frames a screen may take to answer before the run fails
constexpr double kDeathPatience = 10.0;    // game time from death to the game-over screen, at most [s]
constexpr double kSwitchHold = 3.0;        // a ray weapon chosen is kept at least this long [s]
constexpr int kPointer = 0;                // the one pointer the bot uses
constexpr float kShotClearance = 2.5f;     // no turning to shoot with a zombie nearer than this [world units]
constexpr float kBurstClearance = 3.5f;    // a burst of rapid fire ends with a zombie this near [world units]
constexpr float kDangerWeight = 20.0f;     // a blast to come outweighs any zombie
constexpr float kSafeBlast = 11.0f;        // explosives with a wider blast are not set down or thrown [world units]
constexpr float kClosing = (6.0f + 3.5f) / 60.0f;   // the character and the fastest zombie closing [units/frame]

// The kinds whose rounds the gun counts, in the order of `Rounds`.
constexpr const char* kCounted[] = {"Uzi", "ShotGun", "Barrel", "Barrier", "Mine", "Rocket", "Granade"};

BotCommand::Rounds roundsOf(const gunScript& g) {
    return {g.Ammo_Uzi, g.Ammo_Shotgun, g.Ammo_Barrel, g.Ammo_Barrier, g.Ammo_Mine, g.Ammo_Rocket, g.Ammo_Granade};
}

// Tactics, in the order of their clocks.
enum TacticClock { kGrenadeClock, kRocketClock, kBarrierClock, kBarrelClock, kMineClock };

// Pools watched, in the order of `pools_`.
enum PoolSlot { kGrenades, kBarrels, kMines, kBarriers, kPickups };

constexpr int kNoButton = std::numeric_limits<int>::min();

/// Counts scene loads and unloads, so the bot knows when what it holds has gone.
class SceneWatch : public engine::EngineSystem {
public:
    std::uint64_t loads = 0;
    std::uint64_t unloads = 0;
    void sceneLoaded(engine::Scene&) override { ++loads; }
    void sceneUnloading(engine::Scene&) override { ++unloads; }
};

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

glm::vec3 flat(glm::vec3 v) { return {v.x, 0.0f, v.z}; }

glm::vec3 unit(glm::vec3 v, glm::vec3 fallback) {
    const float l = glm::length(v);
    return l > 1e-4f ? v / l : fallback;
}

std::filesystem::path makeStoreFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "horde-bot-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        throw std::runtime_error("cannot make a temporary folder for the bot's preference store: " +
                                 std::error_code(errno, std::generic_category()).message());
    }
    return pattern;
}

const char* afterDeathName(BotCommand::AfterDeath a) {
    switch (a) {
        case BotCommand::AfterDeath::Restart: return "restart";
        case BotCommand::AfterDeath::Menu: return "menu";
        case BotCommand::AfterDeath::Stop: return "stop";
    }
    return "restart";
}

/// The first Button at or below `o` whose click runs operation `op`.
engine::GameObject* buttonRunning(engine::GameObject& o, const char* op) {
    if (auto* b = o.getComponent<engine::Button>()) {
        for (const engine::Binding& binding : b->onClick.bindings) {
            if (binding.op == op) return &o;
        }
    }
    for (std::size_t i = 0; i < o.transform().childCount(); ++i) {
        if (engine::GameObject* found = buttonRunning(o.transform().child(i)->gameObject(), op)) return found;
    }
    return nullptr;
}

std::string botHelp() {
    return "  horde-sim bot [--level N] [--seconds S] [--seed K] [--after-death restart|menu|stop]\n"
           "               [--give-up T] [--stored-kills N]\n"
           "      Plays scene \"Level\"+N (1) for S game seconds (300) at 1/60 s a frame, with the engine's\n"
           "      random generator and the autopilot's own choices seeded with K (1). The autopilot plays\n"
           "      through the player's controls only: the movement axes, Space to fire, double taps of the\n"
           "      arrows to switch weapons, Escape to pause (once), Enter and pointer presses on the screens'\n"
           "      buttons. From T game seconds (two thirds of S) it stops evading. After a death it waits for\n"
           "      the game-over screen, reads it, then restarts (the default), returns to the menu or stops;\n"
           "      a death after T, or with the time over, ends the run on that screen. --stored-kills starts\n"
           "      the run's store with that lifetime kill count. Prints one JSON line: level, seed,\n"
           "      gameSeconds, frames, wave, kills, score, bestCombo, health, dead, realTimeFactor (game\n"
           "      seconds per wall-clock second), afterDeath, giveUp, lives, deaths, ended (time, gameOver or\n"
           "      menu), credits (the wallet), pickups and pickupsByType (collected: gone idle under the\n"
           "      character before their time ran out), weaponsUsed (in the order of first shot), upgrades\n"
           "      (the HUD's messages in the order shown), paused and pause (the pause screen's texts),\n"
           "      gameOver and gameOverScreen (its title, score, bestCombo and button texts),\n"
           "      zombiesKilledBefore and zombiesKilledStored (the stored \"ZombiesKilled\" before and after).\n"
           "      The same N and K give the same run. The run keeps a preference store of its own in a\n"
           "      temporary folder, removed at the end.\n";
}

int botMain(const std::vector<std::string>& args, const SimOptions& sim) {
    BotCommand::Options options;
    bool giveUpGiven = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& key = args[i];
        if (i + 1 >= args.size()) {
            std::cerr << "horde-sim bot: " << key << " needs a value (see horde-sim --help)\n";
            return 2;
        }
        const std::string& value = args[++i];
        std::int64_t whole = 0;
        double number = 0.0;
        if (key == "--level" && parseNumber(value, whole) && whole >= 1 && whole <= 9999) {
            options.level = static_cast<int>(whole);
        } else if (key == "--seed" && parseNumber(value, whole) && whole >= 0 &&
                   whole <= std::numeric_limits<std::uint32_t>::max()) {
            options.seed = static_cast<std::uint32_t>(whole);
        } else if (key == "--seconds" && parseNumber(value, number) && number > 0.0 && number <= 1e7) {
            options.seconds = number;
        } else if (key == "--give-up" && parseNumber(value, number) && number >= 0.0 && number <= 1e7) {
            options.giveUp = number;
            giveUpGiven = true;
        } else if (key == "--stored-kills" && parseNumber(value, whole) && whole >= 0 &&
                   whole <= std::numeric_limits<std::int32_t>::max()) {
            options.storedKills = static_cast<int>(whole);
        } else if (key == "--after-death" && (value == "restart" || value == "menu" || value == "stop")) {
            options.afterDeath = value == "restart" ? BotCommand::AfterDeath::Restart
                                 : value == "menu"  ? BotCommand::AfterDeath::Menu
                                                    : BotCommand::AfterDeath::Stop;
        } else if (key == "--level" || key == "--seed" || key == "--seconds" || key == "--give-up" ||
                   key == "--stored-kills" || key == "--after-death") {
            std::cerr << "horde-sim bot: bad value for " << key << ": " << value
                      << " (level 1..9999, seed 0..4294967295, seconds > 0, give-up >= 0, stored-kills >= 0,"
                         " after-death restart, menu or stop)\n";
            return 2;
        } else {
            std::cerr << "horde-sim bot: unknown argument " << key << " (see horde-sim --help)\n";
            return 2;
        }
    }
    // A run of the command line ends on the game-over screen: the bot gives up in good time.
    if (!giveUpGiven) options.giveUp = options.seconds * 2.0 / 3.0;
    options.echoLog = sim.verbose;
    BotCommand bot(options);
    const auto started = std::chrono::steady_clock::now();
    bot.run();
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::cout << bot.report(wall).toJson().dump() << std::endl;
    return 0;
}

nlohmann::json screenJson(const BotCommand::ScreenTexts& s) {
    return {{"title", s.title}, {"score", s.score}, {"bestCombo", s.bestCombo}, {"button", s.button},
            {"leftBy", s.leftBy}};
}

}  // namespace

const Subcommand& botSubcommand() {
    static const Subcommand command{
        "bot", "[--level N] [--seconds S] [--seed K] [...]",
        "Plays a level with the autopilot and prints how it went as one JSON line.", &botMain, &botHelp};
    return command;
}

int BotCommand::Report::pickupsTotal() const {
    int total = 0;
    for (const auto& [type, count] : pickups) total += count;
    return total;
}

nlohmann::json BotCommand::Report::toJson() const {
    nlohmann::json j = nlohmann::json::object();
    j["level"] = level;
    j["seed"] = seed;
    j["gameSeconds"] = std::round(gameSeconds * 1000.0) / 1000.0;
    j["frames"] = frames;
    j["wave"] = wave;
    j["kills"] = kills;
    j["score"] = score;
    j["bestCombo"] = bestCombo;
    j["health"] = std::round(static_cast<double>(health) * 10000.0) / 10000.0;
    j["dead"] = dead;
    j["realTimeFactor"] = std::round(realTimeFactor * 10.0) / 10.0;
    j["afterDeath"] = afterDeath;
    j["giveUp"] = std::isfinite(giveUp) ? nlohmann::json(std::round(giveUp * 1000.0) / 1000.0) : nlohmann::json(nullptr);
    j["lives"] = lives;
    j["deaths"] = deaths;
    j["ended"] = ended;
    j["credits"] = credits;
    j["pickups"] = pickupsTotal();
    nlohmann::json byType = nlohmann::json::object();
    for (const char* type : {"Ammo", "Credit", "Health"}) {
        const auto it = pickups.find(type);
        byType[type] = it == pickups.end() ? 0 : it->second;
    }
    j["pickupsByType"] = std::move(byType);
    j["weaponsUsed"] = weaponsUsed;
    j["upgrades"] = upgrades;
    j["paused"] = paused;
    j["pause"] = paused ? screenJson(pause) : nlohmann::json(nullptr);
    j["gameOver"] = gameOver;
    j["gameOverScreen"] = gameOverSeen ? screenJson(gameOverScreen) : nlohmann::json(nullptr);
    j["zombiesKilledBefore"] = zombiesKilledBefore;
    j["zombiesKilledStored"] = zombiesKilledStored;
    return j;
}


BotCommand::BotCommand(const Options& options) : options_(options), random_(options.seed) {
    storeFolder_ = makeStoreFolder();
    try {
        start();
    } catch (...) {
        release();
        throw;
    }
}

BotCommand::~BotCommand() { release(); }

void BotCommand::release() {
    unbind();
    console_.reset();
    services::PreferenceStore::reset();
    std::error_code ec;
    std::filesystem::remove_all(storeFolder_, ec);
}

void BotCommand::start() {
    services::PreferenceStore::reset(storeFolder_ / "preferences.sqlite3");
    services::PreferenceStore& store = services::PreferenceStore::instance();
    if (options_.storedKills >= 0) store.setInt(services::keys::ZombiesKilled, options_.storedKills);
    killsBefore_ = store.getInt(services::keys::ZombiesKilled, 0);
    // The wallet lives in the process, not in the engine: a run starts from its own store's balance, as
    // the game does when it starts, rather than from whatever an earlier run in this process left.
    _GLOBAL::LOAD_GAME_CREDITS();
    console_ = std::make_unique<ScriptConsole>(options_.echoLog);

    // A desktop without a touch screen: the axes steer like a pad, in any direction. Named here so that
    // the machine's own product name cannot change the run.
    engine::Device& device = engine::Device::get();
    device.setModelName("horde-sim");
    device.setUiMode(engine::UiMode::Television);
    device.resetTelevisionTest();

    const nlohmann::json seeded = console_->run("seed " + std::to_string(options_.seed));
    if (seeded.contains("error")) throw std::runtime_error(seeded["error"].get<std::string>());
    engine().system<SceneWatch>();
    const std::string scene = "Level" + std::to_string(options_.level);
    const nlohmann::json loaded = console_->run("load " + scene);
    if (loaded.contains("error")) throw std::runtime_error(loaded["error"].get<std::string>());
    bind();

    giveUp_ = options_.giveUp;
    // The pause comes early in the first life, at a moment of the seed's choosing.
    pauseAt_ = std::uniform_real_distribution<double>(6.0, 30.0)(random_);
    pausePlanned_ = pauseAt_ < std::min(giveUp_, options_.seconds);
    record_.lives = 1;
    record_.zombiesKilledBefore = killsBefore_;
}

engine::Engine& BotCommand::engine() { return console_->engine(); }

void BotCommand::unbind() {
    bound_ = false;
    character_ = nullptr;
    controller_ = nullptr;
    animator_ = nullptr;
    gunObject_ = nullptr;
    gun_ = nullptr;
    gunTimer_ = nullptr;
    spawner_ = nullptr;
    hud_ = nullptr;
    upgradeText_ = nullptr;
    screen_ = nullptr;
    screenBehaviour_ = nullptr;
    zombies_.clear();
    boxes_.clear();
    for (auto& pool : pools_) pool.clear();
    watched_.clear();
    threats_.clear();
    dangers_.clear();
    lures_.clear();
    obstacles_.clear();
    shot_ = Shot{};
}

void BotCommand::bind() {
    unbind();
    character_ = &root("Character");
    controller_ = &need<MainCharacterController>(*character_, "the player's character");
    animator_ = character_->getComponent<engine::Animator>();
    if (character_->transform().childCount() == 0) throw std::runtime_error("Character has no children");
    gunObject_ = &character_->transform().child(0)->gameObject();
    if (gunObject_->name() != "BulletSpawn") throw std::runtime_error("the first child of Character is not BulletSpawn");
    gun_ = &need<gunScript>(*gunObject_, "the gun");
    // The shot timer is the gun's own; reading it tells when the next shot can go off.
    gunTimer_ = gun_->typeInfo().findField("timer");
    if (gunTimer_ && gunTimer_->kind != engine::FieldKind::Float) gunTimer_ = nullptr;
    engine::GameObject& pool = root("ZombiePool");
    spawner_ = &need<ZombieSpawner>(pool, "the wave spawner");
    engine::GameObject& hud = root("HUD");
    hud_ = &need<ButtonController>(hud, "the HUD");
    if (!hud_->UpgradeText) throw std::runtime_error("HUD (ButtonController) has no UpgradeText");
    upgradeText_ = &need<engine::Text>(*hud_->UpgradeText, "the upgrade messages");
    if (hud_->GunButtons.empty() || !hud_->GranadeButtons) throw std::runtime_error("HUD (ButtonController) lacks its weapon buttons");
    screen_ = &root("GameOver");
    screenBehaviour_ = &need<GameOverScreen>(*screen_, "the pause and game-over screen");
    if (!screenBehaviour_->Title || !screenBehaviour_->Score || !screenBehaviour_->HighestCombo ||
        !screenBehaviour_->RestartAndResumeText) {
        throw std::runtime_error("GameOver (GameOverScreen) lacks one of its texts");
    }
    if (!buttonRunning(*screen_, "RestartLevel") || !buttonRunning(*screen_, "ReturnToMenu")) {
        throw std::runtime_error("GameOver has no button bound to RestartLevel or to ReturnToMenu");
    }

    for (std::size_t i = 0; i < pool.transform().childCount(); ++i) {
        engine::GameObject& z = pool.transform().child(i)->gameObject();
        if (auto* ai = z.getComponent<enemyAi>()) zombies_.push_back({&z, ai});
    }
    if (zombies_.empty()) throw std::runtime_error("ZombiePool holds no zombies");
    threats_.reserve(zombies_.size());

    const char* poolNames[][3] = {{"GranadePool", nullptr, nullptr},
                                  {"BarrelPool", nullptr, nullptr},
                                  {"MinePool", nullptr, nullptr},
                                  {"BarrierPool", nullptr, nullptr},
                                  {"AmmoPool", "HealthPool", "CreditPool"}};
    for (int slot = 0; slot < 5; ++slot) {
        for (const char* name : poolNames[slot]) {
            if (!name) continue;
            if (engine::GameObject* o = engine::resolvePath(name)) pools_[slot].push_back(o);
        }
    }

    // The walls and cover as seen from above: every solid that nothing moves and that stands in the
    // character's way (the floor lies below it).
    std::vector<engine::GameObject*> open;
    engine().scenes().forEachScene([&](const engine::Scene& s) {
        for (std::size_t i = 0; i < s.rootCount(); ++i) open.push_back(s.root(i));
    });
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
            if (hi.y < 0.3f || lo.y > 1.8f) continue;
            boxes_.push_back({lo.x - kBodyRadius, lo.z - kBodyRadius, hi.x + kBodyRadius, hi.z + kBodyRadius});
        }
    }
    heading_ = unit(flat(character_->transform().forward()), {0.0f, 0.0f, 1.0f});

    SceneWatch& watch = engine().system<SceneWatch>();
    boundLoads_ = watch.loads;
    boundUnloads_ = watch.unloads;
    lastUpgrade_ = upgradeText_->text;
    prevAmmo_ = roundsOf(*gun_);
    prevTimer_ = gunTimer();
    prevCredits_ = _GLOBAL::GAME_CREDITS;
    record_.health = controller_->Health;
    wanted_.clear();
    switchTries_ = 0;
    lastSwitch_ = -1e9;
    burstRest_ = 0;
    bound_ = true;
}

void BotCommand::followScenes() {
    SceneWatch& watch = engine().system<SceneWatch>();
    // Everything held points into the unloaded level; drop it before anything reads it.
    if (bound_ && watch.unloads != boundUnloads_) unbind();
    if (bound_ || phase_ != Phase::Leaving || watch.loads == boundLoads_) return;
    const std::string level = "Level" + std::to_string(options_.level);
    if (engine().scenes().getSceneByName(level)) {
        bind();
        ++record_.lives;
        phase_ = Phase::Play;
    } else if (engine().scenes().getSceneByName("Menu")) {
        record_.ended = "menu";
        phase_ = Phase::Done;
    }
}

// ---------------------------------------------------------------------------------------------------
// Controls

void BotCommand::setKey(int key, bool down) {
    engine::Input& input = engine::Input::get();
    const auto it = std::find(held_.begin(), held_.end(), key);
    if (down) {
        if (it != held_.end()) return;
        input.pressKey(key);
        held_.push_back(key);
    } else {
        if (it == held_.end()) return;
        input.releaseKey(key);
        held_.erase(it);
    }
}

void BotCommand::tap(int key) {
    feeds_.push_back({Feed::Press, key, {}});
    feeds_.push_back({Feed::Release, key, {}});
}

void BotCommand::click(engine::GameObject* button) {
    const auto* rect = button ? button->getComponent<engine::RectTransform>() : nullptr;
    if (!rect) throw std::runtime_error("the button to press has no RectTransform");
    const glm::vec2 at = rect->canvasRect().center();
    feeds_.push_back({Feed::PointerDown, 0, at});
    feeds_.push_back({Feed::PointerUp, 0, at});
}

void BotCommand::steer(glm::vec3 direction) {
    engine::Input& input = engine::Input::get();
    input.setAxis("Horizontal", direction.x, engine::AxisSource::Pad);
    input.setAxis("Vertical", direction.z, engine::AxisSource::Pad);
}

bool BotCommand::screenOpen() const {
    // The screen is also active for the level's first frame; only an opening stops game time.
    return screen_ && screen_->activeInHierarchy() && console_->engine().time().timeScale() == 0.0f;
}

void BotCommand::readScreen(ScreenTexts& out) const {
    out.title = screenBehaviour_->Title->text;
    out.score = screenBehaviour_->Score->text;
    out.bestCombo = screenBehaviour_->HighestCombo->text;
    out.button = screenBehaviour_->RestartAndResumeText->text;
    out.leftBy.clear();
}

// ---------------------------------------------------------------------------------------------------
// The frame

void BotCommand::step() {
    if (phase_ == Phase::Done) return;
    followScenes();
    if (phase_ == Phase::Done) return;
    engine::Engine& e = engine();
    const double now = e.time().time();

    if (phase_ == Phase::Play) {
        if (!bound_) throw std::runtime_error("the bot lost the level it was playing");
        if (dead()) {
            phase_ = Phase::Dying;
            deathTime_ = now;
            deathAfterGiveUp_ = now >= giveUp_;
            ++record_.deaths;
            feeds_.clear();
            shot_ = Shot{};
            for (int key : std::vector<int>(held_)) setKey(key, false);
        } else if (now >= options_.seconds - 1e-9) {
            for (int key : std::vector<int>(held_)) setKey(key, false);
            record_.ended = "time";
            phase_ = Phase::Done;
            return;
        }
    }

    switch (phase_) {
        case Phase::Play: play(); break;
        case Phase::PauseOpening:
        case Phase::Paused: pauseSteps(); break;
        case Phase::Dying:
        case Phase::GameOver:
        case Phase::Leaving: gameOverSteps(); break;
        case Phase::Done: return;
    }
    if (phase_ == Phase::Done) return;

    // One control event a frame, so that every press and release is a frame of its own.
    if (!feeds_.empty()) {
        const Feed f = feeds_.front();
        feeds_.erase(feeds_.begin());
        switch (f.kind) {
            case Feed::Press: setKey(f.key, true); break;
            case Feed::Release: setKey(f.key, false); break;
            case Feed::PointerDown:
            case Feed::PointerUp: {
                engine::UiInputModule* ui = engine::UiInputModule::current();
                if (!ui) throw std::runtime_error("no UI input module to take the bot's pointer");
                if (f.kind == Feed::PointerDown) ui->pointerDown(kPointer, f.at);
                else ui->pointerUp(kPointer, f.at);
                break;
            }
        }
    }
    e.frame(console_->frameTime());
    ++frames_;
    observe();
}

void BotCommand::run() {
    while (!finished()) step();
}

float BotCommand::gunTimer() const { return gunTimer_ ? *static_cast<const float*>(gunTimer_->in(*gun_)) : 0.0f; }

bool BotCommand::dead() const {
    if (!bound_) return false;
    if (animator_) return animator_->getBool("Dead");
    return controller_->Health >= 1.0f;
}

void BotCommand::pauseSteps() {
    steer(glm::vec3(0.0f));
    if (++screenFrames_ > kScreenPatience) throw std::runtime_error("the pause screen did not open and close");
    if (phase_ == Phase::PauseOpening) {
        if (screenOpen()) {
            phase_ = Phase::Paused;
            screenFrames_ = 0;
        }
        return;
    }
    // The screen hands the selection to its default button one frame after it opens.
    if (screenFrames_ == 3) {
        readScreen(record_.pause);
        if (std::bernoulli_distribution(0.5)(random_)) {
            tap(engine::Key::Return);
            record_.pause.leftBy = "submit";
        } else {
            click(buttonRunning(*screen_, "RestartLevel"));
            record_.pause.leftBy = "pointer";
        }
        return;
    }
    if (screenFrames_ > 3 && feeds_.empty() && !screenOpen()) {
        record_.paused = true;
        phase_ = Phase::Play;
        screenFrames_ = 0;
    }
}

void BotCommand::gameOverSteps() {
    steer(glm::vec3(0.0f));
    const double now = console_->engine().time().time();
    if (phase_ == Phase::Dying) {
        if (screenOpen()) {
            phase_ = Phase::GameOver;
            screenFrames_ = 0;
        } else if (now - deathTime_ > kDeathPatience) {
            throw std::runtime_error("no game-over screen " + std::to_string(kDeathPatience) + " s after the death");
        }
        return;
    }
    if (++screenFrames_ > kScreenPatience) throw std::runtime_error("the game-over screen did not let the bot go");
    if (phase_ != Phase::GameOver || screenFrames_ != 3) return;

    readScreen(record_.gameOverScreen);
    record_.gameOverSeen = true;
    record_.gameOver = false;
    if (options_.afterDeath == AfterDeath::Stop || deathAfterGiveUp_ || now >= options_.seconds - 1e-9) {
        record_.gameOver = true;
        record_.ended = "gameOver";
        phase_ = Phase::Done;
        return;
    }
    const bool submit = std::bernoulli_distribution(0.5)(random_);
    if (options_.afterDeath == AfterDeath::Restart) {
        if (submit) tap(engine::Key::Return);
        else click(buttonRunning(*screen_, "RestartLevel"));
    } else if (submit) {
        // The menu button sits to the right of the default one: one step of the selection, then Enter.
        tap(engine::Key::RightArrow);
        tap(engine::Key::Return);
    } else {
        click(buttonRunning(*screen_, "ReturnToMenu"));
    }
    record_.gameOverScreen.leftBy = submit ? "submit" : "pointer";
    phase_ = Phase::Leaving;
}

// ---------------------------------------------------------------------------------------------------
// Watching

void BotCommand::observe() {
    followScenes();
    if (!bound_) return;
    // The spawner reads the stored kill count on its start, which comes in the level's first frame.
    if (spawner_->CurrentWave >= 1) {
        record_.wave = spawner_->CurrentWave;
        record_.kills = spawner_->ZombiesKilled - killsBefore_;
        record_.score = spawner_->GAME_SCORE;
    }
    record_.bestCombo = gun_->highestComboSoFar;
    // What the frame gave, for pickups that went idle in the very frame their time ran out.
    Gains gains;
    gains.credit = _GLOBAL::GAME_CREDITS > prevCredits_;
    gains.health = controller_->Health < record_.health;
    const Rounds ammo = roundsOf(*gun_);
    for (int k = 0; k < kCountedKinds; ++k) gains.ammo = gains.ammo || ammo[k] > prevAmmo_[k];
    prevCredits_ = _GLOBAL::GAME_CREDITS;
    record_.health = controller_->Health;
    record_.dead = dead();
    recordUpgrade();
    watchPickups(gains);
    watchShots();
}

void BotCommand::recordUpgrade() {
    // One message a frame at most is seen: two rows reached in one frame show only the second.
    const std::string& text = upgradeText_->text;
    if (text == lastUpgrade_) return;
    lastUpgrade_ = text;
    if (!text.empty()) record_.upgrades.push_back(text);
}

void BotCommand::watchPickups(const Gains& gains) {
    const double now = console_->engine().time().time();
    const glm::vec3 me = character_->transform().position();
    for (engine::GameObject* pool : pools_[kPickups]) {
        for (std::size_t i = 0; i < pool->transform().childCount(); ++i) {
            engine::GameObject& o = pool->transform().child(i)->gameObject();
            auto* pickup = o.getComponent<PickUp>();
            if (!pickup) continue;
            auto it = std::find_if(watched_.begin(), watched_.end(), [&](const Watched& w) { return w.pickup == pickup; });
            if (it == watched_.end()) {
                watched_.push_back({pickup, false, now});
                it = watched_.end() - 1;
            }
            const bool active = o.activeInHierarchy();
            if (active && !it->active) it->since = now;
            if (!active && it->active) {
                // Gone idle under the character before its time on the ground was up: collected. In the
                // frame its time runs out only its effect tells a collection from the time-out.
                const glm::vec3 at = o.transform().position();
                const bool touching = std::fabs(at.x - me.x) <= kTouch && std::fabs(at.z - me.z) <= kTouch;
                const std::string& type = pickup->pickupType;
                const bool effect = type == "Credit" ? gains.credit : type == "Health" ? gains.health : gains.ammo;
                if (touching && (now - it->since < kPickupLife - 0.1 || effect)) ++record_.pickups[type];
            }
            it->active = active;
        }
    }
}

void BotCommand::watchShots() {
    const Rounds ammo = roundsOf(*gun_);
    const float timer = gunTimer();
    auto used = [&](const std::string& kind) {
        if (std::find(record_.weaponsUsed.begin(), record_.weaponsUsed.end(), kind) == record_.weaponsUsed.end()) {
            record_.weaponsUsed.push_back(kind);
        }
    };
    // A round goes only when its kind goes off; refills and upgrades only add rounds.
    bool counted = false;
    for (int k = 0; k < kCountedKinds; ++k) {
        if (ammo[k] < prevAmmo_[k]) {
            used(kCounted[k]);
            counted = true;
        }
        prevAmmo_[k] = ammo[k];
    }
    // The pistol has no rounds: its shot shows as the timer starting again.
    if (!counted && timer < prevTimer_ - 1e-4f && gun_->weaponType == "Pistol") used("Pistol");
    prevTimer_ = timer;
}

// ---------------------------------------------------------------------------------------------------
// Playing

void BotCommand::sense() {
    threats_.clear();
    dangers_.clear();
    lures_.clear();
    obstacles_.clear();
    // World positions are worked out through the parents on every read: once a frame is enough.
    for (const Zombie& z : zombies_) {
        if (z.object->activeInHierarchy() && z.ai->Health > 0.0f) threats_.push_back({flat(z.object->transform().position()), z});
    }
    auto each = [&](PoolSlot slot, auto&& f) {
        for (engine::GameObject* pool : pools_[slot]) {
            for (std::size_t i = 0; i < pool->transform().childCount(); ++i) {
                engine::GameObject& o = pool->transform().child(i)->gameObject();
                if (o.activeInHierarchy()) f(o);
            }
        }
    };
    // A blast reaches the radius the explosive was given, round a point up to two units ahead of it.
    auto blast = [&](engine::GameObject& o, float range, float margin) {
        dangers_.push_back({flat(o.transform().position() + o.transform().forward()), range + margin});
    };
    each(kGrenades, [&](engine::GameObject& o) {
        if (const auto* g = o.getComponent<Granade>()) blast(o, g->Range, 3.0f);
    });
    each(kBarrels, [&](engine::GameObject& o) {
        if (const auto* b = o.getComponent<Barrel>()) blast(o, b->Range, 2.5f);
        obstacles_.push_back(flat(o.transform().position()));
    });
    each(kMines, [&](engine::GameObject& o) {
        if (const auto* m = o.getComponent<Mine>()) blast(o, m->Range, 1.5f);
    });
    each(kBarriers, [&](engine::GameObject& o) { obstacles_.push_back(flat(o.transform().position())); });

    const bool hurt = controller_->Health > 0.25f;
    const bool short_ = gun_->Ammo_Uzi < gun_->Max_Ammo_Uzi / 2 || gun_->Ammo_Shotgun < gun_->Max_Ammo_Shotgun / 2 ||
                        gun_->Ammo_Barrel == 0 || gun_->Ammo_Barrier == 0;
    for (const Watched& w : watched_) {
        if (!w.active) continue;
        const std::string& type = w.pickup->pickupType;
        const float value = type == "Health" ? (hurt ? 3.0f : 0.6f) : type == "Ammo" ? (short_ ? 2.0f : 0.8f) : 1.5f;
        lures_.push_back({flat(w.pickup->transform().position()), value});
    }
}

float BotCommand::freeDistance(glm::vec3 from, glm::vec3 d, float reach) const {
    float best = reach;
    for (const Box& b : boxes_) {
        // Slab test in the ground plane.
        float t0 = 0.0f, t1 = reach;
        const float o[2] = {from.x, from.z};
        const float dir[2] = {d.x, d.z};
        const float lo[2] = {b.minX, b.minZ};
        const float hi[2] = {b.maxX, b.maxZ};
        bool miss = false;
        for (int a = 0; a < 2 && !miss; ++a) {
            if (std::fabs(dir[a]) < 1e-6f) {
                miss = o[a] < lo[a] || o[a] > hi[a];
                continue;
            }
            float ta = (lo[a] - o[a]) / dir[a], tb = (hi[a] - o[a]) / dir[a];
            if (ta > tb) std::swap(ta, tb);
            t0 = std::max(t0, ta);
            t1 = std::min(t1, tb);
            miss = t0 > t1;
        }
        if (!miss) best = std::min(best, t0);
    }
    // Placed things are solid too; seen from above they are discs.
    const float r = kPlacedRadius + kBodyRadius;
    for (const glm::vec3& c : obstacles_) {
        const glm::vec3 oc = c - flat(from);
        const float along = glm::dot(oc, d);
        if (along < 0.0f) continue;
        const float side2 = glm::dot(oc, oc) - along * along;
        if (side2 > r * r) continue;
        best = std::min(best, std::max(0.0f, along - std::sqrt(r * r - side2)));
    }
    return best;
}

void BotCommand::chooseHeading() {
    const glm::vec3 p = flat(character_->transform().position());
    float bestScore = std::numeric_limits<float>::max();
    glm::vec3 best = heading_;
    // A little of the seed in every choice: equal courses are broken differently from run to run.
    std::uniform_real_distribution<float> jitter(0.0f, 0.004f);
    for (int k = 0; k < kHeadings; ++k) {
        const float a = 6.2831853f * static_cast<float>(k) / kHeadings;
        const glm::vec3 d{std::sin(a), 0.0f, std::cos(a)};
        const float free = freeDistance(p, d, kWallReach);
        // Open lanes are worth more than short ones: a course towards a wall ends in a corner.
        float score = free < 0.4f ? 50.0f : std::max(0.0f, 2.5f - free) * 0.4f + (kWallReach - free) * kLaneWeight;
        const glm::vec3 q = p + d * std::min(free, kLookAhead);
        float nearest = std::numeric_limits<float>::max();
        for (const Threat& z : threats_) {
            const glm::vec3 to = z.at - q;
            const float d2 = glm::dot(to, to);
            nearest = std::min(nearest, d2);
            score += 1.0f / (d2 + 0.25f);
        }
        for (const Danger& danger : dangers_) {
            const float dq = glm::length(danger.at - q);
            if (dq < danger.radius) {
                const float in = 1.0f - dq / danger.radius;
                score += kDangerWeight * in * in;
            }
        }
        // Pickups pull only while no zombie is close: a pickup is not worth a strike.
        if (nearest > 16.0f) {
            for (const Lure& l : lures_) {
                const glm::vec3 to = l.at - p;
                const float dist = glm::length(to);
                if (dist < 1e-3f || dist > 25.0f) continue;
                score -= l.value * std::max(0.0f, glm::dot(d, to / dist)) / (1.0f + 0.02f * dist * dist) * 0.5f;
            }
        }
        const float out = std::max(0.0f, glm::length(q) - kOpenRadius);
        score += out * out * kRingWeight;
        score += (1.0f - glm::dot(d, heading_)) * 0.05f;
        score += jitter(random_);
        if (score < bestScore) {
            bestScore = score;
            best = d;
        }
    }
    heading_ = best;
}

bool BotCommand::usable(const std::string& kind) const {
    if (kind == "Pistol") return true;
    const int index = cycleIndex(kind);
    if (index == kNoButton || !buttonEnabled(index)) return false;
    if (kind == "Uzi") return gun_->Ammo_Uzi > 0;
    if (kind == "ShotGun") return gun_->Ammo_Shotgun > 0;
    if (kind == "Barrel") return gun_->Ammo_Barrel > 0;
    if (kind == "Barrier") return gun_->Ammo_Barrier > 0;
    if (kind == "Mine") return gun_->Ammo_Mine > 0;
    if (kind == "Rocket") return gun_->Ammo_Rocket > 0;
    if (kind == "Granade") return gun_->Ammo_Granade > 0;
    return false;
}

bool BotCommand::ready(const std::string& kind) const {
    const float timer = gunTimer();
    const double now = console_->engine().time().time();
    // Without the timer the bot keeps its own clock from its releases.
    auto waited = [&](float interval) { return gunTimer_ ? timer >= interval : now - lastRelease_ >= interval + 0.1; };
    if (kind == "Pistol") return waited(gun_->Pistol_Fire_Rate);
    if (kind == "ShotGun") return waited(gun_->Shotgun_Fire_Rate);
    if (kind == "Rocket") return waited(gun_->Rocket_Fire_Rate);
    if (kind == "Granade") return waited(kGrenadeInterval);
    return true;
}

int BotCommand::cycleIndex(const std::string& kind) const {
    if (kind == "Granade") return -1;
    for (std::size_t i = 0; i < hud_->GunButtons.size(); ++i) {
        const engine::GameObject* b = hud_->GunButtons[i];
        if (!b) continue;
        for (const level::WeaponButton& bk : level::kWeaponButtons) {
            if (b->name() == bk.name && kind == bk.kind) return static_cast<int>(i);
        }
    }
    return kNoButton;
}

engine::GameObject* BotCommand::buttonAt(int index) const {
    if (index == -1) return hud_->GranadeButtons;
    if (index < 0 || index >= static_cast<int>(hud_->GunButtons.size())) return nullptr;
    return hud_->GunButtons[static_cast<std::size_t>(index)];
}

bool BotCommand::buttonEnabled(int index) const {
    const engine::GameObject* b = buttonAt(index);
    const auto* button = b ? b->getComponent<engine::Button>() : nullptr;
    return button && button->interactable;
}

bool BotCommand::switchTo(const std::string& kind) {
    const int target = cycleIndex(kind);
    if (target == kNoButton || !buttonEnabled(target)) return false;
    const int count = static_cast<int>(hud_->GunButtons.size());
    // How many double taps each way: every one steps to the next enabled button, as the HUD does.
    auto taps = [&](bool right) {
        int at = hud_->currentSelectedWeapon;
        for (int n = 1; n <= count + 1; ++n) {
            for (int guard = 0; guard <= count + 1; ++guard) {
                if (right) at = at >= count - 1 || at < -1 ? -1 : at + 1;
                else at = (at < 0 || at > count ? count : at) - 1;
                if (buttonEnabled(at)) break;
            }
            if (at == target) return n;
        }
        return count + 2;
    };
    const int right = taps(true), left = taps(false);
    if (std::min(right, left) > count + 1) return false;
    const bool goRight = right != left ? right < left : std::bernoulli_distribution(0.5)(random_);
    const int key = goRight ? engine::Key::RightArrow : engine::Key::LeftArrow;
    tap(key);
    tap(key);
    if (wanted_ != kind) switchTries_ = 0;
    wanted_ = kind;
    ++switchTries_;
    return true;
}

bool BotCommand::pickTarget(float reach, const Threat*& target, glm::vec3& direction) const {
    const glm::vec3 p = character_->transform().position();
    const float gunHeight = gunObject_->transform().position().y;
    // The nearest living zombies first; three sight lines at most a shot.
    float taken = -1.0f;
    for (int tries = 0; tries < 3; ++tries) {
        const Threat* next = nullptr;
        float nextDistance = std::numeric_limits<float>::max();
        for (const Threat& z : threats_) {
            const float d = glm::length(z.at - flat(p));
            if (d > taken && d < nextDistance) {
                nextDistance = d;
                next = &z;
            }
        }
        if (!next || nextDistance > reach) return false;
        taken = nextDistance;
        if (nextDistance < 1e-3f) continue;
        const glm::vec3 dir = (next->at - flat(p)) / nextDistance;
        const glm::vec3 muzzle{p.x + dir.x * kGunOffset, gunHeight, p.z + dir.z * kGunOffset};
        engine::RaycastHit hit;
        if (!engine::Physics::raycast(muzzle, dir, reach + 2.0f, hit) || !hit.collider) continue;
        if (hit.collider->gameObject().name().find("Zombie") == std::string::npos) continue;
        target = next;
        direction = dir;
        return true;
    }
    return false;
}

bool BotCommand::pickBarrel(glm::vec3& direction, engine::GameObject*& barrel) const {
    const glm::vec3 p = character_->transform().position();
    const float gunHeight = gunObject_->transform().position().y;
    for (engine::GameObject* pool : pools_[kBarrels]) {
        for (std::size_t i = 0; i < pool->transform().childCount(); ++i) {
            engine::GameObject& o = pool->transform().child(i)->gameObject();
            const auto* b = o.getComponent<Barrel>();
            if (!b || !o.activeInHierarchy()) continue;
            const float blast = b->Range;
            const auto* box = o.getComponent<engine::BoxCollider>();
            if (!box || !box->enabled()) continue;   // not solid yet: a shot would pass it by
            const glm::vec3 at = flat(o.transform().position());
            const glm::vec3 centre = at + flat(o.transform().forward()) * 2.0f;
            if (glm::length(centre - flat(p)) < blast + 2.5f || glm::length(at - flat(p)) < blast + 1.0f) continue;
            int caught = 0;
            for (const Threat& z : threats_) {
                if (glm::length(z.at - centre) < blast - 1.0f) ++caught;
            }
            if (caught < 2) continue;
            const float d = glm::length(at - flat(p));
            if (d > 24.0f) continue;
            const glm::vec3 dir = (at - flat(p)) / d;
            const glm::vec3 muzzle{p.x + dir.x * kGunOffset, gunHeight, p.z + dir.z * kGunOffset};
            engine::RaycastHit hit;
            if (!engine::Physics::raycast(muzzle, dir, d + 2.0f, hit) || !hit.collider) continue;
            if (&hit.collider->gameObject() != &o) continue;
            direction = dir;
            barrel = &o;
            return true;
        }
    }
    return false;
}

bool BotCommand::safeToFire(glm::vec3 direction) const {
    // The gun's aiming fan takes barrels for targets: one near the line of fire must lie beyond its blast.
    const glm::vec3 p = flat(character_->transform().position());
    for (engine::GameObject* pool : pools_[kBarrels]) {
        for (std::size_t i = 0; i < pool->transform().childCount(); ++i) {
            const engine::GameObject& o = pool->transform().child(i)->gameObject();
            const auto* b = o.getComponent<Barrel>();
            if (!b || !o.activeInHierarchy()) continue;
            const glm::vec3 to = flat(o.transform().position()) - p;
            const float d = glm::length(to);
            if (d > b->Range + 3.5f) continue;
            if (d < 1e-3f || glm::dot(to / d, direction) > kEdgeOfSight) return false;
        }
    }
    return true;
}

std::string BotCommand::primaryKind(const Threat* target) const {
    const double now = console_->engine().time().time();
    const std::string& current = gun_->weaponType;
    const bool ray = current == "Pistol" || current == "Uzi" || current == "ShotGun";
    if (ray && current != "Pistol" && usable(current) && now - lastSwitch_ < kSwitchHold) return current;
    // Scatter shot for the beasts, whose hit points the pellets take five at a time; rapid fire for the rest.
    const bool beast = target && target->zombie.ai->DamageToDeal == target->zombie.ai->DefaultSPDamage;
    if (beast && usable("ShotGun")) return "ShotGun";
    if (usable("Uzi")) return "Uzi";
    if (usable("ShotGun")) return "ShotGun";
    return "Pistol";
}

bool BotCommand::tactic(std::string& kind, glm::vec3& aim) const {
    const double now = console_->engine().time().time();
    const glm::vec3 p = flat(character_->transform().position());
    float nearest = std::numeric_limits<float>::max();
    for (const Threat& z : threats_) nearest = std::min(nearest, glm::length(z.at - p));
    if (threats_.empty() || nearest < kShotClearance) return false;
    auto cooled = [&](TacticClock c, double wait) { return now - lastTactic_[c] >= wait; };

    // The largest group in a band of distances: its centre and its size.
    auto group = [&](float from, float to, float radius, glm::vec3& centre) {
        int best = 0;
        for (const Threat& a : threats_) {
            const float d = glm::length(a.at - p);
            if (d < from || d > to) continue;
            int n = 0;
            glm::vec3 sum(0.0f);
            for (const Threat& b : threats_) {
                if (glm::length(b.at - a.at) <= radius) {
                    ++n;
                    sum += b.at;
                }
            }
            if (n > best) {
                best = n;
                centre = sum / static_cast<float>(n);
            }
        }
        return best;
    };
    auto placedNear = [&](PoolSlot slot, float within) {
        for (engine::GameObject* pool : pools_[slot]) {
            for (std::size_t i = 0; i < pool->transform().childCount(); ++i) {
                const engine::GameObject& o = pool->transform().child(i)->gameObject();
                if (o.activeInHierarchy() && glm::length(flat(o.transform().position()) - p) < within) return true;
            }
        }
        return false;
    };
    glm::vec3 centre(0.0f);
    // A grenade drops a few units ahead and goes off five seconds later: thrown at a group that is coming,
    // it meets the group while the character runs clear of it. A grenade still on its fuse is enough.
    if (usable("Granade") && ready("Granade") && cooled(kGrenadeClock, 6.0) && !placedNear(kGrenades, 40.0f) &&
        group(5.0f, 14.0f, 4.0f, centre) >= 2) {
        kind = "Granade";
        aim = unit(centre - p, heading_);
        return true;
    }
    if (usable("Rocket") && ready("Rocket") && cooled(kRocketClock, 1.0) &&
        group(gun_->Rocket_Range + 4.0f, 30.0f, 3.5f, centre) >= 2) {
        kind = "Rocket";
        aim = unit(centre - p, heading_);
        return true;
    }
    // A barrier holds back a crowd at hand.
    if (usable("Barrier") && cooled(kBarrierClock, 5.0) && group(kShotClearance, 10.0f, 5.0f, centre) >= 3 &&
        !placedNear(kBarriers, 6.0f)) {
        kind = "Barrier";
        aim = unit(centre - p, heading_);
        return true;
    }
    // Barrels and mines wait in the crowd's way: a barrel for a shot from afar once zombies stand round it,
    // a mine for the first zombie that walks on it. A mine's blast grows with the upgrades beyond what
    // the character can keep clear of, so only small ones are laid.
    if (nearest < 4.0f) return false;
    const int crowd = group(4.0f, 20.0f, 8.0f, centre);
    if (crowd < 2) return false;
    if (usable("Barrel") && gun_->Barrel_Range <= kSafeBlast + 5.0f && cooled(kBarrelClock, 6.0) &&
        !placedNear(kBarrels, gun_->Barrel_Range + 3.0f)) {
        kind = "Barrel";
        aim = unit(centre - p, heading_);
        return true;
    }
    if (usable("Mine") && gun_->Mine_Range <= kSafeBlast && cooled(kMineClock, 5.0) &&
        !placedNear(kMines, gun_->Mine_Range + 2.0f)) {
        kind = "Mine";
        aim = unit(centre - p, heading_);
        return true;
    }
    return false;
}

void BotCommand::startShot(const std::string& kind, engine::GameObject* target, glm::vec3 aim, float tolerance, int hold) {
    shot_ = Shot{};
    shot_.stage = Shot::Turning;
    shot_.kind = kind;
    shot_.target = target;
    shot_.aim = aim;
    shot_.tolerance = tolerance;
    shot_.holdFrames = hold;
}

bool BotCommand::continueShot(glm::vec3& steerTo) {
    if (shot_.stage == Shot::Idle) return false;
    ++shot_.frames;
    const glm::vec3 p = flat(character_->transform().position());
    // Follow the target as it moves; once it is gone, keep the last aim.
    if (shot_.target && shot_.target->activeInHierarchy()) {
        const auto* ai = shot_.target->getComponent<enemyAi>();
        if (!ai || ai->Health > 0.0f) shot_.aim = unit(flat(shot_.target->transform().position()) - p, shot_.aim);
    }
    steerTo = shot_.aim;
    const glm::vec3 facing = flat(character_->transform().forward());
    switch (shot_.stage) {
        case Shot::Turning:
            // The axes of this frame turn the character in its physics step; judge the facing a frame later.
            if ((shot_.frames >= 2 && glm::dot(facing, shot_.aim) >= shot_.tolerance) || shot_.frames >= kAimFrames) {
                setKey(engine::Key::Space, true);
                shot_.stage = shot_.holdFrames > 0 ? Shot::Holding : Shot::Pressed;
                shot_.frames = 0;
            }
            return true;
        case Shot::Pressed:
            // The release fires in this frame's update, after its physics step: the axes keep the aim.
            setKey(engine::Key::Space, false);
            lastRelease_ = console_->engine().time().time();
            shot_.stage = Shot::Idle;
            return true;
        case Shot::Holding: {
            const bool gone = !shot_.target || !shot_.target->activeInHierarchy() ||
                              (shot_.target->getComponent<enemyAi>() &&
                               shot_.target->getComponent<enemyAi>()->Health <= 0.0f);
            // Facing the target walks the character towards it: a burst ends before the crowd is at hand.
            bool pressed = false;
            for (const Threat& z : threats_) pressed = pressed || glm::length(z.at - p) < kBurstClearance;
            if (shot_.frames >= shot_.holdFrames || gone || pressed || gun_->Ammo_Uzi == 0 ||
                gun_->weaponType != shot_.kind) {
                setKey(engine::Key::Space, false);
                lastRelease_ = console_->engine().time().time();
                shot_.stage = Shot::Idle;
                burstRest_ = 6;
            }
            return true;
        }
        case Shot::Idle: break;
    }
    return false;
}

void BotCommand::play() {
    const double now = console_->engine().time().time();
    sense();
    if (burstRest_ > 0) --burstRest_;

    if (now >= giveUp_) {
        // Giving up: no more running and no more shots, only a walk to the nearest zombie.
        feeds_.clear();
        shot_ = Shot{};
        for (int key : std::vector<int>(held_)) setKey(key, false);
        const glm::vec3 p = flat(character_->transform().position());
        const Threat* closest = nullptr;
        for (const Threat& z : threats_) {
            if (!closest || glm::length(z.at - p) < glm::length(closest->at - p)) closest = &z;
        }
        steer(closest && glm::length(closest->at - p) > 1.5f ? unit(closest->at - p, heading_) : glm::vec3(0.0f));
        return;
    }

    float nearest = std::numeric_limits<float>::max();
    {
        const glm::vec3 p = flat(character_->transform().position());
        for (const Threat& z : threats_) nearest = std::min(nearest, glm::length(z.at - p));
    }
    if (pausePlanned_ && now >= pauseAt_ && shot_.stage == Shot::Idle && feeds_.empty() && held_.empty() &&
        nearest > 4.0f) {
        pausePlanned_ = false;
        steer(glm::vec3(0.0f));
        tap(engine::Key::Escape);
        phase_ = Phase::PauseOpening;
        screenFrames_ = 0;
        return;
    }

    glm::vec3 s;
    if (continueShot(s)) {
        steer(s);
        return;
    }
    auto flee = [&] {
        // A new course every other frame is plenty at 0.1 units a frame, and halves the bot's cost.
        if (frames_ % 2 == 0 || glm::dot(flat(character_->transform().forward()), heading_) < 0.5f) chooseHeading();
        steer(heading_);
    };
    if (!feeds_.empty()) {   // a weapon switch under way
        flee();
        return;
    }
    if (!wanted_.empty() && gun_->weaponType == wanted_) {
        wanted_.clear();
        switchTries_ = 0;
        lastSwitch_ = now;
    }

    std::string kind;
    glm::vec3 aim;
    // A kind the arrows failed to reach ten times over is left alone until another is wanted.
    if (tactic(kind, aim) && !(wanted_ == kind && switchTries_ >= 10)) {
        if (gun_->weaponType != kind) {
            switchTo(kind);
            flee();
            return;
        }
        const float tolerance = kind == "Granade" ? kThrowCos : kind == "Rocket" ? kAimCos : kPlaceCos;
        const TacticClock clock = kind == "Granade" ? kGrenadeClock
                                  : kind == "Rocket" ? kRocketClock
                                  : kind == "Barrier" ? kBarrierClock
                                  : kind == "Barrel" ? kBarrelClock
                                                     : kMineClock;
        lastTactic_[clock] = now;
        startShot(kind, nullptr, aim, tolerance, 0);
        continueShot(s);
        steer(s);
        return;
    }

    const std::string& current = gun_->weaponType;
    const bool ray = current == "Pistol" || current == "Uzi" || current == "ShotGun";
    const float ownRange = current == "Uzi" ? gun_->Uzi_Range : current == "ShotGun" ? gun_->Shotgun_Range : gun_->Pistol_Range;
    // The aiming fan reaches half the last loaded range; the weapon's own ray reaches its own range.
    const float reach = std::min(gun_->range * 0.5f, ownRange) - 1.0f;
    const Threat* target = nullptr;
    glm::vec3 dir;
    const bool seen = pickTarget(ray ? reach : std::min(gun_->range * 0.5f, gun_->Pistol_Range) - 1.0f, target, dir);
    const std::string want = primaryKind(seen ? target : nullptr);
    if (current != want && (switchTries_ < 10 || wanted_ != want)) {
        switchTo(want);
        flee();
        return;
    }
    engine::GameObject* barrel = nullptr;
    glm::vec3 barrelDir;
    if (ready(current) && pickBarrel(barrelDir, barrel)) {
        startShot(current, barrel, barrelDir, kAimCos, current == "Uzi" ? 4 : 0);
        continueShot(s);
        steer(s);
        return;
    }
    const float targetDistance = seen ? glm::length(target->at - flat(character_->transform().position())) : 0.0f;
    if (seen && ready(current) && burstRest_ == 0 && safeToFire(dir) && nearest >= kShotClearance &&
        (current != "Uzi" || nearest >= kBurstClearance + 1.0f)) {
        // Hold as long as the gap to the target allows, closing at both speeds.
        const int hold = current == "Uzi"
                             ? std::clamp(static_cast<int>((targetDistance - kBurstClearance) / kClosing), 3, 30)
                             : 0;
        startShot(current, target->zombie.object, dir, kAimCos, hold);
        continueShot(s);
        steer(s);
        return;
    }
    flee();
}

BotCommand::Report BotCommand::report(double wallSeconds) const {
    Report r = record_;
    r.level = options_.level;
    r.seed = options_.seed;
    r.gameSeconds = console_->engine().time().time();
    r.frames = frames_;
    r.realTimeFactor = wallSeconds > 0.0 ? r.gameSeconds / wallSeconds : 0.0;
    r.afterDeath = afterDeathName(options_.afterDeath);
    r.giveUp = giveUp_;
    if (r.ended.empty()) r.ended = "running";
    r.credits = _GLOBAL::GAME_CREDITS;
    r.zombiesKilledBefore = killsBefore_;
    r.zombiesKilledStored = services::PreferenceStore::instance().getInt(services::keys::ZombiesKilled, 0);
    return r;
}

}  // namespace sim

#include "autopilot/Autopilot.h"

#include <stdlib.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>
#include <string>
#include <system_error>

#include <glm/geometric.hpp>

#include "autopilot/Sensing.h"
#include "engine/anim/Animator.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Transform.h"
#include "engine/input/Device.h"
#include "engine/input/Input.h"
#include "engine/ui/Text.h"
#include "frontend/_GLOBAL.h"
#include "level/GameContent.h"
#include "level/hud/GameOverScreen.h"
#include "level/player/MainCharacterController.h"
#include "services/PreferenceKeys.h"
#include "services/PreferenceStore.h"

namespace autopilot {

namespace {

constexpr int kScreenPatience = 600;       // frames a screen may take to answer before the run fails
constexpr double kDeathPatience = 10.0;    // game time from death to the game-over screen, at most [s]
constexpr int kScreenSettle = 3;           // frames of a screen before it is read: it hands the selection
                                           // to its default button one frame after it opens
constexpr double kPauseFrom = 6.0, kPauseTo = 30.0;   // the pause comes between these game times [s]
constexpr float kPauseClearance = 4.0f;    // no pause with a zombie this near [world units]
constexpr float kWalkUpTo = 1.5f;          // giving up, the character walks this near the zombie [world units]
constexpr int kSwitchTries = 10;           // a kind the arrows failed to reach this often is left alone
constexpr float kTurnedAway = 0.5f;        // facing this far from the heading (a cosine), it is chosen afresh
constexpr int kUziBarrelBurst = 4;         // frames of rapid fire at a barrel
constexpr float kFanShort = 1.0f;          // the target stays this far inside the reach of a shot [world units]
constexpr float kBurstRoom = 1.0f;         // a burst starts only with no zombie within its clearance and this [world units]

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

const char* afterDeathName(Autopilot::AfterDeath a) {
    switch (a) {
        case Autopilot::AfterDeath::Restart: return "restart";
        case Autopilot::AfterDeath::Menu: return "menu";
        case Autopilot::AfterDeath::Stop: return "stop";
    }
    return "restart";
}

std::string levelScene(int level) { return "Level" + std::to_string(level); }

/// The number of a level scene ("Level3" gives 3), or 0 for any other name.
int levelNumber(const std::string& scene) {
    if (scene.size() <= 5 || scene.compare(0, 5, "Level") != 0) return 0;
    int n = 0;
    for (std::size_t i = 5; i < scene.size(); ++i) {
        if (scene[i] < '0' || scene[i] > '9' || n > 100000) return 0;
        n = n * 10 + (scene[i] - '0');
    }
    return n;
}

}  // namespace

Autopilot::Autopilot(const Options& options) : options_(options), random_(options.seed) {
    storeFolder_ = makeStoreFolder();
    try {
        start();
    } catch (...) {
        release();
        throw;
    }
}

Autopilot::~Autopilot() { release(); }

void Autopilot::release() {
    unbind();
    // The engine and its scenes go before the store they were given.
    engine_.reset();
    services::PreferenceStore::reset();
    std::error_code ec;
    std::filesystem::remove_all(storeFolder_, ec);
}

void Autopilot::start() {
    services::PreferenceStore::reset(storeFolder_ / "preferences.sqlite3");
    services::PreferenceStore& store = services::PreferenceStore::instance();
    if (options_.storedKills >= 0) store.setInt(services::keys::ZombiesKilled, options_.storedKills);
    if (options_.storedCredits >= 0) store.setInt(services::keys::GameCredits, options_.storedCredits);
    if (options_.settings) options_.settings->save();
    watch_.killsBefore = store.getInt(services::keys::ZombiesKilled, 0);
    // The wallet lives in the process, not in the engine: a run starts from its own store's balance, as
    // the game does when it starts, rather than from whatever an earlier run in this process left.
    _GLOBAL::LOAD_GAME_CREDITS();
    engine_ = std::make_unique<engine::Engine>();
    engine_->log().setEcho(options_.echoLog);
    std::string error;
    const bool installed = options_.contentRoot.empty() ? installGameContent(*engine_, error)
                                                        : installGameContent(*engine_, options_.contentRoot, error);
    if (!installed) engine_->log().error("content: " + error);

    // A desktop without a touch screen: the axes steer like a pad, in any direction. Named here so that
    // the machine's own product name cannot change the run.
    engine::Device& device = engine::Device::get();
    device.setModelName("horde-sim");
    device.setUiMode(engine::UiMode::Television);
    device.resetTelevisionTest();

    engine_->random().setSeed(options_.seed);
    if (options_.prepare) options_.prepare(*engine_);
    LevelBinding::watchScenes(*engine_);
    runLevel_ = options_.level;
    const std::string scene = options_.fromMenu ? std::string("Menu") : levelScene(options_.level);
    engine::AsyncOperation op = engine_->scenes().loadScene(scene, engine::LoadMode::Single);
    if (op.isDone() && !op.ok()) {
        throw std::runtime_error(op.error().empty() ? "scene '" + scene + "' did not load" : op.error());
    }
    if (options_.fromMenu) {
        phase_ = Phase::Menu;
        menu_.begin(1);
    } else {
        bind();
        record_.lives = 1;
    }

    giveUp_ = options_.giveUp;
    // The pause comes early in the first life, at a moment of the seed's choosing.
    pauseAt_ = std::uniform_real_distribution<double>(kPauseFrom, kPauseTo)(random_);
    pausePlanned_ = pauseAt_ < std::min(giveUp_, options_.seconds);
    record_.zombiesKilledBefore = watch_.killsBefore;
}

double Autopilot::now() const { return engine_->time().time() - runStart_; }

void Autopilot::unbind() {
    level_.clear();
    watch_.clear();
    view_.walls.clear();
    view_.threats.clear();
    view_.dangers.clear();
    view_.lures.clear();
    view_.obstacles.clear();
    view_.barrels.clear();
    for (auto& placed : view_.placed) placed.clear();
    fire_.reset();
}

void Autopilot::bind() {
    unbind();
    level_.bind(*engine_, view_.walls);
    view_.threats.reserve(level_.zombies.size());
    // Every list a frame's sensing fills holds at most what the pools hold: taken once here, so play
    // never grows one (a new high count of placed things would otherwise reach for the heap).
    std::size_t placedTotal = 0, lureMost = 0;
    for (std::size_t s = 0; s < static_cast<std::size_t>(Pool::Count); ++s) {
        std::size_t n = 0;
        for (engine::GameObject* pool : level_.pools[static_cast<Pool>(s)]) n += pool->transform().childCount();
        view_.placed[static_cast<Pool>(s)].reserve(n);
        placedTotal += n;
        if (static_cast<Pool>(s) == Pool::Pickups) lureMost = n;
    }
    view_.dangers.reserve(placedTotal);
    view_.obstacles.reserve(placedTotal);
    view_.barrels.reserve(placedTotal);
    view_.lures.reserve(lureMost);
    heading_ = unit(flat(level_.character->transform().forward()), {0.0f, 0.0f, 1.0f});
    watch_.bind(level_, record_);
    wanted_.reset();
    switchTries_ = 0;
    lastSwitch_ = -1e9;
    fire_.clearRest();
}

void Autopilot::followScenes() {
    // Everything held points into the unloaded level; drop it before anything reads it.
    if (level_.levelUnloaded(*engine_)) unbind();
    if (level_.bound() || !level_.sceneLoaded(*engine_)) return;
    if (phase_ == Phase::Menu) {
        const engine::Scene* active = engine_->scenes().activeScene();
        if (menu_.started() && active && levelNumber(active->name()) > 0) startRun(active->name());
        return;
    }
    if (phase_ != Phase::Leaving) return;
    if (engine_->scenes().getSceneByName(levelScene(runLevel_))) {
        bind();
        ++record_.lives;
        phase_ = Phase::Play;
    } else if (engine_->scenes().getSceneByName("Menu")) {
        if (options_.fromMenu && static_cast<int>(record_.runs.size()) < options_.runs) {
            phase_ = Phase::Menu;
            menu_.begin(static_cast<int>(record_.runs.size()) + 1);
            return;
        }
        record_.ended = "menu";
        phase_ = Phase::Done;
    }
}

void Autopilot::startRun(const std::string& scene) {
    runLevel_ = levelNumber(scene);
    bind();
    ++record_.lives;
    runStart_ = engine_->time().time();
    // The tactics' waits are in the run's time, which starts again at 0.
    tactics_ = Tactics{};
    if (!record_.runs.empty()) pausePlanned_ = false;
    runKillsBefore_ = record_.kills;
    runDeathsBefore_ = record_.deaths;
    RunReport::Run run;
    run.level = runLevel_;
    services::PreferenceStore& store = services::PreferenceStore::instance();
    run.costume = store.getInt(services::keys::CurrentCostume, 0);
    run.hair = store.getInt(services::keys::CurrentHair, 0);
    record_.runs.push_back(run);
    runOpen_ = true;
    phase_ = Phase::Play;
}

void Autopilot::fillRun(RunReport::Run& run, const RunReport& from, const char* ended) const {
    run.wave = from.wave;
    run.kills = from.kills - runKillsBefore_;
    run.score = from.score;
    run.deaths = from.deaths - runDeathsBefore_;
    run.ended = ended;
    run.gameSeconds = now();
    run.credits = _GLOBAL::GAME_CREDITS;
}

void Autopilot::endRun(const char* ended) {
    if (!runOpen_) return;
    fillRun(record_.runs.back(), record_, ended);
    runOpen_ = false;
}

bool Autopilot::screenOpen() const {
    // The screen is also active for the level's first frame; only an opening stops game time.
    return level_.screen && level_.screen->activeInHierarchy() && engine_->time().timeScale() == 0.0f;
}

void Autopilot::readScreen(ScreenTexts& out) const {
    out.title = level_.screenBehaviour->Title->text;
    out.score = level_.screenBehaviour->Score->text;
    out.bestCombo = level_.screenBehaviour->HighestCombo->text;
    out.button = level_.screenBehaviour->RestartAndResumeText->text;
    out.leftBy.clear();
}

void Autopilot::step() {
    if (phase_ == Phase::Done) return;
    followScenes();
    if (phase_ == Phase::Done) return;
    const double t = now();

    if (phase_ == Phase::Play) {
        if (!level_.bound()) throw std::runtime_error("the bot lost the level it was playing");
        if (dead()) {
            phase_ = Phase::Dying;
            deathTime_ = t;
            deathAfterGiveUp_ = t >= giveUp_;
            ++record_.deaths;
            controls_.clearQueue();
            fire_.reset();
            controls_.releaseAll();
        } else if (t >= options_.seconds - 1e-9) {
            controls_.releaseAll();
            if (options_.fromMenu) {
                // Back to the menu for the next run, through the pause screen's menu button.
                endRun("time");
                controls_.clearQueue();
                fire_.reset();
                controls_.steer(glm::vec3(0.0f));
                controls_.tap(engine::Key::Escape);
                leaveAtPause_ = true;
                phase_ = Phase::PauseOpening;
                screenFrames_ = 0;
            } else {
                record_.ended = "time";
                phase_ = Phase::Done;
                return;
            }
        }
    }

    switch (phase_) {
        case Phase::Menu:
            controls_.steer(glm::vec3(0.0f));
            menu_.step(*engine_, controls_);
            break;
        case Phase::Play: play(); break;
        case Phase::PauseOpening:
        case Phase::Paused: pauseSteps(); break;
        case Phase::Dying:
        case Phase::GameOver:
        case Phase::Leaving: gameOverSteps(); break;
        case Phase::Done: return;
    }
    if (phase_ == Phase::Done) return;

    controls_.feedNext();
    engine_->frame(frameTime_);
    ++frames_;
    followScenes();
    if (level_.bound()) watch_.observe(level_, now(), dead(), record_);
}

void Autopilot::run() {
    while (!finished()) step();
}

bool Autopilot::dead() const {
    if (!level_.bound()) return false;
    if (level_.animator) return level_.animator->getBool("Dead");
    return level_.controller->Health >= 1.0f;
}

void Autopilot::pauseSteps() {
    controls_.steer(glm::vec3(0.0f));
    if (++screenFrames_ > kScreenPatience) throw std::runtime_error("the pause screen did not open and close");
    if (phase_ == Phase::PauseOpening) {
        if (screenOpen()) {
            phase_ = Phase::Paused;
            screenFrames_ = 0;
        }
        return;
    }
    if (screenFrames_ == kScreenSettle && leaveAtPause_) {
        leaveAtPause_ = false;
        leaveForMenu();
        return;
    }
    if (screenFrames_ == kScreenSettle) {
        readScreen(record_.pause);
        if (std::bernoulli_distribution(0.5)(random_)) {
            controls_.tap(engine::Key::Return);
            record_.pause.leftBy = "submit";
        } else {
            controls_.click(level_.restartButton);
            record_.pause.leftBy = "pointer";
        }
        return;
    }
    if (screenFrames_ > kScreenSettle && controls_.queueEmpty() && !screenOpen()) {
        record_.paused = true;
        phase_ = Phase::Play;
        screenFrames_ = 0;
    }
}

void Autopilot::gameOverSteps() {
    controls_.steer(glm::vec3(0.0f));
    const double t = now();
    if (phase_ == Phase::Dying) {
        if (screenOpen()) {
            phase_ = Phase::GameOver;
            screenFrames_ = 0;
        } else if (t - deathTime_ > kDeathPatience) {
            throw std::runtime_error("no game-over screen " + std::to_string(kDeathPatience) + " s after the death");
        }
        return;
    }
    if (++screenFrames_ > kScreenPatience) throw std::runtime_error("the game-over screen did not let the bot go");
    if (phase_ != Phase::GameOver || screenFrames_ != kScreenSettle) return;

    readScreen(record_.gameOverScreen);
    record_.gameOverSeen = true;
    record_.gameOver = false;
    // The planned end of a run: from the menu it goes back there, otherwise it ends on this screen.
    const bool over = deathAfterGiveUp_ || t >= options_.seconds - 1e-9;
    if (options_.afterDeath == AfterDeath::Stop || (over && !options_.fromMenu)) {
        endRun("gameOver");
        record_.gameOver = true;
        record_.ended = "gameOver";
        phase_ = Phase::Done;
        return;
    }
    const bool toMenu = over || options_.afterDeath == AfterDeath::Menu;
    if (toMenu) endRun("gameOver");
    if (toMenu) {
        record_.gameOverScreen.leftBy = leaveForMenu();
        return;
    }
    const bool submit = std::bernoulli_distribution(0.5)(random_);
    if (submit) controls_.tap(engine::Key::Return);
    else controls_.click(level_.restartButton);
    record_.gameOverScreen.leftBy = submit ? "submit" : "pointer";
    phase_ = Phase::Leaving;
}

const char* Autopilot::leaveForMenu() {
    const bool submit = std::bernoulli_distribution(0.5)(random_);
    if (submit) {
        // The menu button sits to the right of the default one: one step of the selection, then Enter.
        controls_.tap(engine::Key::RightArrow);
        controls_.tap(engine::Key::Return);
    } else {
        controls_.click(level_.menuButton);
    }
    phase_ = Phase::Leaving;
    return submit ? "submit" : "pointer";
}

void Autopilot::switchTo(Weapon kind) {
    if (!controls_.switchTo(kind, level_, random_)) return;
    if (wanted_ != kind) switchTries_ = 0;
    wanted_ = kind;
    ++switchTries_;
}

void Autopilot::play() {
    const double t = now();
    Sensing::sense(level_, watch_.pickups(), view_);
    gun_ = GunState::read(level_);
    fire_.tick();
    const glm::vec3 p = view_.position;

    if (t >= giveUp_) {
        // Giving up: no more running and no more shots, only a walk to the nearest zombie.
        controls_.clearQueue();
        fire_.reset();
        controls_.releaseAll();
        const Threat* closest = nullptr;
        for (const Threat& z : view_.threats) {
            if (!closest || glm::length(z.at - p) < glm::length(closest->at - p)) closest = &z;
        }
        controls_.steer(closest && glm::length(closest->at - p) > kWalkUpTo ? unit(closest->at - p, heading_) : glm::vec3(0.0f));
        return;
    }

    const float nearest = view_.nearestThreat();
    if (pausePlanned_ && t >= pauseAt_ && fire_.idle() && controls_.queueEmpty() && !controls_.anyHeld() &&
        nearest > kPauseClearance) {
        pausePlanned_ = false;
        controls_.steer(glm::vec3(0.0f));
        controls_.tap(engine::Key::Escape);
        phase_ = Phase::PauseOpening;
        screenFrames_ = 0;
        return;
    }

    const auto facing = [&] { return flat(level_.character->transform().forward()); };
    glm::vec3 s;
    auto shoot = [&] {
        fire_.step(view_, gun_, facing(), controls_, s);
        controls_.steer(s);
    };
    if (fire_.step(view_, gun_, facing(), controls_, s)) {
        controls_.steer(s);
        return;
    }
    auto flee = [&] {
        // A new course every other frame is plenty at 0.1 units a frame, and halves the autopilot's cost.
        if (frames_ % 2 == 0 || glm::dot(facing(), heading_) < kTurnedAway) {
            heading_ = steering_.chooseHeading(view_, heading_, random_);
        }
        controls_.steer(heading_);
    };
    if (!controls_.queueEmpty()) {   // a weapon switch under way
        flee();
        return;
    }
    const Weapon current = gun_.current;
    if (wanted_ && current == *wanted_) {
        wanted_.reset();
        switchTries_ = 0;
        lastSwitch_ = t;
    }

    // A kind the arrows failed to reach too often is left alone until another is wanted.
    if (const std::optional<TacticChoice> tactic = tactics_.choose(view_, gun_, heading_, t);
        tactic && !(wanted_ == tactic->kind && switchTries_ >= kSwitchTries)) {
        if (current != tactic->kind) {
            switchTo(tactic->kind);
            flee();
            return;
        }
        tactics_.used(tactic->kind, t);
        fire_.start(tactic->kind, nullptr, tactic->aim, FireControl::tolerance(tactic->kind), 0);
        shoot();
        return;
    }

    const bool ray = firesRays(current);
    const float ownRange = current == Weapon::Uzi || current == Weapon::ShotGun ? gun_.rayRange[current]
                                                                               : gun_.rayRange[Weapon::Pistol];
    // The aiming fan reaches half the last loaded range; the weapon's own ray reaches its own range.
    const float reach = std::min(gun_.aimRange * 0.5f, ownRange) - kFanShort;
    const float gunHeight = level_.gunObject->transform().position().y;
    const Threat* target = nullptr;
    glm::vec3 dir;
    const bool seen = FireControl::pickTarget(
        view_, gunHeight, ray ? reach : std::min(gun_.aimRange * 0.5f, gun_.rayRange[Weapon::Pistol]) - kFanShort,
        target, dir);
    const Weapon want = FireControl::primaryKind(gun_, seen ? target : nullptr, t, lastSwitch_);
    if (current != want && (switchTries_ < kSwitchTries || wanted_ != want)) {
        switchTo(want);
        flee();
        return;
    }
    engine::GameObject* barrel = nullptr;
    glm::vec3 barrelDir;
    if (gun_.ready[current] && FireControl::pickBarrel(view_, gunHeight, barrelDir, barrel)) {
        fire_.start(current, barrel, barrelDir, FireControl::kAimCos, current == Weapon::Uzi ? kUziBarrelBurst : 0);
        shoot();
        return;
    }
    const float targetDistance = seen ? glm::length(target->at - p) : 0.0f;
    if (seen && gun_.ready[current] && fire_.rested() && FireControl::safeToFire(view_, dir) &&
        nearest >= FireControl::kShotClearance &&
        (current != Weapon::Uzi || nearest >= FireControl::kBurstClearance + kBurstRoom)) {
        const int hold = current == Weapon::Uzi ? FireControl::burstFrames(targetDistance) : 0;
        fire_.start(current, target->object, dir, FireControl::kAimCos, hold);
        shoot();
        return;
    }
    flee();
}

RunReport Autopilot::report(double wallSeconds) const {
    RunReport r = record_;
    r.level = runLevel_;
    r.seed = options_.seed;
    r.gameSeconds = engine_->time().time();
    r.fromMenu = options_.fromMenu;
    if (runOpen_ && !r.runs.empty()) fillRun(r.runs.back(), r, "running");
    for (const MenuPilot::Purchase& p : menu_.purchases()) {
        r.purchases.push_back({MenuPilot::kindName(p.kind), p.index, p.price, p.credits, p.beforeRun});
    }
    r.frames = frames_;
    r.realTimeFactor = wallSeconds > 0.0 ? r.gameSeconds / wallSeconds : 0.0;
    r.afterDeath = afterDeathName(options_.afterDeath);
    r.giveUp = giveUp_;
    if (r.ended.empty()) r.ended = "running";
    r.credits = _GLOBAL::GAME_CREDITS;
    r.zombiesKilledBefore = watch_.killsBefore;
    r.zombiesKilledStored = services::PreferenceStore::instance().getInt(services::keys::ZombiesKilled, 0);
    return r;
}

}  // namespace autopilot

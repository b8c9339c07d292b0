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
#include "engine/data/FieldJson.h"
#include "engine/data/TypeInfo.h"
#include "engine/data/Value.h"
#include "engine/input/Device.h"
#include "engine/input/Input.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/RaycastHit.h"
#include "level/LevelTypes.h"
#include "services/PreferenceKeys.h"
#include "services/PreferenceStore.h"

namespace sim {

namespace {

// Policy numbers. The character runs 6 units a second and turns at once, so it can afford to look well
// ahead and to face a zombie for the two frames a shot takes.
constexpr int kHeadings = 24;              // candidate running directions, evenly round the circle
constexpr float kLookAhead = 2.0f;         // how far ahead a candidate is judged [world units]
constexpr float kWallReach = 6.0f;         // walls and cover farther than this do not matter [world units]
constexpr float kBodyRadius = 0.55f;       // the character's capsule, with a little room [world units]
constexpr float kOpenRadius = 17.0f;       // beyond this distance from the centre the arena closes in
constexpr float kAimCos = 0.9990482f;      // cos 2.5 degrees: facing the target closely enough to release
constexpr int kAimFrames = 8;              // release anyway after this many frames of turning
constexpr float kFallbackInterval = 1.6f;  // seconds between shots when the gun's timer cannot be read
constexpr float kGunOffset = 0.75f;        // how far ahead of the character the gun sits [world units]

float readFloat(const engine::FieldInfo& f, const engine::Component& c) {
    return *static_cast<const float*>(f.in(c));
}
int readInt(const engine::FieldInfo& f, const engine::Component& c) { return *static_cast<const int*>(f.in(c)); }

engine::Component& need(engine::GameObject& o, const char* type) {
    engine::Component* c = o.getComponent(type);
    if (!c) throw std::runtime_error(o.path() + " has no " + type + " behaviour");
    return *c;
}

const engine::FieldInfo* field(const engine::Component& c, const char* name, engine::FieldKind kind, bool required) {
    const engine::FieldInfo* f = c.typeInfo().findField(name);
    if (f && f->kind == kind) return f;
    if (!required) return nullptr;
    throw std::runtime_error(c.typeInfo().name + " has no " + engine::fieldKindName(kind) + " field " + name);
}

const engine::OpInfo* operation(const engine::Component& c, const char* name) {
    const engine::OpInfo* op = c.typeInfo().findOp(name);
    if (!op || op->arg != engine::ValueKind::None) {
        throw std::runtime_error(c.typeInfo().name + " has no operation " + name + "() for the fire control");
    }
    return op;
}

glm::vec3 flat(glm::vec3 v) { return {v.x, 0.0f, v.z}; }

std::filesystem::path makeStoreFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "horde-bot-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        throw std::runtime_error("cannot make a temporary folder for the bot's preference store: " +
                                 std::error_code(errno, std::generic_category()).message());
    }
    return pattern;
}

bool parseNumber(const std::string& word, double& out) {
    const char* end = word.data() + word.size();
    auto [ptr, ec] = std::from_chars(word.data(), end, out);
    return ec == std::errc() && ptr == end && std::isfinite(out);
}

bool parseWhole(const std::string& word, std::int64_t& out) {
    const char* end = word.data() + word.size();
    auto [ptr, ec] = std::from_chars(word.data(), end, out);
    return ec == std::errc() && ptr == end;
}

std::string botHelp() {
    return "  horde-sim bot [--level N] [--seconds S] [--seed K]\n"
           "      Plays scene \"Level\"+N (1) for S game seconds (300) or until the character dies, with the\n"
           "      engine's random generator seeded with K (1), at 1/60 s a frame. The autopilot uses only\n"
           "      the movement axes and the fire control's press and release. Prints one JSON line:\n"
           "      level, seed, gameSeconds, frames, wave, kills, score, bestCombo, health, dead,\n"
           "      realTimeFactor (game seconds per wall-clock second). The same N and K give the same run.\n"
           "      The run keeps a preference store of its own in a temporary folder, removed at the end.\n";
}

int botMain(const std::vector<std::string>& args, const SimOptions& sim) {
    BotCommand::Options options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& key = args[i];
        if (i + 1 >= args.size()) {
            std::cerr << "horde-sim bot: " << key << " needs a value (see horde-sim --help)\n";
            return 2;
        }
        const std::string& value = args[++i];
        std::int64_t whole = 0;
        double number = 0.0;
        if (key == "--level" && parseWhole(value, whole) && whole >= 1 && whole <= 9999) {
            options.level = static_cast<int>(whole);
        } else if (key == "--seed" && parseWhole(value, whole) && whole >= 0 &&
                   whole <= std::numeric_limits<std::uint32_t>::max()) {
            options.seed = static_cast<std::uint32_t>(whole);
        } else if (key == "--seconds" && parseNumber(value, number) && number > 0.0 && number <= 1e7) {
            options.seconds = number;
        } else if (key == "--level" || key == "--seed" || key == "--seconds") {
            std::cerr << "horde-sim bot: bad value for " << key << ": " << value
                      << " (level 1..9999, seed 0..4294967295, seconds > 0)\n";
            return 2;
        } else {
            std::cerr << "horde-sim bot: unknown argument " << key << " (see horde-sim --help)\n";
            return 2;
        }
    }
    options.echoLog = sim.verbose;
    BotCommand bot(options);
    const auto started = std::chrono::steady_clock::now();
    bot.run();
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::cout << bot.report(wall).toJson().dump() << std::endl;
    return 0;
}

}  // namespace

const Subcommand& botSubcommand() {
    static const Subcommand command{
        "bot", "[--level N] [--seconds S] [--seed K]",
        "Plays a level with the autopilot and prints how it went as one JSON line.", &botMain, &botHelp};
    return command;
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
    return j;
}

bool BotCommand::loadAnimators(engine::Engine& engine, std::string& error) {
    return engine::loadAnimatorControllers(engine.assets(), engine.assets().contentRoot() / "animators", error);
}

BotCommand::BotCommand(const Options& options) : options_(options) {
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
    console_.reset();
    services::PreferenceStore::reset();
    std::error_code ec;
    std::filesystem::remove_all(storeFolder_, ec);
}

void BotCommand::start() {
    services::PreferenceStore::reset(storeFolder_ / "preferences.sqlite3");
    killsBefore_ = services::PreferenceStore::instance().getInt(services::keys::ZombiesKilled, 0);
    console_ = std::make_unique<ScriptConsole>(options_.echoLog);

    // A desktop without a touch screen: the axes steer like a pad, in any direction. Named here so that
    // the machine's own product name cannot change the run.
    engine::Device& device = engine::Device::get();
    device.setModelName("horde-sim");
    device.setUiMode(engine::UiMode::Television);
    device.resetTelevisionTest();

    const nlohmann::json seeded = console_->run("seed " + std::to_string(options_.seed));
    if (seeded.contains("error")) throw std::runtime_error(seeded["error"].get<std::string>());
    const std::string scene = "Level" + std::to_string(options_.level);
    const nlohmann::json loaded = console_->run("load " + scene);
    if (loaded.contains("error")) throw std::runtime_error(loaded["error"].get<std::string>());
    bind();
}

engine::Engine& BotCommand::engine() { return console_->engine(); }

void BotCommand::bind() {
    character_ = engine::resolvePath("Character");
    if (!character_) throw std::runtime_error("the level has no root object Character");
    controller_ = &need(*character_, "MainCharacterController");
    animator_ = character_->getComponent<engine::Animator>();
    if (character_->transform().childCount() == 0) throw std::runtime_error("Character has no children");
    gunObject_ = &character_->transform().child(0)->gameObject();
    if (gunObject_->name() != "BulletSpawn") throw std::runtime_error("the first child of Character is not BulletSpawn");
    gun_ = &need(*gunObject_, "gunScript");
    engine::GameObject* pool = engine::resolvePath("ZombiePool");
    if (!pool) throw std::runtime_error("the level has no root object ZombiePool");
    spawner_ = &need(*pool, "ZombieSpawner");

    using K = engine::FieldKind;
    playerHealth_ = field(*controller_, "Health", K::Float, true);
    gunTimer_ = field(*gun_, "timer", K::Float, false);
    gunRate_ = field(*gun_, "Pistol_Fire_Rate", K::Float, true);
    gunRange_ = field(*gun_, "range", K::Float, false);
    gunPistolRange_ = field(*gun_, "Pistol_Range", K::Float, false);
    bestCombo_ = field(*gun_, "highestComboSoFar", K::Int, true);
    wave_ = field(*spawner_, "CurrentWave", K::Int, true);
    killed_ = field(*spawner_, "ZombiesKilled", K::Int, true);
    score_ = field(*spawner_, "GAME_SCORE", K::Int, true);
    triggerDown_ = operation(*gun_, "ButtonTriggerDown");
    triggerUp_ = operation(*gun_, "ButtonTriggerUp");

    for (std::size_t i = 0; i < pool->transform().childCount(); ++i) {
        engine::GameObject& z = pool->transform().child(i)->gameObject();
        if (engine::Component* ai = z.getComponent("enemyAi")) zombies_.push_back({&z, ai});
    }
    if (zombies_.empty()) throw std::runtime_error("ZombiePool holds no zombies");
    threats_.reserve(zombies_.size());
    zombieHealth_ = field(*zombies_.front().ai, "Health", K::Float, true);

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
    heading_ = flat(character_->transform().forward());
    if (glm::length(heading_) < 1e-3f) heading_ = {0.0f, 0.0f, 1.0f};
    heading_ = glm::normalize(heading_);
}

bool BotCommand::alive(const Zombie& z) const {
    return z.object->activeInHierarchy() && readFloat(*zombieHealth_, *z.ai) > 0.0f;
}

float BotCommand::gunFloat(const engine::FieldInfo* f, float fallback) const {
    return f ? readFloat(*f, *gun_) : fallback;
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
    return best;
}

void BotCommand::chooseHeading() {
    const glm::vec3 p = flat(character_->transform().position());
    // World positions are worked out through the parents on every read: once a frame is enough.
    threats_.clear();
    for (const Zombie& z : zombies_) {
        if (alive(z)) threats_.push_back(flat(z.object->transform().position()));
    }
    float bestScore = std::numeric_limits<float>::max();
    glm::vec3 best = heading_;
    for (int k = 0; k < kHeadings; ++k) {
        const float a = 6.2831853f * static_cast<float>(k) / kHeadings;
        const glm::vec3 d{std::sin(a), 0.0f, std::cos(a)};
        const float free = freeDistance(p, d, kWallReach);
        float score = free < 0.4f ? 50.0f : std::max(0.0f, 2.5f - free) * 0.4f;
        const glm::vec3 q = p + d * std::min(free, kLookAhead);
        for (const glm::vec3& z : threats_) {
            const glm::vec3 to = z - q;
            score += 1.0f / (glm::dot(to, to) + 0.25f);
        }
        const float out = std::max(0.0f, glm::length(q) - kOpenRadius);
        score += out * out * 0.01f;
        score += (1.0f - glm::dot(d, heading_)) * 0.05f;
        if (score < bestScore) {
            bestScore = score;
            best = d;
        }
    }
    heading_ = best;
}

bool BotCommand::pickTarget(glm::vec3& direction) const {
    const glm::vec3 p = character_->transform().position();
    const float gunHeight = gunObject_->transform().position().y;
    // The aiming fan reaches half the last loaded range; the pistol's ray reaches its own range.
    const float reach = std::min(gunFloat(gunRange_, 2000.0f) * 0.5f, gunFloat(gunPistolRange_, 50.0f)) - 1.0f;
    // The nearest living zombies first; three sight lines at most a shot.
    float taken = -1.0f;
    for (int tries = 0; tries < 3; ++tries) {
        const Zombie* next = nullptr;
        float nextDistance = std::numeric_limits<float>::max();
        for (const Zombie& z : zombies_) {
            if (!alive(z)) continue;
            const float d = glm::length(flat(z.object->transform().position() - p));
            if (d > taken && d < nextDistance) {
                nextDistance = d;
                next = &z;
            }
        }
        if (!next || nextDistance > reach) return false;
        taken = nextDistance;
        const glm::vec3 to = flat(next->object->transform().position() - p);
        if (nextDistance < 1e-3f) continue;
        const glm::vec3 dir = to / nextDistance;
        const glm::vec3 muzzle{p.x + dir.x * kGunOffset, gunHeight, p.z + dir.z * kGunOffset};
        engine::RaycastHit hit;
        if (!engine::Physics::raycast(muzzle, dir, reach + 2.0f, hit) || !hit.collider) continue;
        if (hit.collider->gameObject().name().find("Zombie") == std::string::npos) continue;
        direction = dir;
        return true;
    }
    return false;
}

void BotCommand::press(const engine::OpInfo* op) { op->call(*gun_, engine::Value()); }

void BotCommand::step() {
    engine::Engine& e = engine();
    const double now = e.time().time();
    if (!aiming_ && !dead()) {
        const bool ready = gunTimer_ ? gunFloat(gunTimer_, 0.0f) >= gunFloat(gunRate_, 1.5f)
                                     : now - lastRelease_ >= kFallbackInterval;
        glm::vec3 dir;
        if (ready && pickTarget(dir)) {
            aiming_ = true;
            aimFrames_ = 0;
            aim_ = dir;
            press(triggerDown_);
        }
    }
    glm::vec3 steer = heading_;
    if (aiming_) {
        const glm::vec3 facing = flat(character_->transform().forward());
        glm::vec3 dir;
        // Follow the target as it moves; when it is gone from sight, keep the last aim.
        if (pickTarget(dir)) aim_ = dir;
        if ((aimFrames_ > 0 && glm::dot(facing, aim_) >= kAimCos) || aimFrames_ >= kAimFrames) {
            press(triggerUp_);
            aiming_ = false;
            lastRelease_ = now;
        } else {
            steer = aim_;
            ++aimFrames_;
        }
    }
    if (!aiming_) {
        // A new course every other frame is plenty at 0.1 units a frame, and halves the bot's cost.
        if (frames_ % 2 == 0 || glm::dot(flat(character_->transform().forward()), heading_) < 0.5f) chooseHeading();
        steer = heading_;
    }
    engine::Input& input = engine::Input::get();
    input.setAxis("Horizontal", steer.x);
    input.setAxis("Vertical", steer.z);
    e.frame(console_->frameTime());
    ++frames_;
}

void BotCommand::run() {
    while (!finished()) step();
}

bool BotCommand::dead() const {
    if (animator_) return animator_->getBool("Dead");
    return readFloat(*playerHealth_, *controller_) > 1.0f;
}

bool BotCommand::finished() const {
    return dead() || console_->engine().time().time() >= options_.seconds - 1e-9;
}

BotCommand::Report BotCommand::report(double wallSeconds) const {
    Report r;
    r.level = options_.level;
    r.seed = options_.seed;
    r.gameSeconds = console_->engine().time().time();
    r.frames = frames_;
    r.wave = readInt(*wave_, *spawner_);
    r.kills = readInt(*killed_, *spawner_) - killsBefore_;
    r.score = readInt(*score_, *spawner_);
    r.bestCombo = readInt(*bestCombo_, *gun_);
    r.health = readFloat(*playerHealth_, *controller_);
    r.dead = dead();
    r.realTimeFactor = wallSeconds > 0.0 ? r.gameSeconds / wallSeconds : 0.0;
    return r;
}

}  // namespace sim

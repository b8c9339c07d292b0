// The shipped effects and the player's settings change only how a run looks: the same seed plays the
// same run, kill for kill and step for step, with flashes, screen shake and the safe palette on or off.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "autopilot/Autopilot.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "services/PlayerSettings.h"

namespace {

struct Outcome {
    nlohmann::json report;
    glm::vec3 character{0.0f};
    bool found = false;
};

Outcome play(const services::PlayerSettings& settings) {
    autopilot::Autopilot::Options o;
    o.level = 1;
    o.seed = 5;
    o.seconds = 45.0;
    o.settings = settings;
    autopilot::Autopilot bot(o);
    bot.run();
    Outcome out;
    out.report = bot.report(1.0).toJson();
    out.report.erase("realTimeFactor");
    if (engine::GameObject* c = engine::GameObject::find("Character")) {
        out.character = c->transform().position();
        out.found = true;
    }
    return out;
}

TEST(EffectsLeavePlayAlone, ASeededRunPlaysTheSameWithEverySetting) {
    const Outcome plain = play({});
    ASSERT_TRUE(plain.found);
    ASSERT_GT(plain.report.value("kills", 0), 0) << "the run fights: " << plain.report.dump();
    services::PlayerSettings quiet;
    quiet.flashes = false;
    quiet.screenShake = false;
    quiet.safePalette = true;
    quiet.volume = 20;
    const Outcome other = play(quiet);
    EXPECT_EQ(other.report, plain.report);
    EXPECT_EQ(other.character, plain.character);
}

}  // namespace

#include "level/hud/RunSummary.h"

#include <cmath>
#include <cstdio>

#include "engine/core/GameObject.h"
#include "engine/ui/Text.h"
#include "level/hud/RunStats.h"

void RunSummary::describe(engine::Schema<RunSummary>& s) {
    s.inherit<engine::Behaviour>();
    s.field("Summary", &RunSummary::Summary);
}

namespace {
constexpr std::size_t kLineRoom = 160;   // characters of the summary line
}  // namespace

void RunSummary::onLoad() {
    // The screen opens at the end of a run; its line is written into room taken now.
    if (engine::Text* text = Summary ? Summary->getComponent<engine::Text>() : nullptr) text->text.reserve(kLineRoom);
}

void RunSummary::onEnable() {
    engine::GameObject* hud = engine::GameObject::find("HUD");
    const RunStats* stats = hud ? hud->getComponent<RunStats>() : nullptr;
    engine::Text* text = Summary ? Summary->getComponent<engine::Text>() : nullptr;
    if (!stats || !text) return;
    const int seconds = static_cast<int>(std::floor(stats->secondsSurvived()));
    char line[kLineRoom];
    std::snprintf(line, sizeof line, "WAVE REACHED %d     TIME SURVIVED %d:%02d     KILLS %d     CREDITS EARNED %d",
                  stats->wave(), seconds / 60, seconds % 60, stats->kills(), stats->creditsEarned());
    text->text = line;
}

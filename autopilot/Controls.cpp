/*
 * Turns the autopilot's decisions into engine input along two paths: axes and held keys reach the
 * engine at once, while taps and clicks wait in feeds_ until feedNext takes the oldest. Queued key
 * events also pass through setKey, so held_ covers both paths and releaseAll lets go of a key
 * caught halfway through a tap. switchTo works out the shorter way round the HUD's buttons and
 * queues its arrow key as taps.
 */
#include "autopilot/Controls.h"

#include <algorithm>
#include <stdexcept>

#include "autopilot/LevelBinding.h"
#include "engine/core/GameObject.h"
#include "engine/input/Input.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiInputModule.h"
#include "level/hud/ButtonController.h"

namespace autopilot {

namespace {

constexpr int kPointer = 0;   // the one pointer the autopilot uses

}  // namespace

void Controls::steer(glm::vec3 direction) {
    engine::Input& input = engine::Input::get();
    input.setAxis("Horizontal", direction.x, engine::AxisSource::Pad);
    input.setAxis("Vertical", direction.z, engine::AxisSource::Pad);
}

void Controls::setKey(int key, bool down) {
    engine::Input& input = engine::Input::get();
    // held_ makes repeated calls harmless: a key already down is not pressed again, and one that
    // is not held is not released.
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

// The queue is left alone: a Release still waiting finds its key no longer held and does nothing,
// but a waiting Press puts its key down again.
void Controls::releaseAll() {
    engine::Input& input = engine::Input::get();
    for (int key : held_) input.releaseKey(key);
    held_.clear();
}

void Controls::tap(int key) {
    feeds_.push_back({Feed::Press, key, {}});
    feeds_.push_back({Feed::Release, key, {}});
}

void Controls::click(engine::GameObject* button) {
    const auto* rect = button ? button->getComponent<engine::RectTransform>() : nullptr;
    if (!rect) throw std::runtime_error("the button to press has no RectTransform");
    // The point is fixed at queueing time, so a button that moves before the events are fed is
    // pressed at its old place.
    const glm::vec2 at = rect->canvasRect().center();
    feeds_.push_back({Feed::PointerDown, 0, at});
    feeds_.push_back({Feed::PointerUp, 0, at});
}

void Controls::feedNext() {
    if (feeds_.empty()) return;
    const Feed f = feeds_.front();
    // Taken off before it is fed, so an event that throws is not tried again by the next call.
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

bool Controls::switchTo(Weapon kind, const LevelBinding& level, std::mt19937& random) {
    const int target = level.cycle[kind];
    if (target == LevelBinding::kNoButton || !level.buttonEnabled(target)) return false;
    const int count = static_cast<int>(level.hud->GunButtons.size());
    // How many double taps each way: every one steps to the next enabled button, as the HUD does.
    auto taps = [&](bool right) {
        int at = level.hud->currentSelectedWeapon;
        for (int n = 1; n <= count + 1; ++n) {
            for (int guard = 0; guard <= count + 1; ++guard) {
                // Places run from -1 (grenades) to count - 1 and wrap at both ends. With count 3,
                // all enabled, going from 0 to 2 takes two steps right (1, 2) and two left (-1,
                // 2), a tie; with button 1 disabled, right takes one.
                if (right) at = at >= count - 1 || at < -1 ? -1 : at + 1;
                else at = (at < 0 || at > count ? count : at) - 1;
                if (level.buttonEnabled(at)) break;
            }
            if (at == target) return n;
        }
        // One more than a full circle can take, which marks the target as not reached.
        return count + 2;
    };
    const int right = taps(true), left = taps(false);
    if (std::min(right, left) > count + 1) return false;
    const bool goRight = right != left ? right < left : std::bernoulli_distribution(0.5)(random);
    const int key = goRight ? engine::Key::RightArrow : engine::Key::LeftArrow;
    // One double tap is one step, so a target farther off needs another call once the HUD has
    // moved.
    tap(key);
    tap(key);
    return true;
}

}  // namespace autopilot

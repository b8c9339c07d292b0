/*
 * Feeds from devices and the console wait in queues until beginFrame applies them together; the
 * getters read only what has been applied. Key events keep their order in one queue, while an axis
 * keeps just the newest queued feed per source. When a tap is set, beginFrame first describes the
 * pending input to it and only then applies it. The state and restore pair carries the applied
 * side, not the queues.
 */
#include "engine/input/Input.h"

#include <algorithm>
#include <cmath>

#include "engine/input/Device.h"

namespace engine {

namespace {
bool contains(const std::vector<int>& list, int code) { return std::find(list.begin(), list.end(), code) != list.end(); }
}  // namespace

Input& Input::get() { return Engine::current().system<Input>(); }

const Input::Axis* Input::findAxis(std::string_view name) const {
    for (const Axis& a : axes_) if (a.name == name) return &a;
    return nullptr;
}

// Adds the axis on first use, which may move the others in memory, so the returned reference holds
// only until the next new name.
Input::Axis& Input::axis(std::string_view name) {
    for (Axis& a : axes_) if (a.name == name) return a;
    axes_.emplace_back(std::string(name));
    return axes_.back();
}

float Input::getAxis(std::string_view name) const {
    const Axis* a = findAxis(name);
    if (!a) return 0.0f;
    const Feed& console = a->current[static_cast<int>(AxisSource::Console)];
    // Tests the flag, not the value: a console feed of 0 still holds the axis at 0 while the pad
    // gives 1.
    if (console.fed) return console.value;
    const AxisSource device = Device::DoesNotHaveTouch() ? AxisSource::Pad : AxisSource::Stick;
    return a->current[static_cast<int>(device)].value;
}

float Input::getAxis(std::string_view name, AxisSource source) const {
    const Axis* a = findAxis(name);
    return a ? a->current[static_cast<int>(source)].value : 0.0f;
}

bool Input::getKey(int code) const { return contains(held_, code); }
bool Input::getKeyDown(int code) const { return contains(down_, code); }
bool Input::getKeyUp(int code) const { return contains(up_, code); }

KeySource Input::keySource(int code) const {
    for (const KeyOrigin& o : origins_) if (o.code == code) return o.source;
    return KeySource::Console;
}

void Input::queueFeed(std::string_view name, AxisSource source, Feed feed) {
    Axis& a = axis(name);
    const int s = static_cast<int>(source);
    a.queued[s] = feed;
    a.hasQueued[s] = true;
}

void Input::setAxis(std::string_view name, float value, AxisSource source) {
    // A NaN has no order for std::clamp to work with, and being unequal to itself it would count
    // as a change in beginFrame.
    if (std::isnan(value)) value = 0.0f;
    queueFeed(name, source, Feed{std::clamp(value, -1.0f, 1.0f), true});
}

void Input::clearAxis(std::string_view name, AxisSource source) { queueFeed(name, source, Feed{}); }

void Input::pressKey(int code, KeySource source) { queue_.push_back({code, true, source}); }
void Input::releaseKey(int code, KeySource source) { queue_.push_back({code, false, source}); }

void Input::releaseAll() {
    for (int code : held_) queue_.push_back({code, false, keySource(code)});
    // Keys pressed since the last frame are released too, after their press has been seen.
    for (std::size_t i = 0, n = queue_.size(); i < n; ++i) {
        if (queue_[i].down) queue_.push_back({queue_[i].code, false, queue_[i].source});
    }
    // Console feeds stay in force. Each name already exists, so queueFeed adds no axis and the
    // loop's references stay valid.
    for (Axis& a : axes_) {
        queueFeed(a.name, AxisSource::Pad, Feed{});
        queueFeed(a.name, AxisSource::Stick, Feed{});
    }
}

void Input::noteOrigin(int code, KeySource source) {
    for (KeyOrigin& o : origins_) {
        if (o.code == code) { o.source = source; return; }
    }
    // Grows once per distinct key, so play settles to no allocation.
    origins_.push_back({code, source});
}

Input::State Input::state() const {
    State s;
    s.held = held_;
    s.down = down_;
    s.up = up_;
    for (const KeyOrigin& o : origins_) s.origins.emplace_back(o.code, o.source);
    for (const Axis& a : axes_) {
        for (int k = 0; k < kSources; ++k) {
            if (a.current[k].fed) s.feeds.push_back({a.name, static_cast<AxisSource>(k), a.current[k].value});
        }
    }
    s.lastKind = lastKind_;
    s.deviceUses = deviceUses_;
    return s;
}

void Input::restore(const State& s) {
    queue_.clear();
    down_ = s.down;
    up_ = s.up;
    held_ = s.held;
    origins_.clear();
    for (const auto& [code, source] : s.origins) origins_.push_back({code, source});
    // Every source is blanked first, so an axis missing from the state reads 0 instead of keeping
    // its old value.
    for (Axis& a : axes_) {
        for (int k = 0; k < kSources; ++k) {
            a.current[k] = Feed{};
            a.hasQueued[k] = false;
        }
    }
    for (const State::Feed& f : s.feeds) axis(f.axis).current[static_cast<int>(f.source)] = Feed{f.value, true};
    lastKind_ = s.lastKind;
    deviceUses_ = s.deviceUses;
    immediates_.clear();
}

void Input::beginFrame() {
    // Must run before the queues are applied, since the comparison below needs the values still in
    // force.
    if (tap_) {
        frame_.length = Engine::current().time().unscaledDeltaTime();
        frame_.keys.clear();
        for (const KeyEvent& e : queue_) frame_.keys.push_back({e.code, e.down, e.source});
        frame_.axes.clear();
        for (const Axis& a : axes_) {
            for (int s = 0; s < kSources; ++s) {
                if (!a.hasQueued[s]) continue;
                const Feed& q = a.queued[s];
                const Feed& c = a.current[s];
                // With 0.5 in force, a queued 0.5 is left out, but clearing that feed is reported.
                if (q.fed == c.fed && (!q.fed || q.value == c.value)) continue;   // changes nothing
                frame_.axes.push_back({a.name, static_cast<AxisSource>(s), q.fed, q.value});
            }
        }
        frame_.immediates.swap(immediates_);
        immediates_.clear();
        tap_->inputFrame(frame_);
    }
    down_.clear();
    up_.clear();
    // Events apply in the order fed: a press and release between two frames give both edges in one frame.
    for (const KeyEvent& e : queue_) {
        const auto it = std::find(held_.begin(), held_.end(), e.code);
        if (e.down) {
            // Also skips noteOrigin, so a key held by the keyboard keeps that source when the pad
            // presses it too.
            if (it != held_.end()) continue;   // key repeat
            held_.push_back(e.code);
            // Press, release, press within one frame leaves the key held, with one entry each in
            // down_ and up_.
            if (!contains(down_, e.code)) down_.push_back(e.code);
        } else {
            if (it == held_.end()) continue;
            held_.erase(it);
            if (!contains(up_, e.code)) up_.push_back(e.code);
        }
        noteOrigin(e.code, e.source);
    }
    queue_.clear();
    for (Axis& a : axes_) {
        for (int s = 0; s < kSources; ++s) {
            if (!a.hasQueued[s]) continue;
            // The value then stays in force until its source feeds again or clears it.
            a.current[s] = a.queued[s];
            a.hasQueued[s] = false;
        }
    }
}

}  // namespace engine

#include "engine/anim/Animator.h"

#include <algorithm>
#include <cmath>

#include "engine/anim/AnimationSystem.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/core/TypeInfo.h"

namespace engine {

namespace {
// The name getters return references, so their empty answer has to be an object that outlives the
// call.
const std::string kNoName;

std::string controllerText(const AnimatorController& c) {
    return c.name().empty() ? std::string("its controller") : "controller '" + c.name() + "'";
}

const char* kindName(AnimatorParameterKind k) {
    switch (k) {
        case AnimatorParameterKind::Float: return "float";
        case AnimatorParameterKind::Int: return "int";
        case AnimatorParameterKind::Bool: return "bool";
        case AnimatorParameterKind::Trigger: return "trigger";
    }
    return "?";
}
}  // namespace

// The engine or its animation system may be gone by now, so both lookups allow for null. After an
// onDisable the Animator is already off the list and remove does nothing.
Animator::~Animator() {
    if (Engine* e = Engine::currentOrNull()) {
        if (AnimationSystem* s = e->findSystem<AnimationSystem>()) s->remove(*this);
    }
}

// The operations named here can also be called by animation events, because fireEvents searches
// all components of the object, this one included. An event may therefore call play on the very
// Animator that is stepping.
void Animator::describe(Schema<Animator>& s) {
    s.inherit<Component>();
    s.field("controller", &Animator::controller).field("speed", &Animator::speed)
     .field("unscaledTime", &Animator::unscaledTime).field("keepStateOnDisable", &Animator::keepStateOnDisable);
    s.op("setTrigger", &Animator::setTrigger).op("resetTrigger", &Animator::resetTrigger).op("play", &Animator::play);
}

void Animator::onEnable() { Engine::current().system<AnimationSystem>().add(*this); }

// Clearing bound_ is enough for the reset: the parameter getters then answer with the controller's
// defaults, and the next bind refills params_ and enters the default state.
void Animator::onDisable() {
    if (AnimationSystem* s = Engine::current().findSystem<AnimationSystem>()) s->remove(*this);
    // A pooled object comes back from its defaults, as when it was first made.
    if (!keepStateOnDisable) bound_ = nullptr;
}

bool Animator::bind() {
    if (controller == nullptr) return false;
    if (bound_ == controller) return true;
    if (controller->states().empty()) {
        // Only a controller made in code can be empty; fromJson refuses one.
        if (std::find(warned_.begin(), warned_.end(), "states") == warned_.end()) {
            warned_.emplace_back("states");
            Log::get().warning("Animator on " + gameObject().path() + ": " + controllerText(*controller) + " has no states");
        }
        return false;
    }
    bound_ = controller;
    // The events' receiver list takes its room now, not at a pooled member's first event in play.
    receivers_.reserve(gameObject().components().size());
    params_.clear();
    for (const AnimatorParameter& p : controller->parameters()) params_.push_back({p.defaultFloat, p.defaultInt, p.defaultBool});
    enter(controller->defaultStateIndex(), nullptr);
    return true;
}

// Reads the controller alone, so it works before the first bind; setters bind afterwards and only
// then index params_. triggerToo lets getBool read a trigger, which keeps its flag in the same b
// as a bool.
int Animator::param(std::string_view name, AnimatorParameterKind kind, bool triggerToo) const {
    if (controller == nullptr) {
        if (std::find(warned_.begin(), warned_.end(), "") == warned_.end()) {
            warned_.emplace_back();
            Log::get().warning("Animator on " + gameObject().path() + " has no controller");
        }
        return -1;
    }
    const int i = controller->parameterIndex(name);
    const bool fits = i >= 0 && (controller->parameters()[i].kind == kind ||
                                 (triggerToo && controller->parameters()[i].kind == AnimatorParameterKind::Trigger));
    if (fits) return i;
    // Game code sets parameters every frame; one line per name is enough to find the mistake.
    const std::string key(name);
    if (std::find(warned_.begin(), warned_.end(), key) == warned_.end()) {
        warned_.push_back(key);
        Log::get().warning("Animator on " + gameObject().path() + ": " + controllerText(*controller) + " has no " +
                           kindName(kind) + " parameter \"" + key + "\"");
    }
    return -1;
}

void Animator::setFloat(std::string_view name, float value) {
    const int i = param(name, AnimatorParameterKind::Float);
    // Binding must come before the write: if the next step did it instead, the defaults would
    // replace the value just set.
    if (i >= 0 && bind()) params_[i].f = value;
}

float Animator::getFloat(std::string_view name) const {
    const int i = param(name, AnimatorParameterKind::Float);
    if (i < 0) return 0.0f;
    // A const getter cannot bind, so until something does it answers with the default that bind
    // would store.
    return bound_ == controller ? params_[i].f : controller->parameters()[i].defaultFloat;
}

void Animator::setInteger(std::string_view name, int value) {
    const int i = param(name, AnimatorParameterKind::Int);
    if (i >= 0 && bind()) params_[i].i = value;
}

int Animator::getInteger(std::string_view name) const {
    const int i = param(name, AnimatorParameterKind::Int);
    if (i < 0) return 0;
    return bound_ == controller ? params_[i].i : controller->parameters()[i].defaultInt;
}

void Animator::setBool(std::string_view name, bool value) {
    const int i = param(name, AnimatorParameterKind::Bool);
    if (i >= 0 && bind()) params_[i].b = value;
}

bool Animator::getBool(std::string_view name) const {
    const int i = param(name, AnimatorParameterKind::Bool, true);
    if (i < 0) return false;
    return bound_ == controller ? params_[i].b : controller->parameters()[i].defaultBool;
}

void Animator::setTrigger(const std::string& name) {
    const int i = param(name, AnimatorParameterKind::Trigger);
    // A flag and not a count: two calls before a transition consumes the trigger still allow one
    // transition.
    if (i >= 0 && bind()) params_[i].b = true;
}

void Animator::resetTrigger(const std::string& name) {
    const int i = param(name, AnimatorParameterKind::Trigger);
    if (i >= 0 && bind()) params_[i].b = false;
}

// Playing the current state restarts it. Called from an event, the new entry also ends the step
// under way.
bool Animator::play(const std::string& stateName) {
    if (!bind()) return false;
    const int s = controller->stateIndex(stateName);
    if (s < 0) {
        Log::get().warning("Animator on " + gameObject().path() + ": " + controllerText(*controller) +
                           " has no state \"" + stateName + "\"");
        return false;
    }
    enter(s, nullptr);
    return true;
}

const AnimatorState* Animator::state(int i) const {
    if (controller == nullptr || i < 0 || static_cast<std::size_t>(i) >= controller->states().size()) return nullptr;
    return &controller->states()[i];
}

const std::string& Animator::currentStateName() const {
    if (controller == nullptr) return kNoName;
    // Before binding, the name is that of the state bind would enter.
    const AnimatorState* s = state(bound_ == controller ? state_ : controller->defaultStateIndex());
    return s ? s->name : kNoName;
}

namespace {
// At time 2.5 a looping state gives 0.5 and a non-looping one 1. At exactly 2.0 the looping one is
// back at 0, so it never reaches 1.
float clipPosition(const AnimatorState* s, float t) {
    if (s == nullptr) return 0.0f;
    if (!s->loop) return std::min(t, 1.0f);
    return t - std::floor(t);
}
}  // namespace

float Animator::clipTime() const { return bound_ == controller ? clipPosition(state(state_), time_) : 0.0f; }

float Animator::stateSeconds() const {
    const AnimatorState* s = bound_ == controller ? state(state_) : nullptr;
    return s ? time_ * s->duration : 0.0f;
}

const std::string& Animator::previousStateName() const {
    const AnimatorState* s = fade_ ? state(previous_) : nullptr;
    return s ? s->name : kNoName;
}

float Animator::previousClipTime() const { return fade_ ? clipPosition(state(previous_), previousTime_) : 0.0f; }

float Animator::transitionWeight() const {
    if (!fade_ || fade_->duration <= 0.0f) return 1.0f;
    // With a duration of 0.4 and 0.1 elapsed the current state weighs 0.25, and the previous one
    // the remaining 0.75.
    return std::clamp(fadeElapsed_ / fade_->duration, 0.0f, 1.0f);
}

// The old state and time must be saved before they are overwritten below. Interrupting a fade
// makes the state it was fading to the new previous one, and the older one is dropped at once.
// Without a transition, or with one of no duration, the change is a hard cut.
void Animator::enter(int s, const AnimatorTransition* via) {
    if (via && via->duration > 0.0f) {
        fade_ = via;
        previous_ = state_;
        previousTime_ = time_;
        fadeElapsed_ = 0.0f;
    } else {
        fade_ = nullptr;
        previous_ = -1;
    }
    state_ = s;
    time_ = 0.0f;
    fresh_ = true;
    // Grows even when the same state is entered again, which a comparison of state_ would miss.
    ++entries_;
}

// All conditions must hold, so a transition with an empty list passes and depends on its exit time
// alone.
bool Animator::conditionsHold(const AnimatorTransition& t) const {
    for (const AnimatorCondition& c : t.conditions) {
        const Param& p = params_[c.parameter];
        const bool isInt = controller->parameters()[c.parameter].kind == AnimatorParameterKind::Int;
        const float v = isInt ? static_cast<float>(p.i) : p.f;
        bool ok = false;
        switch (c.mode) {
            case AnimatorConditionMode::Greater: ok = v > c.threshold; break;
            case AnimatorConditionMode::Less: ok = v < c.threshold; break;
            // Equality is tested on the integer value, with the threshold cut towards zero: 2.7
            // compares as 2.
            case AnimatorConditionMode::Equals: ok = p.i == static_cast<int>(c.threshold); break;
            case AnimatorConditionMode::NotEqual: ok = p.i != static_cast<int>(c.threshold); break;
            case AnimatorConditionMode::If: ok = p.b; break;
            case AnimatorConditionMode::IfNot: ok = !p.b; break;
        }
        if (!ok) return false;
    }
    return true;
}

bool Animator::exitTimeAllows(const AnimatorTransition& t, float before, float now) const {
    if (!t.hasExitTime) return true;
    const AnimatorState* s = state(state_);
    // Once reached, the exit stays open, so conditions that come true later can still take it.
    if (!s->loop) return now >= t.exitTime;
    // A looping state offers the exit once a cycle, in the step that passes exitTime + k.
    const float k = std::ceil((fresh_ ? before : std::nextafter(before, INFINITY)) - t.exitTime);
    // With exitTime 0.75, a step from 1.70 to 1.80 gives k = 1 and passes 1.75; the next, from
    // 1.80 to 1.90, gives k = 2 and waits for 2.75. nextafter keeps a step that starts exactly on
    // the exit point from offering it again, while a fresh state may still leave at its very
    // start. The lower bound of 0 makes an exitTime above 1 wait for its first passing.
    return t.exitTime + std::max(k, 0.0f) <= now;
}

// Answers false when an operation switched the object off, changed the state or swapped the
// controller; the caller must then drop the rest of its step.
bool Animator::fireEvents(float before, float now) {
    const AnimatorState* s = state(state_);
    if (s->events.empty()) return true;
    const unsigned entry = entries_;
    const bool fromZero = fresh_;
    // Walk the cycles the step touched, so events come in time order even across several loops.
    const float lastCycle = s->loop ? std::floor(now) : 0.0f;
    // A looping step from 0.9 to 2.1 visits cycles 0, 1 and 2, so an event at 0.5 fires once, at
    // 1.5. A non-looping state has cycle 0 alone, so its events fire once per entry.
    for (float cycle = s->loop ? std::floor(before) : 0.0f; cycle <= lastCycle; cycle += 1.0f) {
        for (const AnimationEvent& ev : s->events) {
            const float at = cycle + ev.time;
            // The end of a step is included and the start is not, so an event exactly on the
            // border of two steps fires in the first one only. The first step of a state includes
            // its start, or events at 0 would be lost.
            const bool passed = (fromZero ? at >= before : at > before) && at <= now;
            if (!passed) continue;
            bool received = false;
            // Copy the list: an operation may add components to the object. The copy keeps its storage
            // between events; an event fired from inside another one's operation gets a list of its own.
            std::vector<Component*> nested;
            std::vector<Component*>& receivers = firing_ ? nested : receivers_;
            // Puts the former value back on every way out, the early return included. When a
            // nested event ends, the flag therefore stays true for the outer one, which is still
            // walking receivers_.
            struct Firing {
                bool& flag;
                bool was;
                explicit Firing(bool& f) : flag(f), was(f) { flag = true; }
                ~Firing() { flag = was; }
            } firing(firing_);
            receivers.clear();
            for (const auto& c : gameObject().components()) receivers.push_back(c.get());
            for (Component* c : receivers) {
                const OpInfo* op = c->typeInfo().findOp(ev.op);
                if (op == nullptr) continue;
                received = true;
                op->call(*c, ev.arg);
                // The operation may have switched the object off or moved the animator to another state.
                if (!isActiveAndEnabled() || entries_ != entry || bound_ != controller) return false;
            }
            // Looked up without building the key: an event nobody receives fires again and again.
            const auto sameKey = [&ev](const std::string& w) {
                // 6 is the length of "event:". Comparing sizes first rules out keys that merely
                // begin alike.
                return w.size() == 6 + ev.op.size() && w.compare(0, 6, "event:") == 0 && w.compare(6, std::string::npos, ev.op) == 0;
            };
            if (!received && std::none_of(warned_.begin(), warned_.end(), sameKey)) {
                warned_.push_back("event:" + ev.op);
                Log::get().warning("Animator on " + gameObject().path() + ": state \"" + s->name + "\" event " + ev.op +
                                   " has no receiver on the object");
            }
        }
    }
    return true;
}

void Animator::step(float dt) {
    // Binding comes before the freeze test, so even a frozen Animator enters its default state.
    if (!bind()) return;
    // A negative speed counts as 0. The test below is written as a negation so that a NaN rate
    // stops there too.
    const float rate = dt * std::max(speed, 0.0f);
    // A frozen animator decides nothing either, so a paused game finds it as it left it.
    if (!(rate > 0.0f)) return;

    const AnimatorState* s = state(state_);
    const float before = time_;
    // time_ counts cycles: 0.02 s at both speeds 1 and a duration of 0.5 adds 0.04.
    time_ += rate * s->speed / s->duration;
    const float now = time_;
    // The previous state keeps playing while it fades out. The fade runs on the Animator's speed
    // but not on the state's, so at speed 2 a fade of 0.4 is over in 0.2 s.
    if (fade_) {
        const AnimatorState* p = state(previous_);
        if (p) previousTime_ += rate * p->speed / p->duration;
        fadeElapsed_ += rate;
    }

    // After such a change before and now describe a state that may no longer be current, so
    // neither transitions nor curves may use them.
    if (!fireEvents(before, now)) return;

    // Ended ahead of the search, so a fade that finishes in this step no longer holds back the
    // next transition.
    if (fade_ && fadeElapsed_ >= fade_->duration) { fade_ = nullptr; previous_ = -1; }
    const AnimatorTransition* fading = fade_;
    if (!fading || fading->canInterrupt) {
        for (const AnimatorTransition& t : controller->transitions()) {
            // Passed over because a transition back into its own state could otherwise restart its
            // fade at each step while its conditions hold.
            if (&t == fading) continue;
            if (t.from == AnimatorTransition::kAnyState) {
                if (t.to == state_ && !t.canTransitionToSelf) continue;
            } else if (t.from != state_) {
                continue;
            }
            if (!exitTimeAllows(t, before, now) || !conditionsHold(t)) continue;
            // Triggers are cleared only once the transition is sure to be taken; one that fails on
            // another condition leaves them set for later candidates.
            for (const AnimatorCondition& c : t.conditions) {
                if (controller->parameters()[c.parameter].kind == AnimatorParameterKind::Trigger) params_[c.parameter].b = false;
            }
            // The curves are applied after entering, so this frame already shows the start of the
            // new state. Returning here leaves fresh_ set, and events at 0 fire in the next step.
            enter(t.to, &t);
            applyCurves();
            return;
        }
    }
    fresh_ = false;
    applyCurves();
}

namespace {

/// The object at a '/'-separated chain of child names below `from`; null when a step is missing.
GameObject* below(GameObject& from, std::string_view path) {
    // An empty path means the object itself. "Arm/Hand" looks for a child Arm and then for Hand
    // below it; among children of the same name the first one wins.
    GameObject* at = &from;
    while (!path.empty() && at != nullptr) {
        const std::size_t slash = path.find('/');
        const std::string_view step = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
        GameObject* next = nullptr;
        const Transform& t = at->transform();
        for (std::size_t i = 0; i < t.childCount() && next == nullptr; ++i) {
            if (t.child(i)->gameObject().name() == step) next = &t.child(i)->gameObject();
        }
        at = next;
    }
    return at;
}

// 0 marks a kind that curves cannot write, so the width test in applyCurve turns it away.
int widthOf(FieldKind k) {
    switch (k) {
        case FieldKind::Float: return 1;
        case FieldKind::Vec2: return 2;
        case FieldKind::Vec3: return 3;
        case FieldKind::Vec4: return 4;
        default: return 0;
    }
}

// The slot must really hold a V, as the cast checks nothing; applyCurve chooses V by the field's
// kind.
template <class V>
void writeIfChanged(void* slot, const V& v) {
    V& field = *static_cast<V*>(slot);
    if (field != v) field = v;
}

}  // namespace

void Animator::applyCurves() {
    const AnimatorState* s = state(state_);
    if (s == nullptr || s->curves.empty()) return;
    const float t = clipTime();
    for (const AnimationCurve& curve : s->curves) applyCurve(curve, t);
}

void Animator::applyCurve(const AnimationCurve& curve, float t) {
    // Object, component and field are looked up afresh each time, so no pointer is kept to
    // something destroyed between steps.
    GameObject* target = below(gameObject(), curve.path);
    if (target == nullptr) {
        curveWarning(curve, "no object at \"" + curve.path + "\"");
        return;
    }
    const glm::vec4 v = curve.sample(t);
    // The transform is written through its setters and not through a raw field. Any field name
    // other than localScale is taken as the position.
    if (curve.component == "Transform") {
        Transform& tr = target->transform();
        const glm::vec3 v3(v);
        if (curve.field == "localScale") {
            if (tr.localScale() != v3) tr.setLocalScale(v3);
        } else if (tr.localPosition() != v3) {
            tr.setLocalPosition(v3);
        }
        return;
    }
    Component* c = target->getComponent(curve.component);
    const FieldInfo* f = c ? c->typeInfo().findField(curve.field) : nullptr;
    if (f == nullptr) {
        curveWarning(curve, c ? "no field " + curve.field + " on " + curve.component : "no " + curve.component + " on " + target->path());
        return;
    }
    // The sample always has four parts, so a mismatch would go unnoticed below and write parts the
    // keys never gave.
    if (widthOf(f->kind) != curve.width) {
        curveWarning(curve, curve.component + "." + curve.field + " is a " + fieldKindName(f->kind) +
                                ", its keys are of width " + std::to_string(curve.width));
        return;
    }
    void* slot = f->in(*c);
    switch (f->kind) {
        case FieldKind::Float: writeIfChanged(slot, v.x); break;
        case FieldKind::Vec2: writeIfChanged(slot, glm::vec2(v)); break;
        case FieldKind::Vec3: writeIfChanged(slot, glm::vec3(v)); break;
        case FieldKind::Vec4: writeIfChanged(slot, v); break;
        default: break;
    }
}

// The key leaves out the state and the fault, so two states with a curve on the same field share
// one line. warned_ is not cleared by rebinding or switching off.
void Animator::curveWarning(const AnimationCurve& curve, const std::string& what) {
    const std::string key = "curve:" + curve.path + ":" + curve.component + "." + curve.field;
    if (std::find(warned_.begin(), warned_.end(), key) != warned_.end()) return;
    warned_.push_back(key);
    Log::get().warning("Animator on " + gameObject().path() + ": curve " + curve.component + "." + curve.field + ": " + what);
}

}  // namespace engine

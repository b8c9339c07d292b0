/*
 * Turns the JSON definition of an animation state machine into a checked AnimatorController, and
 * samples the curves its states hold. Reader wraps one JSON object at a time and writes any
 * complaint, with the path of the value, into the single error string that every nested Reader
 * shares. fromJson builds parameters first, then states, then transitions, because transitions
 * refer to the other two by index and names can only be resolved once those lists exist. The first
 * failure ends the load: the half-built controller is dropped and null is returned. fromFile adds
 * file reading and parsing in front of that, and puts the file name before the message.
 */
#include "engine/anim/AnimatorController.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <initializer_list>

#include <nlohmann/json.hpp>

namespace engine {

using nlohmann::json;

namespace {

// Reads one JSON object, naming the path of every value it complains about ("states[1].duration").
class Reader {
public:
    // Keeps references to the JSON value and to the caller's error string, so both must outlive
    // the Reader. The path is owned, and is empty for the outermost object.
    Reader(const json& j, std::string path, std::string& error) : j_(j), path_(std::move(path)), error_(error) {}

    // Call this before onlyKeys: iterating an array or a plain value there would make it.key()
    // throw, since only object entries have keys.
    bool isObject() {
        if (j_.is_object()) return true;
        return fail(path_, "must be an object");
    }
    /// Refuses any key not in `allowed`.
    bool onlyKeys(std::initializer_list<const char*> allowed) {
        // nlohmann::json keeps object keys sorted, so with several unknown keys the alphabetically
        // first is reported, not the first in the file.
        for (auto it = j_.begin(); it != j_.end(); ++it) {
            bool known = false;
            for (const char* a : allowed) known = known || it.key() == a;
            if (!known) return fail(at(it.key()), "unknown key");
        }
        return true;
    }
    // An optional key passes the typed readers below both when it is absent and when it is valid,
    // so callers ask has() again before they use operator[], which throws on a missing key.
    bool has(const char* key) const { return j_.contains(key); }
    const json& operator[](const char* key) const { return j_.at(key); }
    // Joins path and key with a dot, so "states[1]" and "duration" give "states[1].duration". At
    // the top level the key stands alone, without a leading dot.
    std::string at(const std::string& key) const { return path_.empty() ? key : path_ + "." + key; }

    // When an optional key is absent, `out` keeps what the caller put there; that is how the
    // struct defaults survive. An empty text is refused only for required keys, so an optional one
    // may be present and empty.
    bool string(const char* key, std::string& out, bool required) {
        if (!has(key)) return required ? fail(at(key), "is required") : true;
        if (!j_[key].is_string()) return fail(at(key), "must be a text");
        out = j_[key].get<std::string>();
        if (required && out.empty()) return fail(at(key), "must not be empty");
        return true;
    }
    // The limit `min` is inclusive, and a missing optional key leaves `out` at its default.
    // Callers that need a strict or an upper bound test the result themselves, as for a state's
    // duration (> 0) or a key's time (<= 1).
    bool number(const char* key, float& out, bool required, float min) {
        if (!has(key)) return required ? fail(at(key), "is required") : true;
        if (!j_[key].is_number()) return fail(at(key), "must be a number");
        // The range is checked on the double, before narrowing to float, so rounding cannot bring
        // a value just below the limit up to it.
        const double v = j_[key].get<double>();
        if (!std::isfinite(v) || v < min) return fail(at(key), "must be a number >= " + trimmed(min));
        out = static_cast<float>(v);
        return true;
    }
    bool boolean(const char* key, bool& out) {
        if (!has(key)) return true;
        if (!j_[key].is_boolean()) return fail(at(key), "must be true or false");
        out = j_[key].get<bool>();
        return true;
    }
    // Checks only that the value is a list. Its elements, and whether it may be empty, are left to
    // the caller.
    bool array(const char* key, bool required) {
        if (!has(key)) return required ? fail(at(key), "is required") : true;
        if (!j_[key].is_array()) return fail(at(key), "must be a list");
        return true;
    }
    // Replaces any earlier message and returns false, so a check can report and give up in one
    // return statement.
    bool fail(const std::string& where, const std::string& what) {
        error_ = where.empty() ? what : where + ": " + what;
        return false;
    }

    // Shortens a limit for messages. to_string gives "0.000000"; the zeros go up to the point,
    // leaving "0.", and then the point goes, leaving "0". The point also stops the erasing, so 10
    // stays "10" and does not become "1".
    static std::string trimmed(float v) {
        std::string s = std::to_string(v);
        s.erase(s.find_last_not_of('0') + 1);
        if (!s.empty() && s.back() == '.') s.pop_back();
        return s;
    }

private:
    const json& j_;
    std::string path_;
    std::string& error_;
};

// Builds the path of a list element, counting from 0 as in the JSON: "states" and 1 give
// "states[1]".
std::string item(const std::string& list, std::size_t i) { return list + "[" + std::to_string(i) + "]"; }

// The match is exact, including case. On an unknown text `out` is left alone and no message is
// written; the caller reports it, since it knows the path.
bool parseKind(const std::string& text, AnimatorParameterKind& out) {
    if (text == "float") out = AnimatorParameterKind::Float;
    else if (text == "int") out = AnimatorParameterKind::Int;
    else if (text == "bool") out = AnimatorParameterKind::Bool;
    else if (text == "trigger") out = AnimatorParameterKind::Trigger;
    else return false;
    return true;
}

// Works like parseKind. Whether the mode suits the parameter's kind is decided later, in fromJson.
bool parseMode(const std::string& text, AnimatorConditionMode& out) {
    if (text == "greater") out = AnimatorConditionMode::Greater;
    else if (text == "less") out = AnimatorConditionMode::Less;
    else if (text == "equals") out = AnimatorConditionMode::Equals;
    else if (text == "notEqual") out = AnimatorConditionMode::NotEqual;
    else if (text == "if") out = AnimatorConditionMode::If;
    else if (text == "ifNot") out = AnimatorConditionMode::IfNot;
    else return false;
    return true;
}

/// A key's value: a number or a list of 2 to 4 numbers; sets `width` on the first key and holds the
/// others to it.
bool keyValue(Reader& r, const json& v, glm::vec4& out, int& width, bool first) {
    // Counts the numbers read. Entries of `out` from n onwards keep the caller's value, which is
    // zero for a fresh Key.
    int n = 0;
    if (v.is_number()) {
        out.x = v.get<float>();
        n = 1;
    } else if (v.is_array() && v.size() >= 2 && v.size() <= 4) {
        for (const json& x : v) {
            if (!x.is_number()) return r.fail(r.at("value"), "must hold numbers only");
            // The index stays within the vec4 because the branch admits lists of at most 4
            // elements.
            out[n++] = x.get<float>();
        }
    } else {
        return r.fail(r.at("value"), "must be a number or a list of 2 to 4 numbers");
    }
    // Tested after the conversion to float, so a number that fits a double but is too large for a
    // float is refused too.
    for (int i = 0; i < n; ++i) {
        if (!std::isfinite(out[i])) return r.fail(r.at("value"), "must hold finite numbers");
    }
    // With a first key of [0, 0, 0] the width becomes 3, and a later key of [1, 1] is refused.
    // Equal widths let sample blend two keys entry by entry.
    if (first) width = n;
    else if (n != width) return r.fail(r.at("value"), "has " + std::to_string(n) + " numbers; the first key has " + std::to_string(width));
    return true;
}

bool parseCurve(Reader& r, AnimationCurve& c, std::string& error) {
    // The order of the chain matters: isObject guards onlyKeys, and the required "keys" list must
    // be confirmed before r["keys"] is read below, because reading an absent key throws.
    if (!r.isObject() || !r.onlyKeys({"path", "component", "field", "keys"}) || !r.string("path", c.path, false) ||
        !r.string("component", c.component, true) || !r.string("field", c.field, true) || !r.array("keys", true)) {
        return false;
    }
    const json& keys = r["keys"];
    // array() accepts an empty list, so this check is what gives every loaded curve at least one
    // key.
    if (keys.empty()) return r.fail(r.at("keys"), "must list at least one key");
    for (std::size_t k = 0; k < keys.size(); ++k) {
        // The key gets its own Reader with a longer path, such as "states[0].curves[1].keys[2]",
        // but writes to the same error string.
        Reader kr(keys[k], item(r.at("keys"), k), error);
        AnimationCurve::Key key;
        if (!kr.isObject() || !kr.onlyKeys({"time", "value"}) || !kr.number("time", key.time, true, 0.0f)) return false;
        if (key.time > 1.0f) return kr.fail(kr.at("time"), "must lie in [0, 1] (normalised time)");
        if (!kr.has("value")) return kr.fail(kr.at("value"), "is required");
        if (!keyValue(kr, kr["value"], key.value, c.width, k == 0)) return false;
        // Keys are refused when out of order, not sorted. Equal times are allowed and make a jump:
        // with keys at 0, 0.5 and 0.5, the curve reaches the second key's value at 0.5 and goes on
        // from the third's just after it.
        if (!c.keys.empty() && key.time < c.keys.back().time) return kr.fail(kr.at("time"), "must not be earlier than the key before");
        c.keys.push_back(key);
    }
    // Only Transform fields can be judged here. A curve on another component passes with any field
    // name and any width from 1 to 4.
    if (c.component == "Transform") {
        if (c.field != "localPosition" && c.field != "localScale") {
            return r.fail(r.at("field"), "is \"" + c.field + "\"; a Transform curve drives localPosition or localScale");
        }
        // Position and scale are three-part vectors, so a single number is not spread over the
        // axes: a uniform scale of 2 must be written [2, 2, 2].
        if (c.width != 3) return r.fail(r.at("keys"), "a Transform curve needs 3 numbers in each value");
    }
    return true;
}

}  // namespace

// Finds the first key at or after t and blends from the key before it. For keys 0 -> 0 and 0.5 ->
// 8, t = 0.25 lies halfway, giving 0 + 8 * 0.5 = 4. The search relies on keys sorted by time. A
// curve without keys gives zeros.
glm::vec4 AnimationCurve::sample(float t) const {
    if (keys.empty()) return glm::vec4(0.0f);
    // Written as a negated comparison so that a NaN t also ends here with the first key's value;
    // every comparison with NaN is false.
    if (!(t > keys.front().time)) return keys.front().value;
    for (std::size_t i = 1; i < keys.size(); ++i) {
        const Key& b = keys[i];
        if (t > b.time) continue;
        const Key& a = keys[i - 1];
        const float span = b.time - a.time;
        return span > 0.0f ? a.value + (b.value - a.value) * ((t - a.time) / span) : b.value;
    }
    return keys.back().value;
}

// A linear search that returns the first match. fromJson also uses it to detect duplicates before
// it appends, so names stay unique and an index stands for exactly one parameter.
int AnimatorController::parameterIndex(std::string_view name) const {
    for (std::size_t i = 0; i < parameters_.size(); ++i) if (parameters_[i].name == name) return static_cast<int>(i);
    return -1;
}

// Returns -1 for an unknown name, which equals AnimatorTransition::kAnyState. Code that stores the
// result as a transition's source must therefore rule out the failure first.
int AnimatorController::stateIndex(std::string_view name) const {
    for (std::size_t i = 0; i < states_.size(); ++i) if (states_[i].name == name) return static_cast<int>(i);
    return -1;
}

// Falls back to 0 for an unknown name as well as an empty one. fromJson refuses unknown names, but
// defaultState is a public field and can be changed afterwards.
int AnimatorController::defaultStateIndex() const {
    if (defaultState.empty()) return 0;
    const int i = stateIndex(defaultState);
    return i < 0 ? 0 : i;
}

void AnimatorController::describe(Schema<AnimatorController>& s) {
    s.inherit<Asset>();
    s.field("defaultState", &AnimatorController::defaultState);
}

std::unique_ptr<AnimatorController> AnimatorController::fromJson(const json& j, std::string& error) {
    auto c = std::make_unique<AnimatorController>();
    // The name goes into every message, so the loader only has to add the file.
    std::string name;
    // Read ahead of validation, so that even a complaint about an unknown key can say which
    // controller it concerns. A name that is not a text is skipped here and refused by the proper
    // check further down.
    if (j.is_object() && j.contains("name") && j["name"].is_string()) name = j["name"].get<std::string>();
    const std::string who = name.empty() ? std::string("AnimatorController") : "AnimatorController '" + name + "'";
    // Call this only after a Reader has written its message: it puts the controller's name in
    // front of whatever the error string holds, then returns null.
    auto failed = [&]() -> std::unique_ptr<AnimatorController> { error = who + ": " + error; return nullptr; };

    Reader top(j, "", error);
    if (!top.isObject()) return failed();
    if (!top.onlyKeys({"type", "name", "defaultState", "parameters", "states", "transitions"})) return failed();
    std::string type;
    if (!top.string("type", type, false)) return failed();
    // An absent type is accepted. The has() test is needed because `type` is then still empty and
    // would differ from the expected text.
    if (top.has("type") && type != "AnimatorController") {
        top.fail("type", "is \"" + type + "\", expected \"AnimatorController\"");
        return failed();
    }
    if (!top.string("name", name, false) || !top.string("defaultState", c->defaultState, false)) return failed();
    c->setName(name);

    if (!top.array("parameters", false)) return failed();
    if (top.has("parameters")) {
        const json& list = top["parameters"];
        for (std::size_t i = 0; i < list.size(); ++i) {
            Reader r(list[i], item("parameters", i), error);
            AnimatorParameter p;
            std::string kind;
            if (!r.isObject() || !r.onlyKeys({"name", "type", "default"}) || !r.string("name", p.name, true) ||
                !r.string("type", kind, true)) {
                return failed();
            }
            if (!parseKind(kind, p.kind)) {
                r.fail(r.at("type"), "is \"" + kind + "\", expected float, int, bool or trigger");
                return failed();
            }
            // Conditions find parameters by name, so a second one of the same name could never be
            // reached.
            if (c->parameterIndex(p.name) >= 0) { r.fail(r.at("name"), "\"" + p.name + "\" is defined twice"); return failed(); }
            if (r.has("default")) {
                const json& d = r["default"];
                // The default must match the declared kind. A float parameter accepts 1 as well as
                // 1.5, while an int parameter refuses 1.0, since nlohmann::json treats a number
                // written with a decimal point as floating-point.
                switch (p.kind) {
                    case AnimatorParameterKind::Float:
                        if (!d.is_number()) { r.fail(r.at("default"), "must be a number"); return failed(); }
                        p.defaultFloat = d.get<float>();
                        break;
                    case AnimatorParameterKind::Int:
                        if (!d.is_number_integer()) { r.fail(r.at("default"), "must be a whole number"); return failed(); }
                        p.defaultInt = d.get<int>();
                        break;
                    case AnimatorParameterKind::Bool:
                        if (!d.is_boolean()) { r.fail(r.at("default"), "must be true or false"); return failed(); }
                        p.defaultBool = d.get<bool>();
                        break;
                    case AnimatorParameterKind::Trigger:
                        r.fail(r.at("default"), "a trigger has no default; it starts unset");
                        return failed();
                }
            }
            c->parameters_.push_back(std::move(p));
        }
    }

    if (!top.array("states", true)) return failed();
    const json& states = top["states"];
    if (states.empty()) { top.fail("states", "must list at least one state"); return failed(); }
    for (std::size_t i = 0; i < states.size(); ++i) {
        Reader r(states[i], item("states", i), error);
        AnimatorState s;
        // Absent optional keys keep the defaults of AnimatorState: a duration of 1 second, no
        // loop, speed 1.
        if (!r.isObject() || !r.onlyKeys({"name", "duration", "loop", "speed", "events", "curves"}) ||
            !r.string("name", s.name, true) || !r.number("duration", s.duration, false, 0.0f) ||
            !r.boolean("loop", s.loop) || !r.number("speed", s.speed, false, 0.0f) || !r.array("events", false) ||
            !r.array("curves", false)) {
            return failed();
        }
        // number() lets its limit of 0 through, but a cycle must have a length. A speed of 0
        // remains allowed.
        if (s.duration <= 0.0f) { r.fail(r.at("duration"), "must be greater than 0"); return failed(); }
        // The transition loop compares `from` with this name before it looks up states, so a state
        // called that could never be a source by name.
        if (s.name == kAnyStateName) { r.fail(r.at("name"), "\"any state\" is reserved for transitions"); return failed(); }
        if (c->stateIndex(s.name) >= 0) { r.fail(r.at("name"), "\"" + s.name + "\" is defined twice"); return failed(); }
        if (r.has("events")) {
            const json& events = r["events"];
            for (std::size_t k = 0; k < events.size(); ++k) {
                Reader e(events[k], item(r.at("events"), k), error);
                AnimationEvent ev;
                if (!e.isObject() || !e.onlyKeys({"time", "op", "arg"}) || !e.number("time", ev.time, true, 0.0f) ||
                    !e.string("op", ev.op, true)) {
                    return failed();
                }
                if (ev.time > 1.0f) { e.fail(e.at("time"), "must lie in [0, 1] (normalised time)"); return failed(); }
                if (e.has("arg")) {
                    const json& a = e["arg"];
                    // Integers are tested before numbers in general, because is_number() is true
                    // for both. In the other order 3 would be stored as a double.
                    if (a.is_boolean()) ev.arg = Value(a.get<bool>());
                    else if (a.is_number_integer()) ev.arg = Value(a.get<std::int64_t>());
                    else if (a.is_number()) ev.arg = Value(a.get<double>());
                    else if (a.is_string()) ev.arg = Value(a.get<std::string>());
                    else { e.fail(e.at("arg"), "must be a number, a text or true/false"); return failed(); }
                }
                s.events.push_back(std::move(ev));
            }
            // Events may stand in any order in the file, unlike curve keys. The sort is stable, so
            // events at the same time keep file order: 0.8, 0.2 (a), 0.2 (b) becomes 0.2 (a), 0.2
            // (b), 0.8.
            std::stable_sort(s.events.begin(), s.events.end(),
                             [](const AnimationEvent& a, const AnimationEvent& b) { return a.time < b.time; });
        }
        if (r.has("curves")) {
            const json& curves = r["curves"];
            for (std::size_t k = 0; k < curves.size(); ++k) {
                Reader cr(curves[k], item(r.at("curves"), k), error);
                AnimationCurve curve;
                if (!parseCurve(cr, curve, error)) return failed();
                s.curves.push_back(std::move(curve));
            }
        }
        c->states_.push_back(std::move(s));
    }
    // Checked only after all states are read, since the default may name any of them, including
    // the last.
    if (!c->defaultState.empty() && c->stateIndex(c->defaultState) < 0) {
        top.fail("defaultState", "no state named \"" + c->defaultState + "\"");
        return failed();
    }

    if (!top.array("transitions", false)) return failed();
    // Collected in two lists so that transitions from any state can be put first, while each group
    // keeps its file order.
    std::vector<AnimatorTransition> fromAny, fromStates;
    if (top.has("transitions")) {
        const json& list = top["transitions"];
        for (std::size_t i = 0; i < list.size(); ++i) {
            Reader r(list[i], item("transitions", i), error);
            AnimatorTransition t;
            std::string from, to;
            if (!r.isObject() ||
                !r.onlyKeys({"from", "to", "conditions", "exitTime", "duration", "canInterrupt", "canTransitionToSelf"}) ||
                !r.string("from", from, true) || !r.string("to", to, true) || !r.array("conditions", false) ||
                !r.number("exitTime", t.exitTime, false, 0.0f) || !r.number("duration", t.duration, false, 0.0f) ||
                !r.boolean("canInterrupt", t.canInterrupt) || !r.boolean("canTransitionToSelf", t.canTransitionToSelf)) {
                return failed();
            }
            // Taken from the key's presence, because exitTime has a default of 1 and its value
            // cannot show whether the file gave one.
            t.hasExitTime = r.has("exitTime");
            // The reserved name is handled before the lookup. A failed lookup also yields -1, the
            // value of kAnyState, so without the refusal below a misspelt source would turn into a
            // transition from every state.
            if (from == kAnyStateName) {
                t.from = AnimatorTransition::kAnyState;
            } else if ((t.from = c->stateIndex(from)) < 0) {
                r.fail(r.at("from"), "no state named \"" + from + "\"");
                return failed();
            }
            // "any state" as a destination ends here too, because no state can bear that name.
            if ((t.to = c->stateIndex(to)) < 0) { r.fail(r.at("to"), "no state named \"" + to + "\""); return failed(); }
            // The key's presence is what is refused, so even an explicit false is an error on a
            // transition from a named state.
            if (r.has("canTransitionToSelf") && t.from != AnimatorTransition::kAnyState) {
                r.fail(r.at("canTransitionToSelf"), "only applies to transitions from \"any state\"");
                return failed();
            }
            if (r.has("conditions")) {
                const json& conds = r["conditions"];
                for (std::size_t k = 0; k < conds.size(); ++k) {
                    Reader cr(conds[k], item(r.at("conditions"), k), error);
                    AnimatorCondition cond;
                    std::string param, mode;
                    if (!cr.isObject() || !cr.onlyKeys({"param", "mode", "threshold"}) || !cr.string("param", param, true) ||
                        !cr.string("mode", mode, true)) {
                        return failed();
                    }
                    // An index of -1 must not get past this point; it is used to look up the
                    // parameter's kind a few lines down.
                    if ((cond.parameter = c->parameterIndex(param)) < 0) {
                        cr.fail(cr.at("param"), "no parameter named \"" + param + "\"");
                        return failed();
                    }
                    if (!parseMode(mode, cond.mode)) {
                        cr.fail(cr.at("mode"), "is \"" + mode + "\", expected greater, less, equals, notEqual, if or ifNot");
                        return failed();
                    }
                    const AnimatorParameterKind kind = c->parameters_[cond.parameter].kind;
                    // The checks below leave these pairs: float with greater or less; int with
                    // greater, less, equals or notEqual; bool with if or ifNot; trigger with if.
                    const bool compares = cond.mode != AnimatorConditionMode::If && cond.mode != AnimatorConditionMode::IfNot;
                    const bool numeric = kind == AnimatorParameterKind::Float || kind == AnimatorParameterKind::Int;
                    const bool equality = cond.mode == AnimatorConditionMode::Equals || cond.mode == AnimatorConditionMode::NotEqual;
                    // Must come before the equality check, whose message calls the parameter a
                    // float. That holds only once bools and triggers have been turned away here.
                    if (compares && !numeric) {
                        cr.fail(cr.at("mode"), "\"" + mode + "\" needs a float or int parameter; \"" + param + "\" is not one");
                        return failed();
                    }
                    // Float equality would depend on rounding; the game only compares whole numbers.
                    if (equality && kind != AnimatorParameterKind::Int) {
                        cr.fail(cr.at("mode"), "\"" + mode + "\" needs an int parameter; \"" + param + "\" is a float");
                        return failed();
                    }
                    if (!compares && numeric) {
                        cr.fail(cr.at("mode"), "\"" + mode + "\" needs a bool or trigger parameter; \"" + param + "\" is not one");
                        return failed();
                    }
                    if (cond.mode == AnimatorConditionMode::IfNot && kind == AnimatorParameterKind::Trigger) {
                        cr.fail(cr.at("mode"), "a trigger can only be tested with \"if\"");
                        return failed();
                    }
                    if (compares) {
                        // A lower limit of minus infinity switches the range check off, so
                        // negative thresholds are accepted. The threshold is required for every
                        // comparing mode.
                        if (!cr.number("threshold", cond.threshold, true, -INFINITY)) return failed();
                        // Tested on the JSON value, since cond.threshold is already a float and no
                        // longer shows how the number was written: 2 is accepted, 2.0 is not.
                        if (kind == AnimatorParameterKind::Int && !cr["threshold"].is_number_integer()) {
                            cr.fail(cr.at("threshold"), "must be a whole number for int parameter \"" + param + "\"");
                            return failed();
                        }
                    } else if (cr.has("threshold")) {
                        cr.fail(cr.at("threshold"), "has no meaning for \"" + mode + "\"");
                        return failed();
                    }
                    t.conditions.push_back(cond);
                }
            }
            // Without either, the transition would be taken in every frame.
            if (t.conditions.empty() && !t.hasExitTime) {
                r.fail(r.at("conditions"), "a transition needs conditions or an exitTime");
                return failed();
            }
            (t.from == AnimatorTransition::kAnyState ? fromAny : fromStates).push_back(std::move(t));
        }
    }
    // File order Walk to Run, any state to Die, Run to Walk becomes any state to Die, Walk to Run,
    // Run to Walk. The order decides which transition is tried first.
    c->transitions_ = std::move(fromAny);
    c->transitions_.insert(c->transitions_.end(), fromStates.begin(), fromStates.end());
    return c;
}

std::unique_ptr<AnimatorController> AnimatorController::fromFile(const std::filesystem::path& file, std::string& error) {
    std::ifstream in(file);
    if (!in) { error = file.string() + ": cannot be read"; return nullptr; }
    json j;
    try {
        // Parsing throws on bad input; the catch turns that into the same null and message as
        // every other failure.
        j = json::parse(in);
    } catch (const json::exception& e) {   // a syntax error, or a number beyond the range of a double
        error = file.string() + ": " + e.what();
        return nullptr;
    }
    // Only an absent name is filled in; one of the wrong type is left for fromJson to refuse. The
    // object test comes first because writing a key into a list would throw.
    if (j.is_object() && !j.contains("name")) j["name"] = file.stem().string();
    auto c = fromJson(j, error);
    // Completes the message from the outside in, for example "zombie.json: AnimatorController
    // 'Zombie': states[0].duration: must be greater than 0".
    if (!c) error = file.string() + ": " + error;
    return c;
}

}  // namespace engine

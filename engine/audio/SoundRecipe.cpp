/*
 * Turns the text of a sound recipe into a tree of nodes, then walks that tree once per sample to
 * make a clip's sound. Parser hands out slots for oscillators, filters and bound names as it
 * reads; Run holds the state those slots index, sized from the counts kept beside the tree, so
 * tree and counts must come from the same parse. Phases, filters and noise move on with each
 * evaluation, so samples have to be made in time order. Two walkers share the tree, `sample` in
 * float and `control` in double, each calling the other where a value crosses over.
 */
#include "engine/audio/SoundRecipe.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

#include "engine/audio/AudioClip.h"
#include "engine/core/Text.h"

namespace engine {

namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr float kPeak = 0.8f;
constexpr double kFadeOut = 0.004;   // [s]
constexpr int kMaxSteps = 64;

enum class Op {
    Number, Time, Length, Step, Bound,
    Add, Mul, Sub, Noise, Sine, Saw, Lowpass, Decay, Attack, Fall, Arch, Glide, After, Steps, Pick, Let, Double,
};

// `close` checks the argument counts, except for `let` and `steps`, whose branches in
// Parser::expression read their parts one by one. The 2 of `steps` includes its count, which goes
// into slot and not into kids.
struct OpName { const char* word; Op op; std::size_t minArgs, maxArgs; };
constexpr std::size_t kMany = 64;
constexpr OpName kOps[] = {
    {"+", Op::Add, 1, kMany},      {"*", Op::Mul, 1, kMany},        {"-", Op::Sub, 2, 2},
    {"noise", Op::Noise, 1, 1},    {"sine", Op::Sine, 1, 1},        {"saw", Op::Saw, 1, 1},
    {"lowpass", Op::Lowpass, 2, 2}, {"decay", Op::Decay, 1, 1},     {"attack", Op::Attack, 1, 1},
    {"fall", Op::Fall, 1, 1},      {"arch", Op::Arch, 1, 1},        {"glide", Op::Glide, 3, 3},
    {"after", Op::After, 2, 2},    {"steps", Op::Steps, 2, 2},      {"pick", Op::Pick, 1, kMany},
    {"let", Op::Let, 3, 3},        {"double", Op::Double, 1, 1},
};

}  // namespace

struct SoundRecipe::Node {
    Op op = Op::Number;
    double number = 0.0;
    int slot = -1;             ///< Oscillator, filter or bound name; a step count for `steps`.
    std::vector<Node> kids;
};

namespace {

using Node = SoundRecipe::Node;

// A recursive descent with one word of lookahead: `word` passes white space and peeks, `skip`
// consumes, and an empty word means the end of the text.
class Parser {
public:
    explicit Parser(std::string_view text) : text_(text) {}

    bool parse(Node& root, int& oscillators, int& filters, std::string& error) {
        if (!expression(root, error)) return false;
        if (!word().empty()) return fail("\"" + std::string(word()) + "\" after the end of the recipe", error);
        oscillators = oscillators_;
        filters = filters_;
        return true;
    }

private:
    std::string_view word() {
        while (at_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[at_]))) ++at_;
        if (at_ >= text_.size()) return {};
        if (text_[at_] == '(' || text_[at_] == ')') return text_.substr(at_, 1);
        std::size_t end = at_;
        while (end < text_.size() && !std::isspace(static_cast<unsigned char>(text_[end])) && text_[end] != '(' &&
               text_[end] != ')') {
            ++end;
        }
        return text_.substr(at_, end - at_);
    }
    void skip(std::string_view w) { at_ += w.size(); }

    static bool fail(std::string message, std::string& error) {
        error = "sound recipe: " + std::move(message);
        return false;
    }

    bool expression(Node& node, std::string& error) {
        const std::string_view w = word();
        if (w.empty()) return fail("the recipe ends where a value is due", error);
        if (w == ")") return fail("\")\" where a value is due", error);
        skip(w);
        if (w != "(") return atom(w, node, error);
        const std::string_view name = word();
        const OpName* op = nullptr;
        for (const OpName& o : kOps) {
            if (name == o.word) op = &o;
        }
        if (op == nullptr) return fail("unknown operation " + inQuotes(name), error);
        skip(name);
        node.op = op->op;
        if (op->op == Op::Let) {
            const std::string_view bound = word();
            if (bound.empty() || bound == "(" || bound == ")" || reserved(bound) || std::isdigit(static_cast<unsigned char>(bound[0]))) {
                return fail("let needs a name, not " + inQuotes(bound), error);
            }
            skip(bound);
            // The value is read before the name is pushed, so it sees outer names only. In (let a
            // 1 (let a (+ a 1) a)) the inner value reads slot 0 and the last `a` slot 1, giving 2.
            Node value;
            if (!expression(value, error)) return false;
            node.slot = static_cast<int>(names_.size());
            names_.emplace_back(bound);
            Node body;
            const bool ok = expression(body, error);
            names_.pop_back();
            if (!ok) return false;
            node.kids.push_back(std::move(value));
            node.kids.push_back(std::move(body));
            return close(*op, node, error);
        }
        if (op->op == Op::Steps) {
            const std::string_view count = word();
            int n = 0;
            // Run divides the length by this count and takes n - 1 as the last index, so 0 must
            // not get through.
            if (!parseNumber(count, n) || n < 1 || n > kMaxSteps) {
                return fail("steps needs a count from 1 to " + std::to_string(kMaxSteps) + ", not " + inQuotes(count), error);
            }
            skip(count);
            node.slot = n;
            ++stepDepth_;
            Node body;
            const bool ok = expression(body, error);
            --stepDepth_;
            if (!ok) return false;
            node.kids.push_back(std::move(body));
            return close(*op, node, error);
        }
        if (op->op == Op::Pick && stepDepth_ == 0) return fail("pick outside steps", error);
        // Numbered before the arguments are read: in (sine (* 9 (sine 5))) the outer oscillator
        // gets slot 0 and the inner one slot 1.
        if (op->op == Op::Sine || op->op == Op::Saw) node.slot = oscillators_++;
        if (op->op == Op::Lowpass) node.slot = filters_++;
        while (word() != ")" && !word().empty()) {
            Node kid;
            if (!expression(kid, error)) return false;
            node.kids.push_back(std::move(kid));
        }
        return close(*op, node, error);
    }

    bool close(const OpName& op, Node& node, std::string& error) {
        const std::string_view w = word();
        if (w != ")") return fail(std::string(op.word) + " is not closed", error);
        skip(w);
        if (op.op != Op::Let && op.op != Op::Steps && (node.kids.size() < op.minArgs || node.kids.size() > op.maxArgs)) {
            return fail(std::string(op.word) + " takes " + std::to_string(op.minArgs) +
                            (op.maxArgs == op.minArgs ? "" : op.maxArgs == kMany ? " or more" : " to " + std::to_string(op.maxArgs)) +
                            " values, not " + std::to_string(node.kids.size()),
                        error);
        }
        // The seed has to be a literal, since it is fixed here and Run never evaluates the kid;
        // the floor test refuses 1.5.
        if (op.op == Op::Noise) {
            std::uint32_t seed = 0;
            if (node.kids[0].op != Op::Number || node.kids[0].number != std::floor(node.kids[0].number) ||
                node.kids[0].number < 0.0 || node.kids[0].number > 4294967295.0) {
                return fail("noise needs a whole seed from 0", error);
            }
            seed = static_cast<std::uint32_t>(node.kids[0].number);
            // A seed above 2147483647 turns negative here, and Run's cast back to unsigned
            // restores it: 4294967295 is held as -1.
            node.slot = static_cast<int>(seed);
        }
        return true;
    }

    static bool reserved(std::string_view w) { return w == "t" || w == "length" || w == "step"; }

    bool atom(std::string_view w, Node& node, std::string& error) {
        if (parseNumber(w, node.number)) {
            node.op = Op::Number;
            return true;
        }
        if (w == "t") { node.op = Op::Time; return true; }
        if (w == "length") { node.op = Op::Length; return true; }
        if (w == "step") {
            if (stepDepth_ == 0) return fail("step outside steps", error);
            node.op = Op::Step;
            return true;
        }
        // From the innermost name outwards, so an inner `let` hides an outer one of the same name.
        for (std::size_t i = names_.size(); i-- > 0;) {
            if (names_[i] == w) {
                node.op = Op::Bound;
                node.slot = static_cast<int>(i);
                return true;
            }
        }
        return fail("unknown word " + inQuotes(w), error);
    }

    std::string_view text_;
    std::size_t at_ = 0;
    std::vector<std::string> names_;
    int stepDepth_ = 0;
    int oscillators_ = 0, filters_ = 0;
};

// One synthesis: the time, and the state of every oscillator, filter and generator the recipe uses.
class Run {
public:
    Run(int rate, double length, int oscillators, int filters)
        : rate_(rate), length_(length), phase_(static_cast<std::size_t>(oscillators), 0.0),
          filtered_(static_cast<std::size_t>(filters), 0.0f) {}

    // To be called once per sample with rising t; a second call for the same t would still advance
    // the oscillators.
    float at(const Node& root, double t) {
        t_ = t;
        bool present = true;
        const float v = sample(root, present);
        return present ? v : 0.0f;
    }

private:
    // A sample: single precision, as the sounds were first written; `present` turns false for a term
    // that has not begun.
    float sample(const Node& n, bool& present) {
        switch (n.op) {
        case Op::Number: return static_cast<float>(n.number);
        case Op::Bound: return bound_[static_cast<std::size_t>(n.slot)];
        case Op::Add: {
            float sum = 0.0f;
            bool any = false;
            for (const Node& k : n.kids) {
                bool here = true;
                const float v = sample(k, here);
                if (!here) continue;
                sum = any ? sum + v : v;
                any = true;
            }
            present = any;
            return sum;
        }
        case Op::Mul: {
            float product = sample(n.kids[0], present);
            for (std::size_t i = 1; i < n.kids.size(); ++i) product = product * sample(n.kids[i], present);
            return product;
        }
        case Op::Sub: {
            // A statement of its own fixes the order: C++ may evaluate the two sides of a minus
            // either way round, and with a shared noise seed it matters who draws first.
            const float a = sample(n.kids[0], present);
            return a - sample(n.kids[1], present);
        }
        case Op::Noise: return noise(static_cast<std::uint32_t>(n.slot));
        // The phase moves before it is read: at 12000 Hz and a rate of 48000 the first four phases
        // are 0.25, 0.5, 0.75 and 0, so the sine starts at 1.
        case Op::Sine: return static_cast<float>(std::sin(kTwoPi * advance(n)));
        case Op::Saw: return static_cast<float>(2.0 * advance(n) - 1.0);
        case Op::Lowpass: {
            const double cut = control(n.kids[0]);
            const float x = sample(n.kids[1], present);
            // The share of the gap to x that is closed in one sample: CUT 1000 at rate 48000 gives
            // 1 - e^-0.131, about 0.123.
            const auto a = static_cast<float>(1.0 - std::exp(-kTwoPi * cut / rate_));
            float& y = filtered_[static_cast<std::size_t>(n.slot)];
            y += a * (x - y);
            return y;
        }
        case Op::Decay: return static_cast<float>(std::exp(-t_ / control(n.kids[0])));
        case Op::Attack: {
            const double rise = control(n.kids[0]);
            // Comparing first means a RISE of 0 yields 1 without dividing.
            return t_ >= rise ? 1.0f : static_cast<float>(t_ / rise);
        }
        case Op::Fall: return static_cast<float>(std::max(0.0, 1.0 - t_ / control(n.kids[0])));
        case Op::After: {
            const double from = t_ - control(n.kids[0]);
            // Returning before x is sampled leaves its oscillators, filters and noise untouched
            // until the delay is over.
            if (from < 0.0) {
                present = false;
                return 0.0f;
            }
            const double saved = t_;
            // With DELAY 0.1 at t 0.15, x sees 0.05; t_ is put back afterwards for the terms that
            // follow.
            t_ = from;
            const float v = sample(n.kids[1], present);
            t_ = saved;
            return v;
        }
        case Op::Steps: {
            const double savedT = t_, savedStep = step_;
            const int savedIndex = index_;
            // The whole sound's length is cut, even inside another `steps` or an `after`. Length 1
            // and N 4 make steps of 0.25, so t 0.6 gives index 2 and a local t of 0.1. The min
            // guards against rounding past the last step. Phases and filters run on across steps.
            step_ = length_ / static_cast<double>(n.slot);
            index_ = std::min(n.slot - 1, static_cast<int>(t_ / step_));
            t_ = t_ - index_ * step_;
            const float v = sample(n.kids[0], present);
            t_ = savedT;
            step_ = savedStep;
            index_ = savedIndex;
            return v;
        }
        case Op::Pick: return sample(picked(n), present);
        case Op::Let: {
            if (bound_.size() <= static_cast<std::size_t>(n.slot)) bound_.resize(static_cast<std::size_t>(n.slot) + 1);
            // C++17 evaluates the right side first, so a nested `let` may grow bound_ before the
            // left side indexes it.
            bound_[static_cast<std::size_t>(n.slot)] = sample(n.kids[0], present);
            return sample(n.kids[1], present);
        }
        // `control` must keep a case for each operation passed on as itself: its default calls
        // `sample`, and the two would otherwise recurse without end.
        case Op::Time: case Op::Length: case Op::Step: case Op::Arch: case Op::Glide: case Op::Double:
            return static_cast<float>(control(n.op == Op::Double ? n.kids[0] : n));
        }
        return 0.0f;
    }

    // A control value: double precision; the samples it reads are widened.
    double control(const Node& n) {
        switch (n.op) {
        case Op::Number: return n.number;
        case Op::Time: return t_;
        case Op::Length: return length_;
        case Op::Step: return step_;
        case Op::Add: {
            double sum = control(n.kids[0]);
            for (std::size_t i = 1; i < n.kids.size(); ++i) sum = sum + control(n.kids[i]);
            return sum;
        }
        case Op::Mul: {
            double product = control(n.kids[0]);
            for (std::size_t i = 1; i < n.kids.size(); ++i) product = product * control(n.kids[i]);
            return product;
        }
        case Op::Sub: {
            const double a = control(n.kids[0]);
            return a - control(n.kids[1]);
        }
        case Op::Arch: {
            const double over = control(n.kids[0]);
            return t_ < over ? std::sin(kTwoPi * 0.5 * t_ / over) : 0.0;
        }
        case Op::Glide: {
            const double from = control(n.kids[0]), to = control(n.kids[1]), over = control(n.kids[2]);
            // From 160 to 55 over 0.12, t 0.06 gives 160 - 105 * 0.5 = 107.5; the min holds TO
            // afterwards.
            return from + (to - from) * std::min(1.0, t_ / over);
        }
        case Op::Pick: return control(picked(n));
        case Op::Double: return control(n.kids[0]);
        // What has no case above is sampled in float. A term that has not begun counts as 0 here,
        // where a sum of samples would leave it out.
        default: {
            bool present = true;
            const float v = sample(n, present);
            return present ? static_cast<double>(v) : 0.0;
        }
        }
    }

    const Node& picked(const Node& n) const {
        // A step beyond the values repeats the last: in (steps 4 (pick a b)), steps 1 to 3,
        // counted from 0, give b.
        return n.kids[std::min(static_cast<std::size_t>(std::max(index_, 0)), n.kids.size() - 1)];
    }

    // The phase after one more sample at `hz`, without a jump when the frequency changes.
    double advance(const Node& n) {
        // The reference stays valid through the `control` call below, which may advance other
        // oscillators, because phase_ is never resized after construction.
        double& phase = phase_[static_cast<std::size_t>(n.slot)];
        phase = std::fmod(phase + control(n.kids[0]) / rate_, 1.0);
        return phase;
    }

    // Noise of its own, apart from the game's generator: making the sounds never moves a seeded run.
    float noise(std::uint32_t seed) {
        auto found = std::find_if(noise_.begin(), noise_.end(), [&](const auto& g) { return g.first == seed; });
        if (found == noise_.end()) {
            // An xorshift state of 0 would stay 0 for good, so seed 0 starts from 1.
            noise_.emplace_back(seed, seed ? seed : 1u);
            found = noise_.end() - 1;
        }
        std::uint32_t& s = found->second;
        // From state 1 the three shifts give 8193, 8193 and 270369, which the return maps to about
        // -0.99987.
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        return static_cast<float>(s) / 2147483648.0f - 1.0f;
    }

    int rate_;
    double length_;
    double t_ = 0.0, step_ = 0.0;
    int index_ = 0;
    std::vector<double> phase_;
    std::vector<float> filtered_;
    std::vector<float> bound_;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> noise_;   ///< Seed, state.
};

}  // namespace

// Defaulted here, where Node is complete: unique_ptr needs the full type to delete the tree.
SoundRecipe::SoundRecipe() = default;
SoundRecipe::~SoundRecipe() = default;
SoundRecipe::SoundRecipe(SoundRecipe&&) noexcept = default;
SoundRecipe& SoundRecipe::operator=(SoundRecipe&&) noexcept = default;

// The new tree is built aside, so a malformed text leaves the previous recipe as it was, tree and
// counts alike.
bool SoundRecipe::parse(std::string_view text, std::string& error) {
    auto root = std::make_unique<Node>();
    int oscillators = 0, filters = 0;
    if (!Parser(text).parse(*root, oscillators, filters, error)) return false;
    root_ = std::move(root);
    oscillators_ = oscillators;
    filters_ = filters;
    return true;
}

std::vector<float> SoundRecipe::synthesise(double seconds, int rate) const {
    if (!root_ || rate <= 0 || !(seconds > 0.0) || !std::isfinite(seconds)) return {};
    std::vector<float> out(static_cast<std::size_t>(std::max(1.0, std::round(seconds * rate))), 0.0f);
    // The length is retaken from the sample count, so `length` and `steps` fit what is really
    // made: 0.0001 s at 8000 rounds to one sample, 0.000125 s long.
    Run run(rate, static_cast<double>(out.size()) / rate, oscillators_, filters_);
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = run.at(*root_, static_cast<double>(i) / rate);

    float peak = 0.0f;
    for (float v : out) peak = std::max(peak, std::fabs(v));
    const float gain = peak > 0.0f ? kPeak / peak : 0.0f;
    // 176 samples at 44100, or the whole sound if that is shorter. The last sample has fromEnd 0
    // and ends at 0; the one before it is scaled by 1/176.
    const auto fade = std::min(out.size(), static_cast<std::size_t>(kFadeOut * rate));
    for (std::size_t i = 0; i < out.size(); ++i) {
        float v = out[i] * gain;
        const std::size_t fromEnd = out.size() - 1 - i;
        if (fromEnd < fade) v *= static_cast<float>(fromEnd) / static_cast<float>(fade);
        out[i] = v;
    }
    return out;
}

bool SoundRecipe::bake(AudioClip& clip, int rate, std::string& error) {
    const std::string name = inQuotes(clip.name());
    if (clip.recipe.empty()) {
        error = "audio clip " + name + " has no recipe";
        return false;
    }
    if (!(clip.length > 0.0f) || rate <= 0) {
        error = "audio clip " + name + " needs a length and a rate to bake its recipe";
        return false;
    }
    SoundRecipe recipe;
    if (!recipe.parse(clip.recipe, error)) {
        error = "audio clip " + name + ": " + error;
        return false;
    }
    // The clip is written only here, once the checks and the parse have passed.
    clip.setSamples(recipe.synthesise(clip.length, rate), rate);
    return true;
}

}  // namespace engine

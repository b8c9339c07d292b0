#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class AudioClip;

// The sound language of clip recipes: one expression that gives each sample from the time since the
// sound began, written with parentheses around each operation and its arguments:
//
//   (+ (* (lowpass 3500 (noise 11)) (decay 0.035) 1.4)
//      (* (sine (glide 160 55 0.12)) (decay 0.07) 0.9))
//
// The result is scaled to peak at 0.8 and faded to silence over its last 4 ms, so nothing clicks; the
// same recipe, length and rate always give the same samples. Samples are single precision; frequencies,
// cut-offs, times and what they are made of ("control" values) are double precision, as are the
// operations written inside them and inside `double`. Names: `t` (seconds since the start, or since an
// `after` or a step began), `length` (the sound's length [s]), `step` (the length of a step [s]), and
// the names `let` binds. Operations:
//
//   (+ a b ...) (* a b ...) (- a b)  from left to right; a term of + that has not begun (an `after`
//                                    before its time) is left out
//   (noise SEED)                     white noise in [-1, 1]; the uses of one seed draw in turn from one
//                                    generator, in the order they are written
//   (sine HZ) (saw HZ)               an oscillator of its own for each use, its phase continuous while HZ
//                                    changes [HZ control]
//   (lowpass CUT x)                  a one-pole low pass of x at CUT [Hz, control], its own for each use
//   (decay TAU)                      e^(-t / TAU)                     [TAU control, s]
//   (attack RISE)                    rises from 0 to 1 over RISE, then 1  [s]
//   (fall OVER)                      falls from 1 to 0 over OVER, then 0  [s]
//   (arch OVER)                      sin(pi t / OVER) until OVER, then 0 (a control value)
//   (glide FROM TO OVER)             FROM to TO in a straight line over OVER, then TO (a control value)
//   (after DELAY x)                  x from DELAY on, with t counted from there
//   (steps N x)                      the length cut into N equal steps: x with t counted from the step's
//                                    start; (pick a b ...) gives the current step's value
//   (let NAME value x)               x, with NAME the value, drawn once a sample
//   (double x)                       x worked out in double precision, then taken as a sample
//
// A parsed recipe is immutable; `synthesise` keeps its oscillators, filters and generators per call.
class SoundRecipe {
public:
    SoundRecipe();
    ~SoundRecipe();
    SoundRecipe(SoundRecipe&&) noexcept;
    SoundRecipe& operator=(SoundRecipe&&) noexcept;

    /// Reads `text`; false with a message naming the word at fault when it is malformed.
    bool parse(std::string_view text, std::string& error);
    /// `seconds` of sound [> 0] at `rate` [Hz, > 0]; empty when either is not, or nothing is parsed.
    std::vector<float> synthesise(double seconds, int rate) const;

    /// Gives the clip samples from its recipe at `rate` [Hz, > 0], for the clip's own length. False with a
    /// message naming the clip when it has no recipe, no length, or a malformed recipe; the clip is then
    /// unchanged.
    static bool bake(AudioClip& clip, int rate, std::string& error);

    struct Node;

private:
    std::unique_ptr<Node> root_;
    int oscillators_ = 0, filters_ = 0;
};

}  // namespace engine

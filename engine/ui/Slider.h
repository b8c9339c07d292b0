#pragma once
#include "engine/core/Event.h"
#include "engine/ui/Selectable.h"

namespace engine {

// A value between `minValue` and `maxValue` shown as a filled bar (the combo meter). The value is always
// kept inside the range, also when the range changes; with `wholeNumbers` it is rounded. Every change of
// the value runs `onValueChanged` (its bindings carry their own arguments).
class Slider : public Selectable {
    HORDE_TYPE(Slider)
public:
    bool wholeNumbers = false;     ///< Rounds the value to integers. Level data.
    Event onValueChanged;          ///< Run after each change of the value. Level data.

    float minValue() const { return min_; }
    float maxValue() const { return max_; }
    float value() const { return value_; }
    /// Sets the bounds (either order) and clamps the value into them.
    void setRange(float min, float max);
    void setMinValue(float min) { setRange(min, max_); }
    void setMaxValue(float max) { setRange(min_, max); }
    /// Clamps (a NaN becomes the minimum) and, when the value changes, runs `onValueChanged`.
    void setValue(float v);
    /// The same without running the event.
    void setValueWithoutNotify(float v);
    /// The value as a fraction of the range [0..1]; 0 for an empty range.
    float normalizedValue() const;
    void setNormalizedValue(float t);

    static void describe(Schema<Slider>& s);

protected:
    void onLoad() override;

private:
    float clampToRange(float v) const;
    bool assign(float v);

    float min_ = 0.0f;
    float max_ = 1.0f;
    float value_ = 0.0f;
};

}  // namespace engine

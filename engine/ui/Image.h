#pragma once
#include <glm/vec4.hpp>

#include "engine/core/Component.h"
#include "engine/render/Sprite.h"

namespace engine {

// A sprite (or a plain colour) filling the object's RectTransform. A filled image shows only the part
// `fillAmount` of itself: a bar cut along x or y, or a pie cut around the centre (health bars, timers).
class Image : public Component {
    HORDE_TYPE(Image)
public:
    enum class Type : int { Simple, Filled };
    enum class FillMethod : int { Horizontal, Vertical, Radial360 };

    Sprite* sprite = nullptr;                       ///< Borrowed; null draws the colour alone. Level data.
    glm::vec4 color{1.0f};                          ///< Tint, RGBA [0..1]. Level data.
    Type type = Type::Simple;                       ///< Level data.
    FillMethod fillMethod = FillMethod::Horizontal; ///< Level data.
    /// Where the fill starts. Horizontal: 0 left, 1 right; vertical: 0 bottom, 1 top; radial: 0 bottom,
    /// 1 right, 2 top, 3 left. Level data.
    int fillOrigin = 0;
    bool fillClockwise = true;                      ///< Direction of a pie fill. Level data.

    /// The shown part [0..1]; a value outside (level data, say) reads clamped, a NaN as 0.
    float fillAmount() const;
    void setFillAmount(float amount);

    static void describe(Schema<Image>& s);

private:
    float fillAmount_ = 1.0f;
};

}  // namespace engine

#pragma once
#include <string>

#include <glm/vec4.hpp>

#include "engine/core/Component.h"

namespace engine {

// A line or block of text laid out in the object's RectTransform (scores, prices, messages).
class Text : public Component {
    HORDE_TYPE(Text)
public:
    enum class Alignment : int {
        UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight, LowerLeft, LowerCenter, LowerRight
    };

    std::string text;                              ///< UTF-8; "\n" breaks the line. Level data.
    int fontSize = 24;                             ///< [canvas units, > 0]. Level data.
    glm::vec4 color{0.0f, 0.0f, 0.0f, 1.0f};       ///< RGBA [0..1]. Level data.
    Alignment alignment = Alignment::UpperLeft;    ///< Where the text sits in its rect. Level data.

    static void describe(Schema<Text>& s);
};

}  // namespace engine

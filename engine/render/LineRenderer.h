#pragma once
#include <cstddef>
#include <vector>

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/render/Gradient.h"
#include "engine/render/Renderer.h"

namespace engine {

// A polyline through its positions, drawn as a camera-facing strip of `width` (the gun's shot lines).
// Colour runs along the line from `startColor` to `endColor`, or follows `colorGradient` when one is
// set. Shown while the component is enabled.
class LineRenderer : public Renderer {
    HORDE_TYPE(LineRenderer)
public:
    static constexpr int kMaxPositions = 65536;   ///< Upper limit of the position count.

    std::vector<glm::vec3> positions;         ///< The points in order. Level data.
    glm::vec4 startColor{1.0f};               ///< RGBA [0..1] at the first point. Level data.
    glm::vec4 endColor{1.0f};                 ///< RGBA [0..1] at the last point. Level data.
    Gradient* colorGradient = nullptr;        ///< Borrowed; overrides the two colours when set.
    float width = 0.1f;                       ///< [world units, >= 0]. Level data.
    bool useWorldSpace = true;                ///< Points are world positions; else in the object's space.

    int positionCount() const { return static_cast<int>(positions.size()); }
    /// Resizes the point list [0..kMaxPositions, clamped]; kept points stay, new ones are at the origin.
    void setPositionCount(int n);
    /// Sets point i; an index outside [0, positionCount) is logged with the object's path and ignored.
    bool setPosition(int i, glm::vec3 p);
    /// Point i, or the origin outside [0, positionCount).
    glm::vec3 getPosition(int i) const;
    /// Point i in world space, whatever `useWorldSpace` says.
    glm::vec3 worldPosition(int i) const;

    /// The colour at `t` along the line [0 = first point .. 1 = last point].
    glm::vec4 colorAt(float t) const;
    void setColors(glm::vec4 start, glm::vec4 end) { startColor = start; endColor = end; colorGradient = nullptr; }

    static void describe(Schema<LineRenderer>& s);
};

}  // namespace engine

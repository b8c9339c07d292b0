#pragma once
#include <cstddef>
#include <cstdint>

#include "engine/render/RenderBackend.h"

namespace engine {

// A backend that draws nothing and counts what a real one would have drawn, so headless runs can tell
// that frames happen and what they hold.
class NullRenderBackend : public RenderBackend {
public:
    struct FrameCounts {
        std::size_t cameras = 0;     ///< Active, enabled cameras.
        std::size_t meshes = 0;      ///< Mesh renderers with a mesh.
        std::size_t lines = 0;       ///< Line renderers with at least two points.
        std::size_t particles = 0;   ///< Live particles over every system.
    };

    const char* name() const override { return "null"; }
    void drawFrame(const RenderSystem& scene) override;

    std::uint64_t framesDrawn() const { return frames_; }
    const FrameCounts& lastFrame() const { return last_; }

private:
    std::uint64_t frames_ = 0;
    FrameCounts last_;
};

}  // namespace engine

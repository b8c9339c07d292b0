#pragma once
#include <string>

#include "engine/render/GlProgram.h"
#include "engine/render/UiDrawList.h"

namespace engine {

class OverlaySource;
struct GlFrame;

// The layer over the scene (the UI): the overlay source's triangles in screen pixels, in its batches of one
// texture, blended over everything. Private to the GL backend. Owns its program and buffers; the context
// must be current whenever it is used or destroyed.
class GlOverlayPass {
public:
    GlOverlayPass() = default;
    ~GlOverlayPass();
    GlOverlayPass(const GlOverlayPass&) = delete;
    GlOverlayPass& operator=(const GlOverlayPass&) = delete;

    /// Builds the program and buffers; false with the reason.
    bool build(std::string& error);
    /// Draws what `overlay` builds for a `w` x `h` pixel viewport.
    void draw(OverlaySource& overlay, int w, int h, GlFrame& frame);

private:
    GlProgram program_;
    unsigned int vao_ = 0, vbo_ = 0, ibo_ = 0;
    UiDrawList list_;
};

}  // namespace engine

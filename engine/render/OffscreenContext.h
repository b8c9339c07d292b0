#pragma once
#include <memory>
#include <string>

#include "engine/render/RgbaImage.h"

namespace engine {

// An OpenGL 3.3 core context without a visible window, drawing into a framebuffer of its own: what
// horde-sim, the render tests and the benchmarks draw with. It takes SDL's video driver from
// SDL_VIDEODRIVER and uses "offscreen" (EGL, no display needed) when that is unset; a hidden window of
// that driver carries the context. Owns its window, context and framebuffer. GL objects made while it is
// current (a backend's) must be freed before it goes, with it current.
class OffscreenContext {
public:
    /// A context of `width` x `height` pixels [1..8192], current and with its framebuffer bound; null
    /// with the reason when SDL, the driver or GL 3.3 is not available.
    static std::unique_ptr<OffscreenContext> create(int width, int height, std::string& error);
    ~OffscreenContext();
    OffscreenContext(const OffscreenContext&) = delete;
    OffscreenContext& operator=(const OffscreenContext&) = delete;

    int width() const { return width_; }
    int height() const { return height_; }
    /// Makes the context current and binds its framebuffer and viewport.
    void makeCurrent();
    /// A new framebuffer size [1..8192]; false with the reason, keeping the old one.
    bool resize(int width, int height, std::string& error);
    /// Waits until the GPU has finished everything drawn so far (for timing a frame).
    void finish();
    /// Waits for the drawing to finish and reads the framebuffer back, top row first.
    RgbaImage readPixels();
    /// The GL renderer and version, for reports ("llvmpipe (LLVM 15.0.6, 256 bits) | 4.5 (Core Profile) ...").
    std::string description() const;

private:
    struct Impl;
    explicit OffscreenContext(std::unique_ptr<Impl> impl);
    bool makeFramebuffer(int width, int height, std::string& error);

    std::unique_ptr<Impl> impl_;
    int width_ = 0;
    int height_ = 0;
};

}  // namespace engine

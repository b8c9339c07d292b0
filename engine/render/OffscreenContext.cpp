/*
 * Sets up an OpenGL 3.3 core context on a hidden SDL window and gives it a framebuffer made of
 * renderbuffers, which can be resized and read back into an image. `create` starts SDL video, then
 * makes the window, the context and the framebuffer in that order, since each needs the one
 * before. The handles sit in `Impl`, whose destructor undoes however many of those steps
 * succeeded. The methods that issue GL calls make the context current first, so another context
 * may be in use between calls.
 */
#include "engine/render/OffscreenContext.h"

#include <epoxy/gl.h>
#include <SDL.h>

#include <cstdlib>
#include <cstring>

namespace engine {

namespace {
// Upper limit of each side, checked by both `create` and `resize` before any GL storage is
// requested.
constexpr int kMaxSide = 8192;
}

// Holds the handles, where null or 0 means not made yet. This lets `create` return early at any
// step and leave the cleanup to the destructor.
struct OffscreenContext::Impl {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    GLuint framebuffer = 0;
    GLuint color = 0;
    GLuint depth = 0;
    bool videoUp = false;

    // Needs the owning context to be current. Zeroing the names afterwards makes a second call
    // harmless.
    void freeFramebuffer() {
        if (framebuffer) glDeleteFramebuffers(1, &framebuffer);
        if (color) glDeleteRenderbuffers(1, &color);
        if (depth) glDeleteRenderbuffers(1, &depth);
        framebuffer = color = depth = 0;
    }

    // Tears down in reverse order of creation: GL objects go while their context is current, the
    // context before its window, and the video subsystem last. An instance without a context skips
    // the GL part entirely.
    ~Impl() {
        if (context) {
            SDL_GL_MakeCurrent(window, context);
            freeFramebuffer();
            SDL_GL_MakeCurrent(window, nullptr);
            SDL_GL_DeleteContext(context);
        }
        if (window) SDL_DestroyWindow(window);
        if (videoUp) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
};

OffscreenContext::OffscreenContext(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

// Defined here because `unique_ptr` needs the complete `Impl` to delete it, and the header only
// declares that type.
OffscreenContext::~OffscreenContext() = default;

std::unique_ptr<OffscreenContext> OffscreenContext::create(int width, int height, std::string& error) {
    if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide) {
        error = "offscreen context: size " + std::to_string(width) + " x " + std::to_string(height) +
                " outside [1, " + std::to_string(kMaxSide) + "]";
        return nullptr;
    }
    auto impl = std::make_unique<Impl>();
    // The environment's choice wins (a display under Xvfb, say); without one, draw through EGL alone.
    if (!SDL_WasInit(SDL_INIT_VIDEO) && std::getenv("SDL_VIDEODRIVER") == nullptr) {
        // The hint has to be set before the video subsystem starts, because that is when SDL picks
        // its driver. If video is already running, its driver is kept.
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    }
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error = std::string("offscreen context: SDL video did not start: ") + SDL_GetError();
        return nullptr;
    }
    // Set only after a successful start, so the destructor's quit matches exactly one init. SDL
    // counts these, so other users of video keep it running.
    impl->videoUp = true;
    // SDL reads these attributes when it creates the window and the context, so they must come
    // first. A single buffer is enough, as drawing goes to the separate framebuffer and nothing
    // here swaps the window.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 0);
    // The 16 x 16 size has no bearing on the image; the window only carries the context.
    impl->window = SDL_CreateWindow("horde offscreen", 0, 0, 16, 16, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!impl->window) {
        error = std::string("offscreen context: no window from video driver ") +
                (SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "(none)") + ": " + SDL_GetError();
        return nullptr;
    }
    impl->context = SDL_GL_CreateContext(impl->window);
    if (!impl->context) {
        error = std::string("offscreen context: no OpenGL 3.3 core context: ") + SDL_GetError();
        return nullptr;
    }
    // The version comes back as ten times the major plus the minor, so 3.3 is 33, and 45 splits
    // into 4 and 5 for the message. The query needs a current context, which SDL_GL_CreateContext
    // has just provided.
    if (epoxy_gl_version() < 33) {
        error = "offscreen context: OpenGL " + std::to_string(epoxy_gl_version() / 10) + "." +
                std::to_string(epoxy_gl_version() % 10) + " is below 3.3";
        return nullptr;
    }
    // From here the new object owns `impl`, so a failing framebuffer still releases the context,
    // window and video through its destructor.
    std::unique_ptr<OffscreenContext> ctx(new OffscreenContext(std::move(impl)));
    if (!ctx->makeFramebuffer(width, height, error)) return nullptr;
    return ctx;
}

// Builds and checks the new framebuffer before touching the old one, then swaps the names in. On
// success the new framebuffer is bound with a viewport covering it; on failure the stored size and
// names stay as they were.
bool OffscreenContext::makeFramebuffer(int width, int height, std::string& error) {
    SDL_GL_MakeCurrent(impl_->window, impl_->context);
    Impl fresh;   // built aside, so a failure keeps the old framebuffer
    glGenFramebuffers(1, &fresh.framebuffer);
    glGenRenderbuffers(1, &fresh.color);
    glGenRenderbuffers(1, &fresh.depth);
    glBindRenderbuffer(GL_RENDERBUFFER, fresh.color);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    glBindRenderbuffer(GL_RENDERBUFFER, fresh.depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
    glBindFramebuffer(GL_FRAMEBUFFER, fresh.framebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, fresh.color);
    // One renderbuffer serves both depth and stencil, matching its packed 24 + 8 bit format.
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, fresh.depth);
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        error = "offscreen context: framebuffer of " + std::to_string(width) + " x " + std::to_string(height) +
                " incomplete (status " + std::to_string(status) + ")";
        // `fresh` has no context of its own, so its destructor would not free these names; they
        // must be deleted by hand here.
        fresh.freeFramebuffer();
        // Deleting the bound framebuffer resets the binding to 0, so the previous one is bound
        // again. During `create` there is none yet, and this binds 0.
        glBindFramebuffer(GL_FRAMEBUFFER, impl_->framebuffer);
        return false;
    }
    // Safe for the binding: the new framebuffer is the bound one, so deleting the old names leaves
    // it in place.
    impl_->freeFramebuffer();
    impl_->framebuffer = fresh.framebuffer;
    impl_->color = fresh.color;
    impl_->depth = fresh.depth;
    fresh.framebuffer = fresh.color = fresh.depth = 0;
    width_ = width;
    height_ = height;
    glViewport(0, 0, width_, height_);
    return true;
}

void OffscreenContext::makeCurrent() {
    SDL_GL_MakeCurrent(impl_->window, impl_->context);
    glBindFramebuffer(GL_FRAMEBUFFER, impl_->framebuffer);
    glViewport(0, 0, width_, height_);
}

bool OffscreenContext::resize(int width, int height, std::string& error) {
    if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide) {
        error = "offscreen context: size " + std::to_string(width) + " x " + std::to_string(height) +
                " outside [1, " + std::to_string(kMaxSide) + "]";
        return false;
    }
    // An unchanged size returns early without any GL call, so the context is not made current on
    // this path.
    if (width == width_ && height == height_) return true;
    return makeFramebuffer(width, height, error);
}

void OffscreenContext::finish() {
    SDL_GL_MakeCurrent(impl_->window, impl_->context);
    glFinish();
}

RgbaImage OffscreenContext::readPixels() {
    makeCurrent();
    RgbaImage image;
    image.width = width_;
    image.height = height_;
    // Four bytes per pixel, widened to size_t before multiplying; a 100 pixel wide image has rows
    // of 400 bytes.
    const std::size_t row = static_cast<std::size_t>(width_) * 4u;
    std::vector<std::uint8_t> bottomFirst(row * static_cast<std::size_t>(height_));
    // Rows must be packed tightly to fit the buffer. Under an alignment of 8, a 3 pixel row of 12
    // bytes would be padded to 16.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, bottomFirst.data());
    image.pixels.resize(bottomFirst.size());
    // GL returns the bottom row first, so the rows are copied in reverse: with a height of 3,
    // output row 0 comes from source row 2.
    for (int y = 0; y < height_; ++y) {
        std::memcpy(image.pixels.data() + static_cast<std::size_t>(y) * row,
                    bottomFirst.data() + static_cast<std::size_t>(height_ - 1 - y) * row, row);
    }
    return image;
}

std::string OffscreenContext::description() const {
    SDL_GL_MakeCurrent(impl_->window, impl_->context);
    // glGetString can return null, which would be undefined behaviour in the string constructor,
    // hence the "?" fallback below.
    const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    return std::string(renderer ? renderer : "?") + " | " + (version ? version : "?");
}

}  // namespace engine

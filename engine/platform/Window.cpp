/*
 * Brings up SDL video, a window and its GL context in that order, and keeps all three in one
 * `Impl` that releases them in reverse. The size, mode and vsync calls go to SDL through that
 * state. A screenshot reads the back buffer, turns it into an upright opaque picture and encodes
 * that as PNG. Frames have to be read before `swap`, since the back buffer's contents are
 * undefined afterwards.
 */
#include "engine/platform/Window.h"

#include <algorithm>
#include <stdexcept>

#include <SDL.h>
#include <epoxy/gl.h>
#include <stb_image_write.h>

namespace engine {

struct Window::Impl {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    bool videoHeld = false;
    bool vsync = false;

    // The context goes before its window, and the window before the subsystem. The checks matter
    // when the constructor throws part-way: `~Window` does not run then, but the finished `impl_`
    // member is still destroyed and frees only what was made.
    ~Impl() {
        if (context) SDL_GL_DeleteContext(context);
        if (window) SDL_DestroyWindow(window);
        if (videoHeld) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
};

namespace {
// SDL's message is copied into the exception before unwinding reaches `~Impl`, whose own SDL calls
// could replace it.
[[noreturn]] void fail(const std::string& what) { throw std::runtime_error(what + ": " + SDL_GetError()); }
}  // namespace

Window::Window(const Options& options) : impl_(std::make_unique<Impl>()) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) fail("cannot start SDL video");
    impl_->videoHeld = true;

    // These have to be set before `SDL_CreateWindow`, because the window's pixel format is chosen
    // from them.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);

    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    // Each side falls back on its own: 0 x 600 opens as 1280 x 600.
    const int w = options.width > 0 ? options.width : 1280;
    const int h = options.height > 0 ? options.height : 720;
    impl_->window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, flags);
    if (!impl_->window) fail("cannot open the window");
    impl_->context = SDL_GL_CreateContext(impl_->window);
    if (!impl_->context) fail("cannot make an OpenGL 3.3 core context");
    if (SDL_GL_MakeCurrent(impl_->window, impl_->context) != 0) fail("cannot make the OpenGL context current");
    setVsync(false);
}

Window::~Window() = default;

glm::ivec2 Window::size() const {
    int w = 0, h = 0;
    SDL_GetWindowSize(impl_->window, &w, &h);
    return {w, h};
}

glm::ivec2 Window::drawableSize() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(impl_->window, &w, &h);
    return {w, h};
}

// SDL's desktop full-screen flag contains this bit, so the test holds for that mode too.
bool Window::isFullscreen() const { return (SDL_GetWindowFlags(impl_->window) & SDL_WINDOW_FULLSCREEN) != 0; }

void Window::toggleFullscreen() {
    SDL_SetWindowFullscreen(impl_->window, isFullscreen() ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
}

bool Window::setVsync(bool on) {
    if (SDL_GL_SetSwapInterval(on ? 1 : 0) != 0) {
        // After a refusal, records the interval really in force rather than the one asked for.
        impl_->vsync = SDL_GL_GetSwapInterval() != 0;
        return false;
    }
    impl_->vsync = on;
    return true;
}

bool Window::vsync() const { return impl_->vsync; }

int Window::refreshRate() const {
    const int display = SDL_GetWindowDisplayIndex(impl_->window);
    SDL_DisplayMode mode;
    if (display < 0 || SDL_GetCurrentDisplayMode(display, &mode) != 0) return 0;
    return mode.refresh_rate;
}

void Window::swap() { SDL_GL_SwapWindow(impl_->window); }

std::vector<std::uint8_t> Window::readPixels(glm::ivec2& sizeOut) const {
    sizeOut = drawableSize();
    const int w = sizeOut.x, h = sizeOut.y;
    std::vector<std::uint8_t> bottomUp(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
    if (bottomUp.empty()) return bottomUp;
    // The renderer may have left its own framebuffer bound; the picture is the window's back buffer.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    // Rows are packed without padding, as the row arithmetic below and the PNG stride expect.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
    // GL counts rows from the bottom; images count them from the top.
    std::vector<std::uint8_t> topDown(bottomUp.size());
    const std::size_t row = static_cast<std::size_t>(w) * 4;
    for (int y = 0; y < h; ++y) {
        // With h = 3, y = 0 takes GL row 2 and y = 2 takes GL row 0.
        std::copy_n(bottomUp.begin() + static_cast<std::ptrdiff_t>(row * static_cast<std::size_t>(h - 1 - y)), row,
                    topDown.begin() + static_cast<std::ptrdiff_t>(row * static_cast<std::size_t>(y)));
    }
    // What shows on screen is opaque whatever alpha the drawing left in the buffer.
    for (std::size_t i = 3; i < topDown.size(); i += 4) topDown[i] = 255;
    return topDown;
}

bool Window::saveScreenshot(const std::filesystem::path& file, std::string& error) const {
    glm::ivec2 size{0};
    const std::vector<std::uint8_t> pixels = readPixels(size);
    if (pixels.empty()) {
        error = file.string() + ": the window has no pixels to save";
        return false;
    }
    if (stbi_write_png(file.c_str(), size.x, size.y, 4, pixels.data(), size.x * 4) == 0) {
        error = file.string() + ": cannot write the PNG file";
        return false;
    }
    return true;
}

std::uint32_t Window::id() const { return SDL_GetWindowID(impl_->window); }

}  // namespace engine

#pragma once
// The game's desktop window with its OpenGL 3.3 core context, current on the thread that made it. The
// window is resizable; full screen is the desktop's own mode (no video mode change), so toggling it is
// instant and the drawable size simply follows. Owns the SDL window and the GL context; SDL's video
// subsystem is held for as long as a window lives.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

namespace engine {

class Window {
public:
    struct Options {
        std::string title = "Horde";
        int width = 1280;            ///< Initial client size [screen coordinates, > 0].
        int height = 720;            ///< [screen coordinates, > 0]
        bool fullscreen = false;     ///< Start on the desktop's full screen.
    };

    /// Opens the window and makes its context current; throws std::runtime_error with SDL's reason
    /// (no display, no GL 3.3 core) when it cannot.
    explicit Window(const Options& options);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    /// Client size [screen coordinates]; pointer events come in these.
    glm::ivec2 size() const;
    /// Size of the GL back buffer [pixels]; larger than `size` on high-density screens.
    glm::ivec2 drawableSize() const;

    bool isFullscreen() const;
    /// Switches between the desktop's full screen and the window (the F11 key).
    void toggleFullscreen();

    /// Waits for the display's refresh at each swap, or not; false when the driver refuses.
    bool setVsync(bool on);
    bool vsync() const;
    /// Refresh rate of the display the window is on [Hz]; 0 when the display does not say.
    int refreshRate() const;

    /// Shows the back buffer.
    void swap();

    /// The back buffer's pixels, RGBA 8-bit, rows top to bottom [width x height x 4 bytes].
    std::vector<std::uint8_t> readPixels(glm::ivec2& sizeOut) const;
    /// Writes the back buffer as a PNG; false with the reason (naming the file) in `error`.
    bool saveScreenshot(const std::filesystem::path& file, std::string& error) const;

    /// SDL's id of the window, to match events to it.
    std::uint32_t id() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine

#pragma once
// The player's controls, as the autopilot presses them: the "Horizontal" and "Vertical" axes as a pad
// feeds them, keys by the engine's key numbers, and pointer presses on buttons through the UI input
// module. Taps and clicks are queued and fed one event a frame, so every press and every release has a
// frame of its own; held keys go down and up at once. Owns nothing of the engine.
#include <random>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "autopilot/Weapon.h"

namespace engine { class GameObject; }

namespace autopilot {

class LevelBinding;

class Controls {
public:
    /// Sets both axes from a direction [world, y = 0; length <= 1]; zero stands still.
    void steer(glm::vec3 direction);
    /// Holds a key down or lets it go, from the coming frame.
    void setKey(int key, bool down);
    /// Lets go of every key held.
    void releaseAll();
    /// Queues a press and a release of `key`.
    void tap(int key);
    /// Queues a pointer press and release at the centre of `button`; throws when it has no RectTransform.
    void click(engine::GameObject* button);
    /// Drops the queue.
    void clearQueue() { feeds_.clear(); }
    /// Feeds the next queued event, if any; throws when a pointer event finds no UI input module.
    void feedNext();

    /// Queues the double taps of the arrow that reaches `kind`'s HUD button in fewer steps (a draw from
    /// `random` when both take as many); false, with nothing queued, when the button cannot be reached.
    bool switchTo(Weapon kind, const LevelBinding& level, std::mt19937& random);

    bool queueEmpty() const { return feeds_.empty(); }
    bool anyHeld() const { return !held_.empty(); }

private:
    /// One control event, fed before one frame.
    struct Feed {
        enum Kind { Press, Release, PointerDown, PointerUp } kind;
        int key = 0;
        glm::vec2 at{0.0f};   ///< Pointer position [canvas units].
    };
    std::vector<Feed> feeds_;   ///< Events still to feed, one a frame.
    std::vector<int> held_;     ///< Keys held down.
};

}  // namespace autopilot

#pragma once
#include <utility>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/core/Component.h"

namespace engine {

class EventSystem;
class OnScreenStick;
class Selectable;

// Drives the UI selection of the EventSystem on the same object, from the pad, the remote, the keyboard
// and pointers. It acts only while its EventSystem is the current one, so a system kept across scene
// loads and a scene's own never both move the selection.
//
// Each frame (from update):
//   1. A pressed arrow key moves the selection one step in its direction. While the device's television
//      test holds, the "Horizontal" and "Vertical" axes move it too, once each time the stronger of the
//      two goes past `moveThreshold` or changes direction (edge-triggered: holding the stick is one
//      step). At most one step a frame, so a keyboard whose arrows also feed the axes steps once.
//   2. The pad's first button (key 330) or Enter (13) pressed submits the selection: a Button is
//      clicked, an InputField starts its edit. A selection on a control whose navigation is None is
//      left alone: such a control takes pointers and code only, so a screen whose controls are all
//      outside navigation (the in-level HUD) leaves those keys to the game.
// While an InputField being edited holds the selection, arrows and submit leave it alone and Enter ends
// the edit.
//
// A step goes to the nearest control in the pushed direction: among the active, interactable controls
// with a RectTransform whose navigation is not None, on the canvas of highest sorting order that holds
// such a control (a screen drawn on top owns the pad; the controls it covers are out of reach), those whose centre lies ahead of the selection's
// centre (canvas units), the one with the highest (offset . direction) / |offset|^2, so being off the
// pushed line counts against a control as being far does. Nothing ahead: the selection stays. Without a
// live selection, a step selects the EventSystem's `firstSelected` when it can take it, else the first
// control navigation may reach (both on that top canvas).
//
// Pointers (mouse or touch, by id) arrive from the platform in canvas units (Canvas::screenToCanvas):
// a press on a control (the one on the canvas of highest sorting order, the latest made live among
// equals) holds it pressed and selects it when navigation may reach it; releasing over the same control
// clicks it (a Button) or starts its edit (an InputField). The click itself waits for the module's next
// update, inside the frame: the platform feeds pointers between frames, and a click that loads a scene
// must not unload the very module and control it is running in. A press on no control goes to the first
// live on-screen stick that takes it, and that pointer drags the stick until it is released (at once:
// the stick only feeds the axes, which take effect next frame). Borrows everything it touches.
class UiInputModule : public Component {
    HORDE_TYPE(UiInputModule)
public:
    enum class MoveDirection : int { Left, Right, Up, Down };

    float moveThreshold = 0.5f;   ///< Axis push that counts as a navigation step [0 < t <= 1]. Level data.

    /// The module on the current EventSystem's object, or null.
    static UiInputModule* current();

    /// One navigation step of the selection; true when the selection changed.
    bool move(MoveDirection direction);
    /// Submits the selection; true when a control took it (never one whose navigation is None).
    bool submit();

    /// The control a step from `from` in `direction` [unit vector, canvas axes, y up] goes to, or null.
    static Selectable* findSelectable(const Selectable& from, glm::vec2 direction);

    void pointerDown(int pointerId, glm::vec2 canvasPos);   ///< A pointer went down [canvas units].
    void pointerMove(int pointerId, glm::vec2 canvasPos);   ///< A held pointer moved [canvas units].
    /// A pointer went up [canvas units]; a release over the pressed control clicks it in the next update.
    void pointerUp(int pointerId, glm::vec2 canvasPos);

    static void describe(Schema<UiInputModule>& s);

protected:
    void update() override;
    void onLoad() override;
    void onDisable() override;

private:
    struct Hold {
        int pointer = 0;
        Ref<Selectable> control;         ///< Pressed control, or null (also once destroyed).
        Ref<OnScreenStick> stick;        ///< Dragged stick, or null (also once destroyed).
    };

    EventSystem* ownSystem() const;
    /// The control under a point, or null.
    static Selectable* controlAt(glm::vec2 canvasPos);
    /// Whether `s` is still a live control (it may have gone since the press).
    static bool live(const Selectable* s);
    static std::vector<OnScreenStick*> liveSticks();
    Hold* holdOf(int pointerId);
    void release(Hold& h);

    /// Clicks the pending releases; a control gone since its release is skipped.
    void runPendingClicks();

    int axisDirection_ = -1;   ///< Direction the axes pushed last frame (a MoveDirection), -1 for none.
    std::vector<Hold> holds_;
    enum class Pending { Press, Release, Click };
    /// Pointer results to run in the next update, in order; a control destroyed meanwhile reads null.
    std::vector<std::pair<Ref<Selectable>, Pending>> pendingClicks_;
    /// The results being run; swapped with `pendingClicks_`, so both keep their room frame after frame.
    std::vector<std::pair<Ref<Selectable>, Pending>> runningClicks_;
    bool running_ = false;   ///< A click's operation is running (and may run the pending ones itself).
};

}  // namespace engine

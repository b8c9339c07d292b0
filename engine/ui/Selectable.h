#pragma once
#include <vector>

#include <glm/vec4.hpp>

#include "engine/core/Component.h"

namespace engine {

class UiRegistry;

// A UI control that can hold the UI selection (buttons, sliders, input fields): its interactable flag,
// whether pad navigation may move onto it, and the tints it shows per state. The selection itself
// belongs to the EventSystem; pad navigation and pointer routing work over `allActive` and drive the
// pressed state.
class Selectable : public Component {
public:
    /// Whether the pad works this control: Automatic, navigation steps onto it and submit clicks it;
    /// None, only pointers and code do (code may still select it, but the pad's submit leaves it alone
    /// and no selection frame is drawn around it).
    enum class Navigation : int { None = 0, Automatic = 1 };

    bool interactable = true;                             ///< Reacts to clicks and edits. Level data.
    Navigation navigation = Navigation::Automatic;        ///< Level data.
    glm::vec4 normalColor{1.0f};                          ///< Tint at rest, RGBA [0..1]. Level data.
    glm::vec4 selectedColor{0.95f, 0.90f, 0.60f, 1.0f};   ///< Tint while selected. Level data.
    glm::vec4 pressedColor{0.70f, 0.70f, 0.70f, 1.0f};    ///< Tint while a pointer holds it down. Level data.
    glm::vec4 disabledColor{0.60f, 0.60f, 0.60f, 0.5f};   ///< Tint while not interactable. Level data.

    ~Selectable() override;

    /// It is the current EventSystem's selection.
    bool isSelected() const;
    bool isPressed() const { return pressed_; }
    /// A pointer went down on (true) or released (false) the control.
    void setPressed(bool pressed) { pressed_ = pressed; }
    /// The tint for the present state: disabled, else pressed, else selected (navigation not None),
    /// else normal.
    glm::vec4 stateColor() const;

    /// Every active, enabled selectable, in the order they became so.
    static const std::vector<Selectable*>& allActive();

    static constexpr const char* staticTypeName() { return "Selectable"; }
    static void describe(Schema<Selectable>& s);

protected:
    void onEnable() override;
    void onDisable() override;

private:
    UiRegistry* registry_ = nullptr;   ///< The engine's list it went live in.
    bool pressed_ = false;
};

}  // namespace engine

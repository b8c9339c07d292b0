#pragma once
// What the overlay screens and their helpers do with the UI selection. On a television device (the
// device's television test holds) a screen hands the selection to a button; on a touch device it clears
// the selection, forgets the event dispatcher's first-selected object and takes its buttons out of pad
// navigation, so the pad's keys never act on a screen the player works with a finger.
namespace engine {
class Button;
class GameObject;
}  // namespace engine

namespace screens {

/// Selects the object of `button`; a null button clears the selection. No event system: nothing happens.
void select(engine::Button* button);
/// Selects the button on the first active object named `name`; false (and nothing selected) when there
/// is none or it carries no button.
bool selectNamed(const char* name);
/// The touch set-up: clears the selection and the first-selected object of the scene object
/// "EventSystem", and sets the navigation of every button below `root` (inactive ones included) to none.
void touchMode(engine::GameObject& root);

}  // namespace screens

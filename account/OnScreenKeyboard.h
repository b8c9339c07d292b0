#pragma once
#include <string>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"

namespace engine {
class InputField;
}

// Typing with a pad or a remote: a panel of key buttons, each bound to `Type` with its characters, that
// types into the last of `Fields` to hold the UI selection (the first of them until one has). A pad
// player selects a field, steps down onto the keys and submits them one by one; a keyboard types into the
// focused field as usual, and pointers may press the keys too. Shown on television devices only: a touch
// device brings its own keyboard. Borrows the fields.
class OnScreenKeyboard : public engine::Behaviour {
    HORDE_TYPE(OnScreenKeyboard)
public:
    std::vector<engine::Ref<engine::InputField>> Fields;   ///< The fields it may type into, in order. Level data, required.

    /// Appends `keys` to the target field (upper-cased while shifted), as far as its limit allows.
    void Type(std::string keys);
    /// Removes the target field's last character.
    void Backspace();
    /// Switches between lower and upper case for letters typed by `Type`.
    void Shift();

    /// The field typed into now, or null when `Fields` is empty.
    engine::InputField* target() const;
    bool shifted() const { return shifted_; }

    static void describe(engine::Schema<OnScreenKeyboard>& s);

protected:
    void onStart() override;
    void update() override;

private:
    engine::Ref<engine::InputField> target_;
    bool shifted_ = false;
};

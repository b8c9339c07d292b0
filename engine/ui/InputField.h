#pragma once
#include <string>
#include <string_view>

#include "engine/core/Event.h"
#include "engine/ui/Selectable.h"

namespace engine {

// A one-line text entry (account name, password, the account data). Its text never holds more than
// `characterLimit` characters (code points of UTF-8; 0 = no limit). A password field shows one '*' per
// character. Editing: `activate` focuses the field, typed text and backspaces change it while focused,
// and `deactivate` ends the edit, which runs `onEndEdit`. Keyboard routing feeds these later.
class InputField : public Selectable {
    HORDE_TYPE(InputField)
public:
    enum class ContentType : int { Standard, Password };

    int characterLimit = 0;                          ///< [characters, >= 0; 0 = none]. Level data.
    ContentType contentType = ContentType::Standard; ///< Level data.
    Event onValueChanged;                            ///< Run after each change of the text. Level data.
    Event onEndEdit;                                 ///< Run when an edit ends. Level data.

    const std::string& text() const { return text_; }
    /// Replaces the text, cut to the limit at a character boundary; runs `onValueChanged` on a change.
    void setText(std::string_view text);
    /// What is drawn: the text, or one '*' per character for a password.
    std::string displayText() const;
    /// Characters (code points) in the text.
    std::size_t length() const;

    bool isFocused() const { return focused_; }
    /// Focuses the field for typing; nothing when it is not interactable or not active.
    void activate();
    /// Ends the edit of a focused field and runs `onEndEdit`.
    void deactivate();
    /// Appends typed UTF-8 text while focused, as far as the limit allows.
    void typeText(std::string_view utf8);
    /// Removes the last character while focused.
    void backspace();

    static void describe(Schema<InputField>& s);

protected:
    void onLoad() override;
    void onDisable() override;

private:
    std::string text_;
    bool focused_ = false;
};

}  // namespace engine

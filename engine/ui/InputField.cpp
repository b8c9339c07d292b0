#include "engine/ui/InputField.h"

namespace engine {

namespace {

bool isContinuation(unsigned char c) { return (c & 0xC0u) == 0x80u; }

std::size_t codePoints(std::string_view s) {
    std::size_t n = 0;
    for (char c : s) if (!isContinuation(static_cast<unsigned char>(c))) ++n;
    return n;
}

/// The byte length of the first `count` code points of `s`.
std::size_t prefixBytes(std::string_view s, std::size_t count) {
    std::size_t seen = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (!isContinuation(static_cast<unsigned char>(s[i]))) {
            if (seen == count) return i;
            ++seen;
        }
    }
    return s.size();
}

}  // namespace

void InputField::setText(std::string_view text) {
    if (characterLimit > 0) text = text.substr(0, prefixBytes(text, static_cast<std::size_t>(characterLimit)));
    if (text == text_) return;
    text_.assign(text.data(), text.size());
    onValueChanged.invoke();
}

std::string InputField::displayText() const {
    if (contentType == ContentType::Password) return std::string(length(), '*');
    return text_;
}

std::size_t InputField::length() const { return codePoints(text_); }

void InputField::activate() {
    if (!interactable || !isActiveAndEnabled()) return;
    focused_ = true;
}

void InputField::deactivate() {
    if (!focused_) return;
    focused_ = false;
    onEndEdit.invoke();
}

void InputField::typeText(std::string_view utf8) {
    if (!focused_ || utf8.empty()) return;
    std::string next = text_;
    next.append(utf8.data(), utf8.size());
    setText(next);
}

void InputField::backspace() {
    if (!focused_ || text_.empty()) return;
    std::size_t cut = text_.size() - 1;
    while (cut > 0 && isContinuation(static_cast<unsigned char>(text_[cut]))) --cut;
    const std::string shorter = text_.substr(0, cut);
    setText(shorter);
}

void InputField::onLoad() {
    // Level data writes the text directly; hold it to the limit it was given with.
    if (characterLimit > 0) text_.resize(prefixBytes(text_, static_cast<std::size_t>(characterLimit)));
}

void InputField::onDisable() {
    // A field switched off mid-edit loses focus quietly: its panel is going away, and the bindings of
    // onEndEdit may point at objects that go with it.
    focused_ = false;
    Selectable::onDisable();
}

void InputField::describe(Schema<InputField>& s) {
    s.inherit<Selectable>();
    s.field("text", &InputField::text_).field("characterLimit", &InputField::characterLimit)
     .field("contentType", &InputField::contentType).field("onValueChanged", &InputField::onValueChanged)
     .field("onEndEdit", &InputField::onEndEdit);
}

}  // namespace engine

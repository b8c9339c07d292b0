/*
 * Turns key-button presses into edits of one input field. Each frame, update notes which listed
 * field is selected, and Type and Backspace then act on that remembered field, since pressing a
 * key moves the selection away from it.
 */
#include "account/OnScreenKeyboard.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/input/Device.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/InputField.h"

void OnScreenKeyboard::describe(engine::Schema<OnScreenKeyboard>& s) {
    s.inherit<engine::Behaviour>();
    s.field("Fields", &OnScreenKeyboard::Fields).required();
    s.op("Type", &OnScreenKeyboard::Type).op("Backspace", &OnScreenKeyboard::Backspace).op("Shift", &OnScreenKeyboard::Shift);
}

void OnScreenKeyboard::onStart() {
    if (!engine::Device::DoesNotHaveTouch()) gameObject().setActive(false);
}

void OnScreenKeyboard::update() {
    engine::EventSystem* events = engine::EventSystem::current();
    engine::GameObject* selected = events ? events->currentSelected() : nullptr;
    if (!selected) return;
    auto* field = selected->getComponent<engine::InputField>();
    // Selecting a key or an unlisted field leaves target_ as it was.
    if (field && std::find(Fields.begin(), Fields.end(), field) != Fields.end()) target_ = field;
}

engine::InputField* OnScreenKeyboard::target() const {
    if (target_) return target_;
    for (engine::InputField* f : Fields) if (f) return f;
    return nullptr;
}

void OnScreenKeyboard::Type(std::string keys) {
    engine::InputField* field = target();
    if (!field || !field->interactable) return;
    if (shifted_) {
        // Only ASCII letters change; digits and the bytes of multi-byte characters pass through.
        for (char& c : keys) if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    field->setText(field->text() + keys);
}

void OnScreenKeyboard::Backspace() {
    engine::InputField* field = target();
    if (!field || !field->interactable || field->text().empty()) return;
    // One character, not one byte: step back over UTF-8 continuation bytes.
    const std::string& text = field->text();
    // For "aé", bytes 61 C3 A9, cut starts at 2, steps back over A9 to 1, and "a" remains.
    std::size_t cut = text.size() - 1;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0u) == 0x80u) --cut;
    field->setText(text.substr(0, cut));
}

void OnScreenKeyboard::Shift() { shifted_ = !shifted_; }

// The on-screen keyboard types into the last of its fields to hold the selection, by characters.
#include <gtest/gtest.h>

#include "account/OnScreenKeyboard.h"
#include "engine/input/Device.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/InputField.h"
#include "tests/support/EngineTest.h"

namespace {

// Each test gets an empty scene with three input fields, two of them handed to the keyboard, and
// reads the fields after calling Type, Shift and Backspace directly. The keyboard notices a
// selection only in a frame, so frames follow each setSelected. Television mode is set before the
// keyboard exists, and TearDown takes it back because the device is shared with other tests.
class OnScreenKeyboardTest : public testsupport::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        engine::Device::get().setUiMode(engine::UiMode::Television);
        engine::Device::get().resetTelevisionTest();
        load([](engine::Scene&) {}, "Keys");
        events = &make("EventSystem").addComponent<engine::EventSystem>();
        name = &make("Name").addComponent<engine::InputField>();
        password = &make("Password").addComponent<engine::InputField>();
        other = &make("Other").addComponent<engine::InputField>();
        keys = &make("Keyboard").addComponent<OnScreenKeyboard>();
        keys->Fields = {name, password};
        // Fields is filled before this first frame, in which the keyboard starts.
        frames(1);
    }
    void TearDown() override {
        engine::Device::get().setUiMode(engine::UiMode::Normal);
        engine::Device::get().resetTelevisionTest();
    }
    engine::EventSystem* events = nullptr;
    engine::InputField* name = nullptr;
    engine::InputField* password = nullptr;
    engine::InputField* other = nullptr;
    OnScreenKeyboard* keys = nullptr;
};

TEST_F(OnScreenKeyboardTest, TypesIntoTheLastOfItsFieldsToBeSelected) {
    keys->Type("a");
    EXPECT_EQ(name->text(), "a") << "the first field until one is selected";
    events->setSelected(&password->gameObject());
    frames(1);
    events->setSelected(&other->gameObject());   // not one of its fields: the target stays
    // Lets the keyboard see the foreign selection; without this frame the unchanged target would
    // prove nothing.
    frames(1);
    keys->Type("b");
    EXPECT_EQ(password->text(), "b");
    EXPECT_EQ(other->text(), "");
}

TEST_F(OnScreenKeyboardTest, ShiftUpperCasesLettersAndBackspaceTakesOneCharacter) {
    keys->Shift();
    keys->Type("q");
    keys->Type("1");
    // Shift is a lock: it stays on over "q" and "1", and this second call turns it off, so the
    // last key gives a small q.
    keys->Shift();
    keys->Type("q");
    EXPECT_EQ(name->text(), "Q1q");
    name->setText("ab\xF0\x9F\x98\x80");
    keys->Backspace();
    EXPECT_EQ(name->text(), "ab") << "a character, not a byte";
    keys->Backspace();
    // "ab" is empty after two steps, so the third already meets an empty field and must do
    // nothing.
    keys->Backspace();
    keys->Backspace();
    EXPECT_EQ(name->text(), "");
}

TEST_F(OnScreenKeyboardTest, KeepsToTheFieldsLimitAndLeavesLockedFieldsAlone) {
    name->characterLimit = 3;
    for (int i = 0; i < 5; ++i) keys->Type("x");
    EXPECT_EQ(name->text(), "xxx");
    name->interactable = false;
    keys->Backspace();
    EXPECT_EQ(name->text(), "xxx");
}

}  // namespace

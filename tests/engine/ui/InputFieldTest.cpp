/*
 * Checks the text held by an input field, what it displays, and when its events run. Lengths and
 * limits count UTF-8 characters and not bytes, so strings with two-byte characters are used to
 * tell the two apart. Typed text passes through focus, while setText works without it.
 */
#include <gtest/gtest.h>

#include "UiFixture.h"
#include "engine/ui/InputField.h"
#include "engine/ui/UiTypes.h"

namespace {

using namespace engine;

class InputFieldTest : public uitest::UiFixture {};

TEST_F(InputFieldTest, TextIsHeldToTheCharacterLimitAtCharacterBoundaries) {
    auto& f = make("Login_UsernameField").addComponent<InputField>();
    f.characterLimit = 4;
    f.setText("zombie");
    EXPECT_EQ(f.text(), "zomb");
    // "Zoë's" has a two-byte character: four characters are five bytes.
    f.setText("Zo\xc3\xabs'");
    EXPECT_EQ(f.text(), "Zo\xc3\xabs");
    EXPECT_EQ(f.length(), 4u);
    // Zero means no limit, not an empty field.
    f.characterLimit = 0;
    f.setText("no limit at all");
    EXPECT_EQ(f.text(), "no limit at all");
}

TEST_F(InputFieldTest, PasswordsShowOneStarPerCharacter) {
    auto& f = make("Login_PasswordField").addComponent<InputField>();
    f.setText("p\xc3\xa4ss");
    EXPECT_EQ(f.displayText(), "p\xc3\xa4ss");
    f.contentType = InputField::ContentType::Password;
    // The text is five bytes but four characters, hence four stars; the stored text stays readable
    // through text().
    EXPECT_EQ(f.displayText(), "****");
    EXPECT_EQ(f.text(), "p\xc3\xa4ss");
}

TEST_F(InputFieldTest, TypingNeedsFocusAndEndingTheEditRunsItsBindings) {
    auto& f = make("DataInput").addComponent<InputField>();
    f.characterLimit = 6;
    bind(f.onEndEdit, "Hit");
    bind(f.onValueChanged, "Add", Value(1));

    f.typeText("ignored");
    EXPECT_EQ(f.text(), "");
    f.activate();
    ASSERT_TRUE(f.isFocused());
    f.typeText("abc");
    f.typeText("d\xc3\xa9xyz");
    // The limit is six characters: "abc" leaves room for three, so "d", "é" and "x" go in and "yz"
    // is dropped.
    EXPECT_EQ(f.text(), "abcd\xc3\xa9x");
    f.backspace();
    f.backspace();
    // The second backspace removes both bytes of "é", leaving no broken sequence behind.
    EXPECT_EQ(f.text(), "abcd");
    // Two accepted typings and two backspaces make four; the typing without focus raised nothing.
    EXPECT_EQ(counter->total, 4) << "one change per edit that changed the text";
    EXPECT_EQ(counter->hits, 0);
    f.deactivate();
    EXPECT_FALSE(f.isFocused());
    EXPECT_EQ(counter->hits, 1);
    f.deactivate();
    // Ending an edit that is already over must not run the bindings again.
    EXPECT_EQ(counter->hits, 1);

    f.interactable = false;
    f.activate();
    EXPECT_FALSE(f.isFocused());
}

TEST_F(InputFieldTest, HidingAFieldMidEditDropsFocusWithoutEndingTheEdit) {
    GameObject& panel = make("Register");
    auto& f = make("Register_UsernameField", &panel).addComponent<InputField>();
    bind(f.onEndEdit, "Hit");
    f.activate();
    // The field is hidden through its parent, so it has to react to more than its own active flag.
    panel.setActive(false);
    EXPECT_FALSE(f.isFocused());
    EXPECT_EQ(counter->hits, 0);
}

TEST(UiTypesTest, LevelDataCanNameEveryUiComponent) {
    TypeRegistry registry;
    registerUiTypes(registry);
    for (const char* name : {"Canvas", "RectTransform", "Text", "Image", "Slider", "Button", "InputField",
                             "EventSystem", "OnScreenStick"}) {
        const TypeInfo* t = registry.find(name);
        ASSERT_NE(t, nullptr) << name;
        EXPECT_TRUE(t->isComponent) << name;
        // Without a create function, level data could name the type but not build it.
        EXPECT_NE(t->create, nullptr) << name;
    }
    EXPECT_TRUE(registry.find("InputField")->isA(typeOf<Selectable>()));
}

}  // namespace

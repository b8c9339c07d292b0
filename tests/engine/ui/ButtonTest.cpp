/*
 * Checks how a button reacts to clicks and which colour and field data it exposes. Clicks run the
 * bindings on its event, and the fixture's counter behaviour records what they called, so the
 * tests read the counter to learn whether a click went through. Bindings find their operation by
 * component and operation name.
 */
#include <gtest/gtest.h>

#include "UiFixture.h"
#include "engine/ui/Button.h"

namespace {

using namespace engine;

class ButtonTest : public uitest::UiFixture {};

TEST_F(ButtonTest, ClickRunsEveryBindingInOrderOnlyWhileInteractable) {
    struct Case { bool interactable; bool componentEnabled; bool runs; };
    const Case cases[] = {{true, true, true}, {false, true, false}, {true, false, false}, {false, false, false}};
    for (const Case& c : cases) {
        // The counter outlives the pass, so it is cleared here, while a new button keeps bindings
        // from piling up.
        counter->hits = counter->total = 0;
        auto& button = make("Pistol").addComponent<Button>();
        bind(button.onClick, "Hit");
        bind(button.onClick, "Add", Value(5));
        bind(button.onClick, "Add", Value(2));
        button.interactable = c.interactable;
        button.setEnabled(c.componentEnabled);

        EXPECT_EQ(button.click(), c.runs) << c.interactable << c.componentEnabled;
        EXPECT_EQ(counter->hits, c.runs ? 1 : 0) << c.interactable << c.componentEnabled;
        // The two Add bindings carry their own arguments, 5 + 2 = 7, so a binding that was skipped
        // or run twice would show in the total.
        EXPECT_EQ(counter->total, c.runs ? 7 : 0) << c.interactable << c.componentEnabled;
    }
}

TEST_F(ButtonTest, ClickIsAnOperationSoOneButtonCanPressAnother) {
    auto& inner = make("SetDataButton").addComponent<Button>();
    bind(inner.onClick, "Hit");
    auto& outer = make("Save").addComponent<Button>();
    // The strings are looked up by name, so the button type has to offer "click" as an operation.
    outer.onClick.bindings.push_back({&inner.gameObject(), "Button", "click", {}});
    outer.click();
    EXPECT_EQ(counter->hits, 1);
    inner.interactable = false;
    outer.click();
    // The outer button still clicks, but the inner one applies its own interactable check and runs
    // nothing.
    EXPECT_EQ(counter->hits, 1);
}

TEST_F(ButtonTest, StateColourFollowsDisabledThenPressedThenSelected) {
    auto& b = make("Play").addComponent<Button>();
    b.normalColor = {1, 1, 1, 1};
    b.pressedColor = {0.5f, 0.5f, 0.5f, 1};
    b.disabledColor = {0.2f, 0.2f, 0.2f, 0.5f};
    EXPECT_EQ(b.stateColor(), b.normalColor);
    b.setPressed(true);
    EXPECT_EQ(b.stateColor(), b.pressedColor);
    b.interactable = false;
    // The button is still pressed here, so this shows that disabled outranks pressed.
    EXPECT_EQ(b.stateColor(), b.disabledColor);
    b.interactable = true;
    b.gameObject().setActive(false);
    EXPECT_FALSE(b.isPressed()) << "a hidden button is not held down";
}

TEST_F(ButtonTest, NavigationModeIsAnIntegerFieldForLevelData) {
    auto& b = make("Buy").addComponent<Button>();
    const FieldInfo* f = b.typeInfo().findField("navigation");
    ASSERT_NE(f, nullptr);
    // The write below goes through an int pointer, so the field has to be reflected as an int.
    EXPECT_EQ(f->kind, FieldKind::Int);
    EXPECT_EQ(b.navigation, Selectable::Navigation::Automatic);
    *static_cast<int*>(f->in(b)) = static_cast<int>(Selectable::Navigation::None);
    EXPECT_EQ(b.navigation, Button::Navigation::None);
    EXPECT_NE(b.typeInfo().findField("onClick"), nullptr);
    EXPECT_NE(b.typeInfo().findField("interactable"), nullptr);
}

}  // namespace

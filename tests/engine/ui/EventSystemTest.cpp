/*
 * Checks which object the event system holds as selected, and which event system counts as the
 * current one. Selection is given as a game object but rests on the control attached to it: an
 * object without a control is refused, and destroying the control clears the selection.
 */
#include <gtest/gtest.h>

#include "UiFixture.h"
#include "engine/ui/Button.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/InputField.h"

namespace {

using namespace engine;

class EventSystemTest : public uitest::UiFixture {
protected:
    /// An event system made as level data makes it: fields in before it goes live.
    EventSystem& makeSystem(GameObject* first, const char* name = "EventSystem") {
        GameObject& o = make(name);
        // Adding the component to an inactive object delays its going live until firstSelected is
        // set. On an active object it could go live with the field still empty.
        o.setActive(false);
        auto& es = o.addComponent<EventSystem>();
        es.firstSelected = first;
        o.setActive(true);
        return es;
    }
};

TEST_F(EventSystemTest, SelectsTheFirstSelectedObjectOnStart) {
    auto& play = make("Play").addComponent<Button>();
    auto& es = makeSystem(&play.gameObject());
    EXPECT_EQ(es.currentSelected(), nullptr) << "not before its start";
    // The first selection is made at start, which comes with the first frame and not with
    // activation.
    engine.frame(0.016f);
    EXPECT_EQ(es.currentSelected(), &play.gameObject());
    EXPECT_EQ(EventSystem::current(), &es);
    EXPECT_TRUE(play.isSelected());

    es.clearSelection();
    EXPECT_EQ(es.currentSelected(), nullptr);
    EXPECT_FALSE(play.isSelected());
}

TEST_F(EventSystemTest, OnlyObjectsWithAControlCanBeSelected) {
    auto& es = makeSystem(nullptr);
    engine.frame(0.016f);
    auto& field = make("DataInput").addComponent<InputField>();
    es.setSelected(&field.gameObject());
    EXPECT_EQ(es.currentSelectable(), &field);

    GameObject& panel = make("LoggedIn");
    logText();
    es.setSelected(&panel);
    EXPECT_EQ(es.currentSelected(), nullptr);
    // The refusal is logged with the object's name, so bad level data can be traced.
    EXPECT_NE(logText().find("LoggedIn"), std::string::npos);

    // Selects a real control again, so that passing null has something to clear.
    es.setSelected(&field.gameObject());
    es.setSelected(nullptr);
    EXPECT_EQ(es.currentSelected(), nullptr);
}

TEST_F(EventSystemTest, ADestroyedControlDropsTheSelection) {
    auto& es = makeSystem(nullptr);
    GameObject& panel = make("Shop");
    auto& button = make("Buy", &panel).addComponent<Button>();
    es.setSelected(&button.gameObject());
    // The button goes with its parent panel, and the selection must be empty at once, with no
    // frame in between.
    GameObject::destroy(&panel);
    EXPECT_EQ(es.currentSelected(), nullptr);

    // Also a control that never ran: a button on a switched-off panel.
    GameObject& hidden = make("Hidden");
    hidden.setActive(false);
    auto& never = make("Never", &hidden).addComponent<Button>();
    es.setSelected(&never.gameObject());
    // A control under an inactive parent can still be selected.
    EXPECT_EQ(es.currentSelectable(), &never);
    GameObject::destroy(&hidden);
    EXPECT_EQ(es.currentSelected(), nullptr);
}

TEST_F(EventSystemTest, TheCurrentSystemIsTheFirstMadeThatIsLive) {
    auto& kept = makeSystem(nullptr, "AccountEventSystem");
    auto& later = makeSystem(nullptr, "MenuEventSystem");
    EXPECT_EQ(EventSystem::current(), &kept);
    kept.gameObject().setActive(false);
    EXPECT_EQ(EventSystem::current(), &later);
    kept.gameObject().setActive(true);
    // Creation order decides and not the order of activation: the first system takes over again
    // after being switched off and on.
    EXPECT_EQ(EventSystem::current(), &kept);
    GameObject::destroy(&kept.gameObject());
    EXPECT_EQ(EventSystem::current(), &later);
}

}  // namespace

// The account screen as it ships (content/scenes/Account.json): the first scene of the build list, the
// menu coming up under it, the names the menu finds, Skip, and typing with a pad on a television.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "account/AccountScreenManager.h"
#include "account/OnScreenKeyboard.h"
#include "engine/core/Engine.h"
#include "engine/core/Event.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "engine/input/Device.h"
#include "engine/input/Input.h"
#include "engine/ui/Button.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/InputField.h"
#include "frontend/GameController.h"
#include "level/GameContent.h"
#include "tests/account/AccountScreen.h"
#include "tests/support/TempFolder.h"

namespace {

// These tests run the game's real content in a fresh engine, with only the account service
// replaced by a double. SetUp installs the content and start() loads the first scene, after which
// the tests look up objects by name or through the manager's fields, as the menu and the scene's
// bindings do. Replies arrive when a test gives them, and frames carry them to the screen. Names
// and bindings live in scene data that the compiler cannot check, so a renamed object or operation
// shows up here.
constexpr float kFrame = 1.0f / 60.0f;

class ShippedAccount : public ::testing::Test {
protected:
    void SetUp() override {
        // Comes before the content is installed, so that what the game stores lands in the
        // temporary folder.
        home.asDataHome();
        e.log().setEcho(false);
        account::AccountService::set(&service);
        std::string error;
        // A fatal failure in SetUp keeps the test body from running, so no test works on
        // half-installed content.
        ASSERT_TRUE(installGameContent(e, error)) << error;
    }
    void TearDown() override {
        // Members are destroyed in reverse order, the double before the engine, so its pointer is
        // withdrawn while both still exist.
        account::AccountService::set(nullptr);
        engine::Device::get().setUiMode(engine::UiMode::Normal);
        engine::Device::get().resetTelevisionTest();
    }
    /// Starts as the game does: the first scene of the build list, then frames until the menu is up.
    void start() {
        const engine::AsyncOperation op = e.scenes().loadScene(0);
        ASSERT_TRUE(op.ok()) << op.error();
        // The first frame puts the menu in place of the account scene and the second brings up the
        // log-in over it.
        frames(2);
        engine::GameObject* root = engine::GameObject::find("AccountScreen");
        ASSERT_NE(root, nullptr);
        m = root->getComponent<AccountScreenManager>();
        ASSERT_NE(m, nullptr);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) e.frame(kFrame);
    }
    // Holds the key for one frame and leaves it up for another. Without the second frame, two taps
    // in a row would run together into one long press.
    void tap(int key) {
        engine::Input::get().pressKey(key);
        frames(1);
        engine::Input::get().releaseKey(key);
        frames(1);
    }
    engine::GameObject* selected() {
        engine::EventSystem* events = engine::EventSystem::current();
        return events ? events->currentSelected() : nullptr;
    }

    testsupport::TempFolder home{"horde-account-shipped"};
    engine::Engine e;
    accounttest::ServiceDouble service;
    AccountScreenManager* m = nullptr;
};

TEST_F(ShippedAccount, IsTheFirstSceneAndBringsTheMenuUpUnderTheLogIn) {
    EXPECT_EQ(e.scenes().buildList().at(0), "Account");
    EXPECT_EQ(e.scenes().buildList().at(1), "Menu");
    start();
    EXPECT_EQ(e.scenes().activeScene()->name(), "Menu");
    engine::GameObject* menu = engine::GameObject::find("GameController");
    ASSERT_NE(menu, nullptr);
    EXPECT_NE(menu->getComponent<GameController>(), nullptr);
    EXPECT_TRUE(m->loginParent->activeInHierarchy());
    EXPECT_FALSE(m->loadingParent->activeInHierarchy());
    // Looked up through the parent's transform, which also reaches inactive children.
    // GameObject::find would miss the keyboard once it has hidden itself.
    ASSERT_NE(m->loginParent->transform().find("Keyboard"), nullptr);
    frames(1);   // the keys start with the panel's first frame
    EXPECT_FALSE(m->loginParent->transform().find("Keyboard")->gameObject().activeSelf())
        << "a touch device brings its own keyboard";
    engine::GameObject* skip = engine::GameObject::find("Skip");
    ASSERT_NE(skip, nullptr) << "a visible Skip";
    skip->getComponent<engine::Button>()->click();
    frames(2);
    EXPECT_EQ(e.scenes().activeScene()->name(), "Menu");
    EXPECT_FALSE(m->loginParent->activeInHierarchy());
    EXPECT_NE(engine::GameObject::find("AccountButton"), nullptr) << "the way back to the account";
    EXPECT_TRUE(service.calls.empty()) << "offline";
}

TEST_F(ShippedAccount, TheMenuFindsTheLoggedInPanelByItsNames) {
    start();
    m->Login_UsernameField->setText("zedplayer");
    m->Login_PasswordField->setText("secret-9");
    engine::GameObject::find("LoginButton")->getComponent<engine::Button>()->click();
    ASSERT_EQ(service.pending(), 1u);
    service.answer("Success");
    frames(3);
    // The four lookups below depend on this panel being visible, because find skips objects under
    // a hidden parent.
    ASSERT_EQ(engine::GameObject::find("LoggedIn"), m->loggedInParent);
    engine::GameObject* input = engine::GameObject::find("DataInput");
    engine::GameObject* output = engine::GameObject::find("DataOutput");
    engine::GameObject* set = engine::GameObject::find("SetDataButton");
    engine::GameObject* get = engine::GameObject::find("GetDataButton");
    ASSERT_TRUE(input && output && set && get);
    // The manager has to hold the very component that is found by name. With two different fields,
    // the menu would write its text where the manager never reads it.
    EXPECT_EQ(input->getComponent<engine::InputField>(), m->LoggedIn_DataInputField);
    EXPECT_EQ(output->getComponent<engine::InputField>(), m->LoggedIn_DataOutputField);
    // The menu's own save string goes out through them.
    engine::GameObject::find("GameController")->getComponent<GameController>()->StringCreate();
    // No frame lies between StringCreate and this check, so the menu fills the field and presses
    // the button within the one call.
    ASSERT_EQ(service.calls.back()->op, "set");
    EXPECT_EQ(service.calls.back()->data.find(':') != std::string::npos, true) << service.calls.back()->data;
    EXPECT_EQ(service.calls.back()->name, "zedplayer");
}

TEST_F(ShippedAccount, EveryButtonIsBoundToAnOperationThatExists) {
    start();
    int buttons = 0;
    // Walks the whole tree under the screen with a stack of its own. Children are reached through
    // transforms, so the buttons of hidden panels are checked too.
    std::vector<engine::GameObject*> stack = {&m->gameObject()};
    while (!stack.empty()) {
        engine::GameObject* o = stack.back();
        stack.pop_back();
        // Children are pushed before the test for a button, since the continue below would
        // otherwise cut off everything under an object that has none.
        for (std::size_t i = 0; i < o->transform().childCount(); ++i) stack.push_back(&o->transform().child(i)->gameObject());
        auto* b = o->getComponent<engine::Button>();
        // A button without navigation is left out of both the binding checks and the count.
        if (!b || b->navigation == engine::Selectable::Navigation::None) continue;
        ++buttons;
        ASSERT_EQ(b->onClick.bindings.size(), 1u) << o->name();
        const engine::Binding& bind = b->onClick.bindings[0];
        ASSERT_NE(bind.target, nullptr) << o->name();
        engine::Component* c = bind.target->getComponent(bind.component);
        ASSERT_NE(c, nullptr) << o->name();
        // A binding stores the component and the operation as text that is resolved at run time,
        // so a misspelt name would otherwise show only as a button that does nothing.
        EXPECT_NE(c->typeInfo().findOp(bind.op), nullptr) << o->name() << " " << bind.op;
    }
    // Guards against an empty pass: if the walk found no buttons, none of the checks in the loop
    // would run.
    EXPECT_GT(buttons, 40) << "the panels' buttons and the on-screen keys";
}

TEST_F(ShippedAccount, OnATelevisionThePadTypesWithTheOnScreenKeys) {
    engine::Device::get().setUiMode(engine::UiMode::Television);
    // Has to precede start(), because the mode decides whether the keyboard stays visible and
    // where the selection begins.
    engine::Device::get().resetTelevisionTest();
    start();
    ASSERT_EQ(selected(), &m->Login_UsernameField->gameObject()) << "the pad starts on the name";
    auto* keyboard = m->loginParent->transform().find("Keyboard");
    ASSERT_NE(keyboard, nullptr);
    EXPECT_TRUE(keyboard->gameObject().activeInHierarchy());
    // Down past the password onto the keys, then submit whatever key holds the selection.
    tap(engine::Key::DownArrow);
    tap(engine::Key::DownArrow);
    tap(engine::Key::DownArrow);
    tap(engine::Key::DownArrow);
    engine::GameObject* key = selected();
    ASSERT_NE(key, nullptr);
    // Makes sure the pad has arrived on a key before the name is cut below. How many rows it
    // crossed does not matter.
    ASSERT_TRUE(key->transform().isChildOf(*keyboard)) << key->name();
    // Keys are named "Key " followed by their text, so removing four characters from "Key a"
    // leaves "a", whichever key was reached.
    const std::string typed = key->name().substr(std::string("Key ").size());
    tap(engine::Key::JoystickButton0);
    // The second press shows that typing leaves the selection on the key and the target on the
    // password, which the pad crossed on its way down.
    tap(engine::Key::JoystickButton0);
    EXPECT_EQ(m->Login_PasswordField->text(), typed + typed) << "the last field the pad was on";
    EXPECT_EQ(m->Login_UsernameField->text(), "");
}

}  // namespace

/*
 * Moves the player between the account panels in answer to button presses and service replies, and
 * loads the menu scene. A log-in or register press copies the typed name and password into
 * playerUsername and playerPassword, checks them, swaps its panel for the loading one and starts a
 * routine. The routine sends the pair, waits for the reply text and picks the next panel from it.
 * Saving and loading data send the same held pair again, so it must stay until logout or a failed
 * save or load clears it. Each frame, update fits the panels to the loaded scenes and guards the
 * UI selection.
 */
#include "account/AccountScreenManager.h"

#include "engine/core/MalformedLevel.h"

#include <future>
#include <vector>

#include "account/AccountService.h"
#include "account/CredentialSink.h"
#include "account/TextUnits.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "engine/input/Device.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "services/PreferenceKeys.h"
#include "services/PreferenceStore.h"

namespace {

// Serves both to load the scene and to recognise it by name in update, so it must match the
// scene's own name exactly.
constexpr const char* kMenu = "Menu";
constexpr const char* kPasswordName = "PASSWORD";
// Log-in and registration share both minimums, so a name that could be registered is not turned
// away at log-in for its length.
constexpr std::size_t kMinName = 4;       // [16-bit units]
constexpr std::size_t kMinPassword = 6;   // [16-bit units]
constexpr const char* kNewAccountData = "1";

// Shown by all four routines when the reply is a failure they have no special message for.
constexpr const char* kUnknownError = "Error: Unknown Error. Please try again later.";

// Searches depth first, the object itself before its children, in child order. An inactive object
// ends the search of its whole branch, while an active one whose own control is unfit still has
// its children searched. Returns null when nothing fits.
engine::Selectable* firstControl(engine::GameObject& o) {
    if (!o.activeInHierarchy()) return nullptr;
    if (auto* s = o.getComponent<engine::Selectable>(); s && s->interactable && s->isActiveAndEnabled() &&
        s->navigation != engine::Selectable::Navigation::None) {
        return s;
    }
    for (std::size_t i = 0; i < o.transform().childCount(); ++i) {
        if (engine::Selectable* s = firstControl(o.transform().child(i)->gameObject())) return s;
    }
    return nullptr;
}

}  // namespace

// Publishes the fields and operations under the names level data uses, so renaming a string here
// breaks the data that refers to it. The three object references not marked required may be null,
// and the code tests them before use.
void AccountScreenManager::describe(engine::Schema<AccountScreenManager>& s) {
    s.inherit<engine::Behaviour>();
    s.field("loginParent", &AccountScreenManager::loginParent).required()
        .field("registerParent", &AccountScreenManager::registerParent).required()
        .field("loggedInParent", &AccountScreenManager::loggedInParent).required()
        .field("loadingParent", &AccountScreenManager::loadingParent).required()
        .field("Login_UsernameField", &AccountScreenManager::Login_UsernameField).required()
        .field("Login_PasswordField", &AccountScreenManager::Login_PasswordField).required()
        .field("Register_UsernameField", &AccountScreenManager::Register_UsernameField).required()
        .field("Register_PasswordField", &AccountScreenManager::Register_PasswordField).required()
        .field("Register_ConfirmPasswordField", &AccountScreenManager::Register_ConfirmPasswordField).required()
        .field("LoggedIn_DataInputField", &AccountScreenManager::LoggedIn_DataInputField).required()
        .field("LoggedIn_DataOutputField", &AccountScreenManager::LoggedIn_DataOutputField).required()
        .field("Login_ErrorText", &AccountScreenManager::Login_ErrorText).required()
        .field("Register_ErrorText", &AccountScreenManager::Register_ErrorText).required()
        .field("LoggedIn_DisplayUsernameText", &AccountScreenManager::LoggedIn_DisplayUsernameText)
        .field("Panels", &AccountScreenManager::Panels)
        .field("AccountButton", &AccountScreenManager::AccountButton)
        .field("playerUsername", &AccountScreenManager::playerUsername);
    s.op("processAuth", &AccountScreenManager::processAuth)
        .op("SKIP", &AccountScreenManager::SKIP)
        .op("ResetAllUIElements", &AccountScreenManager::ResetAllUIElements)
        .op("ShowLogin", &AccountScreenManager::ShowLogin)
        .op("Login_LoginButtonPressed", &AccountScreenManager::Login_LoginButtonPressed)
        .op("Login_RegisterButtonPressed", &AccountScreenManager::Login_RegisterButtonPressed)
        .op("Register_RegisterButtonPressed", &AccountScreenManager::Register_RegisterButtonPressed)
        .op("Register_BackButtonPressed", &AccountScreenManager::Register_BackButtonPressed)
        .op("LoggedIn_SaveDataButtonPressed", &AccountScreenManager::LoggedIn_SaveDataButtonPressed)
        .op("LoggedIn_LoadDataButtonPressed", &AccountScreenManager::LoggedIn_LoadDataButtonPressed)
        .op("LoggedIn_LogoutButtonPressed", &AccountScreenManager::LoggedIn_LogoutButtonPressed);
}

void AccountScreenManager::onLoad() {
    // The name is taken before the menu load replaces this scene; update needs it to keep the
    // panels on over the scene the screen came with.
    if (engine::Scene* s = gameObject().scene()) ownScene_ = s->name();
    processAuth(true);
}

// ---- Panels and hand-over to the menu.

void AccountScreenManager::processAuth(bool succsess) {
    engine::Log::get().info(std::string("processed") + (succsess ? "True" : "False"));
    // The loading panel must be up before openMenu runs, because that routine offers the log-in
    // panel only if it still finds loading showing.
    show(loadingParent, true);
    startRoutine(openMenu());
}

engine::Routine AccountScreenManager::openMenu() {
    // A load asked for now could take this scene away before DontDestroy has run its start.
    co_await engine::nextFrame();
    const engine::AsyncOperation load = engine::Engine::current().scenes().loadScene(kMenu);
    while (!load.isDone()) co_await engine::nextFrame();
    // The menu is up (or refused, and logged): offer the account over it rather than leave the loading
    // panel standing in front of everything.
    const bool untouched = loadingParent && loadingParent->activeSelf() && !(loginParent && loginParent->activeSelf()) &&
                           !(registerParent && registerParent->activeSelf()) &&
                           !(loggedInParent && loggedInParent->activeSelf());
    // A closed loading panel or another open one means the screen moved on during the wait. SKIP,
    // for example, closes loading, and opening the log-in panel now would undo the player's
    // choice.
    if (!untouched) co_return;
    show(loadingParent, false);
    show(loginParent, true);
    selectIn(loginParent);
}

// Drops the returned operation, so callers go on at once and switch their panels without waiting
// for the menu to finish loading.
void AccountScreenManager::loadMenu() { engine::Engine::current().scenes().loadScene(kMenu); }

// Closing the loading panel also stops an openMenu that is still waiting from bringing the log-in
// panel back.
void AccountScreenManager::SKIP() {
    show(loginParent, false);
    loadMenu();
    show(loadingParent, false);
}

void AccountScreenManager::ShowLogin() {
    ResetAllUIElements();
    show(registerParent, false);
    show(loggedInParent, false);
    show(loadingParent, false);
    show(loginParent, true);
    selectIn(loginParent);
}

// Clears only what the widgets show; playerUsername and playerPassword are untouched, which lets
// LoginUser and RegisterUser call this on success and stay logged in. It also empties the error
// texts, so a message has to be set after this call, not before.
void AccountScreenManager::ResetAllUIElements() {
    for (engine::InputField* f : {Login_UsernameField, Login_PasswordField, Register_UsernameField, Register_PasswordField,
                                  Register_ConfirmPasswordField, LoggedIn_DataInputField, LoggedIn_DataOutputField}) {
        if (f) f->setText("");
    }
    for (engine::Text* t : {Login_ErrorText, Register_ErrorText, LoggedIn_DisplayUsernameText}) {
        if (t) t->text.clear();
    }
}

void AccountScreenManager::show(engine::GameObject* panel, bool on) {
    if (panel) panel->setActive(on);
}

// Does nothing on a touch device, without an event system, or when the panel has no usable
// control. Call it after the panel is shown, since firstControl finds nothing in an inactive
// object.
void AccountScreenManager::selectIn(engine::GameObject* panel) {
    if (!panel || !engine::Device::DoesNotHaveTouch()) return;
    engine::EventSystem* events = engine::EventSystem::current();
    if (!events) return;
    engine::Selectable* first = firstControl(*panel);
    if (first) events->setSelected(&first->gameObject());
}

// Leaves out loggedInParent on purpose of the rule that the menu stays usable beside that panel.
// It asks for activeInHierarchy, so a panel left open under a switched-off Panels does not count.
bool AccountScreenManager::modalShown() const {
    for (engine::GameObject* p : {loginParent, registerParent, loadingParent}) {
        if (p && p->activeInHierarchy()) return true;
    }
    return false;
}

void AccountScreenManager::keepSelectionInside() {
    // The menu's controls stay live under a covering panel; neither the pad nor the arrow keys may
    // wander onto them. A touch device keeps no selection at all.
    if (!modalShown()) return;
    engine::EventSystem* events = engine::EventSystem::current();
    if (!events) return;
    engine::GameObject* selected = events->currentSelected();
    // Anything below this screen's own object is accepted, and an empty selection is left empty.
    if (!selected || selected->transform().isChildOf(gameObject().transform())) return;
    // Cleared first because selectIn may find nothing to select. With only the loading panel up,
    // the loop below matches no panel and the selection simply stays empty.
    events->clearSelection();
    for (engine::GameObject* p : {loginParent, registerParent}) {
        if (p && p->activeInHierarchy()) {
            selectIn(p);
            return;
        }
    }
}

// Panels is switched before keepSelectionInside runs, so on the frame a level appears the panels
// inside it already count as hidden and the level's selection is left alone.
void AccountScreenManager::update() {
    if (Panels) {
        // Over the bare menu only: a level has the screen to itself, and so has a screen loaded on top
        // of the menu (the shop, the help pages), which closes before the menu is used again.
        const engine::SceneManager& scenes = engine::Engine::current().scenes();
        const engine::Scene* active = scenes.activeScene();
        // The menu alone gives true; the menu with a shop scene on top has a scene count of 2 and
        // gives false; a level alone fails both name tests. With no active scene the panels stay
        // on.
        const bool over = !active || (scenes.sceneCount() == 1 && (active->name() == kMenu || active->name() == ownScene_));
        if (Panels->activeSelf() != over) Panels->setActive(over);
    }
    if (AccountButton) {
        // Uses activeSelf, unlike modalShown, so a panel that is open but hidden with Panels still
        // keeps the button off and is there when the menu returns.
        bool none = true;
        for (engine::GameObject* p : {loginParent, registerParent, loggedInParent, loadingParent}) {
            if (p && p->activeSelf()) none = false;
        }
        if (AccountButton->activeSelf() != none) AccountButton->setActive(none);
    }
    keepSelectionInside();
}

// ---- Buttons.

void AccountScreenManager::Login_LoginButtonPressed() {
    if (!Login_UsernameField || !Login_PasswordField || !Login_ErrorText) {
        engine::malformedLevel(*this, "the log-in panel lacks its fields or message text");
        return;
    }
    // The pair is stored before the checks, so after a rejected attempt username() still returns
    // what was typed. The routine reads these members, not the fields.
    playerUsername = Login_UsernameField->text();
    playerPassword = Login_PasswordField->text();
    // A three-letter name such as "abc" stops here with 3 < 4, while "abcd" passes. The panel
    // stays open with its message and no request is sent.
    if (account::utf16Length(playerUsername) < kMinName) {
        Login_ErrorText->text = "Error: Username Incorrect";
        return;
    }
    if (account::utf16Length(playerPassword) < kMinPassword) {
        Login_ErrorText->text = "Error: Password Incorrect";
        return;
    }
    show(loginParent, false);
    show(loadingParent, true);
    startRoutine(LoginUser());
}

void AccountScreenManager::Register_RegisterButtonPressed() {
    if (!Register_UsernameField || !Register_PasswordField || !Register_ConfirmPasswordField || !Register_ErrorText) {
        engine::malformedLevel(*this, "the register panel lacks its fields or message text");
        return;
    }
    playerUsername = Register_UsernameField->text();
    playerPassword = Register_PasswordField->text();
    if (account::utf16Length(playerUsername) < kMinName) {
        Register_ErrorText->text = "Error: Username too Short";
        return;
    }
    if (account::utf16Length(playerPassword) < kMinPassword) {
        Register_ErrorText->text = "Error: Password too Short";
        return;
    }
    // Checked last, so the length messages win. The comparison is exact, and a difference in case
    // alone is a mismatch.
    if (playerPassword != Register_ConfirmPasswordField->text()) {
        Register_ErrorText->text = "Error: Password's don't Match";
        return;
    }
    show(registerParent, false);
    show(loadingParent, true);
    startRoutine(RegisterUser());
}

// The reset drops whatever was typed at log-in, so the register form opens empty.
void AccountScreenManager::Login_RegisterButtonPressed() {
    ResetAllUIElements();
    show(loginParent, false);
    show(registerParent, true);
    selectIn(registerParent);
}

void AccountScreenManager::Register_BackButtonPressed() {
    ResetAllUIElements();
    show(loginParent, true);
    show(registerParent, false);
    selectIn(loginParent);
}

void AccountScreenManager::LoggedIn_SaveDataButtonPressed() {
    // Read before the panels change; without an input field an empty text is saved.
    const std::string data = LoggedIn_DataInputField ? LoggedIn_DataInputField->text() : std::string();
    show(loadingParent, true);
    show(loggedInParent, false);
    startRoutine(SetData(data));
}

void AccountScreenManager::LoggedIn_LoadDataButtonPressed() {
    show(loadingParent, true);
    show(loggedInParent, false);
    startRoutine(GetData());
}

// Clears the held pair as well as the widgets, so that later calls cannot go out under the old
// log-in.
void AccountScreenManager::LoggedIn_LogoutButtonPressed() {
    ResetAllUIElements();
    playerUsername.clear();
    playerPassword.clear();
    show(loginParent, true);
    show(loggedInParent, false);
    selectIn(loginParent);
}

// ---- Routines.

void AccountScreenManager::remember(std::string_view name, std::string_view password) {
    services::PreferenceStore::instance().setString(services::keys::Username, name);
    account::CredentialSink::get().setPassword(kPasswordName, password);
}

void AccountScreenManager::fail(engine::Text* message, std::string_view text) {
    if (message) message->text = std::string(text);
}

/// Waits, frame by frame, for the reply; a future that broke or threw counts as an empty text.
struct AccountScreenManager::Reply {
    engine::ReplyAwaiter<std::string> wait;
    bool await_ready() const { return wait.await_ready(); }
    void await_suspend(engine::Routine::Handle h) const noexcept { wait.await_suspend(h); }
    // An exception let through here would end the routine before it switched panels, leaving the
    // loading panel up. The empty text instead reaches the unknown-error branch of LoginUser,
    // RegisterUser and SetData, while GetData takes it as empty data.
    std::string await_resume() {
        try {
            return wait.await_resume();
        } catch (...) {
            return {};
        }
    }
};

// Takes the future by reference, so the caller must keep it alive for the whole wait; the routines
// hold it in a local named call.
AccountScreenManager::Reply AccountScreenManager::awaitReply(std::future<std::string>& call) {
    return Reply{engine::reply(call)};
}

engine::Routine AccountScreenManager::LoginUser() {
    std::future<std::string> call = account::AccountService::get().loginUser(playerUsername, playerPassword);
    const std::string reply = co_await awaitReply(call);
    if (reply == "Success") {
        // Only a log-in the service confirmed is remembered. The loading panel gives way to the
        // logged-in one straight away, even if the menu is still loading.
        remember(playerUsername, playerPassword);
        loadMenu();
        ResetAllUIElements();
        show(loadingParent, false);
        show(loggedInParent, true);
        co_return;
    }
    // The log-in panel comes back with its fields as typed, since nothing was reset, so the player
    // can correct one of them. The held pair also stays until the next press overwrites it.
    show(loadingParent, false);
    show(loginParent, true);
    if (reply == "UserError") fail(Login_ErrorText, "Error: Username not Found");
    else if (reply == "PassError") fail(Login_ErrorText, "Error: Password Incorrect");
    else fail(Login_ErrorText, kUnknownError);
    selectIn(loginParent);
}

// Follows the same path as LoginUser, and success counts as being logged in, with no second call.
// Of the failures only "UserError" has its own message; "Error" and an empty reply both show the
// unknown error.
engine::Routine AccountScreenManager::RegisterUser() {
    std::future<std::string> call =
        account::AccountService::get().registerUser(playerUsername, playerPassword, kNewAccountData);
    const std::string reply = co_await awaitReply(call);
    if (reply == "Success") {
        remember(playerUsername, playerPassword);
        loadMenu();
        ResetAllUIElements();
        show(loadingParent, false);
        show(loggedInParent, true);
        co_return;
    }
    show(loadingParent, false);
    show(registerParent, true);
    fail(Register_ErrorText, reply == "UserError" ? "Error: Username Already Taken" : kUnknownError);
    selectIn(registerParent);
}

engine::Routine AccountScreenManager::GetData() {
    std::future<std::string> call = account::AccountService::get().getUserData(playerUsername, playerPassword);
    const std::string reply = co_await awaitReply(call);
    // Only this exact text is a failure, so stored data that reads "Error" would be taken for one
    // too.
    if (reply == "Error") {
        ResetAllUIElements();
        playerUsername.clear();
        playerPassword.clear();
        // Forgets the remembered log-in too, not just the pair held for this run.
        remember("", "");
        show(loginParent, true);
        show(loadingParent, false);
        // Has to follow ResetAllUIElements, which would otherwise wipe the message.
        fail(Login_ErrorText, kUnknownError);
        selectIn(loginParent);
        co_return;
    }
    // Anything else is the stored data text, an empty one included.
    show(loadingParent, false);
    show(loggedInParent, true);
    engine::Log::get().info(reply);
    if (LoggedIn_DataOutputField) LoggedIn_DataOutputField->setText(reply);
}

// Takes the text by value, so the routine owns it while suspended; the button handler's own string
// is gone by then.
engine::Routine AccountScreenManager::SetData(std::string data) {
    std::future<std::string> call =
        account::AccountService::get().setUserData(playerUsername, playerPassword, data);
    const std::string reply = co_await awaitReply(call);
    // Unlike GetData, any reply other than "Success" fails, the empty one included, and logs the
    // player out.
    if (reply == "Success") {
        show(loadingParent, false);
        show(loggedInParent, true);
        co_return;
    }
    // The login held for this run goes; the remembered one stays (only a failed load forgets it).
    ResetAllUIElements();
    playerUsername.clear();
    playerPassword.clear();
    show(loginParent, true);
    show(loadingParent, false);
    fail(Login_ErrorText, kUnknownError);
    selectIn(loginParent);
}

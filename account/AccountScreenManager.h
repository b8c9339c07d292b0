#pragma once
#include <future>
#include <string>
#include <string_view>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"

namespace engine {
class InputField;
class Text;
}  // namespace engine

// The account screen, on the root object "AccountScreen" of the first scene. It drives four panels
// (log in, register, logged in, loading), checks what the player types, runs the four account calls as
// routines that wait frame by frame for the service's reply, shows the outcome, and hands over to the
// menu scene "Menu". Its objects are kept alive across scene loads (DontDestroy beside it), so the menu
// finds the logged-in panel "LoggedIn" and its "DataInput", "DataOutput", "SetDataButton" and
// "GetDataButton" by name while a player is logged in.
//
// One panel shows at a time, except while a step switches them. Loading shows on load and while a routine
// waits. Names and passwords are measured in 16-bit units (TextUnits.h) and compared exactly.
//
// Over the menu: the log-in, register and loading panels cover the menu and keep the pad's selection
// inside them; the logged-in panel is a bar the menu stays usable under. When the menu has come up after
// the load, the loading panel gives way to the log-in panel (with Skip), so the first start offers the
// account; once the panels are all closed (Skip), `AccountButton` reopens the log-in panel. While a level
// or a screen on top of the menu (the shop, the help pages) is loaded, `Panels` is switched off, so nothing
// of the account screen shows or takes input there; the panel that was showing comes back with the bare menu.
//
// Borrows everything it points at; the account service and the credential storage are the process-wide
// ones (AccountService.h, CredentialSink.h).
class AccountScreenManager : public engine::Behaviour {
    HORDE_TYPE(AccountScreenManager)
public:
    engine::Ref<engine::GameObject> loginParent;       ///< The log-in panel. Level data, required.
    engine::Ref<engine::GameObject> registerParent;    ///< The register panel. Level data, required.
    engine::Ref<engine::GameObject> loggedInParent;    ///< The logged-in panel, named "LoggedIn". Level data, required.
    engine::Ref<engine::GameObject> loadingParent;     ///< The loading panel. Level data, required.
    engine::Ref<engine::InputField> Login_UsernameField;             ///< Level data, required.
    engine::Ref<engine::InputField> Login_PasswordField;             ///< Level data, required.
    engine::Ref<engine::InputField> Register_UsernameField;          ///< Level data, required.
    engine::Ref<engine::InputField> Register_PasswordField;          ///< Level data, required.
    engine::Ref<engine::InputField> Register_ConfirmPasswordField;   ///< Level data, required.
    engine::Ref<engine::InputField> LoggedIn_DataInputField;         ///< Data text to save ("DataInput"). Required.
    engine::Ref<engine::InputField> LoggedIn_DataOutputField;        ///< Data text loaded ("DataOutput"). Required.
    engine::Ref<engine::Text> Login_ErrorText;                       ///< Messages of the log-in panel. Required.
    engine::Ref<engine::Text> Register_ErrorText;                    ///< Messages of the register panel. Required.
    engine::Ref<engine::Text> LoggedIn_DisplayUsernameText;          ///< Emptied by the reset. Level data.
    /// Holds every panel; switched off unless the one scene loaded is the menu or this screen's own.
    /// Level data, optional (without it the panels show over every scene).
    engine::Ref<engine::GameObject> Panels;
    /// Shown while no panel is, over the menu; its button is bound to `ShowLogin`. Level data, optional.
    engine::Ref<engine::GameObject> AccountButton;

    /// Logs "processed" and "True" or "False", shows the loading panel and loads "Menu" in place of the
    /// current scene. The load waits for the next frame, so that the screen's objects are marked to stay
    /// alive (DontDestroy, on start) before the scene they came with goes.
    void processAuth(bool succsess);
    /// Hides the log-in panel, loads "Menu" in place of the current scene and hides the loading panel.
    void SKIP();
    /// Empties the seven input fields and the three texts.
    void ResetAllUIElements();
    /// Reset, then the log-in panel alone: how the menu's player comes back to the account.
    void ShowLogin();

    void Login_LoginButtonPressed();
    void Login_RegisterButtonPressed();
    void Register_RegisterButtonPressed();
    void Register_BackButtonPressed();
    void LoggedIn_SaveDataButtonPressed();
    void LoggedIn_LoadDataButtonPressed();
    void LoggedIn_LogoutButtonPressed();

    /// The routines that wait for the service; each ends on a panel with its outcome.
    engine::Routine LoginUser();
    engine::Routine RegisterUser();
    engine::Routine GetData();
    engine::Routine SetData(std::string data);

    /// The account name of the current attempt or log-in ("" when none).
    const std::string& username() const { return playerUsername; }
    /// Whether a password is held for the current attempt or log-in (it is never shown).
    bool holdsPassword() const { return !playerPassword.empty(); }

    static void describe(engine::Schema<AccountScreenManager>& s);

protected:
    void onLoad() override;
    void update() override;

private:
    struct Reply;
    static Reply awaitReply(std::future<std::string>& call);
    engine::Routine openMenu();
    void loadMenu();
    void show(engine::GameObject* panel, bool on);
    /// Gives the pad's selection to the panel's first control (television devices).
    void selectIn(engine::GameObject* panel);
    bool modalShown() const;
    void keepSelectionInside();
    void remember(std::string_view name, std::string_view password);
    void fail(engine::Text* message, std::string_view text);

    std::string playerUsername;
    std::string playerPassword;
    std::string ownScene_;   ///< The scene the screen came with.
};

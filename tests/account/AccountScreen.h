/*
 * Drives the account screen from clicks to panels without a real account service. The fixture
 * registers its doubles globally and supplies scene loaders; loading "Account" builds the objects
 * and fills the fixture's pointers. A click reaches the manager through a binding by method name,
 * a resulting service call waits in ServiceDouble until the test answers it, and running frames
 * lets the screen react. Tests therefore call start() before any helper that uses the panels or
 * fields.
 */
#pragma once
// An account screen made in code the way the shipped one is laid out: the root "AccountScreen" with
// AccountScreenManager and DontDestroy, a "Panels" holder with the panels "Login", "Register", "LoggedIn"
// ("DataInput", "DataOutput", "SetDataButton", "GetDataButton", "Logout") and "Loading", and the
// "AccountButton" that reopens the log-in panel. "Menu" (with its own event system) and "Level1" are
// empty scenes that count their loads. The account service is a double that answers when the test says;
// the preference store lives in a temporary folder and the credential storage is a double.
#include <deque>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "account/AccountScreenManager.h"
#include "account/AccountService.h"
#include "account/CredentialSink.h"
#include "engine/core/Engine.h"
#include "engine/core/Event.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"
#include "frontend/DontDestroy.h"
#include "services/PreferenceStore.h"
#include "tests/support/TempFolder.h"

namespace accounttest {

/// Records every call and answers it only when told to.
class ServiceDouble : public account::AccountService {
public:
    // One recorded request with the promise behind the future its caller holds. `answered` guards
    // the promise, since setting a second result on it would throw.
    struct Call {
        std::string op, name, password, data;
        std::promise<std::string> reply;
        bool answered = false;
    };

    std::future<std::string> registerUser(const std::string& n, const std::string& p, const std::string& d) override {
        return add("register", n, p, d);
    }
    std::future<std::string> loginUser(const std::string& n, const std::string& p) override { return add("login", n, p, ""); }
    std::future<std::string> getUserData(const std::string& n, const std::string& p) override {
        return add("get", n, p, "");
    }
    std::future<std::string> setUserData(const std::string& n, const std::string& p, const std::string& d) override {
        return add("set", n, p, d);
    }

    /// Answers the oldest call not yet answered; false when there is none.
    bool answer(const std::string& text) {
        // Scans from the front, so replies go out in call order. With a finished login followed by
        // two pending gets, the text goes to the first get.
        for (auto& c : calls) {
            if (!c->answered) {
                c->answered = true;
                c->reply.set_value(text);
                return true;
            }
        }
        return false;
    }
    /// Breaks the oldest unanswered call (the reply never comes as a text).
    bool breakPromise() {
        for (auto& c : calls) {
            if (!c->answered) {
                c->answered = true;
                // The caller's get() rethrows this runtime_error; it does not see the future_error
                // of an abandoned promise.
                c->reply.set_exception(std::make_exception_ptr(std::runtime_error("connection lost")));
                return true;
            }
        }
        return false;
    }
    std::size_t pending() const {
        std::size_t n = 0;
        for (auto& c : calls) n += c->answered ? 0 : 1;
        return n;
    }

    // Answered calls stay in the list, so a test can still inspect their arguments and order. Each
    // is held by pointer, so its address survives growth of the vector.
    std::vector<std::unique_ptr<Call>> calls;

private:
    // Records the request and hands back its unanswered future. This is the one place that takes
    // the future, as a promise gives it out only once.
    std::future<std::string> add(const char* op, const std::string& n, const std::string& p, const std::string& d) {
        calls.push_back(std::make_unique<Call>());
        Call& c = *calls.back();
        c.op = op;
        c.name = n;
        c.password = p;
        c.data = d;
        return c.reply.get_future();
    }
};

/// Accounts kept in memory, answering at once with the service's reply texts.
class AccountTable : public account::AccountService {
public:
    std::future<std::string> registerUser(const std::string& n, const std::string& p, const std::string& d) override {
        // A taken name is refused before anything is written, so a second registration changes
        // neither the password nor the data of the first.
        if (accounts.count(n)) return now("UserError");
        accounts[n] = {p, d};
        return now("Success");
    }
    std::future<std::string> loginUser(const std::string& n, const std::string& p) override {
        auto it = accounts.find(n);
        if (it == accounts.end()) return now("UserError");
        // Here a wrong password is told apart from an unknown name, while reading and writing data
        // answer "Error" for both.
        return now(it->second.first == p ? "Success" : "PassError");
    }
    std::future<std::string> getUserData(const std::string& n, const std::string& p) override {
        auto it = accounts.find(n);
        return now(it != accounts.end() && it->second.first == p ? it->second.second : "Error");
    }
    std::future<std::string> setUserData(const std::string& n, const std::string& p, const std::string& d) override {
        auto it = accounts.find(n);
        if (it == accounts.end() || it->second.first != p) return now("Error");
        // Replaces the data only; the password in `first` stays as registered.
        it->second.second = d;
        return now("Success");
    }
    std::map<std::string, std::pair<std::string, std::string>> accounts;   ///< name -> (password, data)

private:
    // The value lives in the shared state, so the future is ready at once and stays valid after
    // the local promise is gone.
    static std::future<std::string> now(std::string text) {
        std::promise<std::string> p;
        p.set_value(std::move(text));
        return p.get_future();
    }
};

// Keeps the last value given for each name. An empty value is stored as an empty entry, not
// erased, so a test can tell "cleared" from "never set".
class CredentialDouble : public account::CredentialSink {
public:
    void setPassword(std::string_view name, std::string_view value) override { stored[std::string(name)] = value; }
    std::map<std::string, std::string> stored;
};

class AccountScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process-wide preference store chooses its path on first use, so the data home is set
        // before any step that could open it.
        home.asDataHome();
        e.log().setEcho(false);
        // Both registrations point at members of this fixture, which is why TearDown has to undo
        // them.
        account::AccountService::set(&service);
        account::CredentialSink::set(&credentials);
        // Position is the build index: "Account" is 0, the scene start() loads, "Menu" is 1 and
        // "Level1" is 2. "Shop" is registered below but has no index here.
        e.scenes().setBuildList({"Account", "Menu", "Level1"});
        e.scenes().registerScene("Menu", [this](engine::Scene& s, std::string&) {
            // Counted per load, so a test can tell a second load of the menu from the first;
            // `menuButton` is moved to the newest button each time.
            ++menuLoads;
            engine::GameObject* events = s.createObject("EventSystem");
            events->addComponent<engine::EventSystem>();
            menuButton = &s.createObject("Play")->addComponent<engine::Button>();
            return true;
        });
        e.scenes().registerScene("Shop", [](engine::Scene& s, std::string&) {
            s.createObject("ShopScreen");
            return true;
        });
        e.scenes().registerScene("Level1", [](engine::Scene& s, std::string&) {
            s.createObject("Character");
            return true;
        });
        // Runs on every load of the scene, so the fixture's pointers then refer to the newest
        // screen.
        e.scenes().registerScene("Account", [this](engine::Scene& s, std::string&) {
            build(s);
            return true;
        });
    }
    // The doubles die with the fixture, and before the engine does, so the global pointers are
    // cleared while their targets still exist.
    void TearDown() override {
        account::AccountService::set(nullptr);
        account::CredentialSink::set(nullptr);
    }

    /// Loads the account screen as the game does at start and runs until the log-in panel is up.
    void start() {
        // A failed ASSERT here leaves only this helper, not the calling test, which goes on unless
        // it checks for the failure.
        const engine::AsyncOperation op = e.scenes().loadScene(0);
        ASSERT_TRUE(op.ok()) << op.error();
        frames(2);
        ASSERT_TRUE(shown(m->loginParent));
    }
    void frames(int n) {
        // Each frame is a fixed sixtieth of a second, so frames(2) advances about 0.033 s however
        // long the test really takes.
        for (int i = 0; i < n; ++i) e.frame(1.0f / 60.0f);
    }

    // A null object counts as hidden, so an unset panel field is harmless to ask about.
    static bool shown(const engine::GameObject* o) { return o && o->activeInHierarchy(); }
    /// The one panel showing, by name; "(none)" or several joined by '+'.
    std::string panel() const {
        std::string out;
        // The order is fixed, which makes joined names predictable: with log-in and loading both
        // up the result is "Login+Loading". Needs the screen built, since it reads the manager's
        // fields.
        for (engine::GameObject* p : {m->loginParent, m->registerParent, m->loggedInParent, m->loadingParent}) {
            if (shown(p)) out += (out.empty() ? "" : "+") + p->name();
        }
        return out.empty() ? "(none)" : out;
    }

    // Goes through the fields and the button as a player would, and leaves any service call
    // pending for the test to answer.
    void logIn(const std::string& name, const std::string& password) {
        m->Login_UsernameField->setText(name);
        m->Login_PasswordField->setText(password);
        loginButton->click();
    }
    // The confirmation is a separate argument, so a test can type one that differs from the
    // password.
    void registerAs(const std::string& name, const std::string& password, const std::string& confirm) {
        m->Register_UsernameField->setText(name);
        m->Register_PasswordField->setText(password);
        m->Register_ConfirmPasswordField->setText(confirm);
        registerButton->click();
    }
    /// Logs in through the screen with an answer of "Success" and lets it settle on the logged-in panel.
    void loggedInAs(const std::string& name, const std::string& password) {
        logIn(name, password);
        // Answers the oldest pending call, so earlier calls must be answered first, or one of them
        // would take this "Success" in place of the log-in.
        ASSERT_TRUE(service.answer("Success"));
        frames(2);
        ASSERT_EQ(panel(), "LoggedIn");
    }
    // Reads the process-wide store, not the screen; "" means that no text is stored under the key.
    std::string storedName() { return services::PreferenceStore::instance().getString("USERNAME"); }

    // Declared before the engine and so destroyed after it: the folder is still there while the
    // engine shuts down.
    testsupport::TempFolder home{"horde-account"};
    engine::Engine e;
    ServiceDouble service;
    CredentialDouble credentials;
    int menuLoads = 0;
    engine::Button* menuButton = nullptr;

    // This pointer and those below are borrowed from the scene and stay null until the "Account"
    // loader has run.
    AccountScreenManager* m = nullptr;
    engine::GameObject* root = nullptr;
    engine::Button* loginButton = nullptr;
    engine::Button* toRegisterButton = nullptr;
    engine::Button* skipButton = nullptr;
    engine::Button* registerButton = nullptr;
    engine::Button* backButton = nullptr;
    engine::Button* saveButton = nullptr;
    engine::Button* loadButton = nullptr;
    engine::Button* logoutButton = nullptr;
    engine::Button* accountButton = nullptr;

private:
    engine::Button* button(engine::Scene& s, engine::GameObject* parent, const std::string& name, const char* op) {
        auto& b = s.createObject(name, &parent->transform())->addComponent<engine::Button>();
        // The click finds its target by component and method name on `root`, so `root` must be set
        // before the first button is made, and a renamed manager method needs its string changed
        // here too.
        b.onClick.bindings.push_back(engine::Binding{root, "AccountScreenManager", op, {}});
        return &b;
    }
    engine::InputField* field(engine::Scene& s, engine::GameObject* parent, const std::string& name, bool password = false) {
        auto& f = s.createObject(name, &parent->transform())->addComponent<engine::InputField>();
        if (password) f.contentType = engine::InputField::ContentType::Password;
        return &f;
    }
    engine::Text* text(engine::Scene& s, engine::GameObject* parent, const std::string& name) {
        return &s.createObject(name, &parent->transform())->addComponent<engine::Text>();
    }
    // The order matters: the root and its manager come first, because the helpers bind buttons to
    // the root and each panel is written into the manager's fields as it is made.
    void build(engine::Scene& s) {
        root = s.createObject("AccountScreen");
        m = &root->addComponent<AccountScreenManager>();
        root->addComponent<DontDestroy>();
        engine::GameObject* panels = s.createObject("Panels", &root->transform());
        m->Panels = panels;

        engine::GameObject* login = s.createObject("Login", &panels->transform());
        m->loginParent = login;
        m->Login_UsernameField = field(s, login, "Username");
        m->Login_PasswordField = field(s, login, "Password", true);
        m->Login_ErrorText = text(s, login, "Error");
        loginButton = button(s, login, "LoginButton", "Login_LoginButtonPressed");
        toRegisterButton = button(s, login, "RegisterButton", "Login_RegisterButtonPressed");
        skipButton = button(s, login, "Skip", "SKIP");

        engine::GameObject* reg = s.createObject("Register", &panels->transform());
        m->registerParent = reg;
        m->Register_UsernameField = field(s, reg, "Username");
        m->Register_PasswordField = field(s, reg, "Password", true);
        // Both password fields on this panel get the password content type, like the one on the
        // log-in panel.
        m->Register_ConfirmPasswordField = field(s, reg, "ConfirmPassword", true);
        m->Register_ErrorText = text(s, reg, "Error");
        registerButton = button(s, reg, "RegisterButton", "Register_RegisterButtonPressed");
        backButton = button(s, reg, "Back", "Register_BackButtonPressed");

        engine::GameObject* in = s.createObject("LoggedIn", &panels->transform());
        m->loggedInParent = in;
        m->LoggedIn_DisplayUsernameText = text(s, in, "Username");
        m->LoggedIn_DataInputField = field(s, in, "DataInput");
        m->LoggedIn_DataOutputField = field(s, in, "DataOutput");
        saveButton = button(s, in, "SetDataButton", "LoggedIn_SaveDataButtonPressed");
        loadButton = button(s, in, "GetDataButton", "LoggedIn_LoadDataButtonPressed");
        logoutButton = button(s, in, "Logout", "LoggedIn_LogoutButtonPressed");

        engine::GameObject* loading = s.createObject("Loading", &panels->transform());
        m->loadingParent = loading;
        text(s, loading, "Label")->text = "Loading...";

        // A child of the root and not of "Panels", so it stands apart from the panel holder. It is
        // wired by hand because the manager needs the object itself, while button() returns only
        // the component.
        engine::GameObject* again = s.createObject("AccountButton", &root->transform());
        m->AccountButton = again;
        accountButton = &again->addComponent<engine::Button>();
        accountButton->onClick.bindings.push_back(engine::Binding{root, "AccountScreenManager", "ShowLogin", {}});
        // All four panels start inactive, so the log-in panel that start() checks for must have
        // been turned on by the screen itself. The account button is not in this list and is left
        // as created.
        for (engine::GameObject* p : {login, reg, in, loading}) p->setActive(false);
    }
};

}  // namespace accounttest

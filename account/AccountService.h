#pragma once
#include <future>
#include <string>

namespace account {

// The online account service as the account screen sees it: four calls that return at once with a
// future of the reply text, which a routine waits for frame by frame. The replies the screen tells
// apart are "Success", "UserError", "PassError" and "Error"; any other text of get data is the stored
// data text. A call that cannot reach the service answers "Error" (or some other text the screen counts
// as an unknown failure); a future that breaks or throws counts as an empty reply. Main thread only.
class AccountService {
public:
    virtual ~AccountService() = default;

    virtual std::future<std::string> registerUser(const std::string& name, const std::string& password,
                                                  const std::string& data) = 0;
    virtual std::future<std::string> loginUser(const std::string& name, const std::string& password) = 0;
    virtual std::future<std::string> getUserData(const std::string& name, const std::string& password) = 0;
    virtual std::future<std::string> setUserData(const std::string& name, const std::string& password,
                                                 const std::string& data) = 0;

    /// The process-wide service: the one given to `set`, else an `OfflineAccountService`.
    static AccountService& get();
    /// Makes `service` (borrowed; it must outlive its use) the process-wide one; null puts the offline
    /// service back. The programs hand it the network client; tests hand it a double.
    static void set(AccountService* service);
};

// No service at all: every call answers "Error" at once, which the screen shows as an unknown error.
class OfflineAccountService : public AccountService {
public:
    std::future<std::string> registerUser(const std::string&, const std::string&, const std::string&) override;
    std::future<std::string> loginUser(const std::string&, const std::string&) override;
    std::future<std::string> getUserData(const std::string&, const std::string&) override;
    std::future<std::string> setUserData(const std::string&, const std::string&, const std::string&) override;
};

}  // namespace account

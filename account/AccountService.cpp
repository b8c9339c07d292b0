/*
 * Holds the process-wide account service and the offline one that stands in until another is set.
 * The offline calls ignore their arguments and share one ready-made failure.
 */
#include "account/AccountService.h"

namespace account {

namespace {

AccountService* chosen = nullptr;

// The value is set before the future is handed out, so a waiting routine finds it ready. The
// future keeps the shared state alive after the promise is gone.
std::future<std::string> failed() {
    std::promise<std::string> p;
    p.set_value("Error");
    return p.get_future();
}

}  // namespace

AccountService& AccountService::get() {
    static OfflineAccountService offline;
    return chosen ? *chosen : offline;
}

void AccountService::set(AccountService* service) { chosen = service; }

std::future<std::string> OfflineAccountService::registerUser(const std::string&, const std::string&, const std::string&) {
    return failed();
}
std::future<std::string> OfflineAccountService::loginUser(const std::string&, const std::string&) { return failed(); }
std::future<std::string> OfflineAccountService::getUserData(const std::string&, const std::string&) { return failed(); }
std::future<std::string> OfflineAccountService::setUserData(const std::string&, const std::string&, const std::string&) {
    return failed();
}

}  // namespace account

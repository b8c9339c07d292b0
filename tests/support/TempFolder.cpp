/*
 * Makes a uniquely named folder, can lend it to XDG_DATA_HOME and the preference store, and undoes
 * this in the destructor, store first and folder last.
 */
#include "tests/support/TempFolder.h"

#include <cstdlib>
#include <stdexcept>
#include <system_error>

#include <stdlib.h>

#include "services/PreferenceStore.h"

namespace testsupport {

TempFolder::TempFolder(const std::string& what) {
    std::string pattern = (std::filesystem::temp_directory_path() / (what + "-XXXXXX")).string();
    // mkdtemp replaces the six X's in place, so pattern then holds the real name.
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a temporary folder " + pattern);
    path_ = pattern;
}

TempFolder::~TempFolder() {
    // The store may hold its file open in here; it moves to a file of its own that goes with the folder.
    if (ownsStore_) services::PreferenceStore::reset(path_ / "closed.sqlite3");
    if (changedDataHome_) {
        if (savedDataHome_) ::setenv("XDG_DATA_HOME", savedDataHome_->c_str(), 1);
        else ::unsetenv("XDG_DATA_HOME");
    }
    // With an error code, a failed removal does not throw out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

std::filesystem::path TempFolder::asDataHome(const std::filesystem::path& preferences) {
    // Only the first call saves the old value; a second would save this folder's own path.
    if (!changedDataHome_) {
        if (const char* old = std::getenv("XDG_DATA_HOME")) savedDataHome_ = old;
        changedDataHome_ = true;
    }
    ::setenv("XDG_DATA_HOME", path_.c_str(), 1);
    const std::filesystem::path file = path_ / preferences;
    services::PreferenceStore::reset(file);
    ownsStore_ = true;
    return file;
}

}  // namespace testsupport

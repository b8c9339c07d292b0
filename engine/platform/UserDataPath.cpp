/*
 * Works out the player's data folder from the environment on each call, falling back from variable
 * to password database to temporary folder; nothing is cached.
 */
#include "engine/platform/UserDataPath.h"

#include <cstdlib>

#include <pwd.h>
#include <unistd.h>

namespace engine {

namespace fs = std::filesystem;

namespace {
fs::path homeFolder() {
    const char* home = std::getenv("HOME");
    if (home != nullptr && fs::path(home).is_absolute()) return home;
    // Services started without a login environment still have a home in the password database.
    if (const passwd* pw = getpwuid(getuid()); pw != nullptr && pw->pw_dir != nullptr) return pw->pw_dir;
    return fs::temp_directory_path();
}
}  // namespace

fs::path userDataPath() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg != nullptr && fs::path(xdg).is_absolute()) return fs::path(xdg) / "horde";
    return homeFolder() / ".local" / "share" / "horde";
}

fs::path ensureUserDataPath() {
    const fs::path folder = userDataPath();
    // True only when this call made the folder, so a folder that already existed keeps whatever
    // permissions its owner gave it.
    if (fs::create_directories(folder)) {
        fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace);
    }
    return folder;
}

}  // namespace engine

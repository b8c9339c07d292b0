#pragma once
// A folder of its own under the system's temporary folder, removed with everything in it at the end.
// With `asDataHome` it is also the user data folder (XDG_DATA_HOME) until the end, and the preference
// store's file lies in it; the store lets go of the file before the folder goes.
#include <filesystem>
#include <optional>
#include <string>

namespace testsupport {

class TempFolder {
public:
    /// A new, empty folder whose name starts with `what` [letters, digits, '-', '_'].
    explicit TempFolder(const std::string& what = "horde-test");
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::filesystem::path& p) const { return path_ / p; }

    /// Makes the folder the user data folder (XDG_DATA_HOME, put back at the end) and opens the preference
    /// store at `preferences` inside it [a relative path]; returns the store's file.
    std::filesystem::path asDataHome(const std::filesystem::path& preferences = "preferences.sqlite3");

private:
    std::filesystem::path path_;
    bool ownsStore_ = false;
    std::optional<std::string> savedDataHome_;
    bool changedDataHome_ = false;
};

}  // namespace testsupport

/*
 * Checks that the sealed-file store keeps passwords unreadable on disk, readable for a second
 * store on the same folder, and lost without harm to others when the key or a line goes bad. The
 * tests work through the public calls and then look at the two files, credentials.sealed and
 * credentials.key, directly. The last test covers the Secret Service store when no session bus is
 * set.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "services/CredentialStore.h"
#include "services/SecretServiceCredentialStore.h"
#include "tests/support/TempFolder.h"

using services::SealedFileCredentialStore;

namespace {

// A file that cannot be opened reads as "", in which no text is ever found, so a check for absence
// also needs proof that the file exists.
std::string contents(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Keeps only the permission bits. A missing file gives 0, which never equals 0600, so the mode
// checks prove existence too.
unsigned modeOf(const std::filesystem::path& file) {
    struct stat st {};
    return ::stat(file.c_str(), &st) == 0 ? (st.st_mode & 0777) : 0;
}

}  // namespace

TEST(SealedFileCredentials, KeepsThePasswordSealedInFilesOfTheUserAlone) {
    testsupport::TempFolder dir("credentials");
    SealedFileCredentialStore store(dir.path());
    EXPECT_EQ(store.password("PASSWORD"), "");
    ASSERT_TRUE(store.setPassword("PASSWORD", "hunter2-sekrit"));
    EXPECT_EQ(store.password("PASSWORD"), "hunter2-sekrit");
    const auto sealed = dir / "credentials.sealed";
    const auto key = dir / "credentials.key";
    EXPECT_EQ(modeOf(sealed), 0600u);
    EXPECT_EQ(modeOf(key), 0600u);
    EXPECT_EQ(contents(sealed).find("hunter2"), std::string::npos) << "never in the clear";

    // Another process of the same user reads it back; a changed password replaces it.
    SealedFileCredentialStore again(dir.path());
    EXPECT_EQ(again.password("PASSWORD"), "hunter2-sekrit");
    ASSERT_TRUE(again.setPassword("PASSWORD", "second"));
    // The first store sees what the second one wrote, so it may not answer from a copy it kept in
    // memory.
    EXPECT_EQ(store.password("PASSWORD"), "second");
    // Forgetting stores "" by removing the entry.
    ASSERT_TRUE(store.setPassword("PASSWORD", ""));
    EXPECT_EQ(store.password("PASSWORD"), "");
    // The entry's name must leave the file as well, not only its value.
    EXPECT_EQ(contents(sealed).find("PASSWORD"), std::string::npos);
}

TEST(SealedFileCredentials, ADamagedFileOrAnotherKeyReadsAsNothing) {
    testsupport::TempFolder dir("credentials");
    SealedFileCredentialStore store(dir.path());
    ASSERT_TRUE(store.setPassword("PASSWORD", "secret"));
    // Another key: the seal does not open.
    std::filesystem::remove(dir / "credentials.key");
    SealedFileCredentialStore other(dir.path());
    ASSERT_TRUE(other.setPassword("OTHER", "x"));   // makes a new key
    EXPECT_EQ(other.password("PASSWORD"), "");
    EXPECT_EQ(other.password("OTHER"), "x");
    // A damaged line.
    std::ofstream(dir / "credentials.sealed", std::ios::app) << "BROKEN\tnot base64 !!\n";
    // A bad line costs only its own entry; "OTHER" in the same file still opens.
    EXPECT_EQ(other.password("BROKEN"), "");
    EXPECT_EQ(other.password("OTHER"), "x");
}

TEST(SealedFileCredentials, AKeyReadableByOthersIsMadeTheUsersAlone) {
    testsupport::TempFolder dir("credentials");
    SealedFileCredentialStore store(dir.path());
    ASSERT_TRUE(store.setPassword("PASSWORD", "secret"));
    ::chmod((dir / "credentials.key").c_str(), 0644);
    // Reading is enough to tighten the mode: the key is still used, and its file goes from 0644
    // back to 0600.
    EXPECT_EQ(store.password("PASSWORD"), "secret");
    EXPECT_EQ(modeOf(dir / "credentials.key"), 0600u);
}

TEST(SecretServiceCredentials, WithoutASessionBusThereIsNone) {
    const char* saved = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    // Copied because the pointer from getenv() need not stay valid once the environment changes.
    const std::string keep = saved ? saved : "";
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    EXPECT_EQ(services::SecretServiceCredentialStore::connect(), nullptr);
    if (saved) ::setenv("DBUS_SESSION_BUS_ADDRESS", keep.c_str(), 1);
}

/*
 * Keeps named passwords in a file sealed with libsodium's secretbox, under a random key stored in
 * the same folder. setPassword reads all entries, changes one and replaces the whole file;
 * password finds one entry and opens it. Both obtain the key through key(), which may create it
 * only when a password is being stored. CredentialStore::get chooses between this store and the
 * Secret Service on first use and keeps that choice for the life of the process.
 */
#include "services/CredentialStore.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

#include "engine/core/Log.h"
#include "services/PreferenceStore.h"
#include "services/SecretServiceCredentialStore.h"

namespace services {

namespace fs = std::filesystem;

namespace {

// Not owned: whoever passes a store to set() must keep it alive until it is replaced or cleared.
CredentialStore* chosenByTest = nullptr;

constexpr const char* kKeyFile = "credentials.key";
constexpr const char* kSealedFile = "credentials.sealed";

// Writes `bytes` to `file` through a temporary file of mode 0600, synced before the rename.
bool replaceFile(const fs::path& file, const std::string& bytes, std::string& error) {
    const fs::path temp = file.string() + ".tmp";
    // The mode given here counts only when open creates the file; the fchmod that follows also
    // narrows a temporary file left by an interrupted run.
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        error = "cannot write " + temp.string();
        return false;
    }
    ::fchmod(fd, 0600);
    std::size_t done = 0;
    while (done < bytes.size()) {
        // write may accept fewer bytes than asked, so the loop goes on from `done` until
        // everything is out.
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) {
            ::close(fd);
            ::unlink(temp.c_str());
            error = "cannot write " + temp.string();
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    // Without the sync, a crash after the rename could leave the final name on incomplete
    // contents. The rename swaps the file in one step, so a reader finds either the old entries or
    // the new ones.
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    if (!synced || ::rename(temp.c_str(), file.c_str()) != 0) {
        ::unlink(temp.c_str());
        error = "cannot replace " + file.string();
        return false;
    }
    return true;
}

std::string toBase64(const unsigned char* data, std::size_t size) {
    // The length macro counts the closing NUL: 3 bytes need 5 here and leave 4 characters after
    // the resize.
    std::string out(sodium_base64_ENCODED_LEN(size, sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(out.data(), out.size(), data, size, sodium_base64_VARIANT_ORIGINAL);
    out.resize(out.size() - 1);  // the terminating NUL
    return out;
}

bool fromBase64(const std::string& text, std::vector<unsigned char>& out) {
    // Decoded bytes never outnumber the base64 characters, so this is room enough; the real length
    // is set afterwards. With no end pointer passed, libsodium rejects text with anything left
    // over after the base64.
    out.resize(text.size());
    std::size_t length = 0;
    if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), nullptr, &length, nullptr,
                          sodium_base64_VARIANT_ORIGINAL) != 0)
        return false;
    out.resize(length);
    return true;
}

// name TAB base64(nonce || box) per line; names are the game's own words, without tabs or newlines.
std::map<std::string, std::string> readEntries(const fs::path& file) {
    // A missing file gives an empty map, which is the normal state before the first password is
    // stored. Lines without a tab are dropped, and of two lines with one name the later wins.
    std::map<std::string, std::string> entries;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        const auto tab = line.find('\t');
        if (tab != std::string::npos) entries[line.substr(0, tab)] = line.substr(tab + 1);
    }
    return entries;
}

}  // namespace

SealedFileCredentialStore::SealedFileCredentialStore(fs::path folder) : folder_(std::move(folder)) {
    if (sodium_init() < 0) engine::Log::get().error("credentials: libsodium could not be initialised");
}

// Fills `out`, which must have room for crypto_secretbox_KEYBYTES bytes; on false, `error` tells
// why. With `create` false a missing key is a failure, because a new key could not open anything
// sealed earlier.
bool SealedFileCredentialStore::key(unsigned char* out, bool create, std::string& error) {
    const fs::path file = folder_ / kKeyFile;
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 && create) {
        std::error_code ec;
        fs::create_directories(folder_, ec);
        unsigned char fresh[crypto_secretbox_KEYBYTES];
        crypto_secretbox_keygen(fresh);
        // O_EXCL: two processes making the key at once agree on whichever file landed first.
        const int w = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (w >= 0) {
            const bool ok = ::write(w, fresh, sizeof fresh) == static_cast<ssize_t>(sizeof fresh) && ::fsync(w) == 0;
            ::close(w);
            sodium_memzero(fresh, sizeof fresh);
            // A partly written key is removed, or later calls would find the file and reject it as
            // too short.
            if (!ok) {
                ::unlink(file.c_str());
                error = "cannot write " + file.string();
                return false;
            }
        }
        // The key is read back from disk even if it was just written, so a process that lost the
        // race takes the winner's key. If the file could not be created for another reason, this
        // open fails and is reported below.
        fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    }
    if (fd < 0) {
        error = "no key at " + file.string();
        return false;
    }
    struct stat st {};
    // 077 selects the permission bits of group and others: 0644 leaves 044 and is narrowed, 0600
    // leaves 0 and passes.
    if (::fstat(fd, &st) == 0 && (st.st_mode & 077) != 0) {
        // A key others may read is no key: keep it the user's alone from now on.
        ::fchmod(fd, 0600);
        engine::Log::get().warning("credentials: " + file.string() + " was readable by others; now 0600");
    }
    const bool ok = ::read(fd, out, crypto_secretbox_KEYBYTES) == static_cast<ssize_t>(crypto_secretbox_KEYBYTES);
    ::close(fd);
    if (!ok) error = file.string() + " is not a key";
    return ok;
}

bool SealedFileCredentialStore::setPassword(std::string_view name, std::string_view value) {
    std::string error;
    auto entries = readEntries(folder_ / kSealedFile);
    // Storing an empty value deletes the entry and needs no key. password() answers "" for an
    // unknown name, so callers see no difference between empty and absent.
    if (value.empty()) {
        entries.erase(std::string(name));
    } else {
        unsigned char k[crypto_secretbox_KEYBYTES];
        if (!key(k, true, error)) {
            engine::Log::get().error("credentials: " + error);
            return false;
        }
        // The layout is nonce, then authentication tag and ciphertext. A 10-byte password takes 24
        // + 16 + 10 = 50 bytes, which is 68 characters in base64.
        std::vector<unsigned char> sealed(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + value.size());
        // Each sealing needs a fresh nonce, since using one twice under the same key would expose
        // how the two texts relate. It is not secret and is stored in front for password() to
        // read.
        randombytes_buf(sealed.data(), crypto_secretbox_NONCEBYTES);
        crypto_secretbox_easy(sealed.data() + crypto_secretbox_NONCEBYTES,
                              reinterpret_cast<const unsigned char*>(value.data()), value.size(), sealed.data(), k);
        sodium_memzero(k, sizeof k);
        entries[std::string(name)] = toBase64(sealed.data(), sealed.size());
    }
    std::ostringstream text;
    // The other entries go back in their sealed form, so changing one password never decrypts the
    // rest.
    for (const auto& [n, v] : entries) text << n << '\t' << v << '\n';
    std::error_code ec;
    fs::create_directories(folder_, ec);
    if (!replaceFile(folder_ / kSealedFile, text.str(), error)) {
        engine::Log::get().error("credentials: " + error);
        return false;
    }
    return true;
}

std::string SealedFileCredentialStore::password(std::string_view name) {
    const auto entries = readEntries(folder_ / kSealedFile);
    const auto it = entries.find(std::string(name));
    if (it == entries.end()) return "";
    std::vector<unsigned char> sealed;
    // The length check must come before the subtraction below, which would wrap round to a huge
    // size on a short entry.
    if (!fromBase64(it->second, sealed) || sealed.size() < crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES)
        return "";
    unsigned char k[crypto_secretbox_KEYBYTES];
    std::string error;
    if (!key(k, false, error)) return "";
    std::string out(sealed.size() - crypto_secretbox_NONCEBYTES - crypto_secretbox_MACBYTES, '\0');
    // The tag is verified as part of opening: a wrong key or an altered byte gives a nonzero
    // result, and the caller gets "" just as for an unknown name.
    const int rc = crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(out.data()),
                                              sealed.data() + crypto_secretbox_NONCEBYTES,
                                              sealed.size() - crypto_secretbox_NONCEBYTES, sealed.data(), k);
    sodium_memzero(k, sizeof k);
    return rc == 0 ? out : std::string();
}

CredentialStore& CredentialStore::get() {
    if (chosenByTest) return *chosenByTest;
    // A function-local static is initialised once even if threads arrive together. While a store
    // passed to set() is in force this line is not reached, so no connection is tried.
    static std::unique_ptr<CredentialStore> chosen = [] {
        std::unique_ptr<CredentialStore> store = SecretServiceCredentialStore::connect();
        // connect() yielding null selects the sealed file, kept in the folder that holds the
        // preferences.
        if (!store) store = std::make_unique<SealedFileCredentialStore>(PreferenceStore::defaultPath().parent_path());
        engine::Log::get().info(std::string("credentials: kept in the ") +
                                (store->kind() == std::string_view("secret-service") ? "desktop's Secret Service"
                                                                                    : "sealed file of the data folder"));
        return store;
    }();
    return *chosen;
}

// Passing null brings back the store that get() chooses itself.
void CredentialStore::set(CredentialStore* store) { chosenByTest = store; }

}  // namespace services

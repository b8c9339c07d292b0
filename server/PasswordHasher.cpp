#include "server/PasswordHasher.h"

#include <argon2.h>
#include <sodium.h>

#include <charconv>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <new>
#include <stdexcept>
#include <thread>
#include <vector>

namespace server {

namespace {

constexpr std::size_t kSaltBytes = 16;
constexpr std::size_t kHashBytes = 32;
constexpr std::uint32_t kLargestMemoryKiB = 1u << 20;   ///< A stored hash asking more than 1 GiB is refused.
constexpr auto kBase64 = sodium_base64_VARIANT_ORIGINAL_NO_PADDING;

void initSodium() {
    if (sodium_init() < 0) throw std::runtime_error("libsodium could not be initialised");
}

// A block of working memory, grown when a hash needs more than it has.
struct Region {
    struct Free {
        void operator()(std::uint8_t* p) const { ::operator delete[](p, std::align_val_t{64}); }
    };
    std::unique_ptr<std::uint8_t[], Free> data;
    std::size_t size = 0;

    void reserve(std::size_t bytes) {
        if (size >= bytes) return;
        data.reset();
        size = 0;
        data.reset(static_cast<std::uint8_t*>(::operator new[](bytes, std::align_val_t{64})));
        size = bytes;
    }
};

// The working memory of the hashes, kept between them. A hash needs its full cost in memory (19 MiB by
// default). Mapped fresh for every hash and unmapped after (as libsodium does it), that memory costs page
// faults and unmappings that the threads of one process take turns at, so 15 threads hashed at a fifth of
// the rate of 15 processes; with the memory kept, threads hash as fast as processes. The
// regions are made once and lent out, at most one per core: more hashes at once than cores would only
// share the cores, and this bounds the memory to cores x cost. The hashing library wipes a region before
// it gives it back.
class HashMemory {
public:
    static HashMemory& shared() {
        static HashMemory memory(std::max(1u, std::thread::hardware_concurrency()));
        return memory;
    }

    // A region lent for one hash; the allocation callbacks of that hash, on this thread, hand it over.
    class Lease {
    public:
        Lease(HashMemory& pool, std::size_t bytes) : pool_(pool), region_(pool.take()) {
            try {
                region_->reserve(bytes);
            } catch (...) {
                pool_.give(std::move(region_));
                throw;
            }
            current() = region_.get();
        }
        ~Lease() {
            current() = nullptr;
            pool_.give(std::move(region_));
        }
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;

    private:
        HashMemory& pool_;
        std::unique_ptr<Region> region_;
    };

    static int allocate(std::uint8_t** memory, std::size_t bytes) {
        Region* region = current();
        if (!region || region->size < bytes) return ARGON2_MEMORY_ALLOCATION_ERROR;
        *memory = region->data.get();
        return ARGON2_OK;
    }
    static void release(std::uint8_t*, std::size_t) {}   // the lease keeps the region

private:
    explicit HashMemory(unsigned regions) : limit_(regions) {}

    static Region*& current() {
        thread_local Region* region = nullptr;
        return region;
    }

    std::unique_ptr<Region> take() {
        std::unique_lock lock(mutex_);
        freed_.wait(lock, [&] { return !idle_.empty() || made_ < limit_; });
        if (idle_.empty()) {
            ++made_;
            return std::make_unique<Region>();
        }
        std::unique_ptr<Region> region = std::move(idle_.back());
        idle_.pop_back();
        return region;
    }

    void give(std::unique_ptr<Region> region) {
        {
            std::lock_guard lock(mutex_);
            idle_.push_back(std::move(region));
        }
        freed_.notify_one();
    }

    const unsigned limit_;
    unsigned made_ = 0;
    std::mutex mutex_;
    std::condition_variable freed_;
    std::vector<std::unique_ptr<Region>> idle_;
};

// One argon2id computation into `out` in lent memory; false when the parameters or the password's length
// are out of the library's range.
bool argon2id(std::string_view password, const std::uint8_t* salt, std::size_t saltBytes, std::uint32_t iterations,
              std::uint32_t memoryKiB, std::uint32_t lanes, std::uint32_t version, std::uint8_t* out, std::size_t outBytes) {
    if (memoryKiB > kLargestMemoryKiB || lanes == 0 || memoryKiB < 8 * lanes) return false;
    if (password.size() > ARGON2_MAX_PWD_LENGTH) return false;
    argon2_context context{};
    context.out = out;
    context.outlen = static_cast<std::uint32_t>(outBytes);
    // The library does not write to the password without its clearing flag.
    context.pwd = reinterpret_cast<std::uint8_t*>(const_cast<char*>(password.data()));
    context.pwdlen = static_cast<std::uint32_t>(password.size());
    context.salt = const_cast<std::uint8_t*>(salt);
    context.saltlen = static_cast<std::uint32_t>(saltBytes);
    context.t_cost = iterations;
    context.m_cost = memoryKiB;
    context.lanes = lanes;
    context.threads = 1;
    context.version = version;
    context.allocate_cbk = &HashMemory::allocate;
    context.free_cbk = &HashMemory::release;
    context.flags = ARGON2_DEFAULT_FLAGS;
    // The library rounds the memory down to a multiple of 4 blocks per lane; the region holds the asked size.
    HashMemory::Lease lease(HashMemory::shared(), static_cast<std::size_t>(memoryKiB) * 1024);
    return argon2_ctx(&context, Argon2_id) == ARGON2_OK;
}

std::string base64(const std::uint8_t* bytes, std::size_t size) {
    std::string text(sodium_base64_ENCODED_LEN(size, kBase64), '\0');
    sodium_bin2base64(text.data(), text.size(), bytes, size, kBase64);
    text.resize(text.find('\0'));
    return text;
}

/// Takes `prefix` off the front of `text`.
bool eat(std::string_view& text, std::string_view prefix) {
    if (text.substr(0, prefix.size()) != prefix) return false;
    text.remove_prefix(prefix.size());
    return true;
}

/// Takes a decimal number off the front of `text` (no sign, no leading zero but for 0 itself).
bool number(std::string_view& text, std::uint32_t& value) {
    if (text.empty() || (text[0] == '0' && text.size() > 1 && text[1] >= '0' && text[1] <= '9')) return false;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end == text.data()) return false;
    text.remove_prefix(static_cast<std::size_t>(end - text.data()));
    return true;
}

/// Decodes `text` (unpadded standard base64, nothing else) into `out`.
bool unbase64(std::string_view text, std::vector<std::uint8_t>& out) {
    out.resize(text.size() * 3 / 4 + 1);
    std::size_t length = 0;
    const char* end = nullptr;
    if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), nullptr, &length, &end, kBase64) != 0 ||
        end != text.data() + text.size())
        return false;
    out.resize(length);
    return true;
}

// "$argon2id$v=19$m=<KiB>,t=<passes>,p=<lanes>$<salt>$<hash>", the version part optional (then 0x10) as
// the format has it.
struct Encoded {
    std::uint32_t version = ARGON2_VERSION_10;
    std::uint32_t memoryKiB = 0, iterations = 0, lanes = 0;
    std::vector<std::uint8_t> salt, hash;

    bool parse(std::string_view text) {
        if (!eat(text, "$argon2id$")) return false;
        if (eat(text, "v=") && !(number(text, version) && eat(text, "$"))) return false;
        if (!(eat(text, "m=") && number(text, memoryKiB) && eat(text, ",t=") && number(text, iterations) &&
              eat(text, ",p=") && number(text, lanes) && eat(text, "$")))
            return false;
        const auto dollar = text.find('$');
        if (dollar == std::string_view::npos) return false;
        if (!unbase64(text.substr(0, dollar), salt) || !unbase64(text.substr(dollar + 1), hash)) return false;
        return (version == ARGON2_VERSION_10 || version == ARGON2_VERSION_13) && iterations >= 1 &&
               salt.size() >= ARGON2_MIN_SALT_LENGTH && hash.size() >= ARGON2_MIN_OUTLEN && hash.size() <= 1024;
    }
};

}  // namespace

PasswordHasher::PasswordHasher() : PasswordHasher(Cost{}) {}

PasswordHasher::PasswordHasher(Cost cost) : cost_(cost) {
    initSodium();
    if (cost_.iterations < 1 || cost_.iterations > UINT32_MAX || cost_.memoryBytes < 8 * 1024 ||
        cost_.memoryBytes / 1024 > kLargestMemoryKiB)
        throw std::invalid_argument("password hash cost out of range");
}

PasswordHasher::Cost PasswordHasher::minimum() {
    return Cost{crypto_pwhash_argon2id_OPSLIMIT_MIN, crypto_pwhash_argon2id_MEMLIMIT_MIN};
}

std::string PasswordHasher::hash(std::string_view password) const {
    std::uint8_t salt[kSaltBytes];
    randombytes_buf(salt, sizeof salt);
    std::uint8_t out[kHashBytes];
    const auto memoryKiB = static_cast<std::uint32_t>(cost_.memoryBytes / 1024);
    const auto iterations = static_cast<std::uint32_t>(cost_.iterations);
    if (!argon2id(password, salt, sizeof salt, iterations, memoryKiB, 1, ARGON2_VERSION_13, out, sizeof out))
        throw std::runtime_error("password hash: the password is too long for argon2id");
    std::string encoded = "$argon2id$v=19$m=" + std::to_string(memoryKiB) + ",t=" + std::to_string(iterations) +
                          ",p=1$" + base64(salt, sizeof salt) + "$" + base64(out, sizeof out);
    sodium_memzero(out, sizeof out);
    return encoded;
}

bool PasswordHasher::verify(std::string_view encoded, std::string_view password) const {
    Encoded e;
    if (encoded.size() > 2048 || !e.parse(encoded)) return false;
    std::vector<std::uint8_t> computed(e.hash.size());
    if (!argon2id(password, e.salt.data(), e.salt.size(), e.iterations, e.memoryKiB, e.lanes, e.version,
                  computed.data(), computed.size()))
        return false;
    const bool same = sodium_memcmp(computed.data(), e.hash.data(), computed.size()) == 0;
    sodium_memzero(computed.data(), computed.size());
    return same;
}

}  // namespace server

// The password hasher: its encoded hashes are argon2id's standard text, so the hashes stored before (made
// with libsodium) keep verifying and libsodium verifies the ones made now; a malformed or tampered text
// never verifies; many threads hashing at once each get their own right answer.
#include <gtest/gtest.h>
#include <sodium.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "server/PasswordHasher.h"

using server::PasswordHasher;

namespace {

// Made with libsodium's crypto_pwhash_argon2id_str, as the server stored them before.
struct Stored {
    const char* password;
    const char* encoded;
};
const Stored kStored[] = {
    {"secret", "$argon2id$v=19$m=8,t=1,p=1$8NPcGaygOmmLVJMyNv0FeQ$0nIuA8IQVWIR7sUeFrklEkocXSxyticQ8rabmgaKZUk"},
    {"correct horse",
     "$argon2id$v=19$m=19456,t=2,p=1$v8L0uwYAXcdWvnte42WpLg$g+DxoRJf44qQGQ8r8cjDDw8gDPGBCAmsIcBM+SxrtvA"},
    {"p\xc3\xa4ss", "$argon2id$v=19$m=64,t=3,p=1$ccSAiG9kO7XlNwBkWVNjtA$YwBNUpGd9UDOlBhAMfxZL6erlDyqSviFk/ZFA/KwW+s"},
};

}  // namespace

TEST(PasswordHasher, StoredHashesOfEveryCostVerifyWithTheirPasswordOnly) {
    const PasswordHasher hasher(PasswordHasher::minimum());
    for (const Stored& s : kStored) {
        EXPECT_TRUE(hasher.verify(s.encoded, s.password)) << s.encoded;
        EXPECT_FALSE(hasher.verify(s.encoded, std::string(s.password) + "x")) << s.encoded;
        EXPECT_FALSE(hasher.verify(s.encoded, "")) << s.encoded;
    }
}

TEST(PasswordHasher, NewHashesAreTheStandardTextThatLibsodiumVerifies) {
    ASSERT_GE(sodium_init(), 0);
    const PasswordHasher server;   // the server's own cost
    const std::string encoded = server.hash("correct horse");
    EXPECT_EQ(encoded.rfind("$argon2id$v=19$m=19456,t=2,p=1$", 0), 0u) << encoded;
    EXPECT_EQ(crypto_pwhash_argon2id_str_verify(encoded.c_str(), "correct horse", 13), 0) << encoded;
    EXPECT_NE(crypto_pwhash_argon2id_str_verify(encoded.c_str(), "correct horsE", 13), 0);
    EXPECT_FALSE(crypto_pwhash_str_needs_rehash(encoded.c_str(), 2, 19u * 1024 * 1024));
    EXPECT_TRUE(server.verify(encoded, "correct horse"));

    const PasswordHasher cheap(PasswordHasher::minimum());
    const std::string a = cheap.hash("secret"), b = cheap.hash("secret");
    EXPECT_NE(a, b) << "each hash has its own salt";
    EXPECT_EQ(crypto_pwhash_argon2id_str_verify(a.c_str(), "secret", 6), 0) << a;
    // A password with a NUL inside is hashed whole, not cut at the NUL.
    const std::string withNul("ab\0cd", 5);
    const std::string n = cheap.hash(withNul);
    EXPECT_TRUE(cheap.verify(n, withNul));
    EXPECT_FALSE(cheap.verify(n, "ab"));
}

TEST(PasswordHasher, MalformedOrTamperedTextsNeverVerify) {
    const PasswordHasher hasher(PasswordHasher::minimum());
    const std::string good = kStored[0].encoded;
    ASSERT_TRUE(hasher.verify(good, "secret"));
    const std::string salt = "8NPcGaygOmmLVJMyNv0FeQ", hash = "0nIuA8IQVWIR7sUeFrklEkocXSxyticQ8rabmgaKZUk";
    const std::string cases[] = {
        "",
        "$argon2id$",
        good.substr(0, good.size() - 1),                                     // one character short
        good + "A",                                                          // one too many
        "$argon2i$v=19$m=8,t=1,p=1$" + salt + "$" + hash,                    // another variant
        "$argon2id$v=18$m=8,t=1,p=1$" + salt + "$" + hash,                   // unknown version
        "$argon2id$v=19$m=8,t=0,p=1$" + salt + "$" + hash,                   // no pass
        "$argon2id$v=19$m=4,t=1,p=1$" + salt + "$" + hash,                   // below the smallest memory
        "$argon2id$v=19$m=4294967295,t=1,p=1$" + salt + "$" + hash,          // 4 TiB of memory
        "$argon2id$v=19$m=99999999999,t=1,p=1$" + salt + "$" + hash,         // past 32 bits
        "$argon2id$v=19$m=08,t=1,p=1$" + salt + "$" + hash,                  // leading zero
        "$argon2id$v=19$m=8,t=1,p=0$" + salt + "$" + hash,                   // no lane
        "$argon2id$v=19$m=8,t=1,p=1$" + salt + "==$" + hash,                 // padding
        "$argon2id$v=19$m=8,t=1,p=1$" + salt + "$" + hash.substr(0, 42) + "*",  // not base64
        "$argon2id$v=19$m=8,t=1,p=1$$" + hash,                               // no salt
        "$argon2id$v=19$m=8,t=1,p=1$" + salt + "$",                          // no hash
        "$argon2id$v=19$m=8,t=2,p=1$" + salt + "$" + hash,                   // another cost
        "$argon2id$v=19$m=8,t=1,p=1$" + std::string("9") + salt.substr(1) + "$" + hash,  // another salt
        "$argon2id$v=19$m=8,t=1,p=1$" + salt + "$" + "1" + hash.substr(1),              // another hash
    };
    for (const std::string& c : cases) EXPECT_FALSE(hasher.verify(c, "secret")) << c;
}

TEST(PasswordHasher, ManyThreadsAtOnceEachGetTheirOwnAnswer) {
    // More threads than the hashes' working memories, with two costs mixed, so memories are waited for,
    // lent again and grown.
    const PasswordHasher small(PasswordHasher::minimum());
    const PasswordHasher larger(PasswordHasher::Cost{1, 256 * 1024});
    const int threads = static_cast<int>(std::max(4u, 2 * std::thread::hardware_concurrency()));
    std::atomic<int> wrong{0};
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t) {
        pool.emplace_back([&, t] {
            const PasswordHasher& h = t % 2 ? larger : small;
            for (int i = 0; i < 4; ++i) {
                const std::string password = "pw" + std::to_string(t) + "-" + std::to_string(i);
                const std::string encoded = h.hash(password);
                if (!h.verify(encoded, password) || h.verify(encoded, password + "!")) ++wrong;
                if (!small.verify(kStored[2].encoded, kStored[2].password)) ++wrong;
            }
        });
    }
    for (auto& th : pool) th.join();
    EXPECT_EQ(wrong.load(), 0);
}

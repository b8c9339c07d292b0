#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace server {

// Password hashes in argon2id's standard encoded form ("$argon2id$v=19$m=...,t=...,p=...$salt$hash", salt
// and cost inside the text), so a later change of cost still verifies old hashes, and any argon2id
// implementation reads them. The default cost is the OWASP recommendation for argon2id (19 MiB, 2 passes,
// one lane); tests pass the smallest cost. Thread-safe: the hashes' working memory is kept between hashes
// and shared by every hasher of the process, at most one region per core (hashes beyond that wait).
class PasswordHasher {
public:
    struct Cost {
        std::uint64_t iterations = 2;             ///< Passes over memory [>= 1].
        std::size_t memoryBytes = 19u * 1024 * 1024;  ///< Memory per hash [bytes, >= 8 KiB].
    };

    PasswordHasher();
    /// Throws std::invalid_argument for a cost below the smallest, above 1 GiB or 2^32 - 1 passes.
    explicit PasswordHasher(Cost cost);

    /// The encoded hash of `password`; throws std::runtime_error for a password of 4 GiB or more, and
    /// std::bad_alloc when the working memory cannot be had.
    std::string hash(std::string_view password) const;
    /// Whether `password` matches `encoded`; false for a malformed hash or one asking more than 1 GiB.
    bool verify(std::string_view encoded, std::string_view password) const;

    /// The smallest cost (1 pass over 8 KiB), for tests.
    static Cost minimum();
    const Cost& cost() const { return cost_; }

private:
    Cost cost_;
};

}  // namespace server

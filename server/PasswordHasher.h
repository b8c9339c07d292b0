#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace server {

// Password hashes in argon2id's own encoded form (salt and cost inside the text), so a later change of cost
// still verifies old hashes. The default cost is the OWASP recommendation for argon2id (19 MiB, 2 passes,
// one lane); tests pass the library's minimum. Thread-safe: no state beyond the cost.
class PasswordHasher {
public:
    struct Cost {
        std::uint64_t iterations = 2;             ///< Passes over memory [>= 1].
        std::size_t memoryBytes = 19u * 1024 * 1024;  ///< Memory per hash [bytes, >= 8 KiB].
    };

    PasswordHasher();
    explicit PasswordHasher(Cost cost);

    /// The encoded hash of `password`; throws std::runtime_error when the library runs out of memory.
    std::string hash(std::string_view password) const;
    /// Whether `password` matches `encoded`; false for a malformed hash.
    bool verify(std::string_view encoded, std::string_view password) const;

    /// The smallest cost the library accepts, for tests.
    static Cost minimum();
    const Cost& cost() const { return cost_; }

private:
    Cost cost_;
};

}  // namespace server

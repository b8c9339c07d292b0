#pragma once
// A stand-in for the game's headless re-simulation, for the server's and the clients' tests: a "replay" is
// the text "run:SCORE" and gives that score; "throw" makes the simulation throw; anything else is
// malformed. Pure, so as thread-safe as the real one must be.
#include <sodium.h>

#include <charconv>
#include <stdexcept>
#include <string>

#include "server/ReplayVerifier.h"

namespace testsupport {

inline constexpr const char* kTestContent = "content-of-the-test";

inline std::string fakeReplay(long long score) { return "run:" + std::to_string(score); }

inline server::ReplayVerifier fakeVerifier(std::string contentHash = kTestContent) {
    server::ReplayVerifier v;
    v.contentHash = std::move(contentHash);
    v.simulate = [](std::span<const std::uint8_t> bytes) {
                const std::string text(bytes.begin(), bytes.end());
                if (text == "throw") throw std::runtime_error("the simulation broke");
                server::ReplayVerifier::Result r;
                std::int64_t score = 0;
                const char* end = text.data() + text.size();
                if (text.rfind("run:", 0) != 0 || std::from_chars(text.data() + 4, end, score).ptr != end || text.size() == 4) {
                    r.error = "not a replay";
                    return r;
                }
                r.ok = true;
                r.level = "Level1";
                r.score = score;
                r.frames = 60;
                return r;
            };
    return v;
}

/// `bytes` as the game sends a replay: URL-safe base64 without padding.
inline std::string base64(const std::string& bytes) {
    std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_URLSAFE_NO_PADDING), '\0');
    sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                      sodium_base64_VARIANT_URLSAFE_NO_PADDING);
    out.resize(out.size() - 1);
    return out;
}

}  // namespace testsupport

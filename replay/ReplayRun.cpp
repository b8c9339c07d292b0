/*
 * Re-simulates a recorded run from its bytes and computes the hash that ties a replay to its
 * content. simulate opens a Simulation, steps it to its end and takes the outcome, turning
 * failures into an error text in the result. contentHash keeps one hash per folder in a
 * process-wide map behind a mutex, and leaves the reading of files to hashContent.
 */
#include "replay/ReplayRun.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <mutex>

#include <sodium.h>

#include "replay/Simulation.h"

namespace replay {

ReplayCheck simulate(std::span<const std::uint8_t> bytes, const SimulateOptions& options) {
    ReplayCheck check;
    try {
        std::unique_ptr<Simulation> sim = Simulation::open(bytes, options, check.error);
        if (!sim) return check;
        while (sim->step()) {}
        check.run = sim->outcome();
        // Set last, so an exception from stepping or from reading the outcome cannot leave a
        // result marked good.
        check.ok = true;
    } catch (const std::exception& e) {
        check.ok = false;
        check.error = std::string("replay does not run: ") + e.what();
    }
    return check;
}

namespace {

std::string hashContent(const std::filesystem::path& root) {
    namespace fs = std::filesystem;
    std::vector<std::string> files;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        const std::string rel = fs::relative(it->path(), root, ec).generic_string();
        // Where horde-server lives changes nothing in play; every other file may.
        if (rel == "deployment.json") continue;
        files.push_back(rel);
    }
    // Directory order is unspecified, so without sorting the same content could hash differently
    // on two machines.
    std::sort(files.begin(), files.end());
    crypto_generichash_state state;
    crypto_generichash_init(&state, nullptr, 0, 32);
    std::vector<char> buffer(1 << 16);
    for (const std::string& rel : files) {
        // The name's length goes in first and the file's size after its bytes, so moving bytes
        // between a name and its content, or between files, changes the hash.
        const std::uint64_t n = rel.size();
        crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(&n), sizeof n);
        crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(rel.data()), rel.size());
        std::ifstream in(root / rel, std::ios::binary);
        std::uint64_t size = 0;
        while (in) {
            in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
            // The last read usually falls short and sets the stream's fail state, yet its bytes
            // still count, so the count decides and not the stream.
            const std::streamsize got = in.gcount();
            if (got <= 0) break;
            size += static_cast<std::uint64_t>(got);
            crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(buffer.data()), static_cast<std::size_t>(got));
        }
        crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(&size), sizeof size);
    }
    unsigned char out[32];
    crypto_generichash_final(&state, out, sizeof out);
    char hex[65];
    sodium_bin2hex(hex, sizeof hex, out, sizeof out);
    return hex;
}

}  // namespace

std::string contentHash(const std::filesystem::path& contentRoot) {
    // The installed content does not change under a running program: each folder is read once.
    static std::mutex mutex;
    static std::map<std::string, std::string> known;
    std::error_code ec;
    const std::filesystem::path canonical = std::filesystem::weakly_canonical(contentRoot, ec);
    const std::string key = (ec ? contentRoot : canonical).string();
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (auto it = known.find(key); it != known.end()) return it->second;
    }
    // Hashed without the lock, so lookups of other folders need not wait. Two threads missing
    // together both hash; emplace keeps the first entry and both return it.
    std::string hash = hashContent(contentRoot);
    std::lock_guard<std::mutex> lock(mutex);
    return known.emplace(key, std::move(hash)).first->second;
}

}  // namespace replay

#pragma once
// The replay file: a small versioned binary format.
//
//   "HRPL", version (varint)
//   content hash, level (length-prefixed texts)
//   the level's start: the random generator (seed, words drawn), the clocks, the input state (held keys,
//   the edges of the frame the level loaded in, the keys' sources, the axes' feeds, the device kind), the
//   device's television answer, the stored values the level reads (lifetime kills, credits, wallet,
//   costume, hair)
//   the frame count (varint), then per frame: a flags byte (length as the previous frame's, keys, axis
//   feeds, immediate events), the length when it changed (float bits), the key events (varint of code,
//   press and source), the axis feeds (axis by index into the names seen so far, a new name spelled out at
//   its first use; a value on the 1/1024 grid as a zigzag varint difference from that feed's last one,
//   any other as its float bits) and the immediate events (pointers, device-kind notes).
//
// Integers are LEB128 varints (signed ones zigzag-coded), floats their IEEE bits little-endian.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"

namespace replay {

inline constexpr std::uint32_t kFormatVersion = 1;

/// Everything a level run depends on besides each frame's input.
struct ReplayHeader {
    std::string contentHash;
    std::string level;
    engine::Random::State random;
    engine::Time::State time;
    engine::Input::State input;
    bool television = true;
    std::int32_t storedKills = 0;     ///< "ZombiesKilled" in the store.
    std::int32_t storedCredits = 0;   ///< "GAME_CREDITS" in the store.
    std::int32_t wallet = 0;          ///< The wallet's balance in memory.
    std::int32_t costume = 0;         ///< "CurrentCostume".
    std::int32_t hair = 0;            ///< "CurrentHair".
};

/// Codes frames one after the other, each against what came before.
class FrameWriter {
public:
    void write(const engine::InputFrame& frame);
    const std::vector<std::uint8_t>& bytes() const { return bytes_; }
    std::uint64_t frames() const { return frames_; }
    void clear();

private:
    std::vector<std::uint8_t> bytes_;
    std::uint64_t frames_ = 0;
    std::vector<std::string> names_;
    std::vector<std::int32_t> lastGrid_;   ///< Per name and source.
    float lastLength_ = 0.0f;
};

/// Whether a scene is a level a replay can hold: "Level" and its number (up to seven digits).
bool isLevelScene(std::string_view name);

/// The whole file: the header, `frames.frames()` and the coded frames.
std::vector<std::uint8_t> encodeReplay(const ReplayHeader& header, const FrameWriter& frames);

struct ParsedReplay {
    ReplayHeader header;
    std::uint64_t frames = 0;
    std::span<const std::uint8_t> frameBytes;   ///< Into the bytes given to parseReplay.
};

/// Reads the header and finds the frames; false with a message ("bad magic", "version 7 is not 1", ...).
bool parseReplay(std::span<const std::uint8_t> bytes, ParsedReplay& out, std::string& error);

/// Reads the frames back one by one; the axis names of the frames it hands out live in the reader.
class FrameReader {
public:
    FrameReader(std::span<const std::uint8_t> frameBytes, std::uint64_t frames);
    /// The next frame; false at the end (`error` empty) or on a malformed one (`error` says why).
    bool next(engine::InputFrame& frame, std::string& error);
    bool atEnd() const { return read_ == frames_; }
    /// Whether the bytes ended exactly with the last frame.
    bool exhausted() const { return pos_ == bytes_.size(); }
    std::uint64_t framesRead() const { return read_; }

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t pos_ = 0;
    std::uint64_t frames_ = 0, read_ = 0;
    std::vector<std::string> names_;
    std::vector<std::int32_t> lastGrid_;
    float lastLength_ = 0.0f;
};

}  // namespace replay

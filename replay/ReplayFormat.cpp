/*
 * Turns a recorded run into one byte string and back, refusing input that breaks the format's
 * limits. FrameWriter codes each frame against state carried from the frames before it (last
 * length, axis names, last grid steps), and encodeReplay puts the header and frame count in front
 * of those bytes. parseReplay reads the header and leaves the frames as a view, which
 * FrameReader::next then decodes in order while rebuilding the same state. The two sides must
 * therefore change together, field by field and in the same order, and a frame cannot be decoded
 * without all those before it.
 */
#include "replay/ReplayFormat.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace replay {

namespace {

constexpr std::uint8_t kMagic[4] = {'H', 'R', 'P', 'L'};
constexpr std::size_t kMaxText = 256;       // content hash, level and axis names
constexpr std::size_t kMaxNames = 64;       // axis names in one replay
constexpr std::size_t kMaxList = 4096;      // entries in one list of the header or a frame
constexpr std::uint64_t kMaxDraws = 1ull << 26;   // restoring the generator costs a draw each
// Also the stride of lastGrid_: the last step of name i from source s sits at i * kSources + s.
constexpr int kSources = 3;
// A power of two, so a step of at most 1024 divided by it is exact in a float.
constexpr float kGrid = 1024.0f;
// No program makes longer frames (the window's loop stops at a tenth of a second) or a faster clock; a
// replay past them would only make a verifier run many physics steps a frame.
constexpr float kLongestFrame = 0.25f;
constexpr float kFastestTimeScale = 10.0f;

enum : std::uint8_t { kSameLength = 1, kHasKeys = 2, kHasAxes = 4, kHasImmediates = 8 };
enum : std::uint32_t { kClear = 0, kOnGrid = 1, kRaw = 2 };

// Gives small numbers of either sign small codes, so their varints stay short: 0, -1, 1, -2 become
// 0, 1, 2, 3. Cast plainly, -1 would take ten bytes.
std::uint64_t zigzag(std::int64_t v) { return (static_cast<std::uint64_t>(v) << 1) ^ static_cast<std::uint64_t>(v >> 63); }
std::int64_t unzigzag(std::uint64_t v) { return static_cast<std::int64_t>(v >> 1) ^ -static_cast<std::int64_t>(v & 1); }

struct Writer {
    std::vector<std::uint8_t>& out;
    void byte(std::uint8_t b) { out.push_back(b); }
    // Seven bits a byte, lowest first, with the top bit set on every byte but the last: 300 goes
    // out as 0xAC 0x02. Zero still takes one byte, which Reader::count relies on.
    void varint(std::uint64_t v) {
        while (v >= 0x80) {
            out.push_back(static_cast<std::uint8_t>(v | 0x80));
            v >>= 7;
        }
        out.push_back(static_cast<std::uint8_t>(v));
    }
    void sint(std::int64_t v) { varint(zigzag(v)); }
    void u32(std::uint32_t v) { for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i))); }
    void u64(std::uint64_t v) { for (int i = 0; i < 8; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i))); }
    void f32(float f) { u32(std::bit_cast<std::uint32_t>(f)); }
    void f64(double d) { u64(std::bit_cast<std::uint64_t>(d)); }
    void text(const std::string& s) {
        varint(s.size());
        out.insert(out.end(), s.begin(), s.end());
    }
};

struct Reader {
    std::span<const std::uint8_t> in;
    // Position and error belong to the caller: FrameReader::next makes a new Reader for each
    // frame, and reading through it moves the frame reader's own pos_.
    std::size_t& pos;
    std::string& error;
    // Keeps only the first message, so a later failure cannot hide the cause. The position is the
    // one reached, just past a value that was read and then refused; in FrameReader it counts from
    // the start of the frame bytes, not of the file.
    bool fail(const std::string& why) {
        if (error.empty()) error = why + " at byte " + std::to_string(pos);
        return false;
    }
    bool byte(std::uint8_t& b) {
        if (pos >= in.size()) return fail("cut short");
        b = in[pos++];
        return true;
    }
    bool varint(std::uint64_t& v) {
        v = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            std::uint8_t b = 0;
            if (!byte(b)) return false;
            v |= static_cast<std::uint64_t>(b & 0x7f) << shift;
            if ((b & 0x80) == 0) return true;
        }
        return fail("a number runs past 64 bits");
    }
    bool sint(std::int64_t& v) {
        std::uint64_t u = 0;
        if (!varint(u)) return false;
        v = unzigzag(u);
        return true;
    }
    bool int32(std::int32_t& v, const char* what) {
        std::int64_t w = 0;
        if (!sint(w)) return false;
        if (w < INT32_MIN || w > INT32_MAX) return fail(std::string(what) + " out of range");
        v = static_cast<std::int32_t>(w);
        return true;
    }
    bool u32(std::uint32_t& v) {
        if (in.size() - pos < 4 || pos > in.size()) return fail("cut short");
        v = 0;
        for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(in[pos++]) << (8 * i);
        return true;
    }
    bool u64(std::uint64_t& v) {
        if (in.size() - pos < 8 || pos > in.size()) return fail("cut short");
        v = 0;
        for (int i = 0; i < 8; ++i) v |= static_cast<std::uint64_t>(in[pos++]) << (8 * i);
        return true;
    }
    bool f32(float& f, const char* what) {
        std::uint32_t u = 0;
        if (!u32(u)) return false;
        f = std::bit_cast<float>(u);
        // NaN compares false with everything, so it would slip through the callers' "below or
        // above" range tests; it and the infinities are refused here instead.
        if (!std::isfinite(f)) return fail(std::string(what) + " is not a finite number");
        return true;
    }
    bool f64(double& d, const char* what) {
        std::uint64_t u = 0;
        if (!u64(u)) return false;
        d = std::bit_cast<double>(u);
        if (!std::isfinite(d)) return fail(std::string(what) + " is not a finite number");
        return true;
    }
    bool count(std::size_t& n, std::size_t most, const char* what) {
        std::uint64_t v = 0;
        if (!varint(v)) return false;
        // Each entry of a list takes at least one byte, so a count above the bytes left must be
        // wrong. Testing it before callers resize keeps a tiny input from claiming thousands of
        // entries, and keeps text() from copying past the end.
        if (v > most || v > in.size() - pos) return fail(std::string("too many ") + what);
        n = static_cast<std::size_t>(v);
        return true;
    }
    bool text(std::string& s, const char* what) {
        std::size_t n = 0;
        if (!count(n, kMaxText, what)) return false;
        s.assign(reinterpret_cast<const char*>(in.data() + pos), n);
        pos += n;
        return true;
    }
};

std::size_t nameIndex(std::vector<std::string>& names, std::string_view name, bool& fresh) {
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (names[i] == name) {
            fresh = false;
            return i;
        }
    }
    names.emplace_back(name);
    fresh = true;
    return names.size() - 1;
}

/// The value's step on the grid when it lies exactly on it.
bool onGrid(float value, std::int32_t& k) {
    // 0.5 gives step 512, and 512 / 1024 is 0.5 again, so it qualifies; 0.3 gives 307.2, rounds to
    // 307 and comes back as about 0.2998, so its raw bits are stored instead.
    const float scaled = value * kGrid;
    k = static_cast<std::int32_t>(std::lround(scaled));
    return static_cast<float>(k) / kGrid == value && std::abs(k) <= static_cast<std::int32_t>(kGrid);
}

}  // namespace

// Resets the carried state along with the bytes: a FrameReader starts with no names, no grid steps
// and a length of 0, so a new run coded against leftovers would decode to wrong values.
void FrameWriter::clear() {
    bytes_.clear();
    frames_ = 0;
    names_.clear();
    lastGrid_.clear();
    lastLength_ = 0.0f;
}

void FrameWriter::write(const engine::InputFrame& f) {
    Writer w{bytes_};
    // Compared by bits, not by value, so 0.0 and -0.0 count as different and the reader gets back
    // the very length recorded. Before the first frame the last length is 0 on both sides.
    const bool sameLength = std::bit_cast<std::uint32_t>(f.length) == std::bit_cast<std::uint32_t>(lastLength_);
    std::uint8_t flags = 0;
    if (sameLength) flags |= kSameLength;
    if (!f.keys.empty()) flags |= kHasKeys;
    if (!f.axes.empty()) flags |= kHasAxes;
    if (!f.immediates.empty()) flags |= kHasImmediates;
    w.byte(flags);
    if (!sameLength) w.f32(f.length);
    lastLength_ = f.length;
    if (!f.keys.empty()) {
        w.varint(f.keys.size());
        for (const auto& k : f.keys) {
            // The low two bits hold the source, the next the press, the rest the zigzagged code:
            // code 5 pressed from source 1 is (10 << 3) | 4 | 1 = 85. Codes from -8 to 7 fit in
            // one byte.
            w.varint((zigzag(k.code) << 3) | (k.down ? 4u : 0u) | static_cast<std::uint64_t>(k.source));
        }
    }
    if (!f.axes.empty()) {
        w.varint(f.axes.size());
        for (const auto& a : f.axes) {
            bool fresh = false;
            const std::size_t index = nameIndex(names_, a.axis, fresh);
            // Must come before the reference below is taken, since resizing can move the storage.
            // The new name's slots start at step 0, as they do in the reader.
            if (fresh) lastGrid_.resize(names_.size() * kSources, 0);
            std::int32_t& last = lastGrid_[index * kSources + static_cast<std::size_t>(a.source)];
            std::int32_t k = 0;
            const std::uint32_t tag = !a.fed ? kClear : onGrid(a.value, k) ? kOnGrid : kRaw;
            // Index 1, source 2 and a grid value make (1 << 4) | (2 << 2) | 1 = 25. A fresh name's
            // index equals the number of names known before it, which tells the reader that the
            // text follows, ahead of the value.
            w.varint((static_cast<std::uint64_t>(index) << 4) | (static_cast<std::uint64_t>(a.source) << 2) | tag);
            if (fresh) w.text(names_.back());
            if (tag == kOnGrid) {
                // Going from step 512 (0.5) to 768 (0.75) writes 256, zigzagged to 512, in two
                // bytes; even a full swing from 1024 to -1024 needs no more, against four for the
                // float. Cleared and raw feeds leave the last step alone on both sides.
                w.sint(static_cast<std::int64_t>(k) - last);
                last = k;
            } else if (tag == kRaw) {
                w.f32(a.value);
            }
        }
    }
    if (!f.immediates.empty()) {
        w.varint(f.immediates.size());
        for (const auto& e : f.immediates) {
            if (e.kind == engine::InputFrame::Immediate::Kind::Pointer) {
                w.byte(static_cast<std::uint8_t>(static_cast<int>(e.phase)));
                w.sint(e.pointer);
                w.f32(e.x);
                w.f32(e.y);
            } else {
                // Starting at 8 keeps these bytes apart from the pointer phases, which the reader
                // accepts as 0 to 2, so this one byte tells it whether an id and coordinates
                // follow.
                w.byte(static_cast<std::uint8_t>(8 + static_cast<int>(e.inputKind)));
            }
        }
    }
    ++frames_;
}

bool isLevelScene(std::string_view name) {
    if (name.size() <= 5 || name.size() > 12 || name.compare(0, 5, "Level") != 0) return false;
    for (std::size_t i = 5; i < name.size(); ++i) if (name[i] < '0' || name[i] > '9') return false;
    return true;
}

// The header's fields carry no tags, so their order and types here are the format itself. Any
// change to them has to be made in parseReplay too and needs a new kFormatVersion, or existing
// files would be misread. The writer is only read, so a run can be encoded while it is still being
// recorded.
std::vector<std::uint8_t> encodeReplay(const ReplayHeader& h, const FrameWriter& frames) {
    std::vector<std::uint8_t> out;
    out.reserve(256 + frames.bytes().size());
    Writer w{out};
    for (std::uint8_t b : kMagic) w.byte(b);
    w.varint(kFormatVersion);
    w.text(h.contentHash);
    w.text(h.level);
    w.varint(h.random.seed);
    w.varint(h.random.draws);
    w.f64(h.time.time);
    w.f64(h.time.unscaledTime);
    w.f64(h.time.fixedTime);
    w.f64(h.time.fixedAccumulator);
    w.f32(h.time.timeScale);
    w.f32(h.time.fixedDeltaTime);
    w.varint(h.time.frameCount);
    for (const std::vector<int>* keys : {&h.input.held, &h.input.down, &h.input.up}) {
        w.varint(keys->size());
        for (int code : *keys) w.sint(code);
    }
    w.varint(h.input.origins.size());
    for (const auto& [code, source] : h.input.origins) {
        w.sint(code);
        w.byte(static_cast<std::uint8_t>(static_cast<int>(source)));
    }
    w.varint(h.input.feeds.size());
    for (const auto& f : h.input.feeds) {
        w.text(f.axis);
        w.byte(static_cast<std::uint8_t>(static_cast<int>(f.source)));
        w.f32(f.value);
    }
    w.byte(static_cast<std::uint8_t>(static_cast<int>(h.input.lastKind)));
    w.varint(h.input.deviceUses);
    w.byte(h.television ? 1 : 0);
    for (std::int32_t v : {h.storedKills, h.storedCredits, h.wallet, h.costume, h.hair}) w.sint(v);
    w.varint(frames.frames());
    const std::vector<std::uint8_t>& coded = frames.bytes();
    out.resize(out.size() + coded.size());
    std::copy(coded.begin(), coded.end(), out.end() - static_cast<std::ptrdiff_t>(coded.size()));
    return out;
}

// Fields are filled as they are read, so after a false return `out` may hold a partial header and
// must not be used.
bool parseReplay(std::span<const std::uint8_t> bytes, ParsedReplay& out, std::string& error) {
    error.clear();
    std::size_t pos = 0;
    Reader r{bytes, pos, error};
    if (bytes.size() < 4 || std::memcmp(bytes.data(), kMagic, 4) != 0) return r.fail("not a replay (no \"HRPL\" at the start)");
    pos = 4;
    std::uint64_t version = 0;
    if (!r.varint(version)) return false;
    if (version != kFormatVersion) {
        return r.fail("version " + std::to_string(version) + " is not " + std::to_string(kFormatVersion));
    }
    ReplayHeader& h = out.header;
    if (!r.text(h.contentHash, "content hash bytes") || !r.text(h.level, "level bytes")) return false;
    if (!isLevelScene(h.level)) return r.fail("level \"" + h.level + "\" is not a level scene (Level<N>)");
    std::uint64_t seed = 0;
    if (!r.varint(seed) || !r.varint(h.random.draws)) return false;
    if (seed > UINT32_MAX) return r.fail("seed out of range");
    if (h.random.draws > kMaxDraws) return r.fail("random draws out of range");
    h.random.seed = static_cast<std::uint32_t>(seed);
    if (!r.f64(h.time.time, "time") || !r.f64(h.time.unscaledTime, "unscaled time") ||
        !r.f64(h.time.fixedTime, "fixed time") || !r.f64(h.time.fixedAccumulator, "fixed accumulator") ||
        !r.f32(h.time.timeScale, "time scale") || !r.f32(h.time.fixedDeltaTime, "fixed step") ||
        !r.varint(h.time.frameCount))
        return false;
    if (h.time.timeScale < 0.0f || h.time.timeScale > kFastestTimeScale) return r.fail("time scale out of range");
    // The lower bound limits the physics work a frame can ask for: 0.25 s at time scale 10 is 2.5
    // s, which at a step of 0.001 comes to 2500 steps.
    if (h.time.fixedDeltaTime < 1e-3f || h.time.fixedDeltaTime > 1.0f) return r.fail("fixed step out of range");
    if (h.time.fixedAccumulator < 0.0 || h.time.fixedAccumulator > 1.0) return r.fail("fixed accumulator out of range");
    std::size_t n = 0;
    for (std::vector<int>* keys : {&h.input.held, &h.input.down, &h.input.up}) {
        if (!r.count(n, kMaxList, "held keys")) return false;
        keys->resize(n);
        for (int& code : *keys) {
            std::int32_t c = 0;
            if (!r.int32(c, "key code")) return false;
            code = c;
        }
    }
    if (!r.count(n, kMaxList, "key origins")) return false;
    h.input.origins.resize(n);
    for (auto& [code, source] : h.input.origins) {
        std::int32_t c = 0;
        std::uint8_t s = 0;
        if (!r.int32(c, "key code") || !r.byte(s)) return false;
        // Tested before the cast, so no value outside 0 to 3 becomes a KeySource.
        if (s > 3) return r.fail("key source out of range");
        code = c;
        source = static_cast<engine::KeySource>(s);
    }
    if (!r.count(n, kMaxNames, "axis feeds")) return false;
    h.input.feeds.resize(n);
    for (auto& f : h.input.feeds) {
        std::uint8_t s = 0;
        if (!r.text(f.axis, "axis name bytes") || !r.byte(s) || !r.f32(f.value, "axis value")) return false;
        if (s >= kSources) return r.fail("axis source out of range");
        if (f.value < -1.0f || f.value > 1.0f) return r.fail("axis value out of range");
        f.source = static_cast<engine::AxisSource>(s);
    }
    std::uint8_t kind = 0, television = 0;
    if (!r.byte(kind) || !r.varint(h.input.deviceUses) || !r.byte(television)) return false;
    if (kind > 2) return r.fail("input kind out of range");
    if (television > 1) return r.fail("television flag out of range");
    h.input.lastKind = static_cast<engine::InputKind>(kind);
    h.television = television == 1;
    if (!r.int32(h.storedKills, "stored kills") || !r.int32(h.storedCredits, "stored credits") ||
        !r.int32(h.wallet, "wallet") || !r.int32(h.costume, "costume") || !r.int32(h.hair, "hair"))
        return false;
    if (h.storedKills < 0) return r.fail("stored kills below 0");
    if (!r.varint(out.frames)) return false;
    // Every frame takes a byte at least.
    if (out.frames > bytes.size() - pos) return r.fail("more frames announced than bytes follow");
    // Takes everything that is left, including bytes beyond the last frame;
    // FrameReader::exhausted() shows after reading whether there were any.
    out.frameBytes = bytes.subspan(pos);
    return true;
}

FrameReader::FrameReader(std::span<const std::uint8_t> frameBytes, std::uint64_t frames)
    : bytes_(frameBytes), frames_(frames) {
    // Frames hand out views of the names: the list never moves them.
    names_.reserve(kMaxNames);
}

// A false return with an error leaves the position and the carried state somewhere inside the bad
// frame, and `frame` partly filled, so reading cannot be resumed after it. The vectors are cleared
// rather than replaced, so passing the same frame each time reuses their memory.
bool FrameReader::next(engine::InputFrame& f, std::string& error) {
    error.clear();
    if (read_ == frames_) return false;
    Reader r{bytes_, pos_, error};
    std::uint8_t flags = 0;
    if (!r.byte(flags)) return false;
    if (flags > 15) return r.fail("frame flags out of range");
    if ((flags & kSameLength) == 0) {
        if (!r.f32(lastLength_, "frame length")) return false;
        if (lastLength_ < 0.0f || lastLength_ > kLongestFrame) return r.fail("frame length out of range");
    }
    f.length = lastLength_;
    f.keys.clear();
    f.axes.clear();
    f.immediates.clear();
    std::size_t n = 0;
    if (flags & kHasKeys) {
        if (!r.count(n, kMaxList, "key events")) return false;
        for (std::size_t i = 0; i < n; ++i) {
            std::uint64_t v = 0;
            if (!r.varint(v)) return false;
            const std::int64_t code = unzigzag(v >> 3);
            if (code < INT32_MIN || code > INT32_MAX) return r.fail("key code out of range");
            // Two bits can only give 0 to 3, the same range parseReplay accepts for key origins,
            // so the source needs no test here.
            f.keys.push_back({static_cast<int>(code), (v & 4) != 0, static_cast<engine::KeySource>(v & 3)});
        }
    }
    if (flags & kHasAxes) {
        if (!r.count(n, kMaxList, "axis feeds")) return false;
        for (std::size_t i = 0; i < n; ++i) {
            std::uint64_t v = 0;
            if (!r.varint(v)) return false;
            const std::uint64_t index = v >> 4;
            const std::uint32_t source = static_cast<std::uint32_t>((v >> 2) & 3);
            const std::uint32_t tag = static_cast<std::uint32_t>(v & 3);
            if (source >= kSources) return r.fail("axis source out of range");
            if (tag > kRaw) return r.fail("axis feed kind out of range");
            if (index > names_.size()) return r.fail("axis name index out of range");
            if (index == names_.size()) {
                // Besides limiting the input, this keeps push_back within the capacity the
                // constructor reserved; growing past it would move the strings and leave the views
                // in frames already handed out dangling.
                if (names_.size() >= kMaxNames) return r.fail("too many axis names");
                std::string name;
                if (!r.text(name, "axis name bytes")) return false;
                // The writer spells a name out once and then uses its index. Accepting it twice
                // would split one feed's last steps over two slots.
                for (const std::string& known : names_) if (known == name) return r.fail("axis name given twice");
                names_.push_back(std::move(name));
                lastGrid_.resize(names_.size() * kSources, 0);
            }
            std::int32_t& last = lastGrid_[index * kSources + source];
            float value = 0.0f;
            if (tag == kOnGrid) {
                std::int64_t d = 0;
                if (!r.sint(d)) return false;
                const std::int64_t k = static_cast<std::int64_t>(last) + d;
                if (k < -static_cast<std::int64_t>(kGrid) || k > static_cast<std::int64_t>(kGrid)) return r.fail("axis value out of range");
                last = static_cast<std::int32_t>(k);
                value = static_cast<float>(last) / kGrid;
            } else if (tag == kRaw) {
                if (!r.f32(value, "axis value")) return false;
                if (value < -1.0f || value > 1.0f) return r.fail("axis value out of range");
            }
            // A cleared feed goes out as not fed, with the value 0.
            f.axes.push_back({names_[index], static_cast<engine::AxisSource>(source), tag != kClear, value});
        }
    }
    if (flags & kHasImmediates) {
        if (!r.count(n, kMaxList, "immediate events")) return false;
        for (std::size_t i = 0; i < n; ++i) {
            std::uint8_t kind = 0;
            if (!r.byte(kind)) return false;
            engine::InputFrame::Immediate e{engine::InputFrame::Immediate::Kind::Pointer, engine::PointerPhase::Down, 0,
                                            0.0f, 0.0f, engine::InputKind::Pointer};
            if (kind <= 2) {
                std::int32_t id = 0;
                if (!r.int32(id, "pointer id") || !r.f32(e.x, "pointer x") || !r.f32(e.y, "pointer y")) return false;
                e.phase = static_cast<engine::PointerPhase>(kind);
                e.pointer = id;
            } else if (kind >= 8 && kind <= 10) {
                e.kind = engine::InputFrame::Immediate::Kind::InputKind;
                e.inputKind = static_cast<engine::InputKind>(kind - 8);
            } else {
                return r.fail("immediate event kind out of range");
            }
            f.immediates.push_back(e);
        }
    }
    // Counted only once the whole frame has decoded, so framesRead() leaves out a malformed one.
    ++read_;
    return true;
}

}  // namespace replay

/*
 * Formats nothing itself: takes finished text or pieces, echoes the line to stderr and keeps it in
 * a circular buffer. Both write paths get their storage from nextSlot, which advances the ring
 * state that peek walks and drain resets.
 */
#include "engine/core/Log.h"

#include <cstdio>

#include "engine/core/Engine.h"

namespace engine {

// At least one slot, because the index arithmetic divides by the ring's size.
Log::Log(std::size_t capacity) : ring_(capacity == 0 ? 1 : capacity) {
    for (std::string& slot : ring_) slot.reserve(kLineReserve);
}

std::string& Log::nextSlot() {
    std::size_t slot;
    if (count_ < ring_.size()) {
        slot = (head_ + count_) % ring_.size();
        ++count_;
    } else {
        // With three slots, a fourth line lands in slot 0 and head_ becomes 1, so peek then reads
        // slots 1, 2, 0.
        slot = head_;
        head_ = (head_ + 1) % ring_.size();
        ++dropped_;
    }
    ring_[slot].clear();
    return ring_[slot];
}

void Log::echoLine(LogLevel level, std::string_view text) const {
    if (!echo_) return;
    const char* prefix = level == LogLevel::Error ? "error: " : level == LogLevel::Warning ? "warning: " : "";
    std::fprintf(stderr, "%s%.*s\n", prefix, static_cast<int>(text.size()), text.data());
}

void Log::write(LogLevel level, std::string_view text) {
    echoLine(level, text);
    nextSlot().assign(text.data(), text.size());
}

void Log::writeJoin(LogLevel level, std::initializer_list<std::string_view> pieces) {
    std::string& line = nextSlot();
    for (std::string_view piece : pieces) line.append(piece.data(), piece.size());
    echoLine(level, line);
}

std::vector<std::string> Log::peek() const {
    std::vector<std::string> out;
    out.reserve(count_);
    for (std::size_t i = 0; i < count_; ++i) out.push_back(ring_[(head_ + i) % ring_.size()]);
    return out;
}

std::vector<std::string> Log::drain() {
    std::vector<std::string> out = peek();
    // Resetting the indices is enough; nextSlot clears a slot's old text on reuse.
    head_ = 0;
    count_ = 0;
    dropped_ = 0;
    return out;
}

Log& Log::get() {
    if (Engine* e = Engine::currentOrNull()) return e->log();
    static Log fallback;
    return fallback;
}

}  // namespace engine

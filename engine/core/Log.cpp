#include "engine/core/Log.h"

#include <cstdio>

#include "engine/core/Engine.h"

namespace engine {

Log::Log(std::size_t capacity) : ring_(capacity == 0 ? 1 : capacity) {}

void Log::write(LogLevel level, std::string_view text) {
    if (echo_) {
        const char* prefix = level == LogLevel::Error ? "error: " : level == LogLevel::Warning ? "warning: " : "";
        std::fprintf(stderr, "%s%.*s\n", prefix, static_cast<int>(text.size()), text.data());
    }
    std::size_t slot;
    if (count_ < ring_.size()) {
        slot = (head_ + count_) % ring_.size();
        ++count_;
    } else {
        slot = head_;
        head_ = (head_ + 1) % ring_.size();
        ++dropped_;
    }
    ring_[slot].assign(text.data(), text.size());
}

std::vector<std::string> Log::peek() const {
    std::vector<std::string> out;
    out.reserve(count_);
    for (std::size_t i = 0; i < count_; ++i) out.push_back(ring_[(head_ + i) % ring_.size()]);
    return out;
}

std::vector<std::string> Log::drain() {
    std::vector<std::string> out = peek();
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

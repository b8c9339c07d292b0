// A replay file as a player or a client might hand it over: read header and frames, whatever they hold; a
// replay read whole, written again and read back, gives the very same frames.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "replay/ReplayFormat.h"

namespace {

// Collects frames until next returns false, which happens both at the end and on a fault; ok tells
// the two apart, being true only with no error text and no bytes left over. names must come in
// empty, because names[i] is matched to frames[i] from index 0, and must live as long as the
// returned frames, whose axes are set from it.
std::vector<engine::InputFrame> readAll(const replay::ParsedReplay& parsed, bool& ok, std::vector<std::vector<std::string>>& names) {
    std::vector<engine::InputFrame> frames;
    replay::FrameReader reader(parsed.frameBytes, parsed.frames);
    engine::InputFrame f;
    std::string error;
    while (reader.next(f, error)) {
        // One entry per frame, even for a frame without axes, keeps the indexes of names and
        // frames in step.
        names.emplace_back();
        for (auto& a : f.axes) names.back().emplace_back(a.axis);
        frames.push_back(f);
    }
    ok = error.empty() && reader.exhausted();
    // Done only once reading is over: a growing vector moves its strings, and a short string's
    // characters move with it.
    for (std::size_t i = 0; i < frames.size(); ++i) {
        for (std::size_t k = 0; k < frames[i].axes.size(); ++k) frames[i].axes[k].axis = names[i][k];
    }
    return frames;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    replay::ParsedReplay parsed;
    std::string error;
    if (!replay::parseReplay(std::span<const std::uint8_t>(data, size), parsed, error)) {
        if (error.empty()) std::abort();   // a refusal always says why
        return 0;
    }
    bool ok = false;
    std::vector<std::vector<std::string>> names;
    const std::vector<engine::InputFrame> frames = readAll(parsed, ok, names);
    // A good header over damaged or cut-off frames is an accepted outcome; only a replay read to
    // its end is held to the round trip.
    if (!ok) return 0;
    replay::FrameWriter writer;
    for (const auto& f : frames) writer.write(f);
    const std::vector<std::uint8_t> again = replay::encodeReplay(parsed.header, writer);
    replay::ParsedReplay reparsed;
    if (!replay::parseReplay(again, reparsed, error)) std::abort();
    // A second list, since appending to names would put these entries behind the first reading's
    // and break the matching by index.
    std::vector<std::vector<std::string>> names2;
    const std::vector<engine::InputFrame> back = readAll(reparsed, ok, names2);
    if (!ok || back.size() != frames.size()) std::abort();
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const auto& a = frames[i];
        const auto& b = back[i];
        // Equal counts come first, as the loops below index b with a's sizes.
        if (a.length != b.length || a.keys.size() != b.keys.size() || a.axes.size() != b.axes.size() ||
            a.immediates.size() != b.immediates.size())
            std::abort();
        for (std::size_t k = 0; k < a.keys.size(); ++k) {
            if (a.keys[k].code != b.keys[k].code || a.keys[k].down != b.keys[k].down || a.keys[k].source != b.keys[k].source) std::abort();
        }
        for (std::size_t k = 0; k < a.axes.size(); ++k) {
            // The value counts only for a fed axis; on an unfed one the two readings may differ.
            if (a.axes[k].axis != b.axes[k].axis || a.axes[k].source != b.axes[k].source || a.axes[k].fed != b.axes[k].fed ||
                (a.axes[k].fed && a.axes[k].value != b.axes[k].value))
                std::abort();
        }
    }
    return 0;
}

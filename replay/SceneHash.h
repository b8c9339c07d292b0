#pragma once
// A hash of the whole state of an engine's scenes: every object in scene order (name, tag, active flag,
// transform), every component's enabled flag and reflected fields (numbers by their bits, texts, lists;
// a reference by the name of what it points at, never an address), and the clocks and the random
// generator. Two runs whose hashes agree after every frame went the same way, frame by frame.
#include <cstdint>
#include <string>

namespace engine { class Engine; }

namespace replay {

std::uint64_t sceneHash(engine::Engine& engine);
/// The same, also listing what went into it, a line per object, component and field ("path Type.field:
/// bytes in hex"): two listings' first differing line names where two runs parted.
std::uint64_t sceneHash(engine::Engine& engine, std::string* listing);

}  // namespace replay

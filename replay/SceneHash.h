#pragma once
// A hash of the whole state of an engine's scenes: every object in scene order (name, tag, active flag,
// transform), every component's enabled flag and reflected fields (numbers by their bits, texts, lists;
// a reference by the name of what it points at, never an address), and the clocks and the random
// generator. Two runs whose hashes agree after every frame went the same way, frame by frame.
#include <cstdint>

namespace engine { class Engine; }

namespace replay {

std::uint64_t sceneHash(engine::Engine& engine);

}  // namespace replay

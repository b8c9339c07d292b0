// The level-data loader: the input (after a first byte choosing the kind) is a scene file, a prefab file
// that a scene names, or an asset file, read with every type of the game registered. A load succeeds or
// is refused with a message; nothing it builds ever runs.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/data/Asset.h"
#include "engine/data/AssetRegistry.h"
#include "engine/data/SceneLoader.h"
#include "level/GameContent.h"

namespace fs = std::filesystem;

namespace {

struct World {
    engine::Engine engine;
    fs::path root = fs::temp_directory_path() / ("horde-fuzz-loader-" + std::to_string(getpid()));
    World() {
        engine.log().setEcho(false);
        std::string error;
        installGameContent(engine, error);
        for (const char* dir : {"scenes", "prefabs", "assets"}) fs::create_directories(root / dir);
    }
    ~World() {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
};

World& world() {
    static World w;
    return w;
}

void write(const fs::path& file, const std::uint8_t* data, std::size_t size) {
    std::ofstream(file, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data),
                                                                  static_cast<std::streamsize>(size));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    World& w = world();
    engine::AssetRegistry& assets = engine::AssetRegistry::of(w.engine);
    assets.clear();
    assets.setContentRoot(w.root);
    const int kind = data[0] % 3;
    ++data;
    --size;
    std::error_code ec;
    for (const char* dir : {"prefabs", "assets"}) {
        for (const auto& e : fs::directory_iterator(w.root / dir, ec)) fs::remove(e.path(), ec);
    }
    std::string error;
    if (kind == 2) {
        write(w.root / "assets" / "fuzz.json", data, size);
        assets.all(engine::typeOf<engine::Asset>());
        w.engine.log().drain();
        return 0;
    }
    const fs::path scene = w.root / "scenes" / "Fuzz.json";
    if (kind == 0) {
        write(scene, data, size);
    } else {
        write(w.root / "prefabs" / "Fuzz.json", data, size);
        std::ofstream(scene) << R"({"objects": [{"prefab": "Fuzz"}, {"prefab": "Fuzz", "name": "Second"}]})";
    }
    {
        engine::Scene s("Fuzz", -1);
        engine::SceneLoader(assets).loadSceneFile(s, scene, error);
    }
    w.engine.log().drain();
    return 0;
}

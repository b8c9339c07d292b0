#pragma once
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/Engine.h"
#include "engine/render/ModelRecipe.h"

namespace engine {

// The engine's models by name, each read from content/models/<name>.json (the asset registry's content
// folder) on first use and kept until the engine ends, so every object that shows a model shares its
// part meshes. A recipe that fails is read again at the next request (a level designer mending it).
class ModelLibrary : public EngineSystem {
public:
    /// The library of `engine`, made on first use.
    static ModelLibrary& of(Engine& engine) { return engine.system<ModelLibrary>(); }

    /// The model named `name`; null with the fault in `error` (the file, part and field) when there is
    /// no such file or it is malformed. Names follow the rule of scene names.
    const Model* find(std::string_view name, std::string& error);
    /// Takes a model made in code under its name; a name already held keeps its model (objects may be
    /// showing it), and that one is returned.
    const Model& add(Model model);

    void shutdown() override {
        models_.clear();
        meshes_.clear();
    }

private:
    ModelRecipe::MeshPool meshes_;
    std::map<std::string, std::unique_ptr<Model>, std::less<>> models_;
};

}  // namespace engine

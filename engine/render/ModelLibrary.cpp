/*
 * Serves models by name from a map and fills it from recipe files on a miss. A model enters the
 * map once its recipe has loaded, so a failed one leaves no entry. Returned models live on the
 * heap, so their addresses hold while the map grows, until shutdown clears it.
 */
#include "engine/render/ModelLibrary.h"

#include "engine/data/AssetRegistry.h"
#include "engine/data/SceneLoader.h"

namespace engine {

const Model* ModelLibrary::find(std::string_view name, std::string& error) {
    if (auto found = models_.find(name); found != models_.end()) return found->second.get();
    if (!SceneLoader::validName(name)) {
        error = "model name \"" + std::string(name) + "\" is not a file name (letters, digits, _ - .)";
        return nullptr;
    }
    AssetRegistry& assets = AssetRegistry::of(Engine::current());
    if (assets.contentRoot().empty()) {
        error = "model \"" + std::string(name) + "\": no content folder is set";
        return nullptr;
    }
    const std::string file = "models/" + std::string(name) + ".json";
    const std::filesystem::path path = assets.contentRoot() / file;
    // Taking an error code makes a failed file query read as "no file" instead of throwing.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        error = "unknown model \"" + std::string(name) + "\" (no file content/" + file + ")";
        return nullptr;
    }
    auto model = std::make_unique<Model>();
    model->name = std::string(name);
    if (!ModelRecipe::load(path, "content/" + file, assets, *model, error, &meshes_)) return nullptr;
    return models_.emplace(std::string(name), std::move(model)).first->second.get();
}

const Model& ModelLibrary::add(Model model) {
    // Indexing creates a null slot for a new name, so null means free.
    std::unique_ptr<Model>& slot = models_[model.name];
    if (!slot) slot = std::make_unique<Model>(std::move(model));
    return *slot;
}

}  // namespace engine

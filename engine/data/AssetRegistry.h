#pragma once
// The engine's assets and prefab templates, by name. Assets (materials, textures, meshes, clips,
// animator controllers) are owned here and outlive scenes; every content/assets/*.json file is read at
// the first `find`, all at once, so assets may name one another. Prefabs are template objects loaded
// from content/prefabs/ on first use; they belong to no scene, so they never run and `find` never sees
// them. Everything handed out stays valid until `clear` (or the registry's end).
//
// One registry per engine, kept among its systems (`of`); the engine lets the templates go when it
// ends, after its scenes and before the other systems. The content folder is the program's to give
// (`setContentRoot`): the engine compiles in no path, and without one it reads no files.
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/data/Asset.h"

namespace engine {

class GameObject;

class AssetRegistry : public EngineSystem {
public:
    AssetRegistry();
    ~AssetRegistry() override;

    /// The registry of `engine`, made on first use.
    static AssetRegistry& of(Engine& engine) { return engine.system<AssetRegistry>(); }

    /// The content folder (scenes/, prefabs/, assets/); empty, and nothing read, until set. Set it before
    /// the first load: assets and prefabs already loaded stay, the new folder's asset files are read next.
    void setContentRoot(std::filesystem::path root);
    const std::filesystem::path& contentRoot() const { return root_; }

    /// Takes ownership of an asset, replacing any asset of the same type and name.
    Asset& add(std::unique_ptr<Asset> asset);
    /// The asset of this type (or a type derived from it) and name; loaded from content/assets/ on first
    /// use when a definition exists there; null when none.
    Asset* find(const TypeInfo& type, std::string_view name, std::string* error = nullptr);
    template <class T> T* get(std::string_view name) { return static_cast<T*>(find(typeOf<T>(), name)); }
    /// Every asset of this type (or a type derived from it), the asset files read first; in the order
    /// they were added.
    std::vector<Asset*> all(const TypeInfo& type);
    /// The asset already held, without reading any asset file; null when none.
    Asset* held(const TypeInfo& type, std::string_view name) const;

    /// The prefab template named `name` (content/prefabs/<name>.json), loaded once; null with a message
    /// in `error` when it cannot be loaded (a missing file, a malformed one, a prefab that includes
    /// itself). A failed load is tried again at the next call.
    GameObject* prefab(std::string_view name, std::string* error = nullptr);
    /// Registers a template made in code under a prefab name.
    GameObject& addPrefab(std::string name, std::unique_ptr<GameObject> root);
    /// The name `root` is registered under as a prefab template; empty when it is none.
    std::string prefabName(const GameObject& root) const;

    void clear();
    void shutdown() override { clear(); }

private:
    bool loadAssetFiles(std::string* error);

    std::filesystem::path root_;
    std::vector<std::unique_ptr<Asset>> assets_;
    std::unordered_map<std::string, std::unique_ptr<GameObject>> prefabs_;
    std::vector<std::string> loading_;   ///< Prefabs being loaded, to refuse a prefab that contains itself.
    bool assetFilesLoaded_ = false;
    std::string assetFilesError_;        ///< Why asset files were refused; empty when all loaded.
};

}  // namespace engine

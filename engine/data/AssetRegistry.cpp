/*
 * Keeps assets in a list searched in order and prefab templates in a map by name, filling both
 * from the content folder on demand. Both find and all run loadAssetFiles first, which reads the
 * files once until clear or setContentRoot resets its flag; held skips that step. A missing
 * template is loaded through SceneLoader, with loading_ as the stack of loads in progress.
 */
#include "engine/data/AssetRegistry.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/data/SceneLoader.h"

namespace engine {

AssetRegistry::AssetRegistry() = default;
AssetRegistry::~AssetRegistry() { clear(); }

void AssetRegistry::setContentRoot(std::filesystem::path root) {
    root_ = std::move(root);
    assetFilesLoaded_ = false;
    assetFilesError_.clear();
}

Asset& AssetRegistry::add(std::unique_ptr<Asset> asset) {
    for (auto& a : assets_) {
        // The types must be identical here, while held also takes derived ones. The new asset
        // takes the old one's place in the list, so the order that all reports is kept.
        if (&a->typeInfo() == &asset->typeInfo() && a->name() == asset->name()) {
            a = std::move(asset);
            return *a;
        }
    }
    assets_.push_back(std::move(asset));
    return *assets_.back();
}

Asset* AssetRegistry::held(const TypeInfo& type, std::string_view name) const {
    for (auto& a : assets_) if (a->typeInfo().isA(type) && a->name() == name) return a.get();
    return nullptr;
}

std::vector<Asset*> AssetRegistry::all(const TypeInfo& type) {
    loadAssetFiles(nullptr);
    std::vector<Asset*> out;
    for (auto& a : assets_) if (a->typeInfo().isA(type)) out.push_back(a.get());
    return out;
}

Asset* AssetRegistry::find(const TypeInfo& type, std::string_view name, std::string* error) {
    std::string fileError;
    loadAssetFiles(&fileError);
    if (Asset* a = held(type, name)) return a;
    if (error) {
        *error = "unknown " + type.name + " asset \"" + std::string(name) + "\"";
        // A refused file may be the one that defines the name, so the reason is added to the
        // message.
        if (!fileError.empty()) *error += "; the asset files were refused:\n" + fileError;
    }
    return nullptr;
}

GameObject* AssetRegistry::prefab(std::string_view name, std::string* error) {
    auto it = prefabs_.find(std::string(name));
    if (it != prefabs_.end()) return it->second.get();
    std::string why;
    if (std::find(loading_.begin(), loading_.end(), name) != loading_.end()) {
        why = "prefab \"" + std::string(name) + "\" includes itself (";
        // With A including B and B including A, loading_ is A, B when A is asked for again, and
        // the message reads A -> B -> A.
        auto first = std::find(loading_.begin(), loading_.end(), name);
        for (auto at = first; at != loading_.end(); ++at) why += *at + " -> ";
        why += std::string(name) + ")";
    } else {
        loading_.emplace_back(name);
        std::unique_ptr<GameObject> root = SceneLoader(*this).loadPrefab(name, why);
        // Popped on failure too, or the next attempt would be taken for a cycle.
        loading_.pop_back();
        if (root) return &addPrefab(std::string(name), std::move(root));
    }
    if (error) *error = why;
    return nullptr;
}

GameObject& AssetRegistry::addPrefab(std::string name, std::unique_ptr<GameObject> root) {
    auto& slot = prefabs_[std::move(name)];
    slot = std::move(root);
    return *slot;
}

std::string AssetRegistry::prefabName(const GameObject& root) const {
    // Compares addresses, so a child of a template gives the empty name.
    for (const auto& [name, object] : prefabs_) if (object.get() == &root) return name;
    return {};
}

void AssetRegistry::clear() {
    // Templates go first, while the assets their fields may point to still exist.
    prefabs_.clear();
    assets_.clear();
    assetFilesLoaded_ = false;
    assetFilesError_.clear();
}

bool AssetRegistry::loadAssetFiles(std::string* error) {
    if (!assetFilesLoaded_) {
        // Marked first: while the files are read, an asset naming another one looks it up through find.
        assetFilesLoaded_ = true;
        std::vector<std::unique_ptr<Asset>> made;
        // The good files' assets are kept even when another file is refused.
        SceneLoader(*this).loadAssetFiles(made, assetFilesError_);
        // Appended without the check in add, so nothing already held is replaced.
        for (auto& a : made) assets_.push_back(std::move(a));
    }
    if (error) *error = assetFilesError_;
    return assetFilesError_.empty();
}

}  // namespace engine

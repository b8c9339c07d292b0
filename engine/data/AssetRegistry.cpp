#include "engine/data/AssetRegistry.h"

#include "engine/core/GameObject.h"

namespace engine {

AssetRegistry::AssetRegistry() : root_(HORDE_CONTENT_DIR) {}
AssetRegistry::~AssetRegistry() { clear(); }

Asset& AssetRegistry::add(std::unique_ptr<Asset> asset) {
    for (auto& a : assets_) {
        if (&a->typeInfo() == &asset->typeInfo() && a->name() == asset->name()) {
            a = std::move(asset);
            return *a;
        }
    }
    assets_.push_back(std::move(asset));
    return *assets_.back();
}

Asset* AssetRegistry::find(const TypeInfo& type, std::string_view name, std::string* error) {
    for (auto& a : assets_) if (a->typeInfo().isA(type) && a->name() == name) return a.get();
    if (error) *error = "no " + type.name + " asset named " + std::string(name);
    return nullptr;
}

GameObject* AssetRegistry::prefab(std::string_view name, std::string* error) {
    auto it = prefabs_.find(std::string(name));
    if (it != prefabs_.end()) return it->second.get();
    if (error) *error = "no prefab named " + std::string(name);
    return nullptr;
}

GameObject& AssetRegistry::addPrefab(std::string name, std::unique_ptr<GameObject> root) {
    auto& slot = prefabs_[std::move(name)];
    slot = std::move(root);
    return *slot;
}

void AssetRegistry::clear() {
    prefabs_.clear();
    assets_.clear();
    assetFilesLoaded_ = false;
}

bool AssetRegistry::loadAssetFiles(std::string*) { return true; }

}  // namespace engine

#pragma once
// The level-data loader: scenes from content/scenes/<Name>.json, prefab templates from
// content/prefabs/<Name>.json, assets from content/assets/*.json (content/FORMAT.md describes the files).
//
// A file loads in two passes: the first makes every object with its components (and copies every prefab
// instance), the second sets the fields, so a reference may name any object of the file, earlier or
// later. Any fault refuses the whole file with messages that name the file, the object path, the
// component and the field:
//
//   content/scenes/Level1.json: object "ZombiePool/InactiveZombie" component "enemyAi" field "Health":
//   expected float, got string         (one line)
//
// Unknown keys are faults too; nothing in a file is silently ignored. The loader borrows the registries
// it is given; what it builds belongs to the scene (or, for prefabs and assets, to the asset registry).
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/TypeInfo.h"

namespace engine {

class Asset;
class AssetRegistry;
class Engine;
class GameObject;
class Scene;

class SceneLoader {
public:
    explicit SceneLoader(AssetRegistry& assets, const TypeRegistry& types = TypeRegistry::global());

    /// Makes `engine` load scenes from the content root of its asset registry (read at each load) and
    /// takes its build list from content/scenes/build.json ({"scenes": [names]}); a bad build list is
    /// logged and leaves the list empty. Set the content root first. Registers the data module's own types (Probe).
    static void install(Engine& engine);

    /// Fills a new, not yet live scene from content/scenes/<name>.json.
    bool loadScene(Scene& scene, std::string_view name, std::string& error);
    /// Fills a new, not yet live scene from a scene file anywhere.
    bool loadSceneFile(Scene& scene, const std::filesystem::path& file, std::string& error);
    /// The template object of content/prefabs/<name>.json, belonging to no scene; null with the reason.
    /// Prefabs it names are fetched through the asset registry (which refuses a prefab including itself).
    std::unique_ptr<GameObject> loadPrefab(std::string_view name, std::string& error);
    /// Every asset of content/assets/*.json (files in name order), fields set; false with the reasons when
    /// a file is at fault. A file at fault is refused alone: `out` still gets the assets of the others.
    bool loadAssetFiles(std::vector<std::unique_ptr<Asset>>& out, std::string& error);

    /// The names of a build list file; false with the reason.
    static bool readBuildList(const std::filesystem::path& file, const std::string& display,
                              std::vector<std::string>& names, std::string& error);
    /// A scene or prefab name usable as a file name: letters, digits, '_', '-', '.', not starting with
    /// '.' [1..128 characters]. Anything else could reach outside the content folder.
    static bool validName(std::string_view name);
    /// How messages name `file`: from the content folder's own name ("content/scenes/Menu.json").
    std::string displayPath(const std::filesystem::path& file) const;

private:
    AssetRegistry& assets_;
    const TypeRegistry& types_;
};

}  // namespace engine

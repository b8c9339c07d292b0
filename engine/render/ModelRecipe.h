#pragma once
#include <array>
#include <map>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include <nlohmann/json_fwd.hpp>

namespace engine {

class AssetRegistry;
class Material;
class Mesh;

/// The joints a pose turns. A part names at most one; parts without one follow their parent rigidly.
enum class ModelJoint : int { None = -1, Hips, Torso, Head, LeftArm, RightArm, LeftLeg, RightLeg };
inline constexpr std::size_t kModelJointCount = 7;
/// The recipe word of a joint ("hips", "torso", "head", "leftArm", "rightArm", "leftLeg", "rightLeg").
std::string_view modelJointName(ModelJoint joint);

// An articulated low-poly model: rigid parts, each a simple shape in a material, hung on a pivot in its
// parent part. Built from a recipe file under content/models/ and shared by every object that shows it:
// each part's mesh is made once, so a crowd of the same model draws as one run of copies per part.
//
// The model's frame is the object's: feet on y = 0, facing +z, right +x. A part's frame has its origin at
// the part's pivot (its joint), placed at `at` in the parent's frame and turned by `rotation`; its mesh
// is baked in that frame, the shape's centre at `center`.
struct Model {
    struct Part {
        std::string name;
        int parent = -1;                        ///< Index of an earlier part; -1 for the model's root.
        ModelJoint joint = ModelJoint::None;
        glm::vec3 at{0.0f};                     ///< Pivot in the parent's frame [world units].
        glm::quat rest{1.0f, 0.0f, 0.0f, 0.0f}; ///< The part's own turn about its pivot.
        std::shared_ptr<Mesh> mesh;             ///< Null when the mesh is taken from `meshOf`; shared by equal shapes.
        std::shared_ptr<Mesh> shadowMesh;       ///< A cheaper stand-in for the shadow map (a box's corners); null: `mesh`.
        Material* material = nullptr;           ///< Borrowed from the asset registry; may be null with `meshOf`.
        /// The name of a child of the model's object whose MeshFilter (and MeshRenderer's material) give
        /// the part its mesh, read every frame: a hair style chosen at run time. Empty for a shape.
        std::string meshOf;
        /// A root part that stays on the ground whatever the pose does to the body (a marker ring).
        bool grounded = false;
        /// Whether it casts a shadow; small bright details (eyes, a ring) need not, and every copy
        /// left out of the shadow map is a draw saved for a crowd.
        bool shadow = true;
    };

    Model();
    ~Model();
    Model(Model&&) noexcept;
    Model& operator=(Model&&) noexcept;

    std::string name;
    std::vector<Part> parts;                     ///< Parents before children.
    /// With `"shadowHull": true`, one block round the shadow-casting parts at rest, in the model's frame:
    /// the model's shadow is this, moved with the whole body only, twelve triangles a model instead of
    /// twelve a part (on a software rasteriser a crowd's cost goes with its triangles). Null otherwise.
    std::shared_ptr<Mesh> shadowHull;
    /// The part each joint turns, -1 when the model has none for it.
    std::array<int, kModelJointCount> jointPart{};
};

// Reads model recipes:
//
//   {"shadowHull": true, "parts": [
//     {"name": "hips", "joint": "hips", "at": [0, 0.95, 0], "shape": "box", "size": [0.42, 0.22, 0.26],
//      "material": "ZombieRags"},
//     {"name": "torso", "parent": "hips", "joint": "torso", "at": [0, 0.1, 0], "center": [0, 0.3, 0],
//      "shape": "box", "size": [0.5, 0.6, 0.3], "material": "ZombieSkinA"}, ...]}
//
// | key        | value                                                                         | default   |
// |------------|-------------------------------------------------------------------------------|-----------|
// | `name`     | non-empty, unique in the model                                                | required  |
// | `parent`   | the name of a part listed before                                              | the root  |
// | `joint`    | one of the joint words above, each used once                                  | none      |
// | `at`       | the pivot in the parent's frame `[x, y, z]`                                   | origin    |
// | `rotation` | Euler degrees `[x, y, z]` about the pivot (z, then x, then y)                 | none      |
// | `shape`    | box, block (a box of eight shared corners, smooth shaded, for crowds), sphere, capsule (along y), cylinder (along y), cone (apex up), ring (flat, on y = 0, `size` x = outer diameter, y = thickness, z = inner diameter) | required without `meshOf` |
// | `size`     | extents `[x, y, z]`, each > 0                                                 | required with `shape` |
// | `center`   | the shape's centre in the part's frame                                        | origin    |
// | `material` | a Material asset                                                              | required with `shape` |
// | `meshOf`   | a child of the model's object lending its mesh and material (see Model::Part) | none      |
// | `grounded` | `true`: a root part the pose leaves where it is (a ring on the ground)         | false     |
// | `shadow`   | `false`: the part casts no shadow                                             | true      |
//
// `shadowHull` (optional, false): cast the shadow as one rigid hull (see Model::shadowHull).
//
// Every key is known; an unknown key, a wrong type, a missing value or a name that leads nowhere refuses
// the file with one line naming the file, the part and the field.
class ModelRecipe {
public:
    /// Meshes already made, by shape, size and centre: parts of the same shape in different models (the
    /// legs of every zombie look) share one mesh, and so one run of copies when drawn.
    using MeshPool = std::map<std::string, std::shared_ptr<Mesh>, std::less<>>;

    /// Builds `out` from the recipe text; false with the fault in `error` ("<display>: part 2 "head"
    /// field "size": ...").
    static bool parse(std::string_view text, const std::string& display, AssetRegistry& assets, Model& out,
                      std::string& error, MeshPool* pool = nullptr);
    /// The same from a file.
    static bool load(const std::filesystem::path& file, const std::string& display, AssetRegistry& assets,
                     Model& out, std::string& error, MeshPool* pool = nullptr);

private:
    static bool build(const nlohmann::json& root, const std::string& display, AssetRegistry& assets, Model& out,
                      std::string& error, MeshPool* pool);
};

}  // namespace engine

#pragma once
// The static solids of the loaded scenes as world-space triangles, the input of the navmesh build.
// A static solid is an enabled, non-trigger collider on an active object when neither the object nor any
// of its parents moves by itself (Rigidbody, CharacterMover, NavMeshAgent) or is a NavMeshObstacle.
// Boxes give their 12 triangles at their world pose (turned and scaled boxes too); spheres and capsules
// give the box of their world bounds. Floors are boxes whose tops agents walk on; walls block.
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

namespace engine {

class Collider;
class GameObject;
class Scene;
class SceneManager;

class NavGeometry {
public:
    std::vector<float> vertices;     ///< x, y, z per vertex [world units].
    std::vector<int> triangles;      ///< Three vertex indices per triangle, faces outward.
    glm::vec3 boundsMin{0.0f};       ///< Bounds of every vertex; meaningless while empty.
    glm::vec3 boundsMax{0.0f};

    bool empty() const { return triangles.empty(); }
    int vertexCount() const { return static_cast<int>(vertices.size() / 3); }
    int triangleCount() const { return static_cast<int>(triangles.size() / 3); }
    void clear();

    /// Adds the static solids of every loaded scene; returns the scenes that gave any.
    std::vector<const Scene*> collect(const SceneManager& scenes);
    /// Adds the static solids of one scene; false when it has none.
    bool collect(const Scene& scene);
    /// The scene holds at least one static solid.
    static bool hasStaticSolids(const Scene& scene);

    /// A box of edge lengths `size` around the local point `center`, placed by `localToWorld`.
    void addBox(const glm::mat4& localToWorld, glm::vec3 center, glm::vec3 size);

    /// The collider counts as a static solid (see the header comment).
    static bool isStaticSolid(const Collider& collider);

private:
    bool collectObject(const GameObject& object);
    void addCollider(const Collider& collider);
};

}  // namespace engine

#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/data/Asset.h"

namespace engine {

class Mesh;

/// One part of a mesh combination: a mesh (borrowed) and where it goes.
struct CombineInstance {
    const Mesh* mesh = nullptr;  ///< Borrowed; null parts are skipped.
    glm::mat4 transform{1.0f};   ///< From the part's space into the combined mesh's space.
};

// Triangles in the mesh's own space: per-vertex positions, normals and texture coordinates, and three
// indices per triangle, counter-clockwise seen from the front. Shared like every asset: a hair object
// whose mesh filter is pointed at another mesh shows it at once. The backend uploads the vertices again
// whenever `revision` changes, so code that edits the arrays calls `markChanged`.
class Mesh : public Asset {
    HORDE_TYPE(Mesh)
public:
    std::vector<glm::vec3> positions;   ///< [world units in mesh space] Level data.
    std::vector<glm::vec3> normals;     ///< Unit length, one per position (or none). Level data.
    std::vector<glm::vec2> uvs;         ///< Texture coordinates, one per position (or none). Level data.
    std::vector<int> indices;           ///< Three per triangle, each in [0, positions). Level data.

    struct Bounds {
        glm::vec3 min{0.0f};   ///< Lowest corner [mesh space].
        glm::vec3 max{0.0f};   ///< Highest corner [mesh space].
        glm::vec3 center() const { return (min + max) * 0.5f; }
        glm::vec3 size() const { return max - min; }
    };

    std::size_t vertexCount() const { return positions.size(); }
    std::size_t triangleCount() const { return indices.size() / 3; }
    /// Axis-aligned bounds of the positions; all zero for an empty mesh.
    Bounds bounds() const;
    /// False with a message naming the mesh when the arrays disagree or an index is out of range.
    bool validate(std::string& error) const;
    /// Smooth normals from the triangles (area weighted); vertices in no triangle get +y.
    void recalculateNormals();

    std::uint64_t revision() const { return revision_; }
    void markChanged() { ++revision_; }

    /// A box centred on the origin with these edge lengths; 24 vertices so each face has flat normals.
    static std::unique_ptr<Mesh> box(glm::vec3 size = glm::vec3(1.0f));
    /// A sphere centred on the origin [segments >= 3 around, rings >= 2 from pole to pole].
    static std::unique_ptr<Mesh> sphere(float radius = 0.5f, int segments = 24, int rings = 16);
    /// A capsule along y with `height` total, caps included [height >= 2 radius; rings per cap >= 1].
    static std::unique_ptr<Mesh> capsule(float radius = 0.5f, float height = 2.0f, int segments = 24, int capRings = 8);
    /// A closed cylinder along y centred on the origin [segments >= 3].
    static std::unique_ptr<Mesh> cylinder(float radius = 0.5f, float height = 2.0f, int segments = 24);
    /// A flat rectangle in the xz plane facing +y, `size` = (x extent, z extent), split into
    /// `subdivisions` x `subdivisions` quads [>= 1].
    static std::unique_ptr<Mesh> plane(glm::vec2 size = glm::vec2(1.0f), int subdivisions = 1);

    /// One mesh holding every part moved by its transform (normals by the inverse transpose; mirroring
    /// transforms keep the triangles front-facing). A part without normals gets smooth ones; the result
    /// has texture coordinates when any part has them (zero for the others). Null parts are skipped.
    static std::unique_ptr<Mesh> combine(const std::vector<CombineInstance>& parts, std::string name = {});

    static void describe(Schema<Mesh>& s);

private:
    std::uint64_t revision_ = 0;
};

}  // namespace engine

#pragma once
#include <cstdint>
#include <memory>

#include <glm/vec3.hpp>

namespace engine {

class Mesh;
class Texture;

// The GPU copies of meshes and textures for the GL backend, keyed by the asset they copy. A copy is
// made at first use and made again when the asset's revision (or a texture's recipe or size) changes;
// a texture with a recipe and no pixels is baked from the recipe here, without changing the asset.
// Copies unused for a while are freed, so assets that went away do not hold GPU memory. Owns the GL
// objects; borrows nothing past a call. Needs its context current in every call and at its end.
class GlResourceCache {
public:
    struct MeshBuffers {
        std::uint32_t vertexArray = 0;   ///< GL vertex array with positions (0), normals (1), uvs (2).
        std::int32_t indexCount = 0;     ///< Unsigned 32-bit indices.
        glm::vec3 boundsMin{0.0f};       ///< [mesh space]
        glm::vec3 boundsSize{0.0f};      ///< [mesh space]
    };

    GlResourceCache();
    ~GlResourceCache();
    GlResourceCache(const GlResourceCache&) = delete;
    GlResourceCache& operator=(const GlResourceCache&) = delete;

    /// The buffers of `mesh`, uploaded as needed; null for an empty mesh or one that fails validation
    /// (logged once per revision, naming the mesh).
    const MeshBuffers* mesh(const Mesh& mesh);
    /// The GL texture of `texture`, uploaded (or baked) as needed, with mipmaps and repeat wrapping; a
    /// white texel for null, or for a texture without pixels or usable recipe (logged once, naming it).
    std::uint32_t texture(const Texture* texture);
    /// One opaque white texel.
    std::uint32_t white() const;

    /// Counts a frame and frees copies unused for `kIdleFrames` frames.
    void endFrame();
    static constexpr std::uint64_t kIdleFrames = 600;

    std::size_t meshCount() const;      ///< Meshes held on the GPU.
    std::size_t textureCount() const;   ///< Textures held on the GPU (the white texel not counted).

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine

/*
 * Uploads meshes and textures to OpenGL when first asked for and hands back the stored GL names
 * while the asset stays as it was. `mesh` and `texture` find an entry by the asset's address,
 * stamp it with the current frame and compare what the last attempt recorded with what the asset
 * holds now. The record is written before the work is tried, so a failure is remembered too, and
 * is neither retried nor logged again until the asset changes. `endFrame` moves the frame count on
 * and frees entries whose stamp is too old, so it must run once a frame.
 */
#include "engine/render/GlResourceCache.h"

#include <epoxy/gl.h>

#include <string>
#include <unordered_map>
#include <vector>

#include <glm/geometric.hpp>
#include <glm/vec2.hpp>

#include "engine/core/Log.h"
#include "engine/render/Mesh.h"
#include "engine/render/Texture.h"
#include "engine/render/TextureRecipe.h"

namespace engine {

namespace {

// One mesh's GL objects and what the last attempt saw. `usable` is false when that attempt gave
// nothing to draw; the GL names may still be held from an earlier success, and the next upload
// reuses them.
struct MeshEntry {
    GlResourceCache::MeshBuffers buffers;
    GLuint vbo = 0, ibo = 0;
    std::uint64_t revision = ~0ull;
    std::size_t vertexCount = 0, indexCount = 0;   ///< Also compared, so a new mesh at a freed address re-uploads.
    std::uint64_t lastUsed = 0;
    bool usable = false;

    // Zeroes the names after deleting, so a second call does nothing. No destructor calls this, so
    // an entry must be freed before it is erased or its GL objects leak.
    void free() {
        if (buffers.vertexArray) glDeleteVertexArrays(1, &buffers.vertexArray);
        if (vbo) glDeleteBuffers(1, &vbo);
        if (ibo) glDeleteBuffers(1, &ibo);
        buffers.vertexArray = vbo = ibo = 0;
    }
};

struct TextureEntry {
    GLuint name = 0;
    std::uint64_t revision = ~0ull;
    std::string recipe;
    int width = -1, height = -1;
    std::uint64_t lastUsed = 0;
    bool usable = false;
};

/// Area-weighted smooth normals for a mesh that brings none.
std::vector<glm::vec3> normalsFor(const Mesh& m) {
    std::vector<glm::vec3> n(m.positions.size(), glm::vec3(0.0f));
    // The cross product is as long as twice the triangle's area, so adding it unnormalised gives
    // the weighting: legs of 2 and 2 at a right angle add length 4, legs of 1 and 1 add length 1.
    for (std::size_t i = 0; i + 2 < m.indices.size(); i += 3) {
        const auto a = static_cast<std::size_t>(m.indices[i]), b = static_cast<std::size_t>(m.indices[i + 1]),
                   c = static_cast<std::size_t>(m.indices[i + 2]);
        const glm::vec3 face = glm::cross(m.positions[b] - m.positions[a], m.positions[c] - m.positions[a]);
        n[a] += face;
        n[b] += face;
        n[c] += face;
    }
    for (glm::vec3& v : n) {
        const float len = glm::length(v);
        // A vertex in no triangle, or whose faces cancel out, has no direction to normalise; it
        // gets straight up instead of a division by zero.
        v = len > 1e-12f ? v / len : glm::vec3(0.0f, 1.0f, 0.0f);
    }
    return n;
}

// Replaces the whole image and its mip chain, and leaves `name` bound on the active texture unit,
// so a caller that had another texture there must bind it again.
void upload(GLuint name, int w, int h, const std::uint8_t* rgba) {
    glBindTexture(GL_TEXTURE_2D, name);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    glGenerateMipmap(GL_TEXTURE_2D);
    // One mip level a lookup: blending two costs a software rasteriser a good part of a millisecond a
    // frame, and the seams between levels hardly show on these textures.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
}

std::string nameOf(const Texture& t) { return t.name().empty() ? std::string("(unnamed)") : t.name(); }

}  // namespace

struct GlResourceCache::Impl {
    // Keys are compared but not dereferenced after the call that passed them, so an asset may be
    // destroyed while its entry waits to be freed.
    std::unordered_map<const Mesh*, MeshEntry> meshes;
    std::unordered_map<const Texture*, TextureEntry> textures;
    GLuint white = 0;
    std::uint64_t frame = 1;
    std::vector<std::uint8_t> scratch;   ///< Baked recipe pixels, reused.
};

GlResourceCache::GlResourceCache() : impl_(std::make_unique<Impl>()) {
    glGenTextures(1, &impl_->white);
    const std::uint8_t texel[4] = {255, 255, 255, 255};
    // The same upload as for other textures gives the texel mipmaps and repeat wrapping, so it can
    // stand in for one at any coordinates.
    upload(impl_->white, 1, 1, texel);
}

GlResourceCache::~GlResourceCache() {
    for (auto& [mesh, e] : impl_->meshes) e.free();
    for (auto& [tex, e] : impl_->textures) {
        if (e.name) glDeleteTextures(1, &e.name);
    }
    glDeleteTextures(1, &impl_->white);
}

std::uint32_t GlResourceCache::white() const { return impl_->white; }

const GlResourceCache::MeshBuffers* GlResourceCache::mesh(const Mesh& m) {
    // References into an unordered_map survive rehashing, so a returned pointer holds until
    // `endFrame` erases the entry; a new upload rewrites the same struct in place.
    MeshEntry& e = impl_->meshes[&m];
    e.lastUsed = impl_->frame;
    if (e.revision == m.revision() && e.vertexCount == m.positions.size() && e.indexCount == m.indices.size()) {
        return e.usable ? &e.buffers : nullptr;
    }
    e.revision = m.revision();
    e.vertexCount = m.positions.size();
    e.indexCount = m.indices.size();
    e.usable = false;
    std::string error;
    // An empty mesh is skipped without a log message, unlike an invalid one.
    if (m.positions.empty() || m.indices.empty()) return nullptr;
    if (!m.validate(error)) {
        Log::get().error("GL backend: " + error + "; not drawn");
        return nullptr;
    }
    // Interleaved: position, normal, uv (8 floats a vertex).
    const std::vector<glm::vec3> computed = m.normals.empty() ? normalsFor(m) : std::vector<glm::vec3>();
    const std::vector<glm::vec3>& normals = m.normals.empty() ? computed : m.normals;
    std::vector<float> data;
    data.reserve(m.positions.size() * 8);
    for (std::size_t i = 0; i < m.positions.size(); ++i) {
        const glm::vec2 uv = i < m.uvs.size() ? m.uvs[i] : glm::vec2(0.0f);
        data.insert(data.end(), {m.positions[i].x, m.positions[i].y, m.positions[i].z, normals[i].x, normals[i].y,
                                 normals[i].z, uv.x, uv.y});
    }
    // Names are made once per entry. Later uploads keep them, since glBufferData replaces the
    // storage and may change its size.
    if (!e.buffers.vertexArray) {
        glGenVertexArrays(1, &e.buffers.vertexArray);
        glGenBuffers(1, &e.vbo);
        glGenBuffers(1, &e.ibo);
    }
    glBindVertexArray(e.buffers.vertexArray);
    glBindBuffer(GL_ARRAY_BUFFER, e.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.size() * sizeof(float)), data.data(), GL_STATIC_DRAW);
    // The vertex array records this binding, so it must be made while the array is bound, and not
    // undone before the array is unbound.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, e.ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(m.indices.size() * sizeof(int)), m.indices.data(),
                 GL_STATIC_DRAW);
    // 32 bytes a vertex: position at byte 0, normal at 12, uv at 24.
    const GLsizei stride = 8 * sizeof(float);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(3 * sizeof(float)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(6 * sizeof(float)));
    glBindVertexArray(0);
    const Mesh::Bounds b = m.bounds();
    e.buffers.boundsMin = b.min;
    e.buffers.boundsSize = b.size();
    e.buffers.indexCount = static_cast<std::int32_t>(m.indices.size());
    e.usable = true;
    return &e.buffers;
}

std::uint32_t GlResourceCache::texture(const Texture* t) {
    if (t == nullptr) return impl_->white;
    TextureEntry& e = impl_->textures[t];
    e.lastUsed = impl_->frame;
    const bool same = e.revision == t->revision() && e.recipe == t->recipe && e.width == t->width && e.height == t->height;
    if (same) return e.usable ? e.name : impl_->white;
    e.revision = t->revision();
    e.recipe = t->recipe;
    e.width = t->width;
    e.height = t->height;
    e.usable = false;
    const std::uint8_t* pixels = nullptr;
    // Pixels win over a recipe when a texture has both.
    if (t->hasPixels()) {
        pixels = t->pixels().data();
    } else if (!t->recipe.empty()) {
        std::string error;
        if (TextureRecipe::generate(t->recipe, t->width, t->height, impl_->scratch, error)) {
            // Points into the shared scratch buffer, which the next bake overwrites; glTexImage2D
            // copies it before then.
            pixels = impl_->scratch.data();
        } else {
            Log::get().error("GL backend: texture " + nameOf(*t) + " recipe \"" + t->recipe + "\": " + error +
                             "; drawn white");
        }
    } else {
        Log::get().error("GL backend: texture " + nameOf(*t) + " has neither pixels nor a recipe; drawn white");
    }
    if (pixels == nullptr) return impl_->white;
    if (!e.name) glGenTextures(1, &e.name);
    upload(e.name, t->width, t->height, pixels);
    e.usable = true;
    return e.name;
}

void GlResourceCache::endFrame() {
    // A copy last used in frame 100 survives the end of frame 699 (599 idle) and is freed at the
    // end of frame 700. Copies used in the current frame have a difference of 0 and stay.
    const std::uint64_t now = impl_->frame++;
    for (auto it = impl_->meshes.begin(); it != impl_->meshes.end();) {
        if (now - it->second.lastUsed < kIdleFrames) {
            ++it;
            continue;
        }
        it->second.free();
        it = impl_->meshes.erase(it);
    }
    for (auto it = impl_->textures.begin(); it != impl_->textures.end();) {
        if (now - it->second.lastUsed < kIdleFrames) {
            ++it;
            continue;
        }
        if (it->second.name) glDeleteTextures(1, &it->second.name);
        it = impl_->textures.erase(it);
    }
}

std::size_t GlResourceCache::meshCount() const {
    std::size_t n = 0;
    // Entries that only remember a failed attempt are not counted.
    for (const auto& [m, e] : impl_->meshes) n += e.usable ? 1 : 0;
    return n;
}

std::size_t GlResourceCache::textureCount() const {
    std::size_t n = 0;
    for (const auto& [t, e] : impl_->textures) n += e.usable ? 1 : 0;
    return n;
}

}  // namespace engine

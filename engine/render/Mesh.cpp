#include "engine/render/Mesh.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/gtc/constants.hpp>
#include <glm/mat3x3.hpp>
#include <glm/matrix.hpp>

#include "engine/core/Log.h"

namespace engine {

namespace {

constexpr float kPi = glm::pi<float>();

/// Adds a quad (a, b, c, d counter-clockwise from the front) as two triangles.
void addQuad(std::vector<int>& idx, int a, int b, int c, int d) {
    idx.insert(idx.end(), {a, b, c, a, c, d});
}

/// Normals for the vertices [first, end) from the triangles in indices [firstIndex, ...).
void smoothNormals(Mesh& m, std::size_t first, std::size_t firstIndex) {
    const std::size_t n = m.positions.size();
    m.normals.resize(n);
    for (std::size_t v = first; v < n; ++v) m.normals[v] = glm::vec3(0.0f);
    for (std::size_t i = firstIndex; i + 2 < m.indices.size(); i += 3) {
        const auto a = static_cast<std::size_t>(m.indices[i]), b = static_cast<std::size_t>(m.indices[i + 1]),
                   c = static_cast<std::size_t>(m.indices[i + 2]);
        if (a >= n || b >= n || c >= n) continue;
        // The cross product's length is twice the area, which weights large faces more.
        const glm::vec3 face = glm::cross(m.positions[b] - m.positions[a], m.positions[c] - m.positions[a]);
        m.normals[a] += face;
        m.normals[b] += face;
        m.normals[c] += face;
    }
    for (std::size_t v = first; v < n; ++v) {
        const float len = glm::length(m.normals[v]);
        m.normals[v] = len > 1e-12f ? m.normals[v] / len : glm::vec3(0.0f, 1.0f, 0.0f);
    }
}

/// sin and cos of an angle, with the float noise at the poles and the equator cut to exact zeros, so
/// pole vertices coincide and their slivers are recognised as empty.
void sinCos(float angle, float& s, float& c) {
    s = std::sin(angle);
    c = std::cos(angle);
    if (std::abs(s) < 1e-6f) s = 0.0f;
    if (std::abs(c) < 1e-6f) c = 0.0f;
}

/// A latitude-longitude surface of revolution around y: `rows` of (segments + 1) vertices each, given by
/// their height, radius and normal; the quads between rows face outward. Zero-area triangles (poles, a
/// capsule's empty middle band) are left out.
struct Row { float y; float radius; float ny; float nr; float v; };

void revolve(Mesh& m, const std::vector<Row>& rows, int segments) {
    const int base = static_cast<int>(m.positions.size());
    for (const Row& r : rows) {
        for (int s = 0; s <= segments; ++s) {
            const float u = static_cast<float>(s) / static_cast<float>(segments);
            // Angle grows from +x towards -z, counter-clockwise seen from above.
            float sn, cs;
            sinCos(u * 2.0f * kPi, sn, cs);
            const float cx = cs, cz = -sn;
            m.positions.emplace_back(r.radius * cx, r.y, r.radius * cz);
            m.normals.push_back(glm::normalize(glm::vec3(r.nr * cx, r.ny, r.nr * cz)));
            m.uvs.emplace_back(u, r.v);
        }
    }
    const int stride = segments + 1;
    for (std::size_t row = 0; row + 1 < rows.size(); ++row) {
        for (int s = 0; s < segments; ++s) {
            // Row `row` is above row `row + 1`; seen from outside, s grows to the right.
            const int tl = base + static_cast<int>(row) * stride + s, tr = tl + 1;
            const int bl = tl + stride, br = bl + 1;
            const glm::vec3 &pTl = m.positions[tl], &pTr = m.positions[tr], &pBl = m.positions[bl], &pBr = m.positions[br];
            auto area2 = [](glm::vec3 a, glm::vec3 b, glm::vec3 c) { return glm::length(glm::cross(b - a, c - a)); };
            if (area2(pBl, pBr, pTr) > 1e-10f) m.indices.insert(m.indices.end(), {bl, br, tr});
            if (area2(pBl, pTr, pTl) > 1e-10f) m.indices.insert(m.indices.end(), {bl, tr, tl});
        }
    }
}

/// A flat disc at height y facing up (+1) or down (-1).
void disc(Mesh& m, float y, float radius, float facing, int segments) {
    const int center = static_cast<int>(m.positions.size());
    m.positions.emplace_back(0.0f, y, 0.0f);
    m.normals.emplace_back(0.0f, facing, 0.0f);
    m.uvs.emplace_back(0.5f, 0.5f);
    for (int s = 0; s < segments; ++s) {
        float sn, cs;
        sinCos(static_cast<float>(s) / static_cast<float>(segments) * 2.0f * kPi, sn, cs);
        const float cx = cs, cz = -sn;
        m.positions.emplace_back(radius * cx, y, radius * cz);
        m.normals.emplace_back(0.0f, facing, 0.0f);
        m.uvs.emplace_back(0.5f + 0.5f * cx, 0.5f - 0.5f * cz * facing);
    }
    for (int s = 0; s < segments; ++s) {
        const int a = center + 1 + s, b = center + 1 + (s + 1) % segments;
        // The ring runs counter-clockwise seen from above, so a face looking down takes it backwards.
        if (facing > 0.0f) m.indices.insert(m.indices.end(), {center, a, b});
        else m.indices.insert(m.indices.end(), {center, b, a});
    }
}

}  // namespace

Mesh::Bounds Mesh::bounds() const {
    Bounds b;
    if (positions.empty()) return b;
    b.min = b.max = positions[0];
    for (const glm::vec3& p : positions) {
        b.min = glm::min(b.min, p);
        b.max = glm::max(b.max, p);
    }
    return b;
}

bool Mesh::validate(std::string& error) const {
    const std::string who = "mesh " + (name().empty() ? std::string("(unnamed)") : name());
    if (!normals.empty() && normals.size() != positions.size()) {
        error = who + ": " + std::to_string(normals.size()) + " normals for " + std::to_string(positions.size()) + " positions";
        return false;
    }
    if (!uvs.empty() && uvs.size() != positions.size()) {
        error = who + ": " + std::to_string(uvs.size()) + " uvs for " + std::to_string(positions.size()) + " positions";
        return false;
    }
    if (indices.size() % 3 != 0) {
        error = who + ": " + std::to_string(indices.size()) + " indices is not a whole number of triangles";
        return false;
    }
    for (std::size_t i = 0; i < indices.size(); ++i) {
        if (indices[i] < 0 || static_cast<std::size_t>(indices[i]) >= positions.size()) {
            error = who + ": index " + std::to_string(i) + " is " + std::to_string(indices[i]) + ", outside [0, " +
                    std::to_string(positions.size()) + ")";
            return false;
        }
    }
    return true;
}

void Mesh::recalculateNormals() {
    smoothNormals(*this, 0, 0);
    markChanged();
}

std::unique_ptr<Mesh> Mesh::box(glm::vec3 size) {
    auto m = std::make_unique<Mesh>();
    m->setName("Box");
    const glm::vec3 h = size * 0.5f;
    // Each face: its normal and two in-plane axes with right x up = normal, so the corners below run
    // counter-clockwise seen from outside.
    struct Face { glm::vec3 n, right, up; };
    const Face faces[] = {
        {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},   {{0, 0, -1}, {-1, 0, 0}, {0, 1, 0}},
        {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}},  {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
        {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}},  {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
    };
    for (const Face& f : faces) {
        const int base = static_cast<int>(m->positions.size());
        const glm::vec2 corners[] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        for (const glm::vec2& c : corners) {
            m->positions.push_back((f.n + f.right * c.x + f.up * c.y) * h);
            m->normals.push_back(f.n);
            m->uvs.emplace_back((c.x + 1.0f) * 0.5f, (c.y + 1.0f) * 0.5f);
        }
        addQuad(m->indices, base, base + 1, base + 2, base + 3);
    }
    m->markChanged();
    return m;
}

std::unique_ptr<Mesh> Mesh::sphere(float radius, int segments, int rings) {
    segments = std::max(segments, 3);
    rings = std::max(rings, 2);
    auto m = std::make_unique<Mesh>();
    m->setName("Sphere");
    std::vector<Row> rows;
    for (int r = 0; r <= rings; ++r) {
        const float v = static_cast<float>(r) / static_cast<float>(rings);
        float sn, cs;
        sinCos(v * kPi, sn, cs);
        rows.push_back({radius * cs, radius * sn, cs, sn, 1.0f - v});
    }
    revolve(*m, rows, segments);
    m->markChanged();
    return m;
}

std::unique_ptr<Mesh> Mesh::capsule(float radius, float height, int segments, int capRings) {
    segments = std::max(segments, 3);
    capRings = std::max(capRings, 1);
    height = std::max(height, 2.0f * radius);
    auto m = std::make_unique<Mesh>();
    m->setName("Capsule");
    const float half = height * 0.5f - radius;   // centre height of each cap
    std::vector<Row> rows;
    auto vOf = [&](float y) { return height > 0.0f ? y / height + 0.5f : 0.5f; };
    for (int r = 0; r <= capRings; ++r) {
        float sn, cs;
        sinCos(static_cast<float>(r) / static_cast<float>(capRings) * kPi * 0.5f, sn, cs);
        const float y = half + radius * cs;
        rows.push_back({y, radius * sn, cs, sn, vOf(y)});
    }
    for (int r = 0; r <= capRings; ++r) {
        float sn, cs;
        sinCos(kPi * 0.5f + static_cast<float>(r) / static_cast<float>(capRings) * kPi * 0.5f, sn, cs);
        const float y = -half + radius * cs;
        rows.push_back({y, radius * sn, cs, sn, vOf(y)});
    }
    revolve(*m, rows, segments);
    m->markChanged();
    return m;
}

std::unique_ptr<Mesh> Mesh::cylinder(float radius, float height, int segments) {
    segments = std::max(segments, 3);
    auto m = std::make_unique<Mesh>();
    m->setName("Cylinder");
    const float h = height * 0.5f;
    revolve(*m, {{h, radius, 0.0f, 1.0f, 1.0f}, {-h, radius, 0.0f, 1.0f, 0.0f}}, segments);
    disc(*m, h, radius, 1.0f, segments);
    disc(*m, -h, radius, -1.0f, segments);
    m->markChanged();
    return m;
}

std::unique_ptr<Mesh> Mesh::plane(glm::vec2 size, int subdivisions) {
    subdivisions = std::max(subdivisions, 1);
    auto m = std::make_unique<Mesh>();
    m->setName("Plane");
    const int n = subdivisions + 1;
    for (int j = 0; j < n; ++j) {
        for (int i = 0; i < n; ++i) {
            const float u = static_cast<float>(i) / static_cast<float>(subdivisions);
            const float v = static_cast<float>(j) / static_cast<float>(subdivisions);
            // v runs towards -z so that, seen from above with -z ahead, the texture stands upright.
            m->positions.emplace_back((u - 0.5f) * size.x, 0.0f, (0.5f - v) * size.y);
            m->normals.emplace_back(0.0f, 1.0f, 0.0f);
            m->uvs.emplace_back(u, v);
        }
    }
    for (int j = 0; j < subdivisions; ++j) {
        for (int i = 0; i < subdivisions; ++i) {
            const int a = j * n + i;
            addQuad(m->indices, a, a + 1, a + 1 + n, a + n);
        }
    }
    m->markChanged();
    return m;
}

std::unique_ptr<Mesh> Mesh::combine(const std::vector<CombineInstance>& parts, std::string name) {
    auto out = std::make_unique<Mesh>();
    out->setName(std::move(name));
    bool anyUvs = false;
    for (const CombineInstance& p : parts) anyUvs = anyUvs || (p.mesh && !p.mesh->uvs.empty());

    for (const CombineInstance& p : parts) {
        if (p.mesh == nullptr) continue;
        const Mesh& src = *p.mesh;
        std::string error;
        if (!src.validate(error)) {
            // A bad index would point into another part; the part is left out rather than tearing them all.
            Log::get().error("combining into mesh " + out->name() + ": " + error + "; part skipped");
            continue;
        }
        const std::size_t firstVertex = out->positions.size();
        const std::size_t firstIndex = out->indices.size();
        const int offset = static_cast<int>(firstVertex);
        for (const glm::vec3& pos : src.positions) out->positions.emplace_back(p.transform * glm::vec4(pos, 1.0f));

        const bool hasNormals = src.normals.size() == src.positions.size() && !src.positions.empty();
        if (hasNormals) {
            const glm::mat3 normalMatrix = glm::transpose(glm::inverse(glm::mat3(p.transform)));
            for (const glm::vec3& n : src.normals) {
                const glm::vec3 t = normalMatrix * n;
                const float len = glm::length(t);
                out->normals.push_back(len > 1e-12f ? t / len : n);
            }
        } else {
            out->normals.resize(out->positions.size(), glm::vec3(0.0f, 1.0f, 0.0f));
        }
        if (anyUvs) {
            if (src.uvs.size() == src.positions.size()) out->uvs.insert(out->uvs.end(), src.uvs.begin(), src.uvs.end());
            else out->uvs.resize(out->positions.size(), glm::vec2(0.0f));
        }

        // A mirroring transform turns the winding around; swapping two corners turns it back.
        const bool mirrored = glm::determinant(glm::mat3(p.transform)) < 0.0f;
        for (std::size_t i = 0; i + 2 < src.indices.size(); i += 3) {
            const int a = src.indices[i], b = src.indices[i + 1], c = src.indices[i + 2];
            if (mirrored) out->indices.insert(out->indices.end(), {a + offset, c + offset, b + offset});
            else out->indices.insert(out->indices.end(), {a + offset, b + offset, c + offset});
        }
        // This part's triangles touch only its own vertices, so earlier parts keep their normals.
        if (!hasNormals) smoothNormals(*out, firstVertex, firstIndex);
    }
    out->markChanged();
    return out;
}

void Mesh::describe(Schema<Mesh>& s) {
    s.inherit<Asset>();
    s.field("positions", &Mesh::positions).field("normals", &Mesh::normals).field("uvs", &Mesh::uvs)
     .field("indices", &Mesh::indices);
}

}  // namespace engine

/*
 * Reads a model recipe from JSON and builds the parts, meshes and optional shadow hull of a model.
 * Text and file input meet in one build step, which checks each part in list order, resolves its
 * parent and joint against the parts before it, and makes its mesh or takes it from the pool.
 * Sizes and centres are baked into the vertices, so a part's matrix carries just its place and
 * turns. The result is assembled aside and handed over at the end, so a failed recipe leaves the
 * caller's model as it was, with the reason in the error text.
 */
#include "engine/render/ModelRecipe.h"

#include <cmath>
#include <cstdio>

#include <glm/gtc/constants.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <nlohmann/json.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/data/AssetRegistry.h"
#include "engine/data/JsonFile.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/ModelPose.h"

namespace engine {

namespace {

using nlohmann::json;

// A name's position here is its ModelJoint value: the reader casts the index to the enum and
// modelJointName casts back. Reordering one without the other would give limbs the wrong turns.
constexpr std::array<std::string_view, kModelJointCount> kJointNames{"hips",    "torso",   "head",    "leftArm",
                                                                     "rightArm", "leftLeg", "rightLeg"};
// Serves both the check for unknown keys and the list in its message. A new part field has to be
// added here, or recipes that use it are refused.
constexpr std::array<std::string_view, 12> kKeys{"name",     "parent", "joint",  "at",       "rotation", "shape",
                                                 "size",     "center", "material", "meshOf", "grounded", "shadow"};
constexpr int kSegments = 8;   // low poly: eight sides around every round shape

/// A cone along y, base on y = -0.5, apex on y = +0.5, base radius 0.5; flat-shaded sides.
std::unique_ptr<Mesh> unitCone() {
    auto m = std::make_unique<Mesh>();
    const float step = glm::two_pi<float>() / static_cast<float>(kSegments);
    const glm::vec3 apex(0.0f, 0.5f, 0.0f);
    // Each side adds one slanted triangle and one base triangle with vertices of their own, 48 in
    // total for eight sides. Sharing them would force one normal on faces that point different
    // ways.
    for (int i = 0; i < kSegments; ++i) {
        const float a0 = step * static_cast<float>(i), a1 = step * static_cast<float>(i + 1);
        const glm::vec3 p0(0.5f * std::sin(a0), -0.5f, 0.5f * std::cos(a0));
        const glm::vec3 p1(0.5f * std::sin(a1), -0.5f, 0.5f * std::cos(a1));
        // The edge order p0, p1, apex is counter-clockwise from outside, so this cross product
        // points outward.
        const glm::vec3 n = glm::normalize(glm::cross(p1 - p0, apex - p0));
        const int base = static_cast<int>(m->positions.size());
        m->positions.insert(m->positions.end(), {p0, p1, apex});
        m->normals.insert(m->normals.end(), {n, n, n});
        m->indices.insert(m->indices.end(), {base, base + 1, base + 2});
        // The base, facing down.
        const int b = static_cast<int>(m->positions.size());
        // p1 comes before p0 here: the reversed order makes the triangle face down, matching its
        // normal.
        m->positions.insert(m->positions.end(), {p1, p0, glm::vec3(0.0f, -0.5f, 0.0f)});
        m->normals.insert(m->normals.end(), 3, glm::vec3(0.0f, -1.0f, 0.0f));
        m->indices.insert(m->indices.end(), {b, b + 1, b + 2});
    }
    return m;
}

/// A flat ring on y = 0 facing up, `outer` and `inner` radii, `thickness` high (a flat band of quads).
std::unique_ptr<Mesh> ring(float outer, float inner, float thickness) {
    auto m = std::make_unique<Mesh>();
    const int segments = 24;   // a ring on the ground is seen whole; eight sides would read as a polygon
    const float step = glm::two_pi<float>() / static_cast<float>(segments);
    // Runs one step past the last segment, so the first pair of vertices is repeated at the end
    // and the band closes without wrapping indices. That makes 25 pairs, outer vertex at even
    // index and inner at odd.
    for (int i = 0; i <= segments; ++i) {
        const float a = step * static_cast<float>(i);
        const glm::vec3 dir(std::sin(a), 0.0f, std::cos(a));
        // Both edges lie at y = thickness, which lifts the band without giving it sides.
        m->positions.push_back(dir * outer + glm::vec3(0.0f, thickness, 0.0f));
        m->positions.push_back(dir * inner + glm::vec3(0.0f, thickness, 0.0f));
        m->normals.insert(m->normals.end(), 2, glm::vec3(0.0f, 1.0f, 0.0f));
    }
    // The last segment, i = 23, joins vertices 46 and 47 to 48 and 49, the repeated pair.
    for (int i = 0; i < segments; ++i) {
        const int a = 2 * i;
        // Counter-clockwise seen from above: outer i, outer i+1, inner i+1, inner i.
        m->indices.insert(m->indices.end(), {a, a + 2, a + 3, a, a + 3, a + 1});
    }
    return m;
}

/// A unit box of eight shared corners: smooth normals, a third of the vertices of a flat box.
std::unique_ptr<Mesh> unitBlock() {
    auto m = std::make_unique<Mesh>();
    // Corner 5, for example, is binary 101: x and z at +0.5, y at -0.5.
    for (int c = 0; c < 8; ++c) {
        m->positions.emplace_back((c & 1) ? 0.5f : -0.5f, (c & 2) ? 0.5f : -0.5f, (c & 4) ? 0.5f : -0.5f);
    }
    // Corner c has x from bit 0, y from bit 1, z from bit 2; each face counter-clockwise from outside.
    m->indices = {1, 3, 7, 1, 7, 5,    // +x
                  0, 4, 6, 0, 6, 2,    // -x
                  2, 6, 7, 2, 7, 3,    // +y
                  0, 1, 5, 0, 5, 4,    // -y
                  4, 5, 7, 4, 7, 6,    // +z
                  0, 2, 3, 0, 3, 1};   // -z
    // Needs the positions and indices in place, since the normals are summed from the triangles
    // that meet at each corner.
    m->recalculateNormals();
    return m;
}

// Makes a shape at its final size around `center`, or returns null for a name it doesn't know,
// which the caller reports as an unknown shape.
std::unique_ptr<Mesh> shapeMesh(const std::string& shape, glm::vec3 size, glm::vec3 center) {
    std::unique_ptr<Mesh> unit;
    if (shape == "ring") {
        // For a ring, x is the outer diameter, z the inner one and y the height. Size (2, 0.1,
        // 1.5) gives radii 1 and 0.75, so the mesh needs moving but no scaling.
        auto r = ring(size.x * 0.5f, size.z * 0.5f, size.y);
        std::vector<CombineInstance> one{{r.get(), glm::translate(glm::mat4(1.0f), center)}};
        return Mesh::combine(one);
    }
    glm::vec3 scale = size;
    if (shape == "box") unit = Mesh::box();
    else if (shape == "block") unit = unitBlock();
    else if (shape == "sphere") unit = Mesh::sphere(0.5f, kSegments, 6);
    else if (shape == "cylinder") unit = Mesh::cylinder(0.5f, 1.0f, kSegments);
    else if (shape == "cone") unit = unitCone();
    else if (shape == "capsule") {
        // Round ends of the capsule's width: made at its true height and width, stretched only in depth.
        const float radius = size.x * 0.5f;
        // The height is at least the width, because the two caps alone take that much. Size (0.4,
        // 1, 0.2) gives radius 0.2, height 1 and a depth scale of 0.5; scaling a unit capsule
        // instead would flatten its caps.
        unit = Mesh::capsule(radius, std::max(size.y, 2.0f * radius), kSegments, 2);
        scale = glm::vec3(1.0f, 1.0f, size.z / size.x);
    }
    if (!unit) return nullptr;
    // The scale acts first and the move second, so `center` is in final units and isn't scaled
    // itself.
    std::vector<CombineInstance> one{{unit.get(), glm::scale(glm::translate(glm::mat4(1.0f), center), scale)}};
    return Mesh::combine(one);
}

std::string inQuotesOf(std::string_view s) {
    std::string out;
    out.reserve(s.size() + 2);
    out.push_back('"');
    out.append(s);
    out.push_back('"');
    return out;
}

/// Reads an `[x, y, z]` array of numbers; `positive` also asks each to be > 0.
bool vec3Of(const json& v, glm::vec3& out, bool positive, std::string& why) {
    if (!v.is_array() || v.size() != 3) {
        why = "expected [x, y, z], got " + JsonFile::describe(v);
        return false;
    }
    for (std::size_t i = 0; i < 3; ++i) {
        if (!v[i].is_number()) {
            why = "expected [x, y, z] of numbers, got " + JsonFile::describe(v[i]) + " at " + std::to_string(i);
            return false;
        }
        const double d = v[i].get<double>();
        if (!std::isfinite(d) || (positive && d <= 0.0)) {
            why = std::string("expected ") + (positive ? "numbers above 0" : "finite numbers") + ", got " +
                  JsonFile::describe(v[i]) + " at " + std::to_string(i);
            return false;
        }
        out[static_cast<glm::length_t>(i)] = static_cast<float>(d);
    }
    return true;
}

}  // namespace

std::string_view modelJointName(ModelJoint joint) {
    const int i = static_cast<int>(joint);
    // A value outside the named joints, such as None, falls through to "none" instead of indexing
    // the table.
    return i >= 0 && i < static_cast<int>(kModelJointCount) ? kJointNames[static_cast<std::size_t>(i)] : "none";
}

// -1 means that no part plays the joint; the reader relies on it to spot a joint claimed twice.
Model::Model() { jointPart.fill(-1); }
Model::~Model() = default;
Model::Model(Model&&) noexcept = default;
Model& Model::operator=(Model&&) noexcept = default;

bool ModelRecipe::parse(std::string_view text, const std::string& display, AssetRegistry& assets, Model& out,
                        std::string& error, MeshPool* pool) {
    json root;
    if (!JsonFile::parse(text, display, root, error)) return false;
    return build(root, display, assets, out, error, pool);
}

bool ModelRecipe::load(const std::filesystem::path& file, const std::string& display, AssetRegistry& assets,
                       Model& out, std::string& error, MeshPool* pool) {
    json root;
    if (!JsonFile::read(file, display, root, error)) return false;
    return build(root, display, assets, out, error, pool);
}

// `pool` may be null, in which case each part gets a mesh of its own. With a pool, meshes made
// before a later part fails stay in it for the next attempt.
bool ModelRecipe::build(const json& root, const std::string& display, AssetRegistry& assets, Model& out,
                        std::string& error, MeshPool* pool) {
    if (!root.is_object()) {
        error = display + ": expected an object {\"parts\": [...]}, got " + JsonFile::describe(root);
        return false;
    }
    bool hull = false;
    // Unknown keys are refused rather than ignored, so a misspelt one is reported by name instead
    // of quietly having no effect.
    for (const auto& [key, value] : root.items()) {
        if (key == "shadowHull") {
            if (!value.is_boolean()) {
                error = display + ": \"shadowHull\": expected true or false, got " + JsonFile::describe(value);
                return false;
            }
            hull = value.get<bool>();
        } else if (key != "parts") {
            error = display + ": unknown key " + inQuotesOf(key) + " (expected: parts, shadowHull)";
            return false;
        }
    }
    const auto parts = root.find("parts");
    if (parts == root.end() || !parts->is_array() || parts->empty()) {
        error = display + ": \"parts\" must be a non-empty list of parts, got " +
                (parts == root.end() ? std::string("nothing") : JsonFile::describe(*parts));
        return false;
    }

    Model model;
    for (std::size_t index = 0; index < parts->size(); ++index) {
        const json& p = (*parts)[index];
        std::string where = display + ": part " + std::to_string(index);
        // Always returns false, so a check can set the message and leave in one statement. It
        // refers to `where`, so once the name is read the messages carry it, as in: part 2 "arm"
        // field "at".
        auto fail = [&](std::string_view field, const std::string& why) {
            error = where + " field " + inQuotesOf(field) + ": " + why;
            return false;
        };
        if (!p.is_object()) {
            error = where + ": expected an object, got " + JsonFile::describe(p);
            return false;
        }
        // An absent optional field leaves `into` untouched and an empty string is refused, so
        // below an empty string means the field was not given.
        auto text = [&](const char* field, std::string& into, bool required) {
            const auto f = p.find(field);
            if (f == p.end()) {
                if (required) return fail(field, "required value missing");
                return true;
            }
            if (!f->is_string() || f->get<std::string>().empty()) {
                return fail(field, "expected a non-empty string, got " + JsonFile::describe(*f));
            }
            into = f->get<std::string>();
            return true;
        };

        Model::Part part;
        if (!text("name", part.name, true)) return false;
        where += " " + inQuotesOf(part.name);
        for (const auto& [key, value] : p.items()) {
            bool known = false;
            for (std::string_view k : kKeys) known = known || k == key;
            if (!known) {
                std::string list;
                for (std::string_view k : kKeys) list += (list.empty() ? "" : ", ") + std::string(k);
                error = where + ": unknown key " + inQuotesOf(key) + " (expected one of: " + list + ")";
                return false;
            }
        }
        // Names must be unique because `parent` refers to them; with duplicates the search below
        // would settle on the last match.
        for (const Model::Part& other : model.parts) {
            if (other.name == part.name) return fail("name", "another part is named " + inQuotesOf(part.name));
        }
        std::string parent, joint, shape, material;
        if (!text("parent", parent, false) || !text("joint", joint, false) || !text("shape", shape, false) ||
            !text("material", material, false) || !text("meshOf", part.meshOf, false)) {
            return false;
        }
        if (!parent.empty()) {
            // Just the parts listed earlier are searched. This keeps a parent's index below its
            // child's, as the single pass in partMatrices needs, and rules out loops and a part
            // being its own parent.
            for (std::size_t k = 0; k < model.parts.size(); ++k) {
                if (model.parts[k].name == parent) part.parent = static_cast<int>(k);
            }
            if (part.parent < 0) return fail("parent", "no part named " + inQuotesOf(parent) + " is listed before it");
        }
        if (!joint.empty()) {
            for (std::size_t k = 0; k < kModelJointCount; ++k) {
                if (kJointNames[k] == joint) part.joint = static_cast<ModelJoint>(k);
            }
            if (part.joint == ModelJoint::None) {
                return fail("joint", "unknown joint " + inQuotesOf(joint) +
                                         " (expected one of: hips, torso, head, leftArm, rightArm, leftLeg, rightLeg)");
            }
            int& slot = model.jointPart[static_cast<std::size_t>(part.joint)];
            if (slot >= 0) {
                return fail("joint", "joint " + inQuotesOf(joint) + " is already the part " +
                                         inQuotesOf(model.parts[static_cast<std::size_t>(slot)].name) + "'s");
            }
            // The part is appended at the end of this pass, so the present count is the index it
            // will get: with two parts stored, the slot becomes 2.
            slot = static_cast<int>(model.parts.size());
        }
        if (const auto g = p.find("grounded"); g != p.end()) {
            if (!g->is_boolean()) return fail("grounded", "expected true or false, got " + JsonFile::describe(*g));
            part.grounded = g->get<bool>();
            // A part with a parent follows that parent's matrix, so being grounded would have no
            // effect on it.
            if (part.grounded && part.parent >= 0) return fail("grounded", "only a part without a parent can be grounded");
        }
        if (const auto f = p.find("shadow"); f != p.end()) {
            if (!f->is_boolean()) return fail("shadow", "expected true or false, got " + JsonFile::describe(*f));
            part.shadow = f->get<bool>();
        }
        std::string why;
        glm::vec3 size{0.0f}, center{0.0f}, degrees{0.0f};
        if (p.contains("at") && !vec3Of(p["at"], part.at, false, why)) return fail("at", why);
        if (p.contains("center") && !vec3Of(p["center"], center, false, why)) return fail("center", why);
        if (p.contains("rotation")) {
            if (!vec3Of(p["rotation"], degrees, false, why)) return fail("rotation", why);
            part.rest = Transform::fromEuler(degrees);
        }
        // A part with `meshOf` keeps a null mesh here and may go without a material; a shaped part
        // needs shape, size and material.
        if (!part.meshOf.empty()) {
            if (!shape.empty()) return fail("shape", "a part takes either a shape or meshOf, not both");
            if (p.contains("size")) return fail("size", "a part with meshOf takes its size from that mesh");
        } else {
            if (shape.empty()) return fail("shape", "required value missing (or give meshOf)");
            if (!p.contains("size")) return fail("size", "required value missing");
            if (!vec3Of(p["size"], size, true, why)) return fail("size", why);
            // Equal diameters would leave a band of no width, and a larger inner one would turn
            // its faces over.
            if (shape == "ring" && size.z >= size.x) {
                return fail("size", "a ring's inner diameter (z) must be below its outer one (x)");
            }
            char key[160];
            // The key is the shape with its size and centre to four decimals, so parts that agree
            // that far share one mesh: widths 0.50001 and 0.50004 both read 0.5000. Place, turn
            // and material are left out because they don't change the vertices.
            std::snprintf(key, sizeof key, "%s %.4f %.4f %.4f at %.4f %.4f %.4f", shape.c_str(), size.x, size.y,
                          size.z, center.x, center.y, center.z);
            if (pool) {
                if (auto found = pool->find(std::string_view(key)); found != pool->end()) part.mesh = found->second;
            }
            if (!part.mesh) {
                part.mesh = shapeMesh(shape, size, center);
                if (!part.mesh) {
                    return fail("shape", "unknown shape " + inQuotesOf(shape) +
                                             " (expected one of: box, block, sphere, capsule, cylinder, cone, ring)");
                }
                part.mesh->setName(key);
                // Stored after the null check, so an unknown shape never enters the pool.
                if (pool) pool->emplace(key, part.mesh);
            }
            // The shadow map needs only where a box is: eight corners do.
            if (shape == "box") {
                // The prefix keeps this shadow block apart from the drawn box, whose key has the
                // same numbers. It has 8 vertices where the box has 24.
                const std::string hullKey = std::string("hull ") + key;
                if (pool) {
                    if (auto found = pool->find(hullKey); found != pool->end()) part.shadowMesh = found->second;
                }
                if (!part.shadowMesh) {
                    part.shadowMesh = shapeMesh("block", size, center);
                    part.shadowMesh->setName(hullKey);
                    if (pool) pool->emplace(hullKey, part.shadowMesh);
                }
            }
            if (material.empty()) return fail("material", "required value missing");
        }
        if (!material.empty()) {
            part.material = assets.get<Material>(material);
            if (!part.material) return fail("material", "unknown Material asset " + inQuotesOf(material));
        }
        model.parts.push_back(std::move(part));
    }
    if (hull) {
        // At rest: every joint straight, the whole in the model's frame.
        std::vector<glm::mat4> rest;
        // A default pose has no joint turns and no offset, so with an identity frame this gives
        // each part's place in the model's own space, parents and rest turns included.
        ModelPose().partMatrices(model, glm::mat4(1.0f), rest);
        std::vector<CombineInstance> casters;
        for (std::size_t i = 0; i < model.parts.size(); ++i) {
            const Model::Part& part = model.parts[i];
            // Parts that cast no shadow and parts whose mesh comes from `meshOf` don't count
            // towards the hull. If none is left, the model gets no hull.
            if (!part.shadow || !part.mesh) continue;
            casters.push_back({part.shadowMesh ? part.shadowMesh.get() : part.mesh.get(), rest[i]});
        }
        if (!casters.empty()) {
            // One block round them all: a crowd's shadows read as bodies at the level camera's distance,
            // and a block is the fewest triangles that casts one.
            const std::unique_ptr<Mesh> joined = Mesh::combine(casters);
            const Mesh::Bounds b = joined->bounds();
            // The block is centred on the origin, so it takes both size and centre from the
            // bounds: parts reaching from y = 0 to 1.8 give height 1.8 and centre 0.9, which lands
            // it on the same span.
            model.shadowHull = shapeMesh("block", b.size(), b.center());
            model.shadowHull->setName(display + "#shadowHull");
        }
    }
    // The caller's name is carried over first, because the move replaces the whole of `out` and
    // the model built here has no name. ModelLibrary sets that name before loading.
    model.name = out.name;
    out = std::move(model);
    return true;
}

}  // namespace engine

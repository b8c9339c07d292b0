#include "engine/nav/NavGeometry.h"

#include <algorithm>

#include <glm/geometric.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "engine/nav/NavMeshObstacle.h"
#include "engine/physics/BoxCollider.h"

namespace engine {

void NavGeometry::clear() {
    vertices.clear();
    triangles.clear();
    boundsMin = boundsMax = glm::vec3(0.0f);
}

bool NavGeometry::isStaticSolid(const Collider& collider) {
    if (!collider.isActiveAndEnabled() || collider.isTrigger || !collider.isStatic()) return false;
    // An obstacle's own colliders stay out of the navmesh: the obstacle cuts it, and only while enabled.
    for (const Transform* t = &collider.transform(); t; t = t->parent()) {
        if (t->gameObject().getComponent<NavMeshObstacle>()) return false;
    }
    return true;
}

std::vector<const Scene*> NavGeometry::collect(const SceneManager& scenes) {
    std::vector<const Scene*> sources;
    scenes.forEachScene([&](const Scene& s) {
        if (s.isLive() && collect(s)) sources.push_back(&s);
    });
    return sources;
}

bool NavGeometry::collect(const Scene& scene) {
    bool any = false;
    for (std::size_t i = 0; i < scene.rootCount(); ++i) any = collectObject(*scene.root(i)) || any;
    return any;
}

bool NavGeometry::hasStaticSolids(const Scene& scene) {
    NavGeometry probe;
    return probe.collect(scene);
}

bool NavGeometry::collectObject(const GameObject& object) {
    // Inactive subtrees are not in the world; their colliders do not count.
    if (!object.activeInHierarchy()) return false;
    bool any = false;
    for (const auto& c : object.components()) {
        if (const auto* collider = dynamic_cast<const Collider*>(c.get())) {
            if (isStaticSolid(*collider)) {
                addCollider(*collider);
                any = true;
            }
        }
    }
    const Transform& t = object.transform();
    for (std::size_t i = 0; i < t.childCount(); ++i) any = collectObject(t.child(i)->gameObject()) || any;
    return any;
}

void NavGeometry::addCollider(const Collider& collider) {
    const Transform& t = collider.transform();
    if (const auto* box = dynamic_cast<const BoxCollider*>(&collider)) {
        addBox(t.localToWorld(), box->center, box->size);
        return;
    }
    // Round shapes give the box of their world bounds: they are props and pillars, never floors, so the
    // corners they add only widen what blocks.
    glm::vec3 lo, hi;
    collider.worldBounds(lo, hi);
    addBox(glm::mat4(1.0f), (lo + hi) * 0.5f, hi - lo);
}

void NavGeometry::addBox(const glm::mat4& localToWorld, glm::vec3 center, glm::vec3 size) {
    const glm::vec3 h = size * 0.5f;
    const int base = vertexCount();
    glm::vec3 corners[8];
    for (int i = 0; i < 8; ++i) {
        const glm::vec3 local = center + glm::vec3((i & 1) ? h.x : -h.x, (i & 2) ? h.y : -h.y, (i & 4) ? h.z : -h.z);
        corners[i] = glm::vec3(localToWorld * glm::vec4(local, 1.0f));
        if (vertices.empty()) boundsMin = boundsMax = corners[i];
        boundsMin = glm::min(boundsMin, corners[i]);
        boundsMax = glm::max(boundsMax, corners[i]);
        vertices.insert(vertices.end(), {corners[i].x, corners[i].y, corners[i].z});
    }
    const glm::vec3 mid = glm::vec3(localToWorld * glm::vec4(center, 1.0f));
    // Faces as quads of corner indices; each is split in two and wound so that its normal, as the
    // builder computes it (cross of the first two edges), points away from the box. Mirroring scales
    // flip the local winding, so it is decided in world space.
    static constexpr int quads[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    for (const auto& q : quads) {
        const glm::vec3 faceMid = (corners[q[0]] + corners[q[1]] + corners[q[2]] + corners[q[3]]) * 0.25f;
        const glm::vec3 n = glm::cross(corners[q[1]] - corners[q[0]], corners[q[2]] - corners[q[0]]);
        const bool outward = glm::dot(n, faceMid - mid) >= 0.0f;
        const int a = q[0], b = outward ? q[1] : q[3], c = q[2], d = outward ? q[3] : q[1];
        triangles.insert(triangles.end(), {base + a, base + b, base + c, base + a, base + c, base + d});
    }
}

}  // namespace engine

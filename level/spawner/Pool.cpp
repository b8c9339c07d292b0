/*
 * Finds, places and retires reusable scene objects. A taker looks up the parent by tag, then its
 * first idle child is posed and activated. When none is idle the caller can make a copy, and join
 * puts that under the parent.
 */
#include "level/spawner/Pool.h"

#include <string>

#include "engine/core/MalformedLevel.h"

namespace level {

using engine::GameObject;

GameObject* Pool::find(std::string_view tag) {
    GameObject* pool = GameObject::findWithTag(tag);
    if (!pool) engine::malformedLevel("no pool tagged \"" + std::string(tag) + "\"");
    return pool;
}

GameObject* Pool::firstIdle(GameObject& pool, std::string_view idleName, const TakeOptions& o) {
    engine::Transform& t = pool.transform();
    // With a limit of 2 and only the third child idle, the walk ends at index 2 and yields null.
    for (std::size_t i = 0; i < t.childCount() && i < o.limit; ++i) {
        GameObject& child = t.child(i)->gameObject();
        const bool idle = o.idle == IdleTest::ByInactive ? !child.activeSelf() : child.name() == idleName;
        if (idle) return &child;
    }
    return nullptr;
}

void Pool::place(GameObject& m, glm::vec3 position, glm::quat rotation, bool moveToEnd) {
    m.transform().setPosition(position);
    m.transform().setRotation(rotation);
    // Activation follows the pose because onEnable may read it: Granade pushes itself along its
    // forward direction there.
    m.setActive(true);
    if (moveToEnd) m.transform().setAsLastSibling();
}

GameObject* Pool::copy(const GameObject& templ, glm::vec3 position, glm::quat rotation) {
    return GameObject::instantiate(templ, position, rotation);
}

void Pool::join(GameObject& member, std::string_view tag) {
    GameObject* pool = find(tag);
    if (!pool) return;
    if (member.transform().parent() == &pool->transform()) return;  // already a member: its place stays
    member.transform().setParent(&pool->transform(), true);
}

void Pool::giveBack(GameObject& member, std::string_view idleName) {
    member.setActive(false);
    member.setName(idleName);
}

}  // namespace level

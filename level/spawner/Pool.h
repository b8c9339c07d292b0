#pragma once
// The entity-pool convention every taker of reusable objects follows. A pool is a scene object whose
// ordered children are the members of one kind; a member's state is its active flag and its name (idle
// name while it waits, in-use name while in play). Nothing is cached: the pool is looked up by its tag each
// time, and the hierarchy is the only record of its members.
#include <cstddef>
#include <limits>
#include <string_view>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "engine/core/GameObject.h"

namespace level {

enum class IdleTest {
    ByName,      ///< A child is idle when its name equals the idle name.
    ByInactive,  ///< A child is idle when it is inactive (explosions; the name is not looked at).
};

struct TakeOptions {
    IdleTest idle = IdleTest::ByName;
    bool moveToEnd = true;   ///< Move the taken member behind the others (least recently taken first).
    std::size_t limit = std::numeric_limits<std::size_t>::max();  ///< Walk only the first `limit` children.
};

class Pool {
public:
    /// The first active scene object with `tag`; null (and a log line) when the level has none.
    static engine::GameObject* find(std::string_view tag);

    /// The first idle member of `pool`, walking from the first child and re-reading the child count before
    /// each step; null when none is idle. Does not change it.
    static engine::GameObject* firstIdle(engine::GameObject& pool, std::string_view idleName, const TakeOptions& o = {});

    /// Takes the first idle member: `configure(member)` first, then its position, then its rotation, then it
    /// is activated (its onEnable sees the place), then it moves to the end when asked. Null when none is idle.
    template <class Configure>
    static engine::GameObject* take(engine::GameObject& pool, std::string_view idleName, glm::vec3 position,
                                    glm::quat rotation, const TakeOptions& o, Configure&& configure) {
        engine::GameObject* m = firstIdle(pool, idleName, o);
        if (!m) return nullptr;
        configure(*m);
        place(*m, position, rotation, o.moveToEnd);
        return m;
    }
    static engine::GameObject* take(engine::GameObject& pool, std::string_view idleName, glm::vec3 position,
                                    glm::quat rotation, const TakeOptions& o = {}) {
        return take(pool, idleName, position, rotation, o, [](engine::GameObject&) {});
    }

    /// A new member copied from `templ`, at once in play at the given place (the template is expected to
    /// be active); it joins its pool on its own start. Null while a scene unloads.
    static engine::GameObject* copy(const engine::GameObject& templ, glm::vec3 position, glm::quat rotation);

    /// Makes `member` a child of the pool tagged `tag`, keeping its world position and rotation.
    static void join(engine::GameObject& member, std::string_view tag);

    /// Returns a member: deactivates it and gives it the idle name again. It stays a child of its pool.
    static void giveBack(engine::GameObject& member, std::string_view idleName);

private:
    static void place(engine::GameObject& m, glm::vec3 position, glm::quat rotation, bool moveToEnd);
};

}  // namespace level

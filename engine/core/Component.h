#pragma once
// Components and the lifecycle every behaviour may override. The engine calls, per component:
//
//   onLoad      once, when its object is first active in the hierarchy (at scene load, at a later first
//               activation, or at once when added to an active object). All onLoads of a loading scene
//               run before any onStart of it. Per component, onLoad comes right before its first onEnable.
//   onEnable    each time the component becomes active and enabled (inside setActive / setEnabled, for
//               children too, parent before children, components in order); also at scene load.
//   onDisable   each time it stops being active and enabled; also at scene unload and destruction.
//   onStart     once, before its first fixedUpdate, update or lateUpdate, and only while active.
//   fixedUpdate each physics step (fixed rate on game time); then the physics step; then trigger and
//               collision entries (onTriggerEnter, onCollisionEnter, to both sides).
//   update      each frame; then due scheduled calls and routines.
//   lateUpdate  each frame after every update.
//   onDestroy   once, just before the component is deleted.
//
// Each phase walks a snapshot of the active components: one activated during a phase joins from the next
// phase; one deactivated during a phase is skipped for the rest of it.
#include <string>
#include <string_view>

#include "engine/core/Ref.h"
#include "engine/core/TypeInfo.h"

namespace engine {

class GameObject;
class Transform;
class Collider;
class Engine;

class Component : public Reflected, public RefTarget {
public:
    Component() = default;
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;
    ~Component() override;

    GameObject& gameObject() const { return *gameObject_; }
    Transform& transform() const;

    bool enabled() const { return enabled_; }
    void setEnabled(bool e);
    /// The component is enabled and its object is active in the hierarchy.
    bool isActiveAndEnabled() const { return live_; }

    /// A component of type T on the same object, or null.
    template <class T> T* getComponent() const;

    /// Whether `ref`, one of this component's references named `field`, was set to an object that has
    /// been destroyed since. Following it is then a malformed level: the first time, this logs so (naming
    /// the object, the type and the field) and clears `ref`, so the next look finds it plainly unset.
    template <class T> bool reportDestroyed(Ref<T>& ref, std::string_view field) const {
        if (!ref.dangling()) return false;
        ref = nullptr;
        logDestroyed(field);
        return true;
    }

    static constexpr const char* staticTypeName() { return "Component"; }
    static void describe(Schema<Component>& s);

protected:
    virtual void onLoad() {}
    virtual void onStart() {}
    virtual void onEnable() {}
    virtual void onDisable() {}
    virtual void fixedUpdate() {}
    virtual void update() {}
    virtual void lateUpdate() {}
    virtual void onTriggerEnter(Collider& /*other*/) {}
    virtual void onCollisionEnter(Collider& /*other*/) {}
    virtual void onDestroy() {}

private:
    void logDestroyed(std::string_view field) const;

    friend class Engine;
    friend class GameObject;
    friend struct Lifecycle;

    GameObject* gameObject_ = nullptr;
    bool enabled_ = true;
    bool loaded_ = false;        ///< onLoad has run.
    bool started_ = false;       ///< onStart has run.
    bool startQueued_ = false;   ///< Waiting in the engine's pending-start list.
    bool live_ = false;          ///< Active and enabled: in the engine's update list.
    int liveIndex_ = -1;         ///< Slot in the engine's update list.
    std::uint64_t liveSince_ = 0;  ///< Phase serial at which it last went live.
};

/// Entry points for engine adapters (physics contact reports) that deliver lifecycle moments.
struct Lifecycle {
    static void triggerEnter(Component& c, Collider& other) { c.onTriggerEnter(other); }
    static void collisionEnter(Component& c, Collider& other) { c.onCollisionEnter(other); }
};

}  // namespace engine

// GameObject.h defines Component::getComponent; either header may come first.
#include "engine/core/GameObject.h"

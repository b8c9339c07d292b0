/*
 * Keeps scene objects, their components and their active state together. A change to the active
 * flag flows through refreshHierarchy, which updates the cached activeInHierarchy_, has the engine
 * refresh the components, and descends into the children. Searches rely on that cached flag to
 * skip inactive branches. Destruction is handed to the engine, which delays it while a frame is
 * running.
 */
#include "engine/core/GameObject.h"

#include "engine/core/Behaviour.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"

namespace engine {

GameObject::GameObject(std::string name) : name_(std::move(name)), transform_(*this) {}

GameObject::~GameObject() {
    // References to the object and its components read null before any of it is torn down.
    retireRefs();
    for (auto& c : components_) c->retireRefs();
    // Children first, then our components: a child's component may still refer to ours while it goes.
    transform_.children_.clear();
    components_.clear();
}

bool GameObject::parentChainActive() const {
    if (const Transform* p = transform_.parent()) return p->gameObject().activeInHierarchy_;
    // A root takes its state from its scene, so an object with neither parent nor scene counts as
    // inactive.
    return scene_ != nullptr && scene_->isLive();
}

void GameObject::setActive(bool active) {
    if (active_ == active) return;
    active_ = active;
    // Under an inactive parent this changes the flag alone; the callbacks wait until the parent is
    // activated.
    refreshHierarchy(parentChainActive());
}

void GameObject::refreshHierarchy(bool parentActive) {
    const bool now = parentActive && active_;
    // The children depend on this object's state alone, so when it is unchanged the subtree needs
    // no visit.
    if (now == activeInHierarchy_) return;
    // Stored before the callbacks, because refreshComponent reads it to decide whether a component
    // should be live.
    activeInHierarchy_ = now;
    Engine* engine = Engine::currentOrNull();
    if (engine) {
        // A callback may switch this object again; stop walking once its state no longer matches.
        for (std::size_t i = 0; i < components_.size() && activeInHierarchy_ == now; ++i) {
            engine->refreshComponent(*components_[i]);
            // Routines end when the object goes inactive; disabling just the component does not
            // pass through here.
            if (!now) {
                if (auto* b = dynamic_cast<Behaviour*>(components_[i].get())) engine->routines().stop(*b);
            }
        }
    }
    for (std::size_t i = 0; i < transform_.children_.size(); ++i) {
        // Passes the current state, not the one computed above. If a callback switched the object
        // back, the nested call has already updated the children and they return at once.
        transform_.children_[i]->refreshHierarchy(activeInHierarchy_);
    }
}

// Changes the scene pointers without running callbacks; the active state is left for
// refreshHierarchy.
void GameObject::setSceneRecursive(Scene* s) {
    scene_ = s;
    for (auto& c : transform_.children_) c->setSceneRecursive(s);
}

Component& GameObject::addComponent(const TypeInfo& type) {
    if (!type.isComponent || !type.create) {
        throw std::invalid_argument("cannot add " + type.name + " to " + name_ + ": not a concrete component type");
    }
    std::unique_ptr<Reflected> made = type.create();
    // The isComponent check above is what makes this static cast valid.
    std::unique_ptr<Component> c(static_cast<Component*>(made.release()));
    // The owner has to be set before the refresh below, which reads its active state.
    c->gameObject_ = this;
    Component& ref = *c;
    components_.push_back(std::move(c));
    // On an inactive object onLoad is put off until the first activation. The returned reference
    // survives later additions, since the vector holds pointers.
    if (activeInHierarchy_) Engine::current().refreshComponent(ref);
    return ref;
}

Component* GameObject::getComponent(const TypeInfo& type) const {
    for (const auto& c : components_) if (c->typeInfo().isA(type)) return c.get();
    return nullptr;
}

Component* GameObject::getComponent(std::string_view typeName) const {
    for (const auto& c : components_) {
        // Walks from the concrete type up through its bases, so asking for a base name finds a
        // derived component. The earliest added match wins.
        for (const TypeInfo* t = &c->typeInfo(); t; t = t->base) if (t->name == typeName) return c.get();
    }
    return nullptr;
}

std::string GameObject::path() const {
    std::string p = name_;
    // Builds from the object upwards: "Muzzle", then "Arm/Muzzle", then "Hero/Arm/Muzzle".
    for (const Transform* t = transform_.parent(); t; t = t->parent()) p = t->gameObject().name() + "/" + p;
    return p;
}

namespace {
template <class Pred>
GameObject* findIn(GameObject& o, const Pred& pred) {
    if (!o.activeInHierarchy()) return nullptr;  // an inactive object's children are inactive too
    if (pred(o)) return &o;
    Transform& t = o.transform();
    // Goes depth first, so a match deep under the first child is found before the second child
    // itself.
    for (std::size_t i = 0; i < t.childCount(); ++i) {
        if (GameObject* hit = findIn(t.child(i)->gameObject(), pred)) return hit;
    }
    return nullptr;
}

template <class Pred>
GameObject* findFirst(const Pred& pred) {
    Engine* e = Engine::currentOrNull();
    if (!e) return nullptr;
    GameObject* found = nullptr;
    e->scenes().forEachScene([&](Scene& s) {
        // The lambda returns nothing to stop the walk, so the test on found makes it do no work
        // for scenes after a hit.
        for (std::size_t i = 0; !found && i < s.rootCount(); ++i) found = findIn(*s.root(i), pred);
    });
    return found;
}

template <class Pred>
void collect(GameObject& o, const Pred& pred, std::vector<GameObject*>& out) {
    if (!o.activeInHierarchy()) return;
    // Children are searched even under a match, so nested objects with the same tag are all
    // listed.
    if (pred(o)) out.push_back(&o);
    Transform& t = o.transform();
    for (std::size_t i = 0; i < t.childCount(); ++i) collect(t.child(i)->gameObject(), pred, out);
}
}  // namespace

GameObject* GameObject::find(std::string_view name) {
    return findFirst([&](const GameObject& o) { return o.name() == name; });
}

GameObject* GameObject::findWithTag(std::string_view tag) {
    return findFirst([&](const GameObject& o) { return o.tag() == tag; });
}

std::vector<GameObject*> GameObject::findAllWithTag(std::string_view tag) {
    std::vector<GameObject*> out;
    if (Engine* e = Engine::currentOrNull()) {
        e->scenes().forEachScene([&](Scene& s) {
            for (std::size_t i = 0; i < s.rootCount(); ++i)
                collect(*s.root(i), [&](const GameObject& o) { return o.tag() == tag; }, out);
        });
    }
    return out;
}

void GameObject::destroy(GameObject* object) {
    // A second request for the same object does nothing, including one made from its own
    // onDestroy.
    if (!object || object->destroyPending_) return;
    Engine& e = Engine::current();
    // Within a frame the object stays usable until the frame's end. Outside one it is destroyed
    // before this returns, so the caller must not use the pointer afterwards.
    if (e.inFrame()) e.queueDestroy(*object);
    else e.destroyNow(*object);
}

}  // namespace engine

// The deep copy behind GameObject::instantiate: every object, component and reflected field of the
// original, with references into the original redirected into the copy.
#include <unordered_map>

#include "engine/core/Component.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Event.h"
#include "engine/core/FieldCopy.h"

namespace engine {

GameObject* GameObject::instantiate(const GameObject& original, glm::vec3 position, glm::quat rotation, Transform* parent) {
    Engine& e = Engine::current();
    if (e.scenes().isUnloading()) {
        Log::get().warning("not copying " + original.name() + ": a scene is unloading");
        return nullptr;
    }
    Scene* scene = parent ? parent->gameObject().scene() : e.scenes().activeScene();
    if (!scene) {
        Log::get().error("not copying " + original.name() + ": no scene is loaded");
        return nullptr;
    }
    CopyMap map;
    std::unique_ptr<GameObject> copy = copyTree(original, map);

    // The pose is in place before the copy joins the scene, so its onEnable already sees it.
    if (parent) {
        copy->transform().setLocalPosition(parent->inverseTransformPoint(position));
        copy->transform().setLocalRotation(glm::inverse(parent->rotation()) * rotation);
        GameObject* raw = copy.get();
        parent->appendChild(std::move(copy));
        return raw;
    }
    copy->transform().setLocalPosition(position);
    copy->transform().setLocalRotation(rotation);
    return scene->adopt(std::move(copy));
}

GameObject* GameObject::instantiate(const GameObject& original, Transform* parent) {
    return instantiate(original, original.transform().position(), original.transform().rotation(), parent);
}

}  // namespace engine

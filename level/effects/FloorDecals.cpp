/*
 * Keeps a fixed pool of flat floor marks and reuses them in place. onLoad builds the objects and
 * materials, mark() picks a slot, dresses it and shows it, and update() ages the showing ones,
 * thins their alpha and hides them when spent. A slot's showing flag changes together with its
 * object's active state, so the two must be kept in step.
 */
#include "level/effects/FloorDecals.h"

#include "engine/render/Mesh.h"
#include "engine/render/Texture.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/MalformedLevel.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/render/Material.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"

namespace {
// Marks lie a little apart in height so two that overlap never flicker through each other.
constexpr float kLift = 0.015f;
constexpr float kLayer = 0.0004f;
// Slots share heights modulo 16: slot 0 lies 0.015 above the floor height, slot 15 at 0.015 + 15 *
// 0.0004 = 0.021, and slot 16 at 0.015 again.
constexpr int kLayers = 16;
}  // namespace

void FloorDecals::describe(engine::Schema<FloorDecals>& s) {
    s.inherit<engine::Behaviour>();
    s.field("count", &FloorDecals::count).field("holdSeconds", &FloorDecals::holdSeconds)
        .field("fadeSeconds", &FloorDecals::fadeSeconds).field("floorHeight", &FloorDecals::floorHeight)
        .field("mesh", &FloorDecals::mesh).required()
        .field("blood", &FloorDecals::blood).required()
        .field("scorch", &FloorDecals::scorch).required();
}

FloorDecals* FloorDecals::find() {
    engine::GameObject* o = engine::GameObject::find("Effects");
    return o ? o->getComponent<FloorDecals>() : nullptr;
}

void FloorDecals::onLoad() {
    if (!mesh || !blood || !scorch) {
        engine::malformedLevel(*this, "mesh, blood and scorch are required");
        return;
    }
    const int n = std::clamp(count, 1, 512);
    marks_.clear();
    materials_.clear();
    marks_.reserve(static_cast<std::size_t>(n));
    materials_.reserve(static_cast<std::size_t>(n));
    engine::Scene* scene = gameObject().scene();
    if (!scene) return;
    for (int i = 0; i < n; ++i) {
        auto material = std::make_unique<engine::Material>();
        material->setName("FloorMark");
        material->shader = "unlit";
        material->color = glm::vec4(1.0f, 1.0f, 1.0f, 0.0f);
        material->mainTexture = blood;
        engine::GameObject* o = scene->createObject("FloorMark", &transform());
        o->addComponent<engine::MeshFilter>().mesh = mesh;
        o->addComponent<engine::MeshRenderer>().setMaterial(material.get());
        o->setActive(false);
        // The raw pointer is taken before the move below, which leaves `material` null; the
        // Material itself stays at the same address.
        marks_.push_back({o, material.get()});
        materials_.push_back(std::move(material));
    }
}

void FloorDecals::mark(Kind kind, glm::vec3 where, float size, float turn) {
    // Written as a negation so that a NaN size is turned away too; an empty pool, as after a
    // failed load, makes the call do nothing.
    if (marks_.empty() || !(size > 0.0f)) return;
    std::size_t pick = marks_.size();
    for (std::size_t k = 0; k < marks_.size(); ++k) {
        // Wraps round the pool: with 48 marks and next_ at 47, the slots tried are 47, 0, 1 and so
        // on.
        const std::size_t i = (next_ + k) % marks_.size();
        if (!marks_[i].showing) {
            pick = i;
            break;
        }
    }
    if (pick == marks_.size()) {
        // All showing: the oldest gives way.
        pick = 0;
        for (std::size_t i = 1; i < marks_.size(); ++i) {
            if (marks_[i].age > marks_[pick].age) pick = i;
        }
    }
    next_ = (pick + 1) % marks_.size();
    Mark& m = marks_[pick];
    m.age = 0.0f;
    m.showing = true;
    m.alpha = kind == Kind::Blood ? 0.9f : 0.85f;
    m.material->mainTexture = kind == Kind::Blood ? blood : scorch;
    m.material->color = glm::vec4(1.0f, 1.0f, 1.0f, m.alpha);
    engine::Transform& t = m.object->transform();
    const float lift = kLift + kLayer * static_cast<float>(pick % kLayers);
    t.setPosition({where.x, floorHeight + lift, where.z});
    t.setEulerAngles({0.0f, turn, 0.0f});
    t.setLocalScale({size, 1.0f, size});
    m.object->setActive(true);
}

int FloorDecals::showing() const {
    return static_cast<int>(std::count_if(marks_.begin(), marks_.end(), [](const Mark& m) { return m.showing; }));
}

void FloorDecals::update() {
    const float dt = engine::Time::get().deltaTime();
    const float fade = std::max(fadeSeconds, 1e-3f);
    for (Mark& m : marks_) {
        if (!m.showing) continue;
        m.age += dt;
        // While age is below holdSeconds the quotient is negative and clamps to 0, leaving full
        // strength. With a 6 s hold and a 4 s fade, age 8 gives left = 0.5, so blood's 0.9 alpha
        // becomes 0.45.
        const float left = 1.0f - std::clamp((m.age - holdSeconds) / fade, 0.0f, 1.0f);
        if (left <= 0.0f) {
            m.showing = false;
            m.object->setActive(false);
            continue;
        }
        m.material->color.a = m.alpha * left;
    }
}

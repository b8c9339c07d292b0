/*
 * Feeds the clocks, the random generator and every scene's object tree into one running hash and
 * returns it as 64 bits. `sceneHash` starts the hasher, walks the scenes, and for each root
 * `hashObject` descends through components and children, leaving single field values to
 * `hashElement`. The result depends on the order of these calls as much as on the values, so
 * moving a line changes every hash, though not what a run does. With a listing the same bytes are
 * also written out as hex under labels.
 */
#include "replay/SceneHash.h"

#include <cstring>
#include <string_view>

#include <sodium.h>

#include "engine/core/Behaviour.h"
#include "engine/core/Component.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/core/Scene.h"
#include "engine/core/TypeInfo.h"
#include "engine/ui/EventSystem.h"

namespace replay {

namespace {

// BLAKE2b (libsodium) cut to 64 bits: a collision between two diverging runs is out of reach.
class Hasher {
public:
    // Without a key, equal input gives equal output in every process, so hashes of separate runs
    // can be compared.
    Hasher() { crypto_generichash_init(&state_, nullptr, 0, sizeof(std::uint64_t)); }
    explicit Hasher(std::string* listing) : Hasher() { listing_ = listing; }
    void bytes(const void* p, std::size_t n) {
        crypto_generichash_update(&state_, static_cast<const unsigned char*>(p), n);
        if (listing_) {
            static const char* hex = "0123456789abcdef";
            for (std::size_t i = 0; i < n; ++i) {
                const unsigned char b = static_cast<const unsigned char*>(p)[i];
                listing_->push_back(hex[b >> 4]);
                listing_->push_back(hex[b & 15]);
            }
            listing_->push_back(' ');
        }
    }
    /// Whether a listing is being written: the labels are made only then, since building them (object
    /// paths and field names, for every field of every frame) would cost more than the hash itself.
    bool listing() const { return listing_ != nullptr; }
    // Labels go to the listing alone and never into the hash, so both forms of `sceneHash` return
    // the same number for the same state.
    void label(std::string_view what) {
        if (listing_) listing_->append("\n").append(what).append(": ");
    }
    // Hashes the object's raw bytes: 0.0f and -0.0f differ, and a type with padding must not be
    // passed, as its unused bytes could vary between runs.
    template <class T> void value(const T& v) { bytes(&v, sizeof v); }
    // The length goes in first to keep neighbouring texts apart: "ab" then "c" would otherwise
    // feed the same bytes as "a" then "bc".
    void text(std::string_view s) {
        value(static_cast<std::uint64_t>(s.size()));
        bytes(s.data(), s.size());
    }
    // Ends the hash state, so call it once and add nothing afterwards. The eight bytes are taken
    // in the machine's own byte order.
    std::uint64_t done() {
        unsigned char out[sizeof(std::uint64_t)];
        crypto_generichash_final(&state_, out, sizeof out);
        std::uint64_t h = 0;
        std::memcpy(&h, out, sizeof h);
        return h;
    }

private:
    crypto_generichash_state state_;
    std::string* listing_ = nullptr;
};

// `kind` is passed beside the field because a list's elements have `elemKind`, while `f.kind` says
// List. `slot` must point at a value of exactly that kind, since the casts are unchecked.
void hashElement(Hasher& h, const engine::FieldInfo& f, engine::FieldKind kind, const void* slot) {
    using K = engine::FieldKind;
    switch (kind) {
        case K::Bool: h.value(*static_cast<const bool*>(slot)); break;
        case K::Int: h.value(*static_cast<const int*>(slot)); break;
        case K::Int64: h.value(*static_cast<const std::int64_t*>(slot)); break;
        case K::Float: h.value(*static_cast<const float*>(slot)); break;
        case K::Double: h.value(*static_cast<const double*>(slot)); break;
        case K::String: h.text(*static_cast<const std::string*>(slot)); break;
        case K::Vec2: h.bytes(slot, sizeof(float) * 2); break;
        case K::Vec3: h.bytes(slot, sizeof(float) * 3); break;
        case K::Vec4:
        case K::Quat: h.bytes(slot, sizeof(float) * 4); break;
        // The flag before the name tells a null reference from an object whose name is empty.
        case K::Object: {
            const engine::GameObject* o = static_cast<const engine::Ref<engine::GameObject>*>(slot)->get();
            h.value(o != nullptr);
            if (o) h.text(o->name());
            break;
        }
        case K::Component: {
            const engine::Reflected* r = f.getRef ? f.getRef(slot) : nullptr;
            const auto* c = dynamic_cast<const engine::Component*>(r);
            h.value(c != nullptr);
            if (c) h.text(c->gameObject().name());
            break;
        }
        // A single flag, set or unset; a field without a `getRef` counts as unset.
        case K::Asset: h.value(f.getRef && f.getRef(slot) != nullptr); break;
        // Neither adds bytes here: `hashObject` unrolls a list itself and calls this once per
        // element.
        case K::Event:
        case K::List: break;
    }
}

// Goes depth first: the object's own values, its components in order, then its children by index.
void hashObject(Hasher& h, const engine::GameObject& o) {
    const std::string path = h.listing() ? o.path() : std::string();
    h.label(path);
    h.text(o.name());
    h.text(o.tag());
    h.value(o.activeSelf());
    const engine::Transform& t = o.transform();
    const glm::vec3 p = t.localPosition(), s = t.localScale();
    const glm::quat q = t.localRotation();
    h.bytes(&p, sizeof p);
    h.bytes(&q, sizeof q);
    h.bytes(&s, sizeof s);
    for (const auto& c : o.components()) {
        const engine::TypeInfo& type = c->typeInfo();
        if (h.listing()) h.label(path + " " + type.name);
        h.text(type.name);
        h.value(c->enabled());
        // The UI's selection is what Enter and the pad's button press: state of play, though no field.
        if (const auto* es = dynamic_cast<const engine::EventSystem*>(c.get())) {
            const engine::GameObject* selected = es->currentSelected();
            if (h.listing()) h.label(path + " EventSystem selection");
            // No selection is hashed as an empty text. The full path is used, so two buttons of
            // the same name under different parents stay distinct.
            h.text(selected ? selected->path() : std::string());
        }
        for (const engine::FieldInfo& f : type.fields) {
            if (h.listing()) h.label(path + " " + type.name + "." + f.name);
            const void* slot = f.in(*c);
            if (f.kind == engine::FieldKind::List) {
                const std::size_t n = f.listSize(slot);
                // The count marks where a list ends: {1, 2} followed by {3} must not hash like {1}
                // followed by {2, 3}.
                h.value(static_cast<std::uint64_t>(n));
                for (std::size_t i = 0; i < n; ++i) {
                    hashElement(h, f, f.elemKind, f.listElem(const_cast<void*>(slot), i));
                }
            } else {
                hashElement(h, f, f.kind, slot);
            }
        }
    }
    for (std::size_t i = 0; i < t.childCount(); ++i) hashObject(h, t.child(i)->gameObject());
}

void hashScene(Hasher& h, const engine::Scene& scene) {
    h.text(scene.name());
    for (std::size_t i = 0; i < scene.rootCount(); ++i) hashObject(h, *scene.root(i));
}

}  // namespace

std::uint64_t sceneHash(engine::Engine& engine) { return sceneHash(engine, nullptr); }

std::uint64_t sceneHash(engine::Engine& engine, std::string* listing) {
    Hasher h(listing);
    h.label("clocks and random generator");
    const engine::Time::State t = engine.time().state();
    h.value(t.time);
    h.value(t.fixedTime);
    h.value(t.timeScale);
    const engine::Random::State r = engine.random().state();
    h.value(r.seed);
    h.value(r.draws);
    engine.scenes().forEachScene([&](const engine::Scene& scene) { hashScene(h, scene); });
    return h.done();
}

}  // namespace replay

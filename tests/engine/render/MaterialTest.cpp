/*
 * Checks that materials and meshes are shared by pointer between renderers and instantiated
 * copies, so a change to one asset shows wherever it is used, while repointing one renderer leaves
 * the others alone. Assets made by the fixture are owned by the engine's registry, and the tests
 * hold references to them. Further tests cover material slots reached through reflection and a
 * texture's pixels with their revision counter.
 */
#include <memory>

#include <gtest/gtest.h>

#include "RenderFixture.h"
#include "engine/data/AssetRegistry.h"
#include "engine/render/Material.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Texture.h"

namespace {

using namespace engine;

class MaterialTest : public rendertest::RenderFixture {
protected:
    // Hands ownership to the registry and returns a reference to the same object, which is why the
    // downcast to T holds. The name is set before adding, so the asset can be looked up by it
    // afterwards.
    template <class T>
    T& asset(const std::string& name) {
        auto a = std::make_unique<T>();
        a->setName(name);
        return static_cast<T&>(AssetRegistry::of(engine).add(std::move(a)));
    }
};

TEST_F(MaterialTest, MainTextureChangeIsSeenByEveryRendererSharingTheMaterial) {
    auto& easy = asset<Texture>("EasySkin");
    auto& hard = asset<Texture>("HardSkin");
    auto& zombie = asset<Material>("ZombieMaterial");
    zombie.mainTexture = &easy;

    auto& a = make("ZombieA").addComponent<MeshRenderer>();
    auto& b = make("ZombieB").addComponent<MeshRenderer>();
    // One renderer is filled through its slot list and the other through setMaterial; both have to
    // end up with the same pointer, not a private copy.
    a.materials = {AssetRegistry::of(engine).get<Material>("ZombieMaterial")};
    b.setMaterial(AssetRegistry::of(engine).get<Material>("ZombieMaterial"));

    zombie.mainTexture = &hard;
    ASSERT_EQ(a.material(), b.material());
    EXPECT_EQ(a.material()->mainTexture, &hard);
    EXPECT_EQ(b.material()->mainTexture, &hard);
}

TEST_F(MaterialTest, SetMaterialRepointsOnlyThatRendererAndKeepsTheOtherSlots) {
    auto& ordinary = asset<Material>("Ordinary");
    auto& beast = asset<Material>("Beast");
    auto& eyes = asset<Material>("Eyes");
    auto& one = make("One").addComponent<MeshRenderer>();
    auto& two = make("Two").addComponent<MeshRenderer>();
    one.materials = {&ordinary, &eyes};
    two.materials = {&ordinary};

    // Only slot 0 is replaced, so {ordinary, eyes} becomes {beast, eyes}.
    one.setMaterial(&beast);
    EXPECT_EQ(one.materials, (std::vector<Material*>{&beast, &eyes}));
    EXPECT_EQ(two.material(), &ordinary);

    auto& empty = make("Empty").addComponent<MeshRenderer>();
    EXPECT_EQ(empty.material(), nullptr);
    // With no slots yet, setMaterial has to create the first one.
    empty.setMaterial(&beast);
    EXPECT_EQ(empty.materials, std::vector<Material*>{&beast});
}

TEST_F(MaterialTest, InstantiatedCopiesShareAssetsInsteadOfCopyingThem) {
    auto& skin = asset<Material>("Skin");
    auto& hair = asset<Mesh>("Hair");
    GameObject& original = make("Character");
    original.addComponent<MeshFilter>().mesh = &hair;
    original.addComponent<MeshRenderer>().materials = {&skin};

    GameObject* copy = GameObject::instantiate(original);
    ASSERT_NE(copy, nullptr);
    // The copy needs a component of its own, or the pointer checks below would prove nothing.
    ASSERT_NE(copy->getComponent<MeshRenderer>(), original.getComponent<MeshRenderer>());
    EXPECT_EQ(copy->getComponent<MeshRenderer>()->material(), &skin);
    EXPECT_EQ(copy->getComponent<MeshRenderer>()->mesh(), &hair);
}

TEST_F(MaterialTest, ReflectedMaterialSlotsRefuseAssetsOfAnotherType) {
    const FieldInfo* f = typeOf<MeshRenderer>().findField("materials");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->kind, FieldKind::List);
    EXPECT_EQ(f->elemKind, FieldKind::Asset);
    EXPECT_EQ(&f->refType(), &typeOf<Material>());

    auto& r = make("R").addComponent<MeshRenderer>();
    // The slot must exist before listElem can give access to it.
    f->listResize(f->in(r), 1);
    Texture notAMaterial;
    Material m;
    // The asset's type is checked when the reference is set, so a wrong one never reaches the
    // typed list.
    EXPECT_FALSE(f->setRef(f->listElem(f->in(r), 0), &notAMaterial));
    EXPECT_TRUE(f->setRef(f->listElem(f->in(r), 0), &m));
    EXPECT_EQ(r.material(), &m);
}

TEST(TextureTest, PixelsMustMatchTheSizeAndEachChangeRaisesTheRevision) {
    Texture t;
    t.setName("Checker");
    std::string error;
    // 2 x 2 pixels at 4 bytes each need 16 bytes. With 15 the call fails and leaves both pixels
    // and revision as they were.
    EXPECT_FALSE(t.setPixels(2, 2, std::vector<std::uint8_t>(15), &error));
    EXPECT_NE(error.find("Checker"), std::string::npos) << error;
    EXPECT_FALSE(t.hasPixels());
    EXPECT_EQ(t.revision(), 0u);

    // Bottom row first: (0,0) red, (1,0) green, (0,1) blue, (1,1) half-transparent white.
    ASSERT_TRUE(t.setPixels(2, 2, {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 0}));
    EXPECT_EQ(t.revision(), 1u);
    EXPECT_EQ(t.width, 2);
    // Pixel (x, y) starts at byte (y * 2 + x) * 4: (1, 0) reads bytes 4 to 7 and (0, 1) reads 8 to
    // 11, each scaled from 0..255 to 0..1. Coordinates outside the image give zero and do not
    // wrap.
    EXPECT_EQ(t.pixel(1, 0), glm::vec4(0, 1, 0, 1));
    EXPECT_EQ(t.pixel(0, 1), glm::vec4(0, 0, 1, 1));
    EXPECT_EQ(t.pixel(1, 1), glm::vec4(1, 1, 1, 0));
    EXPECT_EQ(t.pixel(2, 0), glm::vec4(0.0f));
    EXPECT_EQ(t.pixel(-1, 0), glm::vec4(0.0f));
}

}  // namespace

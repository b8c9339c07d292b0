// The shipped arenas, Level1 to Level8, each loaded through the real loader from content/: the objects
// other parts reach by name, the character's children, the zombie pool, the pools of every pooled kind and
// a navigation surface that joins the whole arena to every spawn point, checked over a table of the
// arenas; then the first arena's own numbers (its starting weapons, the tuned movement) and the autopilot
// playing it through the HUD.
#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include <glm/geometric.hpp>
#include <gtest/gtest.h>

#include "autopilot/Autopilot.h"
#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorController.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/data/FieldJson.h"
#include "engine/data/SceneLoader.h"
#include "engine/input/Device.h"
#include "engine/input/Input.h"
#include "engine/nav/NavMesh.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/nav/NavMeshPath.h"
#include "engine/nav/NavWorld.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CharacterMover.h"
#include "engine/render/Camera.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/Material.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ModelLibrary.h"
#include "engine/render/ModelRig.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Texture.h"
#include "engine/render/TextureRecipe.h"
#include "level/GameContent.h"
#include "level/LevelTypes.h"
#include "level/explosives/Barrier.h"
#include "level/player/MainCharacterController.h"
#include "level/cameras/SmoothFollow.h"
#include "level/cameras/ShakeCamera.h"
#include "level/spawner/ZombieSpawner.h"
#include "level/zombie/enemyAi.h"
#include "level/weapons/gunScript.h"
#include "services/PreferenceStore.h"

using namespace engine;

namespace {

// One step of a 60 Hz game. The tests advance the level by calling frame with this fixed step, so
// a length in seconds becomes a frame count: 0.1 s is 6 frames and 1.1 s is 66.
constexpr float kFrame = 1.0f / 60.0f;

/// What an arena promises the rest of the game, besides what every level holds.
struct ArenaCase {
    // Scene name given to loadScene and looked up in the build list. It also becomes the suffix of
    // the generated test names, so it may hold only letters, digits and underscores.
    const char* scene;
    std::size_t zombies;               ///< Members of its zombie pool.
    // Other limits are measured from these. With halfX at 30, each spawn point needs an x between
    // -29 and 29, and the camera's range in x must reach below -25 and above 25.
    float halfX, halfZ;                ///< Inner faces of the outer walls [world units from the centre].
    // Compared with the larger of |x| and |z|, so one far coordinate is enough. With an edge of
    // 24, a spawn at (25, 3) passes and one at (20, -23) fails.
    float spawnEdge;                   ///< Every spawn point lies at least this far out, in x or in z.
    // Each ordered pair is tried, so a route must exist both ways: four corners give 12 paths, the
    // eight points of a cross give 56.
    std::vector<glm::vec3> reaches;    ///< Far corners of the floor, all joined to each other.
    // Each is probed with a reach of 1 unit, so a point must lie further than that from any
    // walkable floor. The first arena's (34, 0, 0) is 4 units beyond its inner wall face at 30.
    std::vector<glm::vec3> outside;    ///< Places no zombie can walk (beyond the walls, solid ground).
};

// GoogleTest prints a failing case's parameter through this operator; without it the message would
// show the struct's raw bytes. It has to stay in the namespace of ArenaCase to be found by
// argument-dependent lookup.
std::ostream& operator<<(std::ostream& os, const ArenaCase& c) { return os << c.scene; }

/// The four corners `x`, `z` in from the centre.
std::vector<glm::vec3> corners(float x, float z) { return {{-x, 0, -z}, {x, 0, -z}, {x, 0, z}, {-x, 0, z}}; }

// Two points near the end of each arm of a cross, `end` out along the arm and `side` to either
// side of its middle line. crossArms(47, 19) starts with (-19, -47) and (-47, -19) and gives eight
// points in all.
std::vector<glm::vec3> crossArms(float end, float side) {
    std::vector<glm::vec3> out;
    for (float s : {-side, side}) {
        for (float e : {-end, end}) {
            out.push_back({s, 0, e});
            out.push_back({e, 0, s});
        }
    }
    return out;
}

// The order of the rows matters. The build-list test expects row n at the build index of Level1
// plus n, a floor area that grows from row to row, a zombie pool that never shrinks, and 200
// zombies in the last row.
const ArenaCase kArenas[] = {
    {"Level1", 20, 30, 30, 24, corners(27, 27), {{34, 0, 0}}},
    {"Level2", 24, 33, 28, 20, corners(30, 25), {{37, 0, 0}, {0, 0, -32}}},
    {"Level3", 30, 36, 32, 22, corners(33, 29), {{40, 0, 0}, {0, 0, 36}}},
    {"Level4", 36, 42, 30, 22, corners(39, 27), {{46, 0, 0}, {0, 0, -34}}},
    {"Level5", 44, 40, 40, 25, corners(37, 37), {{44, 0, 0}, {0, 0, 44}}},
    // A cross: the square's corners between the arms are solid snow, with no floor to walk on.
    {"Level6", 56, 50, 50, 40, crossArms(47, 19), {{54, 0, 0}, {37, 0, 37}, {-35, 0, 35}, {35, 0, -28}}},
    {"Level7", 64, 48, 48, 38, corners(45, 45), {{52, 0, 0}}},
    {"Level8", 200, 50, 50, 35, corners(47, 47), {{54, 0, 0}, {0, 0, -54}}},
};

/// Makes the run's preference store in a temporary home and readies the game's content.
class LevelHome {
public:
    // mkdtemp replaces the X's inside the string it is given, so the pattern must be writable and
    // `home` is taken from it only afterwards. The check is an EXPECT because an ASSERT returns
    // from its function, which GoogleTest does not allow in a constructor.
    LevelHome() {
        std::string pattern = (std::filesystem::temp_directory_path() / "level-test-XXXXXX").string();
        EXPECT_NE(mkdtemp(pattern.data()), nullptr);
        home = pattern;
        setenv("XDG_DATA_HOME", home.c_str(), 1);
        services::PreferenceStore::reset(home / "horde" / "preferences.sqlite3");
    }
    // The store is reset before the folder that held its database goes. The error_code form of
    // remove_all reports a failed removal without throwing; a filesystem exception leaving a
    // destructor would end the whole test program.
    ~LevelHome() {
        services::PreferenceStore::reset();
        std::error_code ec;
        std::filesystem::remove_all(home, ec);
    }
    std::filesystem::path home;
};

/// A level loaded by `load`, not yet run, with a preference store of its own.
class LoadedLevel : public ::testing::Test {
protected:
    // The content has to be installed before a scene can be asked for by name. The ASSERTs return
    // from this function alone, but as it is called from SetUp, a fatal failure here makes
    // GoogleTest skip the test body. No frame is run, so a test first sees the level exactly as
    // loaded.
    void load(const char* scene) {
        e.log().setEcho(false);
        std::string error;
        ASSERT_TRUE(installGameContent(e, error)) << error;
        AsyncOperation op = e.scenes().loadScene(scene);
        ASSERT_TRUE(op.ok()) << op.error();
    }

    // Finds a root object or ends the test. ASSERT needs a function returning void, so a missing
    // object is reported by EXPECT and then by an exception, which GoogleTest turns into a
    // failure; callers can therefore use the reference without a null check.
    GameObject& root(const std::string& name) {
        GameObject* o = resolvePath(name);
        EXPECT_NE(o, nullptr) << name;
        if (!o) throw std::runtime_error("no root " + name);
        EXPECT_EQ(o->transform().parent(), nullptr) << name << " is a root object";
        return *o;
    }

    // Must stay declared before the engine. Members are built in order and destroyed in reverse,
    // so the preference store is in place before the engine exists, and the engine is gone before
    // the folder is deleted.
    LevelHome home;
    Engine e;
};

/// Each arena of the table.
class Arena : public LoadedLevel, public ::testing::WithParamInterface<ArenaCase> {
protected:
    void SetUp() override { load(GetParam().scene); }
};

/// The first arena, for what is its own.
class Level1 : public LoadedLevel {
protected:
    void SetUp() override { load("Level1"); }
};

// A negative index means the controller has no such parameter, and it must be ruled out before the
// cast to an unsigned index. A parameter of the right name but another kind counts as missing too.
bool hasParameter(const AnimatorController& c, const char* name, AnimatorParameterKind kind) {
    const int i = c.parameterIndex(name);
    return i >= 0 && c.parameters()[static_cast<std::size_t>(i)].kind == kind;
}

// Looks through the events of each state and compares the operation's name alone, so it tells that
// some state fires the event, not which state or when.
bool hasEvent(const AnimatorController& c, const char* op) {
    for (const AnimatorState& s : c.states()) {
        for (const AnimationEvent& ev : s.events) if (ev.op == op) return true;
    }
    return false;
}

}  // namespace

TEST_P(Arena, EveryPoolIsARootWithIdleMembersOfItsKind) {
    struct Pool { const char* tag; const char* idle; const char* behaviour; };
    // The inactive name is what marks a pool member as free in these checks. Ammunition, health
    // and credits share the PickUp behaviour, and a null behaviour, as for the rocks, skips the
    // component check.
    const Pool pools[] = {
        {"ExplosionPool", "InactiveExplosion", "Explosion"}, {"GranadePool", "InactiveGranade", "Granade"},
        {"RocketPool", "InactiveRocket", "Rocket"},          {"MinePool", "InactiveMine", "Mine"},
        {"BarrelPool", "InactiveBarrel", "Barrel"},          {"BarrierPool", "InactiveBarrier", "Barrier"},
        {"AmmoPool", "InactiveAmmo", "PickUp"},              {"HealthPool", "InactiveHealth", "PickUp"},
        {"CreditPool", "InactiveCredit", "PickUp"},          {"RockPool", "InactiveRock", nullptr},
    };
    for (const Pool& p : pools) {
        SCOPED_TRACE(p.tag);
        // The pool is reached by name here and by tag on the next line, and both must lead to the
        // same object, so a second object carrying the tag first would be noticed.
        GameObject& pool = root(p.tag);
        EXPECT_EQ(GameObject::findWithTag(p.tag), &pool);
        ASSERT_GE(pool.transform().childCount(), 3u);
        for (std::size_t i = 0; i < pool.transform().childCount(); ++i) {
            GameObject& m = pool.transform().child(i)->gameObject();
            EXPECT_EQ(m.name(), p.idle);
            EXPECT_FALSE(m.activeSelf());
            if (p.behaviour) {
                EXPECT_NE(m.getComponent(p.behaviour), nullptr);
            }
        }
    }
    // The templates the gun copies when a pool runs dry, and the explosion every explosive copies.
    auto* gun = resolvePath("Character/BulletSpawn")->getComponent<gunScript>();
    ASSERT_NE(gun, nullptr);
    // `kind` serves as the component name and as the trace label. `explodes` is false for the
    // barrier alone, which ends its checks before the Explosion field is looked up.
    struct Template { GameObject* object; const char* kind; bool explodes; };
    for (const Template& t : {Template{gun->Barrier, "Barrier", false}, Template{gun->Barrel, "Barrel", true},
                              Template{gun->Mine, "Mine", true}, Template{gun->Rocket, "Rocket", true},
                              Template{gun->GranadeObject, "Granade", true}}) {
        SCOPED_TRACE(t.kind);
        ASSERT_NE(t.object, nullptr);
        EXPECT_TRUE(t.object->activeSelf()) << "a copy must be in play at once";
        Component* behaviour = t.object->getComponent(t.kind);
        ASSERT_NE(behaviour, nullptr);
        if (!t.explodes) continue;
        const FieldInfo* f = behaviour->typeInfo().findField("Explosion");
        ASSERT_NE(f, nullptr);
        // The field is compared in its JSON form, so the test checks which prefab the template
        // refers to by name, and needs neither the behaviour's C++ type nor a pointer to the
        // prefab.
        EXPECT_EQ(fieldToJson(*f, *behaviour), nlohmann::json({{"prefab", "Explosion"}}));
    }
    ASSERT_NE(gun->GranadeSpawn, nullptr);
    EXPECT_EQ(gun->GranadeSpawn->name(), "GranadeSpawn");
}

TEST_P(Arena, CharacterCarriesTheGunFirstAndTheDeathObjectLast) {
    GameObject& character = root("Character");
    EXPECT_EQ(character.tag(), "Player");
    EXPECT_NE(character.getComponent<CharacterMover>(), nullptr);
    auto* controller = character.getComponent<MainCharacterController>();
    ASSERT_NE(controller, nullptr);
    ASSERT_NE(controller->Hair, nullptr);
    ASSERT_NE(controller->HealthBar, nullptr);
    EXPECT_NE(controller->HealthBar->getComponent("Image"), nullptr);
    auto* hurt = character.getComponent<AudioSource>();
    ASSERT_NE(hurt, nullptr);
    EXPECT_NE(hurt->clip, nullptr);
    auto* animator = character.getComponent<Animator>();
    ASSERT_NE(animator, nullptr);
    ASSERT_NE(animator->controller, nullptr);
    EXPECT_TRUE(hasParameter(*animator->controller, "Speed", AnimatorParameterKind::Float));
    EXPECT_TRUE(hasParameter(*animator->controller, "Weapon", AnimatorParameterKind::Int));
    EXPECT_TRUE(hasParameter(*animator->controller, "Granade", AnimatorParameterKind::Trigger));
    EXPECT_TRUE(hasParameter(*animator->controller, "Dead", AnimatorParameterKind::Bool));

    const Transform& t = character.transform();
    ASSERT_GE(t.childCount(), 2u);
    // The gun must be child 0, since the path Character/#0 picks a child by position. Inserting
    // another child in front of it would break that path even though Character/BulletSpawn still
    // resolved.
    GameObject& gunObject = t.child(0)->gameObject();
    EXPECT_EQ(gunObject.name(), "BulletSpawn");
    auto* gun = gunObject.getComponent<gunScript>();
    ASSERT_NE(gun, nullptr);
    EXPECT_NE(gunObject.getComponent<LineRenderer>(), nullptr);
    EXPECT_NE(gunObject.getComponent<ParticleSystem>(), nullptr);
    EXPECT_NE(gunObject.getComponent<AudioSource>(), nullptr);
    EXPECT_EQ(resolvePath("Character/#0"), &gunObject) << "the console reaches the gun as Character/#0";
    // The death object is recognised by being the last child, whatever its name. It must be off as
    // loaded, and is checked again after the first frame because the character's start touches it.
    GameObject& last = t.child(t.childCount() - 1)->gameObject();
    EXPECT_FALSE(last.activeSelf());

    // The pistol as the level starts: the given numbers; each arena's gift of other weapons fits its maximum.
    EXPECT_EQ(gun->weaponType, "Pistol");
    EXPECT_FLOAT_EQ(gun->Pistol_Fire_Rate, 1.5f);
    EXPECT_FLOAT_EQ(gun->Pistol_Range, 50.0f);
    EXPECT_EQ(gun->Pistol_Damage, 1);
    // Pairs of carried and maximum ammunition. Carrying 0 is allowed, as in the first arena where
    // these weapons are still locked, but a maximum of 0 is not, since such a weapon could never
    // be filled.
    for (auto [ammo, max] : {std::pair{gun->Ammo_Rocket, gun->Max_Ammo_Rocket}, {gun->Ammo_Mine, gun->Max_Ammo_Mine},
                             {gun->Ammo_Barrel, gun->Max_Ammo_Barrel}, {gun->Ammo_Barrier, gun->Max_Ammo_Barrier},
                             {gun->Ammo_Uzi, gun->Max_Ammo_Uzi}, {gun->Ammo_Shotgun, gun->Max_Ammo_Shotgun}}) {
        EXPECT_GE(ammo, 0);
        EXPECT_LE(ammo, max);
        EXPECT_GT(max, 0);
    }
    // Grenades are stricter than the kinds above: each arena has to start the player with at least
    // one.
    EXPECT_GT(gun->Ammo_Granade, 0);
    EXPECT_LE(gun->Ammo_Granade, gun->Max_Ammo_Granade);
    for (Gradient* g : {gun->PistolRayColour, gun->UziRayColour, gun->ShotGunRayColour}) EXPECT_NE(g, nullptr);

    // GameOver is on at load; the character's start switches it off and leaves the death object off.
    GameObject& gameOver = root("GameOver");
    // This has to be read before the first frame, because that frame runs the character's start
    // and the object is then off. The two checks together show that the start did the switching.
    EXPECT_TRUE(gameOver.activeSelf());
    e.frame(kFrame);
    EXPECT_FALSE(gameOver.activeSelf());
    EXPECT_FALSE(last.activeSelf());
}

TEST_P(Arena, EverythingDrawnHasAValidMeshAndTexture) {
    // An explicit stack for walking the object trees of the loaded scenes. Nothing on the way asks
    // whether an object is active, so the idle members of the pools are checked along with what is
    // in view.
    std::vector<GameObject*> open;
    e.scenes().forEachScene([&](const Scene& s) {
        for (std::size_t i = 0; i < s.rootCount(); ++i) open.push_back(s.root(i));
    });
    int drawn = 0;
    while (!open.empty()) {
        GameObject* o = open.back();
        open.pop_back();
        for (std::size_t i = 0; i < o->transform().childCount(); ++i) open.push_back(&o->transform().child(i)->gameObject());
        // A rig draws from model files instead of a mesh filter, so it gets checks of its own. The
        // walk then goes on to the plain renderer check, and an object with both a rig and an
        // enabled renderer counts twice in `drawn`.
        if (auto* rig = o->getComponent<ModelRig>()) {
            // Every look a model rig can wear reads, and its parts are whole meshes in real materials.
            SCOPED_TRACE(o->path());
            ++drawn;
            ASSERT_FALSE(rig->models.empty());
            for (const std::string& name : rig->models) {
                std::string error;
                const Model* model = ModelLibrary::of(e).find(name, error);
                ASSERT_NE(model, nullptr) << error;
                for (const Model::Part& part : model->parts) {
                    // A part that names a lender has no mesh of its own to validate. The lender is
                    // looked up by path from the rig's own object and must carry a MeshFilter; the
                    // continue then skips the mesh and material checks, which would fail on such a
                    // part.
                    if (!part.meshOf.empty()) {
                        const Transform* lender = o->transform().find(part.meshOf);
                        ASSERT_NE(lender, nullptr) << name << " part " << part.name << " borrows from " << part.meshOf;
                        EXPECT_NE(lender->gameObject().getComponent<MeshFilter>(), nullptr) << part.meshOf;
                        continue;
                    }
                    ASSERT_NE(part.mesh, nullptr) << part.name;
                    EXPECT_TRUE(part.mesh->validate(error)) << error;
                    ASSERT_NE(part.material, nullptr) << part.name;
                    // Having no texture is allowed. Where there is one, its recipe is run at the
                    // texture's real size and the pixels are thrown away; what counts is that the
                    // recipe can be carried out.
                    if (const Texture* t = part.material->mainTexture) {
                        std::vector<std::uint8_t> rgba;
                        EXPECT_TRUE(TextureRecipe::generate(t->recipe, t->width, t->height, rgba, error)) << error;
                    }
                }
            }
        }
        auto* renderer = o->getComponent<MeshRenderer>();
        // A disabled renderer draws nothing, so it may lack a mesh or materials without failing
        // the test.
        if (!renderer || !renderer->enabled()) continue;
        SCOPED_TRACE(o->path());
        ++drawn;
        auto* filter = o->getComponent<MeshFilter>();
        ASSERT_NE(filter, nullptr);
        std::string error;
        ASSERT_NE(filter->mesh, nullptr);
        EXPECT_TRUE(filter->mesh->validate(error)) << error;
        ASSERT_FALSE(renderer->materials.empty());
        for (Material* m : renderer->materials) {
            ASSERT_NE(m, nullptr);
            if (!m->mainTexture) continue;
            std::vector<std::uint8_t> rgba;
            EXPECT_TRUE(TextureRecipe::generate(m->mainTexture->recipe, m->mainTexture->width, m->mainTexture->height,
                                                rgba, error))
                << m->mainTexture->name() << ": " << error;
        }
    }
    // Guards against an empty success: if the walk found few objects or renderers, the checks
    // above would pass without having tested much.
    EXPECT_GT(drawn, 50);
}

TEST_P(Arena, CameraFollowsTheCharacterInsideTheArena) {
    const ArenaCase& arena = GetParam();
    GameObject& camera = root("MainCamera");
    EXPECT_EQ(camera.tag(), "MainCamera");
    EXPECT_NE(camera.getComponent<ShakeCamera>(), nullptr);
    auto* follow = camera.getComponent<SmoothFollow>();
    ASSERT_NE(follow, nullptr);
    EXPECT_EQ(follow->target, resolvePath("Character"));
    // It reaches over every wall, so the character at a wall is still in the middle of the picture.
    EXPECT_LT(follow->minPositionX, -arena.halfX + 5.0f);
    // For an arena with halfX at 30 the camera must be able to go beyond 25 on this side and
    // beyond -25 on the other. The 5 units of slack let it stop a little short of the wall.
    EXPECT_GT(follow->maxPositionX, arena.halfX - 5.0f);
    EXPECT_LT(follow->minPositionZ, -arena.halfZ + 5.0f);
    EXPECT_GT(follow->maxPositionZ, arena.halfZ - 5.0f);
    e.frame(kFrame);
    EXPECT_EQ(Camera::main(), camera.getComponent<Camera>());
}

TEST_P(Arena, ZombiePoolHoldsIdleZombiesNearTheEdgesFarFromTheStart) {
    const ArenaCase& arena = GetParam();
    glm::vec3 start = resolvePath("Character")->transform().position();
    // Put at floor height, so that the height at which the character stands adds nothing to its
    // distance from the spawn points.
    start.y = 0.0f;
    GameObject& pool = root("ZombiePool");
    auto* spawner = pool.getComponent<ZombieSpawner>();
    ASSERT_NE(spawner, nullptr);
    EXPECT_EQ(spawner->playerGun, resolvePath("Character/BulletSpawn"));
    EXPECT_NE(spawner->Combo, nullptr);
    EXPECT_NE(spawner->ComboText, nullptr);
    EXPECT_NE(spawner->inGameScoreText, nullptr);
    const std::size_t size = arena.zombies;
    // An exact count, and fatal when wrong: the loops below index children up to this size, and
    // the compass check reads the first ten entries of `spots`.
    ASSERT_EQ(pool.transform().childCount(), size);
    std::vector<glm::vec3> spots;
    for (std::size_t i = 0; i < size; ++i) {
        GameObject& z = pool.transform().child(i)->gameObject();
        SCOPED_TRACE(i);
        EXPECT_EQ(z.name(), "InactiveZombie");
        EXPECT_FALSE(z.activeSelf());
        auto* ai = z.getComponent<enemyAi>();
        ASSERT_NE(ai, nullptr);
        EXPECT_NE(z.getComponent<NavMeshAgent>(), nullptr);
        EXPECT_NE(z.getComponent<BoxCollider>(), nullptr);
        EXPECT_NE(z.getComponent<AudioSource>(), nullptr);
        ASSERT_GE(z.transform().childCount(), 2u);
        // The body's place as child 1 is part of the contract; other tests in these files reach
        // the model rig through that index as well.
        EXPECT_NE(z.transform().child(1)->gameObject().getComponent<ModelRig>(), nullptr) << "its body is a model";
        ASSERT_EQ(ai->characterMaterial.size(), 2u);
        // Both entries are compared by pointer with the spawner's own materials, so their order is
        // fixed: the easy one at index 0, the hard one at index 1. Equal-looking copies would not
        // do.
        EXPECT_EQ(ai->characterMaterial[0], spawner->EasyZombieMaterial);
        EXPECT_EQ(ai->characterMaterial[1], spawner->HardZombieMaterial);
        ASSERT_FALSE(ai->drops.empty());
        EXPECT_EQ(ai->drops[0]->name(), "Ammo") << "the ammunition drop comes first";
        auto* animator = z.getComponent<Animator>();
        ASSERT_NE(animator, nullptr);
        ASSERT_NE(animator->controller, nullptr);
        EXPECT_TRUE(hasEvent(*animator->controller, "attackplayer"));
        EXPECT_TRUE(hasEvent(*animator->controller, "throwObject"));
        EXPECT_TRUE(hasParameter(*animator->controller, "Boss", AnimatorParameterKind::Bool));
        const glm::vec3 p = z.transform().position();
        EXPECT_GT(std::max(std::fabs(p.x), std::fabs(p.z)), arena.spawnEdge) << "spawns near an edge";
        EXPECT_LT(std::fabs(p.x), arena.halfX - 1.0f) << "spawns inside the walls";
        EXPECT_LT(std::fabs(p.z), arena.halfZ - 1.0f) << "spawns inside the walls";
        EXPECT_GT(glm::length(p - start), 14.0f) << "spawns away from the character";
        // Compares with the spots collected so far, so each pair is measured once. Positions are
        // still those of the loaded scene, as no frame has run yet.
        for (const glm::vec3& q : spots) EXPECT_GT(glm::length(p - q), 2.0f) << "spawn points apart";
        spots.push_back(p);
    }
    // The first wave comes from all round the arena, not from one side: its ten spawn points spread
    // over at least three quarters of the compass.
    bool quarter[4] = {false, false, false, false};
    // Numbers the quarters 0 to 3: a positive or zero x adds 1, a positive or zero z adds 2. A
    // spawn at (-25, 10) sets quarter 2, and one at (25, 10) sets quarter 3.
    for (std::size_t i = 0; i < 10; ++i) quarter[(spots[i].x >= 0.0f ? 1 : 0) + (spots[i].z >= 0.0f ? 2 : 0)] = true;
    EXPECT_GE(std::count(std::begin(quarter), std::end(quarter), true), 3);
    // The spawner's start runs wave 1: ten of the pool come out, named "Zombie".
    e.frame(kFrame);
    // Counted only after the frame above, since the same loop before it would find no active
    // zombie. Ten active with wave 1 shows that the start ran one wave and no more.
    int active = 0;
    for (std::size_t i = 0; i < size; ++i) {
        GameObject& z = pool.transform().child(i)->gameObject();
        if (z.activeSelf()) {
            ++active;
            EXPECT_EQ(z.name(), "Zombie");
        }
    }
    EXPECT_EQ(spawner->CurrentWave, 1);
    EXPECT_EQ(active, 10);
}

TEST_P(Arena, NavMeshJoinsTheCornersTheSpawnPointsAndTheStart) {
    const ArenaCase& arena = GetParam();
    ASSERT_TRUE(NavWorld::get().hasNavMesh());
    NavMeshPath path;
    for (const glm::vec3& a : arena.reaches) {
        for (const glm::vec3& b : arena.reaches) {
            // Compares addresses, not values: it skips a corner paired with itself, while each
            // remaining pair is tried in both directions.
            if (&a == &b) continue;
            ASSERT_TRUE(NavMesh::calculatePath(a, b, path));
            // A true result from calculatePath is not enough for this test. The status must say
            // the path is complete, so a route that stops part of the way counts as a failure.
            EXPECT_EQ(path.status, NavMeshPathStatus::PathComplete)
                << "(" << a.x << ", " << a.z << ") to (" << b.x << ", " << b.z << ")";
        }
    }
    glm::vec3 start = resolvePath("Character")->transform().position();
    start.y = 0.0f;
    GameObject& pool = root("ZombiePool");
    glm::vec3 hit;
    for (std::size_t i = 0; i < pool.transform().childCount(); ++i) {
        const glm::vec3 spawn = pool.transform().child(i)->gameObject().transform().position();
        // On the floor, not in a wall or a crate: the navmesh is right under the spawn point.
        ASSERT_TRUE(NavMesh::samplePosition(spawn, hit, 0.5f)) << "spawn point " << i;
        // The search above reaches 0.5 units, so it could find floor beside a crate. Measuring the
        // sideways shift in x and z rules that out: a spawn whose nearest floor is 0.4 to one side
        // passes the search and fails here. Height is left out on purpose of this distance.
        EXPECT_LT(glm::length(glm::vec2(hit.x - spawn.x, hit.z - spawn.z)), 0.1f) << "spawn point " << i;
        ASSERT_TRUE(NavMesh::calculatePath(spawn, start, path)) << i;
        EXPECT_EQ(path.status, NavMeshPathStatus::PathComplete) << "spawn point " << i;
    }
    // Nothing walks outside the walls.
    for (const glm::vec3& p : arena.outside) {
        EXPECT_FALSE(NavMesh::samplePosition(p, hit, 1.0f)) << "(" << p.x << ", " << p.z << ")";
    }
}

// Names each case after its scene, giving for example
// Arenas/Arena.CameraFollowsTheCharacterInsideTheArena/Level3. Without the function the suffix
// would be a bare index.
INSTANTIATE_TEST_SUITE_P(Arenas, Arena, ::testing::ValuesIn(kArenas),
                         [](const ::testing::TestParamInfo<ArenaCase>& tested) { return std::string(tested.param.scene); });

TEST(Arenas, FollowEachOtherInTheBuildListEachItsOwnPlaceAndLarger) {
    // Declared before the engine for the same reason as in the LoadedLevel fixture: the store must
    // be there first and its folder must go last.
    LevelHome home;
    Engine e;
    e.log().setEcho(false);
    std::string error;
    ASSERT_TRUE(installGameContent(e, error)) << error;
    const int first = e.scenes().buildIndexOf("Level1");
    ASSERT_GE(first, 0);
    std::vector<std::string> looks;
    float lastArea = 0.0f;
    std::size_t lastPool = 0;
    for (std::size_t n = 0; n < std::size(kArenas); ++n) {
        const ArenaCase& arena = kArenas[n];
        SCOPED_TRACE(arena.scene);
        EXPECT_EQ(e.scenes().buildIndexOf(arena.scene), first + static_cast<int>(n)) << "in order after Level1";
        // The arenas are loaded one after another into the same engine. Objects of the arena
        // before must not be used past this line, so the world and the pool are looked up afresh
        // each time round.
        ASSERT_TRUE(e.scenes().loadScene(arena.scene).ok());
        // The floor it stands on, and the look of its floor and walls.
        GameObject* world = resolvePath("Arena");
        ASSERT_NE(world, nullptr);
        float area = 0.0f;
        std::string look;
        for (std::size_t i = 0; i < world->transform().childCount(); ++i) {
            GameObject& piece = world->transform().child(i)->gameObject();
            // Only the floor pieces and the north wall decide the comparison; the north wall
            // stands for the walls as a whole.
            if (piece.name() != "Floor" && piece.name() != "North Wall") continue;
            if (piece.name() == "Floor") {
                auto* box = piece.getComponent<BoxCollider>();
                ASSERT_NE(box, nullptr);
                // Areas are summed because an arena's floor may be made of several pieces. A floor
                // with two boxes of 40 by 10 counts as 800. The collider's own size is used,
                // without any scale set on the object.
                area += box->size.x * box->size.z;
            }
            auto* model = piece.transform().child(0)->gameObject().getComponent<MeshRenderer>();
            ASSERT_NE(model, nullptr);
            // Adds a material's name once, however many floor pieces wear it, so two arenas with
            // the same materials but a different number of pieces would still count as looking
            // alike.
            if (look.find(model->material()->name()) == std::string::npos) look += model->material()->name() + " ";
        }
        EXPECT_GT(area, lastArea) << "each arena is larger than the one before";
        const std::size_t pool = resolvePath("ZombiePool")->transform().childCount();
        EXPECT_GE(pool, lastPool) << "and holds at least as many zombies";
        // Compared with every earlier arena, not just the one before, so a look cannot come back
        // later in the list.
        for (const std::string& other : looks) EXPECT_NE(look, other) << "its own floor and walls";
        looks.push_back(look);
        lastArea = area;
        lastPool = pool;
    }
    EXPECT_EQ(lastPool, 200u) << "the last arena is the horde arena";
}

TEST_F(Level1, ABarrierPlacedAgainAfterItCollapsedGrowsItsModelBack) {
    e.frame(kFrame);
    GameObject& pool = root("BarrierPool");
    GameObject& barrier = pool.transform().child(0)->gameObject();
    auto* behaviour = barrier.getComponent<Barrier>();
    ASSERT_NE(behaviour, nullptr);
    Transform& model = barrier.transform().child(0)->gameObject().transform();
    // Taken before the barrier is ever placed, while the model still has its loaded size. Later it
    // would be wrong to read it, since a collapse leaves the scale at zero.
    const glm::vec3 full = model.localScale();
    ASSERT_GT(full.x * full.y * full.z, 0.0f);
    auto run = [&](float seconds) {
        // Rounds to the nearest frame. A plain cast would drop a frame whenever the division came
        // out slightly below a whole number.
        for (int i = 0; i < static_cast<int>(std::lround(seconds / kFrame)); ++i) e.frame(kFrame);
    };
    // The first placement starts from the model as loaded. The second and third start from the
    // zero scale left by the collapse, and they are the ones that show the model growing back.
    for (int placement = 1; placement <= 3; ++placement) {
        SCOPED_TRACE(placement);
        barrier.transform().setPosition({6.0f, 0.0f, 6.0f});
        barrier.setActive(true);
        run(0.1f);
        // Six frames after placement the model has to be between nothing and full size. A barrier
        // that kept its zero scale would fail the lower bound, one that appeared at once the
        // upper.
        const glm::vec3 growing = model.localScale();
        EXPECT_GT(growing.x, 0.0f) << "it grows from the moment it is placed";
        EXPECT_LT(growing.x, full.x);
        run(1.0f);
        EXPECT_NEAR(glm::distance(model.localScale(), full), 0.0f, 1e-4f) << "full size once it is solid";
        // Eleven strikes bring it below 0; a second later it is back in the pool, its model shrunk away.
        behaviour->IsInactive(11);
        // 66 frames, a little more than the one second the collapse takes, so that rounding in the
        // summed steps cannot leave the barrier just short of its return.
        run(1.1f);
        ASSERT_FALSE(barrier.activeSelf());
        EXPECT_EQ(model.localScale(), glm::vec3(0.0f));
    }
}

TEST_F(Level1, ZombiesWearTheirLooksAndTheBeastsTheLastWhileThePlayerWearsTheCostumeWithARing) {
    auto run = [&](float seconds) {
        for (int i = 0; i < static_cast<int>(std::lround(seconds / kFrame)); ++i) e.frame(kFrame);
    };
    run(4.0f);
    GameObject& pool = root("ZombiePool");
    std::vector<int> ordinary;
    int active = 0;
    for (std::size_t i = 0; i < pool.transform().childCount(); ++i) {
        GameObject& z = pool.transform().child(i)->gameObject();
        if (!z.activeSelf()) continue;
        ++active;
        auto* rig = z.transform().child(1)->gameObject().getComponent<ModelRig>();
        ASSERT_NE(rig, nullptr) << z.path();
        // The beast's look is by rule the last model in the list, and the ones before it are
        // ordinary. With four models, 0 to 2 are ordinary and 3 is the beast.
        const int last = static_cast<int>(rig->models.size()) - 1;
        ASSERT_GE(last, 3) << "three ordinary looks and the beast";
        // Active horns tell a beast from an ordinary zombie here. The look is then checked both
        // ways, so neither kind can wear the other's.
        if (z.getComponent<enemyAi>()->Horns->activeSelf()) {
            EXPECT_EQ(rig->look, last) << z.path() << " is a beast";
        } else {
            ASSERT_GE(rig->look, 0);
            EXPECT_LT(rig->look, last) << z.path() << " is no beast";
            if (std::find(ordinary.begin(), ordinary.end(), rig->look) == ordinary.end()) ordinary.push_back(rig->look);
        }
    }
    // Makes sure enough zombies are out for the next check to mean something: fewer than three
    // ordinary ones could not show three looks.
    ASSERT_GE(active, 6);
    EXPECT_EQ(ordinary.size(), 3u) << "a wave mixes every ordinary look";

    // The player's body wears the shared costume material; its ring is in a colour no zombie look uses.
    auto* body = resolvePath("Character/Body")->getComponent<ModelRig>();
    ASSERT_NE(body, nullptr);
    std::string error;
    const Model* player = ModelLibrary::of(e).find(body->models.at(0), error);
    ASSERT_NE(player, nullptr) << error;
    const Material* ring = nullptr;
    bool costume = false;
    for (const Model::Part& part : player->parts) {
        // The ring is the part marked as grounded. If a model had several such parts, the last
        // one's material would be used.
        if (part.grounded) ring = part.material;
        costume = costume || (part.material && part.material->name() == "Character");
    }
    EXPECT_TRUE(costume);
    ASSERT_NE(ring, nullptr);
    auto* zombieRig = pool.transform().child(0)->gameObject().transform().child(1)->gameObject().getComponent<ModelRig>();
    for (const std::string& look : zombieRig->models) {
        const Model* m = ModelLibrary::of(e).find(look, error);
        ASSERT_NE(m, nullptr) << error;
        for (const Model::Part& part : m->parts) {
            ASSERT_NE(part.material, nullptr);
            // Colours are treated as points in red, green and blue. A ring of (1, 0, 0) and a part
            // of (0.8, 0, 0) would be 0.2 apart and fail. Textures play no part in this.
            EXPECT_GT(glm::distance(glm::vec3(part.material->color), glm::vec3(ring->color)), 0.3f)
                << look << " part " << part.name << " comes near the ring's colour";
        }
    }
}

TEST_F(Level1, ACorpseIsUnderTheFloorBeforeItsZombieReturnsToThePool) {
    // The pool takes a zombie back 5 s after its death; its body must have fallen and sunk by then.
    GameObject& pool = root("ZombiePool");
    auto* rig = pool.transform().child(0)->gameObject().transform().child(1)->gameObject().getComponent<ModelRig>();
    ASSERT_NE(rig, nullptr);
    EXPECT_GT(rig->sinkAfter, 1.6f) << "it lies still once the fall is over";
    // Sinking must be over 0.3 s before the pool's 5 s are up. Waiting 2 s and sinking for 2 s
    // ends at 4 s and passes; waiting 3 s and sinking for 2 s would not.
    EXPECT_LT(rig->sinkAfter + rig->sinkSeconds, 5.0f - 0.3f);
    for (const std::string& look : rig->models) {
        std::string error;
        const Model* m = ModelLibrary::of(e).find(look, error);
        ASSERT_NE(m, nullptr) << error;
        // Lying down, no part of a body reaches higher than its longest part; that is what must go under.
        float longest = 0.0f;
        for (const Model::Part& part : m->parts) {
            // The length of a bounding box's diagonal is used, which is at least as long as the
            // part in any direction. Parts without a mesh of their own are passed over.
            if (part.mesh) longest = std::max(longest, glm::length(part.mesh->bounds().size()));
        }
        // The diagonal overstates a part's real height, so four fifths of it is enough: a longest
        // part of 2 units needs a sink depth above 1.6.
        EXPECT_GT(rig->sinkDepth, longest * 0.8f) << look;
    }
}

TEST_F(Level1, StartsWithGrenadesAloneAndEveryOtherKindLocked) {
    // Read without running a frame, so these are the numbers stored in the scene, before any start
    // method or pickup can change them.
    auto* gun = resolvePath("Character/BulletSpawn")->getComponent<gunScript>();
    ASSERT_NE(gun, nullptr);
    for (int ammo : {gun->Ammo_Rocket, gun->Ammo_Mine, gun->Ammo_Barrel, gun->Ammo_Barrier, gun->Ammo_Uzi, gun->Ammo_Shotgun}) {
        EXPECT_EQ(ammo, 0);
    }
    EXPECT_EQ(gun->Ammo_Granade, 3);
}

TEST_F(Level1, CharacterRunsAboutSixUnitsASecond) {
    // The device is set up before the first frame, so that the level's components already find
    // television mode when they start.
    Device::get().setModelName("test");
    Device::get().setUiMode(UiMode::Television);
    Device::get().resetTelevisionTest();
    GameObject& character = root("Character");
    e.frame(kFrame);
    Input::get().setAxis("Horizontal", 1.0f);
    Input::get().setAxis("Vertical", 0.0f);
    e.frame(kFrame);   // the axes count from this frame on
    const glm::vec3 before = character.transform().position();
    // Sixty steps make one second, so the distance moved equals the speed in units a second. The z
    // and y checks after it show that the character neither drifts sideways nor sinks or climbs on
    // the flat floor.
    for (int i = 0; i < 60; ++i) e.frame(kFrame);
    const glm::vec3 moved = character.transform().position() - before;
    EXPECT_NEAR(moved.x, 6.0f, 0.25f);
    EXPECT_NEAR(moved.z, 0.0f, 1e-3f);
    EXPECT_NEAR(moved.y, 0.0f, 1e-3f);
}

namespace {

/// The upgrade messages the HUD shows first, in the order the combo reaches them.
const std::vector<std::string> kFirstUpgrades = {
    "Single Shot, Fire Rate Increase", "Rapid Fire, Unlocked",          "Single Shot, Damage Increase",
    "Scatter Shot, Unlocked",          "Rapid Fire, Fire Rate Increase", "Explosive Barrel, Unlocked",
    "Rapid Fire, Ammo Increase",       "Scatter Shot, Fire Rate Increase", "Scatter Shot, Ammo Increase",
};

/// `seen` appears in `order` in the same order (some may be left out).
bool inOrder(const std::vector<std::string>& seen, const std::vector<std::string>& order) {
    // The position in `order` moves forward only. For messages A, B, C, seeing A then C skips B
    // and succeeds, while C then A runs off the end and fails. A message seen twice fails unless
    // it is listed twice, and an empty `seen` succeeds.
    std::size_t at = 0;
    for (const std::string& s : seen) {
        while (at < order.size() && order[at] != s) ++at;
        if (at == order.size()) return false;
        ++at;
    }
    return true;
}

// Drops the one value that depends on how fast the machine ran, so that reports of two runs with
// the same seed can be compared whole.
nlohmann::json withoutWallClock(const autopilot::RunReport& r) {
    nlohmann::json j = r.toJson();
    j.erase("realTimeFactor");
    return j;
}

// The autopilot's own runs: each makes its engine and readies the content itself.
class Level1Bot : public ::testing::Test {};

}  // namespace

TEST_F(Level1Bot, PlaysThroughTheHudToTheGameOverScreenAndRepeatsItself) {
    autopilot::Autopilot::Options options;
    options.seconds = 90.0;
    options.seed = 3;
    options.giveUp = 45.0;
    options.afterDeath = autopilot::Autopilot::AfterDeath::Stop;
    options.storedKills = 37;
    nlohmann::json first;
    for (int run = 0; run < 2; ++run) {
        // A new bot for each round, built from the same options, so nothing is carried over from
        // the first run to the second except through what the bot itself sets up.
        autopilot::Autopilot bot(options);
        bot.run();
        const autopilot::RunReport r = bot.report(1.0);
        SCOPED_TRACE(r.toJson().dump());

        // It fought, and gave up only at its time.
        EXPECT_GE(r.kills, 5);
        EXPECT_GE(r.wave, 1);
        // The bot gives up at 45 s and the run may last 90 s. An end between the two shows that
        // the death after giving up ended the run, and not an earlier death or the time limit.
        EXPECT_GT(r.gameSeconds, 45.0);
        EXPECT_LT(r.gameSeconds, 90.0);
        EXPECT_EQ(r.deaths, 1);
        EXPECT_EQ(r.lives, 1);
        EXPECT_TRUE(r.dead);
        const nlohmann::json j = r.toJson();
        // The fallback of -1 makes a missing key fail the comparison, where a fallback of 1 would
        // hide it.
        EXPECT_EQ(j.value("damage", -1.0), 1.0) << "the damage level: 1.0 is dead";
        EXPECT_FALSE(j.contains("health"));

        // It ended on the screen it read, and the screen shows what the level kept.
        EXPECT_TRUE(r.gameOver);
        EXPECT_EQ(r.ended, "gameOver");
        ASSERT_TRUE(r.gameOverSeen);
        EXPECT_EQ(r.gameOverScreen.title, "GameOver");
        EXPECT_EQ(r.gameOverScreen.button, "Restart");
        EXPECT_EQ(r.gameOverScreen.score, std::to_string(r.score));
        EXPECT_EQ(r.gameOverScreen.bestCombo, std::to_string(r.bestCombo));
        EXPECT_EQ(bot.engine().time().timeScale(), 0.0f) << "the screen is still open";
        EXPECT_EQ(r.zombiesKilledBefore, 37);
        // The stored total adds this run's kills to the 37 set in the options: 12 kills would
        // leave 49. The second round must again start from 37, not from the total of the first.
        EXPECT_EQ(r.zombiesKilledStored, 37 + r.kills);

        // Pausing and resuming went through the pause screen.
        EXPECT_TRUE(r.paused);
        EXPECT_EQ(r.pause.title, "Pause");
        EXPECT_EQ(r.pause.button, "Resume");
        EXPECT_TRUE(r.pause.leftBy == "pointer" || r.pause.leftBy == "submit") << r.pause.leftBy;

        // The HUD's messages climb the upgrade table, and rapid fire is taken up through the arrows.
        ASSERT_GE(r.upgrades.size(), 2u);
        EXPECT_EQ(r.upgrades.front(), kFirstUpgrades.front());
        // The table lists only the first messages, so the order is enforced up to a best combo of
        // 21; beyond that, messages not in the table may appear and the check passes whatever was
        // seen.
        EXPECT_TRUE(inOrder(r.upgrades, kFirstUpgrades) || r.bestCombo > 21);
        ASSERT_FALSE(r.weaponsUsed.empty());
        EXPECT_EQ(r.weaponsUsed.front(), "Pistol");
        // The rapid-fire weapon is demanded only when the combo got as far as 5; a run that stayed
        // below it need not have used it.
        if (r.bestCombo >= 5) {
            EXPECT_NE(std::find(r.weaponsUsed.begin(), r.weaponsUsed.end(), "Uzi"), r.weaponsUsed.end());
        }

        // Every credit in the wallet came from a credit pickup the bot walked over.
        EXPECT_EQ(r.credits, r.pickups.count("Credit") ? r.pickups.at("Credit") : 0);

        if (run == 0) first = withoutWallClock(r);
        else EXPECT_EQ(withoutWallClock(r), first) << "the same seed plays the same run";
    }
}

TEST_F(Level1Bot, RestartsOrGoesToTheMenuAfterAnEarlyDeath) {
    struct Case {
        autopilot::Autopilot::AfterDeath after;
        const char* ended;
        int lives;
    };
    // In both cases the test kills the first life. With Restart a second life follows and dies
    // when the bot gives up, hence two lives; with Menu the run ends after the first.
    for (const Case& c : {Case{autopilot::Autopilot::AfterDeath::Restart, "gameOver", 2},
                          Case{autopilot::Autopilot::AfterDeath::Menu, "menu", 1}}) {
        SCOPED_TRACE(c.ended);
        autopilot::Autopilot::Options options;
        options.seconds = 60.0;
        options.seed = 5;
        options.giveUp = 10.0;
        options.afterDeath = c.after;
        options.storedKills = 12;
        autopilot::Autopilot bot(options);
        // The test, not the bot, kills the character as the level starts.
        bot.step();
        GameObject* character = resolvePath("Character");
        ASSERT_NE(character, nullptr);
        ASSERT_NE(character->getComponent<MainCharacterController>(), nullptr);
        // Damage of 1.0 is already dead, so 2.0 is sure to kill whatever the character has taken
        // so far. The run then goes on from this state.
        character->getComponent<MainCharacterController>()->dealDamage(2.0f);
        bot.run();
        const autopilot::RunReport r = bot.report(1.0);
        SCOPED_TRACE(r.toJson().dump());

        EXPECT_EQ(r.ended, c.ended);
        EXPECT_EQ(r.lives, c.lives);
        // Each life in these runs ends in a death, so the two counts agree: two for Restart and
        // one for Menu.
        EXPECT_EQ(r.deaths, c.lives);
        ASSERT_TRUE(r.gameOverSeen);
        EXPECT_EQ(r.gameOverScreen.title, "GameOver");
        EXPECT_EQ(r.zombiesKilledStored, 12 + r.kills);
        if (c.after == autopilot::Autopilot::AfterDeath::Menu) {
            EXPECT_FALSE(r.gameOver);
            EXPECT_TRUE(r.gameOverScreen.leftBy == "pointer" || r.gameOverScreen.leftBy == "submit");
            EXPECT_NE(bot.engine().scenes().getSceneByName("Menu"), nullptr);
            // The level must be gone as well as the menu present; a menu loaded on top of a level
            // that is still there would fail.
            EXPECT_EQ(bot.engine().scenes().getSceneByName("Level1"), nullptr);
            EXPECT_LT(r.gameSeconds, 5.0) << "the first screen opens three seconds after the death";
        } else {
            // The second life gave up at its time and ended on its own screen.
            EXPECT_TRUE(r.gameOver);
            EXPECT_GT(r.gameSeconds, 10.0);
            // Empty because the screen reported is the second life's, which nobody has left. The
            // first life's screen was left to restart, so a report that still held it would not be
            // empty here.
            EXPECT_EQ(r.gameOverScreen.leftBy, "");
            EXPECT_NE(bot.engine().scenes().getSceneByName("Level1"), nullptr);
        }
    }
}

TEST_F(Level1Bot, AnotherSeedPlaysAnotherRunThatEndsWithItsTime) {
    std::vector<nlohmann::json> runs;
    for (std::uint32_t seed : {1u, 2u}) {
        autopilot::Autopilot::Options options;
        // No time for giving up and no death handling are set, so a run is expected to last its
        // full 25 s with the character alive.
        options.seconds = 25.0;
        options.seed = seed;
        autopilot::Autopilot bot(options);
        bot.run();
        const autopilot::RunReport r = bot.report(1.0);
        EXPECT_EQ(r.ended, "time");
        EXPECT_NEAR(r.gameSeconds, 25.0, 0.05);
        EXPECT_FALSE(r.gameOver);
        EXPECT_FALSE(r.dead);
        EXPECT_GE(r.kills, 1);
        nlohmann::json j = withoutWallClock(r);
        // The seed is part of the report and differs by itself. Left in, it would make the two
        // reports unequal even if the runs had been identical.
        j.erase("seed");
        runs.push_back(std::move(j));
    }
    EXPECT_NE(runs[0], runs[1]);
}

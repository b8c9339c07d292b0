/*
 * Checks the path from JSON files on disk to live objects: scenes, prefabs, asset files, the build
 * list and the parser beneath them. Good fixtures are loaded and their objects, fields, references
 * and events inspected. Faulty ones must be refused with a message that leads to the file, object
 * and field. The DataTest cases share the fixtures folder as content root and an engine set up
 * anew for each test, while the last tests build their own Engine to try other roots or none. Many
 * expected numbers and child positions come straight from the fixture files, so a fixture and its
 * test have to change together.
 */
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "DataTest.h"
#include "engine/data/AssetRegistry.h"
#include "engine/data/FieldJson.h"
#include "engine/data/JsonFile.h"
#include "engine/data/Probe.h"
#include "tests/support/Content.h"
#include "tests/support/TempFolder.h"

using namespace engine;
using datatest::AllKinds;
using datatest::DataTest;
using datatest::Swatch;
using ::testing::HasSubstr;

namespace {

// Returns null for a null parent as well as for a missing child, so lookups can be chained and the
// result checked once.
GameObject* named(GameObject* parent, const char* name) {
    Transform* t = parent ? parent->transform().find(name) : nullptr;
    return t ? &t->gameObject() : nullptr;
}

}  // namespace

TEST_F(DataTest, GoodSceneBuildsObjectsFieldsAndReferences) {
    Scene& s = load("Good");
    // Stops here on a wrong count, because the code below takes roots by index.
    ASSERT_EQ(s.rootCount(), 5u);
    std::vector<std::string> roots;
    for (std::size_t i = 0; i < s.rootCount(); ++i) roots.push_back(s.root(i)->name());
    // Roots keep the order of the file. Other tests rely on this when they fetch CrateA with
    // root(2) or Crate with root(3).
    EXPECT_EQ(roots, (std::vector<std::string>{"World", "Player", "CrateA", "Crate", "Kinds"}));

    GameObject* world = s.root(0);
    GameObject* player = s.root(1);
    EXPECT_EQ(world->tag(), "Level");
    EXPECT_EQ(world->transform().localPosition(), glm::vec3(1, 2, 3));
    // The rotation is stored as a quaternion, so the angles are read back with a tolerance, while
    // position and scale compare exactly.
    EXPECT_NEAR(world->transform().localEulerAngles().y, 90.0f, 1e-3f);
    EXPECT_NEAR(world->transform().localEulerAngles().x, 0.0f, 1e-3f);
    EXPECT_EQ(world->transform().localScale(), glm::vec3(2.0f));
    EXPECT_EQ(player->transform().localPosition(), glm::vec3(0.0f));   // no "transform": the defaults

    ASSERT_EQ(world->transform().childCount(), 3u);
    GameObject* spot1 = child(world, 0);
    GameObject* spot2 = child(world, 1);
    EXPECT_EQ(spot1->name(), "Spot");
    EXPECT_EQ(spot1->tag(), "Untagged");
    EXPECT_TRUE(spot1->activeInHierarchy());
    EXPECT_EQ(spot2->name(), "Spot");
    EXPECT_EQ(spot2->tag(), "Second");
    // The second Spot is switched off itself. Its child is inactive through the parent, which is
    // why the next check asks for activeInHierarchy instead of activeSelf.
    EXPECT_FALSE(spot2->activeSelf());
    EXPECT_FALSE(child(spot2, 0)->activeInHierarchy());

    auto* wp = world->getComponent<Probe>();
    ASSERT_NE(wp, nullptr);
    EXPECT_EQ(wp->count, 3);
    EXPECT_EQ(wp->speed, 2.5f);
    EXPECT_EQ(wp->label, "world");
    EXPECT_EQ(wp->offset, glm::vec3(0, 1, 0));
    EXPECT_EQ(wp->numbers, (std::vector<int>{1, 2, 3}));
    // A reference to an object that the file lists later, and one through an index step.
    EXPECT_EQ(wp->target, named(player, "Gun"));
    EXPECT_EQ(child(world, 2)->getComponent<Probe>()->target, child(spot2, 0));

    auto* pp = player->getComponent<Probe>();
    EXPECT_EQ(pp->target, world);
    // The player's probe is loaded disabled. The Add(10) triggered further down still reaches it,
    // so disabling a component does not stop operations called through an event.
    EXPECT_FALSE(pp->enabled());
    EXPECT_FALSE(pp->isActiveAndEnabled());

    // The binding calls Add(10) on the player's probe, then Poke raises its own count.
    wp->Poke();
    EXPECT_EQ(pp->count, 10);
    EXPECT_EQ(wp->count, 4);
}

TEST_F(DataTest, EveryFieldKindLoadsFromItsForm) {
    Scene& s = load("Good");
    GameObject* kinds = s.findRoot("Kinds");
    auto* k = kinds->getComponent<AllKinds>();
    ASSERT_NE(k, nullptr);
    EXPECT_TRUE(k->flag);
    EXPECT_EQ(k->whole, -7);
    EXPECT_EQ(k->big, 9000000000LL);
    EXPECT_EQ(k->ratio, 0.1f);
    EXPECT_EQ(k->precise, 0.125);
    EXPECT_EQ(k->text, "hello");
    EXPECT_EQ(k->uv, glm::vec2(0.5f, 0.25f));
    EXPECT_EQ(k->point, glm::vec3(1, 2, 3));
    EXPECT_EQ(k->colour, glm::vec4(1, 0.5f, 0.25f, 1));
    const glm::vec3 e = Transform::toEuler(k->turn);
    EXPECT_NEAR(e.x, 10.0f, 1e-3f);
    EXPECT_NEAR(e.y, 20.0f, 1e-3f);
    EXPECT_NEAR(e.z, 30.0f, 1e-3f);

    GameObject* world = s.findRoot("World");
    // Both Spot children share a name, so the file reaches this one by index. Comparing with
    // child(world, 1) proves that the second was found and not the first.
    EXPECT_EQ(k->other, child(world, 1));
    EXPECT_EQ(k->probe, child(world, 2)->getComponent<Probe>());
    Swatch* blue = AssetRegistry::of(engine).get<Swatch>("Blue");
    Swatch* red = AssetRegistry::of(engine).get<Swatch>("Red");
    ASSERT_NE(blue, nullptr);
    EXPECT_EQ(k->swatch, blue);
    EXPECT_EQ(k->weights, (std::vector<float>{0.5f, 1.0f, 2.0f}));
    EXPECT_EQ(k->names, (std::vector<std::string>{"a", "b"}));
    GameObject* marker = AssetRegistry::of(engine).prefab("Marker");
    GameObject* crateLid = named(AssetRegistry::of(engine).prefab("Crate"), "Lid");
    // Prefab references point at the templates held by the registry, not at the copies placed in
    // the scene. A null entry keeps its place between its neighbours.
    EXPECT_EQ(k->things, (std::vector<engine::Ref<GameObject>>{s.findRoot("Player"), nullptr, marker, crateLid}));
    EXPECT_EQ(k->swatches, (std::vector<Swatch*>{red, blue, nullptr}));

    ASSERT_EQ(k->signal.bindings.size(), 2u);
    EXPECT_EQ(k->signal.bindings[0].target, world);
    EXPECT_EQ(k->signal.bindings[0].op, "Poke");
    // A binding without "arg" holds an empty Value, which differs from a zero argument.
    EXPECT_TRUE(k->signal.bindings[0].arg.isNone());
    // Integer arguments are held as 64-bit values, so the expected Value must be built from
    // std::int64_t to compare equal.
    EXPECT_EQ(k->signal.bindings[1].arg, Value(std::int64_t{2}));
    // Bindings run in list order. The first pokes World's probe, raising its count from 3 to 4 and
    // firing that probe's own event on the player. The second adds to the player directly.
    k->signal.invoke();
    EXPECT_EQ(world->getComponent<Probe>()->count, 4);
    // Poke's own binding adds 10, then the second binding adds 2.
    EXPECT_EQ(s.findRoot("Player")->getComponent<Probe>()->count, 12);
}

TEST_F(DataTest, PrefabInstancesCopyTheTemplateAndTakeOverrides) {
    Scene& s = load("Good");
    GameObject* tpl = AssetRegistry::of(engine).prefab("Crate");
    ASSERT_NE(tpl, nullptr);
    // The template lives outside any scene and counts as inactive, so its components do not take
    // part in the running scene.
    EXPECT_EQ(tpl->scene(), nullptr);
    EXPECT_FALSE(tpl->activeInHierarchy());

    GameObject* a = s.root(2);
    EXPECT_EQ(a->name(), "CrateA");
    EXPECT_EQ(a->tag(), "Crate");
    EXPECT_EQ(a->transform().localPosition(), glm::vec3(5, 0, 0));
    // One child comes from the prefab and one is added by the instance in the scene file.
    ASSERT_EQ(a->transform().childCount(), 2u);
    GameObject* lid = child(a, 0);
    EXPECT_EQ(lid->name(), "Lid");
    EXPECT_EQ(child(a, 1)->name(), "Extra");   // the instance's own children come after the prefab's
    EXPECT_EQ(lid->transform().localPosition(), glm::vec3(0, 1, 0));
    EXPECT_EQ(lid->getComponent<Probe>()->label, "open");
    EXPECT_TRUE(a->activeInHierarchy());

    // References inside the template point into this copy; the override replaced one of them.
    auto* probe = a->getComponent<Probe>();
    auto* kinds = a->getComponent<AllKinds>();
    // The template's probe targets the template's own Lid. In the copy this must be the copy's
    // Lid, or both instances would act on the template.
    EXPECT_EQ(probe->target, lid);
    EXPECT_EQ(kinds->probe, lid->getComponent<Probe>());
    // The template has the Marker prefab here, as checked further down. The instance override
    // replaces it with an object of the scene.
    EXPECT_EQ(kinds->other, s.findRoot("Player"));
    // The first two entries name the prefab's root in the template and become the instance itself.
    // Marker lies outside the prefab and stays a reference to its template.
    EXPECT_EQ(kinds->things, (std::vector<engine::Ref<GameObject>>{a, a, AssetRegistry::of(engine).prefab("Marker")}));
    EXPECT_EQ(kinds->swatch, AssetRegistry::of(engine).get<Swatch>("Red"));

    // The second instance and the template keep the template's values.
    GameObject* b = s.root(3);
    // Without a name of its own, an instance takes the name of the prefab.
    EXPECT_EQ(b->name(), "Crate");
    EXPECT_FALSE(b->activeSelf());
    EXPECT_EQ(named(b, "Lid")->getComponent<Probe>()->label, "closed");
    GameObject* tplLid = named(tpl, "Lid");
    EXPECT_EQ(tplLid->getComponent<Probe>()->label, "closed");
    EXPECT_EQ(tpl->getComponent<AllKinds>()->other, AssetRegistry::of(engine).prefab("Marker"));
    // Reads the template after two instances were made from it: its self-reference must still be
    // to itself, so remapping has to work on the copy.
    EXPECT_EQ(tpl->getComponent<AllKinds>()->things[0], tpl);

    // Fires the copied event. The count of 5 lands on this instance's Lid and the template's stays
    // 0, which shows that event targets are remapped like plain references.
    probe->Poke();
    EXPECT_EQ(lid->getComponent<Probe>()->count, 5);
    EXPECT_EQ(tplLid->getComponent<Probe>()->count, 0);
    // The same pointer comes back, so references to a template obtained earlier stay comparable
    // with later lookups.
    EXPECT_EQ(AssetRegistry::of(engine).prefab("Crate"), tpl);   // loaded once
}

// Covers the same remapping as for instances in a scene file, but through GameObject::instantiate
// at run time and without overrides.
TEST_F(DataTest, InstantiateOfALoadedPrefabRemapsOnlyInsideReferences) {
    load("Empty");
    GameObject* tpl = AssetRegistry::of(engine).prefab("Crate");
    ASSERT_NE(tpl, nullptr);
    GameObject* marker = AssetRegistry::of(engine).prefab("Marker");
    GameObject* copy = GameObject::instantiate(*tpl, glm::vec3(0, 0, 9), glm::quat(1, 0, 0, 0));
    ASSERT_NE(copy, nullptr);
    // The template is inactive, yet its copy must come up active.
    EXPECT_TRUE(copy->activeInHierarchy());
    EXPECT_EQ(copy->transform().position(), glm::vec3(0, 0, 9));
    GameObject* lid = named(copy, "Lid");
    GameObject* tplLid = named(tpl, "Lid");
    ASSERT_NE(lid, nullptr);
    // If the copy shared its child with the template, the remapping checks below would pass
    // without proving anything.
    ASSERT_NE(lid, tplLid);

    auto* probe = copy->getComponent<Probe>();
    auto* kinds = copy->getComponent<AllKinds>();
    ASSERT_NE(probe, nullptr);
    ASSERT_NE(kinds, nullptr);
    EXPECT_EQ(probe->label, "crate");
    EXPECT_EQ(probe->target, lid);
    EXPECT_EQ(kinds->probe, lid->getComponent<Probe>());
    EXPECT_EQ(kinds->other, marker);                                  // outside the prefab: kept
    EXPECT_EQ(kinds->swatch, AssetRegistry::of(engine).get<Swatch>("Red"));     // an asset: kept
    EXPECT_EQ(kinds->things, (std::vector<engine::Ref<GameObject>>{copy, copy, marker}));
    ASSERT_EQ(probe->onPoke.bindings.size(), 1u);
    EXPECT_EQ(probe->onPoke.bindings[0].target, lid);
    // Exactly one onEnable call may happen while the copy is made. The counter is not a reflected
    // field, so it is not carried over from the template.
    EXPECT_EQ(kinds->enables, 1);

    probe->Poke();
    EXPECT_EQ(lid->getComponent<Probe>()->count, 5);
    EXPECT_EQ(tplLid->getComponent<Probe>()->count, 0);
    // Poking the copy and remapping its references must leave the template's own target in place.
    EXPECT_EQ(tpl->getComponent<Probe>()->target, tplLid);
}

namespace {

// One refusal to provoke: the fixture scene to load and the fragments its error must contain.
// Fragments are used instead of the full message, so the wording around them may change.
struct BadFile {
    const char* scene;
    std::vector<std::string> says;   ///< Every one of these appears in the refusal.
};

// Each row needs a scene file of the same name in the fixtures. Indexes in the messages count from
// 0, so "binding 1" is the second binding. Rows with fragments for two objects, such as TwoFaults,
// show that loading goes on after the first fault and reports them together. In IntOutOfRange,
// 3000000000 is a whole number but lies above 2147483647, the largest 32-bit int.
const BadFile kBadFiles[] = {
    {"BadSyntax", {"fixtures/scenes/BadSyntax.json: line 4, column 10: ", "unexpected string literal"}},
    {"UnknownComponent", {"object \"Holder/Inner\": unknown component type \"Nope\""}},
    {"UnknownField", {"object \"Holder\" component \"Probe\": unknown field \"cont\"", "count, speed"}},
    {"WrongType",
     {"fixtures/scenes/WrongType.json: object \"ZombiePool/InactiveZombie\" component \"Probe\" field \"speed\": "
      "expected float, got string"}},
    {"ShortVector", {"object \"Holder\" component \"Probe\" field \"offset\": expected 3-vector [x, y, z], got array of 2"}},
    // Beyond the float range a value would be stored as infinity; far-flung geometry would stall navigation.
    {"VectorOverflow", {"object \"Holder\" component \"Probe\" field \"offset\": ", "entry 1 is out of range"}},
    {"FloatOverflow", {"object \"Holder\" component \"Probe\" field \"speed\": ", "out of range"}},
    {"FarCrate", {"object \"Crates/Crate\" transform \"position\": out of range", "2147483648"}},
    {"HugeScale", {"object \"Crate\" transform \"scale\": out of range"}},
    {"Dangling",
     {"object \"Holder\" component \"Probe\" field \"target\": dangling reference \"Holder/Missing\": "
      "\"Holder\" has no child \"Missing\""}},
    {"UnknownPrefab", {"object \"Thing\": unknown prefab \"Nowhere\" (no file fixtures/prefabs/Nowhere.json)"}},
    {"UnknownAsset", {"object \"Holder\" component \"AllKinds\" field \"swatch\": unknown Swatch asset \"Purple\""}},
    {"UnknownObjectKey", {"object \"Holder\": unknown key \"compnents\""}},
    {"UnknownComponentKey", {"object \"Holder\" component \"Probe\": unknown key \"feilds\""}},
    {"MissingName", {"root object 1: missing \"name\""}},
    {"ComponentMissing",
     {"object \"Holder\" component \"AllKinds\" field \"probe\": object \"Plain\" has no component \"Probe\""}},
    {"EventUnknownOp", {"field \"onPoke\": binding 0: Probe has no operation \"Zap\""}},
    {"EventUnknownType", {"field \"onPoke\": binding 0: unknown component type \"Ghost\""}},
    {"EventMissingArg", {"field \"onPoke\": binding 1: Add takes an integer argument: \"arg\" is missing"}},
    {"EventTargetLacks", {"field \"onPoke\": binding 0: target \"Bare\" has no component \"Probe\""}},
    {"ListElement", {"field \"numbers\": element 1: expected integer, got string"}},
    {"Fractional", {"field \"count\": expected integer, got number 2.5"}},
    {"IntOutOfRange", {"field \"count\": expected integer, got number 3000000000 (out of range)"}},
    {"DuplicateKey", {"key \"count\" given twice in the object at /objects/0/components/0/fields"}},
    {"SelfPrefab",
     {"SelfPrefab.json: object \"Loop\": prefab \"Loop\" refused: fixtures/prefabs/Loop.json: object \"Loop/Inner\": "
      "prefab \"Loop\" includes itself (Loop -> Loop)"}},
    {"IndirectLoop",
     {"fixtures/prefabs/LoopB.json: object \"LoopB/Hold/LoopA\": prefab \"LoopA\" includes itself "
      "(LoopA -> LoopB -> LoopA)"}},
    {"BadPrefab",
     {"object \"Broken\": prefab \"BadField\" refused: fixtures/prefabs/BadField.json: object \"BadField\" component "
      "\"Probe\" field \"speed\": expected float, got boolean"}},
    {"OverrideBadValue", {"object \"CrateA/Lid\" component \"Probe\" field \"count\": expected integer, got boolean"}},
    {"OverrideBadPath", {"object \"CrateA\" override 0: no object at path \"Lidd\": \"CrateA\" has no child \"Lidd\""}},
    {"OverrideUnknownField", {"object \"CrateA/Lid\" component \"Probe\": unknown field \"colour\""}},
    {"BareStringRef",
     {"field \"target\": expected object reference ({\"ref\": path}, {\"prefab\": \"Name\"} or null), got string"}},
    {"BadRotation", {"object \"Holder\" transform \"rotation\": expected 3-vector [x, y, z], got array of 2"}},
    {"TransformKey", {"object \"Holder\" transform: unknown key \"positon\""}},
    {"BadActive", {"object \"Holder\": \"active\": expected bool, got string"}},
    {"EnabledNotBool", {"field \"enabled\": expected bool, got number 0"}},
    {"NoObjects", {"expected {\"objects\": [...]}"}},
    {"TopLevelKey", {"fixtures/scenes/TopLevelKey.json: unknown key \"lights\""}},
    {"MissingRequired",
     {"object \"Lamp\" component \"Needy\" field \"drops\": required value missing (empty)",
      "object \"NeedyBox\" component \"Needy\" field \"Light\": required value missing (null)"}},
    // A component's declared sibling is checked wherever it sits, in a scene and in a prefab template.
    {"NeedsMissing",
     {"fixtures/scenes/NeedsMissing.json: object \"Rig/Arm\" component \"Fitted\": needs a component \"Probe\" "
      "on the same object, and it has none"}},
    {"NeedsMissingInPrefab",
     {"prefab \"LooseFitted\" refused: fixtures/prefabs/LooseFitted.json: object \"LooseFitted\" component "
      "\"Fitted\": needs a component \"Probe\" on the same object"}},
    {"TwoFaults",
     {"object \"A\" component \"Probe\" field \"count\": expected integer, got string",
      "object \"B\" component \"Probe\" field \"label\": expected string, got number 4"}},
};

}  // namespace

TEST_F(DataTest, MalformedFilesAreRefusedNamingFileObjectAndField) {
    for (const BadFile& bad : kBadFiles) {
        SCOPED_TRACE(bad.scene);
        AsyncOperation op = engine.scenes().loadScene(bad.scene);
        // The operation is already finished when loadScene returns, so its result can be read
        // without running any frames.
        EXPECT_TRUE(op.isDone());
        EXPECT_FALSE(op.ok());
        // A refused file must leave no half-built scene behind. The check runs in each round, so a
        // leftover would be pinned to the row that caused it.
        EXPECT_EQ(engine.scenes().sceneCount(), 0u);
        EXPECT_THAT(op.error(), HasSubstr(std::string("fixtures/scenes/") + bad.scene + ".json: "));
        for (const std::string& part : bad.says) EXPECT_THAT(op.error(), HasSubstr(part));
    }
    // Refusals are logged as errors too.
    bool logged = false;
    // Echo to the console is switched off in SetUp, so the lines are taken from the log itself.
    // One known file name is enough to show that refusals get there.
    for (const std::string& line : engine.log().drain()) logged = logged || line.find("WrongType.json") != std::string::npos;
    EXPECT_TRUE(logged);
}

TEST_F(DataTest, RequiredValuesMayComeFromAnInstanceOverride) {
    // The template leaves its light to each instance; the template itself loads.
    Scene& s = load("Required");
    // The second root is an instance of NeedyBox. Its Light comes from an override that names Lamp
    // in the same scene.
    auto* n = s.root(1)->getComponent<datatest::Needy>();
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->Light, s.findRoot("Lamp"));
    // The entry in drops names the instance itself and not the template, so the reference was
    // remapped before it was compared.
    EXPECT_EQ(n->drops, std::vector<engine::Ref<GameObject>>{s.root(1)});
    // The template keeps a null in a required field and still loads. The demand is made on the
    // instance, after its overrides are applied; the MissingRequired row covers an instance that
    // leaves it null.
    EXPECT_EQ(AssetRegistry::of(engine).prefab("NeedyBox")->getComponent<datatest::Needy>()->Light, nullptr);
}

TEST_F(DataTest, ASiblingGivenInAnyOrderMeetsTheNeed) {
    Scene& s = load("NeedsMet");
    EXPECT_NE(s.findRoot("Rig")->getComponent<datatest::Fitted>(), nullptr);
    // A scene refused for a missing sibling is refused whole: the line names only the object at fault.
    AsyncOperation op = engine.scenes().loadScene("NeedsMissing");
    EXPECT_FALSE(op.ok());
    // The faulty object is Rig/Arm, whose message reads "Rig/Arm" component. The pattern with the
    // quote directly after Rig therefore matches only a complaint about the parent.
    EXPECT_THAT(op.error(), ::testing::Not(HasSubstr("\"Rig\" component")));
}

TEST_F(DataTest, ARefusedLoadLeavesTheLoadedSceneInPlace) {
    load("Good");
    AsyncOperation op = engine.scenes().loadScene("WrongType");
    EXPECT_FALSE(op.ok());
    // The file has to be rejected before the loaded scenes are touched, so that a failed change of
    // scene leaves the program with the one it had.
    ASSERT_EQ(engine.scenes().sceneCount(), 1u);
    EXPECT_EQ(engine.scenes().activeScene()->name(), "Good");
}

TEST_F(DataTest, SceneNamesThatCouldLeaveTheContentFolderAreRefused) {
    // A scene name is a plain name and not a path. "scenes/Good" is refused although it stays
    // within the content folder, and so are a leading dot, a backslash and the empty name.
    for (const char* name : {"../fixtures/scenes/Good", "/etc/passwd", "scenes/Good", ".hidden", "", "Good\\x"}) {
        SCOPED_TRACE(name);
        AsyncOperation op = engine.scenes().loadScene(name);
        EXPECT_FALSE(op.ok());
        EXPECT_THAT(op.error(), HasSubstr("not a valid scene name"));
    }
    // Prefab names follow the same rule. No error string is passed here, so the null result is the
    // whole answer.
    EXPECT_EQ(AssetRegistry::of(engine).prefab("../prefabs/Crate"), nullptr);
    // A well-formed name without a file gets a different message, which shows the place that was
    // searched.
    AsyncOperation missing = engine.scenes().loadScene("Missing");
    EXPECT_THAT(missing.error(), HasSubstr("no scene named \"Missing\" (no file fixtures/scenes/Missing.json)"));
}

TEST_F(DataTest, BuildListComesFromBuildJson) {
    EXPECT_EQ(engine.scenes().buildList(), (std::vector<std::string>{"Good", "Empty"}));
    // Loads by position in the build list, counted from 0, so 1 means "Empty". The scene then
    // reports that same index.
    AsyncOperation op = engine.scenes().loadScene(1);
    ASSERT_TRUE(op.ok()) << op.error();
    EXPECT_EQ(engine.scenes().activeScene()->name(), "Empty");
    EXPECT_EQ(engine.scenes().activeScene()->buildIndex(), 1);
}

TEST_F(DataTest, BadBuildListsAreRefused) {
    const testsupport::TempFolder dir("horde-build-lists");
    struct Case {
        const char* text;
        const char* says;
    };
    // The last text breaks off after 12 characters, so the error is placed at column 13, just past
    // the end.
    const Case cases[] = {
        {R"({"scenes": ["Menu", "../x"]})", "scene 1: expected a scene name"},
        {R"({"scenes": ["Menu", "Menu"]})", "scene \"Menu\" is listed twice"},
        {R"({"scenes": ["Menu"], "extra": 1})", "unknown key \"extra\""},
        {R"({"scenes": "Menu"})", "expected {\"scenes\": [names]}"},
        {R"({"scenes": [)", "line 1, column 13"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The stream is a temporary that closes at the end of the statement, so the text is on
        // disk before it is read. Opening it also truncates the file left by the previous case.
        std::ofstream(dir / "build.json") << c.text;
        // Starts with a marker entry to prove that a refused list leaves the caller's vector
        // alone. In the first case "Menu" is valid, and it must not have been stored before "../x"
        // is rejected.
        std::vector<std::string> names{"kept"};
        std::string error;
        EXPECT_FALSE(SceneLoader::readBuildList(dir / "build.json", "build.json", names, error));
        EXPECT_THAT(error, HasSubstr("build.json: "));
        EXPECT_THAT(error, HasSubstr(c.says));
        EXPECT_EQ(names, std::vector<std::string>{"kept"});
    }
}

TEST_F(DataTest, AssetFilesLoadOnFirstUseAndNameEachOther) {
    std::string error;
    // find takes the type at run time and returns the base type, so the result is cast. The
    // get<Swatch> call below does the same lookup without an error text.
    Swatch* blue = static_cast<Swatch*>(AssetRegistry::of(engine).find(engine::typeOf<Swatch>(), "Blue", &error));
    ASSERT_NE(blue, nullptr) << error;
    Swatch* red = AssetRegistry::of(engine).get<Swatch>("Red");
    ASSERT_NE(red, nullptr);
    EXPECT_EQ(blue->tint, glm::vec4(0, 0, 1, 1));
    EXPECT_EQ(blue->fallback, red);          // named before it is defined in the file
    EXPECT_EQ(red->gloss, 0.75f);
    // The file loaded well, so an unknown name is reported as such, and not as a fault of a file.
    EXPECT_EQ(AssetRegistry::of(engine).find(engine::typeOf<Swatch>(), "Green", &error), nullptr);
    EXPECT_THAT(error, HasSubstr("unknown Swatch asset \"Green\""));
}

namespace {
// Counts matches, including overlapping ones, because the search resumes one character after each
// hit: "aa" occurs twice in "aaa".
std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}
}  // namespace

TEST_F(DataTest, AFaultyAssetFileIsRefusedAloneAndNamedOnce) {
    // a_good.json is sound; b_broken.json is cut short; d_badfield.json has a bad value; c_leans.json
    // names an asset of d_badfield.json, so it falls with it.
    AssetRegistry::of(engine).setContentRoot(std::filesystem::path(HORDE_TEST_FIXTURES) / "mixedassets");
    std::string error;
    // Zombie is in the sound file and has to load although its neighbours are faulty.
    Swatch* zombie = static_cast<Swatch*>(AssetRegistry::of(engine).find(engine::typeOf<Swatch>(), "Zombie", &error));
    ASSERT_NE(zombie, nullptr) << error;
    EXPECT_EQ(zombie->gloss, 0.5f);
    EXPECT_EQ(AssetRegistry::of(engine).find(engine::typeOf<Swatch>(), "Leaner", &error), nullptr);
    EXPECT_EQ(AssetRegistry::of(engine).find(engine::typeOf<Swatch>(), "Gone", &error), nullptr);
    // The message for the missing "Gone" names the three faulty files with their own reasons. For
    // c_leans.json the reason is the asset it wanted, so the chain back to d_badfield.json can be
    // followed.
    EXPECT_THAT(error, HasSubstr("mixedassets/assets/b_broken.json: line"));
    EXPECT_THAT(error, HasSubstr("mixedassets/assets/d_badfield.json: asset Swatch \"Gone\" field \"gloss\""));
    EXPECT_THAT(error, HasSubstr("mixedassets/assets/c_leans.json: asset Swatch \"Leaner\" field \"fallback\": "
                                 "unknown Swatch asset \"Gone\""));
    // The sound file must not be mentioned, or the reader would look for a fault where there is
    // none.
    EXPECT_EQ(occurrences(error, "a_good.json"), 0u);

    // Ten objects name an asset of the broken file: each says so in a line, the file's fault comes once.
    AsyncOperation op = engine.scenes().loadScene("ManyRefs");
    EXPECT_FALSE(op.ok());
    // The two counts differ on purpose: each of the ten references needs its own line, while
    // repeating the cause ten times would bury it.
    EXPECT_EQ(occurrences(op.error(), "unknown Swatch asset \"Upgrade\""), 10u) << op.error();
    EXPECT_EQ(occurrences(op.error(), "b_broken.json"), 1u) << op.error();
    EXPECT_EQ(occurrences(op.error(), "Zombie"), 0u) << op.error();
}

TEST_F(DataTest, FaultyAssetFilesAreRefusedWhole) {
    struct Case {
        const char* root;
        const char* asks;
        std::vector<std::string> says;
    };
    // Each case has one file with several faults and asks for an asset defined in it. "Twin"
    // appears twice in its file, and the lookup must give null rather than pick one of the two.
    const Case cases[] = {
        {"badassets", "Twin",
         {"badassets/assets/broken.json: asset 0: unknown asset type \"Paint\"",
          "badassets/assets/broken.json: asset Swatch \"Twin\": defined twice",
          "badassets/assets/broken.json: asset 3: missing \"name\""}},
        {"badfields", "Odd",
         {"badfields/assets/fields.json: asset Swatch \"Dull\" field \"gloss\": expected float, got string",
          "badfields/assets/fields.json: asset Swatch \"Odd\": unknown field \"shine\"",
          "badfields/assets/fields.json: asset Swatch \"Lost\" field \"fallback\": unknown Swatch asset \"Nowhere\""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.root);
        // Changing the root inside the loop must also make the registry read the new folder.
        // Assets or errors kept from the previous root would fail the second case.
        AssetRegistry::of(engine).setContentRoot(std::filesystem::path(HORDE_TEST_FIXTURES) / c.root);
        std::string error;
        EXPECT_EQ(AssetRegistry::of(engine).find(engine::typeOf<Swatch>(), c.asks, &error), nullptr);
        EXPECT_THAT(error, HasSubstr("the asset files were refused"));
        for (const std::string& part : c.says) EXPECT_THAT(error, HasSubstr(part));
    }
}

TEST(JsonFile, SyntaxErrorsGiveLineAndColumn) {
    struct Case {
        const char* text;
        const char* at;
    };
    const Case cases[] = {
        {"{\n  \"a\": 1,\n  \"b\" 2\n}", "f.json: line 3, column 7: "},
        {"{\"a\": [1, 2,\n", "f.json: line 2, column 1: "},
        {"[1, 2]]", "f.json: line 1, column 7: "},
        {"\n\n\t{\"a\": tru}", "f.json: line 3, column 11: "},
        {"{\"a\": [0,\n 1e394, 0]}", "f.json: line 2, column 6: number out of range"},   // once a crash
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        nlohmann::json out;
        std::string error;
        EXPECT_FALSE(JsonFile::parse(c.text, "f.json", out, error));
        EXPECT_THAT(error, HasSubstr(c.at));
    }
    nlohmann::json out;
    std::string error;
    // The place is given as a JSON pointer: /a/1 is the second element of the array "a".
    EXPECT_FALSE(JsonFile::parse(R"({"a": [{"b": 1}, {"c": 1, "c": 2}]})", "f.json", out, error));
    EXPECT_THAT(error, HasSubstr("key \"c\" given twice in the object at /a/1"));
    // The same key may appear in different objects, side by side or nested. Only a repeat within
    // one object is refused.
    EXPECT_TRUE(JsonFile::parse(R"({"a": [{"c": 1}, {"c": 2}], "b": {"c": 3}})", "f.json", out, error)) << error;
}

// The shipped test scene and the example in the format description load as they are.
TEST(ShippedContent, TestSceneLoadsFromTheBuildList) {
    Engine e;
    e.log().setEcho(false);
    AssetRegistry::of(e).setContentRoot(HORDE_CONTENT_DIR);
    SceneLoader::install(e);
    const int index = e.scenes().buildIndexOf("TestScene");
    // A scene missing from the list has index -1, so this stops before that is passed to
    // loadScene.
    ASSERT_GE(index, 0) << "the test scene is in the build list";
    AsyncOperation op = e.scenes().loadScene(index);
    ASSERT_TRUE(op.ok()) << op.error();
    GameObject* console = resolvePath("Console");
    ASSERT_NE(console, nullptr);
    auto* probe = console->getComponent<Probe>();
    ASSERT_NE(probe, nullptr);
    ASSERT_NE(probe->target, nullptr);
    // Compares the loaded target with a lookup by path, so the test breaks if the scene's objects
    // are renamed or moved.
    EXPECT_EQ(probe->target, resolvePath("Arena/Spawn"));
    GameObject* hidden = resolvePath("Arena/Hidden");
    ASSERT_NE(hidden, nullptr);
    EXPECT_FALSE(hidden->activeSelf());
    EXPECT_EQ(GameObject::findWithTag("Player"), resolvePath("Arena/Spawn/Marker"));
    // Read before the poke because the shipped scene sets its own numbers. The test asks just for
    // growth, so the content may change the amount.
    const int before = resolvePath("Arena/Spawn")->getComponent<Probe>()->count;
    probe->Poke();
    EXPECT_GT(resolvePath("Arena/Spawn")->getComponent<Probe>()->count, before);
}

TEST(ShippedContent, FormatExampleLoads) {
    std::ifstream in(testsupport::shippedContent() / "FORMAT.md");
    ASSERT_TRUE(in);
    std::stringstream text;
    text << in.rdbuf();
    const std::string doc = text.str();
    const std::size_t heading = doc.find("## Example");
    ASSERT_NE(heading, std::string::npos);
    // The search starts at the heading, so JSON blocks earlier in the document are passed over.
    const std::size_t open = doc.find("```json\n", heading);
    ASSERT_NE(open, std::string::npos);
    // The opening fence with its line break is 8 characters long. Searching from open + 8 keeps
    // the opening fence from being taken for the closing one.
    const std::size_t close = doc.find("```", open + 8);
    ASSERT_NE(close, std::string::npos);

    const testsupport::TempFolder root("horde-format-example");
    std::filesystem::create_directories(root / "scenes");
    // Cuts out the text between the fences: with open at 100 and close at 150 it starts at 108 and
    // is 42 characters long. The temporary stream closes here, before the scene is loaded.
    std::ofstream(root / "scenes" / "Example.json") << doc.substr(open + 8, close - open - 8);
    Engine e;
    e.log().setEcho(false);
    // This root holds just the one scene file, so the documented example has to stand on its own,
    // without prefab or asset files.
    AssetRegistry::of(e).setContentRoot(root.path());
    SceneLoader::install(e);
    AsyncOperation op = e.scenes().loadScene("Example");
    EXPECT_TRUE(op.ok()) << op.error();
}

// The engine has no content folder of its own: until the program gives one, nothing is read from the
// working folder or anywhere else.
TEST(ContentRoot, WithoutOneNothingIsRead) {
    Engine e;
    e.log().setEcho(false);
    // Installing the loader without a content root must succeed. The refusal comes later, when
    // something is asked for.
    SceneLoader::install(e);
    EXPECT_TRUE(AssetRegistry::of(e).contentRoot().empty());
    // The build list is empty without a root, so the lookup answers -1 instead of failing.
    EXPECT_EQ(e.scenes().buildIndexOf("TestScene"), -1);
    AsyncOperation op = e.scenes().loadScene("TestScene");
    EXPECT_FALSE(op.ok());
    EXPECT_THAT(op.error(), HasSubstr("no content folder is set"));
    std::string error;
    EXPECT_EQ(AssetRegistry::of(e).prefab("Marker", &error), nullptr);
    EXPECT_THAT(error, HasSubstr("no content folder is set"));
    // Asset lookups follow the same rule as scenes and prefabs: without a folder they give null.
    EXPECT_EQ(AssetRegistry::of(e).find(typeOf<datatest::Swatch>(), "Blue", &error), nullptr);
}

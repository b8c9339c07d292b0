/*
 * Exercises the conversion of reflected fields and operation arguments to JSON and back, together
 * with the object paths that references are written as. Most tests load the "Good" fixture scene
 * through DataTest, take one component from it, and push its fields through fieldToJson and
 * fieldFromJson. Expected values therefore depend on the contents of that scene file as well as on
 * the codec. References go out through pathOf-style paths and come back through resolvePath, which
 * looks in the loaded scenes, so a scene has to be loaded before a reference can be read.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "DataTest.h"
#include "engine/data/AssetRegistry.h"
#include "engine/data/FieldJson.h"
#include "engine/data/Probe.h"

using namespace engine;
using datatest::AllKinds;
using datatest::DataTest;
using datatest::Swatch;
using nlohmann::json;
using ::testing::HasSubstr;

namespace {

// Throws on an unknown name, so a misspelt field ends the test with its name in the message
// instead of dereferencing null. The reference points into the type's own field table, not into
// the object r.
const FieldInfo& fieldOf(const Reflected& r, const char* name) {
    const FieldInfo* f = r.typeInfo().findField(name);
    if (!f) throw std::runtime_error(std::string("no field ") + name);
    return *f;
}

}  // namespace

// Copies one component onto a freshly added one, purely through JSON. The target starts from its
// default values, so matching a non-default value shows that it travelled through the text form.
TEST_F(DataTest, EveryFieldKindRoundTripsThroughJson) {
    Scene& s = load("Good");
    auto* a = s.findRoot("Kinds")->getComponent<AllKinds>();
    AllKinds& b = s.createObject("Fresh")->addComponent<AllKinds>();
    for (const FieldInfo& f : a->typeInfo().fields) {
        SCOPED_TRACE(f.name);
        const json j = fieldToJson(f, *a);
        std::string error;
        ASSERT_TRUE(fieldFromJson(f, b, j, error)) << error << " reading " << j.dump();
        // Euler angles through a quaternion and back may move in the last digit.
        if (f.kind != FieldKind::Quat) {
            // Writing the copy again must give the same JSON. This catches a reader that accepts a
            // value but stores something else.
            EXPECT_EQ(fieldToJson(f, b), j);
        }
    }
    EXPECT_EQ(b.flag, a->flag);
    EXPECT_EQ(b.whole, a->whole);
    EXPECT_EQ(b.big, a->big);
    EXPECT_EQ(b.ratio, a->ratio);
    EXPECT_EQ(b.precise, a->precise);
    EXPECT_EQ(b.text, a->text);
    EXPECT_EQ(b.uv, a->uv);
    EXPECT_EQ(b.point, a->point);
    EXPECT_EQ(b.colour, a->colour);
    // A quaternion and its negation describe the same rotation, so the dot product may come back
    // near 1 or near -1. The absolute value accepts both.
    EXPECT_NEAR(std::abs(glm::dot(b.turn, a->turn)), 1.0f, 1e-5f);
    EXPECT_EQ(b.other, a->other);
    EXPECT_EQ(b.probe, a->probe);
    EXPECT_EQ(b.swatch, a->swatch);
    EXPECT_EQ(b.weights, a->weights);
    EXPECT_EQ(b.names, a->names);
    EXPECT_EQ(b.things, a->things);
    EXPECT_EQ(b.swatches, a->swatches);
    // The sizes must agree before the loop, because it indexes both lists with the same i.
    ASSERT_EQ(b.signal.bindings.size(), a->signal.bindings.size());
    for (std::size_t i = 0; i < a->signal.bindings.size(); ++i) {
        EXPECT_EQ(b.signal.bindings[i].target, a->signal.bindings[i].target);
        EXPECT_EQ(b.signal.bindings[i].component, a->signal.bindings[i].component);
        EXPECT_EQ(b.signal.bindings[i].op, a->signal.bindings[i].op);
        EXPECT_EQ(b.signal.bindings[i].arg, a->signal.bindings[i].arg);
    }
}

TEST_F(DataTest, FieldsAreWrittenInTheFileForms) {
    Scene& s = load("Good");
    auto* a = s.findRoot("Kinds")->getComponent<AllKinds>();
    // Widened to double, 0.1f would print as 0.10000000149011612. The short form shows that the
    // float's own shortest digits are written.
    EXPECT_EQ(fieldToJson(fieldOf(*a, "ratio"), *a).dump(), "0.1");
    // 9000000000 does not fit in 32 bits, so a narrowing step on the way out would show here.
    EXPECT_EQ(fieldToJson(fieldOf(*a, "big"), *a), json(9000000000LL));
    // The second "Spot" cannot be named by name: its path takes the index step.
    EXPECT_EQ(fieldToJson(fieldOf(*a, "other"), *a), json::parse(R"({"ref": "World/#1"})"));
    EXPECT_EQ(fieldToJson(fieldOf(*a, "probe"), *a), json::parse(R"({"ref": "World/Later"})"));
    // A null entry keeps its place in the list. A reference into a prefab template uses "prefab"
    // instead of "ref", and may continue with a path below the template's root, as in "Crate/Lid".
    EXPECT_EQ(fieldToJson(fieldOf(*a, "things"), *a),
              json::parse(R"([{"ref": "Player"}, null, {"prefab": "Marker"}, {"prefab": "Crate/Lid"}])"));
    EXPECT_EQ(fieldToJson(fieldOf(*a, "swatch"), *a), json("Blue"));
    EXPECT_EQ(fieldToJson(fieldOf(*a, "swatches"), *a), json::parse(R"(["Red", "Blue", null])"));
    // A binding without an argument leaves the "arg" key out, while the second one writes its 2.
    EXPECT_EQ(fieldToJson(fieldOf(*a, "signal"), *a),
              json::parse(R"([{"target": {"ref": "World"}, "component": "Probe", "op": "Poke"},
                              {"target": {"ref": "Player"}, "component": "Probe", "op": "Add", "arg": 2}])"));
    // The quaternion is written as three Euler angles in degrees. They are compared with a
    // tolerance because the conversion rounds.
    const json turn = fieldToJson(fieldOf(*a, "turn"), *a);
    ASSERT_TRUE(turn.is_array());
    ASSERT_EQ(turn.size(), 3u);
    EXPECT_NEAR(turn[0].get<double>(), 10.0, 1e-3);
    EXPECT_NEAR(turn[1].get<double>(), 20.0, 1e-3);
    EXPECT_NEAR(turn[2].get<double>(), 30.0, 1e-3);
}

// One writer for the codec and the console: shortest digits that read back, -0 as 0, no non-numbers.
TEST(FloatJson, WritesTheShortestDigitsAndNoSignedZero) {
    struct Case {
        float value;
        const char* written;
    };
    const Case cases[] = {
        {0.1f, "0.1"}, {-2.5f, "-2.5"}, {1e-7f, "1e-07"}, {3.4028235e38f, "3.4028235e+38"},
        {-0.0f, "0.0"}, {0.0f, "0.0"},
        {std::numeric_limits<float>::infinity(), "null"}, {std::numeric_limits<float>::quiet_NaN(), "null"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.written);
        const json j = floatJson(c.value);
        EXPECT_EQ(j.dump(), c.written);
        if (j.is_number()) {
            // The JSON number is a double, and narrowing it must give back exactly the float that
            // was written.
            EXPECT_EQ(static_cast<float>(j.get<double>()), c.value);
            // -0.0f compares equal to 0.0f, so the line above cannot tell them apart. The sign bit
            // has to be checked separately.
            EXPECT_FALSE(std::signbit(j.get<double>()) && c.value == 0.0f);
        }
    }
}

TEST_F(DataTest, ReferencesToDestroyedObjectsAreWrittenAsNull) {
    Scene& s = load("Good");
    auto* a = s.findRoot("Kinds")->getComponent<AllKinds>();
    GameObject::destroy(s.findRoot("Player"));
    // Child 1 of World is the object that "other" names. Player, destroyed just before, is the
    // first entry of "things" and the target of the second binding.
    GameObject::destroy(child(s.findRoot("World"), 1));
    EXPECT_EQ(fieldToJson(fieldOf(*a, "other"), *a), nullptr);
    EXPECT_EQ(fieldToJson(fieldOf(*a, "probe"), *a), json::parse(R"({"ref": "World/Later"})"));
    EXPECT_EQ(fieldToJson(fieldOf(*a, "things"), *a),
              json::parse(R"([null, null, {"prefab": "Marker"}, {"prefab": "Crate/Lid"}])"));
    // Only the dead target turns into null. The binding itself stays with its component, op and
    // arg, so the list keeps its length and order.
    EXPECT_EQ(fieldToJson(fieldOf(*a, "signal"), *a),
              json::parse(R"([{"target": {"ref": "World"}, "component": "Probe", "op": "Poke"},
                              {"target": null, "component": "Probe", "op": "Add", "arg": 2}])"));
    // "probe" refers to a component on a child of World, so destroying the root has to invalidate
    // references to components further down as well.
    GameObject::destroy(s.findRoot("World"));
    EXPECT_EQ(fieldToJson(fieldOf(*a, "probe"), *a), nullptr) << "a component of a destroyed object";
}

TEST_F(DataTest, ConsoleWritesAreAllOrNothingAndNameTheField) {
    Scene& s = load("Good");
    auto* p = s.findRoot("World")->getComponent<Probe>();
    // Taken before the bad writes, so the loop can check that "target" still names the same object
    // after each one.
    GameObject* gun = resolvePath("Player/Gun");
    struct Case {
        const char* field;
        const char* value;
        const char* says;
    };
    // The first case has a valid element before the bad one. If elements were stored while
    // reading, "numbers" would become [4] or similar instead of staying [1, 2, 3].
    const Case cases[] = {
        {"numbers", R"([4, "x"])", "field \"numbers\": element 1: expected integer, got string"},
        {"numbers", R"(7)", "field \"numbers\": expected list of integer, got number 7"},
        {"speed", R"("fast")", "field \"speed\": expected float, got string"},
        {"offset", R"([1, 2, "z"])", "field \"offset\": expected 3-vector [x, y, z], got array of 3 (entry 2 is string)"},
        {"target", R"({"ref": "Nope"})", "field \"target\": dangling reference \"Nope\": no root object \"Nope\" in the loaded scenes"},
        {"target", R"({"ref": "Player", "prefab": "Marker"})", "field \"target\": expected object reference"},
        {"onPoke", R"([{"target": "Player", "component": "Probe", "op": "Add", "arg": "many"}])",
         "field \"onPoke\": binding 0: arg: expected integer, got string"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " = " + c.value);
        std::string error;
        EXPECT_FALSE(fieldFromJson(fieldOf(*p, c.field), *p, json::parse(c.value), error));
        EXPECT_THAT(error, HasSubstr(c.says));
        EXPECT_EQ(p->numbers, (std::vector<int>{1, 2, 3}));
        EXPECT_EQ(p->speed, 2.5f);
        EXPECT_EQ(p->offset, glm::vec3(0, 1, 0));
        EXPECT_EQ(p->target, gun);
        EXPECT_EQ(p->onPoke.bindings.size(), 1u);
    }
    // The console's shorthand: a bare string is a path.
    std::string error;
    ASSERT_TRUE(fieldFromJson(fieldOf(*p, "target"), *p, json("World/#1/Deep"), error)) << error;
    EXPECT_EQ(p->target, resolvePath("World/#1/Deep"));
}

TEST_F(DataTest, SettingEnabledFromJsonRunsOnDisableAndOnEnable) {
    Scene& s = load("Good");
    auto* a = s.findRoot("Kinds")->getComponent<AllKinds>();
    // Loading the scene has already enabled the component once, so the counts below start from 1
    // and not from 0.
    ASSERT_EQ(a->enables, 1);
    const FieldInfo& enabled = fieldOf(*a, "enabled");
    std::string error;
    ASSERT_TRUE(fieldFromJson(enabled, *a, json(false), error)) << error;
    EXPECT_EQ(a->disables, 1);
    EXPECT_FALSE(a->isActiveAndEnabled());
    EXPECT_EQ(fieldToJson(enabled, *a), json(false));
    ASSERT_TRUE(fieldFromJson(enabled, *a, json(true), error)) << error;
    EXPECT_EQ(a->enables, 2);
    EXPECT_TRUE(a->isActiveAndEnabled());
}

TEST_F(DataTest, ResolvePathWalksNamesAndIndexes) {
    Scene& s = load("Good");
    GameObject* world = s.findRoot("World");
    // "#n" picks by position from 0, among the roots when it is the first step and among children
    // after that. World has three children, so "#2" is the last and "#3" finds nothing. An empty
    // step, as in "World//Spot", matches nothing.
    const std::pair<const char*, GameObject*> cases[] = {
        {"World", world},
        {"World/Spot", child(world, 0)},
        {"World/#1", child(world, 1)},
        {"World/#1/Deep", child(child(world, 1), 0)},   // inactive objects are found too
        {"#1", s.findRoot("Player")},
        {"Player/Gun", child(s.findRoot("Player"), 0)},
        {"World/Nope", nullptr},
        {"World//Spot", nullptr},
        {"World/#3", nullptr},
        {"World/#x", nullptr},
        {"#9", nullptr},
        {"", nullptr},
    };
    for (const auto& [path, expected] : cases) {
        SCOPED_TRACE(path);
        EXPECT_EQ(resolvePath(path), expected);
    }
    // Every object's written path leads back to it.
    std::vector<GameObject*> all;
    // A std::function is used so that the lambda can call itself by name. It collects each object
    // before its children.
    std::function<void(GameObject*)> walk = [&](GameObject* o) {
        all.push_back(o);
        for (std::size_t i = 0; i < o->transform().childCount(); ++i) walk(child(o, i));
    };
    for (std::size_t i = 0; i < s.rootCount(); ++i) walk(s.root(i));
    for (GameObject* o : all) {
        SCOPED_TRACE(o->path());
        EXPECT_EQ(resolvePath(pathOf(*o)), o);
    }
    // A prefab template belongs to no scene, so it has no path and gets an empty string.
    EXPECT_EQ(pathOf(*AssetRegistry::of(engine).prefab("Marker")), "");
}

TEST_F(DataTest, OperationArgumentsFromAndToJson) {
    Scene& s = load("Good");
    GameObject* player = s.findRoot("Player");
    Swatch* red = AssetRegistry::of(engine).get<Swatch>("Red");
    struct Case {
        ValueKind kind;
        const char* json;
        Value expected;
    };
    // The casts fix the static type that Value is built from: a null object stays an object
    // argument, and assets and components go in as Reflected pointers.
    const Case cases[] = {
        {ValueKind::Bool, "true", Value(true)},
        {ValueKind::Int, "3", Value(std::int64_t{3})},
        {ValueKind::Float, "2.5", Value(2.5)},
        {ValueKind::String, R"("go")", Value("go")},
        {ValueKind::Vec3, "[1, 2, 3]", Value(glm::vec3(1, 2, 3))},
        {ValueKind::Object, R"("Player")", Value(player)},
        {ValueKind::Object, R"({"ref": "World/#1"})", Value(resolvePath("World/#1"))},
        {ValueKind::Object, "null", Value(static_cast<GameObject*>(nullptr))},
        {ValueKind::Ref, R"({"asset": "Red"})", Value(static_cast<Reflected*>(red))},
        {ValueKind::Ref, R"({"ref": "Player", "component": "Probe"})", Value(static_cast<Reflected*>(player->getComponent<Probe>()))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        Value v;
        std::string error;
        ASSERT_TRUE(valueFromJson(json::parse(c.json), c.kind, v, error)) << error;
        EXPECT_EQ(v, c.expected);
        Value again;
        // Writes the parsed value and reads it again. Shorthand such as a bare "Player" need not
        // come back in the same spelling, but it must give an equal value.
        ASSERT_TRUE(valueFromJson(valueToJson(v), c.kind, again, error)) << error << " reading " << valueToJson(v).dump();
        EXPECT_EQ(again, v);
    }
    Value v;
    std::string error;
    // json("3") is a JSON string holding the character 3, not a number, and text is not converted
    // to an integer.
    EXPECT_FALSE(valueFromJson(json("3"), ValueKind::Int, v, error));
    EXPECT_THAT(error, HasSubstr("expected integer, got string"));
    EXPECT_FALSE(valueFromJson(json::parse(R"({"ref": "Player", "component": "AllKinds"})"), ValueKind::Ref, v, error));
    EXPECT_THAT(error, HasSubstr("no component \"AllKinds\""));
}

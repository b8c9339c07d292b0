/*
 * Checks the path from recipe text to posed parts. JSON text is parsed into a Model, whose
 * material names are looked up in the engine's AssetRegistry, so the fixture registers "Skin"
 * before a test parses anything. A ModelPose then turns the model and a standing frame into one
 * matrix per part, and the tests push known points through those matrices and compare them with
 * positions worked out by hand. The last two tests go through ModelRig instead, which finds its
 * model by name and, for the corpse, takes its pose from an Animator as engine time runs.
 */
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "RenderFixture.h"
#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorController.h"
#include "engine/data/AssetRegistry.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/ModelLibrary.h"
#include "engine/render/ModelPose.h"
#include "engine/render/ModelRecipe.h"
#include "engine/render/ModelRig.h"

namespace {

using namespace engine;

// Passed to the parser as the name to report; the malformed-recipe test requires errors to start
// with it.
constexpr const char* kFile = "content/models/T.json";

class ModelRigTest : public rendertest::RenderFixture {
protected:
    void SetUp() override {
        RenderFixture::SetUp();
        // The name must be set before the move: recipes find the material by it, and afterwards
        // the registry owns the object and this pointer is null.
        auto skin = std::make_unique<Material>();
        skin->setName("Skin");
        AssetRegistry::of(engine).add(std::move(skin));
    }

    /// The model of `text`; fails the test when it is refused.
    Model parse(const std::string& text) {
        // A refusal is recorded without ending the test, so the caller still gets the model in
        // whatever state parsing left it.
        Model m;
        std::string error;
        EXPECT_TRUE(ModelRecipe::parse(text, kFile, AssetRegistry::of(engine), m, error)) << error;
        return m;
    }

    /// Where `local` (in the part's frame) of part `part` lies under `pose`, the model standing in `frame`.
    static glm::vec3 at(const Model& m, const ModelPose& pose, const glm::mat4& frame, int part, glm::vec3 local) {
        // The result is indexed by part, in the order the recipe lists them. The w of 1 makes the
        // matrix's translation count; with 0 only the rotation would show.
        std::vector<glm::mat4> world;
        pose.partMatrices(m, frame, world);
        return glm::vec3(world[static_cast<std::size_t>(part)] * glm::vec4(local, 1.0f));
    }
};

// Compares each component on its own, with an absolute tolerance that absorbs the rounding of
// chained rotations.
void expectNear(glm::vec3 got, glm::vec3 want, const char* what) {
    EXPECT_NEAR(got.x, want.x, 1e-4f) << what;
    EXPECT_NEAR(got.y, want.y, 1e-4f) << what;
    EXPECT_NEAR(got.z, want.z, 1e-4f) << what;
}

// A hip with one arm: the arm's joint sits 0.5 above the hips' pivot and 0.3 to the left; its box hangs
// 0.6 down from it.
const char* const kArm = R"({"parts": [
  {"name": "hips", "joint": "hips", "at": [0, 1, 0], "shape": "box", "size": [0.4, 0.2, 0.2], "material": "Skin"},
  {"name": "arm", "parent": "hips", "joint": "leftArm", "at": [-0.3, 0.5, 0], "center": [0, -0.3, 0],
   "shape": "box", "size": [0.1, 0.6, 0.1], "material": "Skin"},
  {"name": "ring", "grounded": true, "shape": "ring", "size": [1.2, 0.02, 1.0], "material": "Skin", "shadow": false}
]})";

TEST_F(ModelRigTest, ARecipeBuildsItsPartsAtTheirPivotsWithTheirShapesBaked) {
    const Model m = parse(kArm);
    // Fatal on a mismatch, because the lines below index parts 1 and 2.
    ASSERT_EQ(m.parts.size(), 3u);
    EXPECT_EQ(m.parts[1].parent, 0);
    EXPECT_EQ(m.jointPart[static_cast<std::size_t>(ModelJoint::LeftArm)], 1);
    // A joint that no part claims holds -1, so an index must be checked before it is used.
    EXPECT_EQ(m.jointPart[static_cast<std::size_t>(ModelJoint::Head)], -1);
    // The arm's box is baked hanging from its pivot: its top at the pivot, its bottom 0.6 below.
    const Mesh::Bounds b = m.parts[1].mesh->bounds();
    // The recipe's center is baked into the vertices but its "at" is not: y runs from -0.3 - 0.3 =
    // -0.6 to -0.3 + 0.3 = 0, with no trace of the 0.5 offset from the hips.
    expectNear(b.min, {-0.05f, -0.6f, -0.05f}, "arm min");
    expectNear(b.max, {0.05f, 0.0f, 0.05f}, "arm max");
    // Compares addresses: the part refers to the registered material itself, not to a copy.
    EXPECT_EQ(m.parts[1].material, AssetRegistry::of(engine).get<Material>("Skin"));
    EXPECT_FALSE(m.parts[2].shadow);
    // A ring faces up: seen from above its triangles turn counter-clockwise.
    const Mesh& ring = *m.parts[2].mesh;
    for (std::size_t i = 0; i + 2 < ring.indices.size(); i += 3) {
        const glm::vec3 a = ring.positions[static_cast<std::size_t>(ring.indices[i])];
        const glm::vec3 e1 = ring.positions[static_cast<std::size_t>(ring.indices[i + 1])] - a;
        const glm::vec3 e2 = ring.positions[static_cast<std::size_t>(ring.indices[i + 2])] - a;
        // The cross product of two edges points to the side from which the triangle turns
        // counter-clockwise. Being strictly above 0 also rules out triangles with no area and ones
        // standing upright.
        ASSERT_GT(glm::cross(e1, e2).y, 0.0f) << "triangle " << i / 3;
    }
}

TEST_F(ModelRigTest, EqualShapesOfDifferentModelsShareOneMesh) {
    // Sharing happens through the pool, so both parses must be given the same one.
    ModelRecipe::MeshPool pool;
    Model a, b;
    std::string error;
    ASSERT_TRUE(ModelRecipe::parse(kArm, kFile, AssetRegistry::of(engine), a, error, &pool)) << error;
    ASSERT_TRUE(ModelRecipe::parse(kArm, kFile, AssetRegistry::of(engine), b, error, &pool)) << error;
    EXPECT_EQ(a.parts[1].mesh.get(), b.parts[1].mesh.get());
    // The hips' box has another size than the arm's, so sharing must depend on the dimensions and
    // not on the shape's kind alone.
    EXPECT_NE(a.parts[0].mesh.get(), a.parts[1].mesh.get());
}

TEST_F(ModelRigTest, AMalformedRecipeIsRefusedNamingTheFilePartAndField) {
    struct Case {
        const char* recipe;
        const char* message;   // what the error must contain after the file name
    };
    // Some recipes have more than one thing wrong, which also fixes the order of the checks: a
    // part with only a shape is reported for its missing name, not its missing size. The first
    // text is 11 characters long, so its error at column 12 lies just past the end. The "parent"
    // case shows that a parent must be listed before its children.
    const Case cases[] = {
        {R"({"parts": [)", "line 1, column 12"},
        {R"([1])", "expected an object {\"parts\": [...]}"},
        {R"({"parts": []})", "\"parts\" must be a non-empty list"},
        {R"({"part": []})", "unknown key \"part\" (expected: parts, shadowHull)"},
        {R"({"shadowHull": 1, "parts": [{"name": "a", "shape": "box", "size": [1, 1, 1], "material": "Skin"}]})",
         "\"shadowHull\": expected true or false, got number 1"},
        {R"({"parts": [{"shape": "box"}]})", "part 0 field \"name\": required value missing"},
        {R"({"parts": [{"name": "a", "colour": "red"}]})", "part 0 \"a\": unknown key \"colour\" (expected one of: name,"},
        {R"({"parts": [{"name": "a", "shape": "box", "size": [1, 1, 1], "material": "Skin"},
                       {"name": "a", "shape": "box", "size": [1, 1, 1], "material": "Skin"}]})",
         "part 1 \"a\" field \"name\": another part is named \"a\""},
        {R"({"parts": [{"name": "a", "parent": "b", "shape": "box", "size": [1, 1, 1], "material": "Skin"},
                       {"name": "b", "shape": "box", "size": [1, 1, 1], "material": "Skin"}]})",
         "part 0 \"a\" field \"parent\": no part named \"b\" is listed before it"},
        {R"({"parts": [{"name": "a", "joint": "tail", "shape": "box", "size": [1, 1, 1], "material": "Skin"}]})",
         "part 0 \"a\" field \"joint\": unknown joint \"tail\""},
        {R"({"parts": [{"name": "a", "joint": "head", "shape": "box", "size": [1, 1, 1], "material": "Skin"},
                       {"name": "b", "joint": "head", "shape": "box", "size": [1, 1, 1], "material": "Skin"}]})",
         "part 1 \"b\" field \"joint\": joint \"head\" is already the part \"a\"'s"},
        {R"({"parts": [{"name": "a", "shape": "box", "size": [1, 1], "material": "Skin"}]})",
         "part 0 \"a\" field \"size\": expected [x, y, z], got array of 2"},
        {R"({"parts": [{"name": "a", "shape": "box", "size": [1, -1, 1], "material": "Skin"}]})",
         "part 0 \"a\" field \"size\": expected numbers above 0"},
        {R"({"parts": [{"name": "a", "shape": "box", "material": "Skin"}]})",
         "part 0 \"a\" field \"size\": required value missing"},
        {R"({"parts": [{"name": "a", "at": [0, "up", 0], "shape": "box", "size": [1, 1, 1], "material": "Skin"}]})",
         "part 0 \"a\" field \"at\": expected [x, y, z] of numbers"},
        {R"({"parts": [{"name": "a", "shape": "pyramid", "size": [1, 1, 1], "material": "Skin"}]})",
         "part 0 \"a\" field \"shape\": unknown shape \"pyramid\""},
        {R"({"parts": [{"name": "a", "size": [1, 1, 1], "material": "Skin"}]})",
         "part 0 \"a\" field \"shape\": required value missing (or give meshOf)"},
        {R"({"parts": [{"name": "a", "shape": "box", "size": [1, 1, 1]}]})",
         "part 0 \"a\" field \"material\": required value missing"},
        {R"({"parts": [{"name": "a", "shape": "box", "size": [1, 1, 1], "material": "Purple"}]})",
         "part 0 \"a\" field \"material\": unknown Material asset \"Purple\""},
        {R"({"parts": [{"name": "a", "meshOf": "Hair", "shape": "box"}]})",
         "part 0 \"a\" field \"shape\": a part takes either a shape or meshOf, not both"},
        {R"({"parts": [{"name": "a", "shape": "ring", "size": [1, 0.1, 1.2], "material": "Skin"}]})",
         "part 0 \"a\" field \"size\": a ring's inner diameter (z) must be below its outer one (x)"},
        {R"({"parts": [{"name": "a", "shape": "box", "size": [1, 1, 1], "material": "Skin"},
                       {"name": "b", "parent": "a", "grounded": true, "shape": "box", "size": [1, 1, 1], "material": "Skin"}]})",
         "part 1 \"b\" field \"grounded\": only a part without a parent can be grounded"},
        {R"({"parts": [{"name": "a", "shadow": "no", "shape": "box", "size": [1, 1, 1], "material": "Skin"}]})",
         "part 0 \"a\" field \"shadow\": expected true or false, got string"},
    };
    // Model and error are new for each case, so a message left by one cannot satisfy the next.
    for (const Case& c : cases) {
        Model m;
        std::string error;
        EXPECT_FALSE(ModelRecipe::parse(c.recipe, kFile, AssetRegistry::of(engine), m, error)) << c.recipe;
        // Searching backwards from position 0 can match only at the very start, which makes this a
        // test for a prefix.
        EXPECT_EQ(error.rfind(std::string(kFile) + ": ", 0), 0u) << error;
        EXPECT_NE(error.find(c.message), std::string::npos) << "got: " << error << "\nwanted: " << c.message;
    }
}

TEST_F(ModelRigTest, APartsWorldTransformFollowsTheFrameTheRootOffsetAndItsJoint) {
    const Model m = parse(kArm);
    // The model stands at (5, 0, 2), turned a quarter to its left (its forward +z now points to +x).
    const glm::mat4 frame = glm::rotate(glm::translate(glm::mat4(1.0f), {5.0f, 0.0f, 2.0f}), glm::radians(90.0f),
                                        glm::vec3(0.0f, 1.0f, 0.0f));
    const glm::vec3 hand(0.0f, -0.6f, 0.0f);   // the arm's far end, in the arm's frame
    ModelPose rest;
    // At rest the arm hangs: its joint at hips (1) + 0.5 = 1.5 high, 0.3 to the model's left (world +z).
    expectNear(at(m, rest, frame, 1, {}), {5.0f, 1.5f, 2.3f}, "joint at rest");
    expectNear(at(m, rest, frame, 1, hand), {5.0f, 0.9f, 2.3f}, "hand at rest");

    // Swung forward by a quarter turn: the hand points along the model's forward (world +x).
    ModelPose reach;
    // Turning -90 degrees about x carries the hanging direction -y to +z, the model's forward.
    reach.joint(ModelJoint::LeftArm) = glm::angleAxis(glm::radians(-90.0f), glm::vec3(1.0f, 0.0f, 0.0f));
    // The turn is about the joint, so the height stays at 1.5 and the whole arm length goes into
    // x: 5 + 0.6.
    expectNear(at(m, reach, frame, 1, hand), {5.6f, 1.5f, 2.3f}, "hand reaching");
    // Half way between the two: 45 degrees down and forward.
    const float d = 0.6f * std::sqrt(0.5f);
    // The blend must interpolate the rotation, giving about (5.42, 1.08, 2.3). Averaging the two
    // hand positions would give (5.3, 1.2, 2.3) and shorten the arm.
    expectNear(at(m, ModelPose::blend(rest, reach, 0.5f), frame, 1, hand), {5.0f + d, 1.5f - d, 2.3f}, "blended");

    // The whole body lifted and tipped onto its back moves the arm with it; the grounded ring stays put.
    ModelPose fallen = reach;
    fallen.root.translation = {0.0f, 0.25f, 0.0f};
    // The root turns about the model's origin first and is lifted afterwards, both in the model's
    // frame. The joint at height 1.5 goes to 1.5 behind the origin, and the 0.25 lift remains
    // vertical.
    fallen.root.rotation = glm::angleAxis(glm::radians(-90.0f), glm::vec3(1.0f, 0.0f, 0.0f));
    // Tipped back, the model's up points to its back (world -x) and its forward up (world +y).
    expectNear(at(m, fallen, frame, 1, {}), {5.0f - 1.5f, 0.25f, 2.3f}, "joint fallen");
    // The reaching arm pointed forward, which the fall turns into up: 0.25 + 0.6 = 0.85.
    expectNear(at(m, fallen, frame, 1, hand), {5.0f - 1.5f, 0.85f, 2.3f}, "hand fallen, pointing up");
    // A grounded part ignores the root's offset but still follows the frame, hence the model's
    // standing place and not the world origin.
    expectNear(at(m, fallen, frame, 2, {}), {5.0f, 0.0f, 2.0f}, "ring stays on the ground");
}

TEST_F(ModelRigTest, TheStatesPosesTurnTheJointsTheirNamesPromise) {
    const Model m = parse(kArm);
    const glm::vec3 hand(0.0f, -0.6f, 0.0f);
    // A shambling walk holds the arms out ahead; the strike raises them overhead before its blow.
    EXPECT_GT(at(m, ModelPose::forState("Walk", 0.3f), glm::mat4(1.0f), 1, hand).z, 0.5f);
    const ModelPose raised = ModelPose::forState("Attack", 0.4f);
    // Measured against the joint, so that a movement of the whole body cannot pass for a raised
    // arm. A rise of 0.5 on an arm 0.6 long means within about 34 degrees of straight up.
    EXPECT_GT(at(m, raised, glm::mat4(1.0f), 1, hand).y, at(m, raised, glm::mat4(1.0f), 1, {}).y + 0.5f);
    // A body that has fallen lies low: its arm's joint near the ground.
    EXPECT_LT(at(m, ModelPose::forState("Dead", 1.0f), glm::mat4(1.0f), 1, {}).y, 0.4f);
    // A blow throws the arm back for a moment, then it is gone.
    ModelPose hit = ModelPose::forState("Walk", 0.3f);
    // Taken before flinch, which changes the pose it is called on.
    const float before = at(m, hit, glm::mat4(1.0f), 1, hand).z;
    hit.flinch(0.05f);
    EXPECT_LT(at(m, hit, glm::mat4(1.0f), 1, hand).z, before - 0.05f);
    // Starts from a new pose because the other one already carries a flinch.
    ModelPose later = ModelPose::forState("Walk", 0.3f);
    later.flinch(ModelPose::kFlinchSeconds);
    // Compared almost to the bit: at its full length the flinch must leave nothing behind.
    EXPECT_FLOAT_EQ(at(m, later, glm::mat4(1.0f), 1, hand).z, before);
}

TEST_F(ModelRigTest, ACorpseFallsLiesStillAndThenSinksBelowTheFloor) {
    // A body 1.8 high, and an animator that plays "Dead" once Health reaches 0, as a zombie's does.
    Model body = parse(R"({"parts": [
      {"name": "torso", "joint": "torso", "at": [0, 0.9, 0], "center": [0, 0.45, 0], "shape": "box",
       "size": [0.5, 0.9, 0.3], "material": "Skin"}]})");
    // The rig asks for its model by this name, so it is set before the library takes the body
    // over.
    body.name = "Corpse";
    ModelLibrary::of(engine).add(std::move(body));
    std::string error;
    auto controller = AnimatorController::fromJson(nlohmann::json::parse(R"({
      "name": "Body", "defaultState": "Walk",
      "parameters": [{"name": "Health", "type": "int", "default": 1}],
      "states": [{"name": "Walk", "duration": 1.2, "loop": true}, {"name": "Dead", "duration": 1.6}],
      "transitions": [{"from": "any state", "to": "Dead",
                       "conditions": [{"param": "Health", "mode": "equals", "threshold": 0}]}]})"),
                                                   error);
    ASSERT_TRUE(controller) << error;
    GameObject& zombie = make("Zombie");
    Animator& animator = zombie.addComponent<Animator>();
    // The animator gets a plain pointer; the local variable keeps the controller alive through the
    // frames run below.
    animator.controller = controller.get();
    GameObject& model = make("Body", &zombie);
    // The rig sits on a child of the object with the animator, so the fall is seen only if the rig
    // follows its parent's animator.
    ModelRig& rig = model.addComponent<ModelRig>();
    rig.models = {"Corpse"};
    // Sinking starts 2.6 s after death and ends at 2.6 + 1.8 = 4.4 s. The samples below fall on
    // either side: 2.5 is just before it, 3.5 is half way and 4.6 is after it.
    rig.sinkAfter = 2.6f;
    rig.sinkSeconds = 1.8f;
    rig.sinkDepth = 1.6f;
    frames(2);

    // The top of the body [world y]: the highest corner of its box.
    auto top = [&] {
        std::vector<glm::mat4> world;
        rig.partMatrices(now(), world);
        EXPECT_EQ(world.size(), 1u);
        float high = -1e9f;
        const Mesh::Bounds b = rig.model()->parts[0].mesh->bounds();
        // The three bits of c pick max or min per axis: c = 5 takes max x, min y and max z. All
        // eight corners are needed, since a tipped box may have any of them on top.
        for (int c = 0; c < 8; ++c) {
            const glm::vec3 corner(c & 1 ? b.max.x : b.min.x, c & 2 ? b.max.y : b.min.y, c & 4 ? b.max.z : b.min.z);
            high = std::max(high, (world[0] * glm::vec4(corner, 1.0f)).y);
        }
        return high;
    };
    const float standing = top();
    // The box reaches 0.9 + 0.9 = 1.8 when upright; the slack leaves room for the walk's own
    // movement.
    EXPECT_GT(standing, 1.7f);
    animator.setInteger("Health", 0);
    // The parameter is acted on when the animator next updates, so a frame passes before the time
    // of death is noted.
    frames(1);
    const double died = now();
    // Takes seconds since death and runs only what is left: at(1.2) after at(0.5) advances 0.7 s.
    // Calls must go forward in time, so the samples are taken in order before anything is
    // compared.
    auto at = [&](double seconds) {
        run(static_cast<float>(died + seconds - now()));
        return top();
    };
    const float falling = at(0.5);
    // At 1.2 s the 1.6 s "Dead" state is three quarters through, and the fall must already be
    // complete.
    const float lying = at(1.2);
    const float stillLying = at(2.5);
    const float sinking = at(3.5);
    const float sunk = at(4.6);
    EXPECT_LT(falling, standing - 0.1f) << "the fall has begun";
    EXPECT_GT(falling, lying + 0.1f) << "and goes on";
    EXPECT_LT(lying, 0.7f) << "down on the ground";
    EXPECT_NEAR(stillLying, lying, 1e-4f) << "it lies still until it sinks";
    EXPECT_LT(sinking, lying - 0.1f) << "then it sinks";
    EXPECT_LT(sunk, 0.0f) << "wholly below the floor before the pool takes it back (5 s)";
    // An empty log shows that the model was found and nothing was reported along the way.
    EXPECT_EQ(logText(), "");
}

TEST_F(ModelRigTest, AnUnknownModelIsLoggedOnceAgainstTheObjectAndNothingIsPosed) {
    GameObject& o = make("Lost");
    ModelRig& rig = o.addComponent<ModelRig>();
    rig.models = {"Nowhere"};
    // Starts with three matrices, so the empty result proves that stale ones are cleared and not
    // merely left unwritten.
    std::vector<glm::mat4> world(3);
    rig.partMatrices(now(), world);
    // The second call repeats the failed lookup, to show that it adds no further log entry.
    rig.partMatrices(now(), world);
    EXPECT_TRUE(world.empty());
    const std::string log = logText();
    EXPECT_NE(log.find("Lost"), std::string::npos) << log;
    EXPECT_NE(log.find("Nowhere"), std::string::npos) << log;
    // Searches again from one past the first match; finding nothing means the name occurs once.
    EXPECT_EQ(log.find("Nowhere", log.find("Nowhere") + 1), std::string::npos) << "logged once: " << log;
}

}  // namespace

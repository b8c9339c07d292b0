// The synthesised sounds: every shipped recipe makes a usable clip, the samples are the ones the game has
// always had, installing honours the lengths the level data gives, and a malformed recipe is refused
// with the word at fault.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioTypes.h"
#include "engine/audio/SoundBank.h"
#include "engine/audio/SoundRecipe.h"
#include "engine/core/TypeInfo.h"
#include "engine/data/AssetRegistry.h"
#include "engine/data/DataTypes.h"
#include "tests/support/Content.h"
#include "tests/support/TempFolder.h"

using namespace engine;

namespace {

// Checks the sounds from recipe text to finished samples, at two levels. The fixture's tests put a
// sounds file in a temporary content root, let the registry read it and have the bank bake the
// clips in place. They then compare each clip with a fresh synthesis of its own recipe, or with
// stored hashes. The remaining tests drive the recipe parser and synthesiser directly, with no
// registry or files. Sample comparisons are mostly exact, so synthesis has to be deterministic
// down to the last bit.
class SoundBankTest : public ::testing::Test {
protected:
    // Runs once before the fixture's first test. The type registry is global, so one registration
    // serves every test here, and it has to come before a registry reads clips by type name.
    static void SetUpTestSuite() {
        registerDataTypes(TypeRegistry::global());
        registerAudioTypes(TypeRegistry::global());
    }

    /// The shipped clips, baked, by name. Their file alone, since the other asset files need types this
    /// test does not have.
    std::map<std::string, AudioClip*> shipped() {
        // copy_file does not create parent folders, so the folder comes first; the file must also
        // be in place before the bank asks the registry for clips.
        std::filesystem::create_directories(content / "assets");
        std::filesystem::copy_file(testsupport::shippedContent() / "assets" / "sounds.json", content / "assets" / "sounds.json");
        assets.setContentRoot(content.path());
        baked = SoundBank::install(assets);
        std::map<std::string, AudioClip*> clips;
        // The cast relies on the registry having filtered by type. Clips sharing a name would
        // collapse into one entry, which the size check in the first test would show.
        for (Asset* a : assets.all(typeOf<AudioClip>())) clips[a->name()] = static_cast<AudioClip*>(a);
        return clips;
    }

    // Parses the recipe text again instead of reusing anything install made, so the result is
    // independent evidence. The check is an EXPECT because the fatal ASSERT form cannot be used in
    // a function that returns a value.
    static std::vector<float> synthesise(const AudioClip& clip, double seconds, int rate) {
        SoundRecipe recipe;
        std::string error;
        EXPECT_TRUE(recipe.parse(clip.recipe, error)) << error;
        return recipe.synthesise(seconds, rate);
    }

    // GoogleTest builds a new fixture object for each test, so the folder, registry and count
    // start fresh. The folder is declared before the registry and therefore outlives it.
    testsupport::TempFolder content{"horde-sounds"};
    AssetRegistry assets;
    int baked = 0;
};

// Hashes the bit patterns of the samples, so even 0.0 and -0.0 differ. Shifting takes the low byte
// first whatever the machine's byte order, and the unsigned multiply wraps by design. The
// fixture's stored hashes depend on both constants and on this order.
std::uint64_t fnv1a(const std::vector<float>& samples) {
    std::uint64_t h = 1469598103934665603ull;
    for (float f : samples) {
        std::uint32_t bits = 0;
        std::memcpy(&bits, &f, sizeof bits);
        for (int i = 0; i < 4; ++i) {
            h ^= (bits >> (8 * i)) & 0xffu;
            h *= 1099511628211ull;
        }
    }
    return h;
}

TEST_F(SoundBankTest, EveryShippedRecipeMakesAClipThatPeaksAndEndsInSilence) {
    const auto clips = shipped();
    ASSERT_EQ(clips.size(), 16u);
    EXPECT_EQ(baked, 16);
    std::set<std::vector<float>> distinct;
    for (const auto& [name, clip] : clips) {
        SCOPED_TRACE(name);
        ASSERT_GT(clip->length, 0.0f);
        const std::vector<float>& pcm = clip->samples;
        EXPECT_EQ(clip->sampleRate, SoundBank::kRate);
        float peak = 0.0f;
        double energy = 0.0;
        for (float s : pcm) {
            // Fatal, because a NaN would slip through the peak and break the ordering that the set
            // of sample vectors relies on.
            ASSERT_TRUE(std::isfinite(s));
            peak = std::max(peak, std::fabs(s));
            energy += static_cast<double>(s) * s;
        }
        ASSERT_FALSE(pcm.empty());
        EXPECT_NEAR(peak, 0.8f, 1e-4f) << "normalised, with headroom for several at once";
        // Root mean square: a single 0.8 sample in 22050 silent ones gives about 0.8 / 148.5 =
        // 0.005 and fails.
        EXPECT_GT(std::sqrt(energy / static_cast<double>(pcm.size())), 0.01) << "audible, not a lone click";
        EXPECT_EQ(pcm.back(), 0.0f) << "fades out, so it does not click when it stops";
        EXPECT_EQ(pcm, synthesise(*clip, clip->length, SoundBank::kRate)) << "deterministic";
        distinct.insert(pcm);
    }
    EXPECT_EQ(distinct.size(), clips.size()) << "every sound is its own";
}

// The fixture was taken from the sounds as they were made before their recipes became data.
TEST_F(SoundBankTest, SamplesAreTheOnesTheGameHasAlwaysHad) {
    const auto clips = shipped();
    std::ifstream in(std::string(HORDE_TEST_FIXTURES) + "/sound_samples.txt");
    ASSERT_TRUE(in) << "fixture missing";
    int cases = 0;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream row(line);
        std::string name, hash;
        double seconds = 0.0;
        int rate = 0;
        std::size_t count = 0;
        row >> name >> seconds >> rate >> count >> hash;
        SCOPED_TRACE(line);
        // Checked first, since at() would throw on an unknown name and hide which row was wrong.
        ASSERT_EQ(clips.count(name), 1u);
        const AudioClip& clip = *clips.at(name);
        // A row with 0 seconds stands for the clip's own length.
        const std::vector<float> pcm = synthesise(clip, seconds > 0.0 ? seconds : clip.length, rate);
        EXPECT_EQ(pcm.size(), count);
        EXPECT_EQ(fnv1a(pcm), std::stoull(hash, nullptr, 16));
        if (seconds == 0.0 && rate == SoundBank::kRate) {
            EXPECT_EQ(clip.samples, pcm) << "what install gave";
        }
        ++cases;
    }
    // Guards against a truncated fixture, whose loop would otherwise pass with few or no rows
    // compared.
    EXPECT_EQ(cases, 14);
}

TEST_F(SoundBankTest, LengthsAndRatesAsAsked) {
    SoundRecipe recipe;
    std::string error;
    ASSERT_TRUE(recipe.parse("(* (sine 440) (decay 0.1))", error)) << error;
    struct Case { double seconds; int rate; std::size_t samples; };
    // Samples are seconds times rate: 0.5 x 44100 = 22050. A tiny positive length still gives one
    // sample (1e-6 x 8000 = 0.008), while a zero or negative length, or a zero rate, gives none.
    const Case cases[] = {{0.5, 44100, 22050}, {0.1, 22050, 2205}, {0.25, 8000, 2000}, {1e-6, 8000, 1},
                          {0.0, 44100, 0},     {-1.0, 8000, 0},    {0.1, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.seconds << " s at " << c.rate);
        EXPECT_EQ(recipe.synthesise(c.seconds, c.rate).size(), c.samples);
    }
    EXPECT_TRUE(SoundRecipe().synthesise(0.1, 44100).empty()) << "nothing parsed";
}

TEST_F(SoundBankTest, InstallBakesTheRecipesForTheLevelDataLengths) {
    std::filesystem::create_directories(content / "assets");
    // The stream is a temporary, closed and flushed at the end of this statement, before the
    // registry reads the file.
    std::ofstream(content / "assets" / "sounds.json")
        << R"json({"assets": [{"type": "AudioClip", "name": "PistolShot", "fields": {"length": 0.5, "recipe": "(noise 3)"}},
                          {"type": "AudioClip", "name": "Broken", "fields": {"length": 0.5, "recipe": "(noise"}},
                          {"type": "AudioClip", "name": "Music", "fields": {"length": 3.0}}]})json";
    assets.setContentRoot(content.path());
    AudioClip* shot = assets.get<AudioClip>("PistolShot");
    ASSERT_NE(shot, nullptr);

    EXPECT_EQ(SoundBank::install(assets), 1) << "the one clip with a good recipe";
    EXPECT_EQ(assets.get<AudioClip>("PistolShot"), shot) << "the data's clip object is kept: scenes point at it";
    EXPECT_EQ(shot->samples.size(), 22050u) << "the level data's length";
    EXPECT_EQ(shot->sampleRate, 44100);
    EXPECT_NEAR(shot->duration(), 0.5f, 1e-6f);
    EXPECT_TRUE(assets.get<AudioClip>("Broken")->samples.empty()) << "a malformed recipe leaves the clip silent";
    EXPECT_TRUE(assets.get<AudioClip>("Music")->samples.empty()) << "a clip with no recipe is left alone";

    // A copy, because the second install works on the same clip object.
    const std::vector<float> first = shot->samples;
    EXPECT_EQ(SoundBank::install(assets), 1);
    EXPECT_EQ(shot->samples, first) << "a second install gives the same samples";
}

TEST(SoundRecipe, MalformedRecipesNameTheWordAtFault) {
    struct Case { const char* recipe; const char* says; };
    const Case cases[] = {
        {"", "ends where a value is due"},
        {"(sine 440", "sine is not closed"},
        {"(sine 440))", "\")\" after the end"},
        {"(hum 440)", "unknown operation \"hum\""},
        {"(sine)", "sine takes 1 values, not 0"},
        {"(glide 1 2)", "glide takes 3 values, not 2"},
        {"(* (sine 440) loud)", "unknown word \"loud\""},
        {"(noise 1.5)", "noise needs a whole seed"},
        {"(pick 1 2)", "pick outside steps"},
        {"(* step 2)", "step outside steps"},
        {"(steps 0 (sine 440))", "steps needs a count from 1 to 64, not \"0\""},
        {"(let t (noise 1) t)", "let needs a name, not \"t\""},
        {"(let n (noise 1) m)", "unknown word \"m\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.recipe);
        SoundRecipe recipe;
        std::string error;
        EXPECT_FALSE(recipe.parse(c.recipe, error));
        // Searches within the message, so its wording around the fault may change freely.
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
    }
}

TEST(SoundRecipe, TermsThatHaveNotBegunAreLeftOutAndStepsPickTheirValues) {
    SoundRecipe recipe;
    std::string error;
    // One step's constant level a step: 0.8 x (1, 0.5) after normalising, then the 4 ms fade.
    ASSERT_TRUE(recipe.parse("(steps 2 (pick 1 0.5))", error)) << error;
    // At 100 samples a second the index is the time in hundredths: sample 10 lies in the first
    // half-second step, sample 60 in the second.
    const std::vector<float> steps = recipe.synthesise(1.0, 100);
    ASSERT_EQ(steps.size(), 100u);
    EXPECT_FLOAT_EQ(steps[10], 0.8f);
    EXPECT_FLOAT_EQ(steps[60], 0.4f);
    // Silence until 0.5 s, then a level of 1.
    ASSERT_TRUE(recipe.parse("(+ (after 0.5 1))", error)) << error;
    // Parsing into the same object replaces the steps recipe. The peak of 1 is scaled to 0.8, and
    // sample 10, at 0.1 s, is still exactly zero.
    const std::vector<float> late = recipe.synthesise(1.0, 100);
    EXPECT_EQ(late[10], 0.0f);
    EXPECT_FLOAT_EQ(late[60], 0.8f);
}

}  // namespace

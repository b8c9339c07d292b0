// The synthesised sounds: every recipe makes a usable clip, and installing them honours the lengths the
// level data gives while adding the clips it does not define.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include <unistd.h>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioTypes.h"
#include "engine/audio/SoundBank.h"
#include "engine/data/AssetRegistry.h"
#include "engine/data/DataTypes.h"
#include "engine/core/TypeInfo.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

// Checks the synthesised samples by measuring them, then the handling of lengths and rates, then
// the installation of the sounds into an asset registry. The first two tests need nothing but the
// recipe names. The last one writes a small content folder, lets a registry read it and installs
// on top, so it depends on order: types registered, file written, root set, and the existing clip
// fetched before install so that its address can be compared afterwards.
TEST(SoundBank, EveryRecipeMakesAClipThatPeaksAndEndsInSilence) {
    ASSERT_EQ(SoundBank::names().size(), 10u);
    // Holds whole sample vectors, so two recipes with identical output would collapse into one
    // entry and leave the set smaller than the list of names.
    std::set<std::vector<float>> distinct;
    for (const std::string& name : SoundBank::names()) {
        SCOPED_TRACE(name);
        const float length = SoundBank::defaultLength(name);
        ASSERT_GT(length, 0.0f);
        const std::vector<float> pcm = SoundBank::synthesise(name);
        ASSERT_EQ(pcm.size(), static_cast<std::size_t>(std::lround(length * 44100.0)));
        float peak = 0.0f;
        double energy = 0.0;
        for (float s : pcm) {
            ASSERT_TRUE(std::isfinite(s));
            peak = std::max(peak, std::fabs(s));
            // Summed for the root mean square below. A single sample of 0.8 in a clip of 22050
            // would give 0.8 / 148.5, about 0.005, and fail the 0.01 limit although its peak is
            // right.
            energy += static_cast<double>(s) * s;
        }
        EXPECT_NEAR(peak, 0.8f, 1e-4f) << "normalised, with headroom for several at once";
        EXPECT_GT(std::sqrt(energy / pcm.size()), 0.01) << "audible, not a lone click";
        EXPECT_EQ(pcm.back(), 0.0f) << "fades out, so it does not click when it stops";
        EXPECT_EQ(pcm, SoundBank::synthesise(name)) << "deterministic";
        distinct.insert(pcm);
    }
    EXPECT_EQ(distinct.size(), SoundBank::names().size()) << "every sound is its own";
}

TEST(SoundBank, LengthsAndRatesAsAsked) {
    struct Case { float seconds; int rate; std::size_t samples; };
    // A length of zero or less falls back to the recipe's default: 11025 samples at 44100 and 2000
    // at 8000 are both 0.25 s.
    const Case cases[] = {{0.5f, 44100, 22050}, {0.1f, 22050, 2205}, {0.0f, 44100, 11025}, {-1.0f, 8000, 2000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.seconds << " s at " << c.rate);
        EXPECT_EQ(SoundBank::synthesise("PistolShot", c.seconds, c.rate).size(), c.samples);
    }
    // An unknown name or a rate of zero gives an empty result or a zero length, with no exception
    // to catch.
    EXPECT_TRUE(SoundBank::synthesise("NoSuchSound").empty());
    EXPECT_TRUE(SoundBank::synthesise("PistolShot", 0.1f, 0).empty());
    EXPECT_EQ(SoundBank::defaultLength("NoSuchSound"), 0.0f);
}

TEST(SoundBank, InstallFillsTheLevelDataClipsAndAddsTheMissingOnes) {
    // The registry makes objects from the type names in the JSON, so the types have to be known
    // before it loads the file.
    registerDataTypes(TypeRegistry::global());
    registerAudioTypes(TypeRegistry::global());
    // The process id keeps test runs going on at the same time out of each other's folder.
    const fs::path root = fs::temp_directory_path() / ("horde_soundbank_" + std::to_string(getpid()));
    fs::create_directories(root / "assets");
    // The stream is a temporary: it is flushed and closed at the end of this statement, so the
    // file is complete before the registry reads it.
    std::ofstream(root / "assets" / "sounds.json")
        << R"({"assets": [{"type": "AudioClip", "name": "PistolShot", "fields": {"length": 0.5}},
                          {"type": "AudioClip", "name": "Music", "fields": {"length": 3.0}}]})";
    {
        // The inner block ends the registry's life, and that of the clips it hands out, before the
        // folder is removed.
        AssetRegistry assets;
        assets.setContentRoot(root);
        AudioClip* shot = assets.get<AudioClip>("PistolShot");
        ASSERT_NE(shot, nullptr);

        EXPECT_EQ(SoundBank::install(assets), 9) << "all but the one the data defines";
        EXPECT_EQ(assets.get<AudioClip>("PistolShot"), shot) << "the data's clip object is kept: scenes point at it";
        // 0.5 s x 44100 is 22050 samples; the recipe's own default would have given 11025.
        EXPECT_EQ(shot->samples.size(), 22050u) << "the level data's length wins";
        EXPECT_NEAR(shot->duration(), 0.5f, 1e-6f);
        for (const std::string& name : SoundBank::names()) {
            SCOPED_TRACE(name);
            const AudioClip* clip = assets.get<AudioClip>(name);
            ASSERT_NE(clip, nullptr);
            EXPECT_FALSE(clip->samples.empty());
            EXPECT_EQ(clip->sampleRate, 44100);
        }
        // The clip holds a whole number of samples, so its duration can differ from the default
        // length by up to half a sample.
        EXPECT_NEAR(assets.get<AudioClip>("UiClick")->duration(), SoundBank::defaultLength("UiClick"), 1e-4f);
        EXPECT_TRUE(assets.get<AudioClip>("Music")->samples.empty()) << "a clip with no recipe is left alone";

        EXPECT_EQ(SoundBank::install(assets), 0) << "a second install adds nothing";
        EXPECT_EQ(shot->samples.size(), 22050u);
    }
    fs::remove_all(root);
}

}  // namespace

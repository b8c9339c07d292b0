// The sounds of a fight's busiest moment mixed as the device mixes them, written out as a WAV file for an
// ear to check: at the game's mix level the loudest moment stays below the clipping level.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioTypes.h"
#include "engine/audio/SdlAudioBackend.h"
#include "engine/audio/SoundBank.h"
#include "engine/core/TypeInfo.h"
#include "engine/data/AssetRegistry.h"
#include "engine/data/DataTypes.h"
#include "apps/horde/DesktopGame.h"
#include "tests/support/Content.h"
#include "tests/support/TempFolder.h"

using namespace engine;

namespace {

/// 16-bit mono PCM.
void writeWav(const std::filesystem::path& file, const std::vector<float>& samples, int rate) {
    std::ofstream out(file, std::ios::binary);
    auto u32 = [&](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    const auto bytes = static_cast<std::uint32_t>(samples.size() * 2);
    out.write("RIFF", 4); u32(36 + bytes); out.write("WAVE", 4);
    out.write("fmt ", 4); u32(16); u16(1); u16(1); u32(static_cast<std::uint32_t>(rate));
    u32(static_cast<std::uint32_t>(rate) * 2); u16(2); u16(16);
    out.write("data", 4); u32(bytes);
    for (float s : samples) {
        const auto v = static_cast<std::int16_t>(std::lround(std::clamp(s, -1.0f, 1.0f) * 32767.0f));
        out.write(reinterpret_cast<const char*>(&v), 2);
    }
}

TEST(FightMix, TheBusiestMomentOfAFightStaysBelowClipping) {
    registerDataTypes(TypeRegistry::global());
    registerAudioTypes(TypeRegistry::global());
    testsupport::TempFolder content{"horde-fight-mix"};
    std::filesystem::create_directories(content / "assets");
    std::filesystem::copy_file(testsupport::shippedContent() / "assets" / "sounds.json", content / "assets" / "sounds.json");
    AssetRegistry assets;
    assets.setContentRoot(content.path());
    ASSERT_GT(SoundBank::install(assets), 0);

    // A rocket leaves and lands in the crowd while the scatter gun fires again, its debris rattles, two
    // zombies are hit and three die, one strikes the character, a pickup drops and another is collected:
    // each sound at its start [s] and at the level the game plays it (one-shots of the effects below 1).
    struct Cue { const char* clip; float at; float volume = 1.0f; };
    const Cue cues[] = {{"PistolShot", 0.0f}, {"ShotgunBlast", 0.0f, 0.5f}, {"RocketLaunch", 0.0f, 0.5f},
                        {"ExplosionBoom", 0.02f}, {"DebrisRattle", 0.02f, 0.5f}, {"ZombieHit", 0.03f, 0.6f},
                        {"ZombieHit", 0.04f, 0.6f}, {"ZombieDeath", 0.05f}, {"ZombieDeath", 0.09f},
                        {"PickupAppear", 0.09f, 0.35f}, {"PlayerHurt", 0.1f}, {"ZombieDeath", 0.12f},
                        {"PistolShot", 0.15f}, {"UziShot", 0.15f, 0.5f}, {"PickupCollect", 0.2f},
                        {"WeaponSwitch", 0.25f}};
    SdlAudioBackend mixer;
    mixer.setMixLevel(DesktopGame::kMixLevel);   // as the game plays it
    constexpr int kRate = SdlAudioBackend::kSampleRate;
    constexpr int kBlock = 256;
    std::vector<float> mix;
    mix.reserve(kRate * 2);
    std::size_t next = 0;
    std::vector<float> block(kBlock);
    while (mix.size() < static_cast<std::size_t>(kRate) * 2) {
        const float now = static_cast<float>(mix.size()) / kRate;
        for (; next < std::size(cues) && cues[next].at <= now; ++next) {
            const AudioClip* clip = assets.get<AudioClip>(cues[next].clip);
            ASSERT_NE(clip, nullptr) << cues[next].clip;
            ASSERT_FALSE(clip->samples.empty()) << cues[next].clip;
            mixer.playOneShot(*clip, {}, cues[next].volume);
        }
        mixer.mix(block.data(), kBlock);
        mix.insert(mix.end(), block.begin(), block.end());
    }
    const std::filesystem::path wav = content / "fight-mix.wav";
    writeWav(wav, mix, kRate);
    EXPECT_EQ(std::filesystem::file_size(wav), 44u + mix.size() * 2);

    float peak = 0.0f;
    for (float s : mix) peak = std::max(peak, std::abs(s));
    RecordProperty("peak", std::to_string(peak));
    EXPECT_GT(peak, 0.2f) << "the fight is heard";
    EXPECT_LT(peak, 0.98f) << "the mix reaches the clipping level";
}

}  // namespace

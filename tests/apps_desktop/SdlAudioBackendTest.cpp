// The SDL sound backend's mixer, driven by hand (no device), and once through SDL's dummy device to
// show that the device's callback really runs it.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/SdlAudioBackend.h"

using namespace engine;

namespace {

// Drives the mixer frame by frame and compares its output with values worked out by hand. Most
// tests construct the backend directly, so sound advances only when they call mix, and the checks
// made between calls see an exact position. Voices started by play are followed by their id
// through isPlaying, while one-shots carry no id and show up only in soundingCount. The last test
// goes through open instead, where a device thread does the mixing and the test can only wait for
// the voice to end. Constant clips serve for checking levels, ramps for checking which sample is
// being read.
AudioClip constantClip(float value, int samples, int rate = SdlAudioBackend::kSampleRate) {
    AudioClip c;
    c.setName("constant");
    c.setSamples(std::vector<float>(static_cast<std::size_t>(samples), value), rate);
    return c;
}

// The buffer starts at 99, far outside the range of a mix, so a frame that mix left unwritten
// would fail the caller's comparison. Silence therefore has to be written as zeros, not skipped.
std::vector<float> mix(SdlAudioBackend& b, int frames) {
    std::vector<float> out(static_cast<std::size_t>(frames), 99.0f);
    b.mix(out.data(), frames);
    return out;
}

TEST(SdlAudioMixer, VolumesScaleAndVoicesSum) {
    const AudioClip clip = constantClip(0.5f, 1000);
    struct Case { float voice; float global; int voices; float expected; };
    // The expected value is 0.5 x voice x global x voices, with each volume first cut to 1 and the
    // sum cut to 1 at the end. Three full voices add up to 1.5 and come out as 1.0, while 0.5 x
    // 0.5 x 0.5 gives 0.125.
    const Case cases[] = {
        {1.0f, 1.0f, 1, 0.5f},
        {0.5f, 1.0f, 1, 0.25f},
        {0.5f, 0.5f, 1, 0.125f},
        {1.0f, 0.0f, 1, 0.0f},
        {1.0f, 1.0f, 2, 1.0f},
        {1.0f, 1.0f, 3, 1.0f},     // clipped, not wrapped
        {2.0f, 1.0f, 1, 0.5f},     // volumes are cut to [0, 1]
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.voice << " x " << c.global << " x " << c.voices);
        SdlAudioBackend b;
        b.setGlobalVolume(c.global);
        // The ids must differ for the voices to add up: playing an id that is already sounding
        // restarts it instead of adding a second voice.
        for (int v = 0; v < c.voices; ++v) b.play(static_cast<VoiceId>(v + 1), clip, c.voice, false, {});
        const auto out = mix(b, 64);
        for (float s : out) ASSERT_FLOAT_EQ(s, c.expected);
    }
}

TEST(SdlAudioMixer, TheMixLevelScalesEverythingUnderTheGlobalVolume) {
    const AudioClip clip = constantClip(0.5f, 1000);
    SdlAudioBackend b;
    EXPECT_EQ(b.mixLevel(), 1.0f);
    b.setMixLevel(0.4f);
    b.setGlobalVolume(0.5f);
    // The levels have to be applied before the sum is clipped. Three voices of 0.5 make 1.5, and
    // 1.5 x 0.5 x 0.4 is 0.3; clipping to 1 first would give 0.2.
    for (int v = 0; v < 3; ++v) b.play(static_cast<VoiceId>(v + 1), clip, 1.0f, false, {});
    for (float s : mix(b, 64)) ASSERT_FLOAT_EQ(s, 0.3f) << "three voices of 0.5, at 0.5 x 0.4: no clipping";
    b.setMixLevel(7.0f);
    EXPECT_EQ(b.mixLevel(), 1.0f) << "cut to [0, 1] like the volumes";
}

TEST(SdlAudioMixer, AVoiceEndsWithItsClipAndSilenceFollows) {
    SdlAudioBackend b;
    const AudioClip clip = constantClip(0.25f, 100);
    b.play(7, clip, 1.0f, false, {});
    EXPECT_TRUE(b.isPlaying(7));
    // Mixing past the end of the 100 samples puts the boundary inside one call: frame 99 is the
    // last sample and frame 100 the first silent one. The voice must be gone afterwards without a
    // stop.
    const auto out = mix(b, 150);
    EXPECT_FLOAT_EQ(out[99], 0.25f);
    EXPECT_FLOAT_EQ(out[100], 0.0f);
    EXPECT_FLOAT_EQ(out[149], 0.0f);
    EXPECT_FALSE(b.isPlaying(7));
    EXPECT_EQ(b.soundingCount(), 0);
}

TEST(SdlAudioMixer, LoopingWrapsAndStopEndsIt) {
    SdlAudioBackend b;
    AudioClip ramp;
    ramp.setSamples({0.0f, 0.1f, 0.2f, 0.3f}, SdlAudioBackend::kSampleRate);
    b.play(3, ramp, 1.0f, true, {});
    // Ten frames over four samples wrap twice within one call, at frames 4 and 8, and leave the
    // voice in the middle of its third pass.
    const auto out = mix(b, 10);
    const float expected[10] = {0.0f, 0.1f, 0.2f, 0.3f, 0.0f, 0.1f, 0.2f, 0.3f, 0.0f, 0.1f};
    for (int i = 0; i < 10; ++i) EXPECT_NEAR(out[static_cast<std::size_t>(i)], expected[i], 1e-6f) << i;
    EXPECT_TRUE(b.isPlaying(3));
    b.stop(3);
    EXPECT_FALSE(b.isPlaying(3));
    for (float s : mix(b, 8)) EXPECT_EQ(s, 0.0f);
}

TEST(SdlAudioMixer, PlayingAVoiceAgainRestartsItInItsSlot) {
    SdlAudioBackend b;
    AudioClip ramp;
    // Four different values show where the voice is reading. After two frames, carrying on would
    // give 0.3 and 0.4, and a second voice on top of the first would give 0.4 and 0.6; only a
    // restart gives 0.1 and 0.2.
    ramp.setSamples({0.1f, 0.2f, 0.3f, 0.4f}, SdlAudioBackend::kSampleRate);
    b.play(1, ramp, 1.0f, false, {});
    mix(b, 2);
    b.play(1, ramp, 1.0f, false, {});   // the hurt sound restarted by a second hit
    EXPECT_EQ(b.soundingCount(), 1);
    const auto out = mix(b, 2);
    EXPECT_NEAR(out[0], 0.1f, 1e-6f);
    EXPECT_NEAR(out[1], 0.2f, 1e-6f);
}

TEST(SdlAudioMixer, SlowerClipsAreResampled) {
    SdlAudioBackend b;
    AudioClip ramp;
    // At half the output rate each sample covers two frames, and the odd frames lie midway between
    // neighbours: frame 1 is (0.0 + 0.4) / 2 = 0.2. The last sample has no neighbour to blend
    // with, so frame 5 holds 0.8, and silence starts at frame 6.
    ramp.setSamples({0.0f, 0.4f, 0.8f}, SdlAudioBackend::kSampleRate / 2);
    b.playOneShot(ramp, {}, 1.0f);
    const auto out = mix(b, 8);
    const float expected[8] = {0.0f, 0.2f, 0.4f, 0.6f, 0.8f, 0.8f, 0.0f, 0.0f};
    for (int i = 0; i < 8; ++i) EXPECT_NEAR(out[static_cast<std::size_t>(i)], expected[i], 1e-6f) << i;
}

TEST(SdlAudioMixer, AClipWithOnlyALengthSoundsSilentlyForThatLong) {
    SdlAudioBackend b;
    AudioClip data;   // as the level data gives clips: a length, no samples
    data.length = 100.0f / SdlAudioBackend::kSampleRate;
    b.play(5, data, 1.0f, false, {});
    EXPECT_TRUE(b.isPlaying(5));
    // The length comes to 100 frames, so 99 leave the voice alive and one more ends it.
    for (float s : mix(b, 99)) EXPECT_EQ(s, 0.0f);
    EXPECT_TRUE(b.isPlaying(5));
    mix(b, 1);
    EXPECT_FALSE(b.isPlaying(5));
    AudioClip empty;
    // Looping is asked for on purpose: with neither samples nor a length there is nothing to
    // repeat, and the voice must still end.
    b.play(6, empty, 1.0f, true, {});
    EXPECT_FALSE(b.isPlaying(6)) << "nothing to play ends at once";
}

TEST(SdlAudioMixer, AFullTableGivesUpItsOldestOneShotFirst) {
    SdlAudioBackend b;
    const AudioClip clip = constantClip(0.001f, 10000);
    b.play(1, clip, 1.0f, true, {});   // a looping source is game state: never the one dropped first
    // No frames are mixed in this test, so no voice runs out by itself. The looping voice holds
    // one slot, which leaves kVoices - 1 for kVoices + 10 one-shots: eleven of them cannot stay.
    for (int i = 0; i < SdlAudioBackend::kVoices + 10; ++i) b.playOneShot(clip, {}, 1.0f);
    EXPECT_EQ(b.soundingCount(), SdlAudioBackend::kVoices);
    EXPECT_TRUE(b.isPlaying(1));
    b.play(2, clip, 1.0f, false, {});
    EXPECT_TRUE(b.isPlaying(1));
    EXPECT_TRUE(b.isPlaying(2));
    EXPECT_EQ(b.soundingCount(), SdlAudioBackend::kVoices);
}

TEST(SdlAudioMixer, VoiceVolumeChangesWhileSounding) {
    SdlAudioBackend b;
    const AudioClip clip = constantClip(0.5f, 1000);
    b.play(9, clip, 1.0f, false, {});
    EXPECT_FLOAT_EQ(mix(b, 4)[3], 0.5f);
    b.setVoiceVolume(9, 0.2f);
    // The new volume holds from the first frame of the next mix: 0.5 x 0.2 is 0.1, with no glide
    // from the old level.
    EXPECT_FLOAT_EQ(mix(b, 4)[0], 0.1f);
    b.setVoiceVolume(42, 1.0f);   // an unknown voice is no fault
}

TEST(SdlAudioDevice, TheDeviceCallbackPlaysVoicesThrough) {
    // This must come before open, since SDL reads the variable when it starts its audio. The final
    // 0 keeps a driver that the environment has already chosen.
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    std::string error;
    auto b = SdlAudioBackend::open(error);
    ASSERT_TRUE(b) << error;
    EXPECT_TRUE(b->hasDevice());
    const AudioClip clip = constantClip(0.5f, SdlAudioBackend::kSampleRate / 50);   // 20 ms
    b->play(1, clip, 1.0f, false, {});
    // Only the device's own thread can end the voice; wait for it generously.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The deadline turns a callback that never runs into a failed check instead of a test that
    // hangs.
    while (b->isPlaying(1) && std::chrono::steady_clock::now() < giveUp) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_FALSE(b->isPlaying(1)) << "the device never mixed the voice";
}

}  // namespace

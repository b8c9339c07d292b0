/*
 * Plays clips through whole engine frames and reads the outcome from the source, the null backend
 * and the log. Most cases first call make, which builds a scene and fills the shared object and
 * source pointers, then play, advance frames and compare with the fixture clip's hand-set length
 * of one second. The one-shot and global volume cases skip the scene and use the static audio
 * calls. The last case checks a clip alone, without an engine.
 */
#include <gtest/gtest.h>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/NullAudioBackend.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/data/AssetRegistry.h"
#include "tests/support/EngineTest.h"

using namespace engine;

namespace {

// A quarter second is exact in binary, so four frames add up to exactly the 1 s clip and positions
// compare without drift.
constexpr float kFrame = 0.25f;

class AudioFixture : public testsupport::EngineTest {
protected:
    AudioFixture() : EngineTest(kFrame) {}

    AudioClip* clip = nullptr;
    GameObject* object = nullptr;
    AudioSource* source = nullptr;

    void SetUp() override {
        EngineTest::SetUp();
        auto c = std::make_unique<AudioClip>();
        c->setName("Hurt");
        c->length = 1.0f;
        clip = static_cast<AudioClip*>(&AssetRegistry::of(engine).add(std::move(c)));
    }
    /// One object with a source of `clip`; plays at load when `playOnAwake`.
    void make(bool playOnAwake) {
        load([this, playOnAwake](Scene& s) {
            object = s.createObject("Character");
            source = &object->addComponent<AudioSource>();
            source->clip = clip;
            source->playOnAwake = playOnAwake;
        }, "S");
    }
    // The cast is unchecked, so it holds only while the audio system runs on the null backend.
    NullAudioBackend& backend() { return static_cast<NullAudioBackend&>(AudioSystem::get().backend()); }
};

}  // namespace

TEST_F(AudioFixture, SourcePlaysUntilTheClipEndsOrItIsStopped) {
    make(false);
    engine.frame(kFrame);
    EXPECT_FALSE(source->isPlaying());
    source->play();
    EXPECT_TRUE(source->isPlaying());
    frames(3);   // 0.75 s of a 1 s clip
    EXPECT_TRUE(source->isPlaying());
    // The fourth frame brings the position to exactly 1 s, which already counts as ended.
    engine.frame(kFrame);
    EXPECT_FALSE(source->isPlaying());

    source->play();
    frames(2);
    source->play();   // a restart plays from the beginning again
    // 0.75 s since the restart; counted from the first play it would be 1.25 s, past the end.
    frames(3);
    EXPECT_TRUE(source->isPlaying());
    source->stop();
    EXPECT_FALSE(source->isPlaying());
}

TEST_F(AudioFixture, ClipsEndOnRealTimeWhileTheGameIsPaused) {
    make(false);
    // Scale 0 stops game time, so only unscaled frame time can carry the voice to its end on the
    // fourth frame.
    engine.time().setTimeScale(0.0f);
    source->play();
    frames(3);
    EXPECT_TRUE(source->isPlaying());
    engine.frame(kFrame);
    EXPECT_FALSE(source->isPlaying());
}

TEST_F(AudioFixture, LoopingSourcePlaysOnUntilStopped) {
    make(false);
    source->loop = true;
    source->play();
    frames(10);
    EXPECT_TRUE(source->isPlaying());
    // Ten frames are 2.5 s: two full laps and 0.5 s into the third.
    EXPECT_DOUBLE_EQ(backend().position(source->voice()), 0.5);
    source->stop();
    EXPECT_FALSE(source->isPlaying());
}

TEST_F(AudioFixture, PlayOnAwakeStartsAtEveryActivationAndSwitchingOffStops) {
    make(true);
    EXPECT_TRUE(source->isPlaying());
    frames(2);
    object->setActive(false);
    EXPECT_FALSE(source->isPlaying());
    object->setActive(true);
    EXPECT_TRUE(source->isPlaying());
    // Two frames before the switch and three after it make 1.25 s, so a voice that merely resumed
    // would have ended by now.
    frames(3);
    EXPECT_TRUE(source->isPlaying()) << "reactivation plays the clip from its start";
    source->setEnabled(false);
    EXPECT_FALSE(source->isPlaying());
}

TEST_F(AudioFixture, PlayIsRefusedWithoutClipOrWhileSwitchedOff) {
    make(false);
    engine.log().drain();
    source->clip = nullptr;
    source->play();
    EXPECT_FALSE(source->isPlaying());
    source->clip = clip;
    source->setEnabled(false);
    source->play();
    EXPECT_FALSE(source->isPlaying());
    const auto lines = engine.log().drain();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("Character has no clip"), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find("Character cannot play"), std::string::npos) << lines[1];
}

TEST_F(AudioFixture, VolumeChangeReachesThePlayingVoiceByTheEndOfTheFrame) {
    make(false);
    source->volume = 0.5f;
    source->play();
    EXPECT_FLOAT_EQ(backend().voiceVolume(source->voice()), 0.5f);
    // A plain field write: the voice picks it up when a frame runs, and 2.0 arrives there limited
    // to 1.0.
    source->volume = 2.0f;
    engine.frame(kFrame);
    EXPECT_FLOAT_EQ(backend().voiceVolume(source->voice()), 1.0f);
}

TEST_F(AudioFixture, OneShotAtAPointNeedsNoSource) {
    AudioSystem::playClipAtPoint(clip, {1.0f, 0.0f, -2.0f}, 0.8f);
    // The null clip is ignored, so the count below stays at one.
    AudioSystem::playClipAtPoint(nullptr, {0.0f, 0.0f, 0.0f});
    ASSERT_EQ(backend().oneShots().size(), 1u);
    const auto& shot = backend().oneShots()[0];
    EXPECT_EQ(shot.clip, "Hurt");
    EXPECT_EQ(shot.position, glm::vec3(1.0f, 0.0f, -2.0f));
    EXPECT_FLOAT_EQ(shot.volume, 0.8f);
}

TEST_F(AudioFixture, GlobalVolumeIsClampedAndStartsAtOneWithEveryEngine) {
    EXPECT_FLOAT_EQ(AudioListener::volume(), 1.0f);
    AudioListener::setVolume(0.5f);
    EXPECT_FLOAT_EQ(AudioListener::volume(), 0.5f);
    EXPECT_FLOAT_EQ(backend().globalVolume(), 0.5f);
    AudioListener::setVolume(3.0f);
    EXPECT_FLOAT_EQ(AudioListener::volume(), 1.0f);
    AudioListener::setVolume(-1.0f);
    EXPECT_FLOAT_EQ(AudioListener::volume(), 0.0f);
    {
        // The second engine starts at 1 although the first stands at 0; once it is gone the static
        // calls answer for the first again.
        Engine next;
        EXPECT_FLOAT_EQ(AudioListener::volume(), 1.0f);
    }
    EXPECT_FLOAT_EQ(AudioListener::volume(), 0.0f);
}

TEST(AudioClipLength, FollowsTheSamples) {
    AudioClip c;
    c.setSamples(std::vector<float>(22050, 0.0f), 44100);
    EXPECT_FLOAT_EQ(c.length, 0.5f);
    EXPECT_FLOAT_EQ(c.duration(), 0.5f);
    // With length at 0, duration falls back to the samples: 22050 / 44100 per second = 0.5 s.
    c.length = 0.0f;
    EXPECT_FLOAT_EQ(c.duration(), 0.5f) << "without a length the samples tell it";
}

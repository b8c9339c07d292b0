/*
 * Keeps a clip's samples, rate and length in step and lists the fields that level data can set.
 */
#include "engine/audio/AudioClip.h"

namespace engine {

void AudioClip::setSamples(std::vector<float> pcm, int rate) {
    samples = std::move(pcm);
    sampleRate = rate > 0 ? rate : 44100;
    // Divides in double and narrows last: 22050 samples at 44100 give 0.5 s.
    length = static_cast<float>(static_cast<double>(samples.size()) / sampleRate);
}

float AudioClip::duration() const {
    if (length > 0.0f) return length;
    if (sampleRate <= 0) return 0.0f;
    return static_cast<float>(static_cast<double>(samples.size()) / sampleRate);
}

void AudioClip::describe(Schema<AudioClip>& s) {
    s.inherit<Asset>();
    s.field("length", &AudioClip::length).field("sampleRate", &AudioClip::sampleRate).field("samples", &AudioClip::samples)
     .field("recipe", &AudioClip::recipe);
}

}  // namespace engine

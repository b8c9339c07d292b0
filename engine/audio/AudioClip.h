#pragma once
// A sound: its length, and optionally its samples (mono PCM floats in [-1, 1] at `sampleRate`) for
// backends that mix them, or the recipe they are made from (SoundBank bakes it). The null backend needs only the length. Owned by the asset registry.
#include <string>
#include <vector>

#include "engine/data/Asset.h"

namespace engine {

class AudioClip : public Asset {
    HORDE_TYPE(AudioClip)
public:
    float length = 0.0f;            ///< Duration [s, >= 0]; follows the samples when they are set.
    int sampleRate = 44100;         ///< [samples a second, > 0]
    std::vector<float> samples;     ///< Mono PCM [-1, 1]; may be empty.
    std::string recipe;             ///< How to make the samples (SoundRecipe.h); empty: none. Level data.

    /// Takes the samples and sets `length` from their count.
    void setSamples(std::vector<float> pcm, int rate);
    /// The clip's duration [s]: `length`, or the samples' duration when `length` is 0.
    float duration() const;

    static void describe(Schema<AudioClip>& s);
};

}  // namespace engine

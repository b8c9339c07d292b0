#pragma once
// The ears of the scene, usually on the camera: spatial backends hear from the first live listener.
// The global volume belongs to the current engine's audio system and starts at 1 with every run.
#include "engine/core/Component.h"

namespace engine {

class AudioListener : public Component {
    HORDE_TYPE(AudioListener)
public:
    ~AudioListener() override;

    /// The global volume of the current engine [0, 1].
    static float volume();
    /// Sets the global volume, clamped to [0, 1]; a NaN is ignored.
    static void setVolume(float v);

    static void describe(Schema<AudioListener>& s) { s.inherit<Component>(); }

protected:
    void onEnable() override;
    void onDisable() override;
};

}  // namespace engine

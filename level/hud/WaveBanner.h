#pragma once
#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"

class ZombieSpawner;
namespace engine { class Text; }

// A "WAVE n" banner across the arena as each wave starts: on the banner's own Text, faded in, held and
// faded out by its alpha (the object stays active, so it keeps watching the spawner found by the name
// "ZombiePool"). Runs on game time: a pause holds the banner where it is.
class WaveBanner : public engine::Behaviour {
    HORDE_TYPE(WaveBanner)
public:
    float showSeconds = 2.5f;   ///< Whole time on screen, fades included [s of game time, > 0].
    float fadeSeconds = 0.4f;   ///< Each fade [s of game time, >= 0, at most half of showSeconds].

    /// The wave the banner last announced [0 before the first].
    int announced() const { return announced_; }

    static void describe(engine::Schema<WaveBanner>& s);

protected:
    void onLoad() override;
    void update() override;

private:
    engine::Ref<ZombieSpawner> spawner_;   // found by name; reads null once its level is gone
    engine::Ref<engine::Text> text_;
    float alpha_ = 1.0f;        ///< The Text's alpha as the level data draws it.
    int announced_ = 0;
    float age_ = 0.0f;          ///< Since the banner went up [s]; past showSeconds: down.
};

#pragma once
#include <vector>

#include <glm/vec4.hpp>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"

namespace engine { class Image; class Text; }

// Shows the on-screen stick and buttons while a pointer (mouse or finger) was the last input and fades
// them out while the keyboard or a pad is in use, so that they do not cover the arena for a player who
// never touches them. Only the tint's alpha changes: the controls stay active and clickable, and a click
// on one brings them all back. The images and texts under `Controls` are gathered on load (play then
// allocates nothing) and their own alpha is the fully shown value. Fades on real time, so a paused game
// does not hold a half-shown control.
class OnScreenControlsFade : public engine::Behaviour {
    HORDE_TYPE(OnScreenControlsFade)
public:
    std::vector<engine::Ref<engine::GameObject>> Controls;   ///< Objects faded with everything under them. Level data.
    float fadeSeconds = 0.3f;                    ///< Time of a whole fade [s of real time, >= 0].

    /// How shown the controls are now [0 hidden .. 1 as the level data draws them].
    float shown() const { return shown_; }

    static void describe(engine::Schema<OnScreenControlsFade>& s);

protected:
    void onLoad() override;
    void update() override;

private:
    struct Tinted {
        glm::vec4* color;     ///< The tint of an Image or Text under a control.
        float alpha;          ///< Its alpha as the level data gives it.
    };
    void gather(engine::GameObject& o);
    void apply();

    std::vector<Tinted> tinted_;
    float shown_ = 1.0f;
};

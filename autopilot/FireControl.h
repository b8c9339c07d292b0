#pragma once
// Fires the gun as a player would: turn to face the aim (the gun's aiming fan looks straight ahead), then
// press and release Space, or hold it for a short burst of rapid fire. Also picks what to fire at: the
// nearest zombie in reach and in sight, or a barrel with zombies gathered round it, and the ray kind
// for the target (scatter shot for a beast, rapid fire for the rest, the pistol when nothing else has
// rounds). A shot in progress follows its target as it moves.
#include <glm/vec3.hpp>

#include "autopilot/ArenaView.h"
#include "autopilot/GunState.h"
#include "autopilot/Weapon.h"

namespace engine { class GameObject; }

namespace autopilot {

class Controls;

class FireControl {
public:
    static constexpr float kAimCos = 0.9990482f;    ///< cos 2.5°: facing a zombie closely enough to fire.
    static constexpr float kThrowCos = 0.9975641f;  ///< cos 4°: facing a group closely enough to throw.
    static constexpr float kPlaceCos = 0.9848078f;  ///< cos 10°: facing the crowd closely enough to place.
    static constexpr float kShotClearance = 2.5f;   ///< No turning to shoot with a zombie this near [world units].
    static constexpr float kBurstClearance = 3.5f;  ///< A burst of rapid fire ends with a zombie this near [world units].

    /// The facing good enough for a kind's tactic (a cosine).
    static float tolerance(Weapon kind);

    /// The nearest living zombie within `reach` [world units] that a ray from the muzzle meets first (three
    /// tries at most, nearest first), and the direction to it [unit, y = 0]. Casts rays in the physics world.
    static bool pickTarget(const ArenaView& view, float gunHeight, float reach, const Threat*& target,
                           glm::vec3& direction);
    /// A solid barrel with two zombies or more in its blast, far enough for the character to be out of
    /// it, in sight of the muzzle; and the direction to it. Casts rays in the physics world.
    static bool pickBarrel(const ArenaView& view, float gunHeight, glm::vec3& direction, engine::GameObject*& barrel);
    /// No barrel near the line of fire lies within reach of its own blast: the aiming fan takes barrels
    /// for targets.
    static bool safeToFire(const ArenaView& view, glm::vec3 direction);
    /// The ray kind for `target` (null when none is seen): the rapid fire or scatter shot chosen less
    /// than a few seconds ago (`lastSwitch`, game time [s]) is kept while it has rounds.
    static Weapon primaryKind(const GunState& gun, const Threat* target, double now, double lastSwitch);

    /// Starts a shot of `kind`: turn to `aim` [unit, y = 0] (or to `target`, followed while it lives)
    /// until facing it within `tolerance` (a cosine), then fire, holding Space `hold` frames (0: a tap).
    void start(Weapon kind, engine::GameObject* target, glm::vec3 aim, float tolerance, int hold);
    /// Runs the shot one frame: sets the direction to steer to and presses or releases Space; false when
    /// no shot is under way. `facing` is the character's forward [world, y = 0].
    bool step(const ArenaView& view, const GunState& gun, glm::vec3 facing, Controls& controls, glm::vec3& steer);
    /// Drops the shot under way (Space is the caller's to release).
    void reset() { shot_ = Shot{}; }
    bool idle() const { return shot_.stage == Shot::Idle; }

    /// Counts down the rest between bursts; once a frame.
    void tick() {
        if (burstRest_ > 0) --burstRest_;
    }
    bool rested() const { return burstRest_ == 0; }
    void clearRest() { burstRest_ = 0; }

    /// How long to hold a burst at a target `distance` away [world units]: as long as the gap allows,
    /// closing at both speeds [frames].
    static int burstFrames(float distance);

private:
    struct Shot {
        enum Stage { Idle, Turning, Pressed, Holding } stage = Idle;
        Weapon kind = Weapon::Pistol;              ///< The kind it was started for.
        engine::GameObject* target = nullptr;      ///< Followed while turning and holding; null for a fixed aim.
        glm::vec3 aim{0.0f, 0.0f, 1.0f};           ///< Direction to face [world, y = 0, unit].
        float tolerance = kAimCos;                 ///< Cosine of the facing error that is good enough.
        int frames = 0;                            ///< Frames in the current stage.
        int holdFrames = 0;                        ///< Frames to hold Space (rapid fire).
    };
    Shot shot_;
    int burstRest_ = 0;   ///< Frames to run before the next burst of rapid fire.
};

}  // namespace autopilot

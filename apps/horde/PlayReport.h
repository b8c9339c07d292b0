#pragma once
// What a recorded run of the game did, for tests that drive the real program: sampled after every frame
// and written as one JSON object at exit. It follows the level's contract objects by name: the
// character ("Character"), its gun ("BulletSpawn", whose line renderer is the shot line) and the pause
// screen ("GameOver"); each is null in the report when the scene has none. "hud" tells whether the level
// has the HUD behaviour (ButtonController) that turns the fire keys into shots. "weapons" lists every
// change of the gun's weapon kind with the frame it showed in, "kills" the zombies killed in this run
// (the spawner's kill count against its first sample), and "onScreenControls" how shown the on-screen
// stick and buttons were at the end (null without their fade).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <glm/vec3.hpp>
#include <nlohmann/json.hpp>

namespace engine { class Engine; }

class PlayReport {
public:
    /// Takes the state after a frame.
    void sample(engine::Engine& engine);
    /// The report; `extra` fields (devices, backends) are merged in.
    nlohmann::json toJson(engine::Engine& engine, const nlohmann::json& extra = nlohmann::json::object()) const;

private:
    std::uint64_t frames_ = 0;
    std::optional<glm::vec3> characterStart_;
    glm::vec3 characterEnd_{0.0f};
    float characterPath_ = 0.0f;              ///< Distance walked, summed frame to frame [world units].
    std::uint64_t lineFrames_ = 0;            ///< Frames that ended with the shot line shown.
    std::optional<std::uint64_t> firstLineFrame_;
    glm::vec3 lineFrom_{0.0f}, lineTo_{0.0f}; ///< The last shot line shown [world].
    std::uint64_t pausedFrames_ = 0;          ///< Frames that ended with the pause screen open.
    struct WeaponChange { std::uint64_t frame; std::string kind; };
    std::vector<WeaponChange> weapons_;       ///< Weapon kinds the gun took, first the one at the start.
    std::optional<int> killsAtStart_;         ///< The spawner's lifetime kill count at the first sample.
    int killsNow_ = 0;
};

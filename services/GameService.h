#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

namespace services {

/// The game's achievement identifiers; each maps to the service's own.
namespace achievement {
inline constexpr std::string_view DressUp = "DressUp";                        ///< A level started in another costume.
inline constexpr std::string_view GotATrim = "GotATrim";                      ///< A level started with another hair style.
inline constexpr std::string_view ZombiesKilled = "ZombiesKilled";            ///< 1000 kills over all runs.
inline constexpr std::string_view AllWeaponsUnlocked = "AllWeaponsUnlocked";  ///< Rockets unlocked in a level.
inline constexpr std::string_view Freebee = "Freebee";                        ///< A free reward collected.
}  // namespace achievement

namespace leaderboard {
inline constexpr std::string_view WorldLeaderBoard = "WorldLeaderBoard";  ///< The one leaderboard: level scores.
}  // namespace leaderboard

// The achievements and leaderboard service as the game sees it: fire-and-forget calls that return at
// once, and a sign-in question asked every frame. No caller relies on a result; a failed or offline call
// changes nothing in the game. Main thread only.
class GameService {
public:
    virtual ~GameService() = default;

    /// Unlocks achievement `id`; again for an unlocked one it has no effect the game can see.
    virtual void UnlockAchievement(std::string_view id) = 0;
    /// Submits `score` to `leaderboard` [the game's 32-bit score, sign-extended].
    virtual void PostScore(std::string_view leaderboard, std::int64_t score) = 0;
    /// Whether a player is signed in to the service; answered from memory, so it is cheap every frame.
    virtual bool IsPlayerSignedIn() = 0;

    /// The process-wide service: the one given to `set`, else an `OfflineGameService`.
    static GameService& get();
    /// Makes `service` (borrowed; it must outlive its use) the process-wide one; null puts the offline
    /// service back. For tests and for an online client.
    static void set(GameService* service);
    /// Makes `service` (borrowed) what `get()` answers on the calling thread only, until called with
    /// null: a re-simulated run reports to a service of its own, never to the player's. Answers the
    /// thread's service before the call (null for none), to put back afterwards.
    static GameService* useOnThisThread(GameService* service);
};

// The service without a network: it keeps what the game reports in tables of its own in the preference
// store's database, so the records survive restarts and can later be handed to an online service. It
// writes only when something changes (a first unlock, a better score), one small committed transaction,
// and answers the sign-in question from memory: no one is signed in to an outside service.
class OfflineGameService : public GameService {
public:
    void UnlockAchievement(std::string_view id) override;
    /// Keeps the best score per leaderboard.
    void PostScore(std::string_view leaderboard, std::int64_t score) override;
    bool IsPlayerSignedIn() override { return false; }

    /// Whether `id` has been unlocked (in this store, over all runs).
    bool isUnlocked(std::string_view id);
    /// The best score posted to `leaderboard`; none before the first.
    std::optional<std::int64_t> bestScore(std::string_view leaderboard);
};

}  // namespace services

#pragma once
// The credits wallet and the hair chosen in the front end. Both live in statics for the whole run and are
// shared by every scene (per thread, like the engine: a replay verified on another thread has its own); the balance is written through to the preference store on every change, so the
// stored balance always equals the one in memory. The wallet never writes a balance it has not read: a
// level started before any menu start holds 0 in memory, and its first pickup would otherwise store 1
// over what the player owns, so the first change against a store not read yet takes the stored balance
// first. Main thread only.
#include <cstdint>

namespace engine {
class Mesh;
}

class _GLOBAL {
public:
    _GLOBAL() = delete;

    /// The credit balance [int32]; 0 until the first `LOAD_GAME_CREDITS`.
    static inline thread_local std::int32_t GAME_CREDITS = 0;
    /// The hair mesh chosen in the menu, shown on the character in a level; borrowed from the asset
    /// registry. Null until a hair is chosen.
    static inline thread_local engine::Mesh* HAIR = nullptr;

    /// Adds `Credit` (negative to spend) to the balance, logs it and stores it. Checks nothing: the caller
    /// makes sure a purchase is covered. The sum stops at the int32 limits rather than wrapping round.
    /// Before the first change against a store the wallet has not read, a balance stored there replaces
    /// the one in memory (a store without one keeps memory's, 0 in a run that has loaded nothing).
    static void UPDATE_GAME_CREDITS(std::int32_t Credit);
    /// Reads the stored balance; a store without one gets 0 written and the balance becomes 0.
    static void LOAD_GAME_CREDITS();

private:
    /// The serial of the store whose balance the wallet holds; 0 before any read.
    static inline thread_local std::uint64_t readFrom_ = 0;
};

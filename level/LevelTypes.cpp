/*
 * Puts the behaviours of level play into the registry it is handed. installGameContent calls it
 * with the global registry, once per process and under a lock, after the engine's own types and
 * before those of the front end and accounts.
 */
#include "level/LevelTypes.h"

#include "level/cameras/ShakeCamera.h"
#include "level/cameras/SmoothFollow.h"
#include "level/cameras/smoothFollowWithBumper.h"
#include "level/effects/BlastFlash.h"
#include "level/effects/FloorDecals.h"
#include "level/effects/HitFlash.h"
#include "level/effects/LevelEffects.h"
#include "level/effects/MuzzleFlash.h"
#include "level/explosives/Barrel.h"
#include "level/explosives/Barrier.h"
#include "level/explosives/Explosion.h"
#include "level/explosives/Mine.h"
#include "level/hud/ButtonController.h"
#include "level/hud/GameOverScreen.h"
#include "level/hud/LowHealthVignette.h"
#include "level/hud/ControlsHint.h"
#include "level/hud/OnScreenControlsFade.h"
#include "level/hud/RunStats.h"
#include "level/hud/RunSummary.h"
#include "level/hud/WaveBanner.h"
#include "level/pickups/PickUp.h"
#include "level/pickups/PickupShow.h"
#include "level/player/MainCharacterController.h"
#include "level/spawner/ZombieSpawner.h"
#include "level/weapons/Granade.h"
#include "level/weapons/Rocket.h"
#include "level/weapons/gunScript.h"
#include "level/zombie/enemyAi.h"

// A new behaviour needs both its header above and an add here. The calls chain, so the split into
// lines is for the reader.
void registerLevelTypes(engine::TypeRegistry& r) {
    r.add<SmoothFollow>().add<ShakeCamera>().add<smoothFollowWithBumper>();
    r.add<ZombieSpawner>().add<enemyAi>();
    r.add<MainCharacterController>().add<gunScript>();
    // Grouped by role rather than folder: Granade and Rocket come from level/weapons, PickUp and
    // PickupShow from level/pickups. The level/hud types are likewise spread over two of the lines
    // below.
    r.add<Explosion>().add<Granade>().add<Mine>().add<Rocket>().add<Barrel>().add<Barrier>().add<PickUp>().add<PickupShow>();
    r.add<ButtonController>().add<GameOverScreen>().add<OnScreenControlsFade>();
    r.add<LevelEffects>().add<FloorDecals>().add<MuzzleFlash>().add<HitFlash>().add<BlastFlash>();
    r.add<RunStats>().add<WaveBanner>().add<ControlsHint>().add<RunSummary>().add<LowHealthVignette>();
}

#pragma once
// The templates the game scene instantiates, as the game needs them:
//   trams     the player's tram drives with its drive values from the tram file, ends the level and
//             crashes; the garage's preview spins and turns under a drag
//   levels    "1" … "50", each one's traffic wired to the flow controller when it is placed

#include <string>
#include <vector>

#include "content/tram_file.h"
#include "platform/scene/world.h"

namespace content::game_scene {

// The name of the shield child on a player's tram (see content/trams.h).
inline constexpr const char* kProtection = "Protection";

// Registers both templates of every tram of <assets>/trams.json and returns the trams' data.
std::vector<TramData> RegisterPlayerTrams(platform::World& world, const std::string& assetsDir);

// Registers the levels; each placed level's traffic becomes GamePlay's spawner controller.
void RegisterGameLevels(platform::World& world, const std::string& assetsDir);

}  // namespace content::game_scene

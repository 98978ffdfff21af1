#pragma once
// Tram templates, one pair per tram of <assets>/trams.json:
//   "Tram0", "Tram1", ...         the drivable tram, tagged "Player": a solid box collider and a
//                                 kinematic body on the root; children in this order: "Model",
//                                 "Protection" (the shield, hidden), "SaveMeParticles" (the revive
//                                 effect, not playing)
//   "TramPreview0", ...           the garage's preview, tagged "Tram", on kTramPreviewLayer with a box
//                                 for the drag's ray cast; its "Model" child carries the preview's
//                                 scale and first turn
// The game's own components (the drive, the level triggers, the preview's rotation) are added by the
// caller's decorator, which runs last on every instance.

#include <functional>
#include <string>
#include <vector>

#include "content/tram_file.h"
#include "platform/scene/world.h"

namespace content {

inline constexpr int kTramPreviewLayer = 8;

using TramDecorator = std::function<void(platform::GameObject& root, const TramData& tram, bool preview)>;

std::string TramTemplateName(int index);
std::string TramPreviewTemplateName(int index);

// Reads <assets>/trams.json (throwing ContentError when it is broken), adds both templates of every
// tram to the world's resources and returns the trams' data in garage order.
std::vector<TramData> RegisterTrams(platform::World& world, const std::string& assetsDir,
                                    TramDecorator decorate = {});

std::string TramsPath(const std::string& assetsDir);

}  // namespace content

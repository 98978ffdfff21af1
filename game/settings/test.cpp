#include "game/settings/test.h"

#include <string>

#include "platform/core/log.h"
#include "platform/render/skinned_mesh_renderer.h"
#include "platform/scene/game_object.h"

namespace game {

void Test::Start() {
    platform::LogWarning("hello");
    // One warning for the whole list, so it reads as one block in the log.
    std::string text;
    for (const auto& renderer : gameObject().GetComponentsInChildren<platform::SkinnedMeshRenderer>()) {
        text += renderer->gameObject().name() + "\n";
        if (!renderer->sharedMesh) continue;
        const platform::SkinnedMesh& mesh = *renderer->sharedMesh;
        for (int i = 0; i < mesh.blendShapeCount(); ++i)
            text += "    " + mesh.GetBlendShapeName(i) + "\n";
    }
    platform::LogWarning(text);
}

}  // namespace game

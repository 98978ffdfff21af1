#include "platform/render/render_components.h"

namespace platform {

Ref<Camera> Camera::Main(World& world) {
    for (const auto& camera : world.FindObjectsOfType<Camera>())
        if (camera->enabled() && camera->gameObject().CompareTag("MainCamera")) return camera;
    return {};
}

}  // namespace platform

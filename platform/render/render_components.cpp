#include "platform/render/render_components.h"

#include <atomic>

namespace platform {

namespace {
// Shared by every world: only the order matters, and a world's components are created in its order.
std::atomic<std::uint64_t> nextCreation{0};

// The registry is created with the first member; a world being torn down still has it.
RenderRegistry* Registry(const Component& component) {
    return component.world().FindSystem<RenderRegistry>();
}
}  // namespace

RenderListed::RenderListed() : creation_(nextCreation.fetch_add(1, std::memory_order_relaxed)) {}

void MeshRenderer::OnEnable() {
    world().System<RenderRegistry>().renderers.Add(*this);
}
void MeshRenderer::OnDisable() {
    if (RenderRegistry* registry = Registry(*this)) registry->renderers.Remove(*this);
}

void Camera::OnEnable() {
    world().System<RenderRegistry>().cameras.Add(*this);
}
void Camera::OnDisable() {
    if (RenderRegistry* registry = Registry(*this)) registry->cameras.Remove(*this);
}

void Light::OnEnable() {
    world().System<RenderRegistry>().lights.Add(*this);
}
void Light::OnDisable() {
    if (RenderRegistry* registry = Registry(*this)) registry->lights.Remove(*this);
}

Ref<Camera> Camera::Main(World& world) {
    for (Camera* camera : world.System<RenderRegistry>().cameras.items())
        if (camera->gameObject().CompareTag("MainCamera")) return Ref<Camera>(camera->Cell(), camera);
    return {};
}

}  // namespace platform

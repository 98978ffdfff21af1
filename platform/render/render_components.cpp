#include "platform/render/render_components.h"

#include <algorithm>
#include <atomic>
#include <cmath>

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

float Camera::VerticalFieldOfView(float aspect) const {
    float vertical = std::clamp(fieldOfView, 1.0f, 179.0f);
    if (minHorizontalFieldOfView > 0.0f && aspect > 0.0f) {
        const float across = glm::radians(std::clamp(minHorizontalFieldOfView, 1.0f, 179.0f));
        const float needed = glm::degrees(2.0f * std::atan(std::tan(across * 0.5f) / aspect));
        vertical = std::clamp(std::max(vertical, needed), 1.0f, 179.0f);
    }
    return vertical;
}

Ref<Camera> Camera::Main(World& world) {
    for (Camera* camera : world.System<RenderRegistry>().cameras.items())
        if (camera->gameObject().CompareTag("MainCamera")) return Ref<Camera>(camera->Cell(), camera);
    return {};
}

}  // namespace platform

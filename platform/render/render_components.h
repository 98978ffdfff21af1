#pragma once
// The render model's components and scene settings, as plain data that a backend draws.

#include <vector>

#include "platform/render/material.h"
#include "platform/render/mesh.h"
#include "platform/scene/world.h"

namespace platform {

class MeshRenderer final : public Component {
public:
    MeshPtr mesh;
    // One material for the whole mesh; `sharedMaterial` is the asset itself.
    MaterialPtr sharedMaterial;
    bool castShadows = true;
};

class Camera final : public Component {
public:
    float fieldOfView = 60.0f;  // vertical, degrees
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000.0f;
    Color backgroundColor{0.19f, 0.30f, 0.47f, 1.0f};
    int depth = 0;

    // The first enabled camera tagged "MainCamera", else nullptr.
    static Ref<Camera> Main(World& world);
};

enum class LightType { Directional, Point };

class Light final : public Component {
public:
    LightType type = LightType::Directional;
    Color color{1.0f, 0.96f, 0.88f, 1.0f};
    float intensity = 1.0f;
    float range = 10.0f;  // point lights
};

// Scene-wide render settings of one World: fog, ambient light and the sky.
class RenderSettings final : public WorldSystem {
public:
    explicit RenderSettings(World&) {}

    bool fog = false;
    Color fogColor{0.5f, 0.5f, 0.5f, 1.0f};
    float fogStartDistance = 30.0f;
    float fogEndDistance = 160.0f;
    Color ambientLight{0.45f, 0.45f, 0.5f, 1.0f};
    // A sky drawn behind everything; its "_Tint" colours it. Without one the camera clears to its
    // background colour.
    MaterialPtr skybox;

    void SceneUnloaded() override { *this = RenderSettings(); }

private:
    RenderSettings() = default;
};

}  // namespace platform

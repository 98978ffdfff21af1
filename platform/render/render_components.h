#pragma once
// The render model's components and scene settings, as plain data that a backend draws.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/render/material.h"
#include "platform/render/mesh.h"
#include "platform/scene/world.h"

namespace platform {

// What a RenderList keeps on each of its members: the member's place in the list and the order it was
// created in.
class RenderListed {
protected:
    RenderListed();

private:
    template <typename T>
    friend class RenderList;
    static constexpr std::size_t kUnlisted = static_cast<std::size_t>(-1);
    std::uint64_t creation_;
    std::size_t slot_ = kUnlisted;
};

// The components of one kind that are enabled on active objects, in creation order (the order a find
// by type reports). Members join in their OnEnable and leave in their OnDisable, so a frame reads the
// list instead of searching the world; it allocates only when it outgrows its capacity.
template <typename T>
class RenderList {
public:
    explicit RenderList(std::size_t capacity) { items_.reserve(capacity); }

    void Add(T& item) {
        RenderListed& entry = item;
        if (entry.slot_ != RenderListed::kUnlisted) return;
        // Creation order breaks only when something created earlier is enabled again later.
        if (!items_.empty() && (!items_.back() || Entry(*items_.back()).creation_ > entry.creation_))
            unsorted_ = true;
        entry.slot_ = items_.size();
        items_.push_back(&item);
    }
    void Remove(T& item) {
        RenderListed& entry = item;
        if (entry.slot_ == RenderListed::kUnlisted) return;
        items_[entry.slot_] = nullptr;  // compacted on the next read: a level's teardown stays O(n)
        entry.slot_ = RenderListed::kUnlisted;
        holes_ = true;
    }

    // Valid until the next Add or Remove.
    const std::vector<T*>& items() {
        if (!holes_ && !unsorted_) return items_;
        if (holes_) std::erase(items_, nullptr);
        if (unsorted_)
            std::sort(items_.begin(), items_.end(),
                      [](T* a, T* b) { return Entry(*a).creation_ < Entry(*b).creation_; });
        for (std::size_t i = 0; i < items_.size(); ++i)
            Entry(*items_[i]).slot_ = i;
        holes_ = unsorted_ = false;
        return items_;
    }

private:
    static RenderListed& Entry(T& item) { return item; }

    std::vector<T*> items_;
    bool holes_ = false;
    bool unsorted_ = false;
};

class MeshRenderer final : public Component, public RenderListed {
public:
    MeshPtr mesh;
    // One material for the whole mesh; `sharedMaterial` is the asset itself.
    MaterialPtr sharedMaterial;
    bool castShadows = true;

protected:
    void OnEnable() override;
    void OnDisable() override;
};

class Camera final : public Component, public RenderListed {
public:
    float fieldOfView = 60.0f;  // vertical, degrees
    // Above 0: on a screen so narrow that the view across would be smaller than this (degrees), the
    // vertical angle widens to keep it, so an upright phone still sees what comes from the sides.
    float minHorizontalFieldOfView = 0.0f;
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000.0f;
    Color backgroundColor{0.19f, 0.30f, 0.47f, 1.0f};
    int depth = 0;

    // The first camera tagged "MainCamera" that is enabled on an active object, else empty.
    static Ref<Camera> Main(World& world);
    // The vertical angle drawn on a screen of this width over height, degrees (1 to 179).
    float VerticalFieldOfView(float aspect) const;

protected:
    void OnEnable() override;
    void OnDisable() override;
};

enum class LightType { Directional, Point };

class Light final : public Component, public RenderListed {
public:
    LightType type = LightType::Directional;
    Color color{1.0f, 0.96f, 0.88f, 1.0f};
    float intensity = 1.0f;
    float range = 10.0f;  // point lights

protected:
    void OnEnable() override;
    void OnDisable() override;
};

// What a frame draws: the renderers, cameras and lights enabled on active objects, each kind in
// creation order.
class RenderRegistry final : public WorldSystem {
public:
    explicit RenderRegistry(World&) {}

    RenderList<MeshRenderer> renderers{2048};
    RenderList<Camera> cameras{8};
    RenderList<Light> lights{16};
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

#pragma once
// Skinned meshes as plain data: a shared mesh with its named blend shapes (morph targets). Only the
// rest pose and the names are kept so far: nothing deforms or draws them yet.

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/render/material.h"
#include "platform/render/mesh.h"
#include "platform/scene/component.h"

namespace platform {

class SkinnedMesh final {
public:
    std::string name;
    MeshPtr restPose;
    std::vector<std::string> blendShapeNames;  // by blend-shape index

    int blendShapeCount() const { return static_cast<int>(blendShapeNames.size()); }
    const std::string& GetBlendShapeName(int index) const {
        if (index < 0 || index >= blendShapeCount())
            throw std::out_of_range("mesh '" + name + "' has no blend shape " + std::to_string(index) +
                                    " (it has " + std::to_string(blendShapeCount()) + ")");
        return blendShapeNames[static_cast<size_t>(index)];
    }
};

using SkinnedMeshPtr = std::shared_ptr<const SkinnedMesh>;

class SkinnedMeshRenderer final : public Component {
public:
    SkinnedMeshPtr sharedMesh;
    MaterialPtr sharedMaterial;
};

}  // namespace platform

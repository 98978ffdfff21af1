#pragma once
// Template: a named recipe that builds an object tree (a prefab). Instantiating it creates the root at
// the template's placement (or a given one) and lets the recipe add children and components.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/math.h"

namespace platform {

class GameObject;

class Template final {
public:
    using Build = std::function<void(GameObject& root)>;

    Template(std::string name, Build build, Vec3 position = Vec3(0.0f), Quat rotation = IdentityRotation())
        : name_(std::move(name)), build_(std::move(build)), position_(position), rotation_(rotation) {}

    const std::string& name() const { return name_; }
    Vec3 position() const { return position_; }
    Quat rotation() const { return rotation_; }
    void BuildInto(GameObject& root) const {
        if (build_) build_(root);
    }

private:
    std::string name_;
    Build build_;
    Vec3 position_;
    Quat rotation_;
};

// Loads templates by name: "1" … "50" are levels, others are panels and effects registered by content.
// What a provider made is kept only while someone holds it, and the last one served besides, so that
// asking again for the template just loaded (a level played again) does not make it anew, while the
// levels played before it (each with its meshes) are let go.
class Resources final {
public:
    using Provider = std::function<std::shared_ptr<const Template>(const std::string& name)>;

    void Add(std::shared_ptr<const Template> original);
    // Asked in order for names not added directly; returns nullptr for names it does not serve.
    void AddProvider(Provider provider);
    // nullptr when no template has that name.
    std::shared_ptr<const Template> Load(const std::string& name);

private:
    std::shared_ptr<const Template> Kept(const std::string& name);

    std::vector<std::shared_ptr<const Template>> templates_;  // added: kept for good
    std::vector<std::weak_ptr<const Template>> made_;         // made by a provider
    std::shared_ptr<const Template> lastMade_;
    std::vector<Provider> providers_;
};

}  // namespace platform

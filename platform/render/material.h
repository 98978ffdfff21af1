#pragma once
// Material: a shared asset with colour properties by name ("_Color" is the main colour). Changing a
// material changes every renderer that shares it, as the colour themes expect.

#include <map>
#include <memory>
#include <string>

#include "platform/core/math.h"

namespace platform {

class Texture;

enum class BlendMode { Opaque, Alpha, Additive };

class Material final {
public:
    explicit Material(std::string name = "Material", Color color = {}) : name(std::move(name)) {
        colors["_Color"] = color;
    }

    std::string name;
    BlendMode blend = BlendMode::Opaque;
    bool unlit = false;  // sky, particles and UI-like surfaces ignore the lights
    std::shared_ptr<Texture> mainTexture;

    Color color() const { return GetColor("_Color"); }
    void SetColor(Color value) { SetColor("_Color", value); }

    bool HasProperty(const std::string& property) const { return colors.count(property) != 0; }
    // White when the material has no such property.
    Color GetColor(const std::string& property) const {
        auto it = colors.find(property);
        return it == colors.end() ? Color{} : it->second;
    }
    void SetColor(const std::string& property, Color value) { colors[property] = value; }

    std::map<std::string, Color> colors;
};

using MaterialPtr = std::shared_ptr<Material>;

}  // namespace platform

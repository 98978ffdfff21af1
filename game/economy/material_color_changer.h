#pragma once
// MaterialColorChanger: the town's colour theme. The light colour tints the sky, the lights, the fog
// and the main camera's background; the dark colour becomes the scenery materials' rim colour.

#include <vector>

#include "platform/core/math.h"
#include "platform/render/material.h"
#include "platform/render/render_components.h"
#include "platform/scene/component.h"

namespace game {

struct ColorCombo {
    platform::Color lightColor{1.0f};
    platform::Color darkColor{0.0f, 0.0f, 0.0f, 1.0f};
};

class MaterialColorChanger final : public platform::Component {
public:
    static inline platform::Ref<MaterialColorChanger> instance;
    ColorCombo testColorCombo;
    std::vector<ColorCombo> colorCombos;           // never empty
    std::vector<platform::MaterialPtr> materials;  // "_RimColor" takes the dark colour
    std::vector<platform::MaterialPtr> skyMats;    // "_Tint" takes the light colour
    std::vector<platform::Ref<platform::Light>> lights;
    int currentCombo = 0;

    void UpdateColors();
    void SetColorCombo(int comboIndex);
    void PreviousColorCombo();
    void NextColorCombo();
    // What editing the scene shows: the test theme, leaving the camera alone.
    void PreviewTestColorCombo();

protected:
    void Awake() override;
    void Start() override;
};

// On a level's root: the theme the level names, applied through the scene's changer when the level
// starts (nothing when the scene has none, as in the viewer).
class LevelColorCombo final : public platform::Component {
public:
    int comboIndex = 0;

protected:
    void Start() override;
};

}  // namespace game

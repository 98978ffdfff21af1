/*
 * Pushes one pair of colours into the materials, the lights, the fog and the main camera. Start
 * and the methods that move currentCombo all end in UpdateColors, which applies the combo at that
 * index. LevelColorCombo reaches the changer through the static instance that Awake sets.
 */
#include "game/economy/material_color_changer.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "platform/scene/game_object.h"
#include "platform/scene/world.h"

namespace game {

namespace {

// Materials and lights take the theme; the fog and the camera are applied by the caller.
void Tint(const MaterialColorChanger& changer, const ColorCombo& combo) {
    for (const auto& material : changer.materials)
        if (material) material->SetColor("_RimColor", combo.darkColor);
    for (const auto& material : changer.skyMats)
        if (material) material->SetColor("_Tint", combo.lightColor);
    for (const auto& light : changer.lights)
        light->color = combo.lightColor;
}

}  // namespace

void MaterialColorChanger::Awake() {
    instance = Self();
}

void MaterialColorChanger::Start() {
    UpdateColors();
}

void MaterialColorChanger::UpdateColors() {
    // Catches an index set directly in the field, which the setters would have clamped. An empty
    // list fails for every index: SetColorCombo(2) then arrives here with -1 and throws.
    if (currentCombo < 0 || currentCombo >= static_cast<int>(colorCombos.size()))
        throw std::logic_error("MaterialColorChanger on '" + gameObject().name() + "': currentCombo " +
                               std::to_string(currentCombo) + " is not one of its " +
                               std::to_string(colorCombos.size()) + " colorCombos");
    const ColorCombo& combo = colorCombos[static_cast<size_t>(currentCombo)];
    Tint(*this, combo);
    world().System<platform::RenderSettings>().fogColor = combo.lightColor;
    if (auto camera = platform::Camera::Main(world())) camera->backgroundColor = combo.lightColor;
}

void MaterialColorChanger::SetColorCombo(int comboIndex) {
    // With 4 combos, -1 becomes 0 and 9 becomes 3. The index is stored, so a Start that runs later
    // applies the same combo again.
    const int last = static_cast<int>(colorCombos.size()) - 1;
    currentCombo = comboIndex < 0 ? 0 : std::min(comboIndex, last);
    UpdateColors();
}

void MaterialColorChanger::PreviousColorCombo() {
    // No wrap-around: at the first combo the index stays and the same theme is applied again.
    if (currentCombo > 0) --currentCombo;
    UpdateColors();
}

void MaterialColorChanger::NextColorCombo() {
    if (currentCombo < static_cast<int>(colorCombos.size()) - 1) ++currentCombo;
    UpdateColors();
}

void MaterialColorChanger::PreviewTestColorCombo() {
    // currentCombo is untouched, so the next UpdateColors brings the chosen theme back.
    Tint(*this, testColorCombo);
    world().System<platform::RenderSettings>().fogColor = testColorCombo.lightColor;
}

void LevelColorCombo::Start() {
    // The changer may not have started yet: it then applies the chosen combo when it does.
    if (auto& changer = MaterialColorChanger::instance) changer->SetColorCombo(comboIndex);
}

}  // namespace game

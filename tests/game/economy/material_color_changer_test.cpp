/*
 * Checks that a colour theme reaches its targets: wall material, sky material, light, fog and main
 * camera. Town fills a changer with four themes before the first Step, because that step is what
 * applies the starting one. Tests then change the theme through the changer and ask Shown() which
 * theme the targets agree on. The preview is checked target by target, since it leaves the camera
 * on the old theme.
 */
#include <gtest/gtest.h>

#include <memory>

#include "game/economy/material_color_changer.h"
#include "platform/scene/world.h"

namespace game {
namespace {

constexpr float kDt = 0.02f;

// Four themes told apart by their red.
ColorCombo Theme(int k) {
    // Theme(2) has red 0.3. Its light and dark colours share that red and differ in green and
    // blue, so red names the theme and a full comparison tells light from dark.
    const float red = 0.1f * static_cast<float>(k + 1);
    return {platform::Color{red, 0.5f, 0.5f, 1.0f}, platform::Color{red, 0.1f, 0.1f, 1.0f}};
}

struct Town {
    platform::World world;
    platform::MaterialPtr wall = std::make_shared<platform::Material>("wall");
    platform::MaterialPtr sky = std::make_shared<platform::Material>("sky");
    platform::Light& sun = world.CreateObject("sun").AddComponent<platform::Light>();
    platform::Camera& camera = world.CreateObject("camera").AddComponent<platform::Camera>();
    MaterialColorChanger& changer = world.CreateObject("themes").AddComponent<MaterialColorChanger>();

    explicit Town(int authored) {
        camera.gameObject().SetTag("MainCamera");
        changer.colorCombos = {Theme(0), Theme(1), Theme(2), Theme(3)};
        changer.materials = {wall};
        changer.skyMats = {sky};
        changer.lights = {sun.Self()};
        changer.currentCombo = authored;
    }
    // Which theme every recoloured thing shows; -1 when they disagree.
    int Shown() const {
        const float red = wall->GetColor("_RimColor").r;
        const bool agree = sky->GetColor("_Tint").r == red && sun.color.r == red &&
                           world.FindSystem<platform::RenderSettings>()->fogColor.r == red &&
                           camera.backgroundColor.r == red;
        // Plain == above is enough as long as the reds are copied unchanged from one theme. Adding
        // 0.5 before the cast rounds: 0.3 gives 3.5, then 3, then theme 2.
        return agree ? static_cast<int>(red * 10.0f + 0.5f) - 1 : -1;
    }
};

TEST(MaterialColorChanger, AppliesTheAuthoredThemeAtStartUpToMaterialsSkyLightsFogAndCamera) {
    Town town(2);
    town.world.Step(kDt);
    EXPECT_EQ(town.Shown(), 2);
    EXPECT_EQ(town.wall->GetColor("_RimColor"), Theme(2).darkColor);
    EXPECT_EQ(town.sky->GetColor("_Tint"), Theme(2).lightColor);
    EXPECT_EQ(MaterialColorChanger::instance.get(), &town.changer);
}

TEST(MaterialColorChanger, PicksAndStepsThroughThemesWithinTheList) {
    struct Case {
        const char* name;
        int from;
        void (*change)(MaterialColorChanger&);
        int expected;
    };
    const Case cases[] = {
        {"pick -3", 1, [](MaterialColorChanger& c) { c.SetColorCombo(-3); }, 0},
        {"pick 99", 1, [](MaterialColorChanger& c) { c.SetColorCombo(99); }, 3},
        {"pick 2", 0, [](MaterialColorChanger& c) { c.SetColorCombo(2); }, 2},
        {"next", 1, [](MaterialColorChanger& c) { c.NextColorCombo(); }, 2},
        {"next on the last", 3, [](MaterialColorChanger& c) { c.NextColorCombo(); }, 3},
        {"previous", 2, [](MaterialColorChanger& c) { c.PreviousColorCombo(); }, 1},
        {"previous on the first", 0, [](MaterialColorChanger& c) { c.PreviousColorCombo(); }, 0},
    };
    for (const Case& c : cases) {
        Town town(c.from);
        town.world.Step(kDt);
        town.wall->SetColor("_RimColor", {});  // so a re-applied theme shows
        c.change(town.changer);
        EXPECT_EQ(town.changer.currentCombo, c.expected) << c.name;
        // A change that is clamped to the current theme must still apply it: next on the last
        // keeps index 3, yet the wall has to get back its colour or Shown() returns -1.
        EXPECT_EQ(town.Shown(), c.expected) << c.name;
    }
}

TEST(MaterialColorChanger, WithoutMaterialsOrLightsStillSetsFogAndCamera) {
    Town town(1);
    // Emptied before the first step, so start-up itself meets the empty lists; fog and camera need
    // no list entry and must still take theme 1's light colour.
    town.changer.materials.clear();
    town.changer.skyMats.clear();
    town.changer.lights.clear();
    town.world.Step(kDt);
    EXPECT_EQ(town.world.System<platform::RenderSettings>().fogColor, Theme(1).lightColor);
    EXPECT_EQ(town.camera.backgroundColor, Theme(1).lightColor);
}

TEST(MaterialColorChanger, ThePreviewShowsTheTestThemeAndLeavesTheCamera) {
    Town town(0);
    town.world.Step(kDt);
    town.changer.testColorCombo = Theme(3);
    town.changer.PreviewTestColorCombo();
    EXPECT_EQ(town.wall->GetColor("_RimColor"), Theme(3).darkColor);
    EXPECT_EQ(town.world.System<platform::RenderSettings>().fogColor, Theme(3).lightColor);
    EXPECT_EQ(town.camera.backgroundColor, Theme(0).lightColor);
}

}  // namespace
}  // namespace game

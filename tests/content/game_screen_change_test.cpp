// A screen change never shows a blank frame: every frame a player meets on the way from the boot
// screen through the menus, a win, a loss and the reloads they start has something over the whole
// screen.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "content/boot_scene.h"
#include "content/game_scene/garage.h"
#include "content/game_scene/main_menu.h"
#include "content/game_scene/outcome_panels.h"
#include "content/game_scene/settings_panel.h"
#include "game/flow/game_play.h"
#include "platform/input/input.h"
#include "platform/render/render_components.h"
#include "platform/render/screen_capture.h"
#include "platform/ui/font.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_draw_list.h"
#include "tests/content/game_roads.h"

namespace content::testing {
namespace {

using platform::Camera;
using platform::Color;
using platform::UiDrawList;
using platform::Vec2;
using platform::Vec3;
using platform::World;
namespace outcome_panels = game_scene::outcome_panels;

// How much of a point of the screen the UI must hide for the frame to count as drawn there: a veil
// (55%) over nothing is a dark blank screen, a card or a loading screen hides it all.
constexpr float kCovered = 0.95f;

// The alpha a batch's texture gives at `uv` (nearest texel; rows bottom first, as both keep them).
float TextureAlpha(const platform::UiBatch& batch, Vec2 uv) {
    auto texel = [&](int width, int height, const std::vector<std::uint8_t>& rgba) -> float {
        if (width <= 0 || height <= 0 || rgba.size() < static_cast<size_t>(width) * height * 4) return 0.0f;
        const int x = std::clamp(static_cast<int>(uv.x * static_cast<float>(width)), 0, width - 1);
        const int y = std::clamp(static_cast<int>(uv.y * static_cast<float>(height)), 0, height - 1);
        return rgba[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4 + 3] /
               255.0f;
    };
    if (batch.atlas) return texel(batch.atlas->width, batch.atlas->height, batch.atlas->pixels);
    if (batch.texture) return texel(batch.texture->width(), batch.texture->height(), batch.texture->pixels());
    return 1.0f;
}

// The least opacity the UI's triangles, blended in their order, give any of a grid of points across
// the screen: 1 where something opaque covers the whole screen.
float LeastUiCover(const UiDrawList& list) {
    constexpr int kAcross = 16, kDown = 9;
    float least = 1.0f;
    for (int row = 0; row <= kDown; ++row) {
        for (int column = 0; column <= kAcross; ++column) {
            // The grid reaches half a pixel from every edge, where a card one pixel short would fail.
            const Vec2 p{0.5f + (list.screenSize.x - 1.0f) * static_cast<float>(column) / kAcross,
                         0.5f + (list.screenSize.y - 1.0f) * static_cast<float>(row) / kDown};
            float cover = 0.0f;
            for (const platform::UiBatch& batch : list.batches) {
                for (std::uint32_t i = batch.firstIndex; i + 2 < batch.firstIndex + batch.indexCount;
                     i += 3) {
                    const platform::UiVertex& a = list.vertices[list.indices[i]];
                    const platform::UiVertex& b = list.vertices[list.indices[i + 1]];
                    const platform::UiVertex& c = list.vertices[list.indices[i + 2]];
                    const float area = (b.position.x - a.position.x) * (c.position.y - a.position.y) -
                                       (c.position.x - a.position.x) * (b.position.y - a.position.y);
                    if (area == 0.0f) continue;
                    const float wb = ((p.x - a.position.x) * (c.position.y - a.position.y) -
                                      (c.position.x - a.position.x) * (p.y - a.position.y)) /
                                     area;
                    const float wc = ((b.position.x - a.position.x) * (p.y - a.position.y) -
                                      (p.x - a.position.x) * (b.position.y - a.position.y)) /
                                     area;
                    const float wa = 1.0f - wb - wc;
                    if (wa < 0.0f || wb < 0.0f || wc < 0.0f) continue;
                    const Vec2 uv = a.uv * wa + b.uv * wb + c.uv * wc;
                    const float alpha = std::clamp(
                        (a.color.a * wa + b.color.a * wb + c.color.a * wc) * TextureAlpha(batch, uv), 0.0f,
                        1.0f);
                    cover += alpha * (1.0f - cover);
                }
            }
            least = std::min(least, cover);
        }
    }
    return least;
}

// Stands in for the renderer of a window: in the render phase it judges whether the frame would
// cover the screen, and it fills screen captures as a drawn frame would, opaque when the frame was
// covered and transparent when it was blank, so a panel shown over a captured picture of a blank
// frame counts as blank too.
class FrameJudge final : public platform::WorldSystem {
public:
    // Blank frames in a row, for one reason.
    struct Blank {
        std::string leg;
        int firstFrame;
        int lastFrame;
        std::string why;
        float mostUiCover;  // of the least covered point, over the run
    };

    explicit FrameJudge(World& world) : world_(world) {
        world_.System<platform::ScreenCapture>().SetReader([this](platform::Texture& into) {
            into.Fill(lastCovered_ ? Color{0.5f, 0.5f, 0.5f, 1.0f} : Color{0.0f, 0.0f, 0.0f, 0.0f});
        });
    }

    std::function<bool()> advertCovers;
    std::string leg;
    std::vector<Blank> blanks;
    int judged = 0;

    // Just before the window's renderer would draw.
    int Order() const override { return 999; }

    void Render() override {
        // The frame before the program's first scene is the launch, not a screen change: the window
        // opens on it.
        if (world_.scenes().activeSceneIndex() < 0) return;
        ++judged;
        std::string why;
        float uiCover = 0.0f;
        lastCovered_ = Covered(why, uiCover);
        if (!lastCovered_) {
            const int frame = world_.time().frameCount;
            if (!blanks.empty() && blanks.back().lastFrame == frame - 1 && blanks.back().why == why) {
                blanks.back().lastFrame = frame;
                blanks.back().mostUiCover = std::max(blanks.back().mostUiCover, uiCover);
            } else {
                blanks.push_back({leg, frame, frame, why, uiCover});
            }
        }
        world_.System<platform::ScreenCapture>().FrameDrawn();
    }

private:
    bool Covered(std::string& why, float& uiCover) {
        if (advertCovers && advertCovers()) return true;
        const platform::Ref<Camera> camera = Camera::Main(world_);
        if (camera && SeesAMesh(*camera)) return true;
        // The boot screen is the game's name on the camera's sky colour, a screen by design.
        if (camera && world_.Find(boot_scene::kTitle)) return true;
        platform::BuildUiDrawList(world_, world_.System<platform::Input>().screenSize(), ui_);
        uiCover = LeastUiCover(ui_);
        if (uiCover >= kCovered) return true;
        why = std::string(camera ? "the camera sees no mesh" : "no camera") + "; shown:" + ShownPanels();
        return false;
    }

    // A mesh whose bounding sphere reaches into the camera's view cone.
    bool SeesAMesh(const Camera& camera) {
        const Vec2 screen = world_.System<platform::Input>().screenSize();
        const float aspect = screen.y > 0.0f ? screen.x / screen.y : 1.0f;
        const float halfHigh = glm::radians(camera.VerticalFieldOfView(aspect)) * 0.5f;
        const float halfDiagonal = std::atan(std::tan(halfHigh) * std::sqrt(1.0f + aspect * aspect));
        const platform::Transform& eye = camera.gameObject().transform();
        const Vec3 from = eye.position();
        const Vec3 forward = eye.rotation() * Vec3(0.0f, 0.0f, 1.0f);
        for (platform::MeshRenderer* renderer : world_.System<platform::RenderRegistry>().renderers.items()) {
            if (!renderer->mesh || !renderer->sharedMaterial || renderer->mesh->indices.empty()) continue;
            const Sphere& local = SphereOf(*renderer->mesh);
            const platform::Mat4 model = renderer->gameObject().transform().LocalToWorldMatrix();
            const Vec3 centre = Vec3(model * platform::Vec4(local.centre, 1.0f));
            const float scale = std::max(
                {glm::length(Vec3(model[0])), glm::length(Vec3(model[1])), glm::length(Vec3(model[2]))});
            const float radius = local.radius * scale;
            const Vec3 to = centre - from;
            const float distance = glm::length(to);
            if (distance <= radius) return true;
            if (distance > camera.farClipPlane + radius) continue;
            const float off = std::acos(std::clamp(glm::dot(to / distance, forward), -1.0f, 1.0f));
            if (off - std::asin(radius / distance) <= halfDiagonal) return true;
        }
        return false;
    }

    struct Sphere {
        std::uint64_t version = 0;
        Vec3 centre{0.0f};
        float radius = 0.0f;
    };
    const Sphere& SphereOf(const platform::Mesh& mesh) {
        Sphere& sphere = spheres_[&mesh];
        if (sphere.version != mesh.version) {
            Vec3 min, max;
            mesh.Bounds(min, max);
            sphere = {mesh.version, (min + max) * 0.5f, glm::length(max - min) * 0.5f};
        }
        return sphere;
    }

    // The shown children of every shown canvas, for the message of a blank frame.
    std::string ShownPanels() const {
        std::string shown;
        for (const auto& canvas : world_.FindObjectsOfType<platform::Canvas>()) {
            if (!canvas->gameObject().activeInHierarchy()) continue;
            for (const platform::Transform* child : canvas->gameObject().transform().children())
                if (child->gameObject().activeInHierarchy()) shown += " " + child->gameObject().name();
        }
        return shown;
    }

    World& world_;
    bool lastCovered_ = false;
    UiDrawList ui_;
    std::unordered_map<const platform::Mesh*, Sphere> spheres_;
};

bool MenuShown() {
    return game::GamePlay::instance && game::GamePlay::instance->mainMenu &&
           game::GamePlay::instance->mainMenu->activeInHierarchy();
}

// Presses the button of that name once it can be reached (a card grows in, a panel slides in).
void PressWhenShown(GameHarness& game, const char* name) {
    ASSERT_TRUE(game.RunUntil([&] { return game.Shown(name); }, 5.0f)) << name << " never shows";
    game.Run(0.5f);
    ASSERT_TRUE(game.PressButtonNamed(name)) << name << " cannot be pressed";
}

// Leaving the garage may show an advert first, which plays to its end.
void BackToTheMenu(GameHarness& game) {
    ASSERT_TRUE(game.RunUntilNoAdvert());
    ASSERT_TRUE(game.RunUntil(MenuShown, 5.0f));
    game.Run(GameHarness::kMenuSlideSeconds);
}

// From the press that reloads the game scene to its main menu, built anew.
void ThroughTheReload(GameHarness& game) {
    const platform::Ref<game::GamePlay> before = game::GamePlay::instance;
    ASSERT_TRUE(game.RunUntil([&] { return !before && game::GamePlay::instance; }, 5.0f));
    ASSERT_TRUE(game.RunToMainMenu());
}

// From a fresh start: the boot screen, the menus, the first level won, the second lost, and the
// reloads of the game scene each outcome leads to.
void WalkTheScreenChanges(GameHarness& game, FrameJudge& judge) {
    struct Leg {
        const char* name;
        std::function<void()> walk;
    };
    const std::vector<Leg> legs{
        {"boot to the main menu under the app-open advert",
         [&] {
             ASSERT_TRUE(game.RunUntil([&] { return game.ads().OverlayShowing(); }, 10.0f));
             ASSERT_TRUE(game.CloseAdvertEarly());
             ASSERT_TRUE(game.RunToMainMenu());
         }},
        {"main menu to the garage and back",
         [&] {
             PressWhenShown(game, game_scene::main_menu::kGarageButton);
             PressWhenShown(game, game_scene::garage::kBackButton);
             BackToTheMenu(game);
         }},
        {"main menu to the settings and back",
         [&] {
             PressWhenShown(game, game_scene::main_menu::kSettingsButton);
             PressWhenShown(game, game_scene::settings_panel::kMenu.close);
             BackToTheMenu(game);
         }},
        {"the first level starts and drives to the tutorial's stop",
         [&] {
             game.Hold();
             ASSERT_TRUE(game.RunUntilEvent("tutorial_stop", 20.0f));
             game.Release();
             game.Frame();
             ASSERT_TRUE(game.Press("GamePlay.ResumeTUT"));
         }},
        {"the finish, the win panel and its advert",
         [&] {
             game.Hold();
             ASSERT_TRUE(game.RunUntil(
                 [] { return game::GamePlay::instance->LevelComplete->activeInHierarchy(); }, 60.0f));
             game.Release();
             ASSERT_TRUE(game.RunUntilNoAdvert());
             game.Run(3.0f);  // the count-up
         }},
        {"next level: the game scene is built again",
         [&] {
             PressWhenShown(game, outcome_panels::kNextButton);
             ThroughTheReload(game);
         }},
        {"a crash on the second level, the second chance declined, the lose panel",
         [&] {
             CrashIntoTheTrainOnLevelTwo(game);
             PressWhenShown(game, outcome_panels::kNoThanksButton);
             ASSERT_TRUE(game.RunUntil([&] { return game.Shown(outcome_panels::kLose); }, 5.0f));
             ASSERT_TRUE(game.RunUntilNoAdvert());
         }},
        {"restart: the game scene is built again",
         [&] {
             PressWhenShown(game, outcome_panels::kRetryButton);
             ThroughTheReload(game);
         }},
    };

    for (const Leg& leg : legs) {
        judge.leg = leg.name;
        const int before = judge.judged;
        leg.walk();
        ASSERT_FALSE(::testing::Test::HasFatalFailure()) << leg.name;
        EXPECT_GT(judge.judged, before) << leg.name;
    }
}

TEST(ScreenChanges, EveryFrameFromBootThroughAWinALossAndTheirReloadsCoversTheScreen) {
    for (const Vec2 screen : {Vec2{1280.0f, 720.0f}, Vec2{1080.0f, 2400.0f}}) {
        SCOPED_TRACE(std::to_string(static_cast<int>(screen.x)) + "x" +
                     std::to_string(static_cast<int>(screen.y)));
        GameHarness game;
        game.world().System<platform::Input>().SetScreenSize(screen);
        FrameJudge& judge = game.world().System<FrameJudge>();
        judge.advertCovers = [&game] { return game.ads().OverlayShowing(); };
        WalkTheScreenChanges(game, judge);
        for (const FrameJudge::Blank& blank : judge.blanks)
            ADD_FAILURE() << blank.leg << ": frames " << blank.firstFrame << " to " << blank.lastFrame
                          << " are blank (" << blank.why << "; the UI hides at most "
                          << std::lround(blank.mostUiCover * 100.0f) << "% of some part of the screen)";
    }
}

}  // namespace
}  // namespace content::testing

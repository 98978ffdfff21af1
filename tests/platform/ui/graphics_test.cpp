/*
 * Tests fonts, text, images and the draw list through the geometry they produce, with no renderer
 * involved. Most tests build a small canvas with UiFixture, set fields on its components, call
 * BuildUiDrawList and measure the vertices, triangles or batches that come out. The screen is 1920
 * by 1080 in those tests, so canvas units equal pixels and expected positions can be read straight
 * from the placements. The tests that need a working font share a single loaded one.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <unistd.h>

#include "tests/platform/ui/ui_fixture.h"

namespace platform {
namespace {

using testing::UiFixture;

const std::string kFontPath = std::string(TRAM_SOURCE_DIR) + "/assets/fonts/DejaVuSans.ttf";

// The font is loaded on the first call and kept for the rest of the run, so a test that changed it
// would affect the tests after it. If loading throws, the static stays unset and the next call
// tries again.
std::shared_ptr<Font> SharedFont() {
    static std::shared_ptr<Font> font = Font::Load(kFontPath);
    return font;
}

TEST(UiFont, BakesOneAtlasAndMeasuresWidthThatGrowsWithTheText) {
    auto font = SharedFont();
    const GlyphAtlas& atlas = font->atlas();
    EXPECT_GT(atlas.width, 0);
    EXPECT_EQ(atlas.pixels.size(), size_t(atlas.width) * atlas.height) << "one byte of coverage per texel";
    EXPECT_EQ(atlas.version, 1u);
    EXPECT_TRUE(font->HasGlyph('A'));
    EXPECT_TRUE(font->HasGlyph(0xE9));  // é
    EXPECT_EQ(font->GetGlyph(0x4E2D).codepoint, uint32_t('?')) << "characters it lacks draw as '?'";

    float previous = 0.0f;
    // Each string extends the one before it, so the width has to grow strictly at every step.
    for (const char* s : {"F", "FP", "FPS", "FPS: 6", "FPS: 60"}) {
        const float width = font->MeasureWidth(s, 40.0f);
        EXPECT_GT(width, previous) << s;
        previous = width;
    }
    EXPECT_NEAR(font->MeasureWidth("FPS", 80.0f), 2.0f * font->MeasureWidth("FPS", 40.0f), 1e-3f);
    // A text with line breaks is as wide as its widest line, here the middle one.
    EXPECT_FLOAT_EQ(font->MeasureWidth("ab\nabcd\nabc", 40.0f), font->MeasureWidth("abcd", 40.0f));
}

TEST(UiFont, AMissingOrUnreadableFileIsAnErrorNamingIt) {
    // The process id in the name keeps test runs going on at the same time out of each other's
    // files.
    const auto dir =
        std::filesystem::temp_directory_path() / ("tram_font_test_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string missing = (dir / "missing.ttf").string();
    const std::string garbage = (dir / "garbage.ttf").string();
    const std::string truncated = (dir / "truncated.ttf").string();
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before Font::Load reads it.
    std::ofstream(garbage) << "this is not a font at all";
    {
        std::ifstream real(kFontPath, std::ios::binary);
        std::string head(4096, '\0');
        real.read(head.data(), std::streamsize(head.size()));
        std::ofstream(truncated, std::ios::binary) << head;
    }
    for (const std::string& path : {missing, garbage, truncated}) {
        try {
            Font::Load(path);
            // ADD_FAILURE records the failure without leaving the loop, so the remaining paths are
            // still tried.
            ADD_FAILURE() << path << " loaded";
        } catch (const FontError& error) {
            EXPECT_NE(std::string(error.what()).find(path), std::string::npos) << error.what();
        }
    }
    std::filesystem::remove_all(dir);
}

// The glyph quads of a one-line text in a 1000-unit-wide box, drawn at 1080p (one pixel per unit).
struct Label : UiFixture {
    // Refers to a component in the fixture's world. The base class is constructed first, so the
    // world and canvas exist when this reference is bound.
    Text& text;
    explicit Label(TextAnchor alignment, std::string s = "Score 120")
        : text(world.CreateObject("Label", &canvasObject.transform()).AddComponent<Text>()) {
        // Anchored at the canvas's lower left corner, the rectangle covers 100 to 1100 across and
        // 100 to 300 up. The alignment test's expected values come from these edges.
        text.gameObject().AddComponent<RectTransform>().Place({0.0f, 0.0f}, {100.0f, 100.0f},
                                                              {1000.0f, 200.0f});
        text.font = SharedFont();
        text.fontSize = 50.0f;
        text.text = std::move(s);
        text.alignment = alignment;
    }
    // Returns the box around all vertices, building the list afresh so that changes to the text
    // between calls count. The box starts inside out, so the first vertex sets both corners; with
    // no vertices it stays that way.
    Rect Ink() {
        UiDrawList list = BuildUiDrawList(world, {1920.0f, 1080.0f});
        Rect ink{Vec2(1e9f), Vec2(-1e9f)};
        for (const auto& v : list.vertices) {
            ink.min = glm::min(ink.min, v.position);
            ink.max = glm::max(ink.max, v.position);
        }
        return ink;
    }
};

TEST(UiText, AlignmentPlacesTheLineInsideItsRectangle) {
    const Rect left = Label(TextAnchor::UpperLeft).Ink();
    const Rect centre = Label(TextAnchor::MiddleCenter).Ink();
    const Rect right = Label(TextAnchor::LowerRight).Ink();
    EXPECT_NEAR(left.width(), right.width(), 1e-3f) << "same text, same ink";
    // The tolerance leaves room for the small gap between a glyph's quad and the line's edge.
    EXPECT_NEAR(left.min.x, 100.0f, 10.0f);
    EXPECT_NEAR(right.max.x, 1100.0f, 10.0f);
    EXPECT_NEAR(centre.center().x, 600.0f, 10.0f);
    // y grows upwards, so the upper line has the largest minimum and the lower line the smallest.
    EXPECT_GT(left.min.y, centre.min.y);
    EXPECT_GT(centre.min.y, right.min.y);
    EXPECT_LE(left.max.y, 300.0f);
    EXPECT_GE(right.min.y, 100.0f - 50.0f * 0.3f) << "descenders may reach below, not much";
}

TEST(UiText, WrapsBetweenWordsToFitTheWidth) {
    Label one(TextAnchor::UpperLeft, "one two three four five six seven eight nine ten");
    one.text.wrap = false;
    const Rect unwrapped = one.Ink();
    one.text.wrap = true;
    const Rect wrapped = one.Ink();
    EXPECT_GT(unwrapped.max.x, 1100.0f);
    EXPECT_LE(wrapped.max.x, 1100.0f);
    EXPECT_LT(wrapped.min.y, unwrapped.min.y) << "a second line below the first";
}

// The area of the triangles in the list, as a share of the rectangle.
float CoveredShare(const UiDrawList& list, float rectArea) {
    // Sums half the absolute cross product of two edges for each index triple, so winding does not
    // matter, but overlapping triangles would count twice. A right triangle with both legs 400 has
    // area 80000, a share of 0.5 in a 400 by 400 square.
    float area = 0.0f;
    for (size_t i = 0; i + 2 < list.indices.size(); i += 3) {
        const Vec2 a = list.vertices[list.indices[i]].position,
                   b = list.vertices[list.indices[i + 1]].position,
                   c = list.vertices[list.indices[i + 2]].position;
        area += std::abs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) * 0.5f;
    }
    return area / rectArea;
}

TEST(UiImage, RadialFillEmitsFewerTrianglesTheLessItFills) {
    UiFixture ui;
    Image& circle =
        *ui.Box("Countdown", {0.0f, 0.0f}, {100.0f, 100.0f}, {400.0f, 400.0f}).GetComponent<Image>();
    circle.type = ImageType::Filled;
    circle.fillMethod = FillMethod::Radial360;
    // Larger than any count expected here, so the first comparison passes.
    int previous = 1 << 30;
    for (float fill : {0.99f, 0.8f, 0.6f, 0.4f, 0.2f, 0.05f}) {
        circle.fillAmount = fill;
        const int triangles = BuildUiDrawList(ui.world, {1920.0f, 1080.0f}).triangleCount();
        EXPECT_LE(triangles, previous) << fill;
        EXPECT_GE(triangles, 1) << fill;
        previous = triangles;
    }
    // The last fill, 0.05 of a turn, is 18 degrees. That is less than the 45 degrees from the
    // middle of an edge to a corner, so one triangle can cover it.
    EXPECT_EQ(previous, 1);
    // Each eighth of a turn from the bottom covers an eighth of the square, whichever way it turns.
    for (bool clockwise : {true, false})
        for (int origin : {Image::kRadialBottom, Image::kRadialRight, Image::kRadialTop, Image::kRadialLeft})
            for (float fill : {0.125f, 0.25f, 0.5f, 0.875f}) {
                circle.fillClockwise = clockwise;
                circle.fillOrigin = origin;
                circle.fillAmount = fill;
                // Share and fill agree only at multiples of an eighth. From an edge's middle to a
                // corner the triangle has legs of 200 and area 20000, an eighth of 160000; half
                // that angle would cover only about 0.052, not 0.0625.
                EXPECT_NEAR(CoveredShare(BuildUiDrawList(ui.world, {1920.0f, 1080.0f}), 400.0f * 400.0f),
                            fill, 1e-3f)
                    << fill << " origin " << origin << " clockwise " << clockwise;
            }
    circle.fillAmount = 0.0f;
    EXPECT_EQ(BuildUiDrawList(ui.world, {1920.0f, 1080.0f}).triangleCount(), 0);
}

TEST(UiDrawList, DrawsInHierarchyOrderAndReusesItsBuffersFrameToFrame) {
    UiFixture ui;
    GameObject& back = ui.Box("Back", {0.0f, 0.0f}, {0.0f, 0.0f}, {500.0f, 500.0f});
    back.GetComponent<Image>()->color = {1, 0, 0, 1};
    ui.Box("Front", {0.0f, 0.0f}, {100.0f, 100.0f}, {100.0f, 100.0f}, &back.transform())
        .GetComponent<Image>()
        ->color = {0, 0, 1, 1};
    auto& label = ui.world.CreateObject("Label", &back.transform()).AddComponent<Text>();
    label.gameObject().AddComponent<RectTransform>().Stretch();
    label.font = SharedFont();
    label.text = "Hi";
    label.fontSize = 40.0f;

    UiDrawList list;
    // This overload fills the caller's list, which is what allows its buffers to be reused below.
    BuildUiDrawList(ui.world, {1920.0f, 1080.0f}, list);
    ASSERT_EQ(list.batches.size(), 1u) << "plain rectangles ride in the glyphs' batch: one draw call";
    EXPECT_EQ(list.batches[0].texture, nullptr);
    EXPECT_EQ(list.batches[0].atlas, &label.font->atlas());
    EXPECT_EQ(list.batches[0].indexCount, list.indices.size());
    const GlyphAtlas& atlas = label.font->atlas();
    const Vec2 white = list.vertices[0].uv;
    EXPECT_EQ(white, atlas.whiteUv);
    // Turns the 0 to 1 coordinates into a row-major index, row times width plus column. In a 512
    // by 512 atlas, (0.5, 0.25) would give 128 * 512 + 256 = 65792.
    const size_t texel =
        size_t(white.y * float(atlas.height)) * size_t(atlas.width) + size_t(white.x * float(atlas.width));
    EXPECT_EQ(atlas.pixels[texel], 255) << "the rectangles sample solid texels";
    EXPECT_EQ(list.vertices[0].color, (Color{1, 0, 0, 1})) << "parent first";
    // A plain rectangle takes four vertices, so vertex 4 is the first one of Front.
    EXPECT_EQ(list.vertices[4].color, (Color{0, 0, 1, 1}));

    // Unchanged addresses after three more builds show that the vectors were refilled in place and
    // not reallocated.
    const auto* vertices = list.vertices.data();
    const auto* indices = list.indices.data();
    for (int frame = 0; frame < 3; ++frame) {
        ui.Step();
        BuildUiDrawList(ui.world, {1920.0f, 1080.0f}, list);
    }
    EXPECT_EQ(list.vertices.data(), vertices);
    EXPECT_EQ(list.indices.data(), indices);
}

}  // namespace
}  // namespace platform

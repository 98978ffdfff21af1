/*
 * Collects UI geometry into shared vertex and index buffers and cuts it into batches by texture or
 * atlas. BuildUiDrawList updates the controls' visuals, then walks the root canvases and lets
 * their graphics append quads and fans. The append calls pick a batch first, because indices are
 * credited to the last one. Draw order is append order, so only neighbouring items can merge.
 */
#include "platform/ui/ui_draw_list.h"

#include "platform/ui/event_system.h"
#include "platform/ui/font.h"
#include "platform/ui/ui_tree.h"

namespace platform {

void UiDrawList::Clear() {
    vertices.clear();
    indices.clear();
    batches.clear();
    batchFirstVertex_ = 0;
    fanUv_ = nullptr;
}

void UiDrawList::UseTexture(const Texture* texture, const GlyphAtlas* atlas) {
    if (!batches.empty()) {
        UiBatch& last = batches.back();
        if (last.texture == texture && last.atlas == atlas) return;
        // A batch that has received no indices is retargeted, so no empty batch is left in the
        // list.
        if (last.indexCount == 0) {
            last.texture = texture;
            last.atlas = atlas;
            batchFirstVertex_ = vertices.size();
            return;
        }
        // Glyphs after plain rectangles: the rectangles move to the atlas' solid block and the
        // two share one batch.
        if (!texture && atlas && !last.texture && !last.atlas) {
            // Everything since the batch began is plain geometry, so its uvs can be overwritten
            // without changing its look. This relies on batchFirstVertex_ marking where the last
            // batch's vertices start.
            for (size_t i = batchFirstVertex_; i < vertices.size(); ++i)
                vertices[i].uv = atlas->whiteUv;
            last.atlas = atlas;
            return;
        }
    }
    batches.push_back({texture, atlas, static_cast<std::uint32_t>(indices.size()), 0});
    batchFirstVertex_ = vertices.size();
}

// Plain geometry joins a glyph batch when one is open (through the atlas' solid block), else a
// batch of its own. Returns whether its uvs must point at the solid block.
bool UiDrawList::UsePlain() {
    // Only an open atlas batch has a solid block to borrow; after a textured batch, or with none
    // open, plain geometry goes through UseTexture with no texture.
    if (batches.empty() || batches.back().texture || !batches.back().atlas) {
        UseTexture(nullptr, nullptr);
        return false;
    }
    return true;
}

void UiDrawList::AddQuad(const Rect& screen, const Rect& uv, Color color, const Texture* texture,
                         const GlyphAtlas* atlas) {
    Rect at = uv;
    if (!texture && !atlas) {
        if (UsePlain()) at = {batches.back().atlas->whiteUv, batches.back().atlas->whiteUv};
    } else {
        UseTexture(texture, atlas);
    }
    // Indices count from the start of the whole vertex buffer, not from the batch, so batches need
    // no base vertex.
    const auto base = static_cast<std::uint32_t>(vertices.size());
    vertices.push_back({screen.min, at.min, color});
    vertices.push_back({{screen.max.x, screen.min.y}, {at.max.x, at.min.y}, color});
    vertices.push_back({screen.max, at.max, color});
    vertices.push_back({{screen.min.x, screen.max.y}, {at.min.x, at.max.y}, color});
    for (std::uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u})
        indices.push_back(base + i);
    batches.back().indexCount += 6;
}

// Returns the index to hand to EndFan. Nothing else may be appended between the two calls: EndFan
// takes every vertex from that index on and credits the last batch.
std::uint32_t UiDrawList::BeginFan(const Texture* texture) {
    if (texture) {
        UseTexture(texture, nullptr);
        fanUv_ = nullptr;
    } else {
        // Points into the atlas rather than into batches, so a growing batch list doesn't
        // invalidate it.
        fanUv_ = UsePlain() ? &batches.back().atlas->whiteUv : nullptr;
    }
    return static_cast<std::uint32_t>(vertices.size());
}

void UiDrawList::AddFanVertex(Vec2 position, Vec2 uv, Color color) {
    vertices.push_back({position, fanUv_ ? *fanUv_ : uv, color});
}

void UiDrawList::EndFan(std::uint32_t first) {
    const auto end = static_cast<std::uint32_t>(vertices.size());
    // A fan of n vertices gives n - 2 triangles: first 10 with four vertices yields (10, 11, 12)
    // and (10, 12, 13). Fewer than three vertices add nothing.
    for (std::uint32_t i = first + 1; i + 1 < end; ++i) {
        indices.push_back(first);
        indices.push_back(i);
        indices.push_back(i + 1);
        batches.back().indexCount += 3;
    }
}

void BuildUiDrawList(World& world, Vec2 screenPixels, UiDrawList& out) {
    out.Clear();
    out.screenSize = screenPixels;
    EventSystem* events = world.FindSystem<EventSystem>();
    if (!events || !(screenPixels.x > 0.0f && screenPixels.y > 0.0f)) return;
    // Must run before the walk below, since Populate reads the colours that graphics have at that
    // moment.
    events->ForEachControl([](Selectable& control) { control.SyncVisuals(); });
    auto draw = [&](GameObject& object, const UiFrame& frame) {
        ui_tree::ForEachGraphic(object, frame,
                                [&](Graphic& graphic, const UiFrame& f) { graphic.Populate(out, f); });
    };
    events->ForEachRootCanvas([&](Canvas& canvas) { ui_tree::VisitCanvas(canvas, screenPixels, draw); });
}

UiDrawList BuildUiDrawList(World& world, Vec2 screenPixels) {
    UiDrawList list;
    BuildUiDrawList(world, screenPixels, list);
    return list;
}

}  // namespace platform

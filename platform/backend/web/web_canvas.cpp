/*
 * Turns browser events into the world's input and keeps the WebGL drawing buffer matched to the
 * page and to the pace the device manages. Open creates the context and the first size; Attach
 * then registers callbacks that carry the canvas as their user pointer and pass events to the On
 * methods, which do nothing without a world. In each frame MeasureFrame may lower ratio_, and
 * RefreshSize afterwards applies it to the buffer and to Input's screen size. ToScreen uses the
 * sizes RefreshSize stored, so positions agree with what is drawn.
 */
#include "platform/backend/web/web_canvas.h"

#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/core/log.h"
#include "platform/input/input.h"
#include "platform/scene/world.h"

namespace platform {

namespace {

// Travels as a plain int through OnPointer and OnTouch, since the header does not know this enum.
enum PointerKind { kDown, kMove, kUp, kCancel };

// Compares the browser's key value exactly, case included. For a name not in the table it returns
// false and leaves `key` unset, so callers must check the result before reading it.
bool MapKey(const char* name, Key& key) {
    struct Entry {
        const char* name;
        Key key;
    };
    static constexpr Entry kKeys[] = {
        {"ArrowUp", Key::UpArrow},
        {"ArrowDown", Key::DownArrow},
        {"ArrowLeft", Key::LeftArrow},
        {"ArrowRight", Key::RightArrow},
        {" ", Key::Space},
        {"Enter", Key::Return},
        {"Escape", Key::Escape},
        {"Backspace", Key::Backspace},
        {"F11", Key::F11},
    };
    for (const Entry& entry : kKeys) {
        if (std::strcmp(entry.name, name) == 0) {
            key = entry.key;
            return true;
        }
    }
    return false;
}

WebCanvas& Of(void* user) {
    return *static_cast<WebCanvas*>(user);
}

// Returning true keeps the browser from acting on the event as well (scrolling, zooming, the mouse
// events it would make up from a touch).
EM_BOOL OnTouchEvent(int type, const EmscriptenTouchEvent* event, void* user) {
    const int kind = type == EMSCRIPTEN_EVENT_TOUCHSTART  ? kDown
                     : type == EMSCRIPTEN_EVENT_TOUCHMOVE ? kMove
                     : type == EMSCRIPTEN_EVENT_TOUCHEND  ? kUp
                                                          : kCancel;
    for (int i = 0; i < event->numTouches; ++i) {
        const EmscriptenTouchPoint& touch = event->touches[i];
        // The list also holds fingers that did not cause this event. Passing those on would lift a
        // finger still resting on the screen when another one goes up.
        if (touch.isChanged)
            Of(user).OnTouch(kind, touch.identifier, static_cast<double>(touch.targetX),
                             static_cast<double>(touch.targetY));
    }
    return EM_TRUE;
}

EM_BOOL OnMouseEvent(int type, const EmscriptenMouseEvent* event, void* user) {
    // Only the left button (0) plays; other buttons stay with the browser. Moves skip the test
    // because their button field names no pressed button.
    if (type != EMSCRIPTEN_EVENT_MOUSEMOVE && event->button != 0) return EM_FALSE;
    const int kind = type == EMSCRIPTEN_EVENT_MOUSEDOWN ? kDown
                     : type == EMSCRIPTEN_EVENT_MOUSEUP ? kUp
                                                        : kMove;
    Of(user).OnPointer(kind, static_cast<double>(event->targetX), static_cast<double>(event->targetY));
    return type != EMSCRIPTEN_EVENT_MOUSEMOVE;
}

EM_BOOL OnKeyEvent(int type, const EmscriptenKeyboardEvent* event, void* user) {
    Of(user).OnKey(type == EMSCRIPTEN_EVENT_KEYDOWN, event->key, event->repeat);
    // Left unset on purpose: && reads it only after MapKey has filled it.
    Key key;
    // The browser keeps its own keys (F11, shortcuts); the game's others would scroll the page.
    return MapKey(event->key, key) && key != Key::F11;
}

EM_BOOL OnVisibilityEvent(int, const EmscriptenVisibilityChangeEvent* event, void* user) {
    Of(user).OnVisibility(event->hidden);
    return EM_FALSE;
}

EM_BOOL OnBlurEvent(int, const EmscriptenFocusEvent*, void* user) {
    Of(user).OnBlur();
    return EM_FALSE;
}

// Every listener the canvas sets, each told the canvas's selector. Attach and Detach both walk this
// table, so the two cannot disagree: a null canvas removes the listener.
using SetListener = void (*)(const char* canvas, WebCanvas* self);
const char* const kWindow = EMSCRIPTEN_EVENT_TARGET_WINDOW;

const SetListener kListeners[] = {
    [](const char* canvas, WebCanvas* self) {
        emscripten_set_touchstart_callback(canvas, self, EM_TRUE, self ? OnTouchEvent : nullptr);
    },
    [](const char* canvas, WebCanvas* self) {
        emscripten_set_touchmove_callback(canvas, self, EM_TRUE, self ? OnTouchEvent : nullptr);
    },
    [](const char* canvas, WebCanvas* self) {
        emscripten_set_touchend_callback(canvas, self, EM_TRUE, self ? OnTouchEvent : nullptr);
    },
    [](const char* canvas, WebCanvas* self) {
        emscripten_set_touchcancel_callback(canvas, self, EM_TRUE, self ? OnTouchEvent : nullptr);
    },
    [](const char* canvas, WebCanvas* self) {
        emscripten_set_mousedown_callback(canvas, self, EM_TRUE, self ? OnMouseEvent : nullptr);
    },
    [](const char* canvas, WebCanvas* self) {
        emscripten_set_mousemove_callback(canvas, self, EM_TRUE, self ? OnMouseEvent : nullptr);
    },
    // On the window: a button let go off the canvas still ends its press.
    [](const char*, WebCanvas* self) {
        emscripten_set_mouseup_callback(kWindow, self, EM_TRUE, self ? OnMouseEvent : nullptr);
    },
    [](const char*, WebCanvas* self) {
        // Heard on the window because a canvas receives key events only while it has the focus.
        emscripten_set_keydown_callback(kWindow, self, EM_TRUE, self ? OnKeyEvent : nullptr);
    },
    [](const char*, WebCanvas* self) {
        emscripten_set_keyup_callback(kWindow, self, EM_TRUE, self ? OnKeyEvent : nullptr);
    },
    [](const char*, WebCanvas* self) {
        emscripten_set_visibilitychange_callback(self, EM_TRUE, self ? OnVisibilityEvent : nullptr);
    },
    [](const char*, WebCanvas* self) {
        emscripten_set_blur_callback(kWindow, self, EM_TRUE, self ? OnBlurEvent : nullptr);
    },
};

}  // namespace

std::unique_ptr<WebCanvas> WebCanvas::Open(const std::string& selector, std::string& error) {
    EmscriptenWebGLContextAttributes attributes;
    emscripten_webgl_init_context_attributes(&attributes);
    attributes.majorVersion = 2;
    attributes.minorVersion = 0;
    // Without an alpha channel the page behind cannot show through where the drawing leaves alpha
    // below one.
    attributes.alpha = EM_FALSE;
    attributes.depth = EM_TRUE;
    attributes.stencil = EM_FALSE;
    // The renderer multisamples its own scene target when the quality level asks for it.
    attributes.antialias = EM_FALSE;
    attributes.enableExtensionsByDefault = EM_TRUE;
    const EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context =
        emscripten_webgl_create_context(selector.c_str(), &attributes);
    // Valid handles are positive; zero and the negative error codes both mean failure.
    if (context <= 0) {
        error = "this browser gives no WebGL 2 context for " + selector;
        LogError("canvas: ", error);
        return nullptr;
    }
    emscripten_webgl_make_context_current(context);
    std::unique_ptr<WebCanvas> canvas(new WebCanvas());
    canvas->selector_ = selector;
    canvas->context_ = context;
    // deviceRatio_ starts at 0 and a clamped ratio is at least 1, so this first call takes on the
    // device's ratio and sizes the buffer before a renderer draws.
    canvas->RefreshSize();
    return canvas;
}

WebCanvas::~WebCanvas() {
    // The listeners hold a raw pointer to this object, so they must be gone before it is.
    Detach();
    if (context_ > 0) emscripten_webgl_destroy_context(context_);
}

void WebCanvas::Attach(World& world) {
    // Attaching again, even to another world, first drops the earlier registration.
    Detach();
    world_ = &world;
    for (SetListener set : kListeners)
        set(selector_.c_str(), this);
}

void WebCanvas::Detach() {
    // world_ doubles as the mark that listeners are set, so a second call, or one before Attach,
    // does nothing.
    if (!world_) return;
    for (SetListener set : kListeners)
        set(selector_.c_str(), nullptr);
    world_ = nullptr;
}

// The buffer is the CSS size times ratio_, rounded: 390 x 844 at ratio 3 gives 1170 x 2532, and
// 975 x 2110 once MeasureFrame has stepped down to 2.5.
void WebCanvas::RefreshSize() {
    double cssWidth = 0, cssHeight = 0;
    emscripten_get_element_css_size(selector_.c_str(), &cssWidth, &cssHeight);
    // ToScreen and pixelRatio divide by these, so a collapsed canvas counts as one pixel.
    cssWidth_ = std::max(cssWidth, 1.0);
    cssHeight_ = std::max(cssHeight, 1.0);
    const double device = std::clamp(emscripten_get_device_pixel_ratio(), 1.0, kMaxPixelRatio);
    // Compared with the ratio last seen, not with ratio_, or each frame would undo a step down.
    if (device != deviceRatio_) {
        // Another screen (or the page zoomed): judged afresh from its own ratio.
        deviceRatio_ = ratio_ = device;
        judgeStart_ = -1.0;
    }
    const int width = std::max(1, static_cast<int>(std::lround(cssWidth_ * ratio_)));
    const int height = std::max(1, static_cast<int>(std::lround(cssHeight_ * ratio_)));
    // Setting a canvas's size clears and reallocates its buffer even when the numbers stay the
    // same, so it is done on a change only.
    if (width != width_ || height != height_) {
        emscripten_set_canvas_element_size(selector_.c_str(), width, height);
        width_ = width;
        height_ = height;
    }
    if (world_)
        world_->System<Input>().SetScreenSize({static_cast<float>(width_), static_cast<float>(height_)});
}

void WebCanvas::MeasureFrame(double nowMs) {
    // A long gap is a hidden tab or a scene loading, not the drawing's pace: it starts the count again.
    constexpr double kGapMs = 250.0;
    if (hidden_ || lastFrame_ < 0.0 || nowMs - lastFrame_ > kGapMs) {
        lastFrame_ = nowMs;
        judgeStart_ = -1.0;
        return;
    }
    counted_ += nowMs - lastFrame_;
    lastFrame_ = nowMs;
    // This frame only opens the window: its interval came before, so time and frames both count
    // from the next one. Only the sign of judgeStart_ is ever tested.
    if (judgeStart_ < 0.0) {
        judgeStart_ = nowMs;
        counted_ = 0.0;
        judgedFrames_ = 0;
        return;
    }
    ++judgedFrames_;
    if (counted_ < kJudgeSeconds * 1000.0) return;
    // 150 frames in 3000 ms are 50 per second, below kHoldFps, so ratio 3 becomes 2.5; 180 frames
    // would be 60 and keep it.
    const double fps = judgedFrames_ * 1000.0 / counted_;
    judgeStart_ = -1.0;
    // The ratio never climbs back here; only a changed device ratio in RefreshSize raises it
    // again.
    if (fps >= kHoldFps || ratio_ <= 1.0) return;
    ratio_ = std::max(1.0, ratio_ - kRatioStep);
    LogInfo("canvas: ", fps, " frames per second at ratio ", ratio_ + kRatioStep, "; drawing at ", ratio_,
            " from now on");
}

// For a 390 x 844 canvas with a 780 x 1688 buffer, CSS (100, 44) becomes (200, 1688 - 88) = (200,
// 1600). Each axis has its own factor because width and height are rounded separately.
Vec2 WebCanvas::ToScreen(double cssX, double cssY) const {
    // Page coordinates are top-down CSS pixels; Input wants drawing-buffer pixels from the bottom.
    const double sx = width_ / cssWidth_;
    const double sy = height_ / cssHeight_;
    return {static_cast<float>(cssX * sx), static_cast<float>(height_ - cssY * sy)};
}

void WebCanvas::OnPointer(int kind, double cssX, double cssY) {
    if (!world_) return;
    Input& input = world_->System<Input>();
    const Vec2 position = ToScreen(cssX, cssY);
    switch (kind) {
        case kDown:
            if (pointerDown_) return;
            // Set before the filter is asked, so that the release of a swallowed press is still
            // recognised and clears both flags.
            pointerDown_ = true;
            if (pressFilter_ && pressFilter_(position)) {
                pointerSwallowed_ = true;
                return;
            }
            input.PointerDown(position);
            return;
        case kMove:
            // Moves pass with no button held too; only those of a swallowed press are kept back.
            if (!pointerSwallowed_) input.PointerMove(position);
            return;
        default:
            if (!pointerDown_) return;
            pointerDown_ = false;
            if (pointerSwallowed_) {
                pointerSwallowed_ = false;
                return;
            }
            input.PointerUp(position);
            return;
    }
}

void WebCanvas::OnTouch(int kind, long identifier, double cssX, double cssY) {
    if (!world_) return;
    Input& input = world_->System<Input>();
    const Vec2 position = ToScreen(cssX, cssY);
    // The filter is asked once, at the touch's start. Its verdict is kept by identifier until that
    // finger lifts, so other fingers go on reaching the game.
    if (kind == kDown && pressFilter_ && pressFilter_(position)) swallowedTouches_.insert(identifier);
    if (swallowedTouches_.count(identifier)) {
        if (kind == kUp || kind == kCancel) swallowedTouches_.erase(identifier);
        return;
    }
    auto it = fingers_.find(identifier);
    if (kind == kDown) {
        if (it != fingers_.end()) return;
        // Small ids the game can compare, reused once every finger has lifted.
        if (fingers_.empty()) nextFinger_ = 0;
        // Browser identifiers 57 and 58 become 0 and 1. If 57 lifts while 58 stays, the next
        // finger gets 2, not the freed 0.
        it = fingers_.emplace(identifier, nextFinger_++).first;
        input.FingerDown(it->second, position);
        return;
    }
    // A finger with no entry landed before Attach or was forgotten by OnBlur; its remaining events
    // are dropped.
    if (it == fingers_.end()) return;
    if (kind == kMove) {
        input.FingerMove(it->second, position);
        return;
    }
    input.FingerUp(it->second, position);
    fingers_.erase(it);
}

void WebCanvas::OnKey(bool down, const char* name, bool repeat) {
    Key key;
    // Only repeated key-downs are dropped; a release always gets through, so no key stays held.
    if (!world_ || !MapKey(name, key) || (down && repeat)) return;
    Input& input = world_->System<Input>();
    if (down)
        input.KeyDown(key);
    else
        input.KeyUp(key);
}

void WebCanvas::OnVisibility(bool hidden) {
    // A repeated report of the same state stops here, so pausing and the hook run once per change.
    if (!world_ || hidden == hidden_) return;
    hidden_ = hidden;
    if (hidden) OnBlur();
    world_->SetApplicationPaused(hidden);
    if (visibilityHook_) visibilityHook_(hidden);
}

void WebCanvas::OnBlur() {
    if (!world_) return;
    // A press that began before the page lost focus never sees its release.
    world_->System<Input>().ReleaseAll();
    // Input has already let go of everything, so the records here must go too; otherwise a late
    // release would reach it a second time.
    pointerDown_ = pointerSwallowed_ = false;
    swallowedTouches_.clear();
    fingers_.clear();
}

}  // namespace platform

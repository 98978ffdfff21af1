#pragma once
// The game's window in a browser: the page's canvas with a WebGL 2 context (the GLES 3.0 the GL renderer
// is written to). The canvas's drawing buffer follows the page's size and device pixel ratio, portrait
// or landscape; touches, the mouse and keys become platform::Input state; a hidden tab pauses the World
// (and a visible one resumes it). Main thread only.

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "platform/core/math.h"

namespace platform {

class World;

class WebCanvas final {
public:
    // The canvas is found by its CSS selector. Empty (with the reason logged and in `error`) when the
    // browser gives no WebGL 2 context.
    static std::unique_ptr<WebCanvas> Open(const std::string& selector, std::string& error);
    ~WebCanvas();
    WebCanvas(const WebCanvas&) = delete;
    WebCanvas& operator=(const WebCanvas&) = delete;

    // Starts feeding the page's events to the world; the world must outlive the canvas's use of it
    // (until Detach).
    void Attach(World& world);
    void Detach();

    // Resizes the drawing buffer to the page's current size; also keeps Input's screen size current.
    // Call once per frame before World::Step.
    void RefreshSize();
    int width() const { return width_; }
    int height() const { return height_; }
    bool hidden() const { return hidden_; }
    // Drawing-buffer pixels per CSS pixel of the page.
    float pixelRatio() const { return static_cast<float>(width_ / cssWidth_); }

    // Called with true when the tab is hidden and false when it is shown again, after the world heard.
    void SetVisibilityHook(std::function<void(bool hidden)> hook) { visibilityHook_ = std::move(hook); }

    // A press for which the filter returns true does not reach Input, nor does the rest of that press:
    // what covers the game (an advert) takes it.
    void SetPressFilter(std::function<bool(Vec2 position)> filter) { pressFilter_ = std::move(filter); }

    // Largest device pixel ratio drawn at: denser screens are drawn at this and scaled up by the page.
    static constexpr double kMaxPixelRatio = 3.0;
    // The drawing starts at the device's ratio (at most kMaxPixelRatio); when the frames of
    // kJudgeSeconds come slower than kHoldFps, it steps down by kRatioStep, never below 1.
    static constexpr double kJudgeSeconds = 3.0;
    static constexpr double kHoldFps = 55.0;
    static constexpr double kRatioStep = 0.5;
    // Counts a frame drawn at `nowMs` (the browser's clock) towards that judgement. Call once per frame.
    void MeasureFrame(double nowMs);
    // The ratio of drawing-buffer pixels to CSS pixels chosen now.
    double chosenRatio() const { return ratio_; }

    // Event entry points for the browser's callbacks (positions in CSS pixels from the canvas's top left).
    void OnPointer(int kind, double cssX, double cssY);
    void OnTouch(int kind, long identifier, double cssX, double cssY);
    void OnKey(bool down, const char* key, bool repeat);
    void OnVisibility(bool hidden);
    void OnBlur();

private:
    WebCanvas() = default;
    Vec2 ToScreen(double cssX, double cssY) const;

    std::string selector_;
    int context_ = 0;  // EMSCRIPTEN_WEBGL_CONTEXT_HANDLE
    World* world_ = nullptr;
    int width_ = 1, height_ = 1;               // drawing buffer pixels
    double cssWidth_ = 1.0, cssHeight_ = 1.0;  // the canvas's size on the page
    bool hidden_ = false;
    double deviceRatio_ = 0.0;  // the device's ratio the choice was made for
    double ratio_ = 1.0;
    double judgeStart_ = -1.0, lastFrame_ = -1.0, counted_ = 0.0;  // ms
    int judgedFrames_ = 0;
    std::function<void(bool)> visibilityHook_;
    std::function<bool(Vec2)> pressFilter_;
    bool pointerDown_ = false;
    bool pointerSwallowed_ = false;
    std::unordered_set<long> swallowedTouches_;
    std::unordered_map<long, int> fingers_;
    int nextFinger_ = 0;
};

}  // namespace platform

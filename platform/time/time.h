#pragma once
// The clocks of one World. Scaled time drives all motion; a time scale of 0 stands the game still.

namespace platform {

class Time final {
public:
    float deltaTime = 0.0f;          // scaled frame time of the current frame
    float unscaledDeltaTime = 0.0f;  // real (or fixed, headless) frame time
    float time = 0.0f;               // scaled seconds since the world began
    float unscaledTime = 0.0f;
    float timeScale = 1.0f;
    int frameCount = 0;
    // The wall-clock length of the last frame where a window measures it (also when the game steps
    // at a fixed rate, as offscreen captures do); 0 where nobody measures.
    float realDeltaTime = 0.0f;

    // Double-precision clocks for scheduling, so a wait of 0.5 s at 0.02 s per frame ends on the 25th
    // frame rather than drifting a frame late.
    double timeAsDouble = 0.0;
    double unscaledTimeAsDouble = 0.0;

    void BeginFrame(float unscaledDt) {
        ++frameCount;
        unscaledDeltaTime = unscaledDt;
        deltaTime = unscaledDt * timeScale;
        timeAsDouble += deltaTime;
        unscaledTimeAsDouble += unscaledDt;
        time = static_cast<float>(timeAsDouble);
        unscaledTime = static_cast<float>(unscaledTimeAsDouble);
    }
};

}  // namespace platform

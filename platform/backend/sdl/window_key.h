#pragma once
// A key of the window's own, which the game never sees (F9 saves a replay): heard as the window pumps
// its events, so that a tap shorter than a frame still counts.

#include <memory>

namespace platform {

class WindowKey final {
public:
    // F1 to F12.
    explicit WindowKey(int functionKey);
    ~WindowKey();
    WindowKey(const WindowKey&) = delete;
    WindowKey& operator=(const WindowKey&) = delete;

    // Whether it was pressed since the last call.
    bool Pressed();

private:
    struct Watcher;
    std::unique_ptr<Watcher> watcher_;
};

}  // namespace platform

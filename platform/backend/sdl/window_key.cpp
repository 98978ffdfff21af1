/*
 * Registers an SDL event watch that latches the first, non-repeated key-down of one function key
 * in an atomic flag, which Pressed reads and clears in one step, so several taps between two calls
 * count as one.
 */
#include "platform/backend/sdl/window_key.h"

#include <SDL2/SDL.h>

#include <atomic>
#include <stdexcept>

namespace platform {

struct WindowKey::Watcher {
    SDL_Scancode code;
    std::atomic<bool> pressed{false};

    static int Watch(void* self, SDL_Event* event) {
        auto& watcher = *static_cast<Watcher*>(self);
        if (event->type == SDL_KEYDOWN && !event->key.repeat && event->key.keysym.scancode == watcher.code)
            watcher.pressed = true;
        return 0;
    }
};

WindowKey::WindowKey(int functionKey) : watcher_(std::make_unique<Watcher>()) {
    if (functionKey < 1 || functionKey > 12) throw std::invalid_argument("window key: F1 to F12 only");
    // Relies on SDL numbering F1 to F12 consecutively: 9 gives SDL_SCANCODE_F1 + 8, which is F9.
    watcher_->code = static_cast<SDL_Scancode>(SDL_SCANCODE_F1 + (functionKey - 1));
    SDL_AddEventWatch(&Watcher::Watch, watcher_.get());
}

WindowKey::~WindowKey() {
    SDL_DelEventWatch(&Watcher::Watch, watcher_.get());
}

bool WindowKey::Pressed() {
    return watcher_->pressed.exchange(false);
}

}  // namespace platform

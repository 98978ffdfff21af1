/*
 * Routes vibration, screen sleep and clipboard requests to SDL through three lambdas that capture
 * nothing, so installing them ties no object's lifetime to another's.
 */
#include "platform/backend/sdl/device_hooks.h"

#include <SDL.h>

#include "platform/android/desktop_activity.h"
#include "platform/core/log.h"
#include "platform/device/device.h"

namespace platform {
namespace {

void RumbleFirstGamepad() {
    // The controller subsystem is started by the first rumble rather than at start-up; if SDL
    // cannot start it, the request is dropped without a log line.
    if (!SDL_WasInit(SDL_INIT_GAMECONTROLLER) && SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) return;
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
        if (!SDL_IsGameController(i)) continue;
        // A controller that will not open is passed over and the next one is tried.
        if (SDL_GameController* pad = SDL_GameControllerOpen(i)) {
            // A quarter-second buzz, like a phone's short vibration; SDL stops it by itself.
            SDL_GameControllerRumble(pad, 0xC000, 0xC000, 250);
            return;
        }
    }
}

}  // namespace

void InstallSdlDeviceHooks(Device& device, android::DesktopActivity& activity) {
    device.SetRumbleHook([] { RumbleFirstGamepad(); });
    device.SetScreenSleepHook([](bool keepAwake) {
        if (keepAwake)
            SDL_DisableScreenSaver();
        else
            SDL_EnableScreenSaver();
    });
    activity.SetClipboardHook([](const std::string& text) {
        if (SDL_SetClipboardText(text.c_str()) != 0)
            LogWarning("share: cannot set the clipboard (", SDL_GetError(), ")");
    });
}

}  // namespace platform

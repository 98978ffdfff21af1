#include "platform/backend/web/web_device_hooks.h"

#include <emscripten/emscripten.h>

#include <string>

#include "platform/android/desktop_activity.h"
#include "platform/core/log.h"
#include "platform/device/device.h"

namespace platform {

namespace {

// Phones' browsers that do not tell their memory are counted as mid-range phones.
constexpr int kUnknownMemoryMb = 4096;

// clang-format off
EM_JS(int, tram_device_memory_mb, (), {
    var gigabytes = navigator.deviceMemory;
    return gigabytes ? Math.round(gigabytes * 1024) : 0;
});

EM_JS(int, tram_online, (), { return navigator.onLine === false ? 0 : 1; });

EM_JS(int, tram_vibrate, (int milliseconds), {
    if (!navigator.vibrate) return 0;
    try {
        return navigator.vibrate(milliseconds) ? 1 : 0;
    } catch (e) {
        return 0;
    }
});

// The browser drops a wake lock whenever the tab is hidden; it is asked for again on return.
EM_JS(void, tram_keep_awake, (int keepAwake), {
    var state = Module.tramWakeLock || (Module.tramWakeLock = {wanted: false, lock: null, listening: false});
    state.wanted = !!keepAwake;
    if (!navigator.wakeLock) return;
    var request = function() {
        if (!state.wanted || state.lock || document.visibilityState !== "visible") return;
        navigator.wakeLock.request("screen").then(function(lock) {
            state.lock = lock;
            lock.addEventListener("release", function() { state.lock = null; });
            if (!state.wanted) lock.release();
        }).catch(function() {});
    };
    if (!state.listening) {
        document.addEventListener("visibilitychange", request);
        state.listening = true;
    }
    if (state.wanted) request();
    else if (state.lock) state.lock.release();
});

// With "noopener" the browser does not say whether the tab opened.
EM_JS(void, tram_open_url, (const char* url), { window.open(UTF8ToString(url), "_blank", "noopener"); });

// The system share sheet where the browser has one; else the clipboard. Both answer later, so the
// outcome is only logged.
EM_JS(void, tram_share_text, (const char* text), {
    var value = UTF8ToString(text);
    var toClipboard = function() {
        if (!navigator.clipboard) {
            console.warn("share: this browser has neither a share sheet nor a clipboard to write to");
            return;
        }
        navigator.clipboard.writeText(value).catch(function(e) {
            console.warn("share: cannot set the clipboard (" + e + ")");
        });
    };
    if (!navigator.share) {
        toClipboard();
        return;
    }
    navigator.share({text: value}).catch(function(e) {
        if (e && e.name === "AbortError") return;  // the player closed the sheet
        toClipboard();
    });
});
// clang-format on

}  // namespace

void InstallWebDeviceHooks(Device& device, android::DesktopActivity& activity) {
    const int memory = tram_device_memory_mb();
    device.SetSystemMemoryMb(memory > 0 ? memory : kUnknownMemoryMb);
    RefreshWebReachability(device);
    device.SetRumbleHook([] { tram_vibrate(250); });
    device.SetScreenSleepHook([](bool keepAwake) { tram_keep_awake(keepAwake ? 1 : 0); });
    device.SetUrlLauncher([](const std::string& url) {
        tram_open_url(url.c_str());
        return true;
    });
    activity.SetClipboardHook([](const std::string& text) { tram_share_text(text.c_str()); });
}

void RefreshWebReachability(Device& device) {
    // A browser that says it is online cannot tell a phone's data network from Wi-Fi.
    device.SetNetworkReachability(tram_online() ? NetworkReachability::ReachableViaLocalAreaNetwork
                                                : NetworkReachability::NotReachable);
}

}  // namespace platform

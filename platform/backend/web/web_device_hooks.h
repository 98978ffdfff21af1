#pragma once
// What the browser gives the device and the share sheet: navigator.vibrate for vibration, a screen
// wake lock for screen sleep, a new tab for addresses, the system share sheet for shared text (the
// clipboard where there is none), the device's memory and whether the browser is online.

namespace platform {

class Device;
namespace android {
class DesktopActivity;
}

void InstallWebDeviceHooks(Device& device, android::DesktopActivity& activity);

// Reads whether the browser is online into the device; cheap enough to call every frame.
void RefreshWebReachability(Device& device);

}  // namespace platform

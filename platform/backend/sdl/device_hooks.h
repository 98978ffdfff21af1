#pragma once
// What the window gives the device and the share sheet on a desktop: a rumble on a connected gamepad
// for vibration, the screen saver switch for screen sleep, and the system clipboard for shared text.

namespace platform {

class Device;
namespace android {
class DesktopActivity;
}

// The hooks reach SDL only while the window (and so SDL) is open; call after SdlWindow::Open.
void InstallSdlDeviceHooks(Device& device, android::DesktopActivity& activity);

}  // namespace platform

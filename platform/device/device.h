#pragma once
// The phone's properties as the game reads them: memory, network, vibration, screen sleep, the build
// flavour, render quality, opening addresses and the app's identifier. On the desktop they come from
// the machine; the command line overrides them so play and tests can pose as any device.
// Main thread only.

#include "platform/device/quality_settings.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class Trace;

enum class NetworkReachability {
    NotReachable,
    ReachableViaCarrierDataNetwork,
    ReachableViaLocalAreaNetwork,
};

// "none", "carrier", "local" (the command line's spelling); anything else is empty.
std::optional<NetworkReachability> ParseNetworkReachability(std::string_view text);
const char* NetworkReachabilityName(NetworkReachability reachability);
inline bool IsReachable(NetworkReachability r) {
    return r != NetworkReachability::NotReachable;
}

enum class SleepTimeout { SystemSetting, NeverSleep };

// What the machine says, as plain values, so the rules that turn it into the game's view are testable.
struct NetworkInterfaceInfo {
    std::string name;
    bool up = false;
    bool running = false;
    bool loopback = false;
    bool hasAddress = false;  // an IPv4 or IPv6 address is assigned
};

// Whole megabytes from the text of /proc/meminfo ("MemTotal: N kB"); empty when absent.
std::optional<int> ParseMemInfoMegabytes(std::string_view meminfo);
// Any usable non-loopback interface counts; one that is only a modem (wwan, rmnet, ppp, ...) counts as
// the carrier's data network, anything else as a local network.
NetworkReachability ReachabilityFromInterfaces(const std::vector<NetworkInterfaceInfo>& interfaces);

std::vector<NetworkInterfaceInfo> ReadNetworkInterfaces();
std::optional<int> ReadSystemMemoryMegabytes();

// Opens an address with the system's handler; returns whether the handler was started.
using UrlLauncher = std::function<bool(const std::string& url)>;
// Runs xdg-open with the address as its one argument (no shell in between).
bool LaunchWithSystemHandler(const std::string& url);
// http:// or https:// (any case) with a host and no spaces or control characters.
bool IsOpenableUrl(std::string_view url);

struct DeviceOverrides {
    std::optional<int> memoryMb;
    std::optional<NetworkReachability> network;
    std::optional<bool> debugBuild;
};

class Device final {
public:
    Device();
    explicit Device(const DeviceOverrides& overrides);

    // --- Memory and network -------------------------------------------------------------------
    // Total system memory in whole megabytes.
    int SystemMemoryMb() const;
    // Read from the machine at each call, so a network that comes back is seen.
    NetworkReachability InternetReachability() const;

    void SetSystemMemoryMb(std::optional<int> megabytes);  // empty: back to the machine's
    void SetNetworkReachability(std::optional<NetworkReachability> reachability);
    void SetDebugBuild(std::optional<bool> debugBuild);
    void Apply(const DeviceOverrides& overrides);

    // --- Feedback and screen ------------------------------------------------------------------
    // Records a "vibrate" trace event and rumbles the gamepad when the backend has set a hook.
    void Vibrate();
    void SetRumbleHook(std::function<void()> rumble) { rumble_ = std::move(rumble); }

    void SetSleepTimeout(SleepTimeout timeout);
    SleepTimeout GetSleepTimeout() const { return sleepTimeout_; }
    // The backend keeps the screen awake through this (true = keep awake).
    void SetScreenSleepHook(std::function<void(bool keepAwake)> hook);

    void SetTrace(Trace* trace) { trace_ = trace; }

    // --- Build --------------------------------------------------------------------------------
    // Compiled in by default (assertions on), overridable by the command line.
    bool IsDebugBuild() const;
    const std::string& PackageIdentifier() const { return packageIdentifier_; }
    void SetPackageIdentifier(std::string identifier) { packageIdentifier_ = std::move(identifier); }

    // --- Render quality -----------------------------------------------------------------------
    QualitySettings& Quality() { return quality_; }
    const QualitySettings& Quality() const { return quality_; }
    GraphicsSettings& Graphics() { return graphics_; }
    const GraphicsSettings& Graphics() const { return graphics_; }
    // The quality level's pipeline, else the graphics default, else empty (the renderer's own).
    RenderPipelineHandle ActiveRenderPipeline() const;

    // --- Addresses ----------------------------------------------------------------------------
    // Only http and https addresses are opened; others are refused with a log line. Returns whether
    // the handler was started. With no launcher set nothing is started: headless, offscreen and test
    // runs open no outside program. The trace names the address and whether it was opened.
    bool OpenUrl(const std::string& url);
    // A player's window sets LaunchWithSystemHandler, the web page its new tab; empty: none.
    void SetUrlLauncher(UrlLauncher launcher);

private:
    std::optional<int> memoryOverride_;
    std::optional<NetworkReachability> networkOverride_;
    std::optional<bool> debugOverride_;
    mutable std::optional<int> machineMemory_;

    SleepTimeout sleepTimeout_ = SleepTimeout::SystemSetting;
    std::function<void(bool)> screenSleepHook_;
    std::function<void()> rumble_;
    Trace* trace_ = nullptr;

    std::string packageIdentifier_;
    QualitySettings quality_;
    GraphicsSettings graphics_;
    UrlLauncher launcher_;
};

}  // namespace platform

/*
 * Answers the game's questions about the machine it runs on and passes its requests for vibration,
 * screen sleep and web addresses to the backend. Parsing and classifying work on plain values,
 * apart from the functions that query the system. In Device a set override is consulted before the
 * machine; memory is then read once and kept, while the network is read anew at each call. Hooks,
 * launcher and trace are optional, and an absent one is skipped.
 */
#include "platform/device/device.h"

#include "platform/core/log.h"
#include "platform/core/trace.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>

#ifndef __EMSCRIPTEN__
#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace platform {

// --- Reading the machine ---------------------------------------------------------------------------

std::optional<NetworkReachability> ParseNetworkReachability(std::string_view text) {
    if (text == "none") return NetworkReachability::NotReachable;
    if (text == "carrier") return NetworkReachability::ReachableViaCarrierDataNetwork;
    if (text == "local") return NetworkReachability::ReachableViaLocalAreaNetwork;
    return std::nullopt;
}

// Gives the spellings ParseNetworkReachability accepts, so a name can be parsed back. The "?" is
// left for a value outside the enumerators and does not parse.
const char* NetworkReachabilityName(NetworkReachability reachability) {
    switch (reachability) {
        case NetworkReachability::NotReachable:
            return "none";
        case NetworkReachability::ReachableViaCarrierDataNetwork:
            return "carrier";
        case NetworkReachability::ReachableViaLocalAreaNetwork:
            return "local";
    }
    return "?";
}

// Decides on the first line that begins with "MemTotal:" and looks no further. "MemTotal: 16315412
// kB" gives 16315412 / 1024 = 15933, the fraction dropped.
std::optional<int> ParseMemInfoMegabytes(std::string_view meminfo) {
    std::istringstream in{std::string(meminfo)};
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("MemTotal:", 0) != 0) continue;
        std::istringstream fields(line.substr(9));
        long long kilobytes = -1;
        if (!(fields >> kilobytes) || kilobytes < 0) return std::nullopt;
        std::string unit;
        fields >> unit;
        // A missing unit passes as kB; another unit is refused because the division below assumes
        // kB.
        if (!unit.empty() && unit != "kB") return std::nullopt;
        return static_cast<int>(kilobytes / 1024);
    }
    return std::nullopt;
}

namespace {

// Matches by prefix, since interface names carry a suffix: "wwan0" and "usb0" count as modems,
// "eth0" and "wlan0" do not.
bool IsModemName(const std::string& name) {
    for (const char* prefix : {"wwan", "wwp", "rmnet", "ppp", "ccmni", "usb"}) {
        if (name.rfind(prefix, 0) == 0) return true;
    }
    return false;
}

}  // namespace

// A usable interface that is no modem settles the answer at once, while a modem is only remembered
// because a later entry may still be local. With wwan0 and wlan0 both usable the result is local
// in either order; an empty list gives NotReachable.
NetworkReachability ReachabilityFromInterfaces(const std::vector<NetworkInterfaceInfo>& interfaces) {
    bool carrier = false;
    for (const auto& info : interfaces) {
        if (info.loopback || !info.up || !info.running || !info.hasAddress) continue;
        if (!IsModemName(info.name)) return NetworkReachability::ReachableViaLocalAreaNetwork;
        carrier = true;
    }
    return carrier ? NetworkReachability::ReachableViaCarrierDataNetwork : NetworkReachability::NotReachable;
}

std::vector<NetworkInterfaceInfo> ReadNetworkInterfaces() {
    std::vector<NetworkInterfaceInfo> result;
#ifndef __EMSCRIPTEN__
    ifaddrs* list = nullptr;
    // A failed query returns the empty list, which ReachabilityFromInterfaces reads as no network.
    if (getifaddrs(&list) != 0) return result;
    for (ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
        if (entry->ifa_name == nullptr) continue;
        // The system lists an interface once per address, so entries are merged by name: eth0 with
        // an IPv4 and an IPv6 entry becomes one element. The pointer is looked up afresh for each
        // entry because push_back may move the elements.
        NetworkInterfaceInfo* info = nullptr;
        for (auto& known : result) {
            if (known.name == entry->ifa_name) info = &known;
        }
        if (info == nullptr) {
            result.push_back({entry->ifa_name});
            info = &result.back();
        }
        info->up = (entry->ifa_flags & IFF_UP) != 0;
        info->running = (entry->ifa_flags & IFF_RUNNING) != 0;
        info->loopback = (entry->ifa_flags & IFF_LOOPBACK) != 0;
        // Only ever set to true, so a later entry of another address family cannot undo an address
        // already found.
        if (entry->ifa_addr != nullptr &&
            (entry->ifa_addr->sa_family == AF_INET || entry->ifa_addr->sa_family == AF_INET6)) {
            info->hasAddress = true;
        }
    }
    freeifaddrs(list);
#endif
    return result;
}

std::optional<int> ReadSystemMemoryMegabytes() {
    std::ifstream file("/proc/meminfo");
    if (file) {
        std::ostringstream text;
        text << file.rdbuf();
        if (auto megabytes = ParseMemInfoMegabytes(text.str())) return megabytes;
    }
#ifndef __EMSCRIPTEN__
    // Fallback when /proc/meminfo is absent or does not parse. The product is widened to long long
    // first, as it can exceed a 32-bit long: 4194304 pages of 4096 bytes are 16384 MB.
    long pages = sysconf(_SC_PHYS_PAGES);
    long pageSize = sysconf(_SC_PAGESIZE);
    if (pages > 0 && pageSize > 0) {
        return static_cast<int>(static_cast<long long>(pages) * pageSize / (1024 * 1024));
    }
#endif
    return std::nullopt;
}

// --- Opening addresses -----------------------------------------------------------------------------

bool IsOpenableUrl(std::string_view url) {
    std::size_t colon = url.find("://");
    if (colon == std::string_view::npos) return false;
    std::string scheme;
    for (char c : url.substr(0, colon))
        scheme += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (scheme != "http" && scheme != "https") return false;
    std::string_view rest = url.substr(colon + 3);
    // A rest that begins with a path, query or fragment mark has no host before it.
    if (rest.empty() || rest.front() == '/' || rest.front() == '?' || rest.front() == '#') return false;
    // Covers the whole address, scheme included. Bytes from 0x80 up pass, so unescaped UTF-8 is
    // accepted.
    for (char c : url) {
        auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte == 0x7f) return false;
    }
    return true;
}

bool LaunchWithSystemHandler(const std::string& url) {
#ifdef __EMSCRIPTEN__
    (void)url;
    return false;
#else
    // The grandchild runs the handler so nobody has to reap it; a close-on-exec pipe tells us whether
    // exec itself failed (it stays silent when exec succeeds).
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) return false;
    // Mutable copies, because execvp takes char* arguments; made before the fork so that the child
    // need not allocate.
    std::string program = "xdg-open";
    std::string argument = url;
    char* argv[] = {program.data(), argument.data(), nullptr};

    pid_t child = fork();
    if (child < 0) {
        close(report[0]);
        close(report[1]);
        return false;
    }
    if (child == 0) {
        close(report[0]);
        pid_t grandchild = fork();
        // The middle process reports a failed second fork and leaves at once, which lets the
        // parent's waitpid return without waiting for the handler. _exit skips the exit handlers
        // and stream buffers inherited from the game.
        if (grandchild != 0) {
            if (grandchild < 0) {
                int error = errno;
                (void)!write(report[1], &error, sizeof error);
            }
            _exit(0);
        }
        setsid();
        // Returns only on failure, so the lines after it run just when xdg-open could not be
        // started.
        execvp(argv[0], argv);
        int error = errno;
        (void)!write(report[1], &error, sizeof error);
        _exit(127);
    }
    // The parent's own write end must be closed before the read, or the pipe would never reach its
    // end and the read would block after a successful exec.
    close(report[1]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    int error = 0;
    ssize_t got;
    while ((got = read(report[0], &error, sizeof error)) < 0 && errno == EINTR) {
    }
    close(report[0]);
    // A whole int means a fork or exec failed and carries its errno; an end of file, with 0 bytes,
    // means exec closed the pipe. True therefore says that xdg-open started, not that the address
    // opened.
    if (got == static_cast<ssize_t>(sizeof error)) {
        LogWarning("device: cannot run xdg-open for ", url, " (", std::strerror(error), ")");
        return false;
    }
    return true;
#endif
}

// --- Device ----------------------------------------------------------------------------------------

Device::Device() = default;

Device::Device(const DeviceOverrides& overrides) {
    Apply(overrides);
}

// The override wins, then the cached reading. A failed reading is cached as 0 too, so the warning
// is logged once and the machine is not asked again.
int Device::SystemMemoryMb() const {
    if (memoryOverride_) return *memoryOverride_;
    if (!machineMemory_) {
        machineMemory_ = ReadSystemMemoryMegabytes();
        if (!machineMemory_) {
            LogWarning("device: cannot read the machine's memory size; reporting 0 MB");
            machineMemory_ = 0;
        }
    }
    return *machineMemory_;
}

NetworkReachability Device::InternetReachability() const {
    if (networkOverride_) return *networkOverride_;
#ifdef __EMSCRIPTEN__
    // There is no interface list to read in this build, so the network counts as local unless
    // overridden.
    return NetworkReachability::ReachableViaLocalAreaNetwork;
#else
    return ReachabilityFromInterfaces(ReadNetworkInterfaces());
#endif
}

void Device::SetSystemMemoryMb(std::optional<int> megabytes) {
    // Checked before the assignment, so a refused value leaves the earlier override in place; 0 is
    // accepted.
    if (megabytes && *megabytes < 0) {
        throw std::invalid_argument("device: memory must be 0 MB or more, got " + std::to_string(*megabytes));
    }
    memoryOverride_ = megabytes;
}

void Device::SetNetworkReachability(std::optional<NetworkReachability> reachability) {
    networkOverride_ = reachability;
}

void Device::SetDebugBuild(std::optional<bool> debugBuild) {
    debugOverride_ = debugBuild;
}

// An empty field leaves the present override alone, whereas passing empty to a setter clears it.
// Memory goes first, so a negative size throws before the other two change.
void Device::Apply(const DeviceOverrides& overrides) {
    if (overrides.memoryMb) SetSystemMemoryMb(overrides.memoryMb);
    if (overrides.network) SetNetworkReachability(overrides.network);
    if (overrides.debugBuild) SetDebugBuild(overrides.debugBuild);
}

void Device::Vibrate() {
    if (trace_ != nullptr) trace_->Event("vibrate");
    if (rumble_) rumble_();
}

void Device::SetSleepTimeout(SleepTimeout timeout) {
    // Stored even when no hook is set, because SetScreenSleepHook passes the setting on to a hook
    // that comes later.
    sleepTimeout_ = timeout;
    bool keepAwake = timeout == SleepTimeout::NeverSleep;
    if (trace_ != nullptr) trace_->Event("screen_sleep", {{"neverSleep", keepAwake}});
    if (screenSleepHook_) screenSleepHook_(keepAwake);
}

void Device::SetScreenSleepHook(std::function<void(bool keepAwake)> hook) {
    screenSleepHook_ = std::move(hook);
    // A backend that arrives late still learns the current setting.
    if (screenSleepHook_) screenSleepHook_(sleepTimeout_ == SleepTimeout::NeverSleep);
}

bool Device::IsDebugBuild() const {
    if (debugOverride_) return *debugOverride_;
#ifdef NDEBUG
    return false;
#else
    return true;
#endif
}

RenderPipelineHandle Device::ActiveRenderPipeline() const {
    return quality_.renderPipeline ? quality_.renderPipeline : graphics_.defaultRenderPipeline;
}

bool Device::OpenUrl(const std::string& url) {
    // Checked before the launcher is looked at, so a refused address gets a log line but no trace
    // event, with or without a launcher.
    if (!IsOpenableUrl(url)) {
        LogWarning("device: refused to open \"", url, "\": only http and https addresses are opened");
        return false;
    }
    if (!launcher_) {
        if (trace_ != nullptr)
            trace_->Event("open_url",
                          {{"url", url}, {"opened", false}, {"why", "this run starts no outside program"}});
        return false;
    }
    const bool opened = launcher_(url);
    if (trace_ != nullptr) trace_->Event("open_url", {{"url", url}, {"opened", opened}});
    return opened;
}

void Device::SetUrlLauncher(UrlLauncher launcher) {
    launcher_ = std::move(launcher);
}

}  // namespace platform

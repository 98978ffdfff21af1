#include "platform/device/device.h"

#include "platform/core/log.h"
#include "platform/core/trace.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace platform {
namespace {

// Reads one JSON value per line; a file that cannot be opened gives an empty list, and an
// incomplete line makes parse throw. The tests call this while their Trace is still open, so they
// rely on each line having reached the file by then.
std::vector<nlohmann::json> ReadTrace(const std::string& path) {
    std::vector<nlohmann::json> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
        lines.push_back(nlohmann::json::parse(line));
    return lines;
}

TEST(Device, MemoryIsWholeMegabytesOfMemTotal) {
    struct Case {
        const char* meminfo;
        // Empty when no MemTotal number can be read, which keeps "unknown" apart from 0 megabytes.
        std::optional<int> expected;
    };
    // The kB figure is divided by 1024 and the remainder dropped: 1048575 kB is one short of 1024
    // megabytes and gives 1023. MemTotal need not be the first line.
    for (const auto& c : std::vector<Case>{
             {"MemTotal:        8048576 kB\nMemFree: 1 kB\n", 7859},  // truncated, not rounded
             {"MemFree: 1 kB\nMemTotal: 1024000 kB\n", 1000},
             {"MemTotal: 1048575 kB\n", 1023},
             {"MemFree: 1 kB\n", std::nullopt},
             {"MemTotal: lots\n", std::nullopt},
         }) {
        EXPECT_EQ(ParseMemInfoMegabytes(c.meminfo), c.expected) << c.meminfo;
    }
    EXPECT_GT(Device().SystemMemoryMb(), 0) << "the machine's own memory";
}

TEST(Device, ReachabilityComesFromUsableNonLoopbackInterfaces) {
    NetworkInterfaceInfo lo{"lo", true, true, true, true};
    NetworkInterfaceInfo wifi{"wlan0", true, true, false, true};
    NetworkInterfaceInfo wifiDown{"wlan0", false, false, false, true};
    NetworkInterfaceInfo wifiNoAddress{"wlan0", true, true, false, false};
    // The flags are the same as those of wlan0, so only the name can make this a carrier
    // connection.
    NetworkInterfaceInfo modem{"wwan0", true, true, false, true};
    struct Case {
        std::vector<NetworkInterfaceInfo> interfaces;
        NetworkReachability expected;
    };
    // In the last case the modem is listed first and the local network still wins, so the order of
    // the list does not decide.
    for (const auto& c : std::vector<Case>{
             {{}, NetworkReachability::NotReachable},
             {{lo}, NetworkReachability::NotReachable},
             {{lo, wifiDown}, NetworkReachability::NotReachable},
             {{lo, wifiNoAddress}, NetworkReachability::NotReachable},
             {{lo, wifi}, NetworkReachability::ReachableViaLocalAreaNetwork},
             {{lo, modem}, NetworkReachability::ReachableViaCarrierDataNetwork},
             {{modem, wifi}, NetworkReachability::ReachableViaLocalAreaNetwork},
         }) {
        EXPECT_EQ(ReachabilityFromInterfaces(c.interfaces), c.expected) << c.interfaces.size();
    }
}

TEST(Device, CommandLineOverridesPoseAsAnotherDeviceAndCanBeCleared) {
    Device device(DeviceOverrides{1000, NetworkReachability::NotReachable, true});
    EXPECT_EQ(device.SystemMemoryMb(), 1000);
    EXPECT_EQ(device.InternetReachability(), NetworkReachability::NotReachable);
    EXPECT_TRUE(device.IsDebugBuild());

    device.SetDebugBuild(false);
    device.SetNetworkReachability(NetworkReachability::ReachableViaCarrierDataNetwork);
    EXPECT_FALSE(device.IsDebugBuild());
    EXPECT_TRUE(IsReachable(device.InternetReachability()));

    // An empty optional removes the override, and the device goes back to the machine's own
    // figure, or 0 when that cannot be read.
    device.SetSystemMemoryMb(std::nullopt);
    EXPECT_EQ(device.SystemMemoryMb(), ReadSystemMemoryMegabytes().value_or(0));
    EXPECT_THROW(device.SetSystemMemoryMb(-1), std::invalid_argument);

    // Parsing a name and turning it back must give the same name. value() throws on an unknown
    // one, which fails the test.
    for (const char* name : {"none", "carrier", "local"}) {
        EXPECT_EQ(NetworkReachabilityName(ParseNetworkReachability(name).value()), std::string(name));
    }
    EXPECT_FALSE(ParseNetworkReachability("wifi"));
}

TEST(Device, OpensOnlyHttpAndHttpsAddressesAndLogsTheRest) {
    Device device;
    std::vector<std::string> launched;
    // Takes the place of the system handler, so no program starts, and its true becomes the result
    // of OpenUrl.
    device.SetUrlLauncher([&](const std::string& url) {
        launched.push_back(url);
        return true;
    });
    struct Case {
        std::string url;
        bool opens;
    };
    // The scheme matches in upper case too, a host is required, and a space or line break is
    // refused even under https.
    std::vector<Case> cases{
        {"https://play.google.com/store/apps/details?id=com.tramstudio.tram", true},
        {"HTTP://example.org", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"intent://scan/#Intent;end", false},
        {"https://", false},
        {"https:///path", false},
        {"https://example.org/a b", false},
        {"https://example.org/\n; rm -rf ~", false},
        {"", false},
    };
    for (const auto& c : cases) {
        // A new capture each turn keeps an earlier refusal from counting for this address;
        // launched is emptied for the same reason.
        LogCapture log;
        launched.clear();
        EXPECT_EQ(device.OpenUrl(c.url), c.opens) << c.url;
        EXPECT_EQ(launched.size(), c.opens ? 1u : 0u) << c.url;
        EXPECT_EQ(log.Contains("refused to open"), !c.opens) << c.url;
    }
}

TEST(Device, TheSystemHandlerGetsTheAddressAsOneArgumentWithNoShell) {
    // A stand-in xdg-open first on PATH records its arguments; the address would run a command if a
    // shell ever saw it.
    std::string dir = ::testing::TempDir() + "fake_xdg_open";
    std::filesystem::create_directories(dir);
    std::string record = dir + "/args.txt";
    // A record left by an earlier run would end the wait below at once and be taken for this
    // run's.
    std::filesystem::remove(record);
    {
        // The inner block closes the stream before the script is run, since Linux will not execute
        // a file that is still open for writing.
        std::ofstream script(dir + "/xdg-open");
        // Writes the number of arguments and then each argument, with "|" after each. The text
        // goes to a .part file that is then renamed, so args.txt is complete as soon as it exists.
        script << "#!/bin/sh\nprintf '%s|' \"$#\" \"$@\" > '" << record << ".part'\nmv '" << record
               << ".part' '" << record << "'\n";
    }
    std::filesystem::permissions(dir + "/xdg-open", std::filesystem::perms::owner_all);
    // getenv returns null for an unset variable, and a std::string must not be built from null.
    std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    // The old PATH stays behind the new folder because the script itself has to find mv.
    setenv("PATH", (dir + ":" + oldPath).c_str(), 1);
    // ${IFS} takes the place of a space, so a shell would expand $(...) into a touch of the pwned
    // file that is looked for at the end.
    const std::string url = "https://example.org/$(touch${IFS}" + dir + "/pwned)`id`;x";
    bool started = LaunchWithSystemHandler(url);
    // Restored before the ASSERT, which leaves the test when it fails and would pass the changed
    // PATH on to later tests.
    setenv("PATH", oldPath.c_str(), 1);
    ASSERT_TRUE(started);

    // The handler runs detached; wait for its record (not a timing assertion: a slow machine only waits).
    for (int i = 0; i < 500 && !std::filesystem::exists(record); ++i) {
        // Waits at most 500 times 10 ms, about 5 seconds. If no record has come by then, args
        // stays empty and the comparison fails.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::ifstream in(record);
    // The extra parentheses keep this from being parsed as a function declaration.
    std::string args((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(args, "1|" + url + "|");
    EXPECT_FALSE(std::filesystem::exists(dir + "/pwned"));

    // No handler installed: a value, and one log line, not a crash.
    std::string empty = ::testing::TempDir() + "no_handlers";
    std::filesystem::create_directories(empty);
    // The empty folder is the whole PATH here, so an xdg-open installed on the machine is not
    // found.
    setenv("PATH", empty.c_str(), 1);
    LogCapture log;
    bool startedWithout = LaunchWithSystemHandler("https://example.org");
    setenv("PATH", oldPath.c_str(), 1);
    EXPECT_FALSE(startedWithout);
    EXPECT_TRUE(log.Contains("cannot run xdg-open"));
}

TEST(Device, WithNoLauncherSetNoProgramStartsAndTheTraceSaysWhatWouldHaveOpened) {
    // A stand-in xdg-open first on PATH: the system handler, were it used, would start it.
    const std::string dir = ::testing::TempDir() + "unwanted_xdg_open";
    std::filesystem::create_directories(dir);
    std::ofstream(dir + "/xdg-open") << "#!/bin/sh\ntouch '" << dir << "/started'\n";
    std::filesystem::permissions(dir + "/xdg-open", std::filesystem::perms::owner_all);
    // A marker left by an earlier run would make the last check fail.
    std::filesystem::remove(dir + "/started");
    const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", (dir + ":" + oldPath).c_str(), 1);

    const std::string path = ::testing::TempDir() + "device_url_trace.jsonl";
    Trace trace;
    ASSERT_TRUE(trace.Open(path));
    Device device;
    // The device works through this pointer later on. trace is declared first and is therefore
    // destroyed after device.
    device.SetTrace(&trace);
    const std::string url = "https://example.org/store";
    // No launcher is set yet, so this returns false, but it still writes a trace line, with
    // "opened" false.
    const bool opened = device.OpenUrl(url);
    std::vector<std::string> launched;
    device.SetUrlLauncher([&](const std::string& u) {
        launched.push_back(u);
        return true;
    });
    const bool openedByLauncher = device.OpenUrl(url);
    setenv("PATH", oldPath.c_str(), 1);

    EXPECT_FALSE(opened);
    EXPECT_TRUE(openedByLauncher);
    EXPECT_EQ(launched, std::vector<std::string>{url});
    const auto lines = ReadTrace(path);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0]["event"], "open_url");
    EXPECT_EQ(lines[0]["url"], url);
    EXPECT_EQ(lines[0]["opened"], false);
    EXPECT_EQ(lines[1]["opened"], true);
    EXPECT_FALSE(std::filesystem::exists(dir + "/started"));
}

TEST(Device, VibrateAndScreenSleepReachTheTraceAndTheBackendHooks) {
    std::string path = ::testing::TempDir() + "device_trace.jsonl";
    Trace trace;
    ASSERT_TRUE(trace.Open(path));
    Device device;
    device.SetTrace(&trace);
    int rumbles = 0;
    std::vector<bool> keepAwake;
    device.SetRumbleHook([&] { ++rumbles; });
    device.SetScreenSleepHook([&](bool awake) { keepAwake.push_back(awake); });

    device.Vibrate();
    device.SetSleepTimeout(SleepTimeout::NeverSleep);

    EXPECT_EQ(rumbles, 1);
    EXPECT_EQ(keepAwake, (std::vector<bool>{false, true}));  // the hook first learns the current setting
    auto lines = ReadTrace(path);
    // The screen sleep hook ran twice but there is one line for it: the call made when the hook is
    // set is not traced.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0]["event"], "vibrate");
    EXPECT_EQ(lines[1]["event"], "screen_sleep");
    EXPECT_EQ(lines[1]["neverSleep"], true);
}

}  // namespace
}  // namespace platform

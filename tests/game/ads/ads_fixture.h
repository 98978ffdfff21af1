/*
 * Builds the world that the ad tests share and moves it by hand. AdWorld attaches the device,
 * build settings, ad network and analytics to the world's services, then builds one object that
 * carries the facade and the controller. Time passes only through Frame, which ticks the network,
 * delivers its queued callbacks and steps the world. A test answers a load on the network and then
 * calls Frame so that the answer reaches the controller.
 */
#pragma once
// A world with the ad facade and its mediation controller on a simulated ad network that a test
// completes by hand: loads stay pending until the test fills or fails them.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/ads/ad_manager.h"
#include "game/ads/max_mediation_controller.h"
#include "platform/ads/main_thread_dispatcher.h"
#include "platform/ads/simulated_ad_network.h"
#include "platform/analytics/local_analytics_backend.h"
#include "platform/device/build_settings.h"
#include "platform/device/device.h"
#include "platform/scene/service.h"
#include "platform/scene/world.h"

namespace game::testing {

inline platform::BuildSettings TestBuildSettings() {
    platform::BuildSettings settings;
    settings.sdkKey = std::string(86, 'k');
    // The four ids differ, so PendingLoads can tell the formats apart.
    settings.adUnits = {"1111111111111111", "2222222222222222", "3333333333333333", "4444444444444444"};
    settings.appStoreAddress = "https://store.example";
    settings.developerPageAddress = "https://store.example/developer";
    settings.packageIdentifier = "com.example.tram";
    return settings;
}

// Keep one alive at a time, because AdManager::Instance is static, and do not move it, because the
// network's reachability callback holds this.
class AdWorld {
public:
    static constexpr float kDt = 0.02f;

    explicit AdWorld(int memoryMb, platform::NetworkReachability network =
                                       platform::NetworkReachability::ReachableViaLocalAreaNetwork)
        : settings(TestBuildSettings()), ads(dispatcher, NetworkOptions()), analytics(AnalyticsOptions()) {
        SetDevice(memoryMb, network);
        // The services are attached before Build so that the components can find them as soon as
        // they exist.
        platform::ServiceOf<platform::Device>(world).Attach(device);
        platform::ServiceOf<platform::BuildSettings>(world).Attach(settings);
        platform::ServiceOf<platform::AdMediationSdk>(world).Attach(ads);
        platform::ServiceOf<platform::AnalyticsSdk>(world).Attach(analytics);
        world.Build([&] {
            auto& object = world.CreateObject("AdManager");
            facade = object.AddComponent<AdManager>().Self();
            controller = object.AddComponent<MaxMediationController>().Self();
            facade->maxMediation = controller;
        });
    }
    // The static reference would otherwise outlast the world it points into.
    ~AdWorld() { AdManager::Instance = {}; }

    // The overrides start afresh on each call, so a test that only changes the network must pass
    // the memory again.
    void SetDevice(int memoryMb, platform::NetworkReachability network) {
        platform::DeviceOverrides overrides;
        overrides.memoryMb = memoryMb;
        overrides.network = network;
        device.Apply(overrides);
    }
    void Frame() {
        ads.Tick(kDt);
        // Draining before the step lets the components see the network's answers in the same
        // frame.
        dispatcher.Drain();
        world.Step(kDt);
    }
    void Run(float seconds) {
        // Adding 0.5 rounds to the nearest frame, so a quotient just under a whole number loses
        // none: 0.3 s gives 15 frames.
        for (int frames = static_cast<int>(seconds / kDt + 0.5f); frames > 0; --frames)
            Frame();
    }
    // The SDK initialises; the controller's start-up sequence then runs its five steps.
    void Initialize() {
        ads.CompleteInitialization();
        // 1.2 s is 60 frames, enough for all five steps.
        Run(1.2f);
    }
    // Pending loads of a unit, as the network sees them.
    int PendingLoads(const std::string& unit) const {
        int count = 0;
        for (const auto& op : ads.PendingOperations())
            count += op.kind == platform::PendingKind::Load && op.adUnitId == unit ? 1 : 0;
        return count;
    }
    const platform::AdUnitIds& units() const { return settings.adUnits; }

    // Members are destroyed in reverse order, so the world goes first. The dispatcher must also
    // stay above ads, whose constructor takes it.
    platform::Device device;  // every service outlives the world
    platform::BuildSettings settings;
    platform::MainThreadDispatcher dispatcher;
    platform::SimulatedAdNetwork ads;
    platform::LocalAnalyticsBackend analytics;
    platform::World world;
    platform::Ref<AdManager> facade;
    platform::Ref<MaxMediationController> controller;

private:
    static platform::LocalAnalyticsBackend::Options AnalyticsOptions() {
        platform::LocalAnalyticsBackend::Options options;
        options.eventsPath = ::testing::TempDir() + "/tram-ads-events.jsonl";
        return options;
    }
    platform::SimulatedAdNetwork::Options NetworkOptions() {
        platform::SimulatedAdNetwork::Options options;
        options.manual = true;
        // Reachability is read at the time of the call, so a later SetDevice takes effect.
        options.reachability = [this] { return device.InternetReachability(); };
        return options;
    }
};

}  // namespace game::testing

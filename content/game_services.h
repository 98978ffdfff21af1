#pragma once
// The outside services a World of the game is attached to, made and attached in the one order every
// program needs: the device and the build settings, the saved values, the ad network with its
// main-thread dispatcher, analytics, the class bridge with its activity. Each program adds only what
// is its own (its store, its input, its window) around it.

#include <filesystem>
#include <memory>

#include "platform/ads/main_thread_dispatcher.h"
#include "platform/ads/simulated_ad_network.h"
#include "platform/analytics/local_analytics_backend.h"
#include "platform/android/class_bridge.h"
#include "platform/android/desktop_activity.h"
#include "platform/device/build_settings.h"
#include "platform/device/device.h"
#include "platform/prefs/prefs_store.h"
#include "platform/scene/world.h"

namespace content {

class GameServices final {
public:
    GameServices() = default;
    // The ad network asks the device for reachability and the world's trace is in every service:
    // they stay where they were made.
    GameServices(const GameServices&) = delete;
    GameServices& operator=(const GameServices&) = delete;

    // First: the build settings from the content folder, and the device (posed by the caller before
    // or after) traced into the world.
    void LoadSettings(platform::World& world, const std::filesystem::path& assetsDir);

    // The ad network's options as the build settings give them, for the caller to adjust.
    platform::SimulatedAdNetwork::Options AdOptions() const;

    // Then: the store (every write traced as `saved_value_written`), the ad network, analytics and
    // the class bridge, all attached to the world. The store must outlive the world's scenes. The
    // ads' reachability and trace, and analytics' trace, are filled in here.
    void AttachTo(platform::World& world, platform::PrefsStore& store,
                  platform::SimulatedAdNetwork::Options ads,
                  platform::LocalAnalyticsBackend::Options analytics);

    // The traced write observer that AttachTo sets, for a store attached later (a demo's, marked so).
    static void TraceWrites(platform::World& world, platform::PrefsStore& store, bool demo = false);

    // Once a frame, before the world's step: the adverts' real-time clock and the SDK's callbacks.
    // Returns whether a full-screen advert covers the game (it then stands still).
    bool BeforeStep(platform::World& world, float unscaledDt);

    platform::Device& device() { return device_; }
    const platform::Device& device() const { return device_; }
    const platform::BuildSettings& settings() const { return settings_; }
    platform::MainThreadDispatcher& dispatcher() { return dispatcher_; }
    platform::SimulatedAdNetwork& ads() { return *ads_; }
    const platform::SimulatedAdNetwork& ads() const { return *ads_; }
    const platform::SimulatedAdNetwork::Options& adOptions() const { return adOptions_; }
    platform::LocalAnalyticsBackend& analytics() { return *analytics_; }
    platform::android::ClassBridge& bridge() { return bridge_; }
    platform::android::DesktopActivity& activity() { return *activity_; }
    bool started() const { return ads_ != nullptr; }

private:
    platform::Device device_;
    platform::BuildSettings settings_;
    platform::MainThreadDispatcher dispatcher_;
    platform::SimulatedAdNetwork::Options adOptions_;
    std::unique_ptr<platform::SimulatedAdNetwork> ads_;
    std::unique_ptr<platform::LocalAnalyticsBackend> analytics_;
    platform::android::ClassBridge bridge_;
    std::unique_ptr<platform::android::DesktopActivity> activity_;
};

}  // namespace content

#pragma once
// The values a build supplies from assets/settings.json: the ad SDK's key, the four ad unit ids, the
// app store addresses, the package identifier and the simulated ad network's behaviour. Checked when
// loaded; a bad file stops the program with a message naming the file and the field.

#include "platform/device/content_error.h"

#include <cstdint>
#include <string>

namespace platform {

struct AdUnitIds {
    std::string interstitial;
    std::string rewarded;
    std::string banner;
    std::string appOpen;
};

// How the simulated ad network answers. The command line may override each value.
struct AdNetworkSettings {
    float fillRate = 1.0f;  // share of loads that find an advert, 0..1
    float latencyMinSeconds = 0.2f;
    float latencyMaxSeconds = 1.0f;
    std::uint64_t seed = 1;
};

struct BuildSettings {
    std::string sdkKey;                // 86 characters of letters, digits, "-" and "_"
    AdUnitIds adUnits;                 // 16 lowercase hex digits each, all different
    std::string appStoreAddress;       // https scheme and host only: the app page's path is appended
    std::string developerPageAddress;  // https
    std::string packageIdentifier;     // like "com.example.app"
    AdNetworkSettings adNetwork;
};

// Throws ContentError naming `path` and the field.
BuildSettings LoadBuildSettings(const std::string& path);
// The same checks on text already read; `fileName` only names the file in messages.
BuildSettings ParseBuildSettings(const std::string& text, const std::string& fileName);

}  // namespace platform

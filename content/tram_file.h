#pragma once
// The tram file (assets/trams.json): the garage's trams in garage order, each with its drive values,
// colours, model, preview and price. The first tram is free: every player owns it.
//
//   {"trams": [{"name": "Daisy", "price": 0,
//               "drive": {"followSpeed": 16, "speed": 14, "acceleration": 5},
//               "colors": {"body": "#e8412c", "stripe": "#ffffff", "roof": "#eeeeee", "window": "#23344a"},
//               "model": {"sections": 1, "sectionLength": 11, "pantograph": true},
//               "preview": {"scale": 1.0, "yaw": 150, "spin": [0, 0.4, 0]}}]}

#include <string>
#include <vector>

#include "content/json_reader.h"
#include "platform/core/math.h"

namespace content {

struct TramData {
    std::string name;
    int price = 0;
    // The drive: top speed while holding, cruise speed after the level-end trigger (before its factor
    // 1.4) and the rate at which the speed rises and falls, all in world units and seconds.
    float followSpeed = 16.0f;
    float speed = 14.0f;
    float acceleration = 5.0f;

    platform::Color body{0.91f, 0.25f, 0.17f, 1.0f};
    platform::Color stripe{1.0f, 1.0f, 1.0f, 1.0f};
    platform::Color roof{0.93f, 0.93f, 0.93f, 1.0f};
    platform::Color window{0.14f, 0.20f, 0.29f, 1.0f};

    int sections = 1;  // articulated trams have more
    float sectionLength = 11.0f;
    bool pantograph = true;

    float previewScale = 1.0f;
    float previewYaw = 150.0f;                     // degrees, how the garage first shows it
    platform::Vec3 previewSpin{0.0f, 0.4f, 0.0f};  // degrees per frame about its own axes

    float Length() const;  // bumper to bumper
};

inline constexpr int kMaxTrams = 8;

std::vector<TramData> ParseTrams(const std::string& text, const std::string& fileName);
std::vector<TramData> LoadTrams(const std::string& path);

}  // namespace content

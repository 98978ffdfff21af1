/*
 * Turns the text of the tram list into TramData values that the rest of the game can use without
 * checking them again. LoadTrams reads the file and hands it to ParseTrams, which runs ReadTram on
 * one entry at a time and then applies the rules that span entries: the count, unique names and
 * the free first tram. Problems are reported through Fail on the JSON field at fault, so the
 * message can point at it. Optional values fall back to the defaults written in TramData.
 */
#include "content/tram_file.h"

namespace content {
namespace {

// The gap between two sections, bridged by the bellows.
constexpr float kJointLength = 1.2f;
constexpr size_t kMaxName = 32;  // the garage shows it on one line
// A tram a player can drive: fast enough to finish a level, slow enough to stop before a crossing,
// and quick enough to reach its top speed while the player still holds.
constexpr float kMinSpeed = 4.0f, kMaxSpeed = 80.0f;
constexpr float kMinAcceleration = 0.5f, kMaxAcceleration = 80.0f;
constexpr float kMaxSecondsToTopSpeed = 10.0f;

// The name, price, drive values and body colour are read with no fallback. The other colours, the
// model and the preview pass the member's current value as the default, so an absent key leaves
// TramData's initialiser in force.
TramData ReadTram(const JsonField& entry) {
    entry.Object({"name", "price", "drive", "colors", "model", "preview"});
    TramData tram;
    tram.name = entry["name"].String(kMaxName);
    if (tram.name.empty()) entry["name"].Fail("expected a name, got \"\"");
    tram.price = entry["price"].Int(0, 1000000);

    const JsonField drive = entry["drive"];
    drive.Object({"followSpeed", "speed", "acceleration"});
    tram.followSpeed = drive["followSpeed"].Float(kMinSpeed, kMaxSpeed);
    tram.speed = drive["speed"].Float(kMinSpeed, kMaxSpeed);
    tram.acceleration = drive["acceleration"].Float(kMinAcceleration, kMaxAcceleration);
    // Both values can be in range and still make a sluggish tram, so the pair is checked too. A
    // followSpeed of 80 with an acceleration of 5 takes 16 s and is refused; the message then asks
    // for at least 80 / 10 = 8.
    const float secondsToTop = tram.followSpeed / tram.acceleration;
    if (secondsToTop > kMaxSecondsToTopSpeed)
        drive["acceleration"].Fail("reaches the top speed of " + Shown(drive["followSpeed"].raw()) + " in " +
                                   ShownNumber(secondsToTop) + " s, more than " +
                                   ShownNumber(kMaxSecondsToTopSpeed) + ": expected at least " +
                                   ShownNumber(tram.followSpeed / kMaxSecondsToTopSpeed));

    const JsonField colors = entry["colors"];
    colors.Object({"body", "stripe", "roof", "window"});
    tram.body = colors["body"].Color();
    tram.stripe = colors.ColorOr("stripe", tram.stripe);
    tram.roof = colors.ColorOr("roof", tram.roof);
    tram.window = colors.ColorOr("window", tram.window);

    if (auto model = entry.Find("model")) {
        model->Object({"sections", "sectionLength", "pantograph"});
        tram.sections = model->IntOr("sections", tram.sections, 1, 4);
        tram.sectionLength = model->FloatOr("sectionLength", tram.sectionLength, 6.0f, 16.0f);
        tram.pantograph = model->BoolOr("pantograph", tram.pantograph);
    }
    if (auto preview = entry.Find("preview")) {
        preview->Object({"scale", "yaw", "spin"});
        tram.previewScale = preview->FloatOr("scale", tram.previewScale, 0.1f, 10.0f);
        tram.previewYaw = preview->FloatOr("yaw", tram.previewYaw, -360.0f, 360.0f);
        if (auto spin = preview->Find("spin")) {
            tram.previewSpin = spin->Vec3();
            for (int k = 0; k < 3; ++k)
                if (tram.previewSpin[k] < -10.0f || tram.previewSpin[k] > 10.0f)
                    spin->Fail("expected degrees per frame from -10 to 10, got " + Shown(spin->raw()));
        }
    }
    return tram;
}

}  // namespace

// Joints lie between sections, so there is one fewer of them. Three sections of 11 give 33 + 2 *
// 1.2 = 35.4; a single section has no joint and gives 11.
float TramData::Length() const {
    return sectionLength * static_cast<float>(sections) + kJointLength * static_cast<float>(sections - 1);
}

std::vector<TramData> ParseTrams(const std::string& text, const std::string& fileName) {
    const JsonDocument document(text, fileName);
    const JsonField root = document.Root();
    root.Object({"trams"});
    const JsonField list = root["trams"];
    const size_t count = list.ArraySize();
    // The lower bound also keeps trams.front() valid further down.
    if (count < 1 || count > static_cast<size_t>(kMaxTrams))
        list.Fail("expected 1 to " + std::to_string(kMaxTrams) + " trams, got " + std::to_string(count));

    std::vector<TramData> trams;
    for (size_t i = 0; i < count; ++i) {
        trams.push_back(ReadTram(list.At(i)));
        // Compares with the earlier entries only, so each pair is tested once and the later
        // duplicate gets the blame.
        for (size_t k = 0; k < i; ++k)
            if (trams[k].name == trams[i].name)
                list.At(i)["name"].Fail("\"" + trams[i].name + "\" is already the name of trams[" +
                                        std::to_string(k) + "]");
    }
    if (trams.front().price != 0)
        list.At(0)["price"].Fail("the first tram is every player's and is free: expected 0, got " +
                                 std::to_string(trams.front().price));
    return trams;
}

std::vector<TramData> LoadTrams(const std::string& path) {
    return ParseTrams(ReadContentFile(path), path);
}

}  // namespace content

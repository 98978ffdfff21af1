#pragma once
// The desktop stand-ins for the phone classes the share sheet uses: "android.content.Intent" (actions,
// type, extras, the chooser) and the host activity, reached through the player class's static field
// "currentActivity". Starting a chooser over a text share records it in the trace and puts the text on
// the clipboard, which is what a player on a desktop can do with it.

#include "platform/android/class_bridge.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {
class Trace;
}

namespace platform::android {

// The engine's player class, whose static "currentActivity" is the host activity.
inline constexpr const char* kPlayerClass = "com.tramstudio.engine.Player";
inline constexpr const char* kIntentClass = "android.content.Intent";
inline constexpr const char* kActivityClass = "android.app.Activity";

struct ShareRecord {
    std::string subject;
    std::string text;
    std::string chooserTitle;
    friend bool operator==(const ShareRecord&, const ShareRecord&) = default;
};

class DesktopActivity final {
public:
    explicit DesktopActivity(Trace* trace = nullptr);

    // Registers the intent, activity and player classes with the bridge. The classes share this
    // activity's state, which lives as long as the longer-lived of the two.
    void Install(ClassBridge& bridge) const;

    // The window's backend sets the system clipboard through this; without one the text is kept here.
    void SetClipboardHook(std::function<void(const std::string& text)> hook);
    // Called once a shared text is on the clipboard, so the game can say so.
    void SetCopiedHook(std::function<void()> hook);
    std::string ClipboardText() const;
    std::vector<ShareRecord> Shares() const;

private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace platform::android

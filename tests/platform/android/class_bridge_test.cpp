#include "platform/android/desktop_activity.h"

#include "platform/core/trace.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace platform::android {
namespace {

// The share button's steps, through the bridge, in the order the game takes them.
void ShareText(const ClassBridge& bridge, const std::string& subject, const std::string& body) {
    // The class handle serves static fields and static methods, while the setters go to the
    // instance made on the next line. Reading ACTION_SEND and the EXTRA_ keys through the bridge
    // exercises static lookup too.
    JavaClass intentClass = bridge.FindClass("android.content.Intent");
    ObjectRef intent = bridge.NewObject("android.content.Intent");
    intent->Call("setAction", {intentClass.GetStatic<std::string>("ACTION_SEND")});
    intent->Call("setType", {std::string("text/plain")});
    intent->Call("putExtra", {intentClass.GetStatic<std::string>("EXTRA_SUBJECT"), subject});
    intent->Call("putExtra", {intentClass.GetStatic<std::string>("EXTRA_TEXT"), body});
    ObjectRef activity = bridge.FindClass(kPlayerClass).GetStatic<ObjectRef>("currentActivity");
    ObjectRef chooser =
        intentClass.CallStatic<ObjectRef>("createChooser", {intent, std::string("Share Via")});
    activity->Call("startActivity", {chooser});
}

TEST(DesktopShare, TheShareSheetRecordsSubjectTextAndTitleAndCopiesTheText) {
    std::string path = ::testing::TempDir() + "share_trace.jsonl";
    Trace trace;
    ASSERT_TRUE(trace.Open(path));
    DesktopActivity activity(&trace);
    ClassBridge bridge;
    activity.Install(bridge);

    ShareText(bridge, "eg. subject", "eg. body text");

    EXPECT_EQ(activity.Shares(), (std::vector<ShareRecord>{{"eg. subject", "eg. body text", "Share Via"}}));
    EXPECT_EQ(activity.ClipboardText(), "eg. body text");
    // The trace is still open here, so the share line must already have reached the file when
    // startActivity returned.
    std::ifstream in(path);
    std::string line;
    ASSERT_TRUE(std::getline(in, line));
    // Comparing parsed JSON ignores key order and spacing, but an extra or missing key fails.
    EXPECT_EQ(nlohmann::json::parse(line), (nlohmann::json{{"event", "share"},
                                                           {"subject", "eg. subject"},
                                                           {"text", "eg. body text"},
                                                           {"chooserTitle", "Share Via"}}));

    // The hook is set after the first share, so it sees just the second text, while Shares keeps
    // both records.
    std::vector<std::string> copied;
    activity.SetClipboardHook([&](const std::string& text) { copied.push_back(text); });
    ShareText(bridge, "Tram", "Ride with me!");
    EXPECT_EQ(copied, (std::vector<std::string>{"Ride with me!"}));
    EXPECT_EQ(activity.Shares().size(), 2u);
}

TEST(DesktopShare, UnknownClassesFieldsAndMethodsAreClearErrors) {
    DesktopActivity activity;
    ClassBridge bridge;
    activity.Install(bridge);
    JavaClass intentClass = bridge.FindClass("android.content.Intent");
    ObjectRef intent = intentClass.New();
    struct Case {
        std::function<void()> call;
        std::string message;
    };
    // Argument positions in the messages count from 1: the lone 7 passed to setType is argument 1.
    // The last case installs the same activity twice, which must fail on a class name already
    // taken.
    std::vector<Case> cases{
        {[&] { bridge.FindClass("android.content.Intnt"); },
         R"(class bridge: no class "android.content.Intnt")"},
        {[&] { intentClass.GetStatic("ACTION_SND"); },
         R"(class bridge: android.content.Intent has no static field "ACTION_SND")"},
        {[&] { intent->Call("setActon", {std::string("x")}); },
         R"(class bridge: android.content.Intent has no method "setActon")"},
        {[&] { intentClass.CallStatic("createChoser"); },
         R"(class bridge: android.content.Intent has no static method "createChoser")"},
        {[&] { intent->Call("setType", {7}); },
         "class bridge: android.content.Intent.setType: argument 1: expected a string, got an int"},
        {[&] { intent->Call("putExtra", {std::string("k")}); },
         "class bridge: android.content.Intent.putExtra: expected 2 arguments, got 1"},
        {[&] { intentClass.GetStatic<ObjectRef>("ACTION_SEND"); },
         "class bridge: android.content.Intent.ACTION_SEND: expected an object, got a string"},
        {[&] { bridge.NewObject(kActivityClass); }, "class bridge: android.app.Activity has no constructor"},
        {[&] { activity.Install(bridge); }, R"(class "android.content.Intent" is registered already)"},
    };
    for (const auto& c : cases) {
        try {
            c.call();
            ADD_FAILURE() << "no error for: " << c.message;
        } catch (const BridgeError& error) {
            // A substring match leaves room for text around the expected part. An exception of
            // another type is not caught here and fails the test.
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos)
                << "got:      " << error.what() << "\nexpected: " << c.message;
        }
    }
    // None of the failed calls may leave a share behind.
    EXPECT_TRUE(activity.Shares().empty());
}

}  // namespace
}  // namespace platform::android

/*
 * Builds the intent, activity and player classes out of lambdas and registers them with a bridge.
 * Game code fills an intent through its setters, may wrap it in a chooser, and hands it to the
 * activity's startActivity, which unwraps the chooser and carries out a text share. The share is
 * recorded first, then its text goes to the clipboard, then the copied hook runs. Hooks, clipboard
 * and records live in one State, held jointly by DesktopActivity and the registered activity
 * class.
 */
#include "platform/android/desktop_activity.h"

#include <nlohmann/json.hpp>

#include "platform/core/log.h"
#include "platform/core/trace.h"

namespace platform::android {
namespace {

// The constants' values are those of the phone runtime, so code written against it reads the same.
constexpr const char* kActionSend = "android.intent.action.SEND";
constexpr const char* kActionView = "android.intent.action.VIEW";
constexpr const char* kActionChooser = "android.intent.action.CHOOSER";
constexpr const char* kExtraSubject = "android.intent.extra.SUBJECT";
constexpr const char* kExtraText = "android.intent.extra.TEXT";
constexpr const char* kExtraTitle = "android.intent.extra.TITLE";
constexpr const char* kExtraIntent = "android.intent.extra.INTENT";

// Extras share the object's field map with "action" and "type"; the prefix keeps an extra named
// "type" from overwriting the intent's own type.
const std::string kExtraPrefix = "extra:";

// Yields an empty string both for a missing field and for one holding another kind of value, so
// callers can't tell these from a field set to "".
std::string StringField(const JavaObject& object, const std::string& field) {
    auto it = object.fields.find(field);
    if (it == object.fields.end()) return {};
    const auto* text = std::get_if<std::string>(&it->second);
    return text ? *text : std::string();
}

// Each intent keeps its state in its own fields map; the lambdas capture nothing and work only on
// self, so one definition serves all intents.
ClassDefinition IntentClass() {
    ClassDefinition intent;
    intent.name = kIntentClass;
    intent.constructible = true;
    intent.staticFields = {
        {"ACTION_SEND", std::string(kActionSend)},       {"ACTION_VIEW", std::string(kActionView)},
        {"ACTION_CHOOSER", std::string(kActionChooser)}, {"EXTRA_SUBJECT", std::string(kExtraSubject)},
        {"EXTRA_TEXT", std::string(kExtraText)},         {"EXTRA_TITLE", std::string(kExtraTitle)},
        {"EXTRA_INTENT", std::string(kExtraIntent)},
    };
    // The setters return the intent itself, as the phone's do.
    intent.methods["setAction"] = [](JavaObject& self, const Args& args) -> Value {
        ExpectArgCount(args, 1, "android.content.Intent.setAction");
        self.fields["action"] = Arg<std::string>(args, 0, "android.content.Intent.setAction");
        return self.shared_from_this();
    };
    intent.methods["setType"] = [](JavaObject& self, const Args& args) -> Value {
        ExpectArgCount(args, 1, "android.content.Intent.setType");
        self.fields["type"] = Arg<std::string>(args, 0, "android.content.Intent.setType");
        return self.shared_from_this();
    };
    intent.methods["putExtra"] = [](JavaObject& self, const Args& args) -> Value {
        ExpectArgCount(args, 2, "android.content.Intent.putExtra");
        // The value is stored as it came, whatever its kind, and a second putExtra with the same
        // name replaces the first. Only the name must be a string.
        self.fields[kExtraPrefix + Arg<std::string>(args, 0, "android.content.Intent.putExtra")] = args[1];
        return self.shared_from_this();
    };
    intent.methods["getAction"] = [](JavaObject& self, const Args& args) -> Value {
        ExpectArgCount(args, 0, "android.content.Intent.getAction");
        return StringField(self, "action");
    };
    intent.methods["getType"] = [](JavaObject& self, const Args& args) -> Value {
        ExpectArgCount(args, 0, "android.content.Intent.getType");
        return StringField(self, "type");
    };
    intent.methods["getStringExtra"] = [](JavaObject& self, const Args& args) -> Value {
        ExpectArgCount(args, 1, "android.content.Intent.getStringExtra");
        auto it = self.fields.find(kExtraPrefix +
                                   Arg<std::string>(args, 0, "android.content.Intent.getStringExtra"));
        // An extra of another kind reads as null, just like a missing one, rather than raising an
        // error.
        if (it == self.fields.end() || !std::holds_alternative<std::string>(it->second))
            return std::monostate{};
        return it->second;
    };
    intent.staticMethods["createChooser"] = [](const JavaClass& intentClass, const Args& args) -> Value {
        ExpectArgCount(args, 2, "android.content.Intent.createChooser");
        auto target = Arg<ObjectRef>(args, 0, "android.content.Intent.createChooser");
        // Arg accepts a null ObjectRef, since that is still the object alternative, so null has to
        // be tested before ClassName() is called. A monostate argument has already failed in Arg.
        if (!target || target->ClassName() != kIntentClass) {
            throw BridgeError(
                "class bridge: android.content.Intent.createChooser: argument 1: expected an intent, got " +
                DescribeValue(args[0]));
        }
        ObjectRef chooser = intentClass.New();
        chooser->fields["action"] = std::string(kActionChooser);
        // The chooser refers to the same target object, not a copy, so changes made to the target
        // before startActivity still take effect.
        chooser->fields[kExtraPrefix + kExtraIntent] = target;
        chooser->fields[kExtraPrefix + kExtraTitle] =
            Arg<std::string>(args, 1, "android.content.Intent.createChooser");
        return chooser;
    };
    return intent;
}

}  // namespace

struct DesktopActivity::State {
    Trace* trace = nullptr;
    std::function<void(const std::string&)> clipboardHook;
    std::function<void()> copiedHook;
    std::string clipboard;
    std::vector<ShareRecord> shares;

    // Throws BridgeError for null, for an object of another class and for a chooser without a
    // target. An intent with an action other than send is no error: it is logged and dropped.
    void StartActivity(const ObjectRef& intent) {
        if (!intent || intent->ClassName() != kIntentClass) {
            throw BridgeError("class bridge: android.app.Activity.startActivity: expected an intent, got " +
                              DescribeValue(intent));
        }
        ObjectRef target = intent;
        std::string title;
        // Only one level is unwrapped. A chooser around a chooser leaves the inner chooser as
        // target, whose action is not send, so it ends in the warning below.
        if (StringField(*intent, "action") == kActionChooser) {
            auto inner = intent->fields.find(kExtraPrefix + kExtraIntent);
            target = inner == intent->fields.end() ? nullptr : As<ObjectRef>(inner->second, "chooser target");
            title = StringField(*intent, kExtraPrefix + kExtraTitle);
            if (!target) throw BridgeError("class bridge: a chooser intent without its target intent");
        }
        std::string action = StringField(*target, "action");
        if (action != kActionSend) {
            LogWarning("android: no desktop activity handles \"", action, "\"; nothing was started");
            return;
        }
        // The title comes from the chooser, the subject and text from its target. A send intent
        // started without a chooser gets an empty title, and missing extras become empty strings.
        ShareRecord share{StringField(*target, kExtraPrefix + kExtraSubject),
                          StringField(*target, kExtraPrefix + kExtraText), title};
        shares.push_back(share);
        if (trace != nullptr) {
            trace->Event(
                "share",
                {{"subject", share.subject}, {"text", share.text}, {"chooserTitle", share.chooserTitle}});
        }
        // The closest a desktop has to a share sheet: the text is ready to paste anywhere.
        if (clipboardHook) {
            // With a hook set, the text goes only there, and ClipboardText() keeps whatever it
            // held before.
            clipboardHook(share.text);
        } else {
            clipboard = share.text;
        }
        LogInfo("android: shared \"", share.subject, "\"; its text is on the clipboard");
        // Runs last, so the hook finds the share recorded and the text already delivered.
        if (copiedHook) copiedHook();
    }
};

DesktopActivity::DesktopActivity(Trace* trace) : state_(std::make_shared<State>()) {
    state_->trace = trace;
}

// Can succeed only once per bridge: a second call throws at the intent class, whose name is taken
// by then.
void DesktopActivity::Install(ClassBridge& bridge) const {
    bridge.Register(IntentClass());

    ClassDefinition activity;
    activity.name = kActivityClass;
    // The lambda holds its own reference to the state, so startActivity keeps working after the
    // DesktopActivity is destroyed, and hooks set after Install are still seen.
    activity.methods["startActivity"] = [state = state_](JavaObject&, const Args& args) -> Value {
        ExpectArgCount(args, 1, "android.app.Activity.startActivity");
        state->StartActivity(Arg<ObjectRef>(args, 0, "android.app.Activity.startActivity"));
        return std::monostate{};
    };
    bridge.Register(std::move(activity));

    ClassDefinition player;
    player.name = kPlayerClass;
    // The activity class must be registered by now, or FindClass throws. Instantiate is used
    // because the class isn't marked constructible and New() would refuse it. The single object
    // made here is what every read of currentActivity returns.
    player.staticFields["currentActivity"] = bridge.FindClass(kActivityClass).Instantiate();
    bridge.Register(std::move(player));
}

void DesktopActivity::SetClipboardHook(std::function<void(const std::string& text)> hook) {
    state_->clipboardHook = std::move(hook);
}

void DesktopActivity::SetCopiedHook(std::function<void()> hook) {
    state_->copiedHook = std::move(hook);
}

std::string DesktopActivity::ClipboardText() const {
    return state_->clipboard;
}

std::vector<ShareRecord> DesktopActivity::Shares() const {
    return state_->shares;
}

}  // namespace platform::android

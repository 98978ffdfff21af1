#pragma once
// The bridge to the phone runtime's classes, as a tiny dynamic object system: classes registered by
// name, objects with fields and methods, and values as a variant. On the desktop the classes the game
// uses are stand-ins (desktop_activity.h); an unknown class, field or method is a clear error.
// Main thread only.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

namespace platform::android {

class JavaObject;
using ObjectRef = std::shared_ptr<JavaObject>;

// std::monostate stands for null (and for the result of a void method).
using Value = std::variant<std::monostate, bool, std::int32_t, float, std::string, ObjectRef>;
using Args = std::vector<Value>;

class BridgeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// "null", "a bool", "an int", "a float", "a string", "an object": the kind a Value alternative holds.
const char* KindName(std::size_t alternative);
// The kind, with the class of an object: "an object of android.content.Intent".
std::string DescribeValue(const Value& value);

// The value as T, or a BridgeError naming `what` and the value's actual type.
template <typename T>
T As(const Value& value, const std::string& what) {
    if (const T* typed = std::get_if<T>(&value)) return *typed;
    throw BridgeError("class bridge: " + what + ": expected " +
                      KindName(Value(std::in_place_type<T>).index()) + ", got " + DescribeValue(value));
}

class JavaClass;
using Method = std::function<Value(JavaObject& self, const Args& args)>;
using StaticMethod = std::function<Value(const JavaClass& self, const Args& args)>;

struct ClassDefinition {
    std::string name;
    bool constructible = false;  // with no arguments
    std::map<std::string, Value> staticFields;
    std::map<std::string, Method> methods;
    std::map<std::string, StaticMethod> staticMethods;
};

class JavaObject final : public std::enable_shared_from_this<JavaObject> {
public:
    explicit JavaObject(std::shared_ptr<const ClassDefinition> definition)
        : definition_(std::move(definition)) {}

    const std::string& ClassName() const { return definition_->name; }

    Value Call(const std::string& method, const Args& args = {});
    template <typename T>
    T Call(const std::string& method, const Args& args = {}) {
        return As<T>(Call(method, args), ClassName() + "." + method + " result");
    }

    // The object's own state, kept by its class's methods.
    std::map<std::string, Value> fields;

private:
    std::shared_ptr<const ClassDefinition> definition_;
};

// A class found by name: its static fields and methods, and new objects of it.
class JavaClass final {
public:
    explicit JavaClass(std::shared_ptr<const ClassDefinition> definition)
        : definition_(std::move(definition)) {}

    const std::string& Name() const { return definition_->name; }

    Value GetStatic(const std::string& field) const;
    template <typename T>
    T GetStatic(const std::string& field) const {
        return As<T>(GetStatic(field), Name() + "." + field);
    }

    Value CallStatic(const std::string& method, const Args& args = {}) const;
    template <typename T>
    T CallStatic(const std::string& method, const Args& args = {}) const {
        return As<T>(CallStatic(method, args), Name() + "." + method + " result");
    }

    // A new object through the class's constructor with no arguments.
    ObjectRef New() const;
    // A new object even without a public constructor: for the runtime's own objects (the activity).
    ObjectRef Instantiate() const;

private:
    std::shared_ptr<const ClassDefinition> definition_;
};

class ClassBridge final {
public:
    // Throws BridgeError when a class of that name exists already.
    void Register(ClassDefinition definition);
    JavaClass FindClass(const std::string& name) const;
    ObjectRef NewObject(const std::string& className) const { return FindClass(className).New(); }

private:
    std::map<std::string, std::shared_ptr<const ClassDefinition>> classes_;
};

// Argument checks for class definitions: the argument count, then each argument's type.
void ExpectArgCount(const Args& args, std::size_t count, const std::string& method);
template <typename T>
T Arg(const Args& args, std::size_t index, const std::string& method) {
    return As<T>(args.at(index), method + ": argument " + std::to_string(index + 1));
}

}  // namespace platform::android

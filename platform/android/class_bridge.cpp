/*
 * Resolves classes, methods and static fields by name, using immutable definitions shared by the
 * bridge, its class handles and their objects. A call finds its function in the definition and
 * runs it with the object or class as self, while an unknown name ends in a BridgeError. A class
 * must be registered before it can be looked up.
 */
#include "platform/android/class_bridge.h"

namespace platform::android {

// The cases follow the order of the alternatives in Value, because callers pass its index();
// adding or moving an alternative means changing this switch too.
const char* KindName(std::size_t alternative) {
    switch (alternative) {
        case 0:
            return "null";
        case 1:
            return "a bool";
        case 2:
            return "an int";
        case 3:
            return "a float";
        case 4:
            return "a string";
        case 5:
            return "an object";
    }
    return "?";
}

std::string DescribeValue(const Value& value) {
    // A null ObjectRef still holds the object alternative, so it is caught here; KindName alone
    // would call it an object.
    if (const auto* object = std::get_if<ObjectRef>(&value)) {
        return *object ? "an object of " + (*object)->ClassName() : "null";
    }
    return KindName(value.index());
}

Value JavaObject::Call(const std::string& method, const Args& args) {
    auto it = definition_->methods.find(method);
    if (it == definition_->methods.end()) {
        throw BridgeError("class bridge: " + ClassName() + " has no method \"" + method + "\"");
    }
    return it->second(*this, args);
}

Value JavaClass::GetStatic(const std::string& field) const {
    auto it = definition_->staticFields.find(field);
    if (it == definition_->staticFields.end()) {
        throw BridgeError("class bridge: " + Name() + " has no static field \"" + field + "\"");
    }
    return it->second;
}

Value JavaClass::CallStatic(const std::string& method, const Args& args) const {
    auto it = definition_->staticMethods.find(method);
    if (it == definition_->staticMethods.end()) {
        throw BridgeError("class bridge: " + Name() + " has no static method \"" + method + "\"");
    }
    return it->second(*this, args);
}

ObjectRef JavaClass::New() const {
    if (!definition_->constructible) {
        throw BridgeError("class bridge: " + Name() + " has no constructor without arguments");
    }
    return Instantiate();
}

ObjectRef JavaClass::Instantiate() const {
    // The object shares the definition, so it stays usable after the class handle or the bridge is
    // gone.
    return std::make_shared<JavaObject>(definition_);
}

void ClassBridge::Register(ClassDefinition definition) {
    if (definition.name.empty()) throw BridgeError("class bridge: a class needs a name");
    // Copied first, because the definition is moved away before the name is used as key and in the
    // error text. On a duplicate, emplace leaves the existing entry alone, so the first
    // registration stays in force.
    std::string name = definition.name;
    auto shared = std::make_shared<const ClassDefinition>(std::move(definition));
    if (!classes_.emplace(name, std::move(shared)).second) {
        throw BridgeError("class bridge: class \"" + name + "\" is registered already");
    }
}

JavaClass ClassBridge::FindClass(const std::string& name) const {
    auto it = classes_.find(name);
    if (it == classes_.end()) throw BridgeError("class bridge: no class \"" + name + "\"");
    return JavaClass(it->second);
}

void ExpectArgCount(const Args& args, std::size_t count, const std::string& method) {
    if (args.size() != count) {
        throw BridgeError("class bridge: " + method + ": expected " + std::to_string(count) + " argument" +
                          (count == 1 ? "" : "s") + ", got " + std::to_string(args.size()));
    }
}

}  // namespace platform::android

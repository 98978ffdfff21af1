#pragma once
// Singleton<T>: a base for a component type of which one object should exist. The one object is found
// in the loaded scenes or, failing that, made from the template that T's attribute names; copies are
// destroyed. T declares the attribute as a static member:
//
//     class MusicPlayer final : public game::Singleton<MusicPlayer> {
//     public:
//         static inline const game::SingletonAttribute kSingleton{"MusicPlayer", true};
//     };

#include <string>
#include <utility>

#include "platform/scene/world.h"

namespace game {

struct SingletonAttribute {
    explicit SingletonAttribute(std::string name, bool isDontDestroy = false)
        : Name(std::move(name)), IsDontDestroy(isDontDestroy) {}
    std::string Name;    // the template in the resources
    bool IsDontDestroy;  // the found object survives scene loads
};

template <typename T>
class Singleton : public platform::Component {
public:
    // The one object, or an empty Ref. Needs the world to search, since nothing in the engine is global.
    static platform::Ref<T> Instance(platform::World& world) {
        if (_instantiated) return _instance;
        const SingletonAttribute* attribute = Attribute();
        auto found = world.FindObjectsOfType<T>();
        if (!found.empty()) {
            _instance = found.front();
            // Copies go at once, not at the end of the frame, so no caller ever sees two.
            for (size_t i = 1; i < found.size(); ++i)
                if (found[i]) world.DestroyImmediate(found[i]->gameObject());
            if (attribute && attribute->IsDontDestroy) world.DontDestroyOnLoad(_instance->gameObject());
        } else {
            if (!attribute || attribute->Name.empty()) return {};
            auto original = world.resources().Load(attribute->Name);
            if (!original) return {};
            platform::GameObject& created = world.Instantiate(*original);
            _instance = created.GetComponent<T>();
            if (!_instance) return {};
            created.SetName(_instance->TypeName());
            // A created object stays with its scene, whatever the attribute says.
        }
        _instantiated = true;
        return _instance;
    }
    static void SetInstance(platform::Ref<T> value) {
        _instantiated = static_cast<bool>(value);
        _instance = std::move(value);
    }
    static bool Instantiated() { return _instantiated; }

protected:
    bool isDestroy = false;  // this object found itself to be a copy at creation

    void Awake() override {
        isDestroy = false;
        if (world().template FindObjectsOfType<T>().size() > 1) {
            isDestroy = true;
            Destroy(gameObject());
        }
        OnAwake();
    }
    void OnDestroy() override { _instantiated = false; }

    virtual void OnAwake() {}
    virtual void Init() {}

private:
    static const SingletonAttribute* Attribute() {
        if constexpr (requires { T::kSingleton; })
            return &T::kSingleton;
        else
            return nullptr;
    }

    static inline platform::Ref<T> _instance;
    static inline bool _instantiated = false;
};

}  // namespace game

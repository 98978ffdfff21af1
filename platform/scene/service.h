#pragma once
// Service<T>: how components reach an outside service of their World (the device, the ad SDK,
// analytics...): `world.System<Service<Device>>()`. The program attaches the real one; a test
// attaches its own. Reading a service that was never attached is the caller's fault and throws.

#include <stdexcept>
#include <string>
#include <typeinfo>

#include "platform/scene/world.h"

namespace platform {

std::string Demangle(const char* mangled);

template <typename T>
class Service final : public WorldSystem {
public:
    explicit Service(World&) {}

    // The service must outlive the World.
    void Attach(T& service) { service_ = &service; }
    T* get() const { return service_; }
    explicit operator bool() const { return service_ != nullptr; }
    T& operator*() const {
        if (!service_)
            throw std::logic_error("no " + Demangle(typeid(T).name()) + " is attached to this world");
        return *service_;
    }
    T* operator->() const { return &**this; }

private:
    T* service_ = nullptr;
};

// Shorthand: `ServiceOf<Device>(world)->SystemMemoryMb()`.
template <typename T>
Service<T>& ServiceOf(World& world) {
    return world.System<Service<T>>();
}

}  // namespace platform

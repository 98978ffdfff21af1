#pragma once
// Ref<T>: the only handle to another scene object or component. It knows when its target is gone:
// after destruction it reads as empty, and `->` on an empty Ref throws with the target's name.

#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>

#include "platform/core/life_cell.h"

namespace platform {

class EmptyRefError : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

[[noreturn]] void ThrowEmptyRef(const LifeCell* cell, const char* typeName);

template <typename T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(std::shared_ptr<LifeCell> cell, T* target) : cell_(std::move(cell)), target_(target) {}

    template <typename U>
    requires std::is_convertible_v<U*, T*> Ref(const Ref<U>& other)
        : cell_(other.Cell()), target_(other.UncheckedTarget()) {}

    T* get() const { return cell_ && cell_->alive ? target_ : nullptr; }
    explicit operator bool() const { return get() != nullptr; }

    T* operator->() const {
        if (T* target = get()) return target;
        ThrowEmptyRef(cell_.get(), typeid(T).name());
    }
    T& operator*() const { return *operator->(); }

    // Downcast; empty when the target is not a U.
    template <typename U>
    Ref<U> As() const {
        T* target = get();
        U* cast = target ? dynamic_cast<U*>(target) : nullptr;
        return cast ? Ref<U>(cell_, cast) : Ref<U>();
    }

    void Reset() {
        cell_.reset();
        target_ = nullptr;
    }

    // Two Refs are equal when they name the same living target (or are both empty).
    friend bool operator==(const Ref& a, const Ref& b) { return a.get() == b.get(); }
    friend bool operator==(const Ref& a, std::nullptr_t) { return !a; }

    const std::shared_ptr<LifeCell>& Cell() const { return cell_; }
    T* UncheckedTarget() const { return target_; }

private:
    std::shared_ptr<LifeCell> cell_;
    T* target_ = nullptr;
};

}  // namespace platform

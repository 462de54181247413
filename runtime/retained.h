// A counted reference to a runtime object, released at scope exit: the one
// owner of a reference count outside the runtime's own lists.
//
//   Retained<> card(ResolveCard(...));         // takes over the answer's count
//   Retained<> shared = Retained<>::Share(me); // adds a count of its own
#pragma once
#include <utility>
#include "runtime/call.h"

template <class T = void>
class Retained {
public:
    Retained() = default;
    // Takes over a reference the caller already counts (what New and the
    // resolvers answer); null holds nothing.
    explicit Retained(T* object) noexcept : object_(object) {}
    // A reference of its own to an object someone else counts.
    static Retained Share(T* object) {
        Retain(object);
        return Retained(object);
    }
    ~Retained() { Release(object_); }
    Retained(const Retained&) = delete;
    Retained& operator=(const Retained&) = delete;
    Retained(Retained&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
    Retained& operator=(Retained&& other) noexcept {
        std::swap(object_, other.object_);
        return *this;
    }

    T* get() const { return object_; }
    explicit operator bool() const { return object_ != nullptr; }
    // Hands the reference to the caller, who then counts it.
    [[nodiscard]] T* take() { return std::exchange(object_, nullptr); }
    // Lets go of the reference held and takes over `object`'s.
    void reset(T* object = nullptr) { Release(std::exchange(object_, object)); }

private:
    T* object_ = nullptr;
};

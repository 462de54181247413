// The C++ peer of the runtime benchmark: a class hierarchy whose definitions
// live in their own translation unit, so that the benchmark's call cannot be
// devirtualised or inlined and really goes through the vtable.
#pragma once
#include <cstdint>
#include <memory>

struct Shape {
    virtual ~Shape() = default;
    virtual intptr_t Grow(intptr_t amount) = 0;
    intptr_t size = 0;
};

// A new object of a subclass of Shape.
std::unique_ptr<Shape> MakeBox();

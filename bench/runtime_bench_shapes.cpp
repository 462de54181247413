/*
 * Keeps Box's override out of the benchmark's sight, behind MakeBox.
 */
#include "runtime_bench_shapes.h"

namespace {

struct Box : Shape {
    intptr_t Grow(intptr_t amount) override { return size += amount; }
};

}  // namespace

std::unique_ptr<Shape> MakeBox() { return std::make_unique<Box>(); }

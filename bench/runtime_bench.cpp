// A call through the class runtime (lookup of the selector in the receiver's
// class record, then the call) against a plain C++ virtual call doing the
// same work (its classes in another translation unit, so the call goes
// through the vtable). Prints the ratio of the medians at the end.
#include <benchmark/benchmark.h>
#include <memory>
#include "bench_medians.h"
#include "runtime/call.h"
#include "runtime_bench_shapes.h"

namespace {

constexpr int kCallsPerIteration = 1000;

// The same through the runtime: a subclass of Object with one new operation.
struct BoxObject {
    ObjectHeader header;
    intptr_t size;
};
const Selector kSelGrow = SelectorOf("Grow");
__attribute__((noinline)) intptr_t BoxObject_Grow(BoxObject* self, intptr_t amount) {
    return self->size += amount;
}

ClassRecord* BoxClass() {
    static ClassRecord* record = [] {
        _GTN_INITRAWOBJ();
        _GTN_INITOBJECT();
        MethodBinding ops[] = {Bind<&BoxObject_Grow>(kSelGrow)};
        return _GTN_NEWCLASS2(ClassIdOf("BBox"), _CTN_OBJECT, kObjectClassDataSize, 1, 0,
                              sizeof(BoxObject), 0, ops, nullptr);
    }();
    return record;
}

void BM_VirtualCall(benchmark::State& state) {
    std::unique_ptr<Shape> box = MakeBox();
    Shape* shape = box.get();
    for (auto _ : state) {
        for (int i = 0; i < kCallsPerIteration; ++i) {
            benchmark::DoNotOptimize(shape);
            benchmark::DoNotOptimize(shape->Grow(1));
        }
    }
    state.SetItemsProcessed(state.iterations() * kCallsPerIteration);
}

void BM_RuntimeSend(benchmark::State& state) {
    auto* box = NewObject<BoxObject>(BoxClass());
    for (auto _ : state) {
        for (int i = 0; i < kCallsPerIteration; ++i) {
            benchmark::DoNotOptimize(box);
            benchmark::DoNotOptimize(Send<intptr_t(intptr_t)>(box, kSelGrow, 1));
        }
    }
    state.SetItemsProcessed(state.iterations() * kCallsPerIteration);
    Release(box);
}

// What code without the C++ helpers does: the exported lookup, then the call.
void BM_RuntimeExportedLookup(benchmark::State& state) {
    auto* box = NewObject<BoxObject>(BoxClass());
    for (auto _ : state) {
        for (int i = 0; i < kCallsPerIteration; ++i) {
            benchmark::DoNotOptimize(box);
            auto f = reinterpret_cast<WordMethodFunction>(_GTN_GETMETHODFUNCTION(ClassOf(box), kSelGrow));
            benchmark::DoNotOptimize(f(box, 1, 0, 0, 0, 0));
        }
    }
    state.SetItemsProcessed(state.iterations() * kCallsPerIteration);
    Release(box);
}

BENCHMARK(BM_VirtualCall)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_RuntimeSend)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_RuntimeExportedLookup)->Repetitions(9)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const char* name : {"BM_RuntimeSend", "BM_RuntimeExportedLookup"})
        reporter.PrintRatio(name, "BM_VirtualCall", "ns per call", 1.0 / kCallsPerIteration);
    FreeAllClasses();
    benchmark::Shutdown();
    return 0;
}

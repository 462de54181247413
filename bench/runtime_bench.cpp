// A call through the class runtime (lookup of the selector in the receiver's
// class record, then the call) against a plain C++ virtual call doing the
// same work. Prints the ratio of the medians at the end.
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include "runtime/call.h"

namespace {

constexpr int kCallsPerIteration = 1000;

// The C++ peer.
struct Shape {
    virtual ~Shape() = default;
    virtual intptr_t Grow(intptr_t amount) = 0;
    intptr_t size = 0;
};
struct Box : Shape {
    __attribute__((noinline)) intptr_t Grow(intptr_t amount) override { return size += amount; }
};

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
    std::unique_ptr<Shape> box = std::make_unique<Box>();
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
    using Grow = intptr_t (*)(void*, intptr_t);
    for (auto _ : state) {
        for (int i = 0; i < kCallsPerIteration; ++i) {
            benchmark::DoNotOptimize(box);
            auto f = reinterpret_cast<Grow>(_GTN_GETMETHODFUNCTION(ClassOf(box), kSelGrow));
            benchmark::DoNotOptimize(f(box, 1));
        }
    }
    state.SetItemsProcessed(state.iterations() * kCallsPerIteration);
    Release(box);
}

BENCHMARK(BM_VirtualCall)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_RuntimeSend)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_RuntimeExportedLookup)->Repetitions(9)->ReportAggregatesOnly(true);

// Keeps the medians so that the ratio can be printed after the table.
class MedianReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                medians[run.run_name.function_name] =
                    run.GetAdjustedRealTime() / kCallsPerIteration;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> medians;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double plain = reporter.medians["BM_VirtualCall"];
    for (const char* name : {"BM_RuntimeSend", "BM_RuntimeExportedLookup"}) {
        const double runtime = reporter.medians[name];
        if (plain > 0 && runtime > 0)
            std::printf("%s: %.2f ns per call, virtual call %.2f ns: ratio %.2f\n", name, runtime,
                        plain, runtime / plain);
    }
    FreeAllClasses();
    benchmark::Shutdown();
    return 0;
}

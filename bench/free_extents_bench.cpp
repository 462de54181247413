// The free-extent list under the load of a large save: thousands of released
// blocks entered one by one, then taken again by best fit; each on the stored
// slots alone and through the tables a loaded list keeps.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

#include "stackdb/free_extents.h"

namespace {

// Runs of 32 to 512 bytes on the block grid, every other one free, shuffled.
std::vector<FreeExtent> Runs(size_t count, bool adjacent) {
    std::vector<FreeExtent> runs;
    uint32_t offset = 176;
    std::mt19937 random(7);
    for (size_t i = 0; i < count; ++i) {
        uint32_t size = 32 * (1 + random() % 16);
        runs.push_back(FreeExtent{size, offset});
        offset += size + (adjacent ? 0 : 32);
    }
    std::shuffle(runs.begin(), runs.end(), random);
    return runs;
}

// Range 1: 1 when the list keeps its tables (the slots are written once, at the end).
void EnterRuns(benchmark::State& state, bool adjacent) {
    std::vector<FreeExtent> runs = Runs(size_t(state.range(0)), adjacent);
    for (auto _ : state) {
        std::vector<uint8_t> payload;
        FreeExtentList::Initialise(payload);
        FreeExtentTables tables;
        if (state.range(1)) tables.Use(payload);
        FreeExtentList list(payload, &tables);
        for (const FreeExtent& r : runs) list.Enter(r);
        list.Store();
        benchmark::DoNotOptimize(payload.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}

void BM_EnterSeparateRuns(benchmark::State& state) { EnterRuns(state, false); }
void BM_EnterMergingRuns(benchmark::State& state) { EnterRuns(state, true); }

void BM_TakeBestFit(benchmark::State& state) {
    std::vector<FreeExtent> runs = Runs(size_t(state.range(0)), false);
    std::vector<uint8_t> full;
    FreeExtentList::Initialise(full);
    for (const FreeExtent& r : runs) FreeExtentList(full).Enter(r);
    for (auto _ : state) {
        std::vector<uint8_t> payload = full;
        FreeExtentTables tables;
        if (state.range(1)) tables.Use(payload);
        FreeExtentList list(payload, &tables);
        FreeExtent taken{};
        for (int64_t i = 0; i < state.range(0); ++i) list.Take(32 * (1 + uint32_t(i) % 16), &taken);
        list.Store();
        benchmark::DoNotOptimize(payload.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}

}  // namespace

BENCHMARK(BM_EnterSeparateRuns)->ArgsProduct({{1000, 10000}, {0, 1}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EnterMergingRuns)->ArgsProduct({{1000, 10000}, {0, 1}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TakeBestFit)->ArgsProduct({{1000, 10000}, {0, 1}})->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();

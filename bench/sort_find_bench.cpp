// sort and find over a stack of 10,000 cards, each with a background field
// holding a number: "sort cards by field 1" (text keys) through the script
// command, beside CPython's sorted() of the same 10,000 keys timed inside
// python3 in the same run; and "find" of a word only the last card holds,
// from the first card, so the search reads every card. Medians of five.
#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <random>
#include <string>

#include "bench/bench_medians.h"
#include "bench/script_bench_engine.h"
#include "commands/command_layer.h"
#include "objects/card_object.h"
#include "objects/persistent_operations.h"
#include "objects/stack_object.h"
#include "parts/field_variants.h"
#include "script/engine_imports.h"
#include "script/message_box.h"
#include "script/object_path.h"
#include "script/registries.h"
#include "script/script_runtime.h"
#include "shell/class_table.h"
#include "stackdb/codec/block_codec.h"
#include "stackdb/keva.h"
#include "stackdb/keva_imports.h"
#include "stackdb/text_search.h"

namespace {

constexpr int kCards = 10000;
constexpr int kRepetitions = 5;

// The key of card i (from 0): the same numbers CPython sorts.
std::string KeyOf(int i) { return std::to_string((i * 7919) % 100003); }

std::string Counted(const std::string& text, unsigned char* out) {
    out[0] = uint8_t(text.size());
    std::memcpy(out + 1, text.data(), text.size());
    return text;
}

// The program's classes and a stack of 10,000 cards in memory-backed storage.
struct World {
    std::filesystem::path folder;
    ObjectHandle stack = nullptr;
    ObjectHandle first = nullptr;

    World() {
        InstallCommandLayer();
        RegisterBuiltinClasses();
        KevaImportTable imports = KevaImports();
        FillScriptEngineImports(&imports);
        imports.compressBlock = &CompressBlock;
        imports.expandBlock = &ExpandBlock;
        _GTN_SETKEVAIMPORTS(&imports);
        std::random_device seed;
        const std::filesystem::path base = std::filesystem::is_directory("/dev/shm")
                                               ? std::filesystem::path("/dev/shm")
                                               : std::filesystem::temp_directory_path();
        folder = base / ("sort-find-bench-" + std::to_string(seed()));
        std::filesystem::create_directories(folder);
        unsigned char counted[256];
        Counted((folder / "SORT.STA").string(), counted);
        first = reinterpret_cast<ObjectHandle>(SendClass<CreateStackRootMethod>(StackClass, kSelCreateStack, 0u, counted));
        stack = static_cast<Card*>(first)->base.owner;
        Retain(stack);
        ObjectHandle background = reinterpret_cast<ObjectHandle>(Send<intptr_t()>(first, kSelGetBkgndObject));
        Counted("f", counted);
        Release(reinterpret_cast<ObjectHandle>(Send<CreateSubObjectMethod>(
            background, kSelCreateSubObject, FieldClass, reinterpret_cast<intptr_t>(first), counted, int32_t(-1))));
        for (int i = 1; i < kCards; ++i)
            Release(reinterpret_cast<ObjectHandle>(Send<CreateSubObjectMethod>(
                stack, kSelCreateSubObject, CardClass, reinterpret_cast<intptr_t>(background),
                static_cast<const unsigned char*>(nullptr), int32_t(-1))));
        Release(background);
        SetThisCardObject(first);
        for (int i = 0; i < kCards; ++i) {
            const std::string text = i == kCards - 1 ? "zebra" : KeyOf(i);
            ExecuteCommandLine("put \"" + text + "\" into bkgnd field 1 of card " + std::to_string(i + 1));
        }
        _GTN_SAVESTACK(stack, 0, 0);
    }

    ~World() {
        SetThisCardObject(nullptr);
        Release(first);
        _GTN_CACHEREMOVESTACKCARDS(stack);
        Release(stack);
        _GTN_TERMSTACKDATABASE();
        ShutdownScriptEngine();
        FreeAllClasses();
        ForgetBuiltinClasses();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    // The line, which must end without an error (and, given, with the result).
    bool Run(const std::string& line, const char* result = nullptr) {
        ExecuteCommandLine(line);
        if (HasPendingError()) {
            ClearPendingError();
            return false;
        }
        return result == nullptr || GetResult() == result;
    }
};

// Made in main and gone before it returns, ahead of the stack database's
// own statics.
World* g_world = nullptr;
World& TheWorld() { return *g_world; }

void BM_SortCardsByField(benchmark::State& state) {
    World& world = TheWorld();
    for (auto _ : state) {
        state.PauseTiming();
        // Out of order again, by the cards' ids.
        const bool shuffled = world.Run("sort descending numeric by the id of this card");
        state.ResumeTiming();
        if (!shuffled || !world.Run("sort cards by bkgnd field 1", "")) {
            state.SkipWithError("sort failed");
            break;
        }
    }
}
BENCHMARK(BM_SortCardsByField)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions);

void BM_PythonSorted(benchmark::State& state) {
    const std::string program = "import time\n"
                                "keys = [str((i * 7919) % 100003) for i in range(" + std::to_string(kCards) + ")]\n"
                                "t = time.perf_counter()\n"
                                "s = sorted(keys)\n"
                                "print(time.perf_counter() - t, len(s))\n";
    RunTimedPython(state, program.c_str(), std::to_string(kCards).c_str());
}
// Each iteration starts python3 anew: a few are enough.
BENCHMARK(BM_PythonSorted)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5)->Repetitions(kRepetitions);

void BM_FindOverCards(benchmark::State& state) {
    World& world = TheWorld();
    for (auto _ : state) {
        state.PauseTiming();
        // From the stack's first card, where the sort left it.
        ObjectHandle start = reinterpret_cast<ObjectHandle>(
            Send<SubObjectByNumberMethod>(world.stack, kSelGetSubObjectByNumber, CardClass, intptr_t(0), 0));
        SetThisCardObject(start);
        Release(start);
        // A cold find each time: nothing kept from the last one.
        ResetLastFind();
        state.ResumeTiming();
        if (!world.Run("find \"zebra\"", "")) {
            state.SkipWithError(("find failed: " + GetResult()).c_str());
            break;
        }
    }
}
BENCHMARK(BM_FindOverCards)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    g_world = new World;
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("BM_SortCardsByField", "BM_PythonSorted", "ms");
    delete g_world;
    benchmark::Shutdown();
    return 0;
}

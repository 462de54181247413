// The statement driver, chunk reads and handler calls, each as one
// message-box line calling a handler of a card of the in-memory objects.
#include <benchmark/benchmark.h>
#include <string>
#include "message_object_double.h"
#include "objects/class_registration.h"
#include "script/message_path.h"
#include "script/registries.h"
#include "script/script_runtime.h"

namespace {

const char* const kScript[] = {
    "function countLoop",
    "  put 0 into total",
    "  repeat with i = 1 to 1000000",
    "    put total + i into total",
    "  end repeat",
    "  return total",
    "end countLoop",
    "function itemReads",
    "  put empty into v",
    "  repeat with i = 1 to 1000",
    "    put i & \",\" after v",
    "  end repeat",
    "  put 0 into total",
    "  repeat with n = 1 to 100000",
    "    put n mod 1000 + 1 into i",
    "    put total + item i of v into total",
    "  end repeat",
    "  return total",
    "end itemReads",
    "function addTwo a, b",
    "  return a + b",
    "end addTwo",
    "on addUp a, b",
    "  global total",
    "  put total + a + b into total",
    "end addUp",
    "function handlerCalls",
    "  global total",
    "  put 0 into total",
    "  repeat with i = 1 to 100000",
    "    addUp i, 1",
    "  end repeat",
    "  return total",
    "end handlerCalls",
};

class Engine {
public:
    Engine() {
        // Each run starts from a fresh class registry, as the tests do.
        FreeAllClasses();
        ForgetBuiltinClasses();
        RegisterBuiltinClasses();
        std::string text;
        for (const char* line : kScript) text += std::string(line) + "\r";
        world_.card.SetScript(text);
    }
    ~Engine() {
        ShutdownScriptEngine();
        FreeAllClasses();
        ForgetBuiltinClasses();
    }
    void Run(benchmark::State& state, const char* line) {
        for (auto _ : state) {
            ExecuteCommandLine(line);
            if (HasPendingError()) {
                state.SkipWithError(ComposeErrorText(GetPendingErrorId(), 0).c_str());
                ClearPendingError();
                break;
            }
        }
    }

private:
    script_test::DoubleWorld world_;
};

void BM_RepeatWithMillion(benchmark::State& state) {
    Engine engine;
    engine.Run(state, "countLoop()");
}
BENCHMARK(BM_RepeatWithMillion)->Unit(benchmark::kMillisecond);

void BM_ItemReads100k(benchmark::State& state) {
    Engine engine;
    engine.Run(state, "itemReads()");
}
BENCHMARK(BM_ItemReads100k)->Unit(benchmark::kMillisecond);

void BM_HandlerCalls100k(benchmark::State& state) {
    Engine engine;
    engine.Run(state, "handlerCalls()");
}
BENCHMARK(BM_HandlerCalls100k)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

// The statement driver, chunk reads and handler calls, each as one
// message-box line calling a handler of a card of the in-memory objects and
// checked against the sum it must give; beside the count loop and the calls,
// CPython doing the same work, timed inside python3 in the same run.
#include <benchmark/benchmark.h>
#include "bench_medians.h"
#include "script_bench_engine.h"

namespace {

// The engine joins these lines with returns into one card script, so handlers can call each other
// by name. addUp returns nothing and passes its sum through the global total; handlerCalls zeroes
// that global first, so a repeated iteration gives the same answer.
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

// RunTimedPython wraps the program in single quotes for the shell, so it must contain none itself.
// It prints the seconds first, then the result, the order in which they are scanned.
const char* const kPythonLoop =
    "import time\n"
    "def count_loop():\n"
    "    total = 0\n"
    "    for i in range(1, 1000001):\n"
    "        total = total + i\n"
    "    return total\n"
    "t = time.perf_counter()\n"
    "r = count_loop()\n"
    "print(time.perf_counter() - t, r)\n";

// The global total mirrors addUp in the script, so both sides pay for a global read and write per
// call.
const char* const kPythonCalls =
    "import time\n"
    "total = 0\n"
    "def add_up(a, b):\n"
    "    global total\n"
    "    total = total + a + b\n"
    "def handler_calls():\n"
    "    global total\n"
    "    total = 0\n"
    "    for i in range(1, 100001):\n"
    "        add_up(i, 1)\n"
    "    return total\n"
    "t = time.perf_counter()\n"
    "r = handler_calls()\n"
    "print(time.perf_counter() - t, r)\n";

constexpr int kRepetitions = 5;

// The engine is built before the timed loop, so registering classes and setting the script are not
// measured. The sum is 1000000 * 1000001 / 2.
void BM_RepeatWithMillion(benchmark::State& state) {
    ScriptBenchEngine engine(kScript);
    engine.Run(state, "countLoop()", "500000500000");
}
BENCHMARK(BM_RepeatWithMillion)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions);

void BM_PythonForLoop(benchmark::State& state) { RunTimedPython(state, kPythonLoop, "500000500000"); }
// Manual time takes the seconds python3 reports; otherwise starting the process would count too.
BENCHMARK(BM_PythonForLoop)->Unit(benchmark::kMillisecond)->UseManualTime()->Repetitions(kRepetitions);

// The index n mod 1000 + 1 runs 2, 3, ... 1000, then 1, so 100000 reads meet each item 100 times.
void BM_ItemReads100k(benchmark::State& state) {
    ScriptBenchEngine engine(kScript);
    // Item i of "1,2,...,1000," is i: 100 times the sum of 1 to 1000.
    engine.Run(state, "itemReads()", "50050000");
}
BENCHMARK(BM_ItemReads100k)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions);

// The numbers 1 to 100000 add up to 5000050000, and the second argument adds 1 per call, 100000
// more.
void BM_HandlerCalls100k(benchmark::State& state) {
    ScriptBenchEngine engine(kScript);
    engine.Run(state, "handlerCalls()", "5000150000");
}
BENCHMARK(BM_HandlerCalls100k)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions);

void BM_PythonFunctionCalls(benchmark::State& state) { RunTimedPython(state, kPythonCalls, "5000150000"); }
BENCHMARK(BM_PythonFunctionCalls)->Unit(benchmark::kMillisecond)->UseManualTime()->Repetitions(kRepetitions);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Ratios come after the run, which feeds the reporter its timings. The names must match the
    // registered functions.
    reporter.PrintRatio("BM_RepeatWithMillion", "BM_PythonForLoop", "ms");
    reporter.PrintRatio("BM_HandlerCalls100k", "BM_PythonFunctionCalls", "ms");
    benchmark::Shutdown();
    return 0;
}

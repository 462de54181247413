// Built-in function calls from a script loop: length, offset and random,
// 100,000 calls each in one handler of a card of the in-memory objects, the
// handler's answer checked; beside each, CPython's len, str.find and
// random.randint in the same loop, timed inside python3 in the same run.
#include <benchmark/benchmark.h>
#include "bench_medians.h"
#include "script_bench_engine.h"

namespace {

// Compares three built-in functions of the script engine with their Python counterparts, each
// called 100,000 times in a loop that adds up the results. A script handler and its Python program
// must arrive at the same answer, which each benchmark passes along as the expected text. The
// medians of each pair are set against each other at the end.
const char* const kScript[] = {
    "function lengthCalls",
    "  put \"the quick brown fox\" into x",
    "  put 0 into total",
    "  repeat with i = 1 to 100000",
    "    put total + length(x) into total",
    "  end repeat",
    "  return total",
    "end lengthCalls",
    "function offsetCalls",
    "  put \"the quick brown fox\" into x",
    "  put 0 into total",
    "  repeat with i = 1 to 100000",
    "    put total + offset(\"fox\", x) into total",
    "  end repeat",
    "  return total",
    "end offsetCalls",
    "function randomCalls",
    "  put 0 into total",
    "  repeat with i = 1 to 100000",
    "    put total + random(100) into total",
    "  end repeat",
    "  if total >= 100000 and total <= 10000000 then return \"ok\"",
    "  return total",
    "end randomCalls",
};

// The clock is read just before and just after the call, so starting the interpreter and defining
// the function are not counted. The output is one line: the seconds, then the result.
const char* const kPythonLength =
    "import time\n"
    "def length_calls():\n"
    "    x = \"the quick brown fox\"\n"
    "    total = 0\n"
    "    for i in range(1, 100001):\n"
    "        total = total + len(x)\n"
    "    return total\n"
    "t = time.perf_counter()\n"
    "r = length_calls()\n"
    "print(time.perf_counter() - t, r)\n";

// find counts from 0 and gives 16 for fox, so 1 is added to match the script's offset of 17.
const char* const kPythonOffset =
    "import time\n"
    "def offset_calls():\n"
    "    x = \"the quick brown fox\"\n"
    "    total = 0\n"
    "    for i in range(1, 100001):\n"
    "        total = total + x.find(\"fox\") + 1\n"
    "    return total\n"
    "t = time.perf_counter()\n"
    "r = offset_calls()\n"
    "print(time.perf_counter() - t, r)\n";

// The sum differs from run to run, so only its range is tested: 100,000 draws from 1 to 100 add up
// to between 100,000 and 10,000,000. Outside that range the total itself is the answer, which
// cannot match ok.
const char* const kPythonRandom =
    "import time, random\n"
    "def random_calls():\n"
    "    total = 0\n"
    "    for i in range(1, 100001):\n"
    "        total = total + random.randint(1, 100)\n"
    "    return \"ok\" if 100000 <= total <= 10000000 else total\n"
    "t = time.perf_counter()\n"
    "r = random_calls()\n"
    "print(time.perf_counter() - t, r)\n";

constexpr int kRepetitions = 5;

void BM_Length100k(benchmark::State& state) {
    ScriptBenchEngine engine(kScript);
    // The text has 19 characters, and 19 * 100,000 = 1,900,000.
    engine.Run(state, "lengthCalls()", "1900000");
}
BENCHMARK(BM_Length100k)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions);

void BM_PythonLen100k(benchmark::State& state) { RunTimedPython(state, kPythonLength, "1900000"); }
// UseManualTime makes the library go by the time reported to it for each iteration instead of its
// own clock, which would also count starting python3.
BENCHMARK(BM_PythonLen100k)->Unit(benchmark::kMillisecond)->UseManualTime()->Repetitions(kRepetitions);

void BM_Offset100k(benchmark::State& state) {
    ScriptBenchEngine engine(kScript);
    // The word fox starts at character 17, and 17 * 100,000 = 1,700,000.
    engine.Run(state, "offsetCalls()", "1700000");
}
BENCHMARK(BM_Offset100k)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions);

void BM_PythonFind100k(benchmark::State& state) { RunTimedPython(state, kPythonOffset, "1700000"); }
BENCHMARK(BM_PythonFind100k)->Unit(benchmark::kMillisecond)->UseManualTime()->Repetitions(kRepetitions);

void BM_Random100k(benchmark::State& state) {
    ScriptBenchEngine engine(kScript);
    engine.Run(state, "randomCalls()", "ok");
}
BENCHMARK(BM_Random100k)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions);

void BM_PythonRandint100k(benchmark::State& state) { RunTimedPython(state, kPythonRandom, "ok"); }
BENCHMARK(BM_PythonRandint100k)->Unit(benchmark::kMillisecond)->UseManualTime()->Repetitions(kRepetitions);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The table adds endings such as /manual_time to the names, but the reporter's keys leave them
    // out, so the plain function names are what it finds.
    reporter.PrintRatio("BM_Length100k", "BM_PythonLen100k", "ms");
    reporter.PrintRatio("BM_Offset100k", "BM_PythonFind100k", "ms");
    reporter.PrintRatio("BM_Random100k", "BM_PythonRandint100k", "ms");
    benchmark::Shutdown();
    return 0;
}

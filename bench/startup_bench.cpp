// Start-up to the first card drawn: the whole program, on the headless window
// system, opens a copy of the demo stack; the clock stops at its first quiet
// moment, when the card window has painted the first card and nothing more
// is waiting. The run then ends by itself, as no input can come. Medians of
// nine repetitions.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include "platform/sys/config_folder.h"
#include "platform/win/headless.h"
#include "shell/startup.h"

namespace {

using Clock = std::chrono::steady_clock;
Clock::time_point g_quietAt;
bool g_quiet = false;

bool AtQuiet() {
    if (!g_quiet) {
        g_quietAt = Clock::now();
        g_quiet = true;
    }
    return false;
}

void BM_StartUpToFirstCard(benchmark::State& state) {
    std::random_device seed;
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("startup-bench-" + std::to_string(seed()));
    std::filesystem::create_directories(folder);
    const std::string stack = (folder / "Demo.sta").string();
    setenv("LUMBRA_BACKEND", "headless", 1);
    win::SetConfigurationFolder(folder.string());
    win::SetIdleHook(&AtQuiet);
    for (auto _ : state) {
        std::filesystem::copy_file(LUMBRA_DEMO_STACK, stack, std::filesystem::copy_options::overwrite_existing);
        const char* arguments[] = {"lumbra", stack.c_str(), nullptr};
        g_quiet = false;
        const Clock::time_point start = Clock::now();
        if (LumbraMain(2, const_cast<char**>(arguments)) != 0 || !g_quiet) {
            state.SkipWithError("the program did not start on the demo stack");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(g_quietAt - start).count());
    }
    win::SetIdleHook(nullptr);
    win::SetConfigurationFolder("");
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}
BENCHMARK(BM_StartUpToFirstCard)->UseManualTime()->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();

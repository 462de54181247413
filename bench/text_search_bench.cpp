// Text search over stacks of 1,000, 10,000 and 100,000 cards for a word only
// the last card holds: cold (the stack just opened, every record read from
// the file) and warm (the same stack searched again), in word mode where
// signatures reject the cards, and in chars mode, which reads every text.
// grep over the same texts (one line per card; -w for words, -F -i for
// characters) runs beside it. Prints the medians and their ratios; the files
// go with the run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "stackdb/codec/block_codec.h"
#include "script/scanner.h"
#include "stackdb/format/driver.h"
#include "stackdb/text_search.h"
#include "tests/stackdb/store_test_classes.h"
#include "shell/class_table.h"

namespace {

using namespace store_test;

using Clock = std::chrono::steady_clock;

// Medians by (card count, mode) and by kind of run.
std::map<std::pair<int, int>, std::vector<double>> g_cold, g_warm, g_grep;

std::array<unsigned char, 256> Counted(const std::string& text) {
    std::array<unsigned char, 256> c{};
    c[0] = uint8_t(std::min<size_t>(text.size(), 255));
    std::memcpy(c.data() + 1, text.data(), c[0]);
    return c;
}

std::vector<uint8_t> StoredText(const std::string& text) {
    std::vector<uint8_t> b(4 + text.size());
    PutLE32(b.data(), uint32_t(text.size()));
    std::memcpy(b.data() + 4, text.data(), text.size());
    return b;
}

// A folder of this run's own, removed with everything in it at the end.
const std::filesystem::path& Folder() {
    static const std::filesystem::path p = [] {
        std::random_device seed;
        std::filesystem::path f =
            std::filesystem::temp_directory_path() / ("lumbra-text-search-bench-" + std::to_string(seed()));
        std::filesystem::create_directories(f);
        return f;
    }();
    return p;
}

std::string CardText(int i, int cards) {
    std::string text = "the text of field one on card number " + std::to_string(i);
    if (i == cards - 1) text += " zebra";
    return text;
}

void StartDatabase() {
    RegisterTestClasses();
    KevaImportTable imports{};
    imports.compressBlock = &CompressBlock;
    imports.expandBlock = &ExpandBlock;
    imports.wordCharTable = WordCharTable.data();
    _GTN_SETKEVAIMPORTS(&imports);
    _GTN_INITSTACKDATABASE(0, 50, 0, uint32_t(kDefaultCardCacheSize) * kCardCacheSizeUnit);
}

void StopDatabase() {
    _GTN_TERMSTACKDATABASE();
    FreeAllClasses();
    ForgetBuiltinClasses();
}

// The stack, made once: every card one field of ordinary words, the last
// card's also "zebra".
void BuildStack(const std::string& path, int cards) {
    std::filesystem::remove(path);
    StartDatabase();
    auto cp = Counted(path);
    ObjectHandle stack = _GTN_CREATESTACKFILE(kBuiltinFormatTypeId, g_stackClass, cp.data());
    ObjectHandle bg = NewBackground(stack, nullptr, -1, 0);
    for (int i = 0; i < cards; ++i) {
        auto name = Counted("card " + std::to_string(i));
        ObjectHandle card = NewCard(stack, name.data(), -1, bg, 0);
        auto fieldName = Counted("field");
        ObjectHandle field = CreateComponent(card, g_fieldClass, fieldName.data(), -1, false, 0);
        SetBytes(TextOf(field), StoredText(CardText(i, cards)));
        Release(field);
        Release(card);
    }
    Release(bg);
    _GTN_SAVESTACK(stack, 0, 0);
    CloseStack(stack);
    StopDatabase();
}

// The stack of a card count, made once, and the same texts as lines for grep.
const std::string& Stack(int cards) {
    static std::map<int, std::string> paths;
    auto it = paths.find(cards);
    if (it != paths.end()) return it->second;
    const std::string path = (Folder() / ("search-" + std::to_string(cards) + ".sta")).string();
    BuildStack(path, cards);
    std::ofstream lines(Folder() / ("search-" + std::to_string(cards) + ".txt"));
    for (int i = 0; i < cards; ++i) lines << CardText(i, cards) << '\n';
    return paths[cards] = path;
}

bool Find(ObjectHandle first, uint16_t mode, int cards) {
    FindRequest r{};
    r.startCard = first;
    const std::string pattern = "zebra";
    r.pattern[0] = uint8_t(pattern.size());
    std::memcpy(r.pattern + 1, pattern.data(), pattern.size());
    r.mode = mode;
    r.scope = kScopeStopAtEnd;
    FindResult result{};
    _GTN_SETFINDSTALE(true);
    return _GTN_FINDTEXTINSTACK(&r, &result) && result.where == uint32_t(cards - 1);
}

double Seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

void BM_FindCold(benchmark::State& state) {
    const uint16_t mode = uint16_t(state.range(0));
    const int cards = int(state.range(1));
    const std::string& path = Stack(cards);
    for (auto _ : state) {
        state.PauseTiming();
        StartDatabase();
        auto cp = Counted(path);
        ObjectHandle stack = _GTN_OPENSTACKFILE(BuiltinStackFormat(), g_stackClass, kOpenReadWrite, cp.data());
        ObjectHandle first = stack ? _GTN_GETCARDBYNUMBER(stack, 0, nullptr) : nullptr;
        state.ResumeTiming();
        const auto t = Clock::now();
        if (!Find(first, mode, cards)) state.SkipWithError("not found");
        g_cold[{cards, mode}].push_back(Seconds(t));
        state.PauseTiming();
        Release(first);
        CloseStack(stack);
        StopDatabase();
        state.ResumeTiming();
    }
}

void BM_FindWarm(benchmark::State& state) {
    const uint16_t mode = uint16_t(state.range(0));
    const int cards = int(state.range(1));
    const std::string& path = Stack(cards);
    StartDatabase();
    auto cp = Counted(path);
    ObjectHandle stack = _GTN_OPENSTACKFILE(BuiltinStackFormat(), g_stackClass, kOpenReadWrite, cp.data());
    ObjectHandle first = stack ? _GTN_GETCARDBYNUMBER(stack, 0, nullptr) : nullptr;
    Find(first, mode, cards);
    for (auto _ : state) {
        const auto t = Clock::now();
        if (!Find(first, mode, cards)) state.SkipWithError("not found");
        g_warm[{cards, mode}].push_back(Seconds(t));
    }
    Release(first);
    CloseStack(stack);
    StopDatabase();
}

// grep over the texts, started as a process each time as a user would.
void BM_Grep(benchmark::State& state) {
    const uint16_t mode = uint16_t(state.range(0));
    const int cards = int(state.range(1));
    Stack(cards);
    const std::string lines = (Folder() / ("search-" + std::to_string(cards) + ".txt")).string();
    const std::string command =
        std::string("grep -n ") + (mode == kFindWord ? "-w zebra '" : "-F -i ebr '") + lines + "'";
    for (auto _ : state) {
        const auto t = Clock::now();
        FILE* out = popen(command.c_str(), "r");
        char line[256] = {};
        const bool read = out && std::fgets(line, sizeof line, out) != nullptr;
        if (out) pclose(out);
        g_grep[{cards, mode}].push_back(Seconds(t));
        if (!read || std::atoi(line) != cards) state.SkipWithError("grep found no line");
    }
}

void Sizes(benchmark::internal::Benchmark* b) {
    for (int cards : {1000, 10000, 100000})
        for (int mode : {kFindWord, kFindChars}) b->Args({mode, cards});
}

double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

BENCHMARK(BM_FindCold)->Apply(Sizes)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_FindWarm)->Apply(Sizes)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_Grep)->Apply(Sizes)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove_all(Folder());
    std::printf("\n%-22s %12s %12s %12s %12s %12s\n", "median (ms)", "cold", "warm", "grep", "cold/grep",
                "warm/grep");
    for (const auto& [key, runs] : g_warm) {
        const double cold = Median(g_cold[key]) * 1000, warm = Median(runs) * 1000,
                     grep = Median(g_grep[key]) * 1000;
        const std::string name =
            std::to_string(key.first) + " cards, " + (key.second == kFindWord ? "word" : "chars");
        std::printf("%-22s %12.3f %12.3f %12.3f %12.2f %12.2f\n", name.c_str(), cold, warm, grep,
                    grep > 0 ? cold / grep : 0.0, grep > 0 ? warm / grep : 0.0);
    }
    return 0;
}

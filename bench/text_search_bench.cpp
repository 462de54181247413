// Text search over a 10,000-card stack for a word only the last card holds:
// cold (the stack just opened, every record read from the file) and warm
// (the same stack searched again), in word mode where signatures reject the
// cards, and in chars mode, which reads every text.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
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

constexpr int kCards = 10000;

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

std::string Path() {
    std::filesystem::path p = std::filesystem::temp_directory_path() / "lumbra-text-search-bench";
    std::filesystem::create_directories(p);
    return (p / "search.sta").string();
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
void BuildStack(const std::string& path) {
    std::filesystem::remove(path);
    StartDatabase();
    auto cp = Counted(path);
    ObjectHandle stack = _GTN_CREATESTACKFILE(kBuiltinFormatTypeId, g_stackClass, cp.data());
    ObjectHandle bg = NewBackground(stack, nullptr, -1, 0);
    for (int i = 0; i < kCards; ++i) {
        auto name = Counted("card " + std::to_string(i));
        ObjectHandle card = NewCard(stack, name.data(), -1, bg, 0);
        auto fieldName = Counted("field");
        ObjectHandle field = CreateComponent(card, g_fieldClass, fieldName.data(), -1, false, 0);
        std::string text = "the text of field one on card number " + std::to_string(i);
        if (i == kCards - 1) text += " zebra";
        SetBytes(TextOf(field), StoredText(text));
        Release(field);
        Release(card);
    }
    Release(bg);
    _GTN_SAVESTACK(stack, 0, 0);
    CloseStack(stack);
    StopDatabase();
}

const std::string& Stack() {
    static const std::string path = [] {
        std::string p = Path();
        BuildStack(p);
        return p;
    }();
    return path;
}

bool Find(ObjectHandle first, uint16_t mode) {
    FindRequest r{};
    r.startCard = first;
    const std::string pattern = "zebra";
    r.pattern[0] = uint8_t(pattern.size());
    std::memcpy(r.pattern + 1, pattern.data(), pattern.size());
    r.mode = mode;
    r.scope = kScopeStopAtEnd;
    FindResult result{};
    _GTN_SETFINDSTALE(true);
    return _GTN_FINDTEXTINSTACK(&r, &result) && result.where == uint32_t(kCards - 1);
}

void BM_FindCold(benchmark::State& state) {
    const uint16_t mode = uint16_t(state.range(0));
    const std::string& path = Stack();
    for (auto _ : state) {
        state.PauseTiming();
        StartDatabase();
        auto cp = Counted(path);
        ObjectHandle stack = _GTN_OPENSTACKFILE(BuiltinStackFormat(), g_stackClass, kOpenReadWrite, cp.data());
        ObjectHandle first = stack ? _GTN_GETCARDBYNUMBER(stack, 0, nullptr) : nullptr;
        state.ResumeTiming();
        if (!Find(first, mode)) state.SkipWithError("not found");
        state.PauseTiming();
        Release(first);
        CloseStack(stack);
        StopDatabase();
        state.ResumeTiming();
    }
}

void BM_FindWarm(benchmark::State& state) {
    const uint16_t mode = uint16_t(state.range(0));
    const std::string& path = Stack();
    StartDatabase();
    auto cp = Counted(path);
    ObjectHandle stack = _GTN_OPENSTACKFILE(BuiltinStackFormat(), g_stackClass, kOpenReadWrite, cp.data());
    ObjectHandle first = stack ? _GTN_GETCARDBYNUMBER(stack, 0, nullptr) : nullptr;
    Find(first, mode);
    for (auto _ : state)
        if (!Find(first, mode)) state.SkipWithError("not found");
    Release(first);
    CloseStack(stack);
    StopDatabase();
}

}  // namespace

BENCHMARK(BM_FindCold)->Arg(kFindWord)->Arg(kFindChars)->Unit(benchmark::kMillisecond)
    ->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_FindWarm)->Arg(kFindWord)->Arg(kFindChars)->Unit(benchmark::kMillisecond)
    ->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK_MAIN();

// The object store against SQLite on the same work: 10,000 cards with one
// field each are created and saved, the file closed and reopened, every card
// visited by number (with its field's text) and cards looked up by name.
// Prints both medians and their ratio.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "objects/block_codec.h"
#include "stackdb/format/driver.h"
#include "tests/stackdb/store_test_classes.h"

namespace {

using namespace store_test;
using Clock = std::chrono::steady_clock;

constexpr int kCards = 10000;
constexpr int kNameLookups = 1000;

struct Phases {
    double build = 0, visit = 0, lookup = 0;
    double Total() const { return build + visit + lookup; }
};
std::vector<Phases> g_keva, g_sqlite;

double Seconds(Clock::time_point from) {
    return std::chrono::duration<double>(Clock::now() - from).count();
}

std::string CardName(int i) { return "card " + std::to_string(i); }
std::string FieldText(int i) { return "the text of field one on card number " + std::to_string(i); }

// Names looked up, spread over the whole stack, the same for both.
std::vector<int> LookupOrder() {
    std::mt19937 random(7);
    std::vector<int> order(kNameLookups);
    for (int& n : order) n = int(random() % kCards);
    return order;
}

std::filesystem::path Folder() {
    std::filesystem::path p = std::filesystem::temp_directory_path() / "lumbra-object-store-bench";
    std::filesystem::create_directories(p);
    return p;
}

std::array<unsigned char, 256> Counted(const std::string& text) {
    std::array<unsigned char, 256> c{};
    c[0] = uint8_t(std::min<size_t>(text.size(), 255));
    std::memcpy(c.data() + 1, text.data(), c[0]);
    return c;
}

void StartDatabase() {
    RegisterTestClasses();
    KevaImportTable imports{};
    imports.compressBlock = &CompressBlock;
    imports.expandBlock = &ExpandBlock;
    _GTN_SETKEVAIMPORTS(&imports);
    _GTN_INITSTACKDATABASE(0, 50, 0, uint32_t(kDefaultCardCacheSize) * kCardCacheSizeUnit);
}

void StopDatabase() {
    _GTN_TERMSTACKDATABASE();
    FreeAllClasses();
    ForgetBuiltinClasses();
}

void BM_ObjectStore(benchmark::State& state) {
    const std::string path = (Folder() / "bench.sta").string();
    const std::vector<int> lookups = LookupOrder();
    for (auto _ : state) {
        std::filesystem::remove(path);
        StartDatabase();
        Phases p;
        auto t = Clock::now();
        auto cp = Counted(path);
        ObjectHandle stack = _GTN_CREATESTACKFILE(kBuiltinFormatTypeId, g_stackClass, cp.data());
        ObjectHandle bg = NewBackground(stack, nullptr, -1, 0);
        for (int i = 0; i < kCards; ++i) {
            auto name = Counted(CardName(i));
            ObjectHandle card = NewCard(stack, name.data(), -1, bg, 0);
            auto fieldName = Counted("field");
            ObjectHandle field = CreateComponent(card, g_fieldClass, fieldName.data(), -1, false, 0);
            const std::string text = FieldText(i);
            SetBytes(TextOf(field), std::vector<uint8_t>(text.begin(), text.end()));
            Release(field);
            Release(card);
        }
        Release(bg);
        if (!_GTN_SAVESTACK(stack, 0, 0)) state.SkipWithError("save failed");
        CloseStack(stack);
        p.build = Seconds(t);

        t = Clock::now();
        cp = Counted(path);
        stack = _GTN_OPENSTACKFILE(BuiltinStackFormat(), g_stackClass, kOpenReadWrite, cp.data());
        size_t bytes = 0;
        for (int i = 0; i < kCards; ++i) {
            ObjectHandle card = _GTN_GETCARDBYNUMBER(stack, i, nullptr);
            ObjectHandle field = card ? GetCardComponent(card, nullptr, {LookupKind::ByNumber, 0, 0, nullptr}, false)
                                      : nullptr;
            if (!field) {
                state.SkipWithError("card missing");
                break;
            }
            bytes += BytesOf(TextOf(field)).size();
            Release(field);
            Release(card);
        }
        benchmark::DoNotOptimize(bytes);
        p.visit = Seconds(t);

        t = Clock::now();
        for (int n : lookups) {
            auto name = Counted(CardName(n));
            ObjectHandle card = _GTN_GETCARDBYNAME(stack, name.data(), nullptr);
            if (!card) state.SkipWithError("name missing");
            Release(card);
        }
        p.lookup = Seconds(t);
        CloseStack(stack);
        StopDatabase();
        g_keva.push_back(p);
        state.counters["build_s"] = p.build;
        state.counters["visit_s"] = p.visit;
        state.counters["lookup_s"] = p.lookup;
    }
}

void Check(int rc, benchmark::State& state) {
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) state.SkipWithError("sqlite failed");
}

void BM_Sqlite(benchmark::State& state) {
    const std::string path = (Folder() / "bench.sqlite").string();
    const std::vector<int> lookups = LookupOrder();
    for (auto _ : state) {
        std::filesystem::remove(path);
        Phases p;
        auto t = Clock::now();
        sqlite3* db = nullptr;
        Check(sqlite3_open(path.c_str(), &db), state);
        Check(sqlite3_exec(db, "CREATE TABLE cards(id INTEGER PRIMARY KEY, name TEXT, field TEXT)",
                           nullptr, nullptr, nullptr), state);
        Check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), state);
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO cards(id, name, field) VALUES(?, ?, ?)", -1, &insert, nullptr);
        for (int i = 0; i < kCards; ++i) {
            const std::string name = CardName(i), text = FieldText(i);
            sqlite3_bind_int(insert, 1, 2816 + 256 * i);
            sqlite3_bind_text(insert, 2, name.c_str(), int(name.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 3, text.c_str(), int(text.size()), SQLITE_TRANSIENT);
            Check(sqlite3_step(insert), state);
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        Check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), state);
        sqlite3_close(db);
        p.build = Seconds(t);

        t = Clock::now();
        Check(sqlite3_open(path.c_str(), &db), state);
        sqlite3_stmt* byNumber = nullptr;
        sqlite3_prepare_v2(db, "SELECT field FROM cards ORDER BY rowid LIMIT 1 OFFSET ?", -1, &byNumber, nullptr);
        size_t bytes = 0;
        for (int i = 0; i < kCards; ++i) {
            sqlite3_bind_int(byNumber, 1, i);
            if (sqlite3_step(byNumber) == SQLITE_ROW) bytes += size_t(sqlite3_column_bytes(byNumber, 0));
            sqlite3_reset(byNumber);
        }
        sqlite3_finalize(byNumber);
        benchmark::DoNotOptimize(bytes);
        p.visit = Seconds(t);

        t = Clock::now();
        sqlite3_stmt* byName = nullptr;
        sqlite3_prepare_v2(db, "SELECT id FROM cards WHERE name = ? COLLATE NOCASE", -1, &byName, nullptr);
        for (int n : lookups) {
            const std::string name = CardName(n);
            sqlite3_bind_text(byName, 1, name.c_str(), int(name.size()), SQLITE_TRANSIENT);
            if (sqlite3_step(byName) != SQLITE_ROW) state.SkipWithError("name missing");
            sqlite3_reset(byName);
        }
        sqlite3_finalize(byName);
        sqlite3_close(db);
        p.lookup = Seconds(t);
        g_sqlite.push_back(p);
        state.counters["build_s"] = p.build;
        state.counters["visit_s"] = p.visit;
        state.counters["lookup_s"] = p.lookup;
    }
}

BENCHMARK(BM_ObjectStore)->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sqlite)->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond);

double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

template <class F>
double MedianOf(const std::vector<Phases>& runs, F field) {
    std::vector<double> v;
    for (const Phases& p : runs) v.push_back(field(p));
    return Median(v);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const struct { const char* name; double (*get)(const Phases&); } rows[] = {
        {"create + save + close", [](const Phases& p) { return p.build; }},
        {"reopen + visit by number", [](const Phases& p) { return p.visit; }},
        {"1,000 look-ups by name", [](const Phases& p) { return p.lookup; }},
        {"total", [](const Phases& p) { return p.Total(); }},
    };
    std::printf("\n%-28s %14s %14s %10s\n", "median of runs (ms)", "object store", "SQLite", "ratio");
    for (const auto& row : rows) {
        const double k = MedianOf(g_keva, row.get) * 1000, s = MedianOf(g_sqlite, row.get) * 1000;
        std::printf("%-28s %14.1f %14.1f %10.2f\n", row.name, k, s, s > 0 ? k / s : 0.0);
    }
    return 0;
}

// The object store against SQLite on the same work, at 1,000, 10,000 and
// 100,000 cards with one field each: the cards created and saved, the file
// closed and reopened, every card visited by number (with its field's text),
// and 1,000 cards looked up by name. SQLite keeps one row per card in one
// transaction, visits them by a scan and by id, and looks names up through an
// index. Prints the medians of both and their ratios; the files go with the run.
// "reopen + visit" is timed whole and also in its two steps: the reopen (the
// stack file opened; SQLite's file opened and its scan prepared, which reads
// the schema) and the visit after it (the stack reads its card directory at
// the first card it is asked for).
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "stackdb/codec/block_codec.h"
#include "stackdb/format/driver.h"
#include "tests/stackdb/store_test_classes.h"
#include "shell/class_table.h"

namespace {

using namespace store_test;
using Clock = std::chrono::steady_clock;

// The label "1,000 look-ups by name" in main spells this number out, so the two have to change
// together.
constexpr int kNameLookups = 1000;

// Times in seconds for one run. visit is measured from the same start as reopen and includes it,
// so the visit alone is visit - reopen.
struct Phases {
    double build = 0, reopen = 0, visit = 0, visitById = 0, lookup = 0;
};
// Runs by card count.
std::map<int, std::vector<Phases>> g_keva, g_sqlite;

double Seconds(Clock::time_point from) {
    return std::chrono::duration<double>(Clock::now() - from).count();
}

std::string CardName(int i) { return "card " + std::to_string(i); }
std::string FieldText(int i) { return "the text of field one on card number " + std::to_string(i); }

// Names looked up, spread over the whole stack, the same for both.
std::vector<int> LookupOrder(int cards) {
    // The fixed seed makes every call with the same card count return the same list, which is how
    // both benchmarks get equal work. A number may come up more than once.
    std::mt19937 random(7);
    std::vector<int> order(kNameLookups);
    for (int& n : order) n = int(random() % uint32_t(cards));
    return order;
}

// A folder of this run's own, removed with everything in it at the end.
const std::filesystem::path& Folder() {
    // The folder is made on the first call and later calls return the same path. The random suffix
    // keeps runs at the same time apart.
    static const std::filesystem::path p = [] {
        std::random_device seed;
        std::filesystem::path f =
            std::filesystem::temp_directory_path() / ("lumbra-object-store-bench-" + std::to_string(seed()));
        std::filesystem::create_directories(f);
        return f;
    }();
    return p;
}

// The id expected for the card made at position i: 2816, 3072, 3328 and so on, up to 25,602,560
// for the last of 100,000. SQLite is given these ids, while the store assigns its own and the
// benchmark checks them against this formula. A change in how the store numbers its objects
// therefore shows up as "card id missing".
uint32_t CardId(int i) { return uint32_t(2816 + 256 * i); }

// Builds a counted string: a length byte, then the text without a terminator. "card 12" becomes 7
// and its seven characters; text beyond 255 bytes is cut. The array is returned by value, so
// callers keep it in a local while they pass its data().
std::array<unsigned char, 256> Counted(const std::string& text) {
    std::array<unsigned char, 256> c{};
    c[0] = uint8_t(std::min<size_t>(text.size(), 255));
    std::memcpy(c.data() + 1, text.data(), c[0]);
    return c;
}

// Called before the first clock reading of a run, so registering classes and setting up the
// database are not in any phase.
void StartDatabase() {
    RegisterTestClasses();
    KevaImportTable imports{};
    imports.compressBlock = &CompressBlock;
    imports.expandBlock = &ExpandBlock;
    _GTN_SETKEVAIMPORTS(&imports);
    _GTN_INITSTACKDATABASE(0, 50, 0, uint32_t(kDefaultCardCacheSize) * kCardCacheSizeUnit);
}

// Undoes StartDatabase in reverse: the database ends while its classes are still registered, and
// then the classes go.
void StopDatabase() {
    _GTN_TERMSTACKDATABASE();
    FreeAllClasses();
    ForgetBuiltinClasses();
}

// The phases are timed with this function's own clock, because the library's time for an iteration
// also covers the set-up and clean-up around them. Each iteration adds one Phases to g_keva, from
// which main takes its medians.
void BM_ObjectStore(benchmark::State& state) {
    const int cards = int(state.range(0));
    const std::string path = (Folder() / "bench.sta").string();
    const std::vector<int> lookups = LookupOrder(cards);
    for (auto _ : state) {
        // Every card count uses the same path, so a leftover file has to go before a new stack is
        // created there.
        std::filesystem::remove(path);
        StartDatabase();
        Phases p;
        auto t = Clock::now();
        auto cp = Counted(path);
        ObjectHandle stack = _GTN_CREATESTACKFILE(kBuiltinFormatTypeId, g_stackClass, cp.data());
        // One background is shared by all the cards, and this handle is held until the last of
        // them is made.
        ObjectHandle bg = NewBackground(stack, nullptr, -1, 0);
        for (int i = 0; i < cards; ++i) {
            auto name = Counted(CardName(i));
            ObjectHandle card = NewCard(stack, name.data(), -1, bg, 0);
            auto fieldName = Counted("field");
            ObjectHandle field = CreateComponent(card, g_fieldClass, fieldName.data(), -1, false, 0);
            const std::string text = FieldText(i);
            SetBytes(TextOf(field), std::vector<uint8_t>(text.begin(), text.end()));
            // The loop gives up its references every turn, so it does not itself hold up to
            // 100,000 cards at once.
            Release(field);
            Release(card);
        }
        Release(bg);
        if (!_GTN_SAVESTACK(stack, 0, 0)) state.SkipWithError("save failed");
        // The close falls inside the build time, as sqlite3_close does in BM_Sqlite. It also makes
        // the next phase start from the file, not from an open stack.
        CloseStack(stack);
        p.build = Seconds(t);

        t = Clock::now();
        cp = Counted(path);
        stack = _GTN_OPENSTACKFILE(BuiltinStackFormat(), g_stackClass, kOpenReadWrite, cp.data());
        // The clock is not restarted here: visit below goes on from the same t and so includes the
        // reopen.
        p.reopen = Seconds(t);
        size_t bytes = 0;
        for (int i = 0; i < cards; ++i) {
            ObjectHandle card = _GTN_GETCARDBYNUMBER(stack, i, nullptr);
            // Card and field numbers both start at 0 here. A null card gives a null field without
            // a call, so the one test below covers both.
            ObjectHandle field = card ? GetCardComponent(card, nullptr, {LookupKind::ByNumber, 0, 0, nullptr}, false)
                                      : nullptr;
            if (!field) {
                // SkipWithError only records the failure and returns, so the break is what keeps
                // the null field from being used.
                state.SkipWithError("card missing");
                break;
            }
            // Adding up the lengths makes the loop fetch the text of every field, and
            // DoNotOptimize below keeps the sum alive.
            bytes += BytesOf(TextOf(field)).size();
            Release(field);
            Release(card);
        }
        benchmark::DoNotOptimize(bytes);
        p.visit = Seconds(t);

        t = Clock::now();
        // This pass comes after every card has been visited once on the same open stack, so it may
        // find cards in the cache. BM_Sqlite likewise keeps one connection open from its scan to
        // its look-ups.
        for (int i = cards - 1; i >= 0; --i) {
            ObjectHandle card = _GTN_GETCARDBYID(stack, CardId(i), nullptr);
            // The id is read back from the card, so a wrong card fails just as a missing one does.
            if (!card || AsPersistent(card)->objectId != CardId(i)) {
                state.SkipWithError("card id missing");
                Release(card);
                break;
            }
            Release(card);
        }
        p.visitById = Seconds(t);

        t = Clock::now();
        for (int n : lookups) {
            auto name = Counted(CardName(n));
            ObjectHandle card = _GTN_GETCARDBYNAME(stack, name.data(), nullptr);
            if (!card || AsPersistent(card)->objectId != CardId(n)) state.SkipWithError("name missing");
            Release(card);
        }
        p.lookup = Seconds(t);
        CloseStack(stack);
        StopDatabase();
        std::filesystem::remove(path);
        g_keva[cards].push_back(p);
        state.counters["build_s"] = p.build;
        state.counters["visit_s"] = p.visit;
        state.counters["lookup_s"] = p.lookup;
    }
}

// Accepts the three results that mean success, because it serves different calls: open and exec
// return SQLITE_OK, while a finished INSERT step returns SQLITE_DONE.
void Check(int rc, benchmark::State& state) {
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) state.SkipWithError("sqlite failed");
}

void BM_Sqlite(benchmark::State& state) {
    const int cards = int(state.range(0));
    const std::string path = (Folder() / "bench.sqlite").string();
    const std::vector<int> lookups = LookupOrder(cards);
    for (auto _ : state) {
        std::filesystem::remove(path);
        Phases p;
        auto t = Clock::now();
        sqlite3* db = nullptr;
        Check(sqlite3_open(path.c_str(), &db), state);
        // The table, its index and the rows in one transaction: one commit,
        // as the stack is made and saved once.
        Check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), state);
        Check(sqlite3_exec(db, "CREATE TABLE cards(id INTEGER PRIMARY KEY, name TEXT, field TEXT)",
                           nullptr, nullptr, nullptr), state);
        Check(sqlite3_exec(db, "CREATE INDEX cards_by_name ON cards(name COLLATE NOCASE)", nullptr, nullptr,
                           nullptr), state);
        sqlite3_stmt* insert = nullptr;
        // Prepared once and reset after each row, so SQL parsing is paid for once, not once per
        // card.
        sqlite3_prepare_v2(db, "INSERT INTO cards(id, name, field) VALUES(?, ?, ?)", -1, &insert, nullptr);
        for (int i = 0; i < cards; ++i) {
            const std::string name = CardName(i), text = FieldText(i);
            sqlite3_bind_int(insert, 1, int(CardId(i)));
            // A reset keeps the bindings, and name lives only for one turn. SQLITE_TRANSIENT makes
            // SQLite take its own copy, so no binding points at a freed string.
            sqlite3_bind_text(insert, 2, name.c_str(), int(name.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 3, text.c_str(), int(text.size()), SQLITE_TRANSIENT);
            Check(sqlite3_step(insert), state);
            sqlite3_reset(insert);
        }
        // sqlite3_close refuses to close a connection that still has open statements, so each one
        // is finalized before it.
        sqlite3_finalize(insert);
        Check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), state);
        sqlite3_close(db);
        p.build = Seconds(t);

        // Every row in order, by one scan.
        t = Clock::now();
        Check(sqlite3_open(path.c_str(), &db), state);
        sqlite3_stmt* scan = nullptr;
        // An INTEGER PRIMARY KEY is the rowid, the order the table is stored in, so ORDER BY id
        // needs no sort.
        sqlite3_prepare_v2(db, "SELECT field FROM cards ORDER BY id", -1, &scan, nullptr);
        p.reopen = Seconds(t);
        size_t bytes = 0;
        int rows = 0;
        // The loop ends on an error as well as at the end of the data. The row count checked below
        // tells a full scan from one cut short.
        while (sqlite3_step(scan) == SQLITE_ROW) {
            bytes += size_t(sqlite3_column_bytes(scan, 0));
            ++rows;
        }
        sqlite3_finalize(scan);
        if (rows != cards) state.SkipWithError("rows missing");
        benchmark::DoNotOptimize(bytes);
        p.visit = Seconds(t);

        // Every row by its id, last first.
        t = Clock::now();
        sqlite3_stmt* byId = nullptr;
        sqlite3_prepare_v2(db, "SELECT field FROM cards WHERE id = ?", -1, &byId, nullptr);
        for (int i = cards - 1; i >= 0; --i) {
            sqlite3_bind_int(byId, 1, int(CardId(i)));
            if (sqlite3_step(byId) != SQLITE_ROW) state.SkipWithError("id missing");
            bytes += size_t(sqlite3_column_bytes(byId, 0));
            // Without the reset the next bind would fail, since a statement that has been stepped
            // cannot take new values.
            sqlite3_reset(byId);
        }
        sqlite3_finalize(byId);
        benchmark::DoNotOptimize(bytes);
        p.visitById = Seconds(t);

        t = Clock::now();
        sqlite3_stmt* byName = nullptr;
        // The collation has to match the index's. With the default binary comparison SQLite could
        // not use cards_by_name and would scan the table for every name.
        sqlite3_prepare_v2(db, "SELECT id FROM cards WHERE name = ? COLLATE NOCASE", -1, &byName, nullptr);
        for (int n : lookups) {
            const std::string name = CardName(n);
            sqlite3_bind_text(byName, 1, name.c_str(), int(name.size()), SQLITE_TRANSIENT);
            if (sqlite3_step(byName) != SQLITE_ROW || uint32_t(sqlite3_column_int(byName, 0)) != CardId(n))
                state.SkipWithError("name missing");
            sqlite3_reset(byName);
        }
        sqlite3_finalize(byName);
        sqlite3_close(db);
        p.lookup = Seconds(t);
        std::filesystem::remove(path);
        g_sqlite[cards].push_back(p);
        state.counters["build_s"] = p.build;
        state.counters["visit_s"] = p.visit;
        state.counters["lookup_s"] = p.lookup;
    }
}

// One iteration per repetition and three repetitions give three Phases for each card count, so the
// median is the middle run.
BENCHMARK(BM_ObjectStore)->Arg(1000)->Arg(10000)->Arg(100000)->Iterations(1)->Repetitions(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sqlite)->Arg(1000)->Arg(10000)->Arg(100000)->Iterations(1)->Repetitions(3)
    ->Unit(benchmark::kMillisecond);

// Takes a copy because it sorts. An empty list gives 0, and an even count gives the upper of the
// two middle values: 1, 2, 3, 4 gives v[2] = 3.
double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The field is worked out for each run before the median is taken, which matters for differences.
// Visits of 5, 6 and 9 with reopens of 1, 4 and 3 give 4, 2 and 6, so the median is 4, while the
// medians subtracted would give 6 - 3 = 3.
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
    // Has to wait until all benchmarks have run, since they share the folder. If a filter left
    // them all out, this call creates the folder and removes it at once.
    std::filesystem::remove_all(Folder());
    // Each row pairs a label with one getter per side; lambdas without captures convert to these
    // plain function pointers. The two indented rows are the parts of the row above them.
    const struct { const char* name; double (*keva)(const Phases&); double (*sqlite)(const Phases&); } rows[] = {
        {"create + save + close", [](const Phases& p) { return p.build; }, [](const Phases& p) { return p.build; }},
        {"reopen + visit (scan)", [](const Phases& p) { return p.visit; }, [](const Phases& p) { return p.visit; }},
        {"  reopen", [](const Phases& p) { return p.reopen; }, [](const Phases& p) { return p.reopen; }},
        {"  visit after the reopen", [](const Phases& p) { return p.visit - p.reopen; },
         [](const Phases& p) { return p.visit - p.reopen; }},
        {"visit by id", [](const Phases& p) { return p.visitById; }, [](const Phases& p) { return p.visitById; }},
        {"1,000 look-ups by name", [](const Phases& p) { return p.lookup; }, [](const Phases& p) { return p.lookup; }},
    };
    // Only card counts that the object store ran are printed. If SQLite was filtered out,
    // g_sqlite[cards] adds an empty list, its median is 0 and the ratio prints as 0.00.
    for (const auto& [cards, runs] : g_keva) {
        std::printf("\n%d cards, median of runs (ms)   object store         SQLite      ratio\n", cards);
        for (const auto& row : rows) {
            const double k = MedianOf(runs, row.keva) * 1000, s = MedianOf(g_sqlite[cards], row.sqlite) * 1000;
            // The ratio is the store's time over SQLite's: 30 ms against 20 ms prints 1.50, so
            // values below 1 mean the store was faster.
            std::printf("  %-30s %12.2f %14.2f %10.2f\n", row.name, k, s, s > 0 ? k / s : 0.0);
        }
    }
    return 0;
}

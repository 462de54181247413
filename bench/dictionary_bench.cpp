// Looking a word up in a NameDictionary of 300 words, as the script engine
// does for every word it scans: hits and misses through the class runtime,
// and the same words in a std::unordered_map beside them.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "shell/class_table.h"
#include "objects/dictionary.h"

namespace {

// Measures 1,000 lookups per iteration, of present and of absent words, in a NameDictionary and in
// a std::unordered_map. The four benchmarks take their data from one Fixture, which Shared builds
// on the first call, so both containers hold the same 300 words and get the same keys in the same
// order. The keys are prepared beforehand in the form each container takes, which keeps conversion
// out of the timed loops.
constexpr int kWords = 300;
constexpr int kLookupsPerIteration = 1000;

// Deterministic word-like keys, 3 to 12 lower-case letters, all different.
std::vector<std::string> MakeWords(unsigned seed, int count) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> length(3, 12);
    std::uniform_int_distribution<int> letter('a', 'z');
    std::vector<std::string> words;
    std::unordered_map<std::string, int> seen;
    while (int(words.size()) < count) {
        std::string w(size_t(length(random)), 'a');
        for (char& c : w) c = char(letter(random));
        // The second member is false for a word that came up before; it is skipped, and the loop
        // goes on until count different words exist.
        if (seen.emplace(w, 0).second) words.push_back(w);
    }
    return words;
}

// Byte 0 holds the length and the letters follow: cat becomes 3, c, a, t. The rest of the array
// stays unset, so readers must go by the length.
struct Counted {
    unsigned char bytes[256];
    explicit Counted(const std::string& s) {
        bytes[0] = static_cast<unsigned char>(s.size());
        for (size_t i = 0; i < s.size(); ++i) bytes[i + 1] = static_cast<unsigned char>(s[i]);
    }
};

struct Fixture {
    void* dictionary = nullptr;
    std::vector<Counted> hits;
    std::vector<Counted> misses;
    std::unordered_map<std::string, int32_t> map;
    std::vector<std::string> hitTexts;
    std::vector<std::string> missTexts;

    Fixture() {
        RegisterBuiltinClasses();
        dictionary = NewDictionary(NameDictionaryClass, 32, 4, kWords);
        const std::vector<std::string> words = MakeWords(1, kWords);
        for (int i = 0; i < kWords; ++i) {
            DictAdd(dictionary, Counted(words[size_t(i)]).bytes, &i);
            map.emplace(words[size_t(i)], i);
        }
        DictSort(dictionary);
        // Misses share first letters and lengths with the words, so they
        // walk the same buckets.
        std::vector<std::string> others = MakeWords(2, 2 * kWords);
        // Neither set has duplicates, so at most 300 of the 600 candidates can be in the map. At
        // least 300 therefore pass, and missTexts ends with exactly 300.
        for (const std::string& w : others)
            if (map.count(w) == 0 && int(missTexts.size()) < kWords) missTexts.push_back(w);
        std::mt19937 random(3);
        std::uniform_int_distribution<int> pick(0, kWords - 1);
        for (int i = 0; i < kLookupsPerIteration; ++i) {
            // Hits are picked at random and may repeat; misses go round in order, so lookup 300
            // uses missTexts[0] again.
            hitTexts.push_back(words[size_t(pick(random))]);
            hits.emplace_back(hitTexts.back());
            const std::string& miss = missTexts[size_t(i) % missTexts.size()];
            misses.emplace_back(miss);
        }
    }
};

Fixture& Shared() {
    static Fixture fixture;
    return fixture;
}

void BM_NameDictionaryHit(benchmark::State& state) {
    Fixture& f = Shared();
    for (auto _ : state) {
        int32_t found = 0;
        for (const Counted& key : f.hits) {
            int16_t id;
            found += DictFind(f.dictionary, key.bytes, nullptr, &id) >= 0;
        }
        benchmark::DoNotOptimize(found);
    }
    // Gives a rate per lookup beside the time per iteration: 20,000 ns for an iteration is 20 ns a
    // lookup, or 50 million a second.
    state.SetItemsProcessed(state.iterations() * kLookupsPerIteration);
}

void BM_NameDictionaryMiss(benchmark::State& state) {
    Fixture& f = Shared();
    for (auto _ : state) {
        int32_t found = 0;
        for (const Counted& key : f.misses) found += DictFind(f.dictionary, key.bytes) >= 0;
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations() * kLookupsPerIteration);
}

void BM_UnorderedMapHit(benchmark::State& state) {
    Fixture& f = Shared();
    for (auto _ : state) {
        int32_t found = 0;
        for (const std::string& key : f.hitTexts) found += f.map.find(key) != f.map.end();
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations() * kLookupsPerIteration);
}

void BM_UnorderedMapMiss(benchmark::State& state) {
    Fixture& f = Shared();
    for (auto _ : state) {
        int32_t found = 0;
        // The index wraps just as it did when misses was filled, so the keys match; working out
        // the remainder is part of the time measured here.
        for (size_t i = 0; i < kLookupsPerIteration; ++i)
            found += f.map.find(f.missTexts[i % f.missTexts.size()]) != f.map.end();
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations() * kLookupsPerIteration);
}

}  // namespace

BENCHMARK(BM_NameDictionaryHit)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_NameDictionaryMiss)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_UnorderedMapHit)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_UnorderedMapMiss)->Repetitions(9)->ReportAggregatesOnly(true);

BENCHMARK_MAIN();

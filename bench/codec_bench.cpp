// Block codec speed on the save path: method 1 (what stack blocks use) and
// method 0, with zlib level 6 on the same bytes as the yardstick; the ratios
// of the expansions' medians to zlib's are printed after the table.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "bench_medians.h"
#include "stackdb/codec/block_codec.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Times two codec methods and zlib in both directions over one shared megabyte of made-up stack
// content. MixedText builds that buffer on first use; each benchmark then compresses it, or
// expands a stream prepared before its loop, and SetRatio records the throughput and the size
// reached. The expansion benchmarks compare their last output with the source after the loop, so a
// fast but wrong decoder shows up as an error without the check being timed.
constexpr size_t kDataSize = 1 << 20;

// A fixed pseudo-random sequence, so every run measures the same bytes.
struct Lcg {
    uint32_t state;
    // The arithmetic wraps at 32 bits, which is the modulus. The low bits of such a generator
    // repeat after few steps (the lowest just alternates), so the bottom 8 are dropped and results
    // stay below 2^24.
    uint32_t Next() {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    }
};

// 1 MB that looks like what stacks hold: script and field text of English-like
// words with numbers, interleaved with tables of 16-byte part records.
const Bytes& MixedText() {
    static const Bytes data = [] {
        static const char* words[] = {
            "the", "card", "stack", "field", "button", "background", "on", "mouseUp", "put",
            "into", "line", "word", "of", "and", "to", "go", "next", "end", "if", "then", "else",
            "repeat", "with", "set", "visible", "true", "false", "name", "number", "text", "is",
            "a", "in", "this", "that", "answer", "ask", "item", "char", "it", "me", "customer",
            "invoice", "total", "date", "address", "phone", "order", "amount", "paid"};
        Lcg rng{12345};
        Bytes b;
        b.reserve(kDataSize + 64);
        while (b.size() < kDataSize) {
            uint32_t kind = rng.Next() % 10;
            if (kind < 7) {
                // A line of text, sometimes with a number.
                int count = 4 + int(rng.Next() % 10);
                for (int i = 0; i < count; ++i) {
                    if (rng.Next() % 8 == 0) {
                        std::string n = std::to_string(rng.Next() % 100000);
                        b.insert(b.end(), n.begin(), n.end());
                    } else {
                        const char* w = words[rng.Next() % std::size(words)];
                        b.insert(b.end(), w, w + std::strlen(w));
                    }
                    b.push_back(i + 1 < count ? ' ' : '\r');
                }
            } else {
                // A few part records: id, kind, flags, left, top (big-endian), name.
                int count = 2 + int(rng.Next() % 6);
                for (int i = 0; i < count; ++i) {
                    uint32_t id = rng.Next() % 400;
                    uint32_t left = rng.Next() % 640, top = rng.Next() % 480;
                    // Draws in a braced list happen from left to right, so the sequence stays
                    // fixed. A left of 600 is stored as 2, 88 (2 * 256 + 88), and the eight bytes
                    // not listed start as zero.
                    uint8_t rec[16] = {uint8_t(id >> 8), uint8_t(id), uint8_t(rng.Next() % 4),
                                       uint8_t(rng.Next() % 2), uint8_t(left >> 8), uint8_t(left),
                                       uint8_t(top >> 8), uint8_t(top)};
                    const char* w = words[rng.Next() % std::size(words)];
                    // At most 8 bytes and no terminator: background is cut to backgrou, while card
                    // is followed by four zeros.
                    std::memcpy(rec + 8, w, std::min<size_t>(8, std::strlen(w)));
                    b.insert(b.end(), rec, rec + 16);
                }
            }
        }
        // The last line or group of records may run past 1 MB, so the buffer is cut to the exact
        // size.
        b.resize(kDataSize);
        return b;
    }();
    return data;
}

void SetRatio(benchmark::State& state, size_t encoded) {
    // Throughput counts the plain bytes in both directions, so that compressing and expanding can
    // be set side by side. A stream of 262,144 bytes gives a ratio of 0.25; smaller is better.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kDataSize));
    state.counters["ratio"] = double(encoded) / double(kDataSize);
}

void BM_Compress(benchmark::State& state, uint16_t method) {
    const Bytes& data = MixedText();
    size_t encoded = 0;
    for (auto _ : state) {
        // Each pass gets a new handle, and freeing it is part of the measured time, while the zlib
        // benchmark writes into one buffer that it reuses.
        Handle h = CompressBlock(data.data(), data.size(), method);
        if (h == nullptr) {
            state.SkipWithError("CompressBlock failed");
            return;
        }
        encoded = GetHandleSize(h);
        benchmark::DoNotOptimize(HandleData(h));
        FreeHandle(h);
    }
    SetRatio(state, encoded);
}

void BM_Expand(benchmark::State& state, uint16_t method) {
    const Bytes& data = MixedText();
    Handle h = CompressBlock(data.data(), data.size(), method);
    Bytes stream(static_cast<uint8_t*>(HandleData(h)), static_cast<uint8_t*>(HandleData(h)) + GetHandleSize(h));
    FreeHandle(h);
    Bytes out(data.size());
    for (auto _ : state) {
        size_t count = 0;
        if (ExpandBlock(stream.data(), stream.size(), out.data(), out.size(), method, &count) != kCodecOk) {
            state.SkipWithError("ExpandBlock failed");
            return;
        }
        benchmark::DoNotOptimize(out.data());
    }
    if (out != data) state.SkipWithError("expansion differs");
    SetRatio(state, stream.size());
}

void BM_ZlibCompress(benchmark::State& state) {
    const Bytes& data = MixedText();
    Bytes out(compressBound(uLong(data.size())));
    uLongf size = 0;
    for (auto _ : state) {
        // compress2 reads size as the room available and overwrites it with the length written, so
        // it is set again for each pass; otherwise the second pass would have only the first one's
        // output length as room.
        size = uLongf(out.size());
        if (compress2(out.data(), &size, data.data(), uLong(data.size()), 6) != Z_OK) {
            state.SkipWithError("compress2 failed");
            return;
        }
        benchmark::DoNotOptimize(out.data());
    }
    SetRatio(state, size);
}

void BM_ZlibExpand(benchmark::State& state) {
    const Bytes& data = MixedText();
    Bytes stream(compressBound(uLong(data.size())));
    uLongf streamSize = uLongf(stream.size());
    // The vector keeps its worst-case size from compressBound; only its first streamSize bytes are
    // zlib data.
    compress2(stream.data(), &streamSize, data.data(), uLong(data.size()), 6);
    Bytes out(data.size());
    for (auto _ : state) {
        uLongf size = uLongf(out.size());
        if (uncompress(out.data(), &size, stream.data(), streamSize) != Z_OK) {
            state.SkipWithError("uncompress failed");
            return;
        }
        benchmark::DoNotOptimize(out.data());
    }
    if (out != data) state.SkipWithError("expansion differs");
    SetRatio(state, streamSize);
}

// Must stay above 1: the library works out a median only from repeated runs, and without one
// PrintRatio prints nothing.
constexpr int kRepetitions = 5;

BENCHMARK_CAPTURE(BM_Compress, lzss, kCodecMethodLzss)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions);
BENCHMARK_CAPTURE(BM_Expand, lzss, kCodecMethodLzss)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions);
BENCHMARK(BM_ZlibCompress)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions);
BENCHMARK(BM_ZlibExpand)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions);
BENCHMARK_CAPTURE(BM_Compress, huffman, kCodecMethodHuffman)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions);
BENCHMARK_CAPTURE(BM_Expand, huffman, kCodecMethodHuffman)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The library forms these names from the function and the capture label, joined by a slash.
    // Each ratio is codec time over zlib time, so a value below 1 means that the codec is faster.
    reporter.PrintRatio("BM_Expand/huffman", "BM_ZlibExpand", "ms");
    reporter.PrintRatio("BM_Expand/lzss", "BM_ZlibExpand", "ms");
    reporter.PrintRatio("BM_Compress/huffman", "BM_ZlibCompress", "ms");
    reporter.PrintRatio("BM_Compress/lzss", "BM_ZlibCompress", "ms");
    benchmark::Shutdown();
    return 0;
}

// Fills and copies of a 1024 x 768 surface in megapixels per second, with
// memset and memcpy of the same bytes as the yardstick.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "platform/gfx/gdi.h"
#include "platform/gfx/gdi_objects.h"

namespace {

// Surface size shared by every benchmark here. Report counts exactly this many pixels per
// iteration, so each timed loop has to write one full surface a turn.
constexpr int kWidth = 1024;
constexpr int kHeight = 768;
constexpr double kPixels = double(kWidth) * kHeight;

// The counter is scaled by the iteration count and divided by the elapsed time. One turn is 1024 *
// 768 / 1e6 = 0.786432 Mpx, so 1,000 turns in a second show as about 786.
void Report(benchmark::State& state) {
    state.counters["Mpx/s"] = benchmark::Counter(kPixels / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

struct Target {
    win::HDC dc;
    win::HBITMAP bitmap;
    win::HGDIOBJ old;
    explicit Target(int bpp) {
        dc = win::CreateCompatibleDC(nullptr);
        // With null bits the bitmap's contents are undefined. The WHITENESS fill below gives
        // sources and destinations a known start.
        bitmap = win::CreateBitmap(kWidth, kHeight, 1, win::UINT(bpp), nullptr);
        old = win::SelectObject(dc, bitmap);
        win::PatBlt(dc, 0, 0, kWidth, kHeight, win::WHITENESS);
    }
    // GDI does not delete a bitmap that is still selected into a DC, so the old one goes back in
    // first.
    ~Target() {
        win::SelectObject(dc, old);
        win::DeleteDC(dc);
        win::DeleteObject(bitmap);
    }
};

win::HBRUSH PatternBrush() {
    const uint8_t rows[8] = {0x88, 0x22, 0x88, 0x22, 0x77, 0xDD, 0x77, 0xDD};
    uint8_t bits[16] = {};
    // CreateBitmap takes rows padded to 16 bits, so an 8-pixel row fills the even byte and leaves
    // the odd one as padding: row 1, 0x22, lands in bits[2].
    for (int i = 0; i < 8; ++i) bits[2 * i] = rows[i];
    win::HBITMAP bm = win::CreateBitmap(8, 8, 1, 1, bits);
    win::HBRUSH brush = win::CreatePatternBrush(bm);
    win::DeleteObject(bm);
    return brush;
}

void BM_Memset(benchmark::State& state) {
    std::vector<uint32_t> buffer(size_t(kWidth) * kHeight);
    for (auto _ : state) {
        std::memset(buffer.data(), 0x5A, buffer.size() * 4);
        benchmark::DoNotOptimize(buffer.data());
        benchmark::ClobberMemory();
    }
    Report(state);
}
BENCHMARK(BM_Memset);

void BM_Memcpy(benchmark::State& state) {
    std::vector<uint32_t> a(size_t(kWidth) * kHeight, 1), b(size_t(kWidth) * kHeight);
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), a.size() * 4);
        benchmark::DoNotOptimize(b.data());
        benchmark::ClobberMemory();
    }
    Report(state);
}
BENCHMARK(BM_Memcpy);

// PatBlt with the solid brush (arg 0) or an 8 x 8 pattern brush (arg 1).
void BM_PatBlt(benchmark::State& state, win::DWORD rop, int bpp) {
    Target t(bpp);
    win::HBRUSH brush = state.range(0) ? PatternBrush() : win::CreateSolidBrush(win::RGB(12, 34, 56));
    win::HGDIOBJ old = win::SelectObject(t.dc, brush);
    for (auto _ : state) benchmark::DoNotOptimize(win::PatBlt(t.dc, 0, 0, kWidth, kHeight, rop));
    // The brush must be out of the DC before it is deleted.
    win::SelectObject(t.dc, old);
    win::DeleteObject(brush);
    Report(state);
}
BENCHMARK_CAPTURE(BM_PatBlt, PATCOPY_32, win::PATCOPY, 32)->Arg(0)->Arg(1);
BENCHMARK_CAPTURE(BM_PatBlt, DSTINVERT_32, win::DSTINVERT, 32)->Arg(0);
BENCHMARK_CAPTURE(BM_PatBlt, PATINVERT_32, win::PATINVERT, 32)->Arg(1);
// The rate still counts pixels, but a 1 bpp surface is 98,304 bytes against 3,145,728 at 32 bpp,
// so compare only the 32 bpp rows with memset.
BENCHMARK_CAPTURE(BM_PatBlt, PATCOPY_1, win::PATCOPY, 1)->Arg(0)->Arg(1);

// The brush is selected for every rop, though only PATCOPY and MERGECOPY use it. PATCOPY and
// DSTINVERT ignore the source.
void BM_BitBlt(benchmark::State& state, win::DWORD rop, int srcBpp, int dstBpp) {
    Target src(srcBpp), dst(dstBpp);
    win::HBRUSH brush = PatternBrush();
    win::HGDIOBJ old = win::SelectObject(dst.dc, brush);
    for (auto _ : state) benchmark::DoNotOptimize(win::BitBlt(dst.dc, 0, 0, kWidth, kHeight, src.dc, 0, 0, rop));
    win::SelectObject(dst.dc, old);
    win::DeleteObject(brush);
    Report(state);
}
BENCHMARK_CAPTURE(BM_BitBlt, SRCCOPY_32, win::SRCCOPY, 32, 32);
BENCHMARK_CAPTURE(BM_BitBlt, SRCINVERT_32, win::SRCINVERT, 32, 32);
BENCHMARK_CAPTURE(BM_BitBlt, SRCAND_32, win::SRCAND, 32, 32);
BENCHMARK_CAPTURE(BM_BitBlt, PATCOPY_32, win::PATCOPY, 32, 32);
BENCHMARK_CAPTURE(BM_BitBlt, DSTINVERT_32, win::DSTINVERT, 32, 32);
BENCHMARK_CAPTURE(BM_BitBlt, MERGECOPY_32, win::MERGECOPY, 32, 32);
BENCHMARK_CAPTURE(BM_BitBlt, SRCCOPY_mono_to_32, win::SRCCOPY, 1, 32);
BENCHMARK_CAPTURE(BM_BitBlt, SRCCOPY_1, win::SRCCOPY, 1, 1);

void BM_StretchBlt(benchmark::State& state) {
    // The source is the top left 512 x 384 quarter, doubled both ways. Report counts destination
    // pixels.
    Target src(32), dst(32);
    for (auto _ : state)
        benchmark::DoNotOptimize(win::StretchBlt(dst.dc, 0, 0, kWidth, kHeight, src.dc, 0, 0, kWidth / 2, kHeight / 2,
                                                 win::SRCCOPY));
    Report(state);
}
BENCHMARK(BM_StretchBlt);

}  // namespace

BENCHMARK_MAIN();

// Text output speed: 10,000 runs of about 20 characters per iteration onto a
// 1024 x 768 32-bit surface, in the faces the program uses most. Counters give
// runs per second and megapixels of text cells per second; medians of nine
// repetitions are reported.
#include <benchmark/benchmark.h>

#include <cstring>

#include "platform/gfx/text_out.h"

namespace {

// Times the drawing of short texts into a memory bitmap for several pairings of font, background
// mode and colour depth. Each benchmark is a thin wrapper that hands DrawRuns a Face and a bit
// depth; DrawRuns sets up the DC, measures the texts once before the timing, and then draws the
// same 10,000 runs in every iteration. The measured area feeds the pixel rate, so both loops must
// pick their texts in the same way.
constexpr int kRuns = 10000;
constexpr int kWidth = 1024;
constexpr int kHeight = 768;

const char* const kTexts[] = {
    "on mouseUp put it in", "Card field number 12", "The quick brown fox ",
    "go to next card now.", "answer \"Saved.\" with", "Invoice total: 1,250",
    "repeat with i = 1 to", "Background button 3.", "set the visible of b",
    "Customer address: 41",
};

struct Face {
    const char* name;
    // Negative values follow GDI's rule: the size is then that of the characters, not of the whole
    // cell.
    int height;
    int bkMode;
};

void DrawRuns(benchmark::State& state, const Face& face, int bitsPerPixel) {
    using namespace win;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateBitmap(kWidth, kHeight, 1, static_cast<UINT>(bitsPerPixel), nullptr);
    HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
    HFONT font = CreateFont(face.height, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, face.name);
    HGDIOBJ oldFont = SelectObject(dc, font);
    SetBkMode(dc, face.bkMode);
    SetBkColor(dc, RGB(255, 255, 224));
    SetTextColor(dc, RGB(0, 0, 128));

    // The cell area of one pass, for the pixel rate.
    int64_t cellPixels = 0;
    for (int i = 0; i < kRuns; ++i) {
        const char* text = kTexts[i % std::size(kTexts)];
        SIZE size{};
        GetTextExtentPoint(dc, text, static_cast<int>(std::strlen(text)), &size);
        cellPixels += int64_t{size.cx} * size.cy;
    }
    for (auto _ : state) {
        for (int i = 0; i < kRuns; ++i) {
            const char* text = kTexts[i % std::size(kTexts)];
            // Scatters the runs but leaves 160 pixels to the right and 24 below for the text: x
            // stays under 864 and y under 744. Run 30 lands at 1110 % 864 = 246 and 690.
            int x = (i * 37) % (kWidth - 160);
            int y = (i * 23) % (kHeight - 24);
            TextOut(dc, x, y, text, static_cast<int>(std::strlen(text)));
        }
        benchmark::ClobberMemory();
    }
    // The library multiplies this by the iterations and divides by the time, so 10 ms per pass
    // shows as 1,000,000 runs per second.
    state.counters["runs/s"] =
        benchmark::Counter(static_cast<double>(kRuns), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["Mpx/s"] = benchmark::Counter(static_cast<double>(cellPixels) / 1e6,
                                                 benchmark::Counter::kIsIterationInvariantRate);
    SelectObject(dc, oldFont);
    DeleteObject(font);
    SelectObject(dc, oldBitmap);
    DeleteObject(bitmap);
    DeleteDC(dc);
}

void BM_ArialTransparent32(benchmark::State& s) { DrawRuns(s, {"Arial", -16, win::TRANSPARENT}, 32); }
// Opaque mode also fills the cell behind the glyphs with the background colour, so this pairs with
// the transparent run above to show what the fill costs.
void BM_ArialOpaque32(benchmark::State& s) { DrawRuns(s, {"Arial", -16, win::OPAQUE}, 32); }
void BM_SansSerif8Transparent32(benchmark::State& s) { DrawRuns(s, {"MS Sans Serif", -11, win::TRANSPARENT}, 32); }
void BM_SansSerif8Opaque32(benchmark::State& s) { DrawRuns(s, {"MS Sans Serif", -11, win::OPAQUE}, 32); }
void BM_ArialTransparent1(benchmark::State& s) { DrawRuns(s, {"Arial", -16, win::TRANSPARENT}, 1); }

#define LUMBRA_TEXT_BENCH(fn) \
    BENCHMARK(fn)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true)
LUMBRA_TEXT_BENCH(BM_ArialTransparent32);
LUMBRA_TEXT_BENCH(BM_ArialOpaque32);
LUMBRA_TEXT_BENCH(BM_SansSerif8Transparent32);
LUMBRA_TEXT_BENCH(BM_SansSerif8Opaque32);
LUMBRA_TEXT_BENCH(BM_ArialTransparent1);

}  // namespace

BENCHMARK_MAIN();

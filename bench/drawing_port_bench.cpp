// The test card drawn through a drawing port (realisation, shared brushes,
// the font cache, text with tab stops) beside the platform layer's raw calls
// drawing the same shapes on a DC with objects made for the occasion. Both
// draw into a 32-bit 640 x 480 bitmap; medians of nine repetitions.
#include <benchmark/benchmark.h>

#include "graphics/drawing_port.h"
#include "platform/win/win.h"
#include "tests/support/test_card.h"

namespace {

struct Target {
    win::HDC dc;
    win::HBITMAP bitmap;
    win::HGDIOBJ old;
    Target() {
        dc = win::CreateCompatibleDC(nullptr);
        bitmap = win::CreateBitmap(test_card::kWidth, test_card::kHeight, 1, 32, nullptr);
        old = win::SelectObject(dc, bitmap);
    }
    ~Target() {
        win::SelectObject(dc, old);
        win::DeleteDC(dc);
        win::DeleteObject(bitmap);
    }
};

void TestCardThroughPort(benchmark::State& state) {
    GraphicsInit();
    {
        Target target;
        GraphicsPort* port = NewPaintPort(nullptr, target.dc);
        SelectPort(port);
        for (auto _ : state) {
            test_card::DrawTestCard();
            benchmark::DoNotOptimize(target.dc);
        }
        SelectPort(nullptr);
        DisposePort(port);
    }
    GraphicsTerm();
}

void TestCardRawPrimitives(benchmark::State& state) {
    Target target;
    for (auto _ : state) {
        test_card::DrawTestCardRaw(target.dc);
        benchmark::DoNotOptimize(target.dc);
    }
}

BENCHMARK(TestCardThroughPort)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(TestCardRawPrimitives)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();

// Typing into a 30,000-character styled text: 1,000 characters one at a
// time into its middle, each laid out incrementally (the time per keystroke
// is the median over the 1,000), beside a full layout of the same text.
// Prints the medians and the ratio of a keystroke to a full layout.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/bench_medians.h"
#include "graphics/drawing_port.h"
#include "graphics/port_text.h"
#include "platform/gfx/gdi.h"
#include "text/style_runs.h"
#include "text/text_changes.h"
#include "text/text_display.h"
#include "text/text_edit_record.h"

namespace {

constexpr int kTextLength = 30000;
constexpr int kTyped = 1000;

// A memory port the records measure in, current for the whole run.
struct BenchPort {
    BenchPort() {
        GraphicsInit();
        dc = win::CreateCompatibleDC(nullptr);
        bitmap = win::CreateBitmap(640, 480, 1, 32, nullptr);
        old = win::SelectObject(dc, bitmap);
        port = NewPaintPort(nullptr, dc);
        SelectPort(port);
        SetPortTextStyle(TextStyleRecord{4, 0, 12});
        TextEditInit();
    }
    ~BenchPort() {
        TextEditTerm();
        SelectPort(nullptr);
        DisposePort(port);
        win::SelectObject(dc, old);
        win::DeleteDC(dc);
        win::DeleteObject(bitmap);
        GraphicsTerm();
    }
    win::HDC dc = nullptr;
    win::HBITMAP bitmap = nullptr;
    win::HGDIOBJ old = nullptr;
    GraphicsPort* port = nullptr;
};

// Words with a run of bold every few words and a return every few lines.
TextEditRecord* MakeStyledText() {
    const PortRect box{0, 0, 400, 360};
    TextEditRecord* record = TextEditNewStyled(box, box);
    std::string text;
    const char* words[] = {"alpha", "beta", "gamma", "delta", "epsilon", "zeta", "eta", "theta"};
    for (int i = 0; int(text.size()) < kTextLength; ++i) {
        text += words[i % 8];
        text += (i % 37 == 36) ? '\r' : ' ';
    }
    text.resize(kTextLength);
    TextEditSetText(reinterpret_cast<const uint8_t*>(text.data()), uint16_t(text.size()), record);
    RunStyle bold{};
    bold.face = kFaceBold;
    for (uint16_t at = 0; at + 20 < kTextLength; at = uint16_t(at + 97)) {
        TextEditSetSelection(at, uint16_t(at + 11), record, false);
        TextEditSetStyle(record, kStyleFace, bold, false);
    }
    TextEditRecalcAll(record);
    return record;
}

void BM_TypeOneKey(benchmark::State& state) {
    BenchPort port;
    TextEditRecord* record = MakeStyledText();
    int typed = 0;
    for (auto _ : state) {
        if (typed == kTyped) {
            state.PauseTiming();
            TextEditDispose(record);
            record = MakeStyledText();
            typed = 0;
            state.ResumeTiming();
        }
        if (typed == 0) TextEditSetSelection(kTextLength / 2, kTextLength / 2, record, false);
        TextEditKey(uint8_t(typed % 9 == 8 ? ' ' : 'a' + typed % 26), record);
        ++typed;
    }
    benchmark::DoNotOptimize(record->lineCount);
    TextEditDispose(record);
}

void BM_FullLayout(benchmark::State& state) {
    BenchPort port;
    TextEditRecord* record = MakeStyledText();
    for (auto _ : state) {
        TextEditRecalcAll(record);
        benchmark::DoNotOptimize(record->lineCount);
    }
    TextEditDispose(record);
}

BENCHMARK(BM_TypeOneKey)->Unit(benchmark::kMicrosecond)->Iterations(kTyped)->Repetitions(9);
BENCHMARK(BM_FullLayout)->Unit(benchmark::kMicrosecond)->Repetitions(9);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("BM_TypeOneKey", "BM_FullLayout", "us");
    benchmark::Shutdown();
    return 0;
}

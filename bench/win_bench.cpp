// Window system on the headless backend: posted messages per second
// through PeekMessage and DispatchMessage, a sent message, and the repaint of
// a full-screen frame with 20 overlapping child windows (frames, captions,
// backgrounds).
#include <benchmark/benchmark.h>
#include "platform/win/headless.h"
#include "platform/win/win.h"

using namespace win;

namespace {

// Bumped by the window procedure for each WM_USER, so posted and sent messages leave a visible
// effect.
long g_handled = 0;

// WM_USER is answered before DefWindowProc is reached, so the two message benchmarks time delivery
// and not default handling. Creation, painting and the rest take the default path.
LRESULT CountingProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_USER) {
        ++g_handled;
        return 0;
    }
    return DefWindowProc(h, m, w, l);
}

// Each benchmark makes one as its first local, which puts start-up and shutdown outside the timed
// loop and has the class registered before CreateWindow names it.
struct System {
    System() {
        InitWindowSystemWith("headless", 800, 600);
        WNDCLASS wc{};
        wc.lpfnWndProc = CountingProc;
        wc.lpszClassName = "Counting";
        // A class brush may be a system colour index plus one; the offset keeps colour index 0
        // distinct from a null brush.
        wc.hbrBackground = reinterpret_cast<HBRUSH>(uintptr_t(COLOR_WINDOW + 1));
        RegisterClass(&wc);
    }
    ~System() { ShutdownWindowSystem(); }
};

void BM_PostPeekDispatch(benchmark::State& state) {
    System sys;
    HWND w = CreateWindow("Counting", "", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
    // Drains what creating and showing the window queued, so the first timed round handles its own
    // posts alone.
    PumpMessages();
    const int batch = 64;
    for (auto _ : state) {
        for (int i = 0; i < batch; ++i) PostMessage(w, WM_USER, WPARAM(i), 0);
        MSG m;
        while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
    }
    // One iteration posts and drains 64 messages, so 1000 iterations count as 64000 items.
    state.SetItemsProcessed(state.iterations() * batch);
}
BENCHMARK(BM_PostPeekDispatch);

void BM_SendMessage(benchmark::State& state) {
    System sys;
    HWND w = CreateWindow("Counting", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    for (auto _ : state) benchmark::DoNotOptimize(SendMessage(w, WM_USER, 0, 0));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SendMessage);

void BM_RepaintFrameWith20Children(benchmark::State& state) {
    System sys;
    HWND frame = CreateWindow("Counting", "Frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 800, 600, nullptr, nullptr,
                              nullptr, nullptr);
    // Children are 220 by 160 but stand 140 by 120 apart, so neighbours overlap by 80 across and
    // 40 down. Child 7 is column 2, row 1, at (280, 120).
    for (int i = 0; i < 20; ++i) {
        CreateWindow("Counting", "Child", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CAPTION | WS_THICKFRAME |
                         WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX,
                     (i % 5) * 140, (i / 5) * 120, 220, 160, frame, nullptr, nullptr, nullptr);
    }
    PumpMessages();
    for (auto _ : state) {
        // This call marks the areas without asking for an immediate update; the painting happens
        // in the pump that follows, so both belong in the timed loop.
        RedrawWindow(frame, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
        PumpMessages();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RepaintFrameWith20Children)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

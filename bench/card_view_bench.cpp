// The card view in a card window: a full repaint of a 640 x 480 card with 30
// placeholder parts through the window's offscreen buffer (the peer's paint
// path), beside the card view drawing the same card straight into a memory
// bitmap; and "go next" over a 1,000-card stack (closecard, opencard and the
// new card view each time). Medians of nine repetitions.
#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <random>
#include <string>

#include "bench/bench_medians.h"
#include "graphics/drawing_port.h"
#include "objects/card_object.h"
#include "objects/card_part.h"
#include "objects/class_registration.h"
#include "objects/component_base.h"
#include "objects/persistent_operations.h"
#include "objects/stack_object.h"
#include "platform/win/headless.h"
#include "platform/win/win.h"
#include "script/engine_imports.h"
#include "script/registries.h"
#include "shell/card_navigation.h"
#include "shell/card_view.h"
#include "shell/card_window.h"
#include "shell/class_table.h"
#include "shell/command_handler.h"
#include "shell/default_part_view.h"
#include "shell/window_peer.h"
#include "shell/window_references.h"
#include "stackdb/codec/block_codec.h"
#include "stackdb/keva.h"
#include "stackdb/keva_imports.h"

namespace {

// Times the drawing of one card by two routes, and the stepping through a large stack. Each
// benchmark builds a World, which sets up the window system, the classes and a stack on disk, then
// does its work in the timed loop and leaves the teardown to World's destructor. That teardown
// matters because the library calls a benchmark function anew for each repetition, while much of
// the state is process-wide. The reporter collects the medians as the runs go by, and main prints
// from it once they are over.
win::HWND g_client = nullptr;

// The document area is made while the frame itself is still being created, so g_client is set by
// the time CreateWindow returns the frame and GraphicsInit can be given both. Messages that arrive
// before WM_CREATE go to DefFrameProc with a null client.
win::LRESULT FrameProc(win::HWND window, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
    if (message == win::WM_CREATE) {
        win::CLIENTCREATESTRUCT client{nullptr, 100};
        g_client = win::CreateWindow("MDICLIENT", nullptr, win::WS_CHILD | win::WS_VISIBLE, 0, 0, 0, 0, window,
                                     nullptr, nullptr, &client);
        return 0;
    }
    return win::DefFrameProc(window, g_client, message, wParam, lParam);
}

intptr_t Placeholder_InitClass(ClassRecord* cls) {
    // The text starts with its length: \x0b is 11, the number of letters in placeholder, and the
    // escape ends there because p is no hexadecimal digit.
    SetPersistentClassNames(cls, reinterpret_cast<const unsigned char*>("\x0bplaceholder"), nullptr, nullptr, nullptr);
    ComponentClassDataOf(cls)->viewClass = DefaultPartViewClass;
    return 0;
}

using CreatePartMethod = intptr_t(ClassRecord*, intptr_t, const unsigned char*, int32_t, uint8_t);

// The program's classes, a headless window system with a frame and its
// document area, and a stack in a temporary folder.
struct World {
    std::filesystem::path folder;
    ObjectHandle stack = nullptr;
    ObjectHandle card = nullptr;
    ClassRecord* partClass = nullptr;
    win::HWND frame = nullptr;

    explicit World(int cards) {
        win::InitWindowSystemWith("headless", 1024, 768);
        win::WNDCLASS frameClass{};
        frameClass.lpfnWndProc = FrameProc;
        frameClass.lpszClassName = "BenchFrame";
        win::RegisterClass(&frameClass);
        frame = win::CreateWindow("BenchFrame", "Frame", win::WS_OVERLAPPEDWINDOW | win::WS_VISIBLE, 0, 0, 1024, 768,
                                  nullptr, nullptr, nullptr, nullptr);
        GraphicsInit(frame, g_client);
        SetPeerFrame(frame, g_client);
        RegisterBuiltinClasses();
        KevaImportTable imports = KevaImports();
        FillScriptEngineImports(&imports);
        imports.compressBlock = &CompressBlock;
        imports.expandBlock = &ExpandBlock;
        _GTN_SETKEVAIMPORTS(&imports);
        InstallWindowReferences();
        MethodBinding overrides[] = {Bind<&Placeholder_InitClass>(kSelInitClass)};
        partClass = _GTN_NEWCLASS2(ClassIdOf("bPlh"), CardPartClass, kComponentClassDataSize, 0, 1, sizeof(CardPart),
                                   0, nullptr, overrides);
        Placeholder_InitClass(partClass);
        std::random_device seed;
        // In memory where there is such a folder: the saves that every
        // message's end makes are timed by the disk otherwise.
        const std::filesystem::path base =
            std::filesystem::is_directory("/dev/shm") ? std::filesystem::path("/dev/shm") : std::filesystem::temp_directory_path();
        folder = base / ("card-view-bench-" + std::to_string(seed()));
        std::filesystem::create_directories(folder);
        const std::string path = (folder / "BENCH.STA").string();
        unsigned char counted[256];
        counted[0] = uint8_t(path.size());
        std::memcpy(counted + 1, path.data(), path.size());
        // The create call answers a card, not the stack, so the stack is read from the card's
        // owner field and then retained, since the destructor releases both.
        card = reinterpret_cast<ObjectHandle>(SendClass<CreateStackRootMethod>(StackClass, kSelCreateStack, 0u, counted));
        stack = static_cast<Card*>(card)->base.owner;
        Retain(stack);
        // PortRect runs top, left, bottom, right, so this is 640 wide and 480 high.
        const PortRect size{0, 0, 480, 640};
        ObjectHandle background = reinterpret_cast<ObjectHandle>(Send<intptr_t()>(card, kSelGetBkgndObject));
        Send<SetRectangleMethod>(background, kSelSetRectangle, &size);
        // Counts from 1 because the new stack already has its first card: World(1) adds none here
        // and World(1000) adds 999, all on the same background.
        for (int i = 1; i < cards; ++i) {
            ObjectHandle more = reinterpret_cast<ObjectHandle>(Send<CreateSubObjectMethod>(
                stack, kSelCreateSubObject, CardClass, reinterpret_cast<intptr_t>(background),
                static_cast<const unsigned char*>(nullptr), int32_t(-1)));
            Release(more);
        }
        Release(background);
        _GTN_SAVESTACK(stack, 0, 0);
    }
    void AddParts(int n) {
        for (int i = 0; i < n; ++i) {
            auto part = reinterpret_cast<ObjectHandle>(Send<CreatePartMethod>(
                card, kSelCreateSubObject, partClass, intptr_t(0), static_cast<const unsigned char*>(nullptr),
                int32_t(-1), uint8_t(0)));
            // Six parts to a row, 100 pixels apart across and 90 down. Part 29, the last of 30,
            // falls in column 5 and row 4, so x = 510 and y = 370; at 90 x 80 it ends at 600, 450,
            // inside the card.
            const int16_t x = int16_t(10 + (i % 6) * 100), y = int16_t(10 + (i / 6) * 90);
            const PortRect rect{y, x, int16_t(y + 80), int16_t(x + 90)};
            Send<InfoSetRectMethod>(part, kSelSetRectangle, &rect);
            Release(part);
        }
    }
    // The order matters: windows and navigation go first, while the card and stack still exist,
    // then the card before its stack, and the window system only after the graphics. The folder
    // goes last, when the database has been shut down, and the error code overload keeps a failed
    // removal from throwing out of a destructor.
    ~World() {
        CloseWindows(kScopeAll);
        ResetNavigation();
        SendClass<OperationMethod>(CommandHandlerClass, kSelReleaseAllHandlers);
        Release(card);
        _GTN_CACHEREMOVESTACKCARDS(stack);
        Release(stack);
        _GTN_TERMSTACKDATABASE();
        ShutdownScriptEngine();
        FreeAllClasses();
        ForgetBuiltinClasses();
        GraphicsTerm();
        SetPeerFrame(nullptr, nullptr);
        win::ShutdownWindowSystem();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
};

void CardWindowRepaint(benchmark::State& state) {
    World world(1);
    world.AddParts(30);
    GoToCard(world.card, kOpenRecordHistory | kOpenSendMessages);
    ObjectHandle window = FindFrontCardWindow();
    AsWindowHandler(window)->bufferedDraw = 1;
    // Handles the messages left over from opening the window now, so that they do not fall into
    // the timed loop.
    win::PumpMessages();
    for (auto _ : state) {
        Send<WindowRectMethod>(window, kSelRedraw, static_cast<const PortRect*>(nullptr));
        benchmark::DoNotOptimize(window);
    }
    Release(window);
}

void CardViewDrawIntoBitmap(benchmark::State& state) {
    World world(1);
    world.AddParts(30);
    auto view = reinterpret_cast<ObjectHandle>(SendClass<ClassOperationMethod>(CardViewClass, kSelNew));
    Send<SetModelMethod>(view, kSelSetModel, world.card);
    win::HDC dc = win::CreateCompatibleDC(nullptr);
    win::HBITMAP bitmap = win::CreateBitmap(640, 480, 1, 32, nullptr);
    win::HGDIOBJ old = win::SelectObject(dc, bitmap);
    const win::HDC before = SetCurrentPortDC(dc);
    const PortRect all{0, 0, 480, 640};
    for (auto _ : state) {
        Send<CardViewDrawMethod>(view, kSelDraw, &all);
        benchmark::DoNotOptimize(dc);
    }
    SetCurrentPortDC(before);
    // GDI does not delete a bitmap that is still selected into a DC, so the old object goes back
    // in first.
    win::SelectObject(dc, old);
    win::DeleteObject(bitmap);
    win::DeleteDC(dc);
    Send<SetModelMethod>(view, kSelSetModel, static_cast<ObjectHandle>(nullptr));
    Release(view);
}

void GoNextOverAThousandCards(benchmark::State& state) {
    World world(1000);
    GoToCard(world.card, kOpenRecordHistory | kOpenSendMessages);
    for (auto _ : state) {
        GoToRelativeCard(5, false, kOpenRecordHistory | kOpenSendMessages | kOpenCloseOld);
        benchmark::DoNotOptimize(world.stack);
    }
}

BENCHMARK(CardWindowRepaint)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(CardViewDrawIntoBitmap)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(GoNextOverAThousandCards)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The unit text has to match the Unit setting of both benchmarks, since Median returns the
    // time in that unit. A ratio of 2.00 means that the window repaint takes twice as long as the
    // direct draw.
    reporter.PrintRatio("CardWindowRepaint", "CardViewDrawIntoBitmap", "ms");
    // Printed even when a filter left the benchmark out; Median then gives 0 and the line shows
    // 0.0.
    std::printf("GoNextOverAThousandCards: %.1f us per go next\n", reporter.Median("GoNextOverAThousandCards"));
    benchmark::Shutdown();
    return 0;
}

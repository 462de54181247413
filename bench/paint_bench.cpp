// Painting: a brush stroke of 200 points on the canvas of a 640 x 480 card
// shown in a card window at scale 1 and at scale 4 (the stroke and the
// window's repaint of what it changed), and the canvas drawn with its mask
// into a window port beside the same picture copied plainly (no mask).
// Medians of nine repetitions.
#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <random>
#include <string>

#include "bench/bench_medians.h"
#include "graphics/color_model.h"
#include "graphics/drawing_port.h"
#include "graphics/shapes.h"
#include "objects/card_object.h"
#include "objects/persistent_operations.h"
#include "objects/stack_object.h"
#include "parts/bitmap_view.h"
#include "parts/paint_object.h"
#include "parts/paint_tools.h"
#include "platform/win/headless.h"
#include "platform/win/win.h"
#include "script/engine_imports.h"
#include "script/registries.h"
#include "shell/card_navigation.h"
#include "shell/card_view.h"
#include "shell/card_window.h"
#include "shell/class_table.h"
#include "shell/command_handler.h"
#include "shell/undo_manager.h"
#include "shell/window_peer.h"
#include "shell/window_references.h"
#include "stackdb/codec/block_codec.h"
#include "stackdb/keva.h"
#include "stackdb/keva_imports.h"

namespace {

// Set while the frame is being created, so it is ready as soon as CreateWindow returns in World.
win::HWND g_client = nullptr;

// WM_CREATE arrives while the frame's CreateWindow is still running, and the client window is made
// there as its child. Returning 0 lets the creation go on. Messages that come earlier reach
// DefFrameProc with a null client.
win::LRESULT FrameProc(win::HWND window, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
    if (message == win::WM_CREATE) {
        win::CLIENTCREATESTRUCT client{nullptr, 100};
        g_client = win::CreateWindow("MDICLIENT", nullptr, win::WS_CHILD | win::WS_VISIBLE, 0, 0, 0, 0, window,
                                     nullptr, nullptr, &client);
        return 0;
    }
    return win::DefFrameProc(window, g_client, message, wParam, lParam);
}

using CreatePartMethod = intptr_t(ClassRecord*, intptr_t, const unsigned char*, int32_t, uint8_t);

// The program's classes, a headless window system with a frame, and a stack
// in memory whose 640 x 480 card holds a canvas with a picture and a mask.
struct World {
    std::filesystem::path folder;
    ObjectHandle stack = nullptr;
    ObjectHandle card = nullptr;
    ObjectHandle canvas = nullptr;
    win::HWND frame = nullptr;

    World() {
        win::InitWindowSystemWith("headless", 1024, 768);
        win::WNDCLASS frameClass{};
        frameClass.lpfnWndProc = FrameProc;
        frameClass.lpszClassName = "PaintBenchFrame";
        win::RegisterClass(&frameClass);
        frame = win::CreateWindow("PaintBenchFrame", "Frame", win::WS_OVERLAPPEDWINDOW | win::WS_VISIBLE, 0, 0, 1024,
                                  768, nullptr, nullptr, nullptr, nullptr);
        // Needs both windows, so it follows the frame's creation, which also fills in g_client.
        GraphicsInit(frame, g_client);
        SetPeerFrame(frame, g_client);
        RegisterBuiltinClasses();
        KevaImportTable imports = KevaImports();
        FillScriptEngineImports(&imports);
        // Set after the two calls that fill the table, so these codec functions stand whatever
        // those calls put in the entries.
        imports.compressBlock = &CompressBlock;
        imports.expandBlock = &ExpandBlock;
        _GTN_SETKEVAIMPORTS(&imports);
        InstallWindowReferences();
        std::random_device seed;
        // On Linux /dev/shm is a file system in memory, which keeps the disk out of the
        // measurements. Elsewhere the ordinary temporary folder serves.
        const std::filesystem::path base = std::filesystem::is_directory("/dev/shm")
                                               ? std::filesystem::path("/dev/shm")
                                               : std::filesystem::temp_directory_path();
        folder = base / ("paint-bench-" + std::to_string(seed()));
        std::filesystem::create_directories(folder);
        const std::string path = (folder / "PAINT.STA").string();
        unsigned char counted[256];
        // A length byte and then the path without a terminator, so the path may be at most 255
        // bytes long.
        counted[0] = uint8_t(path.size());
        std::memcpy(counted + 1, path.data(), path.size());
        card = reinterpret_cast<ObjectHandle>(SendClass<CreateStackRootMethod>(StackClass, kSelCreateStack, 0u, counted));
        // Creating the stack hands back a card, and the stack is reached through its owner. It is
        // retained because World keeps its own reference, which the destructor releases.
        stack = static_cast<Card*>(card)->base.owner;
        Retain(stack);
        // The order is top, left, bottom, right: 480 high and 640 wide.
        const PortRect size{0, 0, 480, 640};
        ObjectHandle background = reinterpret_cast<ObjectHandle>(Send<intptr_t()>(card, kSelGetBkgndObject));
        Send<SetRectangleMethod>(background, kSelSetRectangle, &size);
        Release(background);
        canvas = reinterpret_cast<ObjectHandle>(Send<CreatePartMethod>(
            card, kSelCreateSubObject, CanvasClass, intptr_t(0), static_cast<const unsigned char*>(nullptr),
            int32_t(-1), uint8_t(0)));
        // Stripes of picture over two thirds of the card, opaque where painted.
        for (PixelBufferObject* image : {PartPicture(canvas), PartMask(canvas)}) {
            SetPort(&image->buffer);
            SetPortNormalColors();
            // Draws 60 stripes, each 4 rows high with 4 rows between them, over 430 of the 640
            // columns. Picture and mask get the same stripes, so the rows between them stay
            // transparent.
            for (int16_t y = 0; y < 480; y += 8) DrawRectPaint(PortRect{y, 0, int16_t(y + 4), 430});
            ResetPort();
        }
        _GTN_SAVESTACK(stack, 0, 0);
    }
    // Takes things down from the users to what they use: undo, windows, navigation and handlers
    // first, then the object handles, the database, the classes and at last the window system. The
    // stack's cached cards are dropped while its handle is still held.
    ~World() {
        DiscardCurrentUndo();
        CloseWindows(kScopeAll);
        ResetNavigation();
        SendClass<OperationMethod>(CommandHandlerClass, kSelReleaseAllHandlers);
        Release(canvas);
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
        // With an error code remove_all reports a failure without throwing, and an exception
        // leaving a destructor would end the program.
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    // Returns a borrowed pointer: the reference that came with it is released at once. The view
    // lasts only while something else holds it, such as the open window or the card view, and
    // callers must not release it.
    BitmapObjectView* CanvasView() {
        auto* view = reinterpret_cast<ObjectHandle>(Send<intptr_t(uint8_t)>(canvas, kSelGetAView, uint8_t(0)));
        Release(view);
        return static_cast<BitmapObjectView*>(view);
    }
};

// 200 points: down, 198 steps along a zigzag, up; then the window paints.
void BrushStroke(benchmark::State& state) {
    // The library may call this function several times, for its repetitions and to settle the
    // iteration count, so World has to be able to set up and take down everything repeatedly in
    // one process.
    World world;
    GoToCard(world.card, kOpenRecordHistory | kOpenSendMessages);
    ObjectHandle window = FindFrontCardWindow();
    Send<intptr_t(int16_t)>(window, SelectorOf("SetScale"), int16_t(state.range(0)));
    // Handles what opening and scaling the window left waiting, so the first timed stroke does not
    // pay for it.
    win::PumpMessages();
    BitmapObjectView* view = world.CanvasView();
    Send<intptr_t(int16_t)>(view, kSelSetPaintTool, int16_t(kToolBrush));
    for (auto _ : state) {
        Send<MouseMethod>(view, kSelMouseDown, PortPoint{100, 20}, uint32_t(1) << 16);
        for (int i = 1; i < 199; ++i) {
            // Points are vertical, then horizontal. The stroke moves 3 to the right each step,
            // while the vertical goes from 100 up to 157 in steps of 3 and drops back to 100 at
            // every 20th. The last step, i = 198, is at (154, 614), and the button comes up at
            // horizontal 20 + 199 * 3 = 617.
            const PortPoint p{int16_t(100 + (i % 20) * 3), int16_t(20 + i * 3)};
            Send<MouseMethod>(view, kSelMouseStillDown, p, 0u);
        }
        Send<MouseMethod>(view, kSelMouseUp, PortPoint{160, 617}, 0u);
        // Inside the loop, so the window's repaint counts as part of the stroke.
        win::PumpMessages();
        benchmark::DoNotOptimize(view);
    }
    Release(window);
}

// The canvas view's Draw into a port on the frame window, mask first.
void DrawCanvasWithMask(benchmark::State& state) {
    World world;
    auto cardView = reinterpret_cast<ObjectHandle>(SendClass<ClassOperationMethod>(CardViewClass, kSelNew));
    // The card view gets its card before the canvas is asked for a view; no window is opened for
    // it.
    Send<SetModelMethod>(cardView, kSelSetModel, world.card);
    BitmapObjectView* view = world.CanvasView();
    GraphicsPort* port = NewWindowPort(world.frame);
    GraphicsPort* before = ExchangePort(port);
    for (auto _ : state) {
        Send<intptr_t()>(view, kSelDraw);
        benchmark::DoNotOptimize(port);
    }
    // The earlier port goes back before this one is disposed, so the current port is never a
    // disposed one.
    ExchangePort(before);
    DisposePort(port);
    // Detaches the view from the card while World still holds the card; World's destructor runs
    // only after this function's last line.
    Send<SetModelMethod>(cardView, kSelSetModel, static_cast<ObjectHandle>(nullptr));
    Release(cardView);
}

// The peer: the same picture copied into the same port without its mask.
void CopyCanvasPicture(benchmark::State& state) {
    World world;
    PixelBufferObject* picture = PartPicture(world.canvas);
    GraphicsPort* port = NewWindowPort(world.frame);
    GraphicsPort* before = ExchangePort(port);
    const PortRect all{0, 0, 480, 640};
    for (auto _ : state) {
        SetPortNormalColors();
        // Source and destination are the same rectangle, so nothing is scaled.
        Copy(&picture->buffer, all, all, 0);
        benchmark::DoNotOptimize(port);
    }
    ExchangePort(before);
    DisposePort(port);
}

// The argument is the window's scale. Only the aggregates of the nine repetitions are reported.
BENCHMARK(BrushStroke)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(DrawCanvasWithMask)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(CopyCanvasPicture)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The ratios need finished results, so they follow the run. The first sets scale 4 beside
    // scale 1, and the second shows what the mask adds to a plain copy.
    reporter.PrintRatio("BrushStroke4", "BrushStroke1", "ms");
    reporter.PrintRatio("DrawCanvasWithMask", "CopyCanvasPicture", "ms");
    benchmark::Shutdown();
    return 0;
}

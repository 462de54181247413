// Card-sized pictures: decoding a 640 x 480 one-bit picture from the
// HyperCard encoding and from packed rows into a buffer's rows, and copying
// a 640 x 480 pixel buffer to a window port, beside memcpy of the bytes each
// one writes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "graphics/color_model.h"
#include "graphics/drawing_port.h"
#include "graphics/hypercard_bitmap.h"
#include "graphics/packed_rows.h"
#include "graphics/pixel_buffers.h"
#include "graphics/shapes.h"
#include "platform/win/win.h"

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr int kRowBytes = kWidth / 8;

// A card picture: white margins, outlined boxes, a patterned band, text-like
// speckle and repeated rows, as card pictures have.
std::vector<uint8_t> CardRows() {
    std::vector<uint8_t> rows(size_t(kRowBytes) * kHeight, 0);
    std::mt19937 rng(42);
    for (int y = 40; y < 440; ++y) {
        uint8_t* r = rows.data() + size_t(y) * kRowBytes;
        if (y == 40 || y == 439) std::memset(r + 5, 0xFF, 70);
        r[5] |= 0x80, r[74] |= 0x01;
        if (y >= 100 && y < 160) for (int i = 8; i < 72; ++i) r[i] = (y & 1) ? 0xAA : 0x55;
        if (y >= 200 && y < 380 && (y % 12) < 8)
            for (int i = 10; i < 60; ++i) r[i] = uint8_t(rng() & rng());
    }
    return rows;
}

// The card picture in the HyperCard encoding: raw rows where there is
// content, white rows and repeats of the row above elsewhere.
std::vector<uint8_t> EncodeHyperCard(const std::vector<uint8_t>& rows) {
    std::vector<uint8_t> out;
    for (int y = 0; y < kHeight; ++y) {
        const uint8_t* r = rows.data() + size_t(y) * kRowBytes;
        bool blank = true;
        for (int i = 0; i < kRowBytes; ++i) blank &= r[i] == 0;
        if (blank) {
            out.push_back(0x81);
        } else if (y > 0 && std::memcmp(r, r - kRowBytes, kRowBytes) == 0) {
            out.push_back(0x85);
        } else {
            // Decoder 1 data codes: runs of zero bytes, then up to 7 data bytes.
            int i = 0;
            while (i < kRowBytes) {
                int zeros = 0;
                while (i + zeros < kRowBytes && r[i + zeros] == 0 && zeros < 15) ++zeros;
                int data = 0;
                while (i + zeros + data < kRowBytes && data < 7 && r[i + zeros + data] != 0) ++data;
                out.push_back(uint8_t(data << 4 | zeros));
                for (int k = 0; k < data; ++k) out.push_back(r[i + zeros + k]);
                i += zeros + data;
            }
        }
    }
    return out;
}

void Report(benchmark::State& state, double bytes) {
    state.SetBytesProcessed(int64_t(state.iterations() * bytes));
}

void BM_DecodeHyperCardCard(benchmark::State& state) {
    const std::vector<uint8_t> stream = EncodeHyperCard(CardRows());
    std::vector<uint8_t> out(size_t(kRowBytes) * kHeight);
    for (auto _ : state) {
        std::memset(out.data(), 0, out.size());
        DecodeHyperCardBitmap(stream.data(), uint32_t(stream.size()), kRowBytes, out.data(), kRowBytes,
                              uint32_t(out.size()), kHeight, HyperCardClip{0, 0, kWidth});
        benchmark::DoNotOptimize(out.data());
    }
    Report(state, double(out.size()));
}
BENCHMARK(BM_DecodeHyperCardCard);

void BM_UnpackPackedCard(benchmark::State& state) {
    std::vector<uint8_t> rows = CardRows();
    std::vector<uint8_t> stream(PackedRowsBound(kRowBytes, kHeight));
    PortRect rect{0, 0, kHeight, kWidth};
    stream.resize(PackPixelRows(rows.data(), stream.data(), kRowBytes, 1, &rect));
    const int left = rect.left / 32 * 32, right = (rect.right + 31) / 32 * 32;
    std::vector<uint8_t> out(size_t(kRowBytes) * kHeight);
    const PixelRowTarget target{out.data(), kRowBytes, 0, 0, kHeight, 1};
    for (auto _ : state) {
        std::memset(out.data(), 0, out.size());
        UnpackPixelRows(stream.data(), uint32_t(stream.size()), (right - left) / 8, RectHeight(rect), 1, rect.top,
                        left, target, 0, nullptr);
        benchmark::DoNotOptimize(out.data());
    }
    Report(state, double(out.size()));
}
BENCHMARK(BM_UnpackPackedCard);

void BM_MemcpyCardRows(benchmark::State& state) {
    const std::vector<uint8_t> rows = CardRows();
    std::vector<uint8_t> out(rows.size());
    for (auto _ : state) {
        std::memset(out.data(), 0, out.size());
        std::memcpy(out.data(), rows.data(), rows.size());
        benchmark::DoNotOptimize(out.data());
    }
    Report(state, double(out.size()));
}
BENCHMARK(BM_MemcpyCardRows);

// A window of the card's size and a port on it; a one-bit buffer painted
// with the card picture's boxes.
class CardWindow {
public:
    CardWindow() {
        win::InitWindowSystem(kWidth + 40, kHeight + 60);
        GraphicsInit();
        StartPixelBuffers();
        win::WNDCLASS wc{};
        wc.lpfnWndProc = win::DefWindowProc;
        wc.lpszClassName = "BenchCard";
        win::RegisterClass(&wc);
        window = win::CreateWindow("BenchCard", "", win::WS_POPUP | win::WS_VISIBLE, 0, 0, kWidth, kHeight, nullptr,
                                   nullptr, nullptr, nullptr);
        port = NewWindowPort(window);
        buffer = NewPixelBuffer();
        const PortRect all{0, 0, kHeight, kWidth};
        SetRectangle(buffer, &all, 0);
        SetPort(buffer);
        DrawRectFill(PortRect{40, 40, 440, 600}, StandardPattern(GrayPattern));
        DrawRectFill(PortRect{100, 64, 160, 576}, StandardPattern(BlackPattern));
        ResetPort();
        SelectPort(port);
    }
    ~CardWindow() {
        FreePixelBuffer(buffer);
        SelectPort(nullptr);
        DisposePort(port);
        StopPixelBuffers();
        GraphicsTerm();
        win::ShutdownWindowSystem();
    }
    win::HWND window = nullptr;
    GraphicsPort* port = nullptr;
    PixelBuffer* buffer = nullptr;
};

void BM_CopyBufferToWindowPort(benchmark::State& state) {
    CardWindow card;
    const PortRect all{0, 0, kHeight, kWidth};
    for (auto _ : state) Copy(card.buffer, all, all, 0);
    // The window's surface takes four bytes a pixel.
    Report(state, double(kWidth) * kHeight * 4);
}
BENCHMARK(BM_CopyBufferToWindowPort);

void BM_MemcpyWindowBytes(benchmark::State& state) {
    std::vector<uint32_t> from(size_t(kWidth) * kHeight, 0x00FFFFFF), to(from.size());
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size() * 4);
        benchmark::DoNotOptimize(to.data());
    }
    Report(state, double(kWidth) * kHeight * 4);
}
BENCHMARK(BM_MemcpyWindowBytes);

}  // namespace

BENCHMARK_MAIN();

// Fuzz target of the packed pixel rows. The first byte chooses what to do:
//   bit 0 clear: the next bytes give the packed row length (byte 1 × 4),
//                the row count (byte 2), the bits per pixel (bits 1-2 of
//                byte 0) and a target offset (byte 3); the rest is a stream
//                that is checked and, when accepted, unpacked into a target
//                of exactly its size, also as one-bit rows into 8 bits;
//   bit 0 set:   the rest is a picture (row length from byte 1) that is
//                packed, checked, unpacked and compared, and packed again in
//                place ahead of its own rows.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "graphics/packed_rows.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

const int kBits[4] = {1, 8, 4, 4};

void UnpackArbitrary(const uint8_t* data, size_t size) {
    if (size < 4) return;
    int mode = (data[0] >> 1) & 3, bits = kBits[mode];
    int32_t rowBytes = 4 * int32_t(data[1]);
    int32_t rows = data[2];
    int32_t top = data[3] % 8;
    const uint8_t* stream = data + 4;
    uint32_t streamSize = uint32_t(size - 4);
    std::vector<uint8_t> copy(stream, stream + streamSize);   // exactly sized for the sanitizer
    bool valid = CheckPackedRows(copy.data(), rowBytes, rows, streamSize);
    if (!valid || rowBytes == 0) return;
    size_t targetSize = size_t(rowBytes) * size_t(rows);
    auto* target = static_cast<uint8_t*>(std::malloc(targetSize ? targetSize : 1));
    std::memset(target, 0, targetSize);
    PixelRowTarget t{target, rowBytes, top, 0, rows, bits};
    Check(UnpackPixelRows(copy.data(), streamSize, rowBytes, rows, bits, 0, 0, t, mode * 5, nullptr));
    std::free(target);
    if (bits == 1) {
        size_t wide = targetSize * 8;
        auto* eight = static_cast<uint8_t*>(std::malloc(wide ? wide : 1));
        PixelRowTarget e{eight, rowBytes * 8, 0, 5, rows, 8};
        Check(UnpackPixelRows(copy.data(), streamSize, rowBytes, rows, 1, 0, 0, e, 1, nullptr));
        std::free(eight);
    }
}

void RoundTrip(const uint8_t* data, size_t size) {
    if (size < 3) return;
    int mode = (data[0] >> 1) & 3, bits = kBits[mode];
    int32_t rowBytes = 8 * (1 + data[1] % 32);
    size_t rows = (size - 2) / size_t(rowBytes);
    if (rows == 0 || rows > 200) return;
    std::vector<uint8_t> picture(data + 2, data + 2 + rows * size_t(rowBytes));
    // Sparse bytes pack better: keep only bytes whose position the seed bits allow.
    for (size_t i = 0; i < picture.size(); ++i)
        if ((picture[i] & 0x07) != 0) picture[i] = 0;
    PortRect rect{0, 0, int16_t(rows), int16_t(rowBytes * 8 / bits)};
    std::vector<uint8_t> stream(PackedRowsBound(rowBytes, int32_t(rows)));
    uint32_t packed = PackPixelRows(picture.data(), stream.data(), int16_t(rowBytes), bits, &rect);
    if (packed == 0) {
        for (uint8_t b : picture) Check(b == 0);
        return;
    }
    Check(packed % 4 == 0 && packed <= stream.size());
    int align = PackedModeAlignment(mode);
    int32_t left = rect.left / align * align, right = (rect.right + align - 1) / align * align;
    int32_t packedBytes = (right - left) * bits / 8;
    Check(CheckPackedRows(stream.data(), packedBytes, RectHeight(rect), packed));
    Check(!CheckPackedRows(stream.data(), packedBytes, RectHeight(rect) + 1, packed));
    std::vector<uint8_t> back(picture.size(), 0);
    PixelRowTarget t{back.data(), rowBytes, 0, 0, int32_t(rows), bits};
    Check(UnpackPixelRows(stream.data(), packed, packedBytes, RectHeight(rect), bits, rect.top, left, t,
                          mode * 5, nullptr));
    Check(back == picture);
    // In place, ahead of the rows.
    uint32_t gap = PackedRowsGap(rowBytes, int32_t(rows));
    std::vector<uint8_t> block(gap + picture.size());
    std::memcpy(block.data() + gap, picture.data(), picture.size());
    PortRect again{0, 0, int16_t(rows), int16_t(rowBytes * 8 / bits)};
    Check(PackPixelRows(block.data() + gap, block.data(), int16_t(rowBytes), bits, &again) == packed);
    Check(std::memcmp(block.data(), stream.data(), packed) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    if (data[0] & 1) RoundTrip(data, size);
    else UnpackArbitrary(data, size);
    return 0;
}

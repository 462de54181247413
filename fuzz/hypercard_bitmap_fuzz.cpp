// Fuzz target of the HyperCard bitmap decoder. Bytes 0-1 give the row
// bytes (byte 0 × 4, at least 4), byte 2 the row count, byte 3 the rows to
// skip, byte 4 the start word and byte 5 the width in longs; the rest is
// the encoded picture. The input and the destination are allocated exactly,
// so that the sanitizer sees any read or write past them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "graphics/hypercard_bitmap.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 6) return 0;
    int16_t rowBytes = int16_t(4 * (1 + data[0] % 32) + (data[1] & 3));
    int16_t rows = data[2];
    HyperCardClip clip{int16_t(data[3] % 16), int16_t(data[4] % 40), int16_t(32 * (data[5] % 40))};
    size_t n = size - 6;
    auto* in = static_cast<uint8_t*>(std::malloc(n ? n : 1));
    std::memcpy(in, data + 6, n);
    size_t outSize = size_t(rowBytes) * size_t(rows);
    auto* out = static_cast<uint8_t*>(std::calloc(outSize ? outSize : 1, 1));
    int32_t done = DecodeHyperCardBitmap(in, uint32_t(n), rowBytes, out, rowBytes, uint32_t(outSize), rows, clip);
    if (done < 0 || done > rows) std::abort();
    std::free(out);
    std::free(in);
    return 0;
}

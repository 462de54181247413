// Fuzz target of the block codec. The first byte chooses what to do:
//   bit 0 clear: expand the rest as a stream of method (bit 1), into a target
//                whose size the next two bytes give, placed on its own or in
//                the tail of the target as the stack database does;
//   bit 0 set:   compress the rest by method (bit 1), expand it back and
//                demand the same bytes, and demand that every cut of the
//                stream fails.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "stackdb/codec/block_codec.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

void ExpandArbitrary(uint16_t method, bool inPlace, const uint8_t* data, size_t size) {
    if (size < 2) return;
    size_t expandedSize = size_t(data[0]) | size_t(data[1]) << 8;
    const uint8_t* stream = data + 2;
    size_t streamSize = size - 2;

    size_t count = 0;
    int32_t code;
    std::vector<uint8_t> target;
    if (inPlace) {
        // The stream in the tail of the area, the target its whole front.
        target.assign(expandedSize + streamSize, 0xA5);
        uint8_t* tail = target.data() + expandedSize;
        if (streamSize > 0) std::memcpy(tail, stream, streamSize);
        code = ExpandBlock(tail, streamSize, target.data(), expandedSize + streamSize, method, &count);
        Check(count <= expandedSize + streamSize);
    } else {
        // Exactly sized, so that the address sanitizer sees any stray write.
        auto* exact = static_cast<uint8_t*>(std::malloc(expandedSize == 0 ? 1 : expandedSize));
        code = ExpandBlock(stream, streamSize, exact, expandedSize, method, &count);
        Check(count <= expandedSize);
        if (code == kCodecOk) {
            Check(count == expandedSize);
            // What expands must compress and expand to the same bytes again.
            Handle packed = CompressBlock(exact, count, method);
            Check(packed != nullptr);
            std::vector<uint8_t> again(count);
            size_t againCount = 0;
            Check(ExpandBlock(static_cast<const uint8_t*>(HandleData(packed)), GetHandleSize(packed),
                              again.data(), count, method, &againCount) == kCodecOk);
            Check(againCount == count && (count == 0 || std::memcmp(again.data(), exact, count) == 0));
            FreeHandle(packed);
        }
        std::free(exact);
    }
    Check(code >= kCodecOk && code <= kCodecDamaged);

    if (streamSize > 0 && streamSize <= 4096) {
        Handle h = AllocHandle(uint32_t(streamSize));
        std::memcpy(HandleData(h), stream, streamSize);
        Handle expanded = ExpandHandle(h, method);
        FreeHandle(expanded);
        FreeHandle(h);
    }
}

void RoundTrip(uint16_t method, const uint8_t* data, size_t size) {
    Handle packed = CompressBlock(data, size, method);
    Check(packed != nullptr);
    const auto* stream = static_cast<const uint8_t*>(HandleData(packed));
    size_t streamSize = GetHandleSize(packed);
    Check(streamSize <= CompressBound(size, method));

    auto* out = static_cast<uint8_t*>(std::malloc(size == 0 ? 1 : size));
    size_t count = 0;
    Check(ExpandBlock(stream, streamSize, out, size, method, &count) == kCodecOk);
    Check(count == size && (size == 0 || std::memcmp(out, data, size) == 0));

    // A stream cut anywhere loses part of its end code.
    size_t cut = size > 0 ? size_t(data[size / 2]) % streamSize : 0;
    {
        std::vector<uint8_t> shortStream(stream, stream + cut);
        Check(ExpandBlock(shortStream.data(), cut, out, size, method, &count) == kCodecInputEnded);
    }

    // The caller-buffer form gives the same bytes, and fails cleanly one short.
    std::vector<uint8_t> buffer(streamSize);
    size_t written = 0;
    Check(CompressBlockInto(data, size, buffer.data(), buffer.size(), method, &written) == kCodecOk);
    Check(written == streamSize && std::memcmp(buffer.data(), stream, streamSize) == 0);
    Check(CompressBlockInto(data, size, buffer.data(), streamSize - 1, method, &written) == kCodecOutputFull);

    std::free(out);
    FreeHandle(packed);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    uint8_t control = data[0];
    uint16_t method = (control & 2) != 0 ? kCodecMethodLzss : kCodecMethodHuffman;
    if ((control & 1) == 0) {
        ExpandArbitrary(method, (control & 4) != 0, data + 1, size - 1);
    } else {
        RoundTrip(method, data + 1, size - 1);
    }
    return 0;
}

// Fuzz target of icon and cursor files and the icon images they hold. The
// first byte is the image index; the rest is the file, read from memory.
// An image that reads is split into its colour part and mask, and the
// first 128 bytes of the file make a one-bit icon whose mask is computed.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "graphics/icon_files.h"
#include "platform/util/errors.h"
#include "platform/util/owned_memory.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    std::vector<uint8_t> file(data + 1, data + size);
    MemorySource source(file.data(), uint32_t(file.size()));
    SetUtilityError(0, nullptr);
    PortPoint hot{0, 0};
    OwnedHandle image(ReadIconImage(source, data[0] % 4, &hot));
    if (image) {
        if (GetHandleSize(image.get()) > kMaxIconImageSize) std::abort();
        Handle color = nullptr, mask = nullptr;
        if (SplitIconImage(image.get(), &color, &mask)) {
            if (!color || !mask) std::abort();
            FreeHandle(color);
            FreeHandle(mask);
        }
    } else if (GetUtilityError() != 0 && GetUtilityError() != kErrIconFileInvalid) {
        std::abort();
    }
    if (file.size() >= kMonoIconBytes) {
        OwnedHandle mono(AllocHandle(kMonoIconBytes));
        std::memcpy(HandleData(mono.get()), file.data(), kMonoIconBytes);
        OwnedHandle mask(MakeMonoIconMask(mono.get()));
        if (!mask || std::memcmp(HandleData(mono.get()), file.data(), kMonoIconBytes) != 0) std::abort();
    }
    return 0;
}

// Fuzz target of the WAVE chunk walk: any bytes as a file. Whatever is
// found must lie inside the file, and a format chunk must read.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/sys/wave_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const win::WaveByteReader read = [data, size](uint64_t offset, void* out, uint32_t count) {
        if (offset > size || size - offset < count) return false;
        std::memcpy(out, data + offset, count);
        return true;
    };
    win::WaveChunkPlace format, data_;
    if (win::FindWaveChunks(read, size, &format, &data_) != win::kWaveWalkOk) return 0;
    if (!format.found || format.offset + format.size > size) std::abort();
    win::WAVEFORMAT record{};
    if (!win::ReadWaveFormat(data + format.offset, format.size, &record)) std::abort();
    if (data_.found && data_.offset > size) std::abort();
    return 0;
}

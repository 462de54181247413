/*
 * Locates the format and data chunks of a RIFF WAVE file through a caller's reader, and in the
 * other direction builds a whole file in memory and saves it. The walk reports places only; the
 * caller fetches the format body itself and hands it to ReadWaveFormat. MakeWaveFile lays out the
 * bytes, WriteWaveFile puts them on disk. Numbers are taken apart and put together byte by byte,
 * so host byte order and struct padding play no part.
 */
#include "platform/sys/wave_file.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace win {

namespace {

constexpr uint32_t kChunkHeaderSize = 8;
constexpr uint32_t kRiffHeaderSize = 12;   // "RIFF", size, "WAVE"

uint16_t Read16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
// Widening before the shift keeps a set top bit out of signed int arithmetic.
uint32_t Read32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
void Write16(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
void Write32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}
bool IsTag(const uint8_t* p, const char* tag) { return std::memcmp(p, tag, 4) == 0; }

}  // namespace

// kWaveWalkOk promises a format only: data->found must be tested as well, and data->size is the
// header's figure, not cut to the file's length.
WaveWalkResult FindWaveChunks(const WaveByteReader& read, uint64_t length, WaveChunkPlace* format,
                              WaveChunkPlace* data) {
    *format = WaveChunkPlace{};
    *data = WaveChunkPlace{};
    uint8_t header[kRiffHeaderSize];
    if (length < kRiffHeaderSize || !read(0, header, kRiffHeaderSize)) return kWaveNotRiffWave;
    if (!IsTag(header, "RIFF") || !IsTag(header + 8, "WAVE")) return kWaveNotRiffWave;
    // The walk stays inside both the RIFF chunk and the file.
    const uint64_t end = std::min<uint64_t>(length, uint64_t(kChunkHeaderSize) + Read32(header + 4));
    uint64_t at = kRiffHeaderSize;
    for (uint32_t seen = 0; seen < kMaxWaveChunks && at + kChunkHeaderSize <= end; ++seen) {
        uint8_t chunk[kChunkHeaderSize];
        // A failed read ends the walk but keeps a format already found.
        if (!read(at, chunk, kChunkHeaderSize)) break;
        const uint32_t size = Read32(chunk + 4);
        const uint64_t body = at + kChunkHeaderSize;
        // Later "fmt " chunks, and a "data" chunk ahead of the format, are stepped over like
        // unknown ones.
        if (!format->found && IsTag(chunk, "fmt ")) {
            if (size < kWaveFormatSize || size > kMaxWaveFormatChunk || body + size > end) return kWaveNoFormat;
            *format = WaveChunkPlace{true, body, size};
        } else if (format->found && IsTag(chunk, "data")) {
            *data = WaveChunkPlace{true, body, size};
            break;
        }
        // A body of 5 bytes at 20 puts the next header at 26. In 64 bits even the largest size
        // can't wrap; it lands past end and stops the loop.
        at = body + uint64_t(size) + (size & 1u);
    }
    return format->found ? kWaveWalkOk : kWaveNoFormat;
}

bool ReadWaveFormat(const uint8_t* bytes, uint32_t count, WAVEFORMAT* format) {
    if (bytes == nullptr || count < kWaveFormatSize) return false;
    format->wFormatTag = Read16(bytes);
    format->nChannels = Read16(bytes + 2);
    format->nSamplesPerSec = Read32(bytes + 4);
    format->nAvgBytesPerSec = Read32(bytes + 8);
    format->nBlockAlign = Read16(bytes + 12);
    format->wBitsPerSample = Read16(bytes + 14);
    return true;
}

void WriteWaveFormat(const WAVEFORMAT& format, uint8_t* bytes) {
    Write16(bytes, format.wFormatTag);
    Write16(bytes + 2, format.nChannels);
    Write32(bytes + 4, format.nSamplesPerSec);
    Write32(bytes + 8, format.nAvgBytesPerSec);
    Write16(bytes + 12, format.nBlockAlign);
    Write16(bytes + 14, format.wBitsPerSample);
}

std::vector<uint8_t> MakeWaveFile(const WAVEFORMAT& format, const uint8_t* samples, uint32_t count) {
    // The pad byte counts in the RIFF size but not in the data size: 3 sample bytes give a 48-byte
    // file, RIFF size 40, data size 3.
    const uint32_t padded = count + (count & 1u);
    std::vector<uint8_t> file(kRiffHeaderSize + kChunkHeaderSize + kWaveFormatSize + kChunkHeaderSize + padded, 0);
    uint8_t* p = file.data();
    std::memcpy(p, "RIFF", 4);
    Write32(p + 4, uint32_t(file.size() - kChunkHeaderSize));
    std::memcpy(p + 8, "WAVE", 4);
    p += kRiffHeaderSize;
    std::memcpy(p, "fmt ", 4);
    Write32(p + 4, kWaveFormatSize);
    WriteWaveFormat(format, p + kChunkHeaderSize);
    p += kChunkHeaderSize + kWaveFormatSize;
    std::memcpy(p, "data", 4);
    Write32(p + 4, count);
    if (count > 0) std::memcpy(p + kChunkHeaderSize, samples, count);
    return file;
}

bool WriteWaveFile(const std::string& hostPath, const WAVEFORMAT& format, const uint8_t* samples, uint32_t count) {
    const std::vector<uint8_t> bytes = MakeWaveFile(format, samples, count);
    std::FILE* out = std::fopen(hostPath.c_str(), "wb");
    if (out == nullptr) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    // Closing flushes buffered bytes and can fail too; it comes first so that the file is closed
    // even after a short write.
    return std::fclose(out) == 0 && written;
}

}  // namespace win

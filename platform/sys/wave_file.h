// RIFF WAVE files: finding the format and data chunks, reading the format
// record field by field, and writing a PCM file of samples.
//
// The chunk walk is bounded: it never leaves the smaller of the RIFF
// chunk's own size and the file's length, looks at no more than
// kMaxWaveChunks chunks, steps over each chunk with its pad byte (chunk
// bodies are padded to an even length), and takes nothing from a size it
// has not checked against what remains.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace win {

inline constexpr uint16_t WAVE_FORMAT_PCM = 1;

// The format record (the "fmt " chunk's first 16 bytes, little-endian).
struct WAVEFORMAT {
    uint16_t wFormatTag;
    uint16_t nChannels;
    uint32_t nSamplesPerSec;
    uint32_t nAvgBytesPerSec;
    uint16_t nBlockAlign;
    uint16_t wBitsPerSample;
};
inline constexpr uint32_t kWaveFormatSize = 16;

// Limits of what the walk accepts.
inline constexpr uint32_t kMaxWaveChunks = 4096;
inline constexpr uint32_t kMaxWaveFormatChunk = 65536;
// A data chunk larger than this is not read into memory.
inline constexpr uint32_t kMaxWaveData = 256u * 1024u * 1024u;

// Reads count bytes at offset; false when they are not all there.
using WaveByteReader = std::function<bool(uint64_t offset, void* out, uint32_t count)>;

struct WaveChunkPlace {
    bool found = false;
    uint64_t offset = 0;   // of the chunk's body
    uint32_t size = 0;     // the body's size as the chunk header gives it
};

enum WaveWalkResult {
    kWaveWalkOk = 0,
    kWaveNotRiffWave,      // no "RIFF" ... "WAVE" header
    kWaveNoFormat,         // no "fmt " chunk, or one of an impossible size
};

// Finds the "fmt " chunk, and the first "data" chunk after it, of a file of
// the given length.
WaveWalkResult FindWaveChunks(const WaveByteReader& read, uint64_t length, WaveChunkPlace* format,
                              WaveChunkPlace* data);

// The format record from the chunk's bytes; false when fewer than 16.
bool ReadWaveFormat(const uint8_t* bytes, uint32_t count, WAVEFORMAT* format);
void WriteWaveFormat(const WAVEFORMAT& format, uint8_t* bytes);

// A whole WAVE file: the RIFF header, the 16-byte format chunk and the
// data chunk (padded to even), as one byte string.
std::vector<uint8_t> MakeWaveFile(const WAVEFORMAT& format, const uint8_t* samples, uint32_t count);
// The same written to a host file; false when it cannot be written.
bool WriteWaveFile(const std::string& hostPath, const WAVEFORMAT& format, const uint8_t* samples, uint32_t count);

}  // namespace win

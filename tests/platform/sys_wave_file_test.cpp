// WAVE files: the written bytes, the chunk walk over good and damaged files,
// and the format record.
#include "platform/sys/wave_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace win;

namespace {

// Pins the byte layout MakeWaveFile produces and the way FindWaveChunks copes with good, damaged
// and truncated input. Files are put together in memory by Riff, which joins chunks made by Append
// and FormatBody, and Put32 then spoils chosen size fields. WalkOf hands the bytes to the walk
// through a reader callback and returns the verdict with the two chunk places. The tests compare
// those places with the bytes they built, so an offset always counts from the start of the file.
const WAVEFORMAT kMono8{WAVE_FORMAT_PCM, 1, 8000, 8000, 1, 8};

// The callback holds a reference, so the vector must outlive the walk. The offset is tested first
// so that the subtraction cannot wrap, and a read that does not fit fails whole instead of copying
// a part.
WaveByteReader ReaderOf(const std::vector<uint8_t>& bytes) {
    return [&bytes](uint64_t offset, void* out, uint32_t count) {
        if (offset > bytes.size() || bytes.size() - offset < count) return false;
        std::memcpy(out, bytes.data() + offset, count);
        return true;
    };
}

void Put32(std::vector<uint8_t>& bytes, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes[at + size_t(i)] = uint8_t(v >> (8 * i));
}
// The size field holds the body's length without the pad byte: a body of 3 bytes is stored with
// size 3 but takes 8 + 4 bytes in the file.
void Append(std::vector<uint8_t>& bytes, const char* tag, const std::vector<uint8_t>& body) {
    bytes.insert(bytes.end(), tag, tag + 4);
    const size_t at = bytes.size();
    bytes.resize(at + 4);
    Put32(bytes, at, uint32_t(body.size()));
    bytes.insert(bytes.end(), body.begin(), body.end());
    if (body.size() & 1) bytes.push_back(0);
}
std::vector<uint8_t> FormatBody(const WAVEFORMAT& format, size_t extra = 0) {
    std::vector<uint8_t> body(kWaveFormatSize + extra, 0);
    WriteWaveFormat(format, body.data());
    return body;
}
// "RIFF" with the right size, "WAVE", then the chunks.
std::vector<uint8_t> Riff(const std::vector<std::pair<const char*, std::vector<uint8_t>>>& chunks) {
    std::vector<uint8_t> bytes = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
    for (const auto& [tag, body] : chunks) Append(bytes, tag, body);
    // Patched last, when the total is known. The size leaves out the tag and the size field
    // themselves, hence the 8.
    Put32(bytes, 4, uint32_t(bytes.size() - 8));
    return bytes;
}

struct Walk {
    WaveWalkResult result;
    WaveChunkPlace format, data;
};
Walk WalkOf(const std::vector<uint8_t>& bytes) {
    // Zeroed first, so that both places read as not found when the walk stops before filling them.
    Walk w{};
    w.result = FindWaveChunks(ReaderOf(bytes), bytes.size(), &w.format, &w.data);
    return w;
}

TEST(WaveFileTest, WritesTheKnownBytes) {
    const uint8_t samples[] = {0x80, 0x7F, 0x01};
    const std::vector<uint8_t> file = MakeWaveFile(kMono8, samples, 3);
    // The RIFF size 40 is 4 for "WAVE", 24 for the format chunk and 12 for the data chunk with its
    // pad byte, while the data size stays 3. The bytes 0x40, 0x1F are 8000 in little-endian order.
    const std::vector<uint8_t> expected = {
        'R', 'I', 'F', 'F', 40, 0, 0, 0, 'W', 'A', 'V', 'E',
        'f', 'm', 't', ' ', 16, 0, 0, 0,
        1, 0, 1, 0, 0x40, 0x1F, 0, 0, 0x40, 0x1F, 0, 0, 1, 0, 8, 0,
        'd', 'a', 't', 'a', 3, 0, 0, 0, 0x80, 0x7F, 0x01, 0,   // padded to even
    };
    EXPECT_EQ(file, expected);
}

TEST(WaveFileTest, RoundTripsFormatAndSamples) {
    const WAVEFORMAT stereo16{WAVE_FORMAT_PCM, 2, 22050, 88200, 4, 16};
    const uint8_t samples[] = {1, 2, 3, 4, 5, 6, 7, 8};
    const std::vector<uint8_t> file = MakeWaveFile(stereo16, samples, 8);
    const Walk w = WalkOf(file);
    ASSERT_EQ(w.result, kWaveWalkOk);
    ASSERT_TRUE(w.data.found);
    WAVEFORMAT read{};
    ASSERT_TRUE(ReadWaveFormat(file.data() + w.format.offset, w.format.size, &read));
    EXPECT_EQ(std::memcmp(&read, &stereo16, sizeof read), 0);
    EXPECT_EQ(w.data.size, 8u);
    EXPECT_EQ(std::memcmp(file.data() + w.data.offset, samples, 8), 0);
    // A record one byte short of the 16 it needs is refused.
    EXPECT_FALSE(ReadWaveFormat(file.data(), 15, &read));
}

TEST(WaveFileTest, StepsOverOddChunksWithTheirPadByte) {
    // The bodies of 3 and 1 bytes each bring a pad byte. A walk that forgot it would look for the
    // next tag one byte too early and miss the format. The two extra format bytes give the size
    // 18.
    const Walk w = WalkOf(Riff({{"LIST", {1, 2, 3}}, {"fmt ", FormatBody(kMono8, 2)}, {"junk", {9}}, {"data", {5, 6}}}));
    ASSERT_EQ(w.result, kWaveWalkOk);
    EXPECT_EQ(w.format.size, 18u);
    ASSERT_TRUE(w.data.found);
    EXPECT_EQ(w.data.size, 2u);
}

TEST(WaveFileTest, DamagedFiles) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        WaveWalkResult result;
        bool data;
    };
    std::vector<Case> cases = {
        {"empty", {}, kWaveNotRiffWave, false},
        {"text", std::vector<uint8_t>(40, 'a'), kWaveNotRiffWave, false},
        {"riff of another form", {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'A', 'V', 'I', ' '}, kWaveNotRiffWave, false},
        {"no chunks", Riff({}), kWaveNoFormat, false},
        {"short format", Riff({{"fmt ", std::vector<uint8_t>(14, 0)}}), kWaveNoFormat, false},
        {"format without data", Riff({{"fmt ", FormatBody(kMono8)}}), kWaveWalkOk, false},
        // A data chunk before the format is not the sound's.
        {"data first", Riff({{"data", {1, 2}}, {"fmt ", FormatBody(kMono8)}}), kWaveWalkOk, false},
    };
    // A format chunk claiming more than the file holds.
    std::vector<uint8_t> overlong = Riff({{"fmt ", FormatBody(kMono8)}});
    // Offset 16 is the size field of the first chunk: 12 bytes of RIFF header and 4 of tag come
    // before it.
    Put32(overlong, 16, 1000);
    cases.push_back({"format past the end", overlong, kWaveNoFormat, false});
    // A chunk whose size runs to the end of the 32-bit range.
    std::vector<uint8_t> huge = Riff({{"junk", {0, 0}}, {"fmt ", FormatBody(kMono8)}});
    // Added up in 32 bits, this size would wrap round and send the walk back to an earlier offset.
    Put32(huge, 16, 0xFFFFFFFF);
    cases.push_back({"huge chunk", huge, kWaveNoFormat, false});
    // The RIFF size says the file ends before the format chunk.
    std::vector<uint8_t> cut = Riff({{"junk", {0, 0}}, {"fmt ", FormatBody(kMono8)}});
    // 8 + 14 = 22 is exactly where the junk chunk ends (12 + 8 + 2), so the format chunk is
    // present in the bytes but lies outside the RIFF form.
    Put32(cut, 4, 14);
    cases.push_back({"riff size before the format", cut, kWaveNoFormat, false});
    // More chunks than the walk looks at before the format.
    std::vector<std::pair<const char*, std::vector<uint8_t>>> many(kMaxWaveChunks, {"junk", {}});
    many.push_back({"fmt ", FormatBody(kMono8)});
    cases.push_back({"too many chunks", Riff(many), kWaveNoFormat, false});
    // A data chunk claiming more than the file holds is found: reading it fails later.
    std::vector<uint8_t> longData = Riff({{"fmt ", FormatBody(kMono8)}, {"data", {1, 2}}});
    // The file's last 6 bytes are the data chunk's size field and its two samples.
    Put32(longData, longData.size() - 6, 1 << 20);
    cases.push_back({"data past the end", longData, kWaveWalkOk, true});
    for (const Case& c : cases) {
        const Walk w = WalkOf(c.bytes);
        EXPECT_EQ(w.result, c.result) << c.what;
        EXPECT_EQ(w.data.found, c.data) << c.what;
    }
}

TEST(WaveFileTest, EveryCutOfAGoodFileIsRefusedOrShorter) {
    const uint8_t samples[] = {1, 2, 3, 4};
    const std::vector<uint8_t> file = MakeWaveFile(kMono8, samples, 4);
    for (size_t n = 0; n < file.size(); ++n) {
        const std::vector<uint8_t> cut(file.begin(), file.begin() + long(n));
        const Walk w = WalkOf(cut);
        if (w.result == kWaveWalkOk) {
            // An accepted format must lie wholly inside the cut. For the data only the start is
            // checked, since a data chunk may claim more bytes than are left.
            EXPECT_LE(w.format.offset + w.format.size, n);
            if (w.data.found) {
                EXPECT_LE(w.data.offset, n);
            }
        }
    }
}

}  // namespace

/*
 * Checks the block codec's two compressing methods, adaptive Huffman and LZSS, and its plain
 * copying for other method numbers. Small helpers turn byte vectors into handles and back, and run
 * one compression or expansion with the result code, the byte count and the whole target area kept
 * for inspection. Inputs go from stored reference files and hand-made streams through generated
 * data to wrong target sizes, cut, flipped and random streams. A slow bit-by-bit Huffman decoder
 * serves as a second opinion on the library's expander. The last tests cover the handle calls,
 * their ownership and locks, and running out of buffer or memory.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "stackdb/codec/block_codec.h"

namespace {

using Bytes = std::vector<uint8_t>;
namespace fs = std::filesystem;

// The reference test also uses these values as indexes into its two file suffixes, so they have to
// stay 0 for Huffman and 1 for LZSS.
const uint16_t kMethods[] = {kCodecMethodHuffman, kCodecMethodLzss};

Bytes FromString(const std::string& s) { return Bytes(s.begin(), s.end()); }

// A file that cannot be opened reads as empty, so a caller that must tell the two apart checks for
// existence first. Binary mode keeps line-end bytes as they are.
Bytes ReadFile(const fs::path& path) {
    std::ifstream f(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// Copies the contents out, so the result stays valid after the handle is freed.
Bytes HandleBytes(Handle h) {
    auto* p = static_cast<const uint8_t*>(HandleData(h));
    return Bytes(p, p + GetHandleSize(h));
}

// The caller owns the new handle and must free it. An empty vector may have a null data pointer,
// hence the guard around the copy.
Handle HandleOf(const Bytes& bytes) {
    Handle h = AllocHandle(uint32_t(bytes.size()));
    if (!bytes.empty()) std::memcpy(HandleData(h), bytes.data(), bytes.size());
    return h;
}

// Encodes through CompressBlock; empty when it answers null.
Bytes Compress(const Bytes& in, uint16_t method, bool* ok = nullptr) {
    Handle h = CompressBlock(in.data(), in.size(), method);
    // An empty vector alone cannot tell a null answer from a zero-length encoding, so callers that
    // care pass ok.
    if (ok != nullptr) *ok = h != nullptr;
    if (h == nullptr) return {};
    Bytes out = HandleBytes(h);
    FreeHandle(h);
    return out;
}

// Outcome of one expansion. Keeping the area beyond count lets a test see whether the expander
// wrote further than it reported.
struct Expanded {
    int32_t code;
    size_t count;
    Bytes bytes;   // the whole target area
};

// Expands into a target of `size` bytes prefilled with `fill`.
Expanded Expand(const Bytes& stream, size_t size, uint16_t method, uint8_t fill = 0xEE) {
    // The code starts at -1 and the count at 0, so the values a test sees afterwards come from the
    // call.
    Expanded e{-1, 0, Bytes(size, fill)};
    e.code = ExpandBlock(stream.data(), stream.size(), e.bytes.data(), size, method, &e.count);
    return e;
}

// Puts a space after each byte, the last one included: the bytes 00 00 become "00 00 ", which is
// the form a literal in a comparison needs.
std::string Hex(const Bytes& b) {
    static const char* digits = "0123456789abcdef";
    std::string s;
    for (uint8_t c : b) {
        s += digits[c >> 4];
        s += digits[c & 15];
        s += ' ';
    }
    return s;
}

// ---------------------------------------------------------------------------
// Reference streams: every input with its exact encodings by both methods.

fs::path ReferenceDir() { return fs::path(LUMBRA_SHARED_DIR) / "testdata" / "codec"; }

// With the error code overload a missing directory gives an empty list instead of an exception,
// and the test can then skip. Directory order is unspecified, so the names are sorted to keep runs
// alike.
std::vector<std::string> ReferenceCases() {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(ReferenceDir(), ec)) {
        if (entry.path().extension() == ".in") names.push_back(entry.path().stem().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

TEST(BlockCodecReference, EncodingsMatchAndExpandBack) {
    std::vector<std::string> names = ReferenceCases();
    if (names.empty()) GTEST_SKIP() << "reference data not found in " << ReferenceDir();
    // Once the directory holds any case, a partly filled one must not pass unnoticed.
    ASSERT_GE(names.size(), 20u);
    const char* suffix[] = {".m0", ".m1"};
    for (const std::string& name : names) {
        Bytes input = ReadFile(ReferenceDir() / (name + ".in"));
        for (uint16_t method : kMethods) {
            SCOPED_TRACE(name + suffix[method]);
            fs::path streamPath = ReferenceDir() / (name + suffix[method]);
            ASSERT_TRUE(fs::exists(streamPath));
            Bytes stream = ReadFile(streamPath);

            bool ok = false;
            Bytes encoded = Compress(input, method, &ok);
            ASSERT_TRUE(ok);
            ASSERT_EQ(encoded.size(), stream.size());
            EXPECT_TRUE(encoded == stream) << "encodings differ";

            // Eight spare bytes make the reported length matter: the buffer is cut to written
            // before the comparison, so a wrong count shows up as a difference.
            Bytes buffer(stream.size() + 8);
            size_t written = 0;
            ASSERT_EQ(CompressBlockInto(input.data(), input.size(), buffer.data(), buffer.size(),
                                        method, &written),
                      kCodecOk);
            buffer.resize(written);
            EXPECT_TRUE(buffer == stream);

            // Expands the stored stream rather than the one just encoded, so the expander is
            // checked independently of the compressor.
            Expanded e = Expand(stream, input.size(), method);
            EXPECT_EQ(e.code, kCodecOk);
            EXPECT_EQ(e.count, input.size());
            EXPECT_TRUE(e.bytes == input) << "expansion differs";
        }
    }
}

// ---------------------------------------------------------------------------
// Known streams of small inputs.

struct KnownCase {
    const char* what;
    Bytes input;
    uint16_t method;
    Bytes stream;
};

TEST(BlockCodec, KnownSmallStreams) {
    // In LZSS a 1 bit leads an 8-bit literal, and a 0 bit leads a 12-bit window position, where 0
    // means the end. Other positions are followed by a 4-bit length less 2. For "AAAA" the stream
    // is 1 and 'A', then 0, position 1, length field 1 (so 3 bytes), then 0 and position 0. That
    // is 39 bits, padded to 5 bytes. The match overlaps its own output: only one byte exists when
    // it starts.
    const KnownCase cases[] = {
        {"empty", {}, kCodecMethodHuffman, {0x00}},
        {"empty", {}, kCodecMethodLzss, {0x00, 0x00}},
        {"one byte", {0x41}, kCodecMethodHuffman, {0xA0, 0xC0}},
        {"one byte", {0x41}, kCodecMethodLzss, {0xA0, 0x80, 0x00}},
        {"literal then match of 3", {0x41, 0x41, 0x41, 0x41}, kCodecMethodLzss,
         {0xA0, 0x80, 0x04, 0x40, 0x00}},
        // Escape 1, 'A', escape 00, 'B', end 01.
        {"two new bytes", FromString("AB"), kCodecMethodHuffman, {0xA0, 0x88, 0x48}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes encoded = Compress(c.input, c.method);
        // Compared as hex text, so a failure prints both streams readably.
        EXPECT_EQ(Hex(encoded), Hex(c.stream));
        Expanded e = Expand(c.stream, c.input.size(), c.method);
        EXPECT_EQ(e.code, kCodecOk);
        EXPECT_TRUE(e.bytes == c.input);
    }
}

// ---------------------------------------------------------------------------
// Round trips of generated data.

Bytes RandomBytes(size_t n, uint32_t seed, int values = 256) {
    // Yields values from 0 to values - 1, so 2 gives only the bytes 0 and 1. The range must stay
    // within 1 to 256 for each to fit a byte. The fixed seed makes a failing case repeatable.
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> d(0, values - 1);
    Bytes b(n);
    for (auto& c : b) c = uint8_t(d(rng));
    return b;
}

// Text-like data with many repeated strings. Whole words are added until there are enough bytes,
// and the final resize cuts the last one so the length is exactly n.
Bytes Words(size_t n, uint32_t seed) {
    static const char* words[] = {"the ", "card ", "stack ", "field ", "button ", "go ",
                                  "put ", "into ", "line ", "word ", "\r", "42 ", "end "};
    std::mt19937 rng(seed);
    Bytes b;
    while (b.size() < n) {
        const char* w = words[rng() % std::size(words)];
        b.insert(b.end(), w, w + std::strlen(w));
    }
    b.resize(n);
    return b;
}

// The name travels with the bytes so that a failure can tell which input caused it.
struct GeneratedCase {
    std::string what;
    Bytes input;
};

std::vector<GeneratedCase> GeneratedCases() {
    std::vector<GeneratedCase> cases;
    cases.push_back({"empty", {}});
    cases.push_back({"one zero byte", {0x00}});
    cases.push_back({"one ff byte", {0xFF}});
    Bytes all(256);
    for (int i = 0; i < 256; ++i) all[i] = uint8_t(i);
    cases.push_back({"all byte values", all});
    Bytes allDown(all.rbegin(), all.rend());
    Bytes twice = all;
    twice.insert(twice.end(), allDown.begin(), allDown.end());
    cases.push_back({"all byte values up and down", twice});
    // Sizes sit around the limits of LZSS: 2 is the shortest match and 17 the longest, the window
    // has 4096 positions, and 4113 is one window plus one longest match.
    for (size_t n : {2u, 17u, 18u, 19u, 4080u, 4095u, 4096u, 4097u, 4113u, 8192u, 20000u}) {
        cases.push_back({"run of " + std::to_string(n), Bytes(n, 0x61)});
        cases.push_back({"zeros " + std::to_string(n), Bytes(n, 0x00)});
        cases.push_back({"random " + std::to_string(n), RandomBytes(n, uint32_t(n))});
        cases.push_back({"words " + std::to_string(n), Words(n, uint32_t(n))});
    }
    // Few values over many bytes push the adaptive model through its rescaling.
    cases.push_back({"few values 70000", RandomBytes(70000, 7, 3)});
    cases.push_back({"two values 100000", RandomBytes(100000, 9, 2)});
    Bytes mixed = Words(30000, 3);
    Bytes noise = RandomBytes(5000, 4);
    // The noise takes positions 10000 to 14999, so the zeros put in at 20000 still land among
    // words. The result is 38000 bytes with three abrupt changes of statistics.
    mixed.insert(mixed.begin() + 10000, noise.begin(), noise.end());
    mixed.insert(mixed.begin() + 20000, 3000, 0);
    cases.push_back({"words, noise and zeros", mixed});
    // Halving counts give codes far longer than one table step of the
    // expander, for the rarest values up to the tree's depth.
    Bytes skewed;
    // Value 0 occurs 131072 times, the next 65536 times, and so on down to a single occurrence.
    // Multiplying by 13 spreads the values over the byte range, with 17 * 13 = 221 as the highest.
    for (int value = 0; value < 18; ++value) skewed.insert(skewed.end(), size_t(1) << (17 - value), uint8_t(value * 13));
    // Shuffled so the frequencies are mixed throughout; left in blocks, the data would be a series
    // of long runs.
    std::shuffle(skewed.begin(), skewed.end(), std::mt19937(5));
    cases.push_back({"halving counts", skewed});
    return cases;
}

TEST(BlockCodec, GeneratedDataRoundTrips) {
    for (const auto& c : GeneratedCases()) {
        for (uint16_t method : kMethods) {
            SCOPED_TRACE(c.what + " method " + std::to_string(method));
            bool ok = false;
            Bytes encoded = Compress(c.input, method, &ok);
            ASSERT_TRUE(ok);
            // Callers may size a buffer from the bound, so no encoding may exceed it.
            EXPECT_LE(encoded.size(), CompressBound(c.input.size(), method));
            Expanded e = Expand(encoded, c.input.size(), method);
            EXPECT_EQ(e.code, kCodecOk);
            EXPECT_EQ(e.count, c.input.size());
            EXPECT_TRUE(e.bytes == c.input);

            // ExpandHandle is given no expanded size and has to find it from the stream itself. It
            // leaves the source to the caller, so both handles are freed here.
            Handle source = HandleOf(encoded);
            Handle expanded = ExpandHandle(source, method);
            ASSERT_NE(expanded, nullptr);
            EXPECT_TRUE(HandleBytes(expanded) == c.input);
            FreeHandle(expanded);
            FreeHandle(source);
        }
    }
}

TEST(BlockCodec, RepetitiveDataShrinks) {
    Bytes run(5000, 0x61);
    // A match of 17 bytes costs 1 + 12 + 4 = 17 bits, so a long run shrinks to about an eighth,
    // near 625 bytes here. The limit of 714 leaves little room for shorter matches than possible.
    EXPECT_LT(Compress(run, kCodecMethodLzss).size(), 5000u / 7);
    // A Huffman code has at least one bit per byte, so 625 bytes is the floor and 1250 allows for
    // the model's adaptation.
    EXPECT_LT(Compress(run, kCodecMethodHuffman).size(), 5000u / 4);
    Bytes words = Words(20000, 1);
    EXPECT_LT(Compress(words, kCodecMethodLzss).size(), words.size() / 2);
}

// A match never names window position 0, and a token at position 0 is a literal.
TEST(BlockCodec, LzssStreamsNeverUsePositionZero) {
    for (const Bytes& input : {Bytes(10000, 0x20), Words(12000, 5)}) {
        Bytes stream = Compress(input, kCodecMethodLzss);
        // Walks the tokens by hand, without the library's expander, while following the window
        // position the next byte would go to.
        size_t bit = 0;
        auto get = [&](unsigned n) {
            uint32_t v = 0;
            // Bits are taken from the top of each byte down, first bit most significant.
            for (unsigned i = 0; i < n; ++i, ++bit) v = (v << 1) | ((stream[bit / 8] >> (7 - bit % 8)) & 1);
            return v;
        };
        // Writing starts at window position 1, since 0 is kept as the end mark.
        uint32_t current = 1;
        size_t produced = 0;
        for (;;) {
            if (get(1) == 1) {
                get(8);
                current = (current + 1) % 4096;
                ++produced;
                continue;
            }
            EXPECT_NE(current, 0u) << "a match starts at window position 0";
            uint32_t position = get(12);
            // Position 0 ends the stream, which is why a match starting there could not be
            // expressed.
            if (position == 0) break;
            // The 4-bit field covers lengths 2 to 17.
            uint32_t length = get(4) + 2;
            current = (current + length) % 4096;
            produced += length;
        }
        // Literals and match lengths must add up to the input, or the token walk above went out of
        // step.
        EXPECT_EQ(produced, input.size());
    }
}

// ---------------------------------------------------------------------------
// Expanding into areas of the wrong size.

TEST(BlockCodec, TargetTooSmallKeepsWhatFitted) {
    Bytes input = Words(9000, 11);
    for (uint16_t method : kMethods) {
        Bytes stream = Compress(input, method);
        // Sizes run from no room at all to one byte short of the 9000 needed.
        for (size_t size : {0u, 1u, 100u, 4096u, 8999u}) {
            SCOPED_TRACE("method " + std::to_string(method) + " size " + std::to_string(size));
            Expanded e = Expand(stream, size, method);
            EXPECT_EQ(e.code, kCodecOutputFull);
            ASSERT_LE(e.count, size);
            // Method 0 writes byte by byte; method 1 stops before a whole match.
            if (method == kCodecMethodHuffman) {
                EXPECT_EQ(e.count, size);
            } else {
                // A match that does not fit whole is not begun. The longest is 17 bytes, so at
                // most 16 bytes of the area stay unused.
                EXPECT_GT(e.count + 17, size);
            }
            EXPECT_TRUE(std::equal(e.bytes.begin(), e.bytes.begin() + ptrdiff_t(e.count), input.begin()));
            // Bytes after the reported count must still hold the fill value.
            for (size_t i = e.count; i < size; ++i) ASSERT_EQ(e.bytes[i], 0xEE) << "byte " << i;
        }
    }
}

TEST(BlockCodec, TargetTooLargeLeavesTheRest) {
    Bytes input = Words(3000, 12);
    for (uint16_t method : kMethods) {
        Bytes stream = Compress(input, method);
        Expanded e = Expand(stream, input.size() + 50, method);
        // The end code arrives before the area is full. The answer is not success, yet the count
        // and the bytes before it are complete.
        EXPECT_EQ(e.code, kCodecShortOutput);
        EXPECT_EQ(e.count, input.size());
        EXPECT_TRUE(std::equal(input.begin(), input.end(), e.bytes.begin()));
        for (size_t i = input.size(); i < e.bytes.size(); ++i) ASSERT_EQ(e.bytes[i], 0xEE);
    }
}

// The stack database reads an encoded block into the tail of the area it
// expands into.
TEST(BlockCodec, ExpandsFromTheTailOfItsOwnTarget) {
    Bytes input = Words(6000, 13);
    for (uint16_t method : kMethods) {
        Bytes stream = Compress(input, method);
        // The 32 extra bytes place the end of the stream that far beyond the end of the output.
        // Expansion in place works only while the write position does not overtake input still to
        // be read.
        Bytes area(input.size() + 32, 0);
        uint8_t* tail = area.data() + area.size() - stream.size();
        std::memcpy(tail, stream.data(), stream.size());
        size_t count = 0;
        // The target size is the input's length, without the slack, so the result must be an exact
        // fit.
        int32_t code = ExpandBlock(tail, stream.size(), area.data(), input.size(), method, &count);
        EXPECT_EQ(code, kCodecOk);
        EXPECT_EQ(count, input.size());
        EXPECT_TRUE(std::equal(input.begin(), input.end(), area.begin()));
    }
}

// ---------------------------------------------------------------------------
// Damaged streams.

struct DamagedCase {
    const char* what;
    uint16_t method;
    Bytes stream;
    // Size of the target area handed to the expander, which may differ from what the stream really
    // holds.
    size_t expandedSize;
    int32_t code;
    // Bytes expected in the target even when the code reports a failure.
    size_t count;
};

TEST(BlockCodec, DamagedStreamsAnswerFailures) {
    // Counts follow from the bits. In "end token cut" 16 bits hold a 9-bit literal, a flag and 6
    // of 12 position bits, so one byte comes out. In "only ones" 512 bits give 56 literals of 9
    // bits and 8 bits left over, one short of another. A stream of no bytes fails even for size 0,
    // because the end code is required.
    const DamagedCase cases[] = {
        {"no bytes", kCodecMethodHuffman, {}, 0, kCodecInputEnded, 0},
        {"no bytes", kCodecMethodLzss, {}, 0, kCodecInputEnded, 0},
        {"end token cut", kCodecMethodLzss, {0xA0, 0x80}, 1, kCodecInputEnded, 1},
        {"end code cut", kCodecMethodHuffman, {0xA0}, 1, kCodecInputEnded, 0},
        {"literal fits, size too small", kCodecMethodLzss, {0xA0, 0x80, 0x00}, 0, kCodecOutputFull, 0},
        {"size too large", kCodecMethodLzss, {0xA0, 0x80, 0x00}, 2, kCodecShortOutput, 1},
        {"size too large", kCodecMethodHuffman, {0xA0, 0xC0}, 5, kCodecShortOutput, 1},
        // First bit flipped: a match of 2 from unwritten window bytes, then
        // too few bits for the next token.
        {"flag bit flipped", kCodecMethodLzss, {0x20, 0x80, 0x00}, 4, kCodecInputEnded, 2},
        {"flag bit flipped, match too long", kCodecMethodLzss, {0x20, 0x80, 0x00}, 1, kCodecOutputFull, 0},
        // The second escape names 'A' again, which the model already holds.
        {"escape of a known byte", kCodecMethodHuffman, {0xA0, 0x88, 0x20}, 2, kCodecDamaged, 1},
        {"ones: a new byte, then the end code", kCodecMethodHuffman, Bytes(64, 0xFF), 1000, kCodecShortOutput, 1},
        {"only ones", kCodecMethodLzss, Bytes(64, 0xFF), 1000, kCodecInputEnded, 56},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.what) + " method " + std::to_string(c.method));
        Expanded e = Expand(c.stream, c.expandedSize, c.method);
        EXPECT_EQ(e.code, c.code);
        EXPECT_EQ(e.count, c.count);
    }
}

TEST(BlockCodec, EveryTruncationFails) {
    Bytes input = Words(700, 14);
    // The run at the end puts long matches, or very short codes, near the cut positions.
    input.insert(input.end(), 300, 0x33);
    for (uint16_t method : kMethods) {
        Bytes stream = Compress(input, method);
        // Each stream ends with its end code and is padded only to the next whole byte, so
        // dropping even the last byte cuts into that code.
        for (size_t n = 0; n < stream.size(); ++n) {
            Bytes cut(stream.begin(), stream.begin() + ptrdiff_t(n));
            Expanded e = Expand(cut, input.size(), method);
            ASSERT_EQ(e.code, kCodecInputEnded) << "method " << method << " cut to " << n;
            // Whatever came out before the cut must still be the true beginning of the input.
            ASSERT_TRUE(std::equal(e.bytes.begin(), e.bytes.begin() + ptrdiff_t(e.count), input.begin()));
        }
        Handle cut = HandleOf(Bytes(stream.begin(), stream.end() - 1));
        // The handle form gives null for an incomplete stream and does not pass on the part that
        // was expanded.
        EXPECT_EQ(ExpandHandle(cut, method), nullptr);
        FreeHandle(cut);
    }
}

// Flipping any bit gives an answer, never a fault; only a flip after the end
// code can leave the expansion as it was.
TEST(BlockCodec, EveryBitFlipIsHandled) {
    Bytes input = Words(400, 15);
    input.push_back(0x00);
    input.push_back(0xFF);
    for (uint16_t method : kMethods) {
        Bytes stream = Compress(input, method);
        size_t intact = 0;
        for (size_t bit = 0; bit < stream.size() * 8; ++bit) {
            Bytes damaged = stream;
            // Counts bits in stream order, top bit first: bit 9 flips 0x40 in byte 1.
            damaged[bit / 8] ^= uint8_t(0x80 >> (bit % 8));
            Expanded e = Expand(damaged, input.size(), method);
            ASSERT_LE(e.count, input.size());
            // Damage may change the answer, but it has to be one of the codes from kCodecOk to
            // kCodecDamaged.
            ASSERT_TRUE(e.code >= kCodecOk && e.code <= kCodecDamaged) << e.code;
            if (e.code == kCodecOk && e.bytes == input) ++intact;
        }
        // At most 7 padding bits can follow the end code, so 8 or more harmless flips would mean
        // damage to real data goes unseen.
        EXPECT_LT(intact, 8u) << "method " << method;
    }
}

// Arbitrary bytes as streams, with arbitrary expanded sizes.
TEST(BlockCodec, ArbitraryStreamsAreHandled) {
    std::mt19937 rng(2024);
    for (int round = 0; round < 3000; ++round) {
        // Streams have 0 to 63 bytes. In every third round the bytes are only 0 and 1, which gives
        // long stretches of zero bits and so other paths through both decoders.
        Bytes stream = RandomBytes(rng() % 64, rng(), round % 3 == 0 ? 2 : 256);
        size_t size = rng() % 300;
        for (uint16_t method : kMethods) {
            Expanded e = Expand(stream, size, method);
            ASSERT_LE(e.count, size);
            ASSERT_TRUE(e.code >= kCodecOk && e.code <= kCodecDamaged);
            for (size_t i = e.count; i < size; ++i) ASSERT_EQ(e.bytes[i], 0xEE);
        }
    }
}

// ---------------------------------------------------------------------------
// Method 0 against a plain decoder that walks the adaptive tree one bit at a
// time and updates it node by node, kept here as the reference the table
// decoder must match byte for byte.

class ReferenceHuffmanDecoder {
public:
    // The bytes decoded before the end code, a damaged code or the end of
    // the stream; *ended tells whether the end code came.
    Bytes Decode(const Bytes& stream, size_t limit, bool* ended) {
        // Starts from a new model each time, so one object can decode many streams in turn.
        Init();
        Bytes out;
        size_t bit = 0;
        auto next = [&](int* value) {
            if (bit >= stream.size() * 8) return false;
            *value = (stream[bit / 8] >> (7 - bit % 8)) & 1;
            ++bit;
            return true;
        };
        *ended = false;
        for (;;) {
            int n = 0;
            // The two children of a node lie next to each other, so the bit is simply added to the
            // index of the first.
            while (!nodes_[n].leaf) {
                int b = 0;
                if (!next(&b)) return out;
                n = nodes_[n].child + b;
            }
            int c = nodes_[n].child;
            if (c == 256) {
                *ended = true;
                return out;
            }
            if (c == 257) {
                c = 0;
                for (int i = 0; i < 8; ++i) {
                    int b = 0;
                    if (!next(&b)) return out;
                    c = c * 2 + b;
                }
                // An escape may only introduce a byte that has no leaf yet; a second one for the
                // same byte means a damaged stream.
                if (leaf_[c] != -1) return out;
                // A new leaf enters with weight 0 and is counted by the Update below, so new and
                // known bytes take the same path from here.
                Add(c);
            }
            // Checked only once another byte has been decoded. An end code that comes right after
            // limit bytes is therefore still read and reported through *ended.
            if (out.size() == limit) return out;
            out.push_back(uint8_t(c));
            Update(c);
        }
    }

private:
    // In a leaf, child is the symbol: 0 to 255 for bytes, 256 for the end and 257 for the escape.
    // In an inner node it is the index of the first child, the second being at child + 1. The
    // root's parent is -1.
    struct Node {
        uint32_t weight;
        int parent;
        bool leaf;
        int child;
    };
    // Room for the full tree: 258 leaves and the 257 inner nodes joining them. Nodes are kept with
    // weights never rising from index 0, the root, to the last.
    Node nodes_[515];
    // Node index of each symbol's leaf, or -1 while the symbol has not appeared.
    int leaf_[258];
    // The first unused node; those below it form the tree.
    int free_ = 0;

    // The first tree has a root over two leaves of weight 1, so the end code starts as the bit 0
    // and the escape as 1.
    void Init() {
        for (int& l : leaf_) l = -1;
        nodes_[0] = {2, -1, false, 1};
        nodes_[1] = {1, 0, true, 256};
        nodes_[2] = {1, 0, true, 257};
        leaf_[256] = 1;
        leaf_[257] = 2;
        free_ = 3;
    }
    // Splits the last, lightest node. Its leaf moves to the first free slot, the new symbol takes
    // the second, and the old slot becomes their parent with its weight unchanged, which is right
    // because the new leaf weighs 0. For the first byte, the escape moves from node 2 to node 3
    // and the byte goes into node 4.
    void Add(int c) {
        int lightest = free_ - 1;
        nodes_[free_] = nodes_[lightest];
        nodes_[free_].parent = lightest;
        leaf_[nodes_[free_].child] = free_;
        nodes_[lightest].leaf = false;
        nodes_[lightest].child = free_;
        nodes_[free_ + 1] = {0, lightest, true, c};
        leaf_[c] = free_ + 1;
        free_ += 2;
    }
    // After contents have moved into a slot, the references back to it are stale: the symbol's
    // entry in leaf_ for a leaf, the parent of both children for an inner node. The slot's own
    // parent is not touched.
    void Relink(int place) {
        if (nodes_[place].leaf) {
            leaf_[nodes_[place].child] = place;
        } else {
            nodes_[nodes_[place].child].parent = place;
            nodes_[nodes_[place].child + 1].parent = place;
        }
    }
    // Halves the counts and builds the inner nodes anew, because halved leaves no longer add up to
    // the old sums. It keeps the array within the same bounds, so free_ does not change.
    void Rebuild() {
        int j = free_ - 1;
        // Packs the leaves at the end in their old order. Going backwards, the target is never
        // below the node being read, so nothing unread is overwritten.
        for (int i = free_ - 1; i >= 0; --i) {
            if (nodes_[i].leaf) {
                nodes_[j] = nodes_[i];
                // Rounds up, so 3 becomes 2 and a weight of 1 stays 1 and does not vanish.
                nodes_[j].weight = (nodes_[j].weight + 1) / 2;
                --j;
            }
        }
        // Joins neighbouring pairs from the light end. The sum goes in front of the first node
        // that is not heavier, and the heavier ones before it move down one slot, which keeps the
        // weights in order.
        for (int i = free_ - 2; j >= 0; i -= 2, --j) {
            uint32_t w = nodes_[i].weight + nodes_[i + 1].weight;
            int k = j;
            while (nodes_[k + 1].weight > w) ++k;
            for (int m = j; m < k; ++m) nodes_[m] = nodes_[m + 1];
            nodes_[k].weight = w;
            nodes_[k].leaf = false;
            nodes_[k].child = i;
        }
        // Parents and leaf entries are restored only now, since nodes were still moving during the
        // loop above.
        for (int i = free_ - 1; i >= 0; --i) Relink(i);
    }
    void Update(int c) {
        // Rescaling comes before the leaf is looked up, as it moves leaves to other slots.
        if (nodes_[0].weight == 0x8000) Rebuild();
        // Adds one to each node from the leaf up to the root. A node that becomes heavier than
        // those before it trades places with the first of them. After a first 'A' the inner node 2
        // reaches weight 2 and swaps with the end leaf in node 1, so the codes become 1 for the
        // end, 00 for the escape and 01 for 'A'.
        for (int n = leaf_[c]; n != -1; n = nodes_[n].parent) {
            uint32_t w = ++nodes_[n].weight;
            int m = n;
            while (m > 0 && nodes_[m - 1].weight < w) --m;
            if (m == n) continue;
            // Only the contents trade places. The parent field belongs to the slot and stays, and
            // Relink then repairs the references to what moved.
            std::swap(nodes_[n].weight, nodes_[m].weight);
            std::swap(nodes_[n].leaf, nodes_[m].leaf);
            std::swap(nodes_[n].child, nodes_[m].child);
            Relink(n);
            Relink(m);
            // The counted node now lives in slot m, so the climb has to go on from that slot's
            // parent.
            n = m;
        }
    }
};

TEST(BlockCodec, HuffmanExpandMatchesTheBitByBitDecoder) {
    ReferenceHuffmanDecoder reference;
    std::mt19937 rng(16);
    for (int round = 0; round < 60; ++round) {
        // Encoded texts of every kind, long enough to rescale the model.
        const size_t n = 1 + rng() % (round % 10 == 0 ? 90000 : 6000);
        Bytes input = round % 3 == 0 ? Words(n, rng()) : RandomBytes(n, rng(), 2 + int(rng() % 255));
        Bytes stream = Compress(input, kCodecMethodHuffman);
        bool ended = false;
        // One byte beyond the expected length is allowed, so a surplus byte would show up as a
        // difference.
        Bytes decoded = reference.Decode(stream, input.size() + 1, &ended);
        ASSERT_TRUE(ended);
        ASSERT_TRUE(decoded == input) << round;
        Expanded e = Expand(stream, input.size(), kCodecMethodHuffman);
        ASSERT_EQ(e.code, kCodecOk);
        ASSERT_TRUE(e.bytes == decoded) << round;
    }
    for (int round = 0; round < 3000; ++round) {
        // Arbitrary streams: the same bytes come out up to where either stops.
        Bytes stream = RandomBytes(1 + rng() % 400, rng(), round % 4 == 0 ? 2 : 256);
        const size_t size = 1 + rng() % 2000;
        bool ended = false;
        Bytes decoded = reference.Decode(stream, size, &ended);
        Expanded e = Expand(stream, size, kCodecMethodHuffman);
        // Both decoders get the same limit and must stop after the same number of bytes, whether
        // at the end code, at damage, at the limit or where the bits run out.
        ASSERT_EQ(e.count, decoded.size()) << round;
        ASSERT_TRUE(std::equal(decoded.begin(), decoded.end(), e.bytes.begin())) << round;
        // With an end code the answer depends on whether the area was filled exactly. Without one,
        // success is ruled out, even if the area is full.
        if (ended) ASSERT_EQ(e.code, decoded.size() == size ? kCodecOk : kCodecShortOutput) << round;
        else ASSERT_NE(e.code, kCodecOk) << round;
    }
}

// ---------------------------------------------------------------------------
// The handle forms and the other methods.

TEST(BlockCodec, HandleFormsRoundTrip) {
    Bytes input = Words(5000, 16);
    for (uint16_t method : kMethods) {
        Handle source = HandleOf(input);
        Handle packed = CompressHandle(source, method);
        ASSERT_NE(packed, nullptr);
        // The handle form and the block form must produce the same bytes.
        EXPECT_TRUE(HandleBytes(packed) == Compress(input, method));
        // Any lock taken on the source during compression has to be released again, and its
        // contents left as they were.
        EXPECT_EQ(GetHandleLockCount(source), 0u);
        EXPECT_TRUE(HandleBytes(source) == input);
        Handle unpacked = ExpandHandle(packed, method);
        ASSERT_NE(unpacked, nullptr);
        EXPECT_TRUE(HandleBytes(unpacked) == input);
        EXPECT_EQ(GetHandleLockCount(unpacked), 0u);
        FreeHandle(unpacked);
        FreeHandle(packed);
        FreeHandle(source);
    }
}

TEST(BlockCodec, EmptyHandlesGiveNull) {
    Handle empty = AllocHandle(0);
    // A handle of size 0 gives null for the copying method 2 as well, not only for the two
    // compressors.
    for (uint16_t method : {uint16_t(0), uint16_t(1), uint16_t(2)}) {
        EXPECT_EQ(CompressHandle(empty, method), nullptr);
        EXPECT_EQ(ExpandHandle(empty, method), nullptr);
        EXPECT_EQ(CompressHandle(nullptr, method), nullptr);
    }
    FreeHandle(empty);
    // An empty block still has an encoding: the end code.
    Handle h = CompressBlock(nullptr, 0, kCodecMethodLzss);
    ASSERT_NE(h, nullptr);
    // The LZSS end token is 13 zero bits, padded to two bytes.
    EXPECT_EQ(Hex(HandleBytes(h)), "00 00 ");
    FreeHandle(h);
}

TEST(BlockCodec, OtherMethodsCopy) {
    Bytes input = FromString("not compressed");
    for (uint16_t method : {uint16_t(2), uint16_t(7), uint16_t(0xFFFF)}) {
        EXPECT_TRUE(Compress(input, method) == input);
        // Copying methods still return handles of their own, so the source and both results are
        // freed separately.
        Handle source = HandleOf(input);
        Handle a = CompressHandle(source, method);
        Handle b = ExpandHandle(source, method);
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);
        EXPECT_TRUE(HandleBytes(a) == input);
        EXPECT_TRUE(HandleBytes(b) == input);
        FreeHandle(a);
        FreeHandle(b);
        FreeHandle(source);
        Expanded e = Expand(input, 20, method);
        // ExpandBlock differs from the handle call here: it reports that there is nothing to
        // expand and leaves the target alone instead of copying.
        EXPECT_EQ(e.code, kCodecNotCompressed);
        EXPECT_TRUE(e.bytes == Bytes(20, 0xEE));
    }
}

TEST(BlockCodec, CallerBufferTooSmallForTheEncoding) {
    Bytes input = RandomBytes(3000, 17);
    for (uint16_t method : {uint16_t(0), uint16_t(1), uint16_t(2)}) {
        Bytes full = Compress(input, method);
        for (size_t capacity : {size_t(0), size_t(1), full.size() / 2, full.size() - 1}) {
            // One guard byte beyond the stated capacity reveals a write that goes too far.
            Bytes out(capacity + 1, 0xEE);
            // Starts at a value other than 0, so the check below proves that a failed call resets
            // the count.
            size_t written = 99;
            EXPECT_EQ(CompressBlockInto(input.data(), input.size(), out.data(), capacity, method, &written),
                      kCodecOutputFull);
            EXPECT_EQ(written, 0u);
            EXPECT_EQ(out[capacity], 0xEE) << "wrote past the capacity";
        }
        // A buffer of exactly the encoded size has to be enough, with no working space demanded on
        // top.
        Bytes out(full.size());
        size_t written = 0;
        EXPECT_EQ(CompressBlockInto(input.data(), input.size(), out.data(), out.size(), method, &written),
                  kCodecOk);
        EXPECT_EQ(written, full.size());
        EXPECT_TRUE(out == full);
    }
}

TEST(BlockCodec, OutputThatCannotGrowGivesNull) {
    Bytes input = RandomBytes(200000, 18);
    Bytes stream = Compress(input, kCodecMethodLzss);
    // Prepared before the limit is set, so that only the two calls under test can run short of
    // memory.
    Handle source = HandleOf(stream);
    // Leaves 64 KiB above present use. Random bytes hardly shrink, so the encoding of 200000 of
    // them needs far more than that, and so does the expansion.
    SetHandleMemoryLimit(GetHandleMemoryInUse() + 64 * 1024);
    Handle packed = CompressBlock(input.data(), input.size(), kCodecMethodLzss);
    Handle unpacked = ExpandHandle(source, kCodecMethodLzss);
    // Put back before the results are checked, so the small limit covers nothing but the two
    // calls.
    SetHandleMemoryLimit(0);
    EXPECT_EQ(packed, nullptr);
    EXPECT_EQ(unpacked, nullptr);
    FreeHandle(source);
}

}  // namespace

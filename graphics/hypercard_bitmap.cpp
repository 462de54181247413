/*
 * Decodes a row-compressed one-bit bitmap into a caller's buffer. DecodeHyperCardBitmap checks the
 * sizes, allocates two row buffers and starts Decoder::Run, which takes codes one by one: a code
 * picks a decoder, repeats a row operation, makes a row or ends the data. Finished rows pass
 * through Output, which applies the clip, and Put, which keeps writes inside the destination;
 * NextRow then swaps the two buffers, because later rows may build on the one or two rows above.
 * White rows and leading zero words are not written, so the destination must be cleared
 * beforehand.
 */
#include "graphics/hypercard_bitmap.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>
#include "platform/util/owned_memory.h"

namespace {

// Codes of the main loop.
constexpr uint8_t kFirstRowOperation = 0x80;   // 0x80..0x86: one row operation of class b - 0x80
constexpr uint8_t kEndCode = 0x87;
constexpr uint8_t kFirstDecoderCode = 0x88;    // 0x88..0x8F: select decoder b - 0x88
constexpr uint8_t kLastEndCode = 0xA0;         // 0x90..0xA0 end as well
constexpr uint8_t kLastRepeatCode = 0xBF;      // 0xA1..0xBF: repeat b - 0xA0 rows
constexpr uint8_t kFirstLongCode = 0xC0;       // data codes 0xC0..0xFF

// Row operation classes.
enum RowClass { kRawRow, kWhiteRow, kBlackRow, kPatternRow, kStoredPatternRow, kPreviousRow, kTwoAboveRow,
                // Reached only through a repeat code followed by a byte such as 0x8F, whose low
                // three bits are 7: rows are counted but nothing is written.
                kNoRow };

// Each result bit is the XOR of the input bits from the top down to it: 0x80 gives 0xFF, 0xC0
// gives 0x80.
constexpr std::array<uint8_t, 256> MakeCarryTable1() {
    std::array<uint8_t, 256> t{};
    for (int v = 0; v < 256; ++v) {
        int e = 0, acc = 0;
        for (int i = 7; i >= 0; --i) {
            acc ^= (v >> i) & 1;
            e |= acc << i;
        }
        t[v] = uint8_t(e);
    }
    return t;
}

// The same over a distance of two bits: from bit 5 down, a bit is XORed with the result bit two
// above it, so 0x80 gives 0xAA.
constexpr std::array<uint8_t, 256> MakeCarryTable2() {
    std::array<uint8_t, 256> t{};
    for (int v = 0; v < 256; ++v) {
        int e = v & 0xC0;
        for (int i = 5; i >= 0; --i) e |= (((v >> i) ^ (e >> (i + 2))) & 1) << i;
        t[v] = uint8_t(e);
    }
    return t;
}

constexpr std::array<uint8_t, 256> kCarry1 = MakeCarryTable1();
constexpr std::array<uint8_t, 256> kCarry2 = MakeCarryTable2();

uint32_t LoadLong(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

class Decoder {
public:
    Decoder(const uint8_t* in, uint32_t size, int32_t rowBytes, uint8_t* out, int32_t outRowBytes,
            uint32_t outSize, HyperCardClip clip, uint8_t* rows)
        : in_(in), size_(size), rowBytes_(rowBytes), out_(out), outRowBytes_(outRowBytes), outSize_(outSize),
          skip_(clip.rowsToSkip), startWord_(clip.startWord), widthBits_(clip.widthBits), cur_(rows),
          prev_(rows + rowBytes) {
        for (int i = 0; i < 8; ++i) patterns_[i] = (i % 2) ? 0x55555555u : 0xAAAAAAAAu;
    }

    int32_t Run(int32_t rowCount) {
        int32_t done = 0;
        while (done < rowCount) {
            if (pos_ >= size_) break;
            uint8_t b = in_[pos_];
            // Not consumed here: DataRow reads the same byte as its first code.
            if (b < kFirstRowOperation || b >= kFirstLongCode) {
                DataRow();
                Output(kEmit, 0);
                NextRow(done);
                continue;
            }
            ++pos_;
            if (b < kEndCode) {
                if (!Operation(RowClass(b - kFirstRowOperation), true, true)) break;
                NextRow(done);
            } else if (b >= kFirstDecoderCode && b < kFirstDecoderCode + 8) {
                // Stays in force for the following data rows until another is selected.
                decoder_ = b - kFirstDecoderCode;
            } else if (b == kEndCode || b <= kLastEndCode) {
                break;
            } else if (b <= kLastRepeatCode) {
                int n = b - kLastEndCode;
                if (pos_ >= size_ || in_[pos_] < kFirstRowOperation || in_[pos_] == kEndCode) break;
                RowClass cls = RowClass(in_[pos_++] & 7);
                bool ended = false;
                for (int r = 0; r < n && done < rowCount; ++r) {
                    // Just the last two repeats fill the row buffer, since later rows look back no
                    // further than two rows: of five, the fourth and fifth.
                    if (!Operation(cls, r == n - 1, r >= n - 2)) {
                        ended = true;
                        break;
                    }
                    NextRow(done);
                }
                if (ended) break;
            }
        }
        return done;
    }

private:
    enum OutputKind { kEmit, kFill, kWhite };

    // After the swap prev_ is the row just made and cur_ still holds the one before it, which the
    // next row finds as the row two above.
    void NextRow(int32_t& done) {
        std::swap(cur_, prev_);
        ++rowIndex_;
        ++done;
    }

    void Fill(uint8_t* row, uint32_t pattern) {
        for (int32_t i = 0; i + 4 <= rowBytes_; i += 4) std::memcpy(row + i, &pattern, 4);
        for (int32_t i = rowBytes_ & ~3; i < rowBytes_; ++i) row[i] = uint8_t(pattern);
    }

    // One row operation; false when the input ended before its data.
    bool Operation(RowClass cls, bool last, bool writeBuffer) {
        switch (cls) {
        case kRawRow: {
            uint32_t n = uint32_t(std::min<uint64_t>(uint64_t(rowBytes_), size_ - pos_));
            std::memcpy(cur_, in_ + pos_, n);
            pos_ += n;
            // The input ended inside the row: the rest is zeroed and the row written, but false
            // keeps Run from counting it.
            if (n < uint32_t(rowBytes_)) {
                std::memset(cur_ + n, 0, size_t(rowBytes_) - n);
                Output(kEmit, 0);
                return false;
            }
            Output(kEmit, 0);
            return true;
        }
        case kWhiteRow:
            if (writeBuffer) std::memset(cur_, 0, size_t(rowBytes_));
            Output(kWhite, 0);
            return true;
        case kBlackRow:
            if (writeBuffer) Fill(cur_, 0xFFFFFFFFu);
            Output(kFill, 0xFFFFFFFFu);
            return true;
        case kPatternRow: {
            if (pos_ >= size_) return false;
            uint32_t pattern = in_[pos_++] * 0x01010101u;
            // Kept by row modulo 8, so a pattern set at row 3 is used again by a stored-pattern
            // row at 11.
            patterns_[rowIndex_ % 8] = pattern;
            if (writeBuffer) Fill(cur_, pattern);
            Output(kFill, pattern);
            return true;
        }
        case kStoredPatternRow: {
            uint32_t pattern = patterns_[rowIndex_ % 8];
            if (writeBuffer) Fill(cur_, pattern);
            Output(kFill, pattern);
            return true;
        }
        case kPreviousRow:
            // The swap brings the row above into cur_, and the one in NextRow undoes it, so
            // repeats need no copying. The last one does copy, because the next row must then find
            // the same row both one and two above.
            std::swap(cur_, prev_);
            if (last) std::memcpy(prev_, cur_, size_t(rowBytes_));
            Output(kEmit, 0);
            return true;
        case kTwoAboveRow:
            Output(kEmit, 0);
            return true;
        case kNoRow:
            return true;
        }
        return true;
    }

    // Builds the current row from data codes with the current decoder.
    void DataRow() {
        enum { kStore, kXor, kCarry } how = kStore;
        const uint8_t* table = kCarry1.data();
        int shift = 7;
        switch (decoder_) {
        // zeros() writes nothing in store mode, so cur_ must be cleared first. Decoders 3 and 6
        // leave it alone because it holds the row two above, which they XOR into; decoders 2 and 5
        // start from the previous row.
        case 0: case 1: case 7: std::memset(cur_, 0, size_t(rowBytes_)); break;
        case 2: std::memcpy(cur_, prev_, size_t(rowBytes_)); how = kXor; break;
        case 3: how = kXor; break;
        case 4: std::memset(cur_, 0, size_t(rowBytes_)); how = kCarry; break;
        case 5: std::memcpy(cur_, prev_, size_t(rowBytes_)); how = kCarry; break;
        case 6: how = kCarry, table = kCarry2.data(), shift = 6; break;
        }
        int32_t i = 0;
        uint8_t carry = 0;
        // Zero data bytes still change the row while a carry is pending. A carry reproduces itself
        // through the table, 0x80 giving 0xFF and then 0x80 again, so one value serves the whole
        // run.
        auto zeros = [&](int32_t n) {
            int32_t end = std::min(rowBytes_, i + n);
            if (how == kCarry && table[carry]) {
                uint8_t e = table[carry];
                for (int32_t k = i; k < end; ++k) cur_[k] ^= e;
                carry = uint8_t(e << shift);
            }
            i += n;
        };
        auto data = [&](int32_t n) {
            for (; n > 0 && pos_ < size_; --n, ++i) {
                uint8_t v = in_[pos_++];
                if (i >= rowBytes_) continue;   // a count past the row's end: read, not written
                if (how == kStore) {
                    cur_[i] = v;
                } else if (how == kXor) {
                    cur_[i] ^= v;
                } else {
                    // The carry puts the last result bits at the top of the next byte, so the XOR
                    // chain runs on across bytes.
                    uint8_t e = table[carry ^ v];
                    cur_[i] ^= e;
                    carry = uint8_t(e << shift);
                }
            }
        };
        while (i < rowBytes_) {
            if (pos_ >= size_) {
                zeros(rowBytes_ - i);
                break;
            }
            uint8_t code = in_[pos_];
            if (code >= kFirstRowOperation && code < kFirstLongCode) {
                zeros(rowBytes_ - i);   // the byte starts the next row
                break;
            }
            ++pos_;
            if (code < kFirstRowOperation) {
                // 0x35 is 5 zero bytes, then 3 data bytes; 0xC2 is 16 data bytes and 0xE3 is 48
                // zero bytes.
                zeros(code & 0x0F);
                data(code >> 4);
            } else if (code <= 0xDF) {
                data((code - kFirstLongCode) * 8);
            } else {
                zeros((code - 0xE0) * 16);
            }
        }
        if (decoder_ == 0) {
            for (int32_t k = 2; k < rowBytes_; ++k) cur_[k] ^= cur_[k - 2];
        } else if (decoder_ == 7) {
            for (int32_t k = 1; k < rowBytes_; ++k) cur_[k] ^= cur_[k - 1];
        }
    }

    // Writes n bytes at the output position + offset, within the destination.
    void Put(int64_t offset, const uint8_t* bytes, int64_t n, uint32_t pattern) {
        int64_t at = outPos_ + offset;
        // Whichever ends first, the destination or its current row, limits the write.
        int64_t room = std::min<int64_t>(int64_t(outSize_) - at, int64_t(outRowBytes_) - offset);
        n = std::min(n, room);
        if (n <= 0) return;
        if (bytes) {
            std::memcpy(out_ + at, bytes, size_t(n));
        } else {
            for (int64_t k = 0; k < n; ++k) out_[at + k] = uint8_t(pattern >> (8 * (k % 4)));
        }
    }

    void Output(OutputKind kind, uint32_t pattern) {
        // With 2 rows to skip, the first two calls return before outPos_ moves, and the third
        // writes at the top.
        if (--skip_ >= 0) return;
        int32_t widthBytes = widthBits_ / 8;
        if (kind == kEmit) {
            int64_t from = int64_t(startWord_) * 4;
            int64_t n = std::min<int64_t>(widthBytes, int64_t(rowBytes_) - from);
            const uint8_t* source = cur_ + from;
            int64_t lead = 0;
            while (lead + 4 <= n && LoadLong(source + lead) == 0) lead += 4;
            // For 12 bytes whose first 4 are zero, 8 bytes are written at offset 4; an all-zero
            // row writes nothing.
            if (lead + 4 <= n) Put(lead, source + lead, (n - lead) & ~int64_t(3), 0);
        } else if (kind == kFill) {
            Put(0, nullptr, int64_t((widthBytes + 3) / 4) * 4, pattern);
        }
        outPos_ += outRowBytes_;
    }

    const uint8_t* in_;
    uint32_t size_;
    uint32_t pos_ = 0;
    int32_t rowBytes_;
    uint8_t* out_;
    int32_t outRowBytes_;
    uint32_t outSize_;
    int64_t outPos_ = 0;
    int32_t skip_;
    int32_t startWord_;
    int32_t widthBits_;
    uint8_t* cur_;
    uint8_t* prev_;
    uint32_t rowIndex_ = 0;
    int decoder_ = 1;
    uint32_t patterns_[8];
};

}  // namespace

const uint8_t* const CarryTable1 = kCarry1.data();
const uint8_t* const CarryTable2 = kCarry2.data();

int32_t DecodeHyperCardBitmap(const uint8_t* encoded, uint32_t size, int16_t rowBytes, uint8_t* destination,
                              int16_t destinationRowBytes, uint32_t destinationSize, int16_t rowCount,
                              HyperCardClip clip) {
    if (rowBytes <= 0 || destinationRowBytes < 0 || clip.startWord < 0 || clip.widthBits < 0) return -1;
    // Null input counts as empty and yields 0 rows; a null destination still decodes and counts,
    // writing nothing.
    if (!encoded) size = 0;
    if (!destination) destinationSize = 0;
    OwnedBlock rows(uint32_t(2 * rowBytes));
    if (!rows) return -1;
    Decoder decoder(encoded, size, rowBytes, destination, destinationRowBytes, destinationSize, clip, rows.get());
    return decoder.Run(rowCount);
}

// StackInfo (SINF): user level, encryption level, cantabort and cantpeek,
// the 40 fill patterns and the font table of a stack, with their stored form.
#include "objects/stack_info.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "objects/class_registration.h"
#include "objects/document_graphics.h"
#include "objects/record_reports.h"
#include "platform/util/counted_text.h"
#include "platform/util/pstring.h"
#include "platform/util/string_handles.h"

// Keeps a stack's settings in memory and turns them into record bytes and back. The level and
// pattern setters compare first, and only a value that differs is stored, marks the record
// modified and is announced. GetFontIndex appends fonts to a table, while entries read from a
// record get their run-time numbers later, on first use, from the document graphics. GetRecordSize
// and WriteRecord both settle the pattern bit before the base class runs, so that the flags word
// and the bytes agree. ReadRecord checks the font block before it changes these settings. The
// overrides reach the InfoRecord part through SendSuper with StackInfoClass.
ClassRecord* StackInfoClass = nullptr;

// A stack whose patterns equal this table is written without them, so an edit to a byte here
// changes what such stacks show when they are read again.
const uint8_t kDefaultPatterns[kPatternCount][kPatternSize] = {
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
    {0x80, 0x00, 0x00, 0x00, 0x08, 0x00, 0x00, 0x00},
    {0x88, 0x00, 0x22, 0x00, 0x88, 0x00, 0x22, 0x00},
    {0x88, 0x88, 0x22, 0x22, 0x88, 0x88, 0x22, 0x22},
    {0x88, 0xAA, 0x22, 0xAA, 0x88, 0xAA, 0x22, 0xAA},
    {0xCC, 0xAA, 0x33, 0xAA, 0xCC, 0xAA, 0x33, 0xAA},
    {0xEE, 0xAA, 0xBB, 0xAA, 0xEE, 0xAA, 0xBB, 0xAA},
    {0xEE, 0xBB, 0xBB, 0xEE, 0xEE, 0xBB, 0xBB, 0xEE},
    {0xFF, 0xBB, 0xFF, 0xEE, 0xFF, 0xBB, 0xFF, 0xEE},
    {0xFF, 0xBB, 0xFF, 0xFF, 0xFF, 0xBB, 0xFF, 0xFF},
    {0x80, 0x10, 0x02, 0x20, 0x01, 0x08, 0x40, 0x04},
    {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
    {0x88, 0x22, 0x88, 0x22, 0x88, 0x22, 0x88, 0x22},
    {0x11, 0x22, 0x44, 0x88, 0x11, 0x22, 0x44, 0x88},
    {0xC4, 0x80, 0x0C, 0x68, 0x43, 0x02, 0x30, 0x26},
    {0xB1, 0x30, 0x03, 0x1B, 0xD8, 0xC0, 0x0C, 0x8D},
    {0xAA, 0x00, 0xAA, 0x00, 0xAA, 0x00, 0xAA, 0x00},
    {0x88, 0x22, 0x55, 0x22, 0x88, 0x22, 0x55, 0x22},
    {0x88, 0x55, 0x22, 0x55, 0x88, 0x55, 0x22, 0x55},
    {0x77, 0xDD, 0x77, 0xDD, 0x77, 0xDD, 0x77, 0xDD},
    {0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
    {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55},
    {0x03, 0x84, 0x48, 0x30, 0x0C, 0x02, 0x01, 0x01},
    {0x82, 0x44, 0x39, 0x44, 0x82, 0x01, 0x01, 0x01},
    {0x88, 0x14, 0x22, 0x41, 0x88, 0x41, 0x22, 0x14},
    {0x80, 0x80, 0x41, 0x3E, 0x08, 0x08, 0x14, 0xE3},
    {0x22, 0x04, 0x8C, 0x74, 0x22, 0x17, 0x98, 0x10},
    {0xBE, 0x80, 0x88, 0x08, 0xEB, 0x08, 0x88, 0x80},
    {0x25, 0xC8, 0x32, 0x89, 0x64, 0x24, 0x4C, 0x92},
    {0xA2, 0x9C, 0x41, 0xBE, 0x2A, 0xC9, 0x14, 0xEB},
    {0x40, 0xA0, 0x00, 0x00, 0x04, 0x0A, 0x00, 0x00},
    {0x80, 0x40, 0x20, 0x00, 0x02, 0x04, 0x08, 0x00},
    {0xAA, 0x00, 0x80, 0x00, 0x88, 0x00, 0x80, 0x00},
    {0xFF, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80},
    {0x08, 0x1C, 0x22, 0xC1, 0x80, 0x01, 0x02, 0x04},
    {0xFF, 0x80, 0x80, 0x80, 0xFF, 0x08, 0x08, 0x08},
    {0xF8, 0x74, 0x22, 0x47, 0x8F, 0x17, 0x22, 0x71},
    {0xBF, 0x00, 0xBF, 0xBF, 0xB0, 0xB0, 0xB0, 0xB0},
    {0xFF, 0x7F, 0xBE, 0x5D, 0xA2, 0x41, 0x80, 0x00},
    {0xFA, 0xF5, 0xFA, 0xF5, 0xA0, 0x50, 0xA0, 0x50},
};

namespace {

// The answer of StackInfo_GetPattern for a number outside the table, such as 0 or 41.
const uint8_t kBlackPattern[kPatternSize] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

// The pointer belongs to the handle now in fontTable. Fetch it again after GetFontIndex has
// appended a font, since that frees the old handle.
uint8_t* TableBytes(const StackInfo* self) {
    return static_cast<uint8_t*>(HandleData(self->fontTable));
}

// Serves as the offset of entry n when given n, and as the offset of the names block when given
// the font count. With 3 fonts the names start at byte 12.
uint32_t EntriesSize(int16_t count) { return uint32_t(count) * kFontEntrySize; }

// The offset of an entry's name in the table, or 0 when the names block
// does not hold it.
uint32_t NameOffset(const StackInfo* self, int16_t index) {
    const uint32_t size = GetHandleSize(self->fontTable);
    // Names have varying lengths, so the way to name n is to step over the n names before it. With
    // two fonts, Arial and Times, the names start at 8 and the second is found at 8 + 1 + 5 = 14.
    // An offset of 0 can mean failure because with one entry or more the names start at 4 or
    // later.
    uint32_t at = EntriesSize(self->fontCount);
    const uint8_t* bytes = TableBytes(self);
    for (int16_t n = 0; n < index; ++n) {
        if (at >= size) return 0;
        at += 1u + bytes[at];
    }
    // Both the length byte and the text it announces must lie inside the table, since ResolveEntry
    // copies that many bytes.
    if (at >= size || at + 1u + bytes[at] > size) return 0;
    return at;
}

int16_t EntryNumber(const StackInfo* self, int16_t index) {
    const uint8_t* entry = TableBytes(self) + EntriesSize(index);
    // Low byte first. The bytes FF FF give 0xFFFF, which as a signed number is -1, the mark for a
    // font not looked up yet.
    return int16_t(uint16_t(entry[2] | entry[3] << 8));
}

void SetEntryNumber(StackInfo* self, int16_t index, int16_t number) {
    uint8_t* entry = TableBytes(self) + EntriesSize(index);
    entry[2] = uint8_t(uint16_t(number));
    entry[3] = uint8_t(uint16_t(number) >> 8);
}

// The count and the handle are cleared together, because the loops over the entries go by the
// count alone and would read a freed table.
void FreeFontTable(StackInfo* self) {
    FreeHandle(self->fontTable);
    self->fontTable = nullptr;
    self->fontCount = 0;
}

void SetStackDefaults(StackInfo* self) {
    std::memcpy(self->patterns, kDefaultPatterns, sizeof(self->patterns));
    self->userLevel = kDefaultUserLevel;
    self->fontCount = 0;
    // The old handle is overwritten, not freed. A caller whose record may hold a table has to call
    // FreeFontTable first, as StackInfo_SetDefault does.
    self->fontTable = nullptr;
    self->cantAbort = 0;
    self->cantPeek = 0;
    self->encryptionLevel = 0;
}

bool PatternsAreDefault(const StackInfo* self) {
    // The 320 bytes are compared as one block, so a single changed row makes the record store the
    // whole set of 40.
    return EqualBytes(self->patterns, kDefaultPatterns, kStackPatternsSize);
}

// S of the stored font block: two bytes per entry and the names block.
uint32_t StoredFontBytes(const StackInfo* self) {
    // For Arial and Times the table takes 8 bytes of entries and 12 of names, 20 together. Stored
    // it takes 2 x 2 + 20 - 8 = 16, because the run-time numbers are left out.
    if (self->fontTable == nullptr || self->fontCount == 0) return 0;
    return kStoredFontEntrySize * uint32_t(self->fontCount) + GetHandleSize(self->fontTable) -
           EntriesSize(self->fontCount);
}

// GetRecordSize and WriteRecord both ask this, which keeps the announced size and the written
// bytes in step. A change to the condition must stay shared by the two.
bool WritesFontBlock(const StackInfo* self, uint8_t portable) {
    return portable == 0 && self->fontCount != 0 && self->fontTable != nullptr;
}

// The receiver of kSelChanged tells the settings apart by the setter's selector passed along. The
// value is the new level or, for a pattern, its number.
void Announce(StackInfo* self, Selector selector, intptr_t value) {
    Send<ChangedMethod>(self, kSelChanged, selector, value);
}

// ---- Operations, in method-table order ----------------------------------

intptr_t StackInfo_SetUserLevel(StackInfo* self, int16_t level) {
    if (level == self->userLevel) return 0;
    self->userLevel = level;
    RecordSetModified(self, true);
    Announce(self, kSelSetUserLevel, level);
    return 1;
}

intptr_t StackInfo_GetUserLevel(StackInfo* self) { return self->userLevel; }

// Stores the number and re-encrypts nothing. Stack_SetEncryptionLevel uses the answer 1 to decide
// that the stack's objects must be rewritten.
intptr_t StackInfo_SetEncryptionLevel(StackInfo* self, int16_t level) {
    if (level == self->encryptionLevel) return 0;
    self->encryptionLevel = level;
    RecordSetModified(self, true);
    Announce(self, kSelSetEncryptionLevel, level);
    return 1;
}

intptr_t StackInfo_GetEncryptionLevel(StackInfo* self) { return self->encryptionLevel; }

intptr_t StackInfo_GetPatternCount(StackInfo*) { return kPatternCount; }

intptr_t StackInfo_SetPattern(StackInfo* self, const uint8_t* pattern, int16_t number) {
    // Pattern numbers start at 1, so number 40 is row 39. Bad numbers and a null pattern are
    // refused before the row is addressed.
    if (number < 1 || number > kPatternCount || pattern == nullptr) return 0;
    uint8_t* stored = self->patterns[number - 1];
    if (EqualBytes(pattern, stored, kPatternSize)) return 0;
    std::memcpy(stored, pattern, kPatternSize);
    RecordSetModified(self, true);
    Announce(self, kSelSetPattern, number);
    return 1;
}

// The result travels through destination, which must have room for 8 bytes. The returned 0 says
// nothing about whether the number was in range.
intptr_t StackInfo_GetPattern(StackInfo* self, uint8_t* destination, int16_t number) {
    const uint8_t* source =
        number >= 1 && number <= kPatternCount ? self->patterns[number - 1] : kBlackPattern;
    std::memcpy(destination, source, kPatternSize);
    return 0;
}

// The entry's run-time number, looked up by its family name on first use.
// Stays -1 (answering 0) while graphics cannot name the font.
int16_t ResolveEntry(StackInfo* self, int16_t index) {
    // The index must name an existing entry of a table that is not null; the two callers see to
    // that by going by fontCount.
    const int16_t known = EntryNumber(self, index);
    if (known != kFontNotLookedUp) return known;
    const DocumentGraphics* graphics = CurrentDocumentGraphics();
    if (graphics == nullptr || graphics->fontNumberByName == nullptr) return 0;
    const uint32_t nameAt = NameOffset(self, index);
    if (nameAt == 0) return 0;
    // Room for the length byte and the longest counted string, 255 characters.
    unsigned char name[256];
    std::memcpy(name, TableBytes(self) + nameAt, 1u + TableBytes(self)[nameAt]);
    const uint8_t* entry = TableBytes(self) + EntriesSize(index);
    FontDescription font{entry[0], entry[1], NewStringHandle(name)};
    if (font.familyName == nullptr) return 0;
    const int16_t number = graphics->fontNumberByName(&font);
    // The family name handle was made for this one lookup and is freed before the answer is
    // judged, so both outcomes below leave nothing behind.
    FreeHandle(font.familyName);
    // Storing -1 would look the same as an entry not tried yet, so the entry is left as it is and
    // is looked up again at the next call.
    if (number == kFontNotLookedUp) return 0;
    // The run-time number is not stored: the record stays unmodified.
    SetEntryNumber(self, index, number);
    return number;
}

intptr_t StackInfo_GetFontIndex(StackInfo* self, int16_t fontNumber) {
    // ResolveEntry answers 0 for a font it cannot find. The second comparison keeps a request for
    // font number 0 from matching such an entry, whose stored number is still -1. When two entries
    // have the same number, the lower index wins.
    for (int16_t index = 0; index < self->fontCount; ++index)
        if (ResolveEntry(self, index) == fontNumber && EntryNumber(self, index) == fontNumber)
            return index;
    const DocumentGraphics* graphics = CurrentDocumentGraphics();
    if (graphics == nullptr || graphics->getFontEntry == nullptr) return -1;
    FontDescription font{};
    // The font is new to this stack, so its charset, pitch and family name are needed to make an
    // entry that can be found again in a later run.
    if (!graphics->getFontEntry(fontNumber, &font)) return -1;
    unsigned char name[256];
    GetStringHandle(font.familyName, name);
    FreeHandle(font.familyName);
    // fontCount is a signed 16-bit number, and one more entry would overflow it.
    if (self->fontCount == INT16_MAX) return -1;

    // The new table is built whole before it replaces the old one, so that
    // the count never names more entries than the table holds.
    const uint32_t oldSize = self->fontTable != nullptr ? GetHandleSize(self->fontTable) : 0;
    const uint32_t oldEntries = EntriesSize(self->fontCount);
    const uint32_t names = oldSize - oldEntries;
    // Adding Courier to the 20-byte table of Arial and Times needs 20 + 4 + 1 + 7 = 32 bytes.
    Handle table = AllocHandle(oldSize + kFontEntrySize + 1u + name[0]);
    if (table == nullptr) return -1;
    auto* bytes = static_cast<uint8_t*>(HandleData(table));
    if (oldEntries != 0) std::memcpy(bytes, TableBytes(self), oldEntries);
    // The new entry goes behind the old ones and pushes the names block 4 bytes on. Old entries
    // keep their positions, which matters because text styles store those positions as font
    // indexes.
    uint8_t* entry = bytes + oldEntries;
    entry[0] = font.charset;
    entry[1] = font.pitchAndFamily;
    entry[2] = uint8_t(uint16_t(fontNumber));
    entry[3] = uint8_t(uint16_t(fontNumber) >> 8);
    if (names != 0) std::memcpy(entry + kFontEntrySize, TableBytes(self) + oldEntries, names);
    // The name goes last, so that the order of the names stays the order of the entries.
    std::memcpy(entry + kFontEntrySize + names, name, 1u + name[0]);
    // The old table may be freed only now, after its entries and names have been copied out of it.
    FreeHandle(self->fontTable);
    self->fontTable = table;
    // The old count is the index of the new entry: the third font gets index 2.
    const int16_t index = self->fontCount++;
    RecordSetModified(self, true);
    return index;
}

// An answer of 0 covers an index out of range as well as a font that cannot be found now.
intptr_t StackInfo_GetFontNumber(StackInfo* self, int16_t index) {
    if (index < 0 || index >= self->fontCount || self->fontTable == nullptr) return 0;
    return ResolveEntry(self, index);
}

// Answers 0 whether or not the flag changed, and sends no announcement, unlike the level setters.
intptr_t StackInfo_SetCantAbort(StackInfo* self, uint8_t flag) {
    if (flag != self->cantAbort) {
        self->cantAbort = flag;
        RecordSetModified(self, true);
    }
    return 0;
}

intptr_t StackInfo_GetCantAbort(StackInfo* self) { return self->cantAbort; }

intptr_t StackInfo_SetCantPeek(StackInfo* self, uint8_t flag) {
    if (flag != self->cantPeek) {
        self->cantPeek = flag;
        RecordSetModified(self, true);
    }
    return 0;
}

intptr_t StackInfo_GetCantPeek(StackInfo* self) { return self->cantPeek; }

// ---- Overrides ------------------------------------------------------------

intptr_t StackInfo_Compare(StackInfo* self, StackInfo* other, ObjectHandle owner,
                           ObjectHandle otherOwner, uint8_t delimiter) {
    // The base class makes the report. When it gives none, null goes back and the stack settings
    // are not compared.
    auto report = reinterpret_cast<Handle>(SendSuper<CompareMethod>(
        StackInfoClass, self, kSelCompare, other, owner, otherOwner, delimiter));
    if (report == nullptr || other == nullptr) return reinterpret_cast<intptr_t>(report);
    // The other record's value comes first and this one's second, so the report reads as a change
    // from other to self. Patterns and fonts add nothing to it.
    ReportNumberChange(report, other->userLevel, self->userLevel,
                       "userlevel"_counted, delimiter);
    ReportNumberChange(report, other->encryptionLevel, self->encryptionLevel,
                       "encryptionlevel"_counted,
                       delimiter);
    ReportBooleanChange(report, other->cantAbort, self->cantAbort,
                        "cantabort"_counted, delimiter);
    ReportBooleanChange(report, other->cantPeek, self->cantPeek,
                        "cantpeek"_counted, delimiter);
    return reinterpret_cast<intptr_t>(report);
}

intptr_t StackInfo_Init(StackInfo* self) {
    SendSuper<OperationMethod>(StackInfoClass, self, kSelInit);
    SetStackDefaults(self);
    return 0;
}

intptr_t StackInfo_Free(StackInfo* self) {
    // The table is freed before the base class gets the message, while self can still be read.
    FreeFontTable(self);
    return SendSuper<OperationMethod>(StackInfoClass, self, kSelFree);
}

intptr_t StackInfo_SetDefault(StackInfo* self) {
    SendSuper<SetDefaultMethod>(StackInfoClass, self, kSelSetDefault);
    // Must come before SetStackDefaults, which sets fontTable to null and would lose the handle.
    FreeFontTable(self);
    SetStackDefaults(self);
    return 0;
}

void UpdatePatternBit(StackInfo* self) {
    // The bit says that the patterns are left out, so equal to the defaults means set. It lives in
    // the flags word of the InfoRecord part, which is why it has to be right before the base class
    // writes that part.
    if (PatternsAreDefault(self))
        self->info.flags |= kInfoStoredPartPresent;
    else
        self->info.flags &= ~kInfoStoredPartPresent;
}

intptr_t StackInfo_GetRecordSize(StackInfo* self, uint8_t portable) {
    UpdatePatternBit(self);
    uint32_t size = uint32_t(
        SendSuper<GetRecordSizeMethod>(StackInfoClass, self, kSelGetRecordSize, portable));
    // Mirrors WriteRecord step by step. With changed patterns and the fonts Arial and Times this
    // part takes 8 + 320 + 4 + 16 = 348 bytes.
    size += kStackPartHeaderSize;
    if ((self->info.flags & kInfoStoredPartPresent) == 0) size += kStackPatternsSize;
    if (WritesFontBlock(self, portable)) size += 4 + StoredBlockSize(StoredFontBytes(self));
    return intptr_t(size);
}

intptr_t StackInfo_WriteRecord(StackInfo* self, RecordBuffer* buffer, uint32_t offset,
                               uint8_t portable) {
    // The patterns written are those the bit announces, also when the size
    // was not asked first.
    UpdatePatternBit(self);
    // The base class writes its part first and answers the offset at which this part begins, or
    // kRecordFailed.
    const uint32_t start = uint32_t(SendSuper<WriteRecordMethod>(
        StackInfoClass, self, kSelWriteRecord, buffer, offset, portable));
    if (start == kRecordFailed) return kRecordFailed;
    RecordWriter out(buffer, start);
    out.U16(kStackPartVersion);
    out.U16(uint16_t(self->fontCount));
    out.U8(uint8_t(self->userLevel));
    out.U8(uint8_t(self->encryptionLevel));
    out.U16(uint16_t((self->cantAbort != 0 ? kStackFlagCantAbort : 0) |
                     (self->cantPeek != 0 ? kStackFlagCantPeek : 0)));
    if ((self->info.flags & kInfoStoredPartPresent) == 0)
        out.Block(self->patterns, kStackPatternsSize);
    if (WritesFontBlock(self, portable)) {
        const uint32_t stored = StoredFontBytes(self);
        const uint32_t entries = EntriesSize(self->fontCount);
        std::vector<uint8_t> block;
        block.reserve(stored);
        const uint8_t* table = TableBytes(self);
        // Only charset and pitch-and-family are copied from each 4-byte entry. The number in its
        // other two bytes holds for the running program alone.
        for (int16_t n = 0; n < self->fontCount; ++n) {
            block.push_back(table[EntriesSize(n)]);
            block.push_back(table[EntriesSize(n) + 1]);
        }
        block.insert(block.end(), table + entries, table + GetHandleSize(self->fontTable));
        // The length written is the one without padding. ReadRecord works out the padding from it.
        out.U32(stored);
        out.Block(block.data(), stored);
    }
    return out.Result();
}

// Checks that a names block holds exactly `count` counted strings.
bool NamesBlockIsSound(const uint8_t* names, uint32_t size, uint32_t count) {
    // The length byte is read only after its position is known to lie inside the block. For Arial
    // and Times, 12 bytes, the position goes 0, 6, 12 and ends at the size. A thirteenth byte
    // would make the block unsound.
    uint32_t at = 0;
    for (uint32_t n = 0; n < count; ++n) {
        if (at >= size) return false;
        at += 1u + names[at];
        if (at > size) return false;
    }
    return at == size;
}

intptr_t StackInfo_ReadRecord(StackInfo* self, const RecordBuffer* buffer, uint32_t offset,
                              uint32_t length, uint8_t portable) {
    const uint32_t start = uint32_t(SendSuper<ReadRecordMethod>(
        StackInfoClass, self, kSelReadRecord, buffer, offset, length, portable));
    // The start must lie within the given range, otherwise the subtraction in the next line would
    // wrap round to a huge length.
    if (start == kRecordFailed || start < offset || start - offset > length) return kRecordFailed;
    RecordReader in(buffer, start, length - (start - offset));
    uint16_t version = 0;
    uint16_t count = 0;
    uint8_t userLevel = 0;
    uint8_t encryptionLevel = 0;
    uint16_t flags = 0;
    in.U16(&version);
    in.U16(&count);
    in.U8(&userLevel);
    in.U8(&encryptionLevel);
    in.U16(&flags);
    // Set by the base class's read just above, so this test cannot move in front of it.
    const bool defaultPatterns = (self->info.flags & kInfoStoredPartPresent) != 0;
    const uint8_t* patterns = defaultPatterns ? nullptr : in.Take(kStackPatternsSize);
    // One test covers the header reads and the patterns. A count above 32767 would turn negative
    // in fontCount.
    if (in.Failed() || count > uint16_t(INT16_MAX)) return kRecordFailed;

    // The font block, checked whole before anything is taken over.
    Handle table = nullptr;
    // A portable record carries a font count but no font block, so the count must not lead to a
    // read there.
    const bool readsFonts = version == kStackPartVersion && portable == 0;
    if (readsFonts && count != 0) {
        uint32_t stored = 0;
        if (!in.U32(&stored)) return kRecordFailed;
        const uint32_t entryBytes = kStoredFontEntrySize * count;
        // Too small a length is refused first, because the size of the names is found by
        // subtraction.
        const uint8_t* block = stored >= entryBytes ? in.Take(stored) : nullptr;
        if (block == nullptr || !NamesBlockIsSound(block + entryBytes, stored - entryBytes, count))
            return kRecordFailed;
        // The padding up to a multiple of 4 may be cut off at the part's end.
        in.Skip(std::min(StoredBlockSize(stored) - stored, in.Remaining()));
        const uint32_t names = stored - entryBytes;
        // With 2 fonts and 16 stored bytes the names take 16 - 4 = 12, and the table gets 8 + 12 =
        // 20, as the entries grow from 2 bytes to 4.
        table = AllocHandle(EntriesSize(int16_t(count)) + names);
        if (table == nullptr) return kRecordFailed;
        auto* bytes = static_cast<uint8_t*>(HandleData(table));
        for (uint32_t n = 0; n < count; ++n) {
            bytes[n * kFontEntrySize] = block[n * kStoredFontEntrySize];
            bytes[n * kFontEntrySize + 1] = block[n * kStoredFontEntrySize + 1];
            // FF FF is -1, which makes ResolveEntry look the font up by name on first use.
            bytes[n * kFontEntrySize + 2] = 0xFF;
            bytes[n * kFontEntrySize + 3] = 0xFF;
        }
        if (names != 0) std::memcpy(bytes + EntriesSize(int16_t(count)), block + entryBytes, names);
    }

    // A re-read part gives the stored flags, whichever the record held before.
    self->cantAbort = (flags & kStackFlagCantAbort) != 0 ? 1 : 0;
    self->cantPeek = (flags & kStackFlagCantPeek) != 0 ? 1 : 0;
    self->userLevel = userLevel;
    self->encryptionLevel = encryptionLevel;
    if (patterns != nullptr) std::memcpy(self->patterns, patterns, kStackPatternsSize);
    if (readsFonts) {
        // The old table is freed and the new one becomes the record's own. A stored count of 0
        // leaves the stack without fonts; a portable read skips this and keeps the present table.
        FreeFontTable(self);
        self->fontTable = table;
        self->fontCount = table != nullptr ? int16_t(count) : 0;
    }
    return in.Result();
}

// Kept in the order of the selectors in the header. The parameters after self must match the
// signature type the callers give to Send, such as int16_t for SetLevelMethod.
const MethodBinding kNewOperations[] = {
    Bind<&StackInfo_SetUserLevel>(kSelSetUserLevel),
    Bind<&StackInfo_GetUserLevel>(kSelGetUserLevel),
    Bind<&StackInfo_SetEncryptionLevel>(kSelSetEncryptionLevel),
    Bind<&StackInfo_GetEncryptionLevel>(kSelGetEncryptionLevel),
    Bind<&StackInfo_GetPatternCount>(kSelGetPatternCount),
    Bind<&StackInfo_SetPattern>(kSelSetPattern),
    Bind<&StackInfo_GetPattern>(kSelGetPattern),
    Bind<&StackInfo_GetFontIndex>(kSelGetFontIndex),
    Bind<&StackInfo_GetFontNumber>(kSelGetFontNumber),
    Bind<&StackInfo_SetCantAbort>(kSelSetCantAbort),
    Bind<&StackInfo_GetCantAbort>(kSelGetCantAbort),
    Bind<&StackInfo_SetCantPeek>(kSelSetCantPeek),
    Bind<&StackInfo_GetCantPeek>(kSelGetCantPeek),
};

// These functions all pass their selector on with SendSuper, so that the InfoRecord part takes its
// share in the work.
const MethodBinding kOverrides[] = {
    Bind<&StackInfo_Compare>(kSelCompare),
    Bind<&StackInfo_Init>(kSelInit),
    Bind<&StackInfo_Free>(kSelFree),
    Bind<&StackInfo_SetDefault>(kSelSetDefault),
    Bind<&StackInfo_GetRecordSize>(kSelGetRecordSize),
    Bind<&StackInfo_WriteRecord>(kSelWriteRecord),
    Bind<&StackInfo_ReadRecord>(kSelReadRecord),
};

}  // namespace

// The size given is that of the whole StackInfo, with the InfoRecord at its start. No class set-up
// function is named, where kStackRegistration gives Stack_InitClass.
const ClassRegistration kStackInfoRegistration = {
    &StackInfoClass, kInfoRecordClassDataSize, sizeof(StackInfo), kNewOperations, kOverrides,
    nullptr, nullptr,
};

/*
 * Finds, copies, replaces, deletes and counts chars, words, items and lines in text handles, as
 * methods of two script classes. The Chunk class handles whole contents, while TextChunk turns a
 * chunk list into a byte range [start, end) through GetChunkRange and then copies or splices that
 * range. The ChunkGetData, ChunkSetData and ChunkDeleteData calls send to the class given, or to
 * TextChunk when it is null. Both classes keep their state in class variables, which the InitClass
 * routines fill: preposition ids, chunk type ids and the current item delimiter. Until the class
 * pointers are set, the accessors answer kNoNameId or a comma.
 */
#include "script/chunks.h"

#include <cstring>

#include "objects/class_registration.h"
#include "objects/part_data.h"
#include "platform/util/random.h"
#include "script/registries.h"
#include "script/script_constants.h"
#include "script/script_value.h"
#include "script/vocabulary.h"

ClassRecord* ChunkClass = nullptr;
ClassRecord* TextChunkClass = nullptr;

namespace {

constexpr unsigned char kReturn = 13;
constexpr unsigned char kSpace = ' ';
constexpr unsigned char kQuote = '"';
constexpr unsigned char kDefaultItemDelimiter = ',';

struct ChunkClassVariables {
    int16_t intoPreposition;
};

// The base variables come first, so code that views this block as ChunkClassVariables finds them
// at the same offset.
struct TextChunkClassVariables {
    ChunkClassVariables chunk;
    int16_t afterPreposition;
    int16_t beforePreposition;
    int16_t itemType;
    int16_t charType;
    int16_t characterType;
    int16_t wordType;
    int16_t lineType;
    uint16_t itemDelimiter;   // one character in the low byte
};

// Chunk classes have no instances of interest; a SimpleObject header plus one word.
struct ChunkInstance {
    SimpleObjectHeader header;
    int32_t reserved;
};

ChunkClassVariables* ChunkVars() {
    return ChunkClass != nullptr ? static_cast<ChunkClassVariables*>(ClassVariables(ChunkClass)) : nullptr;
}
TextChunkClassVariables* TextVars() {
    return TextChunkClass != nullptr ? static_cast<TextChunkClassVariables*>(ClassVariables(TextChunkClass))
                                     : nullptr;
}

// Type ids are handed out at run time and cannot be switch labels; KindOf maps them to these fixed
// values.
enum class ChunkKind { Chars, Words, Items, Lines, Unknown };

// The words char and character have separate ids but one kind. Before the TextChunk class exists,
// every type is Unknown, which GetChunkRange turns into an error.
ChunkKind KindOf(uint16_t type) {
    const TextChunkClassVariables* v = TextVars();
    if (v == nullptr) return ChunkKind::Unknown;
    int16_t t = int16_t(type);
    if (t == v->charType || t == v->characterType) return ChunkKind::Chars;
    if (t == v->wordType) return ChunkKind::Words;
    if (t == v->itemType) return ChunkKind::Items;
    if (t == v->lineType) return ChunkKind::Lines;
    return ChunkKind::Unknown;
}

const unsigned char* TextOf(Handle h, int32_t* length) {
    static const unsigned char kNothing[1] = {0};
    if (h == nullptr) {
        *length = 0;
        // A real pointer, not null, so callers may do pointer arithmetic or a zero-length compare
        // on an empty text.
        return kNothing;
    }
    *length = int32_t(GetHandleSize(h));
    return static_cast<const unsigned char*>(HandleData(h));
}

// Resizes a text handle, replacing it when it cannot grow in place (block
// handles never grow, and a null handle is an empty text).
bool ResizeText(Handle* h, uint32_t newSize) {
    if (*h != nullptr && ResizeHandle(*h, newSize)) return true;
    // From here the handle itself changes: *h gets a new value and the old handle is freed, so
    // callers must fetch HandleData again and drop other copies of the handle. If the allocation
    // fails, the old text is still intact.
    Handle fresh = AllocHandle(newSize);
    if (fresh == nullptr) return false;
    if (*h != nullptr) {
        uint32_t old = GetHandleSize(*h);
        CopyBytes(HandleData(*h), HandleData(fresh), old < newSize ? old : newSize);
        FreeHandle(*h);
    }
    *h = fresh;
    return true;
}

// Replaces bytes start..end of the text with `count` new bytes.
bool SpliceText(Handle* h, int32_t start, int32_t end, const unsigned char* bytes, int32_t count) {
    // For "abcdef" with start 1, end 3 and four new bytes, the tail is 3 and the new length 1 + 4
    // + 3 = 8. The text grows before the tail moves and shrinks after it, so no tail byte is lost.
    // The new bytes must not lie in this handle, because growing may free it and the tail move may
    // overwrite them.
    int32_t length = 0;
    TextOf(*h, &length);
    int32_t tail = length - end;
    int32_t newLength = start + count + tail;
    if (newLength > length) {
        if (!ResizeText(h, uint32_t(newLength))) return false;
    }
    auto* data = static_cast<unsigned char*>(HandleData(*h));
    // The tail moves before the new bytes are written, since a longer insert would otherwise
    // overwrite its start.
    if (tail > 0 && newLength != length) CopyBytes(data + end, data + start + count, uint32_t(tail));
    if (count > 0) CopyBytes(bytes, data + start, uint32_t(count));
    if (newLength < length) ResizeHandle(*h, uint32_t(newLength));
    return true;
}

// Tabs are not separators, so two words joined by a tab count as one.
bool IsWordSeparator(unsigned char c) { return c == kSpace || c == kReturn; }

// The next word at or after p within [p, end): its start and end; false when none.
bool NextWord(const unsigned char* text, int32_t p, int32_t end, int32_t* wordStart, int32_t* wordEnd) {
    while (p < end && IsWordSeparator(text[p])) ++p;
    if (p >= end) return false;
    *wordStart = p;
    // A quote matters just as the first character of a word: "a b" in quotes is one word, but a
    // quote further inside a word is an ordinary character. Text right after the closing quote
    // starts a new word, and an unclosed quote runs to the end of the range.
    if (text[p] == kQuote) {
        // A quoted run is one word, its quotes included.
        int32_t q = p + 1;
        while (q < end && text[q] != kQuote) ++q;
        *wordEnd = q < end ? q + 1 : end;
        return true;
    }
    int32_t q = p;
    while (q < end && !IsWordSeparator(text[q])) ++q;
    *wordEnd = q;
    return true;
}

int32_t CountWordsIn(const unsigned char* text, int32_t start, int32_t end) {
    int32_t count = 0, ws = 0, we = 0;
    while (NextWord(text, start, end, &ws, &we)) {
        ++count;
        // NextWord ends at least one byte past its start, so the scan moves on each time and must
        // finish.
        start = we;
    }
    return count;
}

int32_t CountLinesIn(const unsigned char* text, int32_t start, int32_t end) {
    if (end <= start) return end == start ? 0 : 0;
    int32_t count = 0;
    for (int32_t i = start; i < end; ++i)
        if (text[i] == kReturn) ++count;
    // A return ends a line and does not open another: "a", return, "b" counts 2, and so does the
    // same text with a return at its end. A lone return is one empty line.
    if (text[end - 1] != kReturn) ++count;
    return count;
}

// Trailing spaces, tabs and returns are dropped first, so "a,b, " is counted as "a,b,". A
// delimiter at the end closes the last item without adding one, which gives 2; an empty item in
// between counts, so "a,,b" gives 3.
int32_t CountItemsIn(const unsigned char* text, int32_t start, int32_t end, unsigned char delimiter) {
    while (end > start && (text[end - 1] == kSpace || text[end - 1] == '\t' || text[end - 1] == kReturn)) --end;
    if (end <= start) return 0;
    int32_t count = 0;
    for (int32_t i = start; i < end; ++i)
        if (text[i] == delimiter) ++count;
    if (text[end - 1] != delimiter) ++count;
    return count;
}

int32_t CountKindIn(ChunkKind kind, const unsigned char* text, int32_t start, int32_t end) {
    switch (kind) {
    case ChunkKind::Chars: return end > start ? end - start : 0;
    case ChunkKind::Words: return CountWordsIn(text, start, end);
    case ChunkKind::Items: return CountItemsIn(text, start, end, GetItemDelimiter());
    case ChunkKind::Lines: return CountLinesIn(text, start, end);
    default: return 0;
    }
}

// Looks within [from, end) and answers an offset from the start of the text, not from `from`.
int32_t FindByte(const unsigned char* text, int32_t from, int32_t end, unsigned char c) {
    for (int32_t i = from; i < end; ++i)
        if (text[i] == c) return i;
    return -1;
}

// Items and lines. Returns false when memory ran out while padding.
bool FindDelimitedRange(Handle* h, int32_t* start, int32_t* end, int32_t from, int32_t to,
                        unsigned char delimiter, bool pad, int32_t* padCount, bool* absent) {
    // On entry *start and *end bound the enclosing range; on success they are narrowed to the
    // parts from..to, without the delimiter that closes the last one. A missing part is padded
    // into existence or reported through `absent`.
    int32_t length = 0;
    const unsigned char* text = TextOf(*h, &length);
    int32_t pos = *start;
    int32_t missing = 0;
    for (int32_t k = 1; k < from; ++k) {
        int32_t at = FindByte(text, pos, *end, delimiter);
        if (at < 0) {
            // For item 5 of "a,b" the search fails at k = 2, so 3 delimiters are missing. Padding
            // makes "a,b,,," and the chunk is the empty place at offset 6. Item 2 of "a," misses
            // nothing: the place after the last delimiter already exists, although CountItemsIn
            // counts one item there.
            missing = from - k;
            break;
        }
        pos = at + 1;
    }
    if (missing > 0) {
        if (!pad) {
            *start = *end;
            *absent = true;
            return true;
        }
        // The padded text must still fit a handle's 32-bit size.
        if (int64_t(length) + missing > INT32_MAX) return false;
        // This may replace the handle, so `text` must not be read after it; the data pointer is
        // fetched afresh below.
        if (!ResizeText(h, uint32_t(length + missing))) return false;
        auto* data = static_cast<unsigned char*>(HandleData(*h));
        // When the enclosing range ends before the text does, as for an item of an inner line,
        // what follows it moves right first to open the gap for the delimiters.
        if (length > *end) std::memmove(data + *end + missing, data + *end, size_t(length - *end));
        std::memset(data + *end, delimiter, size_t(missing));
        *end += missing;
        *start = *end;
        *padCount += missing;
        return true;
    }
    // A reversed range such as item 4 to 2 yields the part `from` alone. CharRange differs here
    // and gives an empty range.
    int32_t parts = to >= from ? to - from + 1 : 1;
    int32_t q = pos;
    for (int32_t p = 1; p <= parts; ++p) {
        int32_t at = FindByte(text, q, *end, delimiter);
        if (at < 0) {
            q = *end;
            break;
        }
        // Inner delimiters belong to the chunk, the closing one does not: items 2 to 3 of
        // "a,b,c,d" run from offset 2 to 5, "b,c". A `to` beyond the last part ends at the range's
        // end.
        q = p < parts ? at + 1 : at;
    }
    *start = pos;
    *end = q;
    return true;
}

// In the range 10 to 20, char 3 to 5 gives 12 to 15. A start past the end is pulled back to it,
// leaving an empty range that is neither padded nor marked absent, so storing into char 10 of a
// short text appends. A reversed range is the empty place before char `from`.
void CharRange(int32_t* start, int32_t* end, int32_t from, int32_t to) {
    // In 64 bits: char 2147483647 of a text goes past its end, not round.
    int64_t s = int64_t(*start) + (int64_t(from) - 1);
    if (s > *end) s = *end;
    int64_t e = to >= from ? s + (int64_t(to) - from + 1) : s;
    if (e > *end) e = *end;
    *start = int32_t(s);
    *end = int32_t(e);
}

// False when the range has no word `from` (the chunk is then the empty
// range at its end).
bool WordRange(const unsigned char* text, int32_t* start, int32_t* end, int32_t from, int32_t to) {
    int32_t p = *start, ws = 0, we = 0;
    int32_t n = 0;
    int32_t chunkStart = -1, chunkEnd = -1;
    // A reversed range means the word `from` alone.
    int32_t last = to >= from ? to : from;
    while (n < last && NextWord(text, p, *end, &ws, &we)) {
        ++n;
        // The first word fixes the start and each later one moves the end, so separators between
        // the words are included and those around them are not: word 2 to 3 of "one two three" is
        // 4 to 13. With fewer words than asked for, the range ends at the last one found.
        if (n == from) chunkStart = ws;
        if (n >= from) chunkEnd = we;
        p = we;
    }
    if (chunkStart < 0) {
        *start = *end;
        return false;
    }
    *start = chunkStart;
    *end = chunkEnd;
    return true;
}

bool HasChunks(const ChunkList* list) { return CountChunkSpecs(list) > 0; }

// Additional data is a value that names the class managing it.
void DisposeRecord(ObjectHandle record) { DisposeAddDataValue(static_cast<Handle>(record)); }

ObjectHandle DuplicateRecord(ObjectHandle record) {
    return DuplicateAddDataValue(static_cast<Handle>(record));
}

// Copies bytes into an output handle, reusing it when there is one.
bool CopyOut(const unsigned char* bytes, int32_t count, Handle* out) {
    // The bytes must not lie in *out, which may be resized or replaced before they are copied.
    // TextChunk_GetData sets its piece aside for this reason.
    if (*out == nullptr) {
        *out = AllocHandle(uint32_t(count));
        if (*out == nullptr) return false;
    } else if (!ResizeText(out, uint32_t(count))) {
        return false;
    }
    if (count > 0) CopyBytes(bytes, HandleData(*out), uint32_t(count));
    return true;
}

// ---- Chunk (whole contents only) ---------------------------------------------

intptr_t Chunk_GetData(ClassRecord*, Handle text, ObjectHandle record, ChunkList* chunks, Handle* outHandle,
                       ObjectHandle* outRecord) {
    if (HasChunks(chunks)) return kErrUnknownChunkName;
    int32_t length = 0;
    const unsigned char* chars = TextOf(text, &length);
    if (!CopyOut(chars, length, outHandle)) return kErrOutOfMemory;
    if (outRecord != nullptr) {
        DisposeRecord(*outRecord);
        *outRecord = DuplicateRecord(record);
    }
    return 0;
}

// Replaces the whole contents and accepts just the "into" preposition. Text and record are each
// compared before being touched, so the flags report real changes and equal contents cause no
// splice.
intptr_t Chunk_SetData(ClassRecord*, const ChunkText* source, ChunkList* chunks, int16_t preposition,
                       ChunkText* destination, ChunkChangeInfo* info) {
    if (HasChunks(chunks)) return kErrUnknownChunkName;
    if (preposition != IntoPrepositionId()) return kErrCantUnderstandLocation;
    int32_t newLength = 0, oldLength = 0;
    const unsigned char* newChars = TextOf(source->handle, &newLength);
    const unsigned char* oldChars = TextOf(destination->handle, &oldLength);
    uint16_t flags = 0;
    // Lengths are compared first, so memcmp runs over texts of equal size and cannot read past the
    // shorter one.
    if (newLength != oldLength || std::memcmp(newChars, oldChars, size_t(newLength)) != 0) {
        std::vector<unsigned char> copy(newChars, newChars + newLength);
        if (!SpliceText(&destination->handle, 0, oldLength, copy.data(), newLength)) return kErrOutOfMemory;
        flags |= kChunkTextChanged;
    }
    // The same pointer, or null on both sides, counts as equal without a call; two different
    // records are compared by content.
    bool sameRecord = source->additionalData == destination->additionalData;
    if (!sameRecord && source->additionalData != nullptr && destination->additionalData != nullptr)
        sameRecord = CompareAddDataValues(static_cast<Handle>(destination->additionalData),
                                          static_cast<Handle>(source->additionalData));
    if (!sameRecord) {
        if (destination->additionalData != nullptr) {
            ClearAddDataValue(static_cast<Handle>(destination->additionalData));
            DisposeRecord(destination->additionalData);
        }
        destination->additionalData = DuplicateRecord(source->additionalData);
        flags |= kChunkRecordChanged;
    }
    if (info != nullptr) {
        info->start = 0;
        info->end = oldLength;
        info->insertedLength = newLength;
        info->sizeChange = newLength - oldLength;
        info->flags = flags;
    }
    return 0;
}

// Leaves text and info as they are and answers 0. TextChunk binds its own routine to this
// selector.
intptr_t Chunk_DeleteData(ClassRecord*, ChunkList*, Handle, ObjectHandle, int16_t, ChunkChangeInfo*) {
    return 0;
}

intptr_t Chunk_InitClass(ClassRecord* classRecord) {
    auto* vars = static_cast<ChunkClassVariables*>(ClassVariables(classRecord));
    vars->intoPreposition = InternPreposition(kWordInto);
    return 0;
}

// ---- TextChunk -----------------------------------------------------------------

intptr_t TextChunk_GetChunkRange(ClassRecord*, Handle* text, ChunkList* chunks, int16_t pad, int32_t* start,
                                 int32_t* end, int16_t deleteAdjust, int32_t* padCount) {
    // With pad set, *text may come back as a different handle, which the caller must then use in
    // place of the old one.
    return GetChunkRange(text, chunks, pad != 0, start, end, deleteAdjust != 0, padCount);
}

intptr_t TextChunk_GetData(ClassRecord*, Handle text, ObjectHandle, ChunkList* chunks, Handle* outHandle,
                           ObjectHandle* outRecord) {
    int32_t start = 0, end = 0;
    Handle h = text;
    // Resolved without padding, so a chunk that is not there yields an empty text and no error,
    // and the source is not changed.
    int32_t error = GetChunkRange(&h, chunks, false, &start, &end, false, nullptr);
    if (error != 0) return error;
    int32_t length = 0;
    const unsigned char* chars = TextOf(h, &length);
    // The output may be the source itself (a value cut in place): copy aside first.
    std::vector<unsigned char> piece(chars + start, chars + end);
    if (!CopyOut(piece.data(), int32_t(piece.size()), outHandle)) return kErrOutOfMemory;
    if (outRecord != nullptr && *outRecord != nullptr) {
        // A cut text carries no styles.
        DisposeRecord(*outRecord);
        *outRecord = nullptr;
    }
    return 0;
}

intptr_t TextChunk_SetData(ClassRecord*, const ChunkText* source, ChunkList* chunks, int16_t preposition,
                           ChunkText* destination, ChunkChangeInfo* info) {
    bool into = preposition == IntoPrepositionId();
    bool after = preposition == AfterPrepositionId();
    bool before = preposition == BeforePrepositionId();
    // The test for a negative preposition is needed because the three ids are kNoNameId while the
    // classes are missing, and an unknown preposition would then match.
    if (preposition < 0 || (!into && !after && !before)) return kErrCantUnderstandLocation;
    int32_t sourceLength = 0;
    const unsigned char* sourceChars = TextOf(source->handle, &sourceLength);
    // Copied before the range is resolved, because padding can resize or replace the destination
    // handle, and source and destination may share one.
    std::vector<unsigned char> inserted(sourceChars, sourceChars + sourceLength);

    int32_t start = 0, end = 0, padCount = 0;
    // Padding is on: putting text into item 5 of a two-item text adds the missing delimiters
    // first. The text pointer and length are therefore read after this call.
    int32_t error = GetChunkRange(&destination->handle, chunks, true, &start, &end, false, &padCount);
    if (error != 0) return error;
    int32_t length = 0;
    const unsigned char* text = TextOf(destination->handle, &length);
    // Both cases shrink the range to an empty place, so the splice below inserts without removing
    // anything.
    if (after) start = end;
    if (before) end = start;

    int32_t count = int32_t(inserted.size());
    if (info != nullptr && info->limit != 0) {
        // The room is the limit less the bytes that stay: if the text is 10 short of the limit and
        // a 4-byte chunk is replaced, 14 bytes fit. Whatever exceeds the room is cut off without
        // an error, and a text already over the limit takes nothing.
        int32_t room = int32_t(kChunkTextLimit) - (length - (end - start));
        if (room < 0) room = 0;
        if (count > room) count = room;
    }
    // Padding has already altered the text, so the flag is set even if the insert turns out to
    // change nothing.
    uint16_t flags = padCount > 0 ? kChunkTextChanged : 0;
    bool same = count == end - start && (count == 0 || std::memcmp(text + start, inserted.data(), size_t(count)) == 0);
    if (!same) {
        if (!SpliceText(&destination->handle, start, end, inserted.data(), count)) return kErrOutOfMemory;
        flags |= kChunkTextChanged;
    }
    // The record is dropped even when the text stayed the same, and the source's record is not
    // taken over.
    if (destination->additionalData != nullptr) {
        ClearAddDataValue(static_cast<Handle>(destination->additionalData));
        DisposeRecord(destination->additionalData);
        destination->additionalData = nullptr;
        flags |= kChunkRecordChanged;
    }
    if (info != nullptr) {
        // The added delimiters lie right before the chunk, so they are reported as part of the
        // insertion. Putting "x" into item 5 of "a,b" gives start 3, insertedLength 4 and
        // sizeChange 4, as the text grows from 3 to 7 bytes.
        info->start = start - padCount;
        info->end = end;
        info->insertedLength = count + padCount;
        info->sizeChange = count - (end - start) + padCount;
        info->flags = flags;
    }
    return 0;
}

intptr_t TextChunk_DeleteData(ClassRecord*, ChunkList* chunks, Handle text, ObjectHandle, int16_t deleteAdjust,
                              ChunkChangeInfo* info) {
    int32_t start = 0, end = 0;
    // A local copy of the handle is enough: without padding GetChunkRange does not replace it, and
    // a deletion shrinks the text in place through ResizeHandle, so the caller's handle stays
    // valid.
    Handle h = text;
    int32_t error = GetChunkRange(&h, chunks, false, &start, &end, deleteAdjust != 0, nullptr);
    if (error != 0) return error;
    if (end > start) SpliceText(&h, start, end, nullptr, 0);
    if (info != nullptr) {
        info->start = start;
        info->end = end;
        info->insertedLength = 0;
        // Zero or negative: the number of bytes removed, with a delimiter taken by deleteAdjust
        // included.
        info->sizeChange = start - end;
        info->flags = end > start ? kChunkTextChanged : 0;
    }
    return 0;
}

intptr_t TextChunk_CountItems(ClassRecord*, Handle text) {
    int32_t n = 0;
    const unsigned char* t = TextOf(text, &n);
    return CountTextItems(t, n, GetItemDelimiter());
}
intptr_t TextChunk_CountChars(ClassRecord*, Handle text) {
    int32_t n = 0;
    const unsigned char* t = TextOf(text, &n);
    return CountTextChars(t, n);
}
intptr_t TextChunk_CountLines(ClassRecord*, Handle text) {
    int32_t n = 0;
    const unsigned char* t = TextOf(text, &n);
    return CountTextLines(t, n);
}
intptr_t TextChunk_CountWords(ClassRecord*, Handle text) {
    int32_t n = 0;
    const unsigned char* t = TextOf(text, &n);
    return CountTextWords(t, n);
}

// Offsets clamped to the text.
void ClampRange(Handle text, int32_t* start, int32_t* end) {
    // After this the start may still lie past the end, so callers test end > start before they
    // count.
    int32_t n = 0;
    TextOf(text, &n);
    if (*start < 0) *start = 0;
    if (*end > n) *end = n;
}

intptr_t TextChunk_CountItemsInRange(ClassRecord*, Handle text, int32_t start, int32_t end) {
    ClampRange(text, &start, &end);
    int32_t n = 0;
    const unsigned char* t = TextOf(text, &n);
    return end > start ? CountItemsIn(t, start, end, GetItemDelimiter()) : 0;
}
// Works from the offsets alone; the text is not consulted, so they are not clamped to its length.
intptr_t TextChunk_CountCharsInRange(ClassRecord*, Handle, int32_t start, int32_t end) {
    return end > start ? end - start : 0;
}
intptr_t TextChunk_CountLinesInRange(ClassRecord*, Handle text, int32_t start, int32_t end) {
    if (end < start) return 0;
    // An empty range counts as one line, even in an empty text. This is tested before the clamp,
    // so a range that becomes empty by clamping counts 0 instead.
    if (end == start) return 1;
    ClampRange(text, &start, &end);
    int32_t n = 0;
    const unsigned char* t = TextOf(text, &n);
    return end > start ? CountLinesIn(t, start, end) : 0;
}
intptr_t TextChunk_CountWordsInRange(ClassRecord*, Handle text, int32_t start, int32_t end) {
    ClampRange(text, &start, &end);
    int32_t n = 0;
    const unsigned char* t = TextOf(text, &n);
    return end > start ? CountWordsIn(t, start, end) : 0;
}
intptr_t TextChunk_SetItemDelimiter(ClassRecord*, int32_t c) {
    // The cast keeps the low byte, as delimiters are single bytes.
    SetItemDelimiter(static_cast<unsigned char>(c));
    return 0;
}
intptr_t TextChunk_GetItemDelimiter(ClassRecord*) { return GetItemDelimiter(); }

intptr_t TextChunk_InitClass(ClassRecord* classRecord) {
    auto* vars = static_cast<TextChunkClassVariables*>(ClassVariables(classRecord));
    vars->afterPreposition = InternPreposition(kWordAfter);
    vars->beforePreposition = InternPreposition(kWordBefore);
    // The ids returned here are what KindOf compares against, so a new chunk type needs a field, a
    // registration and a branch there.
    vars->itemType = RegisterChunkType(kWordItem, kChunkNumberRange);
    vars->charType = RegisterChunkType(kWordChar, kChunkNumberRange);
    vars->characterType = RegisterChunkType(kWordCharacter, kChunkNumberRange);
    vars->wordType = RegisterChunkType(kWordWord, kChunkNumberRange);
    vars->lineType = RegisterChunkType(kWordLine, kChunkNumberRange);
    // Running this routine again puts the delimiter back to a comma, whatever a script had set.
    vars->itemDelimiter = kDefaultItemDelimiter;
    // Plural words are tied to counting selectors, not to chunk types; chars and characters share
    // one.
    RegisterChunkCounter(kWordChars, kSelCountChars);
    RegisterChunkCounter(kWordCharacters, kSelCountChars);
    RegisterChunkCounter(kWordWords, kSelCountWords);
    RegisterChunkCounter(kWordItems, kSelCountItems);
    RegisterChunkCounter(kWordLines, kSelCountLines);
    // Every new text value is cut by this class.
    if (IsEvaluatorReady())
        DefaultChunkClass = classRecord;
    else
        InitEvaluator(classRecord);
    return 0;
}

const MethodBinding kChunkNewOperations[] = {
    Bind<&Chunk_SetData>(kSelChunkSetData),
    Bind<&Chunk_GetData>(kSelChunkGetData),
    Bind<&Chunk_DeleteData>(kSelChunkDeleteData),
};
const MethodBinding kChunkOverrides[] = {
    Bind<&Chunk_InitClass>(kSelInitClass),
};

const MethodBinding kTextChunkNewOperations[] = {
    Bind<&TextChunk_GetChunkRange>(kSelGetChunkRange),
    Bind<&TextChunk_CountItems>(kSelCountItems),
    Bind<&TextChunk_CountChars>(kSelCountChars),
    Bind<&TextChunk_CountLines>(kSelCountLines),
    Bind<&TextChunk_CountWords>(kSelCountWords),
    Bind<&TextChunk_CountItemsInRange>(kSelCountItemsInRange),
    Bind<&TextChunk_CountCharsInRange>(kSelCountCharsInRange),
    Bind<&TextChunk_CountLinesInRange>(kSelCountLinesInRange),
    Bind<&TextChunk_CountWordsInRange>(kSelCountWordsInRange),
    Bind<&TextChunk_SetItemDelimiter>(kSelSetItemDelimiter),
    Bind<&TextChunk_GetItemDelimiter>(kSelGetItemDelimiter),
};
// These selectors are introduced by Chunk; the entries here put the range-aware routines in their
// place, so the typed calls reach them through the same selectors.
const MethodBinding kTextChunkOverrides[] = {
    Bind<&TextChunk_InitClass>(kSelInitClass),
    Bind<&TextChunk_SetData>(kSelChunkSetData),
    Bind<&TextChunk_GetData>(kSelChunkGetData),
    Bind<&TextChunk_DeleteData>(kSelChunkDeleteData),
};

}  // namespace

// The size of the class variables is counted from kClassVariablesOffset and taken from the struct,
// so a field added there is covered without a change here.
const ClassRegistration kChunkRegistration = {
    &ChunkClass,
    uint16_t(kClassVariablesOffset + sizeof(ChunkClassVariables)),
    sizeof(ChunkInstance),
    kChunkNewOperations,
    kChunkOverrides,
    &Chunk_InitClass,
    nullptr,
};

const ClassRegistration kTextChunkRegistration = {
    &TextChunkClass,
    uint16_t(kClassVariablesOffset + sizeof(TextChunkClassVariables)),
    sizeof(ChunkInstance),
    kTextChunkNewOperations,
    kTextChunkOverrides,
    &TextChunk_InitClass,
    nullptr,
};

// ---- Chunk lists ------------------------------------------------------------------

ChunkList* NewChunkList() {
    // The caller owns the list and ends it with FreeChunkList. The reserve sets storage aside, and
    // the list still counts 0.
    auto* list = new ChunkList;
    list->specs.reserve(2);
    return list;
}
void FreeChunkList(ChunkList* list) { delete list; }
void ClearChunkList(ChunkList* list) {
    if (list != nullptr) list->specs.clear();
}
// The list must not be null, unlike in the calls around it. The finest chunk is added first and
// its container after it.
void AddChunkSpec(ChunkList* list, const ChunkSpecifier& spec) { list->specs.push_back(spec); }
int32_t CountChunkSpecs(const ChunkList* list) { return list != nullptr ? int32_t(list->specs.size()) : 0; }
// Here n counts from 0. When it is out of range or the list is null, *out is left untouched.
bool GetChunkSpec(const ChunkList* list, int32_t n, ChunkSpecifier* out) {
    if (list == nullptr || n < 0 || n >= int32_t(list->specs.size())) return false;
    *out = list->specs[size_t(n)];
    return true;
}

// ---- Typed calls --------------------------------------------------------------------

int32_t ChunkGetData(ClassRecord* chunkClass, Handle text, ObjectHandle record, ChunkList* chunks,
                     Handle* outHandle, ObjectHandle* outRecord) {
    if (chunkClass == nullptr) chunkClass = TextChunkClass;
    return int32_t(SendClass<ChunkGetDataMethod>(chunkClass, kSelChunkGetData, text, record, chunks, outHandle,
                                                 outRecord));
}

int32_t ChunkSetData(ClassRecord* chunkClass, const ChunkText* source, ChunkList* chunks, int16_t preposition,
                     ChunkText* destination, ChunkChangeInfo* info) {
    if (chunkClass == nullptr) chunkClass = TextChunkClass;
    return int32_t(SendClass<ChunkSetDataMethod>(chunkClass, kSelChunkSetData, source, chunks, preposition,
                                                 destination, info));
}

int32_t ChunkDeleteData(ClassRecord* chunkClass, ChunkList* chunks, Handle text, ObjectHandle record,
                        bool deleteAdjust, ChunkChangeInfo* info) {
    if (chunkClass == nullptr) chunkClass = TextChunkClass;
    return int32_t(SendClass<ChunkDeleteDataMethod>(chunkClass, kSelChunkDeleteData, chunks, text, record,
                                                    int16_t(deleteAdjust ? 1 : 0), info));
}

// ---- Resolution ---------------------------------------------------------------------

int32_t GetChunkRange(Handle* text, const ChunkList* chunks, bool pad, int32_t* start, int32_t* end,
                      bool deleteAdjust, int32_t* padCount) {
    // Starts with the whole text and narrows [s, e) one level at a time. With pad set, *text may
    // be replaced and grown even if a later level then answers an error.
    int32_t length = 0;
    TextOf(*text, &length);
    int32_t s = 0, e = length, pads = 0;
    int32_t count = CountChunkSpecs(chunks);
    // Some level names a chunk that is not there (chunk 0, or one past the
    // end of its range): the range is then an empty place, and deleting it
    // takes no delimiter with it, which would cut into the text around.
    bool absent = false;
    for (int32_t i = count - 1; i >= 0; --i) {
        const ChunkSpecifier& spec = chunks->specs[size_t(i)];
        ChunkKind kind = KindOf(spec.chunkType);
        if (kind == ChunkKind::Unknown || spec.dimension != kChunkNumberRange) return kErrUnknownChunkName;
        int32_t from = spec.bounds.range.from, to = spec.bounds.range.to;
        // "char 0 to 3" is read as 1 to 3; just a range with both bounds 0 is the empty place
        // handled next.
        if (from == 0 && to != 0) from = 1;
        if (from == 0 && to == 0) {
            // Chunk 0 is the empty place before the first chunk of the range
            // it is taken from (char 0 of line 3 is where line 3 starts).
            e = s;
            absent = true;
            // Finer chunks still in the list are not looked at, since nothing can be found inside
            // an empty place.
            break;
        }
        if (from < 1) {
            // Fetched again at this level, because padding at a wider one may have replaced the
            // handle and changed the length.
            const unsigned char* chars = TextOf(*text, &length);
            int32_t n = CountKindIn(kind, chars, s, e);
            // The middle of 5 chunks is 5 / 2 + 1 = 3, and of 4 it is also 3. Any negative value
            // other than the last and middle markers picks at random.
            int32_t at = from == kChunkLast ? n : from == kChunkMiddle ? n / 2 + 1 : RandomUpTo(n);
            // An empty range has no such chunk: its first (empty) one stands in.
            if (at < 1) at = 1;
            from = to = at;
        }
        switch (kind) {
        case ChunkKind::Items:
        case ChunkKind::Lines:
            if (!FindDelimitedRange(text, &s, &e, from, to, kind == ChunkKind::Items ? GetItemDelimiter() : kReturn,
                                    pad, &pads, &absent))
                return kErrOutOfMemory;
            break;
        case ChunkKind::Chars:
            CharRange(&s, &e, from, to);
            break;
        case ChunkKind::Words: {
            const unsigned char* chars = TextOf(*text, &length);
            if (!WordRange(chars, &s, &e, from, to)) absent = true;
            break;
        }
        default:
            return kErrUnknownChunkName;
        }
    }
    TextOf(*text, &length);
    if (deleteAdjust && !absent && count > 0 && KindOf(chunks->specs[0].chunkType) != ChunkKind::Chars &&
        !(s == e && e == length)) {
        // Take one delimiter with the chunk so no empty line or item is left.
        if (s > 0)
            --s;
        else
            ++e;
    }
    if (s < 0) s = 0;
    // Needed after the step above: deleting the sole line of a text without a return moves e one
    // byte past the end.
    if (e > length) e = length;
    if (s > e) s = e;
    *start = s;
    *end = e;
    if (padCount != nullptr) *padCount = pads;
    return 0;
}

// This and the three counters below take plain bytes and a length, so they work without a handle;
// a length of zero or less counts 0.
int32_t CountTextChars(const unsigned char*, int32_t length) { return length > 0 ? length : 0; }
int32_t CountTextItems(const unsigned char* text, int32_t length, unsigned char delimiter) {
    return CountItemsIn(text, 0, length, delimiter);
}
int32_t CountTextLines(const unsigned char* text, int32_t length) { return CountLinesIn(text, 0, length); }
int32_t CountTextWords(const unsigned char* text, int32_t length) { return CountWordsIn(text, 0, length); }

unsigned char GetItemDelimiter() {
    const TextChunkClassVariables* v = TextVars();
    return v != nullptr ? static_cast<unsigned char>(v->itemDelimiter) : kDefaultItemDelimiter;
}

void SetItemDelimiter(unsigned char c) {
    // Without the class there is nowhere to keep the delimiter, so the call has no effect and
    // GetItemDelimiter goes on answering a comma.
    if (TextChunkClassVariables* v = TextVars()) v->itemDelimiter = c;
}

// The id comes from the Chunk class, while after and before come from TextChunk. Callers must
// allow for kNoNameId as long as the class is missing.
int16_t IntoPrepositionId() {
    const ChunkClassVariables* v = ChunkVars();
    return v != nullptr ? v->intoPreposition : kNoNameId;
}
int16_t AfterPrepositionId() {
    const TextChunkClassVariables* v = TextVars();
    return v != nullptr ? v->afterPreposition : kNoNameId;
}
int16_t BeforePrepositionId() {
    const TextChunkClassVariables* v = TextVars();
    return v != nullptr ? v->beforePreposition : kNoNameId;
}

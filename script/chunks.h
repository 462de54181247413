// Chunk expressions: the chunk list that names part of a text (char 3 of
// word 2 of line 5), its parser over the token stream, and the chunk classes
// that read, replace, insert before or after, and delete the selected part.
//
// Chunk (CHNK) takes contents only whole; TextChunk (TCHK) cuts text by
// characters, words, items and lines and keeps the program's item delimiter.
// Both are called at class level: the receiver is the chunk class record.
#pragma once
#include <cstdint>
#include <utility>
#include <vector>
#include "platform/util/handles.h"
#include "runtime/call.h"
#include "script/property_values.h"

struct ClassRegistration;

extern ClassRecord* ChunkClass;
extern ClassRecord* TextChunkClass;
extern const ClassRegistration kChunkRegistration;
extern const ClassRegistration kTextChunkRegistration;

// How a chunk word is bounded (registered with the word).
enum ChunkDimension : int16_t {
    kChunkNoBounds = 0,
    kChunkNumberRange = 1,
    kChunkPointRange = 2,
    kChunkNameRange = 3,
};

// Ordinals stored as bounds and resolved against the text.
inline constexpr int32_t kChunkLast = -14;
inline constexpr int32_t kChunkMiddle = -15;
inline constexpr int32_t kChunkAny = -16;
inline constexpr uint32_t kChunkNameLength = 17;
// Texts that a change record limits may not grow beyond this.
inline constexpr uint32_t kChunkTextLimit = 32767;

struct ChunkSpecifier {
    uint16_t chunkType;     // id in ChunkTypeWords
    uint16_t dimension;
    union {
        struct { int32_t from, to; } range;
        struct { int32_t h1, v1, h2, v2; } points;
        struct { unsigned char first[kChunkNameLength + 1], second[kChunkNameLength + 1]; } names;
    } bounds;
};

// Innermost chunk first: char 1 of word 2 is {char 1, word 2}.
struct ChunkList {
    std::vector<ChunkSpecifier> specs;
};

ChunkList* NewChunkList();
void FreeChunkList(ChunkList* list);
void ClearChunkList(ChunkList* list);
void AddChunkSpec(ChunkList* list, const ChunkSpecifier& spec);

// A chunk list freed at scope exit unless handed on. address() is the slot a
// parser fills; whatever list it leaves there is owned.
class OwnedChunkList {
public:
    explicit OwnedChunkList(ChunkList* list = nullptr) : list_(list) {}
    ~OwnedChunkList() { FreeChunkList(list_); }
    OwnedChunkList(const OwnedChunkList&) = delete;
    OwnedChunkList& operator=(const OwnedChunkList&) = delete;
    ChunkList* get() const { return list_; }
    ChunkList** address() { return &list_; }
    // Hands the list on; the owner then holds none.
    ChunkList* release() { return std::exchange(list_, nullptr); }
    void reset(ChunkList* list = nullptr) { FreeChunkList(std::exchange(list_, list)); }

private:
    ChunkList* list_;
};
bool GetChunkSpec(const ChunkList* list, int32_t n, ChunkSpecifier* out);

// What a SetData or DeleteData changed.
struct ChunkChangeInfo {
    int32_t start;
    int32_t end;
    int32_t insertedLength;
    int32_t sizeChange;
    uint16_t flags;         // kChunkTextChanged, kChunkRecordChanged
    uint8_t limit;          // nonzero: the text stays within kChunkTextLimit
};
inline constexpr uint16_t kChunkTextChanged = 1;
inline constexpr uint16_t kChunkRecordChanged = 2;

// A text being changed: the handle may be null (empty) and may be replaced.
struct ChunkText {
    Handle handle;
    ObjectHandle additionalData;
};

// Operations of the chunk classes.
inline constexpr Selector kSelChunkSetData = SelectorOf("SetData");
inline constexpr Selector kSelChunkGetData = SelectorOf("GetData");
inline constexpr Selector kSelChunkDeleteData = SelectorOf("DeleteData");
inline constexpr Selector kSelGetChunkRange = SelectorOf("GetChunkRange");
inline constexpr Selector kSelCountItems = SelectorOf("CountItems");
inline constexpr Selector kSelCountChars = SelectorOf("CountChars");
inline constexpr Selector kSelCountLines = SelectorOf("CountLines");
inline constexpr Selector kSelCountWords = SelectorOf("CountWords");
inline constexpr Selector kSelCountItemsInRange = SelectorOf("CountItemsInRange");
inline constexpr Selector kSelCountCharsInRange = SelectorOf("CountCharsInRange");
inline constexpr Selector kSelCountLinesInRange = SelectorOf("CountLinesInRange");
inline constexpr Selector kSelCountWordsInRange = SelectorOf("CountWordsInRange");
inline constexpr Selector kSelSetItemDelimiter = SelectorOf("SetItemDelimiter");
inline constexpr Selector kSelGetItemDelimiter = SelectorOf("GetItemDelimiter");

using ChunkGetDataMethod = intptr_t(Handle text, ObjectHandle record, ChunkList* chunks,
                                    Handle* outHandle, ObjectHandle* outRecord);
using ChunkSetDataMethod = intptr_t(const ChunkText* source, ChunkList* chunks, int16_t preposition,
                                    ChunkText* destination, ChunkChangeInfo* info);
using ChunkDeleteDataMethod = intptr_t(ChunkList* chunks, Handle text, ObjectHandle record,
                                       int16_t deleteAdjust, ChunkChangeInfo* info);
using ChunkCountMethod = intptr_t(Handle text);

// Typed calls; a null class means TextChunk. Each answers a script error id.
int32_t ChunkGetData(ClassRecord* chunkClass, Handle text, ObjectHandle record, ChunkList* chunks,
                     Handle* outHandle, ObjectHandle* outRecord);
int32_t ChunkSetData(ClassRecord* chunkClass, const ChunkText* source, ChunkList* chunks,
                     int16_t preposition, ChunkText* destination, ChunkChangeInfo* info);
int32_t ChunkDeleteData(ClassRecord* chunkClass, ChunkList* chunks, Handle text, ObjectHandle record,
                        bool deleteAdjust, ChunkChangeInfo* info);

// The resolution of a chunk list over a text: byte offsets, end exclusive.
// With `pad`, missing item and line delimiters are added to the text (the
// handle may be replaced) and their count comes back in *padCount.
int32_t GetChunkRange(Handle* text, const ChunkList* chunks, bool pad, int32_t* start, int32_t* end,
                      bool deleteAdjust, int32_t* padCount);

// Counting over a whole text or offsets start..end.
int32_t CountTextChars(const unsigned char* text, int32_t length);
int32_t CountTextItems(const unsigned char* text, int32_t length, unsigned char delimiter);
int32_t CountTextLines(const unsigned char* text, int32_t length);
int32_t CountTextWords(const unsigned char* text, int32_t length);

// The program's item delimiter (TextChunk's class data; comma at start).
unsigned char GetItemDelimiter();
void SetItemDelimiter(unsigned char c);

// Preposition ids (-1 before the chunk classes registered).
int16_t IntoPrepositionId();
int16_t AfterPrepositionId();
int16_t BeforePrepositionId();

// Parser. ParseChunkSpecifier answers 0 when no chunk starts here (scanner
// put back), 1 for a chunk followed by of or in, 2 for one without.
int32_t ParseChunkSpecifier(ChunkSpecifier* spec, bool pushOperand);
// Reads chunks while they end in of/in; raises 53 when one does not and a
// container is required. Answers the list (created on the first chunk when
// `list` is null; null when no chunk was written).
ChunkList* ParseChunkChain(ChunkList* list, bool requireContainer, bool pushOperand);
int32_t TryParseChunkChain(ChunkList** list, bool requireContainer, bool pushOperand);

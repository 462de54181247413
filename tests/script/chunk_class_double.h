// A chunk class for the variable tests: cuts a text by character ranges
// (the chunk word "char"), answering "unknown chunk name" for any other
// chunk type; and a class that takes contents only whole. Both follow the
// chunk classes' protocol: class-level GetData, SetData and DeleteData.
#pragma once
#include <string>
#include "platform/util/handles.h"
#include "runtime/call.h"
#include "script/chunks.h"
#include "script/registries.h"
#include "script/script_constants.h"
#include "script/vocabulary.h"

namespace script_test {

// Looked up afresh on each call and not cached, so the id is the one the vocabulary holds at that
// moment.
inline int16_t CharChunkType() { return LookupChunkType(CountedWord("char"), nullptr); }

// A null handle reads as an empty text, which lets the callers treat a missing text and an empty
// one alike.
inline std::string HandleText(Handle h) {
    if (h == nullptr) return {};
    return std::string(static_cast<const char*>(HandleData(h)), GetHandleSize(h));
}

// The handle takes its new size first, because the copy needs that room. An empty text needs no
// copy.
inline void SetHandleText(Handle h, const std::string& text) {
    ResizeHandle(h, uint32_t(text.size()));
    if (!text.empty()) CopyBytes(text.data(), HandleData(h), uint32_t(text.size()));
}

// The range of the list's only chunk in a text of `length`; false with 46 when unknown.
inline int32_t CharRange(ChunkList* chunks, size_t length, size_t* start, size_t* end) {
    *start = 0;
    *end = length;
    // A list without chunks means the whole text, from 0 to length.
    if (CountChunkSpecs(chunks) == 0) return 0;
    ChunkSpecifier spec{};
    GetChunkSpec(chunks, 0, &spec);
    if (spec.chunkType != uint16_t(CharChunkType())) return kErrUnknownChunkName;
    // The bounds count from 1 and include both ends, while start and end count from 0 with end
    // excluded. Characters 2 to 4 of a six-character text give start 1 and end 4. A from below 1
    // is raised to 1.
    size_t from = spec.bounds.range.from < 1 ? 1 : size_t(spec.bounds.range.from);
    // A to below from is replaced by from, so 4 to 2 selects the single character 4.
    size_t to = spec.bounds.range.to < spec.bounds.range.from ? from : size_t(spec.bounds.range.to);
    *start = from - 1 < length ? from - 1 : length;
    *end = to < length ? to : length;
    if (*end < *start) *end = *start;
    return 0;
}

inline intptr_t CharChunk_GetData(ClassRecord*, Handle text, ObjectHandle, ChunkList* chunks, Handle* output,
                                  ObjectHandle* outputData) {
    std::string s = HandleText(text);
    size_t start = 0, end = 0;
    if (int32_t e = CharRange(chunks, s.size(), &start, &end)) return e;
    // Fills the caller's handle if there is one and allocates only when it is null.
    if (*output == nullptr) *output = AllocHandle(0);
    SetHandleText(*output, s.substr(start, end - start));
    // This class yields plain text, so an object result is cleared rather than left with its old
    // value.
    if (outputData != nullptr) *outputData = nullptr;
    return 0;
}

// Works on string copies of both texts and writes back once at the end, so an unknown chunk or
// preposition leaves the destination as it was.
inline intptr_t CharChunk_SetData(ClassRecord*, const ChunkText* source, ChunkList* chunks, int16_t preposition,
                                  ChunkText* destination, ChunkChangeInfo*) {
    std::string s = HandleText(destination->handle);
    size_t start = 0, end = 0;
    if (int32_t e = CharRange(chunks, s.size(), &start, &end)) return e;
    std::string in = HandleText(source->handle);
    // With "abc", "X" and character 2, start is 1 and end is 2: into gives "aXc", after inserts at
    // 2 and gives "abXc", before inserts at 1 and gives "aXbc".
    if (preposition == IntoPrepositionId()) s = s.substr(0, start) + in + s.substr(end);
    else if (preposition == AfterPrepositionId()) s.insert(end, in);
    else if (preposition == BeforePrepositionId()) s.insert(start, in);
    else return 45;
    // A destination without a handle gets one only now, after the checks, so a failed call leaves
    // it null.
    if (destination->handle == nullptr) destination->handle = AllocHandle(0);
    SetHandleText(destination->handle, s);
    return 0;
}

// Cuts out exactly the range and returns the error before touching the text when the chunk type is
// unknown.
inline intptr_t CharChunk_DeleteData(ClassRecord*, ChunkList* chunks, Handle text, ObjectHandle, int16_t,
                                     ChunkChangeInfo*) {
    std::string s = HandleText(text);
    size_t start = 0, end = 0;
    if (int32_t e = CharRange(chunks, s.size(), &start, &end)) return e;
    SetHandleText(text, s.erase(start, end - start));
    return 0;
}

// Refuses a list with chunks. What gets past the check has none, so the character version it calls
// works on the whole text.
inline intptr_t Whole_GetData(ClassRecord* c, Handle text, ObjectHandle r, ChunkList* chunks, Handle* output,
                              ObjectHandle* outputData) {
    if (CountChunkSpecs(chunks) > 0) return kErrUnknownChunkName;
    return CharChunk_GetData(c, text, r, chunks, output, outputData);
}

inline intptr_t Whole_SetData(ClassRecord* c, const ChunkText* source, ChunkList* chunks, int16_t preposition,
                              ChunkText* destination, ChunkChangeInfo* info) {
    if (CountChunkSpecs(chunks) > 0) return kErrUnknownChunkName;
    return CharChunk_SetData(c, source, chunks, preposition, destination, info);
}

// Without chunks this answers 0 and leaves the text alone.
inline intptr_t Whole_DeleteData(ClassRecord*, ChunkList* chunks, Handle, ObjectHandle, int16_t, ChunkChangeInfo*) {
    return CountChunkSpecs(chunks) > 0 ? kErrUnknownChunkName : 0;
}

// The bindings go in as three class-level methods with no instance overrides, because the protocol
// is called on the class and not on an object. The superclass is the simple root, which has to be
// registered before.
inline ClassRecord* RegisterChunkDouble(const char* id, bool whole) {
    MethodBinding ops[] = {
        whole ? Bind<&Whole_SetData>(kSelChunkSetData) : Bind<&CharChunk_SetData>(kSelChunkSetData),
        whole ? Bind<&Whole_GetData>(kSelChunkGetData) : Bind<&CharChunk_GetData>(kSelChunkGetData),
        whole ? Bind<&Whole_DeleteData>(kSelChunkDeleteData) : Bind<&CharChunk_DeleteData>(kSelChunkDeleteData),
    };
    return _GTN_NEWCLASS2(ClassIdOf(id), _CTN_SIMPLEOBJECT, kSimpleObjectClassDataSize, 3, 0,
                          sizeof(SimpleObjectHeader), 0, ops, nullptr);
}

// A one-chunk list of characters from..to of the chunk word's type.
inline ChunkList* CharList(int32_t from, int32_t to, int16_t type = -2) {
    ChunkList* list = NewChunkList();
    ChunkSpecifier spec{};
    // -2 is the default that asks for the char type. Other values, -1 included, are stored as
    // given, which lets a test build a list with a type the class does not know.
    spec.chunkType = uint16_t(type == -2 ? CharChunkType() : type);
    spec.dimension = 1;
    spec.bounds.range.from = from;
    spec.bounds.range.to = to;
    AddChunkSpec(list, spec);
    // The list is not released here; that is left to the code that asked for it.
    return list;
}

}  // namespace script_test

// The chunk parser over the token stream, and the value helpers that cut a
// value by a chunk list.
#include "script/chunks.h"

#include "platform/util/pstring.h"
#include "platform/util/scope_exit.h"
#include "script/evaluator.h"
#include "script/registries.h"
#include "script/scanner.h"
#include "script/script_constants.h"
#include "script/script_errors.h"
#include "script/script_value.h"
#include "script/vocabulary.h"

namespace {


// A computed bound below zero becomes 0, so "line -1" means chunk 0 and cannot be mistaken for one
// of the negative marker values an ordinal may carry.
int32_t NotNegative(int32_t n) { return n < 0 ? 0 : n; }

void ReadName(unsigned char* name) {
    unsigned char text[256];
    EvaluateStringFactor(text);
    CopyPStringMax(text, name, kChunkNameLength);
}

}  // namespace

// Answers 0 when no chunk starts here, with the token stream back where it was; 1 for a chunk
// followed by "of" or "in", which is taken; and 2 for a chunk with neither. An ordinal on a type
// that is not cut by number raises an error instead.
int32_t ParseChunkSpecifier(ChunkSpecifier* spec, bool pushOperand) {
    const unsigned char* start = TokenStart();
    const bool the = TokenIsWord(kWordThe);
    if (the) NextToken();
    bool ordinal = false;
    int32_t ordinalValue = 0;
    int16_t code = TheTokenState.tokenCode;
    if (code >= kTokenAny && code <= kTokenTenth) {
        ordinal = true;
        ordinalValue = int32_t(TheTokenState.keywordValue);
        NextToken();
    }
    int16_t dimension = 0;
    int16_t type = TheTokenState.tokenCode == kTokenWord ? LookupChunkType(TheTokenState.word, &dimension)
                                                          : kNoNameId;
    if (type < 0) {
        // Nothing read: the current token is still the one it began with.
        if (the || ordinal) RescanFrom(start);
        return 0;
    }
    if (ordinal && dimension != kChunkNumberRange) RaiseScriptError(kErrWrongChunkDimension);
    NextToken();
    *spec = ChunkSpecifier{};
    spec->chunkType = uint16_t(type);
    spec->dimension = uint16_t(dimension);
    // An ordinal's value goes unclamped into both bounds: "third line" gives 3 to 3, and a
    // negative marker is left for GetChunkRange to resolve against the text.
    if (ordinal) {
        spec->bounds.range.from = spec->bounds.range.to = ordinalValue;
    } else if (dimension != kChunkNoBounds) {
        if (TokenIsWord(kWordOf)) {
            // "line of x": the word was no chunk.
            RescanFrom(start);
            return 0;
        }
        // The evaluations below keep a pending left operand on the stack.
        if (pushOperand) PushOperand();
        // Runs on a throw as well, so a bound that fails to evaluate still leaves the operand
        // stack balanced.
        ScopeExit pop([pushOperand] {
            if (pushOperand) PopOperand();
        });
        if (dimension == kChunkNumberRange) {
            // "char 2 to 5" gives 2 and 5, "char 2" gives 2 and 2. The order of the bounds is not
            // checked here; GetChunkRange settles a reversed range by chunk kind.
            int32_t from = EvaluateInteger();
            int32_t to = AcceptWord(kWordTo) ? EvaluateInteger() : from;
            spec->bounds.range.from = NotNegative(from);
            spec->bounds.range.to = NotNegative(to);
        } else if (dimension == kChunkPointRange) {
            int32_t h1 = 0, v1 = 0;
            EvaluatePointPair(&h1, &v1);
            int32_t h2 = h1, v2 = v1;
            if (AcceptWord(kWordTo)) EvaluatePointPair(&h2, &v2);
            spec->bounds.points = {NotNegative(h1), NotNegative(v1), NotNegative(h2), NotNegative(v2)};
        } else {
            ReadName(spec->bounds.names.first);
            if (AcceptWord(kWordTo))
                ReadName(spec->bounds.names.second);
            else
                CopyPString(spec->bounds.names.first, spec->bounds.names.second);
        }
    }
    if (AcceptWord(kWordOf) || AcceptWord(kWordIn)) return 1;
    return 2;
}

ChunkList* ParseChunkChain(ChunkList* list, bool requireContainer, bool pushOperand) {
    OwnedChunkList created;   // a list made here goes when a chunk does not read
    for (;;) {
        ChunkSpecifier spec{};
        int32_t answer = ParseChunkSpecifier(&spec, pushOperand);
        if (answer == 0) break;
        if (answer == 2 && requireContainer) RaiseScriptError(kErrOfExpected);
        if (list == nullptr) {
            created.reset(NewChunkList());
            list = created.get();
        }
        AddChunkSpec(list, spec);
        if (answer == 2) break;
    }
    created.release();
    return list;
}

// *list is assigned once the parse has succeeded, so after an error it still holds the caller's
// pointer. Exceptions of other types pass through.
int32_t TryParseChunkChain(ChunkList** list, bool requireContainer, bool pushOperand) {
    try {
        *list = ParseChunkChain(*list, requireContainer, pushOperand);
    } catch (const ScriptError& error) {
        return error.id;
    }
    return 0;
}

int32_t ApplyChunksToValue(ScriptValue* value, ChunkList* chunks) {
    if (CountChunkSpecs(chunks) == 0) return 0;
    if (!ValueToTextHandle(value)) return kErrUnknownChunkName;
    ClassRecord* chunkClass = GetValueChunkClass(value);
    Handle out = nullptr;
    ObjectHandle outRecord = nullptr;
    int32_t error = ChunkGetData(chunkClass, value->payload.text.handle, value->payload.text.additionalData, chunks,
                                 &out, &outRecord);
    if (error != 0) {
        FreeHandle(out);
        return error;
    }
    // The old text is the source of the cut, so it goes after ChunkGetData has succeeded; on an
    // error the value keeps it.
    FreeValue(value);
    value->payload.text.handle = out;
    value->payload.text.additionalData = outRecord;
    return 0;
}

int32_t GetValueChunk(ScriptValue* destination, const ScriptValue* source, ChunkList* chunks, bool release) {
    CopyValue(destination, source, release);
    int32_t error = ApplyChunksToValue(destination, chunks);
    // A class that does not know the chunk gets a fallback: the text is cut again by
    // DefaultChunkClass. This works because the failed first attempt left the text in the value.
    if (error == kErrUnknownChunkName && destination->kind == kValueText &&
        GetValueChunkClass(destination) != DefaultChunkClass) {
        destination->chunkClass = DefaultChunkClass;
        error = ApplyChunksToValue(destination, chunks);
    }
    // After any error the destination holds no result, so the caller must test the answer before
    // using it.
    if (error != 0) DiscardValue(destination);
    return error;
}

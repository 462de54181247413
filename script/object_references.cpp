/*
 * Reads references to cards, backgrounds, stacks, parts, icons, menus and windows from the current
 * token onward and describes them as DescriptorLevel records, the named object first and its
 * owners in the levels after it. A level says how the object is given (by number, id or name) and
 * does not find it. The parsers answer kParsed, kPartial (words were taken but they make no such
 * reference) or kNotThisKind, and some raise a ScriptError instead. Words taken by a failed
 * attempt are often not given back, so callers note TokenStart first and use RescanFrom before
 * trying another reading. The chain parsers add to the caller's count as levels are filled. The
 * settings are shared variables that change how specifiers and stack names are read, so a caller
 * that swaps one should put the old value back.
 */
#include "script/object_references.h"

#include <climits>
#include <cstring>

#include "objects/background_object.h"
#include "objects/card_object.h"
#include "stackdb/contracts/class_ids.h"
#include "objects/stack_object.h"
#include "platform/util/pstring.h"
#include "script/evaluator.h"
#include "script/registries.h"
#include "script/scanner.h"
#include "script/script_constants.h"
#include "script/script_errors.h"
#include "script/script_value.h"
#include "script/synonyms.h"
#include "script/vocabulary.h"

namespace {

// A window style word, the code ParseWindowStyle answers for it, and whether the word "scrollbar"
// may come after it.
struct StyleWord {
    const unsigned char* word;
    int32_t code;
    bool scrollbarMayFollow;
};
const StyleWord kStyleWords[] = {
    {kWordVertical, 1, true},     {kWordHorizontal, 2, true},   {kWordScrollbars, 3, false},
    {kWordScrollframe, 4, false}, {kWordSizebox, 5, false},     {kWordTitlebar, 6, false},
    {kWordMinimizebox, 7, false}, {kWordMaximizebox, 8, false}, {kWordClosebox, 9, false},
};

// The parser settings.
bool FullExpressionSpecifiers = false;
// While on, a stack reference has to begin with the word "stack" or "this"; while off, a bare
// expression can also be read as a stack name.
bool StackWordRequired = false;
// Held for those who ask GetPropertyNeedsThe; the parsers below do not consult it.
bool PropertyNeedsThe = false;
bool InAEndsReference = false;
// While on, what follows a card or background word is read as a whole expression instead of a
// single factor.
bool BackgroundExpressionSpecifier = false;
// The mode a stack level gets in its qualifier unless mode words after the name say otherwise.
int32_t DefaultStackOpenMode = kStackReadWrite;
// While on, mode words are accepted after a stack name even when the word "stack" was left out.
bool StackModeWords = false;

int16_t Code() { return TheTokenState.tokenCode; }

// The end of a line for references: the return or "else".
bool AtLineEnd() { return Code() == kTokenEndOfLine || Code() == kTokenElse; }

// A class word that nothing specifies stands for "this": at the end of the
// line and before the words that end an operand in a command ("then", "to",
// "into", "before", "after").
bool EndsClassWord() {
    if (AtLineEnd() || Code() == kTokenThen) return true;
    if (Code() != kTokenWord) return false;
    return TokenIsWord(kWordTo) || LookupPreposition(TheTokenState.word) >= 0;
}

// "of" or "in" introducing an owner; "in" followed by "a" does not when the
// setting asks so.
bool AcceptOwnerWord() {
    // "of" is taken at once, but "in" is first looked at without being taken, so that the check
    // for a following "a" can refuse it and leave the scan where it was.
    if (AcceptWordToken(kWordOf)) return true;
    if (!TokenIsWord(kWordIn)) return false;
    if (InAEndsReference && PeekWord(kWordA)) return false;
    NextToken();
    return true;
}

void SetByNumber(DescriptorLevel* level, int32_t number) {
    level->by = kByNumber;
    level->number = number;
}

// A number that the value converts to exactly; false for blanks and
// anything that is no whole number in range.
bool ValueAsInteger(const ScriptValue* value, int32_t* out) {
    // Refused before conversion, so that true, false and blanks are never mistaken for a number. A
    // text that converts, such as "12", does count as one.
    if (value->kind == kValueBoolean || value->kind == kValueNone) return false;
    if ((value->kind == kValueText || value->kind == kValueBorrowed) && IsValueBlank(value)) return false;
    // The conversion changes the value in place, so it works on a copy and the caller's value
    // keeps its kind, which matters when it is later read as a name.
    ScriptValue number{};
    number.kind = kValueNone;
    CopyValue(&number, value, false);
    bool ok = ValueToNumber(&number);
    if (ok) {
        if (number.kind == kValueInteger) {
            *out = number.payload.integer;
        } else {
            long double real = number.payload.real;
            // The round trip through a 64-bit integer drops the fraction: 3.0 compares equal to 3
            // and is accepted, 3.5 does not and is refused. The bounds keep the result within
            // int32_t.
            ok = real == static_cast<long double>(static_cast<int64_t>(real)) && real >= INT32_MIN && real <= INT32_MAX;
            if (ok) *out = int32_t(real);
        }
    }
    DiscardValue(&number);
    return ok;
}

// Evaluates the specifier's value with the full-expression setting off and
// answers a copy of it; raises `errorId` when the evaluation fails.
void EvaluateSpecifierValue(bool fullExpression, ScriptValue* out, int32_t errorId) {
    // Factors and expressions can contain object references themselves; those must read their own
    // specifiers as plain factors. The setting is put back before the error is raised, so a failed
    // evaluation leaves it as it was found.
    bool saved = FullExpressionSpecifiers;
    FullExpressionSpecifiers = false;
    int32_t error = fullExpression ? TryEvaluateExpression() : TryEvaluateFactor();
    FullExpressionSpecifiers = saved;
    if (error != 0) RaiseScriptError(errorId);
    out->kind = kValueNone;
    // ResultRegister is shared by all evaluations, so the value is copied out before another one
    // can replace it. The caller discards the copy.
    CopyValue(out, &ResultRegister, false);
}

bool IsOrdinalToken() {
    int16_t code = Code();
    // Relies on the token codes from kTokenFirst to kTokenTenth being contiguous.
    return (code >= kTokenFirst && code <= kTokenTenth) || code == kTokenLast || code == kTokenMiddle ||
           code == kTokenAny;
}

// Class names that name card parts (the class-name table may also hold
// other classes).
bool IsPartClass(ClassRecord* classRecord) {
    if (classRecord == nullptr) return false;
    // Works by exclusion: a class added to the name table counts as a card part until it is listed
    // here.
    return classRecord != CardClass && classRecord != BackgroundClass && classRecord != StackClass &&
           classRecord != _GTN_GETCLASSPTR(kClassIdIconData) && classRecord != _GTN_GETCLASSPTR(kClassIdMenu) &&
           classRecord != _GTN_GETCLASSPTR(kClassIdMenuItem);
}

// Takes the word only once it is known to name a part class; otherwise answers null and leaves the
// word current for the next parser.
ClassRecord* AcceptPartClassName() {
    if (Code() != kTokenWord) return nullptr;
    ClassRecord* found = nullptr;
    if (FindClassIdByName(TheTokenState.word, &found) < 0 || !IsPartClass(found)) return nullptr;
    NextToken();
    return found;
}

bool AcceptMenuWord(bool item) {
    if (Code() != kTokenWord) return false;
    if (item ? !IsMenuItemWord(TheTokenState.word) : !IsMenuWord(TheTokenState.word)) return false;
    NextToken();
    return true;
}

bool AcceptMenubarWord() { return AcceptTypeWord(kWordMenubar); }

}  // namespace

// Gives a level its starting state, which already means "this" object: by number, with
// kOrdinalThis. That is why parsers can return right after a bare class word. The name is a
// length-prefixed string, so clearing its first byte empties it.
void ClearDescriptorLevel(DescriptorLevel* level) {
    level->classRecord = nullptr;
    level->qualifier = 0;
    level->by = kByNumber;
    level->anyPart = false;
    level->number = kOrdinalThis;
    level->name[0] = 0;
}

// ---- Settings -------------------------------------------------------------------------

bool SwapFullExpressionSpecifiers(bool on) {
    bool previous = FullExpressionSpecifiers;
    FullExpressionSpecifiers = on;
    return previous;
}
// Like the other setters here, answers the old value so that the caller can put it back when done.
bool SwapStackWordRequired(bool on) {
    bool previous = StackWordRequired;
    StackWordRequired = on;
    return previous;
}
bool IsStackWordRequired() { return StackWordRequired; }
bool SwapPropertyNeedsThe(bool on) {
    bool previous = PropertyNeedsThe;
    PropertyNeedsThe = on;
    return previous;
}
bool GetPropertyNeedsThe() { return PropertyNeedsThe; }
bool SetInAEndsReference(bool on) {
    bool previous = InAEndsReference;
    InAEndsReference = on;
    return previous;
}
bool SetBackgroundExpressionSpecifier(bool on) {
    bool previous = BackgroundExpressionSpecifier;
    BackgroundExpressionSpecifier = on;
    return previous;
}
int32_t SetStackOpenMode(int32_t mode) {
    int32_t previous = DefaultStackOpenMode;
    // Any mode other than read-only is stored as read-write, so the default is one of these two
    // whatever is passed.
    DefaultStackOpenMode = mode == kStackReadOnly ? kStackReadOnly : kStackReadWrite;
    return previous;
}
bool SwapStackModeWords(bool on) {
    bool previous = StackModeWords;
    StackModeWords = on;
    return previous;
}
bool GetStackModeWords() { return StackModeWords; }

// ---- Specifiers and ordinals ----------------------------------------------------------------

void ParseObjectSpecifier(DescriptorLevel* level, bool fullExpression) {
    // Tries the forms in a fixed order: "id" with a number, a number word, a constant's keyword,
    // and last an evaluated value, which becomes a number if it converts to a whole one and a name
    // if not. The setting can widen the reading to a full expression even when the argument does
    // not ask for it.
    bool full = fullExpression || FullExpressionSpecifiers;
    if (TokenIsWord(kWordId)) {
        NextToken();
        ScriptValue value{};
        EvaluateSpecifierValue(full, &value, kErrObjectIdExpected);
        int32_t id = 0;
        bool ok = ValueAsInteger(&value, &id);
        DiscardValue(&value);
        // The value has been discarded by now, because raising leaves the function. Negative ids
        // are an error, while negative numbers further down merely lose their sign.
        if (!ok || id < 0) RaiseScriptError(kErrObjectIdExpected);
        level->by = kByID;
        level->number = id;
        return;
    }
    int16_t code = Code();
    // Number words are taken from the token without evaluation, so just the one word is read: with
    // full expressions on, "three + 1" still gives 3 and leaves "+ 1" unread.
    if (code >= kTokenZero && code <= kTokenTen) {
        SetByNumber(level, int32_t(TheTokenState.keywordValue));
        NextToken();
        return;
    }
    // A constant's keyword is used by its spelling and not by its value, so an object can be named
    // with such a word. A kTokenReal token counts here only if it came from a keyword; a written
    // real number goes on to evaluation.
    bool constantKeyword = TheTokenState.keywordFlag != 0 &&
                           ((code >= kTokenTrue && code <= kTokenColon) || code == kTokenReal);
    if (constantKeyword) {
        level->by = kByName;
        CopyPStringMax(TheTokenState.word, level->name, 255);
        NextToken();
        return;
    }
    ScriptValue value{};
    EvaluateSpecifierValue(full, &value, kErrObjectReferenceExpected);
    int32_t number = 0;
    if (ValueAsInteger(&value, &number)) {
        DiscardValue(&value);
        // The sign is dropped, so -3 refers to number 3. INT32_MIN has no positive counterpart in
        // 32 bits and becomes INT32_MAX, as negating it would overflow.
        SetByNumber(level, number == INT32_MIN ? INT32_MAX : (number < 0 ? -number : number));
        return;
    }
    unsigned char name[256] = {};
    bool text = GetValueStringMax(&value, name, 255);
    DiscardValue(&value);
    // An empty result is an error, so a level given by name does not end up with an empty name
    // from here.
    if (!text || name[0] == 0) RaiseScriptError(kErrObjectReferenceExpected);
    level->by = kByName;
    CopyPString(name, level->name);
}

// Takes "the" before it knows whether an ordinal follows. When none does, kPartial tells the
// caller that "the" is gone and a rescan is needed to get it back.
ParseStatus ParseOrdinalWord(int32_t* value) {
    bool the = AcceptWordToken(kWordThe);
    if (!IsOrdinalToken()) return the ? kPartial : kNotThisKind;
    *value = int32_t(TheTokenState.keywordValue);
    NextToken();
    return kParsed;
}

// "this" is tested before "the" is accepted, so "the next" is read but "the this" answers
// kPartial.
ParseStatus ParseRelativeWord(int32_t* value) {
    if (Code() == kTokenThis) {
        *value = kOrdinalThis;
        NextToken();
        return kParsed;
    }
    bool the = AcceptWordToken(kWordThe);
    if (Code() == kTokenNext || Code() == kTokenPrevious) {
        *value = Code() == kTokenNext ? kOrdinalNext : kOrdinalPrevious;
        NextToken();
        return kParsed;
    }
    return the ? kPartial : kNotThisKind;
}

// Both readings may begin with "the". For "the third", the relative reading takes "the", finds
// neither next nor previous and answers kPartial; the rescan gives "the" back and the ordinal
// reading then takes both words.
ParseStatus ParseOrdinalOrRelative(int32_t* value) {
    const unsigned char* start = TokenStart();
    ParseStatus status = ParseRelativeWord(value);
    if (status == kParsed) return kParsed;
    if (status == kPartial) RescanFrom(start);
    return ParseOrdinalWord(value);
}

// ---- Parts --------------------------------------------------------------------------

ParseStatus ParsePartLevel(DescriptorLevel* level) {
    ClearDescriptorLevel(level);
    int32_t ordinal = 0;
    ParseStatus ordinalStatus = ParseOrdinalWord(&ordinal);
    bool consumed = ordinalStatus != kNotThisKind;
    bool hasOrdinal = ordinalStatus == kParsed;
    // After "the" or an ordinal a word has to follow; a number, operator or line end there cannot
    // name a part.
    if (consumed && Code() != kTokenWord) return kPartial;
    int32_t layer = AcceptCardOrBackgroundWord();
    if (layer != 0) consumed = true;
    // Without a layer word the level says kLayerDefault, leaving the choice between card and
    // background to whoever resolves it.
    level->qualifier = layer == 1 ? kLayerCard : layer == 2 ? kLayerBackground : kLayerDefault;
    bool partWord = false;
    if (AcceptWordToken(kWordObj) || AcceptWordToken(kWordObject)) {
        level->anyPart = true;
    } else if (AcceptWordToken(kWordPart)) {
        level->anyPart = true;
        partWord = true;
    } else {
        level->classRecord = AcceptPartClassName();
        if (level->classRecord == nullptr) return consumed ? kPartial : kNotThisKind;
    }
    // An ordinal already says which part is meant, so no specifier is read after the class word:
    // "second button" is complete here.
    if (hasOrdinal) {
        SetByNumber(level, ordinal);
        return kParsed;
    }
    // Unlike a card or window, a part has no "this" form, so a class word at the end of the line
    // is not a reference.
    if (AtLineEnd()) return kPartial;
    ParseObjectSpecifier(level, false);
    // "part 3" becomes kByPartNumber while "object 3" stays kByNumber. A part given by name or id
    // is not changed, nor is "third part", which returned above.
    if (partWord && level->by == kByNumber) level->by = kByPartNumber;
    return kParsed;
}

// Puts the part in the first level and its card chain in the ones after it. Starting from a count
// of 0, "button 1 of card 2 of stack "X"" fills three levels and leaves the count at 3.
ParseStatus ParsePartReference(DescriptorLevel* levels, int32_t* count) {
    ParseStatus status = ParsePartLevel(&levels[0]);
    if (status != kParsed) return status;
    *count += 1;
    const unsigned char* ownerStart = TokenStart();
    if (!AcceptOwnerWord()) return kParsed;
    int32_t before = *count;
    try {
        ParseStatus owner = ParseCardChain(&levels[1], count);
        // An owner that answers anything but kParsed spoils the whole reference, and the scan
        // stays where it stopped. Only a raised error leads to the milder outcome below, where the
        // part is kept without its owner.
        if (owner != kParsed) {
            *count = before;
            return kPartial;
        }
    } catch (const ScriptError&) {
        // The owner did not read: the part stands alone and the owner word
        // is left for the caller.
        *count = before;
        RescanFrom(ownerStart);
    }
    return kParsed;
}

// ---- Cards --------------------------------------------------------------------------

ParseStatus ParseCardReference(DescriptorLevel* levels, int32_t* count) {
    DescriptorLevel* level = &levels[0];
    ClearDescriptorLevel(level);
    level->classRecord = CardClass;
    // "recent" has to be followed by a card word, whereas "back" and "forth" below are complete
    // references by themselves.
    if (AcceptWordToken(kWordRecent)) {
        if (!AcceptCardWord()) return kPartial;
        level->qualifier = kCardRecent;
        *count += 1;
        return kParsed;
    }
    if (AcceptWordToken(kWordBack)) {
        level->qualifier = kCardBack;
        *count += 1;
        return kParsed;
    }
    if (AcceptWordToken(kWordForth)) {
        level->qualifier = kCardForth;
        *count += 1;
        return kParsed;
    }
    if (AcceptWordToken(kWordMarked)) {
        if (!AcceptCardWord()) return kPartial;
        ScriptValue value{};
        // A marked card is given by whole number only; a name here raises an error instead of
        // being looked at as a name.
        EvaluateSpecifierValue(false, &value, kErrIntegerExpected);
        int32_t number = 0;
        bool ok = ValueAsInteger(&value, &number);
        DiscardValue(&value);
        if (!ok) RaiseScriptError(kErrIntegerExpected);
        SetByNumber(level, number == INT32_MIN ? INT32_MAX : (number < 0 ? -number : number));
        level->qualifier = kCardMarked;
        *count += 1;
        return kParsed;
    }
    int32_t ordinal = 0;
    ParseStatus ordinalStatus = ParseOrdinalOrRelative(&ordinal);
    if (ordinalStatus == kPartial) return kPartial;
    if (ordinalStatus == kParsed) {
        // The card is counted before its card word is seen, because an ordinal or relative word
        // that ends the line, as in "go next", is a full reference. If other words follow and no
        // card word is among them, the count is taken back.
        SetByNumber(level, ordinal);
        *count += 1;
        if (AtLineEnd()) return kParsed;
        if (AcceptWordToken(kWordMarked)) level->qualifier = kCardMarked;
        if (!AcceptCardWord()) {
            *count -= 1;
            return kPartial;
        }
        return kParsed;
    }
    if (!AcceptCardWord()) return kNotThisKind;
    *count += 1;
    if (EndsClassWord()) return kParsed;   // this card
    // "of" straight after the card word means no specifier was given. Me, the target and a window
    // are special owners kept in the qualifier; other owners are left for ParseCardChain.
    if (TokenIsWord(kWordOf)) {
        const unsigned char* ofStart = TokenStart();
        NextToken();
        if (AcceptWordToken(kWordMe)) {
            level->qualifier = kCardOfMe;
            return kParsed;
        }
        const unsigned char* theStart = TokenStart();
        AcceptWordToken(kWordThe);
        if (AcceptWordToken(kWordTarget)) {
            level->qualifier = kCardOfTarget;
            return kParsed;
        }
        // "the" may also begin a window reference such as "the next window", so it is given back
        // before the window is tried.
        RescanFrom(theStart);
        int32_t windowLevels = *count;
        // Read into a local level, so the caller's next level is written only when a window was
        // really read and there is room for it.
        DescriptorLevel window;
        ParseStatus windowStatus = kNotThisKind;
        try {
            windowStatus = ParseWindowLevel(&window, -1);
        } catch (const ScriptError&) {
            windowStatus = kPartial;
        }
        if (windowStatus == kParsed && windowLevels < kMaxDescriptorLevels) {
            levels[1] = window;
            level->qualifier = kCardOfWindow;
            *count += 1;
            return kParsed;
        }
        // "card of" another owner: this card, which with an owner is its
        // first card; the owner is read by the chain.
        RescanFrom(ofStart);
        return kParsed;
    }
    ParseObjectSpecifier(level, BackgroundExpressionSpecifier);
    return kParsed;
}

ParseStatus ParseCardChain(DescriptorLevel* levels, int32_t* count) {
    int32_t before = *count;
    ParseStatus status = ParseCardReference(levels, count);
    if (status != kParsed) return status;
    // These cards are fully determined without an owner, so an "of" or "in" after them is left for
    // the caller. A marked card is not in the list and can still have a background or stack as its
    // owner.
    int32_t qualifier = levels[0].qualifier;
    if (qualifier == kCardOfMe || qualifier == kCardOfTarget || qualifier == kCardOfWindow ||
        qualifier == kCardBack || qualifier == kCardForth || qualifier == kCardRecent)
        return kParsed;
    // The count on entry is this card's place in the whole array, so one more is the owner's
    // place. With no room left the owner word stays unread and the card stands alone.
    if (before + 1 >= kMaxDescriptorLevels) return kParsed;
    const unsigned char* ownerStart = TokenStart();
    if (!AcceptOwnerWord()) return kParsed;
    const unsigned char* afterOwner = TokenStart();
    // Kept because the background attempt can raise an error in its own stack after the background
    // was already counted; the count must then go back to the card.
    int32_t cardLevels = *count;
    ParseStatus owner = kNotThisKind;
    try {
        // The background is tried before the stack, since a stack name may come without the word
        // "stack" and would then accept almost any words as a name.
        owner = ParseBackgroundReference(&levels[1], count);
    } catch (const ScriptError&) {
        owner = kPartial;
    }
    if (owner == kParsed) return kParsed;
    *count = cardLevels;
    // The stack is read from just after the owner word, the same place where the background
    // attempt began. Errors raised by this second attempt are not caught here.
    RescanFrom(afterOwner);
    ClearDescriptorLevel(&levels[1]);
    if (ParseStackReference(&levels[1], false) == kParsed) {
        *count += 1;
        return kParsed;
    }
    // The owner word is given back, but the card stays counted, so a caller that gives up on
    // kPartial has to restore the count, as ParsePartReference does.
    RescanFrom(ownerStart);
    return kPartial;
}

// ---- Backgrounds --------------------------------------------------------------------------

ParseStatus ParseBackgroundLevel(DescriptorLevel* level) {
    ClearDescriptorLevel(level);
    level->classRecord = BackgroundClass;
    int32_t ordinal = 0;
    ParseStatus ordinalStatus = ParseOrdinalOrRelative(&ordinal);
    // The background word is needed in each form. If "the" or an ordinal was taken before it went
    // missing, the answer is kPartial, so that the caller knows to rescan.
    if (!AcceptBackgroundWord()) return ordinalStatus == kNotThisKind ? kNotThisKind : kPartial;
    if (ordinalStatus == kParsed) {
        SetByNumber(level, ordinal);
        return kParsed;
    }
    if (ordinalStatus == kPartial) return kPartial;
    if (EndsClassWord() || TokenIsWord(kWordOf) || (TokenIsWord(kWordIn) && !PeekWord(kWordA)))
        return kParsed;   // this background, or with an owner its first
    ParseObjectSpecifier(level, BackgroundExpressionSpecifier);
    return kParsed;
}

ParseStatus ParseBackgroundReference(DescriptorLevel* levels, int32_t* count) {
    ParseStatus status = ParseBackgroundLevel(&levels[0]);
    if (status != kParsed) return status;
    *count += 1;
    // The raised count is also the index of the next free level; at the limit the owner word is
    // left unread and no stack level is written.
    if (*count >= kMaxDescriptorLevels) return kParsed;
    const unsigned char* ownerStart = TokenStart();
    if (!AcceptOwnerWord()) return kParsed;
    ClearDescriptorLevel(&levels[1]);
    if (ParseStackReference(&levels[1], false) != kParsed) {
        // Once an owner word was taken, a stack must follow. Otherwise the scan returns to the
        // owner word and the background is no longer counted.
        RescanFrom(ownerStart);
        *count -= 1;
        return kPartial;
    }
    *count += 1;
    return kParsed;
}

// ---- Stacks --------------------------------------------------------------------------

ParseStatus ParseStackReference(DescriptorLevel* level, bool wordRequired) {
    ClearDescriptorLevel(level);
    level->classRecord = StackClass;
    // For a stack the qualifier holds the open mode; the default stands unless mode words are read
    // at the end.
    level->qualifier = DefaultStackOpenMode;
    if (Code() == kTokenThis) {
        NextToken();
        if (!AcceptWordToken(kWordStack)) return kPartial;
        SetByNumber(level, kOrdinalThis);
        return kParsed;
    }
    bool word = AcceptWordToken(kWordStack);
    if (word && EndsClassWord()) {
        SetByNumber(level, kOrdinalThis);
        return kParsed;
    }
    if (!word && (StackWordRequired || wordRequired)) return kNotThisKind;
    // Without the word "stack", tokens that cannot start a name are refused before evaluation, so
    // that the answer is kNotThisKind with nothing taken, and not the kPartial of a failed
    // evaluation.
    if (!word && (Code() == kTokenEndOfLine || Code() == kTokenElse || Code() == kTokenThen ||
                  Code() == kTokenComma || Code() == kTokenCloseParen ||
                  (Code() >= kFirstOperatorToken && Code() <= kLastOperatorToken)))
        return kNotThisKind;
    unsigned char name[256] = {};
    bool saved = FullExpressionSpecifiers;
    FullExpressionSpecifiers = false;
    int32_t error = 0;
    // This evaluation reports failure by raising, so the error is held until the setting has been
    // put back.
    try {
        EvaluateStringFactor(name);
    } catch (const ScriptError& raised) {
        error = raised.id;
    }
    FullExpressionSpecifiers = saved;
    if (error != 0 || name[0] == 0) {
        // After the word "stack" a name is required and its absence is a script error. Without the
        // word, the text may have been meant as something else, so the caller gets kPartial and
        // can try another reading.
        if (word) RaiseScriptError(kErrStackNameExpected);
        return kPartial;
    }
    level->by = kByName;
    CopyPString(name, level->name);
    if (AtLineEnd()) return kParsed;
    // A bare name is not searched for mode words unless the setting allows it, which leaves words
    // after it to the command being read.
    if (word || StackModeWords) {
        if (AcceptWordToken(kWordReadOnly))
            level->qualifier = kStackReadOnly;
        else if (AcceptWordToken(kWordReadWrite))
            level->qualifier = kStackReadWrite;
    }
    return kParsed;
}

// ---- Icons --------------------------------------------------------------------------

ParseStatus ParseIconLevel(DescriptorLevel* level) {
    ClearDescriptorLevel(level);
    level->classRecord = _GTN_GETCLASSPTR(kClassIdIconData);
    int32_t ordinal = 0;
    ParseStatus ordinalStatus = ParseOrdinalWord(&ordinal);
    if (!AcceptTypeWord(kWordIcon)) return ordinalStatus == kNotThisKind ? kNotThisKind : kPartial;
    if (ordinalStatus == kParsed) {
        SetByNumber(level, ordinal);
        return kParsed;
    }
    if (ordinalStatus == kPartial) return kPartial;
    // An icon has no "this" form: without an ordinal it needs a specifier.
    if (AtLineEnd()) return kPartial;
    ParseObjectSpecifier(level, false);
    return kParsed;
}

// An icon's one possible owner here is a stack, so at most two levels are filled. A failed owner
// takes the icon out of the count again and returns the scan to the owner word.
ParseStatus ParseIconReference(DescriptorLevel* levels, int32_t* count) {
    ParseStatus status = ParseIconLevel(&levels[0]);
    if (status != kParsed) return status;
    *count += 1;
    const unsigned char* ownerStart = TokenStart();
    if (!AcceptOwnerWord()) return kParsed;
    ClearDescriptorLevel(&levels[1]);
    if (ParseStackReference(&levels[1], false) != kParsed) {
        RescanFrom(ownerStart);
        *count -= 1;
        return kPartial;
    }
    *count += 1;
    return kParsed;
}

// ---- Menus --------------------------------------------------------------------------

ParseStatus ParseMenuLevel(DescriptorLevel* level, bool item) {
    ClearDescriptorLevel(level);
    // The same flag picks the class and the word that is looked for, so menus and menu items share
    // their ordinal and specifier rules.
    level->classRecord = _GTN_GETCLASSPTR(item ? kClassIdMenuItem : kClassIdMenu);
    int32_t ordinal = 0;
    ParseStatus ordinalStatus = ParseOrdinalWord(&ordinal);
    if (!AcceptMenuWord(item)) return ordinalStatus == kNotThisKind ? kNotThisKind : kPartial;
    if (ordinalStatus == kParsed) {
        SetByNumber(level, ordinal);
        return kParsed;
    }
    if (ordinalStatus == kPartial) return kPartial;
    if (AtLineEnd()) return kPartial;
    ParseObjectSpecifier(level, false);
    return kParsed;
}

ParseStatus ParseMenuOnlyLevel(DescriptorLevel* level) { return ParseMenuLevel(level, false); }
ParseStatus ParseMenuItemLevel(DescriptorLevel* level) { return ParseMenuLevel(level, true); }

// Reads a menu, the menus that hold it, and a menubar at the end if one is named. "menu "A" of
// menu "B" of menubar" puts A, B and the menubar in levels 0, 1 and 2 and adds 3 to the count.
ParseStatus ParseMenuChain(DescriptorLevel* levels, int32_t* count) {
    ParseStatus status = ParseMenuOnlyLevel(&levels[0]);
    if (status != kParsed) return status;
    *count += 1;
    for (int32_t menus = 1;; ++menus) {
        const unsigned char* ownerStart = TokenStart();
        if (!AcceptOwnerWord()) return kParsed;
        const unsigned char* afterOwner = TokenStart();
        DescriptorLevel* next = &levels[menus];
        // At most eight menus are read, in levels 0 to 7. At index 8 only a menubar is still
        // accepted, so the caller's array needs room for nine levels from this pointer.
        if (menus < 8 && ParseMenuOnlyLevel(next) == kParsed) {
            *count += 1;
            continue;
        }
        // Each failed attempt may have taken words such as "the" or "local", so the next one
        // starts again just after the owner word.
        RescanFrom(afterOwner);
        if (ParseMenubarLevel(next) == kParsed) {
            *count += 1;
            return kParsed;
        }
        RescanFrom(afterOwner);
        if (ParseSpecialMenubarLevel(next) == kParsed) {
            *count += 1;
            return kParsed;
        }
        // The scan goes back to the owner word, but the menus read so far stay in the count.
        RescanFrom(ownerStart);
        return kPartial;
    }
}

ParseStatus ParseMenuItemReference(DescriptorLevel* levels, int32_t* count) {
    ParseStatus status = ParseMenuItemLevel(&levels[0]);
    if (status != kParsed) return status;
    *count += 1;
    // An item means nothing without its menu, so a missing or unreadable owner raises an error
    // instead of answering kPartial. The chain starts at the second level, which makes ten levels
    // the most this can fill.
    if (!AcceptOwnerWord()) RaiseScriptError(kErrMenuExpected);
    if (ParseMenuChain(&levels[1], count) != kParsed) RaiseScriptError(kErrMenuExpected);
    return kParsed;
}

ParseStatus ParseMenubarLevel(DescriptorLevel* level) {
    ClearDescriptorLevel(level);
    if (TokenIsWord(kWordLocal) || TokenIsWord(kWordGlobal)) {
        // The class stays null for a menubar; the qualifier alone says which one is meant.
        level->qualifier = TokenIsWord(kWordLocal) ? kMenubarLocal : kMenubarGlobal;
        NextToken();
        return AcceptMenubarWord() ? kParsed : kPartial;
    }
    if (AcceptMenubarWord()) {
        level->qualifier = kMenubarCurrent;
        return kParsed;
    }
    return kNotThisKind;
}

ParseStatus ParseSpecialMenubarLevel(DescriptorLevel* level) {
    ClearDescriptorLevel(level);
    if (AcceptWordToken(kWordSystem)) {
        level->qualifier = kMenubarSystem;
        return kParsed;
    }
    if (AcceptWordToken(kWordTemporary)) {
        level->qualifier = kMenubarTemporary;
        return kParsed;
    }
    // The word "stack" is demanded here, otherwise any expression after the owner word could pass
    // for the menubar of a stack.
    ParseStatus status = ParseStackReference(level, true);
    if (status != kParsed) return status;
    int32_t mode = level->qualifier;
    level->classRecord = nullptr;
    // The level keeps the stack's name but is marked as a menubar, with the open mode times four
    // packed in above the low 16 bits: a mode of 1 would add 4 << 16, or 0x40000. Whoever reads
    // the qualifier has to separate the two halves, and kMenubarOfStack must fit in the lower one.
    level->qualifier = kMenubarOfStack | (mode * 4) << 16;
    return kParsed;
}

// Leaves the scan where it began when neither form is read, so its callers need no rescan of their
// own unless an error is raised.
ParseStatus ParseAnyMenubarLevel(DescriptorLevel* level) {
    const unsigned char* start = TokenStart();
    ParseStatus status = ParseMenubarLevel(level);
    if (status == kParsed) return kParsed;
    RescanFrom(start);
    status = ParseSpecialMenubarLevel(level);
    if (status != kParsed) RescanFrom(start);
    return status;
}

// ---- Windows --------------------------------------------------------------------------

int32_t ParseWindowTypeWord() {
    // kWindowAny means that no type word was there and nothing was taken.
    if (AcceptCardWord()) return kWindowCard;
    if (AcceptWordToken(kWordScript)) return kWindowScript;
    if (AcceptWordToken(kWordPalette)) return kWindowPalette;
    if (AcceptWordToken(kWordDialog)) return kWindowDialog;
    return kWindowAny;
}

// A negative `demanded` accepts each window type; otherwise the type word must match it exactly.
// The type word is taken before "window" is looked for, so "card 3" answers kPartial with "card"
// gone, and the caller has to rescan.
ParseStatus ParseWindowLevel(DescriptorLevel* level, int32_t demanded) {
    ClearDescriptorLevel(level);
    int32_t ordinal = 0;
    ParseStatus ordinalStatus = ParseOrdinalOrRelative(&ordinal);
    bool consumed = ordinalStatus != kNotThisKind;
    int32_t type = ParseWindowTypeWord();
    if (type != kWindowAny) consumed = true;
    if (demanded >= 0 && type != demanded) return consumed ? kPartial : kNotThisKind;
    if (!AcceptWordToken(kWordWindow)) return consumed ? kPartial : kNotThisKind;
    if (ordinalStatus == kPartial) return kPartial;
    level->qualifier = type;
    // A script window gets no class, so its qualifier is what tells it apart.
    level->classRecord = type == kWindowAny      ? _GTN_GETCLASSPTR(kClassIdWindowHandler)
                         : type == kWindowScript ? nullptr
                                                 : _GTN_GETCLASSPTR(kClassIdCardWindow);
    if (ordinalStatus == kParsed) {
        SetByNumber(level, ordinal);
        return kParsed;
    }
    if (EndsClassWord()) return kParsed;   // this window
    const unsigned char* start = TokenStart();
    try {
        ParseObjectSpecifier(level, false);
    } catch (const ScriptError& error) {
        // When what follows cannot be read as a specifier, the words belong to the rest of the
        // command and the reference is this window. Other errors, such as a bad number after "id",
        // are passed on.
        if (error.id != kErrObjectReferenceExpected) throw;
        RescanFrom(start);
        SetByNumber(level, kOrdinalThis);
    }
    return kParsed;
}

ParseStatus ParseWindowStyle(int32_t* code) {
    bool the = AcceptWordToken(kWordThe);
    for (const StyleWord& style : kStyleWords) {
        if (!AcceptWordToken(style.word)) continue;
        // The extra word is optional and changes nothing: "vertical" and "vertical scrollbar" both
        // give code 1.
        if (style.scrollbarMayFollow) AcceptWordToken(kWordScrollbar);
        *code = style.code;
        return kParsed;
    }
    return the ? kPartial : kNotThisKind;
}

// ---- Special objects --------------------------------------------------------------------------

ParseStatus ParseTargetWords(int32_t* form) {
    // The form keeps whether "the" was written, 2 with it and 1 without, so that the caller can
    // treat "the target" and "target" differently.
    bool the = AcceptWordToken(kWordThe);
    if (!AcceptWordToken(kWordTarget)) return the ? kPartial : kNotThisKind;
    *form = the ? 2 : 1;
    return kParsed;
}

ParseStatus ParseMeWord() { return AcceptWordToken(kWordMe) ? kParsed : kNotThisKind; }

// When "of" or "in" follows, the answer is kNotThisKind although the selection words have been
// taken, so a caller must rescan on that answer too.
ParseStatus ParseSelectionWords() {
    bool the = AcceptWordToken(kWordThe);
    if (!AcceptWordToken(kWordSelection)) return the ? kPartial : kNotThisKind;
    // "the selection of <part>" is the part's selection property, not the
    // selection itself.
    if (TokenIsWord(kWordOf) || TokenIsWord(kWordIn)) return kNotThisKind;
    return kParsed;
}

ParseStatus ParseSelectedObjectWords() {
    bool the = AcceptWordToken(kWordThe);
    if (AcceptWordToken(kWordSelectedObject)) return kParsed;
    // The two-word form needs an object or part word after "selected"; without one, "selected" has
    // been taken and the answer is kPartial.
    if (TokenIsWord(kWordSelected)) {
        NextToken();
        if (AcceptWordToken(kWordObject) || AcceptWordToken(kWordObj) || AcceptWordToken(kWordPart)) return kParsed;
        return kPartial;
    }
    return the ? kPartial : kNotThisKind;
}

ParseStatus ParseApplicationReference() {
    if (Code() != kTokenWord) return kNotThisKind;
    if (TokenIsWord(kWordTarn) || TokenIsWord(kWordSystem) || TokenIsWord(kWordHypercard) ||
        IsApplicationAlias(TheTokenState.word)) {
        NextToken();
        return kParsed;
    }
    return kNotThisKind;
}

ParseStatus ParseFrameWindowWords() {
    if (!AcceptWordToken(kWordApplication) && !AcceptWordToken(kWordFrame) && !AcceptWordToken(kWordMain))
        return kNotThisKind;
    // "window" is optional, so the first word alone is enough.
    AcceptWordToken(kWordWindow);
    return kParsed;
}

ParseStatus ParseMessageWindowWords() {
    bool the = AcceptWordToken(kWordThe);
    if (!AcceptWordToken(kWordMsg) && !AcceptWordToken(kWordMessage)) return the ? kPartial : kNotThisKind;
    // At most one of "box" and "window" is taken, and neither is required, unlike the tool and
    // pattern windows below, where the first word alone answers kPartial.
    if (!AcceptWordToken(kWordBox)) AcceptWordToken(kWordWindow);
    return kParsed;
}

ParseStatus ParseToolWindowWords() {
    bool the = AcceptWordToken(kWordThe);
    if (AcceptWordToken(kWordToolbox)) return kParsed;
    if (TokenIsWord(kWordTool)) {
        NextToken();
        if (AcceptWordToken(kWordBox) || AcceptWordToken(kWordWindow)) return kParsed;
        return kPartial;
    }
    return the ? kPartial : kNotThisKind;
}

ParseStatus ParsePatternWindowWords() {
    bool the = AcceptWordToken(kWordThe);
    if (TokenIsWord(kWordPattern)) {
        NextToken();
        if (AcceptWordToken(kWordBox) || AcceptWordToken(kWordWindow)) return kParsed;
        return kPartial;
    }
    return the ? kPartial : kNotThisKind;
}

// The numbers are what ParsePartLevel turns into its layer: 1 for the card, 2 for the background,
// 0 when neither word was there and nothing was taken.
int32_t AcceptCardOrBackgroundWord() {
    if (AcceptCardWord()) return 1;
    if (AcceptBackgroundWord()) return 2;
    return 0;
}

// A quick test that takes no token. True means that the current word cannot start such a
// reference, so the parsers need not be tried; false only means that it might, which is also the
// answer for tokens that are not words.
bool CannotBeginContainerReference() {
    if (Code() != kTokenWord) return false;
    // The first words of ParseTargetWords, ParseMessageWindowWords, ParseMeWord,
    // ParseSelectionWords, ParseSelectedObjectWords and ParsePartLevel.
    for (const unsigned char* first : {kWordThe.get(), kWordTarget.get(), kWordMsg.get(), kWordMessage.get(),
                                       kWordMe.get(), kWordSelection.get(), kWordSelectedObject.get(),
                                       kWordSelected.get(), kWordObj.get(), kWordObject.get(), kWordPart.get()})
        if (TokenIsWord(first)) return false;
    const unsigned char* word = TheTokenState.word;
    if (IsCardWord(word) || IsBackgroundWord(word) || IsMenuWord(word) || IsMenuItemWord(word)) return false;
    ClassRecord* found = nullptr;
    // A name of any known class answers false, even one that IsPartClass would refuse; that costs
    // a needless attempt but loses no reference.
    return FindClassIdByName(word, &found) < 0 || found == nullptr;
}

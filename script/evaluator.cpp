/*
 * Evaluates script expressions from the scanner's tokens by operator precedence and leaves the
 * value in the shared ResultRegister. RunExpression gets operands from ReadFactor and holds the
 * newest waiting left operand and operator in LeftOperand and PendingOperator, with older pairs on
 * the operand stack. ReadFactor takes unary signs and chunk specs, then EvaluatePrimary tries the
 * possible readings of the operand in a fixed order. The scanner must already stand on the first
 * token, and after a successful read it stands on the first token not used. Errors travel as
 * ScriptError exceptions: WithSavedOperands puts the operand stack back as they pass, and the Try
 * functions turn them into ids.
 */
#include "script/evaluator.h"

#include <cassert>
#include <cmath>
#include <cstring>
#include <vector>

#include "stackdb/contracts/class_ids.h"
#include "platform/util/case_tables.h"
#include "platform/util/numbers.h"
#include "platform/util/pstring.h"
#include "platform/util/scope_exit.h"
#include "script/chunks.h"
#include "script/evaluator_services.h"
#include "script/message_box.h"
#include "script/number_format.h"
#include "script/registries.h"
#include "script/scanner.h"
#include "script/script_constants.h"
#include "script/script_errors.h"
#include "script/vocabulary.h"

namespace {


// Operator indexes (token code - 22).
enum OperatorIndex : int16_t {
    // The values are also row numbers of kOperatorTable, so enum and table must change together.
    // 15, 23 and 24 are left out here because their rows are {0, 0} and cannot join two operands.
    kOpPlus = 0, kOpMinus = 1, kOpTimes = 2, kOpDivide = 3, kOpDiv = 4, kOpMod = 5, kOpPower = 6,
    kOpLess = 7, kOpLessEqual = 8, kOpGreater = 9, kOpGreaterEqual = 10, kOpEqual = 11, kOpNotEqual = 12,
    kOpConcat = 13, kOpConcatSpace = 14, kOpAnd = 16, kOpOr = 17, kOpIsIn = 18, kOpIsNotIn = 19,
    kOpContains = 20, kOpIsA = 21, kOpIsNotA = 22, kOpIsWithin = 25, kOpIsNotWithin = 26, kOpNone = 27,
};

// The operator table: {left, right} by index; {0, 0} is no binary operator.
constexpr OperatorPrecedence kOperatorTable[28] = {
    {501, 500}, {501, 500},                           // + -
    {601, 600}, {601, 600}, {601, 600}, {601, 600},   // * / div mod
    {701, 700},                                       // ^
    {301, 300}, {301, 300}, {301, 300}, {301, 300},   // < <= > >=
    {201, 200}, {201, 200},                           // = <>
    {401, 400}, {401, 400},                           // & &&
    {0, 0},                                           // not (unary only)
    {101, 100}, {91, 90},                             // and or
    {151, 150}, {151, 150}, {151, 150},               // is in, is not in, contains
    {301, 300}, {301, 300},                           // is a, is not a
    {0, 0}, {0, 0},                                   // there is a (operands only)
    {151, 150}, {151, 150},                           // is within, is not within
    {0, 0},                                           // end of expression
};

// The bound on both sides for a real div, so -2147483648 is out of range there too.
constexpr long double kMaxInteger = 2147483647.0L;

// Counts the EvaluationLevel objects alive at the moment. One pair of parentheses in a script
// costs two levels, one in ReadFactor and one in WithSavedOperands.
int32_t Depth = 0;

// A row with right 0 marks an index that cannot stand between two operands, so RunExpression ends
// the expression there and leaves the token unread.
bool IsBinaryOperator(int16_t index) {
    return index >= 0 && index < kOpNone && kOperatorTable[index].right != 0;
}

// ---- Number views ------------------------------------------------------------

// The number a value reads as, without touching the value.
bool NumberView(const ScriptValue* value, ScriptValue* number) {
    if (value->kind == kValueInteger || value->kind == kValueReal) {
        *number = *value;
        return true;
    }
    if (value->kind != kValueText && value->kind != kValueBorrowed) return false;
    uint32_t length = 0;
    const unsigned char* chars = ValueChars(value, &length);
    // The length goes into an int16_t below, so longer text is refused before the cast and does
    // not count as a number.
    if (length > kValueSliceLength) return false;
    ScriptValue view{};
    // Only the view is converted, which keeps the value's own text for a later comparison as text.
    SetValueBorrowed(&view, chars, int16_t(length), false);
    if (!ValueToNumber(&view)) return false;
    *number = view;
    return true;
}

// The number must already be of integer or real kind; for other kinds payload.real is not the
// active meaning of the payload.
long double RealOf(const ScriptValue& number) {
    return number.kind == kValueInteger ? static_cast<long double>(number.payload.integer) : number.payload.real;
}

// ---- Text helpers ------------------------------------------------------------

void TextView(ScriptValue* value, const unsigned char** chars, uint32_t* length) {
    // The value is converted to text in place, so its former kind is gone afterwards. When that
    // fails the callers get null with length 0 and have to check the length before touching the
    // characters.
    if (!ValueToText(value)) {
        *chars = nullptr;
        *length = 0;
        return;
    }
    *chars = ValueChars(value, length);
}

// Looks at the raw script behind the current token, so the token and the scan position stay as
// they are. TryFunctionCall uses it to tell name (x) from a plain name before it consumes
// anything.
bool SkipRawBlanksTo(unsigned char wanted) {
    const unsigned char* p = TheTokenState.scanPosition;
    if (p == nullptr) return false;
    while (*p == ' ' || *p == '\t') ++p;
    return *p == wanted;
}

void Cut(ChunkList* chunks) { CutResultByChunks(chunks); }

// ---- Operators -----------------------------------------------------------------

// Results beyond the 32-bit range, and the smallest integer, continue as reals.
constexpr bool InIntegerRange(int64_t exact) { return exact >= -2147483647 && exact <= 2147483647; }

void SetIntegerOrReal(int64_t exact) {
    if (InIntegerRange(exact))
        SetValueInteger(&ResultRegister, int32_t(exact), true);
    else
        SetValueReal(&ResultRegister, static_cast<long double>(exact), true);
}

// Takes LeftOperand and ResultRegister as the two sides, converts both to numbers in place and
// writes the answer over ResultRegister. Two integers are worked out exactly; as soon as one side
// is real, both are taken as reals.
void ApplyArithmetic(int16_t op) {
    if (!ValueToNumber(&LeftOperand) || !ValueToNumber(&ResultRegister)) RaiseScriptError(kErrNumberExpected);
    // Division and power go on to the real branch even for two integers, so 6 / 3 is computed as
    // 6.0 / 3.0 and stored as a real.
    if (LeftOperand.kind == kValueInteger && ResultRegister.kind == kValueInteger && op != kOpDivide &&
        op != kOpPower) {
        // With 64 bits the sum, difference and product of two 32-bit numbers cannot overflow, so
        // SetIntegerOrReal sees the exact result: 2147483647 + 1 arrives as 2147483648 and becomes
        // a real.
        int64_t a = LeftOperand.payload.integer, b = ResultRegister.payload.integer;
        switch (op) {
        case kOpPlus: SetIntegerOrReal(a + b); return;
        case kOpMinus: SetIntegerOrReal(a - b); return;
        case kOpTimes: SetIntegerOrReal(a * b); return;
        case kOpDiv:
        case kOpMod:
            if (b == 0) RaiseScriptError(kErrDivideByZero);
            // The quotient would be 2147483648, one more than an int32_t holds. The test covers
            // mod as well, so that raises for the same pair.
            if (a == INT32_MIN && b == -1) RaiseScriptError(kErrNumberOverflow);
            // Truncating division; the remainder keeps the sign of the left operand.
            SetValueInteger(&ResultRegister, int32_t(op == kOpDiv ? a / b : a % b), true);
            return;
        default: break;
        }
    }
    long double a = RealOf(LeftOperand), b = RealOf(ResultRegister);
    switch (op) {
    case kOpPlus: SetValueReal(&ResultRegister, a + b, true); return;
    case kOpMinus: SetValueReal(&ResultRegister, a - b, true); return;
    case kOpTimes: SetValueReal(&ResultRegister, a * b, true); return;
    case kOpDivide:
        if (b == 0) RaiseScriptError(kErrDivideByZero);
        // A zero dividend gives plain 0, where 0 / -5 in floating point would give negative zero.
        SetValueReal(&ResultRegister, a == 0 ? 0.0L : a / b, true);
        return;
    case kOpDiv: {
        // Written as a negated range test so that a NaN, which fails every comparison, raises too.
        // With -2147483648 kept out, the integer division below cannot overflow.
        if (!(a >= -kMaxInteger && a <= kMaxInteger && b >= -kMaxInteger && b <= kMaxInteger))
            RaiseScriptError(kErrNumberOverflow);
        // Both sides lose their fraction before the division: 7.9 div 2.9 becomes 7 div 2, which
        // is 3. The zero test has to follow the cast, since 5 div 0.5 turns into a division by 0
        // only here.
        int32_t ia = int32_t(a), ib = int32_t(b);
        if (ib == 0) RaiseScriptError(kErrDivideByZero);
        SetValueInteger(&ResultRegister, ia / ib, true);
        return;
    }
    case kOpMod: {
        if (b == 0) RaiseScriptError(kErrDivideByZero);
        // Real remainders take the sign of the divisor (floored): 7.0 mod -3
        // is -2, -7.0 mod 3 is 2, so that left = q * right + r with whole q.
        long double r = std::fmod(a, b);
        if (r != 0 && ((r < 0) != (b < 0))) r += b;
        SetValueReal(&ResultRegister, r, true);
        return;
    }
    case kOpPower: SetValueReal(&ResultRegister, std::pow(a, b), true); return;
    default: return;
    }
}

// Returns a negative, zero or positive order. The collated comparison is the usual one; with exact
// comparison on, bytes are compared and, where one text begins the other, the shorter sorts first.
int CompareAsText(ScriptValue* left, ScriptValue* right) {
    const unsigned char *a = nullptr, *b = nullptr;
    uint32_t an = 0, bn = 0;
    TextView(left, &a, &an);
    TextView(right, &b, &bn);
    if (!GetExactComparison()) return CompareTextsCollated(a, an, b, bn);
    uint32_t n = an < bn ? an : bn;
    // An operand that could not become text has a null pointer and length 0, so memcmp is skipped
    // when nothing is shared.
    int c = n > 0 ? std::memcmp(a, b, n) : 0;
    if (c != 0) return c;
    return an < bn ? -1 : an > bn ? 1 : 0;
}

// Compares as numbers only when both sides are non-blank and read as numbers, otherwise as text.
// So 10 < 9 is false, while under exact comparison 10 < "9a" is true, because the byte for 1 sorts
// before the byte for 9.
void ApplyComparison(int16_t op) {
    ScriptValue a{}, b{};
    int order = 0;
    // NumberView leaves the operands alone, so when just one of them is a number the text
    // comparison still sees its text as it stood.
    if (!IsValueBlank(&LeftOperand) && !IsValueBlank(&ResultRegister) && NumberView(&LeftOperand, &a) &&
        NumberView(&ResultRegister, &b)) {
        if (a.kind == kValueInteger && b.kind == kValueInteger)
            order = a.payload.integer < b.payload.integer ? -1 : a.payload.integer > b.payload.integer ? 1 : 0;
        else {
            long double x = RealOf(a), y = RealOf(b);
            order = x < y ? -1 : x > y ? 1 : 0;
        }
    } else {
        order = CompareAsText(&LeftOperand, &ResultRegister);
    }
    // The last branch serves kOpGreaterEqual; ApplyOperator sends no operator here beyond the four
    // orderings.
    bool result = op == kOpLess ? order < 0 : op == kOpLessEqual ? order <= 0 : op == kOpGreater ? order > 0
                                                                                                  : order >= 0;
    SetValueBoolean(&ResultRegister, result, true);
}

bool IsTextKind(int16_t kind) { return kind == kValueText || kind == kValueBorrowed; }
bool IsNumberKind(int16_t kind) { return kind == kValueInteger || kind == kValueReal; }

// Converts the operands in place where they read as numbers, then compares by the kinds that
// result. Text "1.0" therefore equals the integer 1, and kinds that find no common ground are
// unequal rather than an error.
bool ValuesEqual(ScriptValue* left, ScriptValue* right) {
    // Blank operands keep their kind, so blank text compared with the number 0 matches none of the
    // cases below and comes out unequal.
    if (!IsValueBlank(left)) ValueToNumber(left);
    if (!IsValueBlank(right)) ValueToNumber(right);
    if (left->kind == kValueInteger && right->kind == kValueInteger)
        return left->payload.integer == right->payload.integer;
    if (IsNumberKind(left->kind) && IsNumberKind(right->kind)) return RealOf(*left) == RealOf(*right);
    if (IsTextKind(left->kind) && IsTextKind(right->kind)) {
        uint32_t an = 0, bn = 0;
        const unsigned char* a = ValueChars(left, &an);
        const unsigned char* b = ValueChars(right, &bn);
        // The lengths must agree first, and two empty texts are equal without a look at their
        // characters.
        return an == bn && (an == 0 || EqualTextsByMode(a, an, b, bn, kCompareIgnoreCase));
    }
    // A boolean equals a boolean or a text that converts to one. The integer 1 is not equal to
    // true, since numbers are turned away before the conversion.
    if (left->kind == kValueBoolean || right->kind == kValueBoolean) {
        ScriptValue* other = left->kind == kValueBoolean ? right : left;
        if (other->kind != kValueBoolean && !IsTextKind(other->kind)) return false;
        if (!ValueToBoolean(other)) return false;
        return left->payload.boolean == right->payload.boolean;
    }
    return false;
}

// Builds the joined text in a fresh handle. For "abc" && "de" the total is 3 + 1 + 2 = 6, the
// blank goes to offset 3 and the second text starts at offset 4.
void ApplyConcat(bool space) {
    const unsigned char *a = nullptr, *b = nullptr;
    uint32_t an = 0, bn = 0;
    TextView(&LeftOperand, &a, &an);
    TextView(&ResultRegister, &b, &bn);
    uint32_t total = an + (space ? 1 : 0) + bn;
    Handle h = AllocHandle(total);
    if (h == nullptr) RaiseScriptError(kErrOutOfMemory);
    {
        auto* out = static_cast<unsigned char*>(HandleData(h));
        if (an > 0) CopyBytes(a, out, an);
        if (space) out[an] = ' ';
        if (bn > 0) CopyBytes(b, out + an + (space ? 1 : 0), bn);
    }
    // This has to come last: b points into the text of ResultRegister, which is replaced here.
    SetValueHandle(&ResultRegister, h, true);
}

bool BooleanOperand(ScriptValue* value) {
    bool b = false;
    if (!GetValueBoolean(value, &b)) RaiseScriptError(kErrBooleanExpected);
    return b;
}

void ApplyWithin(bool negate) {
    // The conversions run the scanner and the evaluator: both operands go aside first.
    ScriptValue left{}, right{};
    left.kind = right.kind = kValueNone;
    MoveValue(&left, &LeftOperand, false);
    MoveValue(&right, &ResultRegister, false);
    PortPoint point{};
    PortRect rect{};
    // The rectangle is read only after the point has succeeded, so with two bad operands the error
    // is the one about the point.
    bool isPoint = GetValuePoint(&left, &point);
    bool isRect = isPoint && GetValueRect(&right, &rect);
    DiscardValue(&left);
    DiscardValue(&right);
    // The errors wait until both operands have been discarded, because raising leaves the function
    // at once.
    if (!isPoint) RaiseScriptError(kErrPointExpected);
    if (!isRect) RaiseScriptError(kErrRectangleExpected);
    bool inside = PointInRect(point, rect);
    SetValueBoolean(&ResultRegister, negate ? !inside : inside, true);
}

// Combines LeftOperand with ResultRegister, leaves the answer in ResultRegister and empties
// LeftOperand at the end, so the caller can refill it from the operand stack.
void ApplyOperator(int16_t op) {
    switch (op) {
    case kOpPlus: case kOpMinus: case kOpTimes: case kOpDivide: case kOpDiv: case kOpMod: case kOpPower:
        ApplyArithmetic(op);
        break;
    case kOpLess: case kOpLessEqual: case kOpGreater: case kOpGreaterEqual:
        ApplyComparison(op);
        break;
    case kOpEqual:
    case kOpNotEqual: {
        bool equal = ValuesEqual(&LeftOperand, &ResultRegister);
        SetValueBoolean(&ResultRegister, op == kOpEqual ? equal : !equal, true);
        break;
    }
    case kOpConcat: case kOpConcatSpace:
        ApplyConcat(op == kOpConcatSpace);
        break;
    case kOpAnd:
    case kOpOr: {
        // There is no short cut: both sides were evaluated before the operator is applied, and
        // both must read as booleans even when the first one settles the answer. The left side is
        // checked first.
        bool a = BooleanOperand(&LeftOperand);
        bool b = BooleanOperand(&ResultRegister);
        SetValueBoolean(&ResultRegister, op == kOpAnd ? (a && b) : (a || b), true);
        break;
    }
    case kOpIsIn: case kOpIsNotIn: case kOpContains: {
        const unsigned char *a = nullptr, *b = nullptr;
        uint32_t an = 0, bn = 0;
        TextView(&LeftOperand, &a, &an);
        TextView(&ResultRegister, &b, &bn);
        // The operators differ in which side is searched. "b" is in "abc" looks for the left text
        // within the right one, while "abc" contains "b" looks for the right text within the left
        // one.
        bool found = op == kOpContains ? FindTextNoCase(a, an, b, bn) : FindTextNoCase(b, bn, a, an);
        SetValueBoolean(&ResultRegister, op == kOpIsNotIn ? !found : found, true);
        break;
    }
    case kOpIsWithin: case kOpIsNotWithin:
        ApplyWithin(op == kOpIsNotWithin);
        break;
    default:
        break;
    }
    DiscardValue(&LeftOperand);
}

// ---- Type test -----------------------------------------------------------------

enum TypeWord : int16_t { kTypeNumber = 0, kTypeInteger, kTypePoint, kTypeRect, kTypeDate, kTypeBoolean };

struct TypeWordEntry {
    const char* word;
    int16_t type;
};
constexpr TypeWordEntry kTypeWords[] = {
    {"number", kTypeNumber}, {"integer", kTypeInteger}, {"point", kTypePoint}, {"rect", kTypeRect},
    {"rectangle", kTypeRect}, {"date", kTypeDate},      {"boolean", kTypeBoolean}, {"logical", kTypeBoolean},
};
constexpr const char* kObjectTypeWords[] = {"object", "obj", "part"};

// The word is a counted string with its length in byte 0. Comparing the lengths first stops "rect"
// from matching "rectangle".
bool WordIs(const unsigned char* counted, const char* word) {
    size_t n = std::strlen(word);
    return counted[0] == n && EqualTextsByMode(counted + 1, counted[0], word, uint32_t(n), kCompareIgnoreCase);
}

// Reads the type word after is a / is not a and tests the left operand.
bool TypeTest(const ScriptValue* left) {
    // This points at the scanner's current word, so the matching has to be finished before
    // NextToken moves on.
    const unsigned char* word = TheTokenState.word;
    if (TheTokenState.word[0] == 0) RaiseScriptError(kErrClassNameExpected);
    for (const TypeWordEntry& entry : kTypeWords) {
        if (!WordIs(word, entry.word)) continue;
        NextToken();
        ScriptValue number{};
        switch (entry.type) {
        case kTypeNumber: return NumberView(left, &number);
        case kTypeInteger: return NumberView(left, &number) && number.kind == kValueInteger;
        case kTypePoint:
        case kTypeRect: {
            // GetValuePoint and GetValueRect take a value they may change, while left is const
            // here, so they work on a copy that is discarded whatever the answer.
            ScriptValue copy{};
            copy.kind = kValueNone;
            CopyValue(&copy, left, false);
            PortPoint p{};
            PortRect r{};
            bool ok = entry.type == kTypePoint ? GetValuePoint(&copy, &p) : GetValueRect(&copy, &r);
            DiscardValue(&copy);
            return ok;
        }
        case kTypeDate: {
            if (left->kind == kValueBoolean) return false;
            // Anything that reads as a number passes as a date. Text is then handed to the
            // installed parser, and without a parser, or beyond kMaxCountedLength characters, it
            // is not a date.
            if (NumberView(left, &number)) return true;
            if (!IsTextKind(left->kind)) return false;
            uint32_t n = 0;
            const unsigned char* chars = ValueChars(left, &n);
            DateTextProc parser = GetDateTextParser();
            return n <= kMaxCountedLength && parser != nullptr && parser(chars, n);
        }
        case kTypeBoolean: {
            // Besides real booleans only the words true and false pass, so a number is not a
            // boolean here.
            if (left->kind == kValueBoolean) return true;
            if (!IsTextKind(left->kind)) return false;
            uint32_t n = 0;
            const unsigned char* chars = ValueChars(left, &n);
            return TextEqualsWord(chars, n, "true", 4) || TextEqualsWord(chars, n, "false", 5);
        }
        default: return false;
        }
    }
    ClassRecord* classRecord = nullptr;
    bool objectWord = false;
    for (const char* anyPart : kObjectTypeWords)
        if (WordIs(word, anyPart)) objectWord = true;
    // object, obj and part: any card part, whose class may not exist yet.
    classRecord = objectWord ? _GTN_GETCLASSPTR(kClassIdComponentBase) : FindClassByName(word);
    // An unknown word is an error, but object, obj and part are accepted without a class record
    // and then simply answer false below.
    if (classRecord == nullptr && !objectWord) RaiseScriptError(kErrClassNameExpected);
    // The type word is consumed before the early return, so the rest of the expression reads on
    // correctly when the answer is false.
    NextToken();
    const ObjectServices* objects = GetObjectServices();
    if (classRecord == nullptr || objects == nullptr || objects->textNamesObjectOfClass == nullptr) return false;
    ScriptValue copy{};
    copy.kind = kValueNone;
    CopyValue(&copy, left, false);
    const unsigned char* chars = nullptr;
    uint32_t n = 0;
    TextView(&copy, &chars, &n);
    bool result = chars != nullptr && objects->textNamesObjectOfClass(chars, n, classRecord);
    DiscardValue(&copy);
    return result;
}

// ---- Operands ------------------------------------------------------------------

void TestObjectExists() {
    // Which of the two forms was written has to be noted before NextToken replaces the token code.
    bool negate = TheTokenState.tokenCode == kTokenThereIsNoA;
    NextToken();
    const ObjectServices* objects = GetObjectServices();
    if (objects == nullptr || objects->objectExists == nullptr) RaiseScriptError(kErrObjectReferenceExpected);
    bool found = objects->objectExists();
    SetValueBoolean(&ResultRegister, negate ? !found : found, true);
}

// A modifier of -1 means none was written. The form is 1 for name(...) and 0 for the forms with
// of. The function finds the scanner at its parameter and leaves its answer in ResultRegister.
void CallBuiltin(BuiltinFunction function, int16_t modifier, int16_t form) {
    EvaluationLevel level;
    // The function may evaluate parameters of its own, which would overwrite LeftOperand and
    // PendingOperator. If it raises, PopOperand here is skipped and the restore step of
    // WithSavedOperands takes the extra entry off.
    PushOperand();
    function(modifier, form);
    PopOperand();
}

// the name of factor, for a function handler on the message path: false
// with the scanner unmoved when no such handler is there.
bool TryTheFunctionHandler(ChunkList* chunks) {
    const OfFunctionMessages* messages = GetOfFunctionMessages();
    if (messages == nullptr || TheTokenState.tokenCode != kTokenWord || !PeekWord(kWordOf)) return false;
    if (!messages->exists(TheTokenState.word)) return false;
    unsigned char name[256];
    // The name is copied because the scanner's word changes with the next token, and send needs it
    // after the parameter has been read.
    CopyPString(TheTokenState.word, name);
    NextToken();   // the name
    NextToken();   // of
    EvaluationLevel level;
    PushOperand();
    EvaluateFactor();
    ScriptValue parameter{kValueNone, {}, nullptr};
    MoveValue(&parameter, &ResultRegister, false);
    // Discards the parameter if send raises. On the normal path RunNow does it before the outer
    // operand comes back.
    ScopeExit discard([&parameter] { DiscardValue(&parameter); });
    const bool handled = messages->send(name, &parameter);
    discard.RunNow();
    PopOperand();
    if (!handled) RaiseScriptError(kErrFunctionNotFound);
    Cut(chunks);
    return true;
}

// the [modifier] name [of]: answers false with the scanner unmoved when the
// words there are not a built-in function.
bool TryTheFunction(ChunkList* chunks) {
    const unsigned char* start = TokenStart();
    NextToken();   // the
    int16_t modifier = -1;
    // A modifier word counts as a modifier only when another plain word that is not of follows it.
    // Otherwise the scanner goes back and the word is looked up as the function's own name.
    if (TheTokenState.tokenCode == kTokenWord || TheTokenState.keywordFlag) {
        int16_t id = LookupModifierWord(TheTokenState.word);
        if (id >= 0) {
            const unsigned char* modifierStart = TokenStart();
            NextToken();
            if (TheTokenState.tokenCode == kTokenWord && !TokenIsWord(kWordOf))
                modifier = id;
            else
                RescanFrom(modifierStart);
        }
    }
    BuiltinFunction function = TheTokenState.word[0] != 0 ? LookupFunction(TheTokenState.word) : nullptr;
    if (function == nullptr) {
        // A handler is tried only when no built-in function has the name and no modifier was
        // taken, because the handler call has no place to pass a modifier.
        if (modifier < 0 && TryTheFunctionHandler(chunks)) return true;
        RescanFrom(start);
        return false;
    }
    NextToken();
    AcceptWord(kWordOf);
    CallBuiltin(function, modifier, 0);
    Cut(chunks);
    return true;
}

// name(...) and name of ...; false with the scanner unmoved when neither.
bool TryFunctionCall(ChunkList* chunks) {
    if (TheTokenState.tokenCode != kTokenWord) return false;
    unsigned char name[256];
    CopyPString(TheTokenState.word, name);
    // A parenthesis after the name commits to a call: from here on an unknown name raises an
    // error, whereas the form without a parenthesis answers false and lets other readings be
    // tried.
    if (SkipRawBlanksTo('(')) {
        NextToken();   // the parenthesis
        NextToken();   // inside it
        const ObjectServices* objects = GetObjectServices();
        bool handled = false;
        if (objects != nullptr && objects->sendFunctionMessage != nullptr) {
            EvaluationLevel level;
            PushOperand();
            handled = objects->sendFunctionMessage(name);
            PopOperand();
        }
        // A script's handler comes before a built-in function of the same name. The built-in reads
        // its parameters from the present scanner position, so this relies on sendFunctionMessage
        // not moving the scanner when it answers false.
        if (!handled) {
            BuiltinFunction function = LookupFunction(name);
            if (function == nullptr) RaiseScriptError(kErrFunctionNotFound);
            CallBuiltin(function, -1, 1);
        }
        // Whoever took the call must have stopped at the closing parenthesis; surplus parameters
        // therefore raise here. The chunks cut the answer only after that.
        ExpectToken(kTokenCloseParen, kErrCloseBracketExpected);
        Cut(chunks);
        return true;
    }
    BuiltinFunction function = LookupFunction(name);
    if (function == nullptr || !PeekWord(kWordOf)) return false;
    NextToken();   // the name
    NextToken();   // of
    CallBuiltin(function, -1, 0);
    Cut(chunks);
    return true;
}

// Accepts msg or message with an optional the before it and an optional box or window after it, so
// message alone is enough. If neither word follows, a consumed the is given back.
bool AcceptMessageBoxWords() {
    const unsigned char* start = TokenStart();
    AcceptWordToken(kWordThe);
    if (AcceptWordToken(kWordMsg) || AcceptWordToken(kWordMessage)) {
        if (!AcceptWordToken(kWordBox)) AcceptWordToken(kWordWindow);
        return true;
    }
    RescanFrom(start);
    return false;
}

bool TryContainer(ChunkList* chunks) {
    if (AcceptMessageBoxWords()) {
        int32_t error = GetMessageBoxContents(&ResultRegister, chunks, true);
        if (error != 0) RaiseScriptError(error);
        return true;
    }
    const ObjectServices* objects = GetObjectServices();
    if (objects == nullptr || objects->resolveContainer == nullptr) return false;
    int16_t kind = kContainerPart;
    // Me read as a value when it is no card part (a card, a stack) has no
    // data; as a destination it is no container.
    const bool me = TokenIsWord(kWordMe);
    ObjectHandle object = nullptr;
    try {
        object = objects->resolveContainer(true, &kind);
    } catch (const ScriptError& error) {
        // Whether the word was me had to be noted before resolving, which may move the scanner.
        // Only the plain container error is translated; all others pass on unchanged.
        if (me && error.id == kErrContainerExpected && error.extra == 0) RaiseScriptError(kErrObjectMayNotHaveData);
        throw;
    }
    if (object == nullptr) return false;
    int32_t error = GetObjectContents(&ResultRegister, object, kind, chunks, true);
    // The object is released before an error from reading its contents is raised.
    if (objects->release != nullptr) objects->release(object);
    if (error != 0) RaiseScriptError(error);
    return true;
}

// Takes the current word as a variable name. The chunks go to the variable access itself, so the
// result is not cut again here, and the token is consumed only when the variable was found.
bool TryVariable(ChunkList* chunks) {
    const VariableAccess* variables = GetVariableAccess();
    if (variables == nullptr || variables->get == nullptr) return false;
    bool found = false;
    ScriptValue value{};
    value.kind = kValueNone;
    int32_t error = variables->get(TheTokenState.word, chunks, &value, &found);
    if (error != 0) {
        DiscardValue(&value);
        RaiseScriptError(error);
    }
    if (!found) return false;
    // The value was fetched into a local one, so ResultRegister is left alone when there is no
    // such variable.
    MoveValue(&ResultRegister, &value, true);
    NextToken();
    return true;
}

// The word as written in the script, letter case kept, cut by the chunks.
void LiteralWord(ChunkList* chunks) {
    const unsigned char* start = TheTokenState.tokenStart;
    const unsigned char* end = TheTokenState.scanPosition;
    if (TheTokenState.tokenCode == kTokenWord && start != nullptr && end > start &&
        WordCharTable[*start] != 0) {
        SetValueBytes(&ResultRegister, start, uint32_t(end - start), true);
    } else {
        // When the token is no plain word, or its raw text does not begin with a word character,
        // the scanner's own copy of the word is used instead.
        SetValueBytes(&ResultRegister, TheTokenState.word + 1, TheTokenState.word[0], true);
    }
    NextToken();
    Cut(chunks);
}

void NumberLiteral(ChunkList* chunks) {
    const TokenState& ts = TheTokenState;
    const unsigned char* chars = ts.tokenStart;
    uint32_t length = CurrentTokenLength();
    if (ts.tokenCode == kTokenReal && ts.keywordFlag) {
        long double constant = *reinterpret_cast<const long double*>(ts.keywordValue);
        // A real constant from the vocabulary is formatted in the default number format first,
        // because chunks cut text and not numbers.
        if (CountChunkSpecs(chunks) > 0) {
            unsigned char text[256];
            FormatScriptReal(text, constant, kDefaultNumberFormat);
            SetValueBytes(&ResultRegister, text + 1, text[0], true);
            NextToken();
            Cut(chunks);
            return;
        }
        SetValueReal(&ResultRegister, constant, true);
        NextToken();
        return;
    }
    if (ts.tokenCode == kTokenReal && length == 1 && chars[0] == '.') RaiseScriptError(kErrNumberExpected);
    // With chunks the literal is taken as it was written, not as its value: char 3 of 1.50 is 5,
    // and a trailing zero can still be picked out.
    if (CountChunkSpecs(chunks) > 0) {
        SetValueBytes(&ResultRegister, chars, length, true);
        NextToken();
        Cut(chunks);
        return;
    }
    int32_t integer = 0;
    long double real = 0;
    // An integer token that TextToLong does not accept gets a second chance as a real before an
    // error is raised.
    if (ts.tokenCode == kTokenInteger && TextToLong(&integer, chars, length, 1))
        SetValueInteger(&ResultRegister, integer, true);
    else if (TextToReal(&real, chars, length, 1))
        SetValueReal(&ResultRegister, real, true);
    else
        RaiseScriptError(kErrNumberExpected);
    NextToken();
}

// Handles the keywords from true to ten. Without chunks, booleans and numbers keep their kind;
// with chunks they become text first, so char 1 of true is t.
void KeywordConstant(ChunkList* chunks) {
    const TokenState& ts = TheTokenState;
    int16_t code = ts.tokenCode;
    if (code == kTokenTrue || code == kTokenFalse) {
        if (CountChunkSpecs(chunks) > 0)
            SetValueBytes(&ResultRegister, code == kTokenTrue ? "true" : "false", code == kTokenTrue ? 4 : 5, true);
        else
            SetValueBoolean(&ResultRegister, code == kTokenTrue, true);
    } else if (code >= kTokenZero && code <= kTokenTen) {
        // For zero to ten keywordValue is the number itself, while for the text constants further
        // down it is an address. The token code decides which reading applies.
        int32_t n = int32_t(ts.keywordValue);
        if (CountChunkSpecs(chunks) > 0) {
            unsigned char digits[256];
            LongToPString(digits, n);
            SetValueBytes(&ResultRegister, digits + 1, digits[0], true);
        } else {
            SetValueInteger(&ResultRegister, n, true);
        }
    } else {
        // The text constants and up/down: counted strings the keyword points at.
        const auto* counted = reinterpret_cast<const unsigned char*>(ts.keywordValue);
        SetValueBorrowed(&ResultRegister, counted + 1, counted[0], true);
    }
    NextToken();
    Cut(chunks);
}

// The order of the attempts is part of the language: a variable hides a container, function or
// property of the same name, and a word that nothing claims stands for its own text.
void EvaluatePrimary(ChunkList* chunks) {
    const TokenState& ts = TheTokenState;
    int16_t code = ts.tokenCode;
    switch (code) {
    case kTokenOpenParen:
        NextToken();
        EvaluateExpression();
        // ts refers to the live token state, so this looks at the token after the inner
        // expression, while code still holds the opening parenthesis.
        if (ts.tokenCode != kTokenCloseParen) RaiseScriptError(kErrCloseBracketExpected);
        NextToken();
        Cut(chunks);
        return;
    case kTokenString:
        // The token starts at the opening quotation mark, which is stepped over.
        SetValueBytes(&ResultRegister, ts.tokenStart + 1, CurrentTokenLength(), true);
        NextToken();
        Cut(chunks);
        return;
    case kTokenInteger:
    case kTokenReal:
        NumberLiteral(chunks);
        return;
    default:
        break;
    }
    if (code >= kTokenTrue && code <= kTokenTen) {
        KeywordConstant(chunks);
        return;
    }
    // The ordinal keywords from any to tenth may open a container reference, so unlike other
    // keywords they are offered to TryContainer.
    bool isOrdinal = code >= kTokenAny && code <= kTokenTenth;
    if (code != kTokenWord && !isOrdinal && !ts.keywordFlag) RaiseScriptError(kErrNoOperandFound);
    if (code == kTokenWord) {
        bool isThe = TokenIsWord(kWordThe);
        // The word the introduces other forms, so it is not looked up as a variable.
        if (!isThe && TryVariable(chunks)) return;
        if (isThe && PeekWord(kWordProperty)) {
            NextToken();
            NextToken();
            const ObjectServices* objects = GetObjectServices();
            if (objects == nullptr || objects->readProperty == nullptr || !objects->readProperty())
                RaiseScriptError(kErrPropertyExpected);
            Cut(chunks);
            return;
        }
        // Writing the function makes the intent explicit, so a missing function is an error here
        // and not a literal word.
        if (isThe && PeekWord(kWordFunction)) {
            NextToken();
            NextToken();
            if (!TryFunctionCall(chunks)) RaiseScriptError(kErrFunctionNotFound);
            return;
        }
    }
    if (code == kTokenWord || isOrdinal) {
        if (TryContainer(chunks)) return;
    }
    if (code == kTokenWord) {
        if (TokenIsWord(kWordThe) && TryTheFunction(chunks)) return;
        if (TryFunctionCall(chunks)) return;
        const ObjectServices* objects = GetObjectServices();
        if (objects != nullptr && objects->readProperty != nullptr && objects->readProperty()) {
            Cut(chunks);
            return;
        }
    }
    // Any other keyword is read as a word: a variable of that name (put 5
    // into last), else its own text.
    if (code != kTokenWord && TryVariable(chunks)) return;
    LiteralWord(chunks);
}

// Reads one operand with the unary operators before it. These apply to the operand before a binary
// operator is looked at, so -2 ^ 2 is (-2) ^ 2 = 4. Each unary operator recurses and costs one
// evaluation level, which limits long chains.
void ReadFactor(ChunkList** chunks) {
    EvaluationLevel level;
    int16_t code = TheTokenState.tokenCode;
    if (code == kTokenMinus || code == kTokenNot) {
        NextToken();
        ReadFactor(chunks);
        if (code == kTokenMinus) {
            if (!ValueToNumber(&ResultRegister)) RaiseScriptError(kErrNumberExpected);
            if (ResultRegister.kind == kValueInteger) {
                // Negated in 64 bits, since the negative of -2147483648 does not fit in 32 and has
                // to continue as a real.
                int64_t negated = -int64_t(ResultRegister.payload.integer);
                SetIntegerOrReal(negated);
            } else {
                ResultRegister.payload.real = -ResultRegister.payload.real;
            }
        } else {
            SetValueBoolean(&ResultRegister, !BooleanOperand(&ResultRegister), true);
        }
        return;
    }
    // Unary plus only passes the operand through; unlike minus it does not demand a number.
    if (code == kTokenPlus) {
        NextToken();
        ReadFactor(chunks);
        return;
    }
    if (code == kTokenThereIsA || code == kTokenThereIsNoA) {
        TestObjectExists();
        return;
    }
    if (code == kTokenEndOfLine) RaiseScriptError(kErrNoOperandFound);
    // RunExpression uses one list for all its operands, so the chunks of the previous operand must
    // be cleared. The caller's pointer is updated because the parser returns the list to use from
    // then on.
    ClearChunkList(*chunks);
    *chunks = ParseChunkChain(*chunks, true, true);
    EvaluatePrimary(*chunks);
}

// Runs `body` with the outer evaluation's pending state saved; on an error
// the operand stack goes back to where it was and the error passes on.
template <class Body>
void WithSavedOperands(Body body) {
    EvaluationLevel level;
    // Puts away the outer LeftOperand and PendingOperator so that the body can use both freely.
    // ResultRegister is the way the body's value gets out, so it is not put back.
    PushOperand();
    const uint32_t base = OperandStackDepth();
    // Runs on success and on error alike. Entries above base are left over from a body that raised
    // between a push and its pop; the final pop brings back the outer operand.
    ScopeExit restore([base] {
        // What the body pushed it pops; it never takes the outer operands.
        assert(OperandStackDepth() >= base);
        while (OperandStackDepth() > base) PopOperand();
        PopOperand();
    });
    body();
}

template <class Body>
int32_t Catching(Body body) {
    // Gives 0 for success or the id of the script error; other exceptions pass through. Bodies
    // that use WithSavedOperands have restored the operand stack by the time the error is caught
    // here.
    try {
        body();
    } catch (const ScriptError& error) {
        return error.id;
    }
    return 0;
}

// Applies the waiting operators that bind at least as tightly as the
// arriving one (kOpNone: all of them), each taking its left operand back.
void ApplyWaitingOperators(int32_t* depth, int16_t op) {
    // For 2 + 3 * 4 - 5, * arrives while + waits: 501 is below 600, so + stays. Then - arrives
    // with 500: * (601) gives 12 and + (501) gives 14. The left number being one higher than the
    // right makes equal operators group from the left, so 9 - 3 - 2 is 4. The end has right 0,
    // which releases everything.
    while (*depth > 0 && kOperatorTable[PendingOperator].left >= kOperatorTable[op].right) {
        ApplyOperator(PendingOperator);
        if (*depth == 1)
            PendingOperator = kOpNone;
        else
            PopOperand();
        --*depth;
    }
}

// The result waits as the left operand of the arriving operator.
void WaitWithOperator(int32_t* depth, int16_t op) {
    // Depth counts this expression's waiting operators: one in the registers, the others on the
    // stack. The first needs no push, because WithSavedOperands has already put the outer pair
    // away.
    if (*depth > 0) PushOperand();
    ++*depth;
    MoveValue(&LeftOperand, &ResultRegister, true);
    PendingOperator = op;
}

void RunExpression() {
    OwnedChunkList chunks;
    int32_t depth = 0;
    for (;;) {
        // After is a comes a type word and not an operand, so the test is done at once and its
        // boolean takes the place of the operand just read. In 3 + 4 is a number the sum is
        // applied first, so 7 is tested. The depth check matters because PendingOperator may still
        // be the outer expression's.
        if (depth > 0 && (PendingOperator == kOpIsA || PendingOperator == kOpIsNotA)) {
            bool result = TypeTest(&LeftOperand);
            SetValueBoolean(&ResultRegister, PendingOperator == kOpIsNotA ? !result : result, true);
            DiscardValue(&LeftOperand);
            if (depth == 1)
                PendingOperator = kOpNone;
            else
                PopOperand();
            --depth;
        } else {
            ReadFactor(chunks.address());
        }
        int16_t code = TheTokenState.tokenCode;
        int16_t op = kOpNone;
        // A token outside the operator range, or one like not that cannot join two operands, ends
        // the expression and stays unread, so the caller can check for its comma, parenthesis or
        // line end.
        if (code >= kFirstOperatorToken && code <= kLastOperatorToken &&
            IsBinaryOperator(int16_t(code - kFirstOperatorToken))) {
            op = int16_t(code - kFirstOperatorToken);
            NextToken();
        }
        ApplyWaitingOperators(&depth, op);
        if (op == kOpNone) break;
        WaitWithOperator(&depth, op);
    }
}

}  // namespace

// ---- Public entry points ------------------------------------------------------------

OperatorPrecedence GetOperatorPrecedence(int16_t index) {
    // An index out of range gets the same {0, 0} row as the end of an expression.
    if (index < 0 || index > kOpNone) return kOperatorTable[kOpNone];
    return kOperatorTable[index];
}

EvaluationLevel::EvaluationLevel() {
    if (++Depth > kMaxEvaluationDepth) {
        // The destructor does not run for an object whose constructor throws, so the count has to
        // be taken back here.
        --Depth;
        RaiseScriptError(kErrRecursionTooDeep);
    }
}
EvaluationLevel::~EvaluationLevel() { --Depth; }
int32_t EvaluationDepth() { return Depth; }

void EvaluateExpression() {
    // An empty line gets its own error before anything is saved. A line that breaks off after an
    // operator gets kErrNoOperandFound from ReadFactor instead.
    if (TheTokenState.tokenCode == kTokenEndOfLine) RaiseScriptError(kErrOperandExpected);
    WithSavedOperands([] { RunExpression(); });
}

// Reads a single operand and leaves a following binary operator unread: on 3 + 4 the result is 3
// and the scanner stands on the plus.
void EvaluateFactor() {
    WithSavedOperands([] {
        OwnedChunkList chunks;
        ReadFactor(chunks.address());
    });
}

namespace {
bool ResultBoolean() {
    bool b = false;
    if (!GetValueBoolean(&ResultRegister, &b)) RaiseScriptError(kErrBooleanExpected);
    return b;
}
int32_t ResultInteger() {
    int32_t n = 0;
    if (!GetValueInteger(&ResultRegister, &n)) RaiseScriptError(kErrIntegerExpected);
    return n;
}
long double ResultReal() {
    long double r = 0;
    if (!GetValueReal(&ResultRegister, &r)) RaiseScriptError(kErrRealExpected);
    return r;
}
}  // namespace

bool EvaluateBoolean() { EvaluateExpression(); return ResultBoolean(); }
bool EvaluateBooleanFactor() { EvaluateFactor(); return ResultBoolean(); }
int32_t EvaluateInteger() { EvaluateExpression(); return ResultInteger(); }
int32_t EvaluateIntegerFactor() { EvaluateFactor(); return ResultInteger(); }
long double EvaluateReal() { EvaluateExpression(); return ResultReal(); }
long double EvaluateRealFactor() { EvaluateFactor(); return ResultReal(); }
int32_t EvaluateChars(void* buffer, int32_t maxChars) {
    EvaluateExpression();
    return GetValueChars(&ResultRegister, buffer, maxChars);
}
int32_t EvaluateCharsFactor(void* buffer, int32_t maxChars) {
    EvaluateFactor();
    return GetValueChars(&ResultRegister, buffer, maxChars);
}
unsigned char EvaluateFirstChar() {
    EvaluateExpression();
    // Starts at 0, so 0 comes back when GetValueFirstChar stores nothing.
    unsigned char c = 0;
    GetValueFirstChar(&ResultRegister, &c);
    return c;
}
unsigned char EvaluateFirstCharFactor() {
    EvaluateFactor();
    unsigned char c = 0;
    GetValueFirstChar(&ResultRegister, &c);
    return c;
}
void EvaluateString(unsigned char* counted) {
    EvaluateExpression();
    GetValueString(&ResultRegister, counted);
}
void EvaluateStringFactor(unsigned char* counted) {
    EvaluateFactor();
    GetValueString(&ResultRegister, counted);
}
uint32_t EvaluateCString(char* buffer, uint32_t maxChars) {
    EvaluateExpression();
    uint32_t n = 0;
    GetValueCString(&ResultRegister, buffer, maxChars, &n);
    return n;
}
uint32_t EvaluateCStringFactor(char* buffer, uint32_t maxChars) {
    EvaluateFactor();
    uint32_t n = 0;
    GetValueCString(&ResultRegister, buffer, maxChars, &n);
    return n;
}
Handle EvaluateHandle() {
    EvaluateExpression();
    return GetValueHandle(&ResultRegister, true);
}
Handle EvaluateHandleFactor() {
    EvaluateFactor();
    return GetValueHandle(&ResultRegister, true);
}

// Reads two integer expressions with a comma between them, h first. Whatever goes wrong inside
// either of them is reported as kErrPointExpected.
void EvaluatePointPair(int32_t* h, int32_t* v) {
    if (TryEvaluateInteger(h) != 0) RaiseScriptError(kErrPointExpected);
    if (!AcceptToken(kTokenComma)) RaiseScriptError(kErrPointExpected);
    if (TryEvaluateInteger(v) != 0) RaiseScriptError(kErrPointExpected);
}

PortPoint EvaluatePointRecord() {
    int32_t h = 0, v = 0;
    EvaluatePointPair(&h, &v);
    // PortPoint takes v before h, the reverse of the script's order: 10,20 becomes {20, 10}.
    return PortPoint{int16_t(v), int16_t(h)};
}

// Accepts two expressions with a comma between them, or one expression whose text is a whole
// point, such as a variable holding 10,20. The token after the first expression decides which it
// is.
PortPoint EvaluatePoint() {
    if (TryEvaluateExpression() != 0) RaiseScriptError(kErrPointExpected);
    if (TheTokenState.tokenCode == kTokenComma) {
        int32_t h = 0, v = 0;
        // The first number must be taken out now, because evaluating the second one overwrites
        // ResultRegister.
        if (!GetValueInteger(&ResultRegister, &h)) RaiseScriptError(kErrPointExpected);
        NextToken();
        if (TryEvaluateInteger(&v) != 0) RaiseScriptError(kErrPointExpected);
        return PortPoint{int16_t(v), int16_t(h)};
    }
    PortPoint point{};
    if (!GetValuePoint(&ResultRegister, &point)) RaiseScriptError(kErrPointExpected);
    return point;
}

// The order is the script's: left, top, right, bottom. A comma is required before each value but
// the first.
void EvaluateRectValues(int32_t* left, int32_t* top, int32_t* right, int32_t* bottom) {
    int32_t* parts[4] = {left, top, right, bottom};
    for (int i = 0; i < 4; ++i) {
        if (i > 0 && !AcceptToken(kTokenComma)) RaiseScriptError(kErrRectangleExpected);
        if (TryEvaluateInteger(parts[i]) != 0) RaiseScriptError(kErrRectangleExpected);
    }
}

PortRect EvaluateRectRecord() {
    int32_t l = 0, t = 0, r = 0, b = 0;
    EvaluateRectValues(&l, &t, &r, &b);
    // PortRect takes top, left, bottom, right, so 1,2,30,40 becomes {2, 1, 40, 30}.
    return PortRect{int16_t(t), int16_t(l), int16_t(b), int16_t(r)};
}

PortRect EvaluateRect() {
    if (TryEvaluateExpression() != 0) RaiseScriptError(kErrRectangleExpected);
    if (TheTokenState.tokenCode == kTokenComma) {
        int32_t values[4] = {};
        if (!GetValueInteger(&ResultRegister, &values[0])) RaiseScriptError(kErrRectangleExpected);
        // The comma seen above has not been consumed yet, so the loop can accept one before each
        // of the three remaining values.
        for (int i = 1; i < 4; ++i) {
            if (!AcceptToken(kTokenComma)) RaiseScriptError(kErrRectangleExpected);
            if (TryEvaluateInteger(&values[i]) != 0) RaiseScriptError(kErrRectangleExpected);
        }
        return PortRect{int16_t(values[1]), int16_t(values[0]), int16_t(values[3]), int16_t(values[2])};
    }
    PortRect rect{};
    if (!GetValueRect(&ResultRegister, &rect)) RaiseScriptError(kErrRectangleExpected);
    return rect;
}

// Uses the expression only if it takes up the entire line. For hello there the expression ends
// after hello, so the scanner goes back and the raw text of the line is copied instead.
void EvaluateTextOrRestOfLine(unsigned char* counted) {
    const unsigned char* start = TokenStart();
    if (TryEvaluateExpression() == 0 && TheTokenState.tokenCode == kTokenEndOfLine) {
        GetValueString(&ResultRegister, counted);
        return;
    }
    RescanFrom(start);
    const unsigned char* p = TokenStart();
    uint32_t length = 0;
    while (p[length] != 0 && p[length] != kReturnChar) ++length;
    uint32_t used = CopyWordToPString(p, length, counted);
    // Scanning resumes right after the characters that were copied, and NextToken then makes the
    // token state match that position.
    SetScanPosition(p + used);
    NextToken();
}

// Evaluates the text in ResultRegister as script and returns an error id or 0. The text is copied
// out first because the evaluation overwrites that register. The buffer is declared before place
// and so outlives it.
int32_t EvaluateResultTextWith(void (*evaluator)()) {
    unsigned char buffer[257];
    CopyValueToScanBuffer(&ResultRegister, buffer, sizeof buffer);
    ScannerPlace place;
    int32_t error = Catching([&] {
        WithSavedOperands([&] {
            StartScanning(buffer);
            evaluator();
        });
    });
    return error;
}

int32_t EvaluateResultText() { return EvaluateResultTextWith(&EvaluateExpression); }

int32_t TryEvaluateExpression() { return Catching([] { EvaluateExpression(); }); }

// The is a operators are left out because a type word follows them; EvaluateReadOperands has only
// values to offer.
bool IsPlainBinaryOperator(int16_t index) {
    return IsBinaryOperator(index) && index != kOpIsA && index != kOpIsNotA;
}

// A shortcut for chains of plus and minus on numbers already read, with the same overflow rule as
// ApplyArithmetic. It answers false before touching ResultRegister if there are fewer than two
// operands or one is not a number. The operators must be plus or minus only, since anything other
// than plus subtracts.
bool AddReadNumbers(const ScriptValue* operands, const int16_t* operators, int32_t count) {
    static_assert(kOpPlus == kTokenPlus - kFirstOperatorToken, "plans and the evaluator share operator indexes");
    if (count < 2) return false;
    for (int32_t i = 0; i < count; ++i)
        if (operands[i].kind != kValueInteger && operands[i].kind != kValueReal) return false;
    bool whole = operands[0].kind == kValueInteger;
    int64_t integer = whole ? operands[0].payload.integer : 0;
    long double real = whole ? 0.0L : operands[0].payload.real;
    for (int32_t i = 1; i < count; ++i) {
        const ScriptValue& next = operands[i];
        const bool plus = operators[i - 1] == kOpPlus;
        if (whole && next.kind == kValueInteger) {
            // The running integer is kept in the 32-bit range, so one more step cannot overflow 64
            // bits.
            const int64_t exact = plus ? integer + next.payload.integer : integer - next.payload.integer;
            if (InIntegerRange(exact)) {
                integer = exact;
            } else {
                // Once real, the total stays real: 2147483647 + 1 - 1 ends as the real 2147483647,
                // just as it does when applied step by step.
                whole = false;
                real = static_cast<long double>(exact);
            }
            continue;
        }
        const long double a = whole ? static_cast<long double>(integer) : real;
        real = plus ? a + RealOf(next) : a - RealOf(next);
        whole = false;
    }
    if (whole)
        SetValueInteger(&ResultRegister, int32_t(integer), true);
    else
        SetValueReal(&ResultRegister, real, true);
    return true;
}

// Needs at least one operand and count - 1 operators, where operators[k] stands between operands k
// and k + 1. The operands are moved out of the array as they are used. The operators should
// satisfy IsPlainBinaryOperator, as ApplyOperator has no case for the type tests.
int32_t EvaluateReadOperands(ScriptValue* operands, const int16_t* operators, int32_t count) {
    return Catching([&] {
        WithSavedOperands([&] {
            // RunExpression's loop, each operand taken instead of read.
            int32_t depth = 0;
            for (int32_t k = 0;; ++k) {
                MoveValue(&ResultRegister, &operands[k], true);
                const int16_t op = k + 1 < count ? operators[k] : int16_t(kOpNone);
                ApplyWaitingOperators(&depth, op);
                if (op == kOpNone) break;
                WaitWithOperator(&depth, op);
            }
        });
    });
}
int32_t TryEvaluateFactor() { return Catching([] { EvaluateFactor(); }); }
// The assignment happens after the evaluation has returned, so on an error *out keeps its former
// value.
int32_t TryEvaluateBoolean(bool* out) { return Catching([&] { *out = EvaluateBoolean(); }); }
int32_t TryEvaluateInteger(int32_t* out) { return Catching([&] { *out = EvaluateInteger(); }); }
int32_t TryEvaluateReal(long double* out) { return Catching([&] { *out = EvaluateReal(); }); }
int32_t TryEvaluateString(unsigned char* counted) { return Catching([&] { EvaluateString(counted); }); }
int32_t TryEvaluateHandle(Handle* out) { return Catching([&] { *out = EvaluateHandle(); }); }
int32_t TryEvaluatePoint(PortPoint* out) { return Catching([&] { *out = EvaluatePoint(); }); }
int32_t TryEvaluateRect(PortRect* out) { return Catching([&] { *out = EvaluateRect(); }); }

// Tries each start position and compares folded bytes: looking for LL in Hello fails at 0 and 1
// and succeeds at 2. An empty searched text is not found, so is in answers false for it and is not
// in answers true.
bool FindTextNoCase(const void* text, uint32_t textLength, const void* searched, uint32_t searchedLength) {
    if (searchedLength == 0 || searched == nullptr || text == nullptr || searchedLength > textLength) return false;
    const auto* t = static_cast<const unsigned char*>(text);
    const auto* s = static_cast<const unsigned char*>(searched);
    for (uint32_t at = 0; at + searchedLength <= textLength; ++at) {
        uint32_t i = 0;
        while (i < searchedLength && FoldCompareTable[t[at + i]] == FoldCompareTable[s[i]]) ++i;
        if (i == searchedLength) return true;
    }
    return false;
}

int32_t GetObjectContents(ScriptValue* value, ObjectHandle object, int16_t containerKind, ChunkList* chunks,
                          bool release) {
    // Without release the value's present content is not given up, and it is simply marked as
    // holding nothing before it is filled.
    if (!release) value->kind = kValueNone;
    // The message box is served before the null check because it needs no object.
    if (containerKind == kContainerMessageBox) return GetMessageBoxContents(value, chunks, true);
    const ObjectServices* objects = GetObjectServices();
    if (object == nullptr || objects == nullptr || objects->getContents == nullptr) return kErrObjectMayNotHaveData;
    return objects->getContents(object, containerKind, chunks, value);
}

ScriptValue* GetResultRegister() { return &ResultRegister; }

void CutResultByChunks(ChunkList* chunks) {
    // Without chunks the value keeps its kind; only an actual cut forces a number or boolean into
    // text.
    if (CountChunkSpecs(chunks) == 0) return;
    if (!ValueToTextHandle(&ResultRegister)) SetValueHandle(&ResultRegister, AllocHandle(0), true);
    // The cut is written into SpareText, which must hold a text handle for that. Swapping it with
    // the result afterwards keeps the old handle as the spare for the next cut.
    if (SpareText.kind != kValueText) SetValueHandle(&SpareText, AllocHandle(0), true);
    ClassRecord* chunkClass = GetValueChunkClass(&ResultRegister);
    Handle out = SpareText.payload.text.handle;
    int32_t error = ChunkGetData(chunkClass, ResultRegister.payload.text.handle,
                                 ResultRegister.payload.text.additionalData, chunks, &out, nullptr);
    // A chunk name unknown to the value's own chunk class gets a second try with the default
    // class, which is not given the additional data.
    if (error == kErrUnknownChunkName && chunkClass != DefaultChunkClass)
        error = ChunkGetData(DefaultChunkClass, ResultRegister.payload.text.handle, nullptr, chunks, &out, nullptr);
    // ChunkGetData gets the address of the handle and may change it, so it is stored back before
    // an error is raised. The swap happens only on success, so a failed cut does not replace the
    // result.
    SpareText.payload.text.handle = out;
    if (error != 0) RaiseScriptError(error);
    SwapSpareTextIntoResult();
}

// ---- Points and rectangles out of values ---------------------------------------------

namespace {
// Reads the value's whole text with `reader`; true when it read and the line ended.
bool ReadWholeText(ScriptValue* value, void (*reader)()) {
    unsigned char buffer[257];
    ScriptValue copy{};
    copy.kind = kValueNone;
    // Conversion to text works in place, so it is done on a copy and the caller's value keeps its
    // kind.
    CopyValue(&copy, value, false);
    uint32_t n = 0;
    const unsigned char* chars = nullptr;
    TextView(&copy, &chars, &n);
    if (chars == nullptr) {
        DiscardValue(&copy);
        return false;
    }
    // Longer text is cut to what the buffer takes, leaving room for the return and the zero that
    // end the line for the scanner.
    if (n > kMaxCountedLength) n = kMaxCountedLength;
    CopyBytes(chars, buffer, n);
    buffer[n] = kReturnChar;
    buffer[n + 1] = 0;
    DiscardValue(&copy);
    bool ok = false;
    ScannerPlace place;
    int32_t error = Catching([&] {
        WithSavedOperands([&] {
            StartScanning(buffer);
            reader();
            // Leftover text spoils the reading: 1,2,3 is no point, because after the second number
            // the scanner stands on a comma and not at the end of the line.
            ok = TheTokenState.tokenCode == kTokenEndOfLine;
        });
    });
    return error == 0 && ok;
}

// The readers are plain functions without parameters, so their answers pass through these two
// variables. Each is assigned after its evaluation has ended, so a nested reading cannot disturb
// it, and the caller must copy it at once.
PortPoint PointRead;
PortRect RectRead;
void ReadPoint() { PointRead = EvaluatePointRecord(); }
void ReadRect() { RectRead = EvaluateRectRecord(); }
}  // namespace

// The value may be ResultRegister itself, because its text is copied before the reader overwrites
// that register. On failure *out is left untouched, unlike in GetValueRect, which then stores
// SharedBoundsRect.
bool GetValuePoint(ScriptValue* value, PortPoint* out) {
    if (!ReadWholeText(value, &ReadPoint)) return false;
    *out = PointRead;
    return true;
}

bool GetValueRect(ScriptValue* value, PortRect* out) {
    if (!ReadWholeText(value, &ReadRect)) {
        *out = SharedBoundsRect;
        return false;
    }
    *out = RectRead;
    return true;
}

/*
 * Implements the functions that scripts call by name, from arithmetic and logarithms to text
 * searches, counting and access to the running handler's parameters. A routine receives a modifier
 * id and a call form, reads its arguments from the token stream through the evaluator, and leaves
 * its answer in the shared ResultRegister; bad input leaves through RaiseScriptError. A table
 * pairs names with routines, and RegisterBuiltinFunctions hands it to the name registry together
 * with functions installed from elsewhere. That same call sets the modifier ids and the logarithm
 * constant, so it has to run before scripts use them.
 */
#include "script/builtin_functions.h"

#include <cmath>
#include <vector>

#include "platform/util/case_tables.h"
#include "platform/util/numbers.h"
#include "platform/util/pstring.h"
#include "platform/util/owned_memory.h"
#include "platform/util/random.h"
#include "platform/util/system_info.h"
#include "objects/component_base.h"
#include "objects/persistent_operations.h"
#include "runtime/call.h"
#include "script/chunks.h"
#include "script/evaluator.h"
#include "script/evaluator_services.h"
#include "script/number_format.h"
#include "script/registries.h"
#include "script/scanner.h"
#include "script/script_constants.h"
#include "script/script_errors.h"
#include "script/script_value.h"
#include "script/vocabulary.h"

namespace {


// Filled by RegisterBuiltinFunctions. Until then the ids are -1, which is also the value a routine
// receives when the script gave no modifier.
int16_t ModifierIds[6] = {-1, -1, -1, -1, -1, -1};
// The slots index both ModifierIds and kModifierWords, so a word added or moved in one place has
// to move in the others too.
enum ModifierSlot { kGlobal, kLocal, kLong, kShort, kRelative, kRel };
constexpr const char* kModifierWords[6] = {"global", "local", "long", "short", "relative", "rel"};

// Stays 0 until RegisterBuiltinFunctions sets it; before that, Exp2 would answer 1 for finite
// arguments and Log2 would divide by zero.
long double Ln2 = 0;

void SetRealResult(long double r) { SetValueReal(&ResultRegister, r, true); }

void SetTextResult(const char* text) {
    SetValueBytes(&ResultRegister, text, uint32_t(std::char_traits<char>::length(text)), true);
}

// ---- Numbers ----------------------------------------------------------------

void Fn_abs(int16_t modifier, int16_t form) {
    RejectModifier(modifier);
    ReadFunctionArgument(form);
    if (!ValueToNumber(&ResultRegister)) RaiseScriptError(kErrNumberExpected);
    // An integer argument keeps its kind, so -7 gives the integer 7, while -2.5 goes through the
    // real branch and gives 2.5.
    if (ResultRegister.kind == kValueInteger) {
        int32_t n = ResultRegister.payload.integer;
        // The smallest integer has no positive partner and stays as it is.
        if (n < 0 && n != INT32_MIN) ResultRegister.payload.integer = -n;
    } else {
        ResultRegister.payload.real = std::fabs(ResultRegister.payload.real);
    }
}

// Drops the fraction towards zero, so 2.9 gives 2 and -2.9 gives -2. The limits are tested before
// the cast because converting an out-of-range real to an integer is undefined in C++.
int32_t TruncateTo32(long double r) {
    // NaN is the one value that differs from itself; it would slip past both range tests below, so
    // it is turned into 0 here.
    if (!(r == r)) return 0;
    if (r >= 2147483647.0L) return INT32_MAX;
    if (r <= -2147483648.0L) return INT32_MIN;
    return int32_t(r);
}

void Fn_round(int16_t modifier, int16_t form) {
    RejectModifier(modifier);
    long double r = ReadRealArgument(form);
    // A second argument can follow only in the parenthesised form. With it the answer is a real
    // rounded to that many decimals; without it the answer is a 32-bit integer, held at the limits
    // by TruncateTo32.
    if (form == kFunctionFormParenthesised && TheTokenState.tokenCode == kTokenComma) {
        NextToken();
        int32_t decimals = EvaluateInteger();
        SetRealResult(RoundReal(r, decimals));
        return;
    }
    SetValueInteger(&ResultRegister, TruncateTo32(RoundReal(r, 0)), true);
}

void Fn_trunc(int16_t modifier, int16_t form) {
    RejectModifier(modifier);
    long double r = ReadRealArgument(form);
    SetValueInteger(&ResultRegister, TruncateTo32(r), true);
}

void Fn_random(int16_t modifier, int16_t form) {
    RejectModifier(modifier);
    // Held in 64 bits so that the smallest 32-bit integer can be negated: -2147483648 becomes
    // 2147483648 and is then cut to 2147483647. The sign of the argument therefore makes no
    // difference to the range.
    int64_t n = ReadIntegerArgument(form);
    if (n < 0) n = -n;
    if (n > INT32_MAX) n = INT32_MAX;
    // Zero is answered directly, so RandomUpTo receives a limit between 1 and INT32_MAX.
    SetValueInteger(&ResultRegister, n == 0 ? 0 : RandomUpTo(int32_t(n)), true);
}

enum class Aggregate { Max, Min, Sum, Average };

// Running state of one aggregate call, fed number by number so that the arguments need not be
// stored.
struct Running {
    Aggregate kind;
    long double value = 0;
    int32_t count = 0;
    void Add(long double x) {
        // The first number replaces the starting 0 instead of being compared with it. Otherwise
        // the maximum of -5 and -3 would come out as 0 rather than -3.
        if (count == 0) {
            value = x;
        } else if (kind == Aggregate::Max) {
            if (value < x) value = x;
        } else if (kind == Aggregate::Min) {
            if (x < value) value = x;
        } else {
            value += x;
        }
        ++count;
    }
    // Average divides by the count, so at least one number must have been added. AggregateFunction
    // adds its first argument itself, and ReadListText raises an error when it found none.
    long double Result() const { return kind == Aggregate::Average ? value / count : value; }
};

// The scanner gives the same token code for a return and for the end of the text; the zero byte at
// the token's start tells them apart.
bool AtEndOfText() {
    return TheTokenState.tokenCode == kTokenEndOfLine && TheTokenState.tokenStart != nullptr &&
           *TheTokenState.tokenStart == 0;
}
bool IsListSeparator() {
    return TheTokenState.tokenCode == kTokenComma ||
           (TheTokenState.tokenCode == kTokenEndOfLine && !AtEndOfText());
}

// A list text: numbers separated by commas, returns or tabs; empty items skipped.
void ReadListText(Running* running) {
    {
        uint32_t length = 0;
        // Works on a copy for two reasons: evaluating items puts results into the register that
        // holds this text, and the tabs are overwritten below.
        OwnedBlock copy = OwnedBlock::Adopt(CopyValueTextAndChar(&ResultRegister, 0, &length));
        if (!copy) RaiseScriptError(kErrRealExpected);
        unsigned char* text = copy.get();
        // Tabs become returns because IsListSeparator knows commas and line ends only. The bound
        // leaves the last byte of the copy alone.
        for (uint32_t i = 0; i + 1 < length; ++i)
            if (text[i] == '\t') text[i] = kReturnChar;
        // Locals are destroyed in reverse order, also when an error is thrown, so this must stay
        // declared after the copy; otherwise the scanner could be left pointing into freed text.
        ScannerPlace place;   // back before the copy goes
        StartScanning(text);
        // Separators before the first number are empty items too.
        while (IsListSeparator()) NextToken();
        if (!AtEndOfText()) running->Add(EvaluateReal());
        // At the top of the loop the current token is the one after a number, or a further
        // separator. For the text 3,,4 the loop passes the first comma, meets the second and goes
        // round again, then adds 4 and stops at the end.
        for (;;) {
            if (AtEndOfText()) break;
            if (!IsListSeparator()) RaiseScriptError(kErrCloseBracketExpected);
            NextToken();
            if (AtEndOfText()) break;
            if (IsListSeparator()) continue;
            running->Add(EvaluateReal());
        }
    }
    // Reached with a count of 0 when the text was empty or held nothing but separators.
    if (running->count == 0) RaiseScriptError(kErrRealExpected);
}

void AggregateFunction(Aggregate kind, int16_t modifier) {
    RejectModifier(modifier);
    Running running{kind};
    EvaluateExpression();
    // A single argument is read as a list text, so max of the text 3,9,4 gives 9. A lone number
    // takes this path too, as a list of one item.
    if (TheTokenState.tokenCode == kTokenCloseParen) {
        ReadListText(&running);
    } else {
        long double first = 0;
        if (!GetValueReal(&ResultRegister, &first)) RaiseScriptError(kErrRealExpected);
        running.Add(first);
        // The closing parenthesis is tested for but not consumed here; it stays the current token
        // when the function returns.
        while (TheTokenState.tokenCode != kTokenCloseParen) {
            if (TheTokenState.tokenCode != kTokenComma) RaiseScriptError(kErrCloseBracketExpected);
            NextToken();
            running.Add(EvaluateReal());
        }
    }
    SetRealResult(running.Result());
}

void Fn_max(int16_t modifier, int16_t) { AggregateFunction(Aggregate::Max, modifier); }
void Fn_min(int16_t modifier, int16_t) { AggregateFunction(Aggregate::Min, modifier); }
void Fn_sum(int16_t modifier, int16_t) { AggregateFunction(Aggregate::Sum, modifier); }
void Fn_average(int16_t modifier, int16_t) { AggregateFunction(Aggregate::Average, modifier); }

// Reads exactly two reals with a comma between them. The first is kept in a local because
// evaluating the second reuses the evaluator's shared state.
void TwoReals(int16_t modifier, long double (*f)(long double, long double)) {
    RejectModifier(modifier);
    long double rate = EvaluateReal();
    if (!AcceptToken(kTokenComma)) RaiseScriptError(kErrMissingParameter);
    long double periods = EvaluateReal();
    SetRealResult(f(rate, periods));
}
void Fn_annuity(int16_t modifier, int16_t) { TwoReals(modifier, &AnnuityFactor); }
void Fn_compound(int16_t modifier, int16_t) { TwoReals(modifier, &CompoundFactor); }

// ---- Mathematical functions ----------------------------------------------------

void RealFunction(int16_t modifier, int16_t form, long double (*f)(long double)) {
    RejectModifier(modifier);
    SetRealResult(f(ReadRealArgument(form)));
}

// A logarithm or square root outside its domain gives the text NAN.
void DomainFunction(int16_t modifier, int16_t form, long double lowest, bool lowestAllowed,
                    long double (*f)(long double)) {
    RejectModifier(modifier);
    long double x = ReadRealArgument(form);
    // The flag decides the boundary itself: the square root of 0 is computed, while ln of 0 gives
    // NAN. For ln1 the boundary is -1, where 1 + x reaches 0.
    if (x < lowest || (!lowestAllowed && x == lowest)) {
        SetTextResult("NAN");
        return;
    }
    SetRealResult(f(x));
}

long double Sin(long double x) { return std::sin(x); }
long double Cos(long double x) { return std::cos(x); }
long double Tan(long double x) { return std::tan(x); }
long double Atan(long double x) { return std::atan(x); }
long double Sinh(long double x) { return std::sinh(x); }
long double Cosh(long double x) { return std::cosh(x); }
long double Tanh(long double x) { return std::tanh(x); }
long double Exp(long double x) { return std::exp(x); }
long double Exp1(long double x) { return std::exp(x) - 1; }
// Uses 2^x = e^(x ln 2), so 3 gives e^2.0794, which is 8 up to rounding.
long double Exp2(long double x) { return std::exp(x * Ln2); }
long double Sqrt(long double x) { return std::sqrt(x); }
long double Ln(long double x) { return std::log(x); }
long double Ln1(long double x) { return std::log(1 + x); }
long double Log10(long double x) { return std::log10(x); }
// Change of base: for 8 this is 2.0794 / 0.6931, which is 3 up to rounding.
long double Log2(long double x) { return std::log(x) / Ln2; }

void Fn_sin(int16_t m, int16_t f) { RealFunction(m, f, &Sin); }
void Fn_cos(int16_t m, int16_t f) { RealFunction(m, f, &Cos); }
void Fn_tan(int16_t m, int16_t f) { RealFunction(m, f, &Tan); }
void Fn_atan(int16_t m, int16_t f) { RealFunction(m, f, &Atan); }
void Fn_sinh(int16_t m, int16_t f) { RealFunction(m, f, &Sinh); }
void Fn_cosh(int16_t m, int16_t f) { RealFunction(m, f, &Cosh); }
void Fn_tanh(int16_t m, int16_t f) { RealFunction(m, f, &Tanh); }
void Fn_exp(int16_t m, int16_t f) { RealFunction(m, f, &Exp); }
void Fn_exp1(int16_t m, int16_t f) { RealFunction(m, f, &Exp1); }
void Fn_exp2(int16_t m, int16_t f) { RealFunction(m, f, &Exp2); }
void Fn_sqrt(int16_t m, int16_t f) { DomainFunction(m, f, 0, true, &Sqrt); }
void Fn_ln(int16_t m, int16_t f) { DomainFunction(m, f, 0, false, &Ln); }
void Fn_ln1(int16_t m, int16_t f) { DomainFunction(m, f, -1, false, &Ln1); }
void Fn_log(int16_t m, int16_t f) { DomainFunction(m, f, 0, false, &Log10); }
void Fn_log2(int16_t m, int16_t f) { DomainFunction(m, f, 0, false, &Log2); }

void Fn_hash(int16_t modifier, int16_t) {
    RejectModifier(modifier);
    unsigned char text[256] = {0};
    // An argument that cannot be evaluated hashes as the empty text.
    if (TryEvaluateString(text) != 0) text[0] = 0;
    unsigned char digits[256];
    // The answer is text made of the unsigned value's decimal digits, so it cannot carry a minus
    // sign.
    UnsignedToPString(digits, SelectorOf(std::string_view(reinterpret_cast<const char*>(text + 1), text[0])));
    SetValueBytes(&ResultRegister, digits + 1, digits[0], true);
}

// The class of a four-character id (first character lowest) or a number:
// a card part's class gives its class name, any other class "internal".
void Fn_classbyid(int16_t modifier, int16_t form) {
    RejectModifier(modifier);
    ReadFunctionArgument(form);
    ClassId id = 0;
    int32_t number = 0;
    unsigned char text[256];
    // The reading as a number is tried first; a text counts as an id only when it has exactly four
    // characters, and everything else is an error.
    if (GetValueInteger(&ResultRegister, &number)) {
        id = ClassId(uint32_t(number));
    } else if (GetValueString(&ResultRegister, text) && text[0] == 4) {
        id = ClassIdOf(std::string_view(reinterpret_cast<const char*>(text + 1), 4));
    } else {
        RaiseScriptError(kErrClassIdExpected);
    }
    ClassRecord* found = _GTN_GETCLASSPTR(id);
    if (found == nullptr) {
        // An id without a registered class is not an error: the script gets an empty value and can
        // test for it.
        SetValueEmpty(&ResultRegister, true);
        return;
    }
    // While the component base class does not exist yet, no class can be compared with it, and
    // whatever was found is reported as internal.
    if (ComponentBaseClass == nullptr || !_GTN_ISSUPERCLASS(found, ComponentBaseClass)) {
        SetTextResult("internal");
        return;
    }
    // Zeroed first so that a class method that writes nothing yields an empty name instead of
    // stray stack bytes.
    unsigned char name[256] = {0};
    SendClass<ClassTextMethod>(found, kSelGetClassName, name);
    SetValueText(&ResultRegister, name, true);
}

void Fn_heapspace(int16_t modifier, int16_t) {
    RejectModifier(modifier);
    SetValueInteger(&ResultRegister, GetFreeHeapSpace(), true);
}

void Fn_stackspace(int16_t modifier, int16_t) {
    RejectModifier(modifier);
    SetValueInteger(&ResultRegister, GetFreeStackSpace(), true);
}

// ---- Texts -------------------------------------------------------------------------

void Fn_length(int16_t modifier, int16_t form) {
    RejectModifier(modifier);
    ReadFunctionArgument(form);
    // A value that cannot be turned into text counts as length 0 and raises no error. Otherwise
    // the length is the handle's size, in bytes.
    if (!ValueToTextHandle(&ResultRegister)) {
        SetValueInteger(&ResultRegister, 0, true);
        return;
    }
    Handle h = ResultRegister.payload.text.handle;
    SetValueInteger(&ResultRegister, h != nullptr ? int32_t(GetHandleSize(h)) : 0, true);
}

void Fn_chartonum(int16_t modifier, int16_t form) {
    RejectModifier(modifier);
    ReadFunctionArgument(form);
    // The starting 0 is the answer when no character is delivered, because the call's own result
    // is not looked at.
    unsigned char c = 0;
    GetValueFirstChar(&ResultRegister, &c);
    SetValueInteger(&ResultRegister, c, true);
}

void Fn_numtochar(int16_t modifier, int16_t form) {
    RejectModifier(modifier);
    int32_t n = ReadIntegerArgument(form);
    // Codes wrap to one byte in both directions: 321 gives 65, and -1 gives 255, since the
    // remainder stays -1 and the cast brings it into range.
    SetValueChar(&ResultRegister, static_cast<unsigned char>(n % 256), true);
}

void ChangeCase(int16_t modifier, const CaseTable& table) {
    RejectModifier(modifier);
    EvaluateExpression();
    // The characters are changed in place and nothing is stored back afterwards, which relies on
    // this being the register's own text. The tables map one byte to one byte, so the length stays
    // the same. Without a handle the register is left as it is.
    Handle h = GetValueHandle(&ResultRegister, false);
    if (h == nullptr) return;
    auto* chars = static_cast<unsigned char*>(HandleData(h));
    for (uint32_t i = 0, n = GetHandleSize(h); i < n; ++i) chars[i] = table[chars[i]];
}
void Fn_upper(int16_t modifier, int16_t) { ChangeCase(modifier, UpperCaseTable); }
void Fn_lower(int16_t modifier, int16_t) { ChangeCase(modifier, LowerCaseTable); }

enum class OffsetKind { Plain, IgnoreCase, Line, LineIgnoreCase };

void OffsetFunction(int16_t modifier, OffsetKind kind) {
    RejectModifier(modifier);
    unsigned char pattern[256];
    // Read into a local buffer before the second argument is evaluated, because that evaluation
    // reuses the result register. The length byte limits the pattern to 255 characters.
    EvaluateString(pattern);
    if (!AcceptToken(kTokenComma)) RaiseScriptError(kErrMissingParameter);
    EvaluateExpression();
    // Line searches respect case whatever the script setting says, the two IgnoreCase kinds ignore
    // it, and Plain alone follows the setting.
    bool caseSensitive = kind == OffsetKind::Line || (kind == OffsetKind::Plain && !GetOffsetIgnoresCase());
    uint32_t length = 0;
    const unsigned char* text = ValueToText(&ResultRegister) ? ValueChars(&ResultRegister, &length) : nullptr;
    if (text == nullptr || length == 0) {
        SetValueInteger(&ResultRegister, 0, true);
        return;
    }
    int32_t at = FindTextInRange(text, length, pattern, caseSensitive, false, true);
    if (at < 0) {
        SetValueInteger(&ResultRegister, 0, true);
        return;
    }
    // Scripts count from 1 and read 0 as not found: searching cd in abcd finds index 2 and answers
    // 3.
    int32_t result = at + 1;
    // The line number is the count of lines in the text up to and including the first matched
    // character, which is why at + 1 characters are passed.
    if (kind == OffsetKind::Line || kind == OffsetKind::LineIgnoreCase)
        result = CountTextLines(text, at + 1);
    SetValueInteger(&ResultRegister, result, true);
}
void Fn_offset(int16_t m, int16_t) { OffsetFunction(m, OffsetKind::Plain); }
void Fn_ioffset(int16_t m, int16_t) { OffsetFunction(m, OffsetKind::IgnoreCase); }
void Fn_lineoffset(int16_t m, int16_t) { OffsetFunction(m, OffsetKind::Line); }
void Fn_lineioffset(int16_t m, int16_t) { OffsetFunction(m, OffsetKind::LineIgnoreCase); }

void Fn_value(int16_t modifier, int16_t form) {
    RejectModifier(modifier);
    ReadFunctionArgument(form);
    // The argument is evaluated twice: first as the function's argument, then its text as an
    // expression of its own. The second step returns an error number, which is raised here.
    int32_t error = EvaluateResultText();
    if (error != 0) RaiseScriptError(error);
}

// ---- Counting --------------------------------------------------------------------------

void Fn_number(int16_t modifier, int16_t) {
    const ObjectServices* objects = GetObjectServices();
    int32_t count = 0;
    // A modifier must be one of the two relative words and the object service must accept it; if
    // either fails, the modifier is reported as unknown. Chunks are not tried on this path.
    if (modifier != -1) {
        // Only the number of an object is counted relative.
        bool relative = modifier == RelativeModifierId() || modifier == RelModifierId();
        if (relative && objects != nullptr && objects->countObjects != nullptr &&
            objects->countObjects(modifier, &count)) {
            SetValueInteger(&ResultRegister, count, true);
            return;
        }
        RaiseScriptError(kErrUnknownModifier);
    }
    Selector counter = 0;
    // A chunk word is looked up to get the selector of the counting method, which is later sent to
    // a chunk class. Words that are not chunk names fall through to the object count below.
    if (TheTokenState.tokenCode == kTokenWord && LookupChunkCounter(TheTokenState.word, &counter) >= 0) {
        NextToken();
        if (!AcceptWord(kWordOf) && !AcceptWord(kWordIn)) RaiseScriptError(kErrOfExpected);
        // Reads one factor and not a whole expression, so an operator after the counted text is
        // left for the caller to apply to the count.
        EvaluateFactor();
        // Taken before the conversion below, while the register still holds the value as it was
        // evaluated.
        ClassRecord* chunkClass = GetValueChunkClass(&ResultRegister);
        // A value without a text form is counted as an empty text, for which a new zero-length
        // handle is made.
        if (!ValueToTextHandle(&ResultRegister)) SetValueHandle(&ResultRegister, AllocHandle(0), true);
        // The value's own chunk class goes first, and the general text class steps in when it has
        // no such counter. The error is raised when neither can count this kind of chunk.
        if (!_GTN_CLASSUNDERSTANDS(chunkClass, counter)) chunkClass = TextChunkClass;
        if (chunkClass == nullptr || !_GTN_CLASSUNDERSTANDS(chunkClass, counter))
            RaiseScriptError(kErrUnknownChunkName);
        intptr_t chunks = SendClass<ChunkCountMethod>(chunkClass, counter, ResultRegister.payload.text.handle);
        SetValueInteger(&ResultRegister, int32_t(chunks), true);
        return;
    }
    // Here -1 asks for a plain count without a modifier. A missing service or a refusal ends in
    // the error below.
    if (objects != nullptr && objects->countObjects != nullptr && objects->countObjects(-1, &count)) {
        SetValueInteger(&ResultRegister, count, true);
        return;
    }
    RaiseScriptError(kErrIllegalParameter);
}

// ---- The running handler's parameters ----------------------------------------------------

void Fn_paramcount(int16_t modifier, int16_t) {
    RejectModifier(modifier);
    const ScriptValue* entries = nullptr;
    int32_t count = 0;
    bool running = GetCurrentParameterList(&entries, &count);
    // Entry 0 is not a counted parameter, so a list of three entries answers 2. With no running
    // handler the answer is 0.
    SetValueInteger(&ResultRegister, running && count > 0 ? count - 1 : 0, true);
}

// Appends an entry as text. Text entries are copied straight from their characters, so they may
// exceed 255 bytes; numbers and booleans are short and go through a Pascal string, where text[0]
// is the length and the characters begin at text + 1.
void AppendEntryText(std::vector<unsigned char>* out, const ScriptValue& entry) {
    unsigned char text[256];
    switch (entry.kind) {
    case kValueText:
    case kValueBorrowed: {
        uint32_t n = 0;
        const unsigned char* chars = ValueChars(&entry, &n);
        out->insert(out->end(), chars, chars + n);
        return;
    }
    case kValueInteger: LongToPString(text, entry.payload.integer); break;
    case kValueReal: FormatScriptReal(text, entry.payload.real, kDefaultNumberFormat); break;
    case kValueBoolean: BytesToPString(entry.payload.boolean ? "true" : "false", entry.payload.boolean ? 4 : 5, text); break;
    default: return;   // an entry without a value shows as nothing
    }
    out->insert(out->end(), text + 1, text + 1 + text[0]);
}

void Fn_params(int16_t modifier, int16_t) {
    RejectModifier(modifier);
    const ScriptValue* entries = nullptr;
    int32_t count = 0;
    if (!GetCurrentParameterList(&entries, &count) || count < 1) {
        SetValueEmpty(&ResultRegister, true);
        return;
    }
    std::vector<unsigned char> text;
    AppendEntryText(&text, entries[0]);
    // Entry 0 stands bare and the rest are quoted: entries go, 1 and x give go "1","x". With entry
    // 0 alone there is neither a space nor quotes. Quotes inside an entry are copied unchanged.
    if (count > 1) {
        text.push_back(' ');
        text.push_back('"');
        for (int32_t i = 1; i < count; ++i) {
            if (i > 1) text.insert(text.end(), {'"', ',', '"'});
            AppendEntryText(&text, entries[i]);
        }
        text.push_back('"');
    }
    SetValueBytes(&ResultRegister, text.data(), uint32_t(text.size()), true);
}

void Fn_param(int16_t modifier, int16_t form) {
    RejectModifier(modifier);
    int32_t n = ReadIntegerArgument(form);
    const ScriptValue* entries = nullptr;
    int32_t count = 0;
    // Entry 0 can be asked for, and the last valid index is count - 1. Numbers outside that range
    // give an empty value and no error.
    if (!GetCurrentParameterList(&entries, &count) || n < 0 || n >= count) {
        SetValueEmpty(&ResultRegister, true);
        return;
    }
    CopyValue(&ResultRegister, &entries[n], true);
}

struct FunctionRow {
    const char* name;
    BuiltinFunction routine;
};

// The order of the rows defines the index used by BuiltinFunctionName. Names and the function
// count take their size from this table, so a new row needs no other change here.
const FunctionRow kFunctionTable[] = {
    {"abs", &Fn_abs},         {"annuity", &Fn_annuity},     {"atan", &Fn_atan},
    {"average", &Fn_average}, {"chartonum", &Fn_chartonum}, {"classbyid", &Fn_classbyid},
    {"compound", &Fn_compound},
    {"cos", &Fn_cos},         {"cosh", &Fn_cosh},           {"exp", &Fn_exp},
    {"exp1", &Fn_exp1},       {"exp2", &Fn_exp2},           {"hash", &Fn_hash},
    {"heapspace", &Fn_heapspace}, {"stackspace", &Fn_stackspace},
    {"ioffset", &Fn_ioffset}, {"length", &Fn_length},       {"lineoffset", &Fn_lineoffset},
    {"lineioffset", &Fn_lineioffset}, {"ln", &Fn_ln},       {"ln1", &Fn_ln1},
    {"log", &Fn_log},         {"log2", &Fn_log2},           {"lower", &Fn_lower},
    {"max", &Fn_max},         {"min", &Fn_min},             {"number", &Fn_number},
    {"numtochar", &Fn_numtochar}, {"offset", &Fn_offset},   {"param", &Fn_param},
    {"paramcount", &Fn_paramcount}, {"params", &Fn_params}, {"random", &Fn_random},
    {"round", &Fn_round},     {"sin", &Fn_sin},             {"sinh", &Fn_sinh},
    {"sqrt", &Fn_sqrt},       {"sum", &Fn_sum},             {"tan", &Fn_tan},
    {"tanh", &Fn_tanh},       {"trunc", &Fn_trunc},         {"upper", &Fn_upper},
    {"value", &Fn_value},
};

struct CountedName {
    unsigned char bytes[256];
};
// Pascal-string copies of the table's names, parallel to its rows. They have static storage
// because the rows given to the registry point into them after the local row list is gone.
CountedName Names[std::size(kFunctionTable)];

struct InstalledFunction {
    CountedName name;
    BuiltinFunction routine;
};
// Created on first use, so InstallBuiltinFunction can be called during static initialisation,
// whatever the order in which source files are initialised.
std::vector<InstalledFunction>& InstalledFunctions() {
    static std::vector<InstalledFunction> rows;
    return rows;
}

}  // namespace

void InstallBuiltinFunction(const unsigned char* name, BuiltinFunction routine) {
    std::vector<InstalledFunction>& rows = InstalledFunctions();
    InstalledFunction* row = nullptr;
    // The comparison includes the length byte, so ab does not match the start of abc. Installing a
    // name a second time replaces its routine and adds no second row.
    for (InstalledFunction& r : rows)
        if (EqualBytes(r.name.bytes, name, name[0] + 1u)) row = &r;
    if (row == nullptr) {
        rows.push_back(InstalledFunction{{}, routine});
        // The pointer is taken after the push because growing the vector can move its rows.
        row = &rows.back();
        CopyPString(name, row->name.bytes);
    }
    row->routine = routine;
    // With a dictionary in place the function becomes known at once. Before that it just waits in
    // the list, and RegisterBuiltinFunctions adds it later.
    if (FunctionDictionary != nullptr) RegisterFunction(row->name.bytes, routine);
}

// Builds one list from the fixed table and the functions installed so far, then registers it in a
// single call. The list itself is temporary; the names it points to live in Names and in the
// installed rows.
void RegisterBuiltinFunctions() {
    std::vector<NameTableRow> rows;
    rows.reserve(std::size(kFunctionTable));
    for (size_t i = 0; i < std::size(kFunctionTable); ++i) {
        CStringToPString(kFunctionTable[i].name, Names[i].bytes);
        rows.push_back(NameTableRow{Names[i].bytes, reinterpret_cast<void*>(kFunctionTable[i].routine)});
    }
    for (InstalledFunction& installed : InstalledFunctions())
        rows.push_back(NameTableRow{installed.name.bytes, reinterpret_cast<void*>(installed.routine)});
    RegisterNameTable(rows.data(), int32_t(rows.size()), false);
    // The loop index is the ModifierSlot, so the id of each word lands where its accessor below
    // reads it.
    for (int i = 0; i < 6; ++i) {
        unsigned char word[256];
        CStringToPString(kModifierWords[i], word);
        ModifierIds[i] = InternModifierWord(word);
    }
    Ln2 = std::log(2.0L);
}

uint32_t BuiltinFunctionCount() { return uint32_t(std::size(kFunctionTable)); }
// Writes the name afresh on each call, so it also works before registration has filled the
// buffers. An index past the table answers null, which lets a caller walk the names until then.
const unsigned char* BuiltinFunctionName(uint32_t n) {
    if (n >= std::size(kFunctionTable)) return nullptr;
    CStringToPString(kFunctionTable[n].name, Names[n].bytes);
    return Names[n].bytes;
}

int16_t GlobalModifierId() { return ModifierIds[kGlobal]; }
int16_t LocalModifierId() { return ModifierIds[kLocal]; }
int16_t LongModifierId() { return ModifierIds[kLong]; }
int16_t ShortModifierId() { return ModifierIds[kShort]; }
int16_t RelativeModifierId() { return ModifierIds[kRelative]; }
int16_t RelModifierId() { return ModifierIds[kRel]; }

// In parentheses a whole expression may stand, and it ends where the evaluator stops; the closing
// parenthesis is not consumed here. In the other form one factor is read, so operators after it
// apply to the function's answer.
void ReadFunctionArgument(int16_t form) {
    if (form == kFunctionFormParenthesised)
        EvaluateExpression();
    else
        EvaluateFactor();
}

// The register itself is converted, so it holds the integer afterwards and the original argument
// value is gone. The returned number is a copy that survives further evaluation.
int32_t ReadIntegerArgument(int16_t form) {
    ReadFunctionArgument(form);
    if (!CoerceValue(&ResultRegister, kValueInteger)) RaiseScriptError(kErrIntegerExpected);
    return ResultRegister.payload.integer;
}

long double ReadRealArgument(int16_t form) {
    ReadFunctionArgument(form);
    if (!CoerceValue(&ResultRegister, kValueReal)) RaiseScriptError(kErrRealExpected);
    return ResultRegister.payload.real;
}

// The routines call this before reading their arguments and carry on without checking a result,
// relying on the raised error not to return.
void RejectModifier(int16_t modifier) {
    if (modifier != -1) RaiseScriptError(kErrUnknownModifier);
}

// Searches for a Pascal-string pattern and answers the zero-based index of the match, or -1. With
// anywhere false the match must be a whole word; backwards finds the last match instead of the
// first.
int32_t FindTextInRange(const unsigned char* text, uint32_t length, const unsigned char* pattern,
                        bool caseSensitive, bool backwards, bool anywhere) {
    uint32_t d = pattern[0];
    // An empty pattern matches nothing. Refusing a pattern longer than the text also keeps length
    // - d below from wrapping round in unsigned arithmetic.
    if (d == 0 || d > length) return -1;
    const unsigned char* p = pattern + 1;
    auto matchesAt = [&](uint32_t r) {
        if (caseSensitive) {
            if (!EqualBytes(text + r, p, d)) return false;
        } else {
            // Comparing the first character through the table rejects most positions before the
            // longer comparison. The test for d > 1 spares a comparison of zero characters.
            if (UpperCaseTable[text[r]] != UpperCaseTable[p[0]]) return false;
            if (d > 1 && CompareTexts(text + r + 1, p + 1, d - 1) != 0) return false;
        }
        // A match is refused when a word character touches either end. Searching cat in concat
        // matches at 3, but the n at index 2 rules it out; the ends of the text count as word
        // boundaries.
        if (!anywhere) {
            if (r > 0 && IsWordChar(text[r - 1])) return false;
            if (r + d < length && IsWordChar(text[r + d])) return false;
        }
        return true;
    };
    if (!backwards) {
        for (uint32_t r = 0; r + d <= length; ++r)
            if (matchesAt(r)) return int32_t(r);
    } else {
        // The decrement sits in the condition so that index 0 is still tried and the unsigned
        // counter does not wrap inside the loop. With length 5 and a pattern of 2, r starts at 4
        // and the positions tried are 3, 2, 1, 0.
        for (uint32_t r = length - d + 1; r-- > 0;)
            if (matchesAt(r)) return int32_t(r);
    }
    return -1;
}

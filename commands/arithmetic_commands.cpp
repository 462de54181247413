/*
 * Carries out the script commands that change a number in a container, wait, beep, export and
 * import. An arithmetic command reads its operand and destination from the shared scanner in the
 * order the statement words them, fetches the container's value, computes through ApplyArithmetic
 * and stores the result back through the same destination and chunks. Evaluated operands arrive in
 * the shared ResultRegister and are moved out before more is parsed. Failures leave through
 * RaiseScriptError, except that import puts a filter's failure into the result. Waiting and
 * beeping go through an optional host table.
 */
#include "commands/arithmetic_commands.h"

#include <chrono>
#include <cstdlib>
#include <thread>

#include "objects/component_base.h"
#include "objects/component_filters.h"
#include "objects/persistent_operations.h"
#include "platform/util/errors.h"
#include "platform/util/pstring.h"
#include "platform/util/ticks.h"
#include "platform/win/win.h"
#include "runtime/retained.h"
#include "script/chunks.h"
#include "script/command_table.h"
#include "script/destinations.h"
#include "script/evaluator.h"
#include "script/object_path.h"
#include "script/reference_resolution.h"
#include "script/script_runtime.h"
#include "stackdb/contracts/class_ids.h"
#include "script/scanner.h"
#include "script/script_constants.h"
#include "script/script_errors.h"
#include "script/user_break.h"
#include "script/vocabulary.h"

namespace {

// Used as a limit on both sides: results from -2147483647 to 2147483647 stay integers.
constexpr int64_t kLargestInteger = 2147483647;
constexpr uint32_t kTicksPerSecond = 60;
// At 60 ticks a second, 12 ticks put the starts of two beeps at least a fifth of a second apart.
constexpr uint32_t kTicksBetweenBeeps = 12;

// The table is borrowed, not copied, so it must outlive its use. Both the table and each of its
// entries may be null.
const WaitBeepHost* Host = nullptr;

void Beep() {
    if (Host != nullptr && Host->beep != nullptr)
        Host->beep();
    else
        win::MessageBeep(0);
}

// A wait that polls must not spin the processor at full speed.
void Pause() {
    if (Host != nullptr && Host->pause != nullptr)
        Host->pause();
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// Zero means no break is pending; another code is raised as a script error, which is how the loops
// below are left early.
void RaisePendingBreak() {
    int32_t code = PollUserBreak();
    if (code != 0) RaiseScriptError(code);
}

// An "else" closes the statement too, so a command in a one-line "if" does not read into the other
// branch.
bool AtEndOfStatement() {
    return TheTokenState.tokenCode == kTokenEndOfLine || TheTokenState.tokenCode == kTokenElse;
}

// A value that is not an integer is read as a real without a check, so callers must have passed it
// through ValueToNumber first.
long double AsReal(const ScriptValue& v) {
    return v.kind == kValueInteger ? static_cast<long double>(v.payload.integer) : v.payload.real;
}

// What the arithmetic commands hold, let go of on every way out in the
// opposite order of the members: the destination, the chunks, the operand,
// the container's value.
struct ArithmeticState {
    OwnedValue container;
    OwnedValue operand;
    OwnedChunkList chunks;
    OwnedDestination destination;
};

void ReadNumberOperand(ScriptValue* into) {
    EvaluateExpression();
    if (!ValueToNumber(&ResultRegister)) RaiseScriptError(kErrNumberExpected);
    // For add and subtract the destination is parsed next and may evaluate expressions of its own,
    // so the operand cannot stay in the shared register.
    MoveValue(into, &ResultRegister, false);
}

void ReadDestination(ArithmeticState* state, int16_t missingMode) {
    // Chunks come before their container in a statement, as in "word 2 of x", so they are parsed
    // first. Both are kept because Finish needs them again to store into the same place.
    state->chunks.reset(ParseChunkChain(nullptr, false, false));
    if (!ParseDestination(state->destination.get(), false)) RaiseScriptError(kErrContainerExpected);
    int32_t error =
        FetchFromDestination(state->destination.get(), state->chunks.get(), state->container.get(), missingMode, true);
    if (error != 0) RaiseScriptError(error);
    if (!ValueToNumber(state->container.get())) RaiseScriptError(kErrNumberExpected);
}

void Finish(ArithmeticOperation operation, ArithmeticState* state) {
    // The result is a separate value, so on an arithmetic error such as a division by zero the
    // container keeps what it had.
    ScriptValue result{kValueNone, {}, nullptr};
    int32_t error = ApplyArithmetic(operation, *state->container.get(), *state->operand.get(), &result);
    if (error != 0) RaiseScriptError(error);
    error = StoreIntoDestination(state->destination.get(), state->chunks.get(), &result, IntoPrepositionId(), true);
    // This value has no owner object to free it, so it must be discarded before the error is
    // raised.
    DiscardValue(&result);
    if (error != 0) RaiseScriptError(error);
}

// add expression to destination; subtract expression from destination.
void OperandFirst(ArithmeticOperation operation, const unsigned char* word, int32_t wordError) {
    ArithmeticState state;
    // The operand is evaluated before the destination is fetched. If evaluating it changes the
    // container, the arithmetic sees the changed value.
    ReadNumberOperand(state.operand.get());
    if (!AcceptWord(word)) RaiseScriptError(wordError);
    ReadDestination(&state, kMissingGivesZero);
    Finish(operation, &state);
}

// multiply destination by expression; divide destination by expression.
void DestinationFirst(ArithmeticOperation operation) {
    ArithmeticState state;
    // Here the container's value is fetched before the operand is evaluated, the reverse of add
    // and subtract.
    ReadDestination(&state, kMissingIsError);
    if (!AcceptWord(kWordBy)) RaiseScriptError(kErrByExpected);
    ReadNumberOperand(state.operand.get());
    Finish(operation, &state);
}

}  // namespace

void SetWaitBeepHost(const WaitBeepHost* host) { Host = host; }

int32_t ApplyArithmetic(ArithmeticOperation operation, const ScriptValue& left, const ScriptValue& right,
                        ScriptValue* result) {
    // The result is written only when 0 is returned. Both integers and reals may come in, and one
    // real operand is enough to leave the integer path.
    bool integers = left.kind == kValueInteger && right.kind == kValueInteger;
    switch (operation) {
    case ArithmeticOperation::Add:
    case ArithmeticOperation::Subtract: {
        if (integers) {
            // Widened to 64 bits, the sum cannot overflow: 2147483647 + 1 is exactly 2147483648,
            // fails the range test and is computed again as a real.
            int64_t a = left.payload.integer, b = right.payload.integer;
            int64_t exact = operation == ArithmeticOperation::Add ? a + b : a - b;
            // The smallest 32-bit integer counts as an overflow too.
            if (exact >= -kLargestInteger && exact <= kLargestInteger) {
                SetValueInteger(result, int32_t(exact), true);
                return 0;
            }
        }
        long double a = AsReal(left), b = AsReal(right);
        SetValueReal(result, operation == ArithmeticOperation::Add ? a + b : a - b, true);
        return 0;
    }
    case ArithmeticOperation::Multiply: {
        // An integer zero on the left gives integer 0 even against a real, and keeps the division
        // by a below from dividing by zero.
        if (left.kind == kValueInteger && left.payload.integer == 0) {
            SetValueInteger(result, 0, true);
            return 0;
        }
        if (integers) {
            int64_t a = left.payload.integer, b = right.payload.integer;
            // Changing both signs keeps the product and makes the divisor of the next test
            // positive: -3 * 5 becomes 3 * -5.
            if (a < 0) {
                a = -a;
                b = -b;
            }
            // Compares the other factor with the largest one that fits. For a = 65536 the quotient
            // is 32767, so b = 32767 stays an integer while b = 32768 goes on to the real product.
            if (std::llabs(b) <= kLargestInteger / a) {
                SetValueInteger(result, int32_t(a * b), true);
                return 0;
            }
        }
        SetValueReal(result, AsReal(left) * AsReal(right), true);
        return 0;
    }
    case ArithmeticOperation::Divide: {
        // Division works in reals even for two integers: 6 / 3 stores the real 2.
        long double a = AsReal(left), b = AsReal(right);
        // Tested before the divisor, so 0 / 0 gives 0 and not the divide error.
        if (a == 0) {
            SetValueReal(result, 0, true);
            return 0;
        }
        if (b == 0) return kErrDivideByZero;
        SetValueReal(result, a / b, true);
        return 0;
    }
    }
    return 0;
}

void AddCommand() { OperandFirst(ArithmeticOperation::Add, kWordTo, kErrToExpected); }
void SubtractCommand() { OperandFirst(ArithmeticOperation::Subtract, kWordFrom, kErrFromExpected); }
void MultiplyCommand() { DestinationFirst(ArithmeticOperation::Multiply); }
void DivideCommand() { DestinationFirst(ArithmeticOperation::Divide); }

void WaitCommand() {
    if (AcceptWord(kWordUntil) || AcceptWord(kWordWhile)) {
        // Both words wait until the condition becomes true.
        const unsigned char* condition = TokenStart();
        for (;;) {
            RescanFrom(condition);
            if (EvaluateBoolean()) return;
            RaisePendingBreak();
            Pause();
        }
    }
    AcceptWord(kWordFor);
    int32_t count = EvaluateInteger();
    // The unit is optional and a bare number counts as ticks: "wait 2 secs" becomes 120, "wait 2"
    // stays 2.
    if (AcceptWord(kWordSecs) || AcceptWord(kWordSec) || AcceptWord(kWordSeconds) || AcceptWord(kWordSecond)) {
        count *= int32_t(kTicksPerSecond);
    } else {
        if (!AcceptWord(kWordTicks)) AcceptWord(kWordTick);
    }
    uint32_t end = GetTicks() + uint32_t(count);
    for (;;) {
        RaisePendingBreak();
        // The signed difference survives the wrap of the tick counter. With end = 5 and the clock
        // at 0xFFFFFFFE it is -7, so the wait goes on; at 5 it is 0 and the wait ends. A count of
        // zero or less returns after one look for a break.
        if (int32_t(GetTicks() - end) >= 0) return;
        Pause();
    }
}

void BeepCommand() {
    // A bare "beep" sounds once; a count of zero or less sounds nothing.
    int32_t count = AtEndOfStatement() ? 1 : EvaluateInteger();
    for (int32_t i = 0; i < count; ++i) {
        uint32_t start = GetTicks();
        Beep();
        RaisePendingBreak();
        // The gap lies between beeps only, so the command returns without delay after the last
        // one.
        if (i + 1 < count) {
            // Measured from just before the beep, so time spent sounding it counts towards the
            // gap. Unsigned subtraction stays right when the tick counter wraps.
            while (GetTicks() - start < kTicksBetweenBeeps) {
                RaisePendingBreak();
                Pause();
            }
        }
    }
}

// Reads its operands; nothing is written.
void ExportCommand() {
    if (!AcceptWord(kWordPaint)) RaiseScriptError(kErrObjectExpected);
    if (!AcceptWord(kWordTo)) RaiseScriptError(kErrToExpected);
    if (!AcceptWord(kWordFile)) RaiseScriptError(kErrFileExpected);
    // The file expression is still evaluated, so its errors are raised and the scanner moves past
    // it.
    EvaluateExpression();
}

namespace {

// Frees the chunk list and releases the target on every way out of import.
// The chunks are freed before the target is released.
struct ImportState {
    Retained<> target;
    OwnedChunkList chunks;
};

// A filter's failure: its text becomes the result; a number without a text is raised.
void ReportSoftly(int32_t error) {
    std::string text = ScriptErrorText(error);
    if (text.empty()) RaiseScriptError(error);
    SetResult(text);
}

// The first canvas of a card or background, retained, or null.
ObjectHandle FirstCanvasOf(ObjectHandle owner) {
    // The class is looked up on each call; without it or without an owner the answer is null,
    // which import reports as a missing object.
    ClassRecord* canvas = _GTN_GETCLASSPTR(kClassIdCanvas);
    if (owner == nullptr || canvas == nullptr) return nullptr;
    return reinterpret_cast<ObjectHandle>(
        Send<SubObjectByNumberMethod>(owner, kSelGetSubObjectByNumber, canvas, intptr_t(0), int32_t(0)));
}

}  // namespace

void ImportCommand() {
    unsigned char format[256] = {0}, file[256] = {0};
    // Negative means that no preposition has been seen yet, matching what LookupPreposition
    // answers for other words.
    int16_t preposition = -1;
    if (AcceptWord(kWordFrom)) {
        AcceptWord(kWordFile);
        EvaluateString(file);
    } else {
        if (TheTokenState.tokenCode != kTokenWord) RaiseScriptError(kErrCantUnderstandLocation);
        // The first word is either a preposition, which leads straight to the target and leaves
        // file and format empty, or a format name, which must be followed by "from" and the file.
        preposition = LookupPreposition(TheTokenState.word);
        if (preposition < 0) {
            // The format's name; paint is the bitmap filter's.
            if (EqualPStringsByMode(TheTokenState.word, kWordPaint, 0))
                CStringToPString("bitmap", format);
            else
                CopyPString(TheTokenState.word, format);
            NextToken();
            if (!AcceptWord(kWordFrom)) RaiseScriptError(kErrFromExpected);
            AcceptWord(kWordFile);
            EvaluateString(file);
        }
    }
    ImportState state;
    // After a file name a target clause may follow, and it has to open with a preposition: another
    // word here is an error and not a target.
    if (preposition < 0 && !AtEndOfStatement()) {
        if (TheTokenState.tokenCode != kTokenWord) RaiseScriptError(kErrCantUnderstandLocation);
        preposition = LookupPreposition(TheTokenState.word);
        if (preposition < 0) RaiseScriptError(kErrCantUnderstandLocation);
    }
    if (preposition < 0 || AtEndOfStatement()) {
        preposition = IntoPrepositionId();
    } else {
        // The lookups above only inspected the preposition; it is stepped over here so that chunk
        // parsing starts at the word after it.
        NextToken();
        state.chunks.reset(ParseChunkChain(nullptr, false, false));
    }
    // With no target named, the picture goes to the first canvas of the current card.
    if (AtEndOfStatement()) {
        const Retained<> card(GetThisCardObject());
        if (!card) RaiseScriptError(kErrObjectDoesNotExist);
        state.target.reset(FirstCanvasOf(card.get()));
    } else {
        // A part is tried first and is the target itself. A card or background only leads to its
        // first canvas, which is retained separately, so the owner may be released when this block
        // ends.
        state.target.reset(ResolvePartReference());
        if (!state.target) {
            Retained<> owner(ResolveCardReference());
            if (!owner) owner.reset(ResolveBackgroundReference());
            if (!owner) RaiseScriptError(kErrObjectDoesNotExist);
            state.target.reset(FirstCanvasOf(owner.get()));
        }
    }
    ObjectHandle target = state.target.get();
    // The null test must come first, since the class is asked of the target. A part that does not
    // implement import gets the same error as a missing one.
    if (target == nullptr || !_GTN_CLASSUNDERSTANDS(ClassOf(target), kSelImport))
        RaiseScriptError(kErrObjectDoesNotExist);
    // The target is asked about the format before the import is sent, so a missing filter gets its
    // own message.
    if (Send<PartFilterNameMethod>(target, kSelCanImport, format) == 0) return ReportSoftly(kErrNoImportFilter);
    // The error code is read directly after the failed send, before other calls can replace it.
    if (Send<PartImportMethod>(target, kSelImport, state.chunks.get(), uint16_t(preposition), file, format) == 0)
        return ReportSoftly(GetUtilityError());
    ClearResult();
}

// Joins each command word to its body; the words have no effect through this code until this has
// run.
void InstallArithmeticCommands() {
    InstallBuiltinCommandBody(kWordAdd, &AddCommand);
    InstallBuiltinCommandBody(kWordSubtract, &SubtractCommand);
    InstallBuiltinCommandBody(kWordMultiply, &MultiplyCommand);
    InstallBuiltinCommandBody(kWordDivide, &DivideCommand);
    InstallBuiltinCommandBody(kWordWait, &WaitCommand);
    InstallBuiltinCommandBody(kWordBeep, &BeepCommand);
    InstallBuiltinCommandBody(kWordExport, &ExportCommand);
    InstallBuiltinCommandBody(kWordImport, &ImportCommand);
}

/*
 * Runs a handler's statements straight over the script text, with the shared token state serving
 * as the program counter: a jump is an assignment to its scan position. RunHandlerBody repeatedly
 * calls RunStatement, which dispatches on the current token; RunRepeat calls RunStatement again
 * for the statements of its body. The code handed back tells the caller whether the next token
 * still has to be read and whether the handler is ending. Block targets are keyed by scan
 * position, so they must be looked up before another token is read. RaiseScriptError does not
 * return, so nothing after a failed check runs.
 */
#include "script/statements.h"

#include <cstdint>
#include <cstdlib>
#include "script/evaluator.h"
#include "script/message_path.h"
#include "script/scanner.h"
#include "script/script_constants.h"
#include "script/script_errors.h"
#include "script/script_runtime.h"
#include "script/variables.h"
#include "script/vocabulary.h"

namespace {

StatementHook TheStatementHook = nullptr;
UserBreakPoll TheUserBreakPoll = nullptr;
void (*TheCloseMainWindow)() = nullptr;

// An else ends a statement just as a line end does, since "if x then beep else put 1 into y" holds
// two statements on one line.
bool AtEndOfStatement() {
    return TheTokenState.tokenCode == kTokenEndOfLine || TheTokenState.tokenCode == kTokenElse;
}

void PollAndRaise() {
    int32_t code = PollStatementBreak();
    if (code != 0) RaiseScriptError(code);
}

// A repeat count: a whole number, so that repeat 2.5 times is an error
// rather than a silent truncation.
int32_t EvaluateWholeCount() {
    long double count = EvaluateReal();
    // 2.5 becomes 2 in the cast and no longer compares equal, so it raises. A negative whole
    // number passes, and RunRepeat then makes no pass for it.
    if (!(count == static_cast<long double>(static_cast<int64_t>(count))) || count > INT32_MAX || count < INT32_MIN)
        RaiseScriptError(kErrIntegerExpected);
    return int32_t(count);
}

enum class RepeatForm { kForever, kCount, kUntil, kWhile, kWith };

}  // namespace

void SetStatementHook(StatementHook hook) { TheStatementHook = hook; }
StatementHook GetStatementHook() { return TheStatementHook; }
void SetUserBreakPoll(UserBreakPoll poll) { TheUserBreakPoll = poll; }
// With no poll installed the answer is 0, which PollAndRaise takes as no break.
int32_t PollStatementBreak() { return TheUserBreakPoll != nullptr ? TheUserBreakPoll() : 0; }
void SetCloseMainWindowProc(void (*proc)()) { TheCloseMainWindow = proc; }

// The key is the scanner's offset while the block keyword is still the current token. A missing
// table or entry raises, so callers may use the target unchecked.
uint32_t FindBlockTarget(const BlockTable* blocks, const unsigned char* textStart) {
    if (blocks != nullptr) {
        uint32_t key = uint32_t(TheTokenState.scanPosition - textStart);
        for (const BlockEntry& entry : *blocks)
            if (entry.key == key) return entry.target;
    }
    RaiseScriptError(kErrElseWithoutIf);
}

int16_t RunStatement(const BlockTable* blocks, const unsigned char* textStart) {
    // A pending error, a user break and the hook's refusal are dealt with in that order, before
    // the statement has any effect. Statements inside a repeat come through here too, so a long
    // loop can be stopped.
    if (HasPendingError()) RaiseScriptError(GetPendingErrorId(), GetPendingErrorExtra());
    PollAndRaise();
    if (TheStatementHook != nullptr && !TheStatementHook(textStart)) RaiseScriptError(kErrSilentAbort);
    switch (TheTokenState.tokenCode) {
    // Exit, return and pass are only reported here, with the keyword still current; RunHandlerBody
    // reads the words that follow.
    case kTokenExit:
        return kStatementExit;
    case kTokenReturn:
        return kStatementReturn;
    case kTokenPass:
        return kStatementPass;
    case kTokenEndIf:
        return kStatementDone;
    case kTokenIf:
        RunIfStatement(blocks, textStart);
        return kStatementDone;
    case kTokenElse:
        RunElseJump(blocks, textStart);
        return kStatementDone;
    case kTokenRepeat:
        return RunRepeat(blocks, textStart);
    case kTokenEndOfLine:
        return kStatementDone;
    case kTokenWord: {
        unsigned char word[256];
        // The word is copied, length byte included, because sending the message may read further
        // tokens, and the error must still name the command.
        for (int i = 0; i <= TheTokenState.word[0]; ++i) word[i] = TheTokenState.word[i];
        if (!SendScriptMessage(kSendCommand)) {
            RememberCommandWord(word);
            RaiseScriptError(kErrUnknownCommand);
        }
        // The else is left current and reported, so the caller must not read past it. Other
        // leftover text on the line is an error.
        if (TheTokenState.tokenCode == kTokenElse) return kStatementElse;
        if (TheTokenState.tokenCode != kTokenEndOfLine) RaiseScriptError(kErrEndOfLineExpected);
        return kStatementDone;
    }
    default:
        // Control words that no case above took are out of place. For example, exit repeat gets
        // here only outside a loop, because RunRepeat catches it first.
        if (TheTokenState.tokenCode >= kTokenExit && TheTokenState.tokenCode <= kTokenExitRepeat) {
            RememberCommandWord(TheTokenState.word);
            RaiseScriptError(kErrUnknownCommand);
        }
        RaiseScriptError(kErrMessageExpected);
    }
}

void RunIfStatement(const BlockTable* blocks, const unsigned char* textStart) {
    uint32_t target = FindBlockTarget(blocks, textStart);
    NextToken();
    bool condition = EvaluateBoolean();
    // The then may stand on a later line, so line ends are skipped. The test for the zero byte
    // stops the skipping at the end of the text.
    while (TheTokenState.tokenCode == kTokenEndOfLine && TheTokenState.scanPosition != nullptr &&
           *TheTokenState.scanPosition != 0)
        NextToken();
    if (TheTokenState.tokenCode != kTokenThen) RaiseScriptError(kErrThenExpected);
    // Only the scan position moves. The caller's next read takes the first token after then when
    // the condition holds, and the token at the target when it doesn't.
    if (!condition) TheTokenState.scanPosition = textStart + target;
}

// An else met as a statement means the branch before it has run, so its own branch is jumped over.
// RunStatement then reports done rather than else, which makes the caller read on from the target.
void RunElseJump(const BlockTable* blocks, const unsigned char* textStart) {
    if (blocks == nullptr) RaiseScriptError(kErrElseWithoutIf);
    TheTokenState.scanPosition = textStart + FindBlockTarget(blocks, textStart);
}

int16_t RunRepeat(const BlockTable* blocks, const unsigned char* textStart) {
    uint32_t target = FindBlockTarget(blocks, textStart);
    NextToken();
    // A count is the default, so "repeat 3 times" and "repeat for 3 times" take the same path.
    RepeatForm form = RepeatForm::kCount;
    if (TheTokenState.tokenCode == kTokenEndOfLine) {
        form = RepeatForm::kForever;
    } else if (AcceptWord(kWordForever)) {
        form = RepeatForm::kForever;
    } else if (AcceptWord(kWordFor)) {
        form = RepeatForm::kCount;
    } else if (AcceptWord(kWordUntil)) {
        form = RepeatForm::kUntil;
    } else if (AcceptWord(kWordWhile)) {
        form = RepeatForm::kWhile;
    } else if (AcceptWord(kWordWith)) {
        form = RepeatForm::kWith;
    }
    int32_t remaining = 0;
    unsigned char name[kMaxVariableName + 1] = {0};
    int64_t counter = 0;
    int32_t end = 0;
    int64_t step = 1;
    const unsigned char* rescan = nullptr;
    switch (form) {
    case RepeatForm::kCount:
        remaining = EvaluateWholeCount();
        AcceptWord(kWordTimes);
        ExpectEndOfLine(kErrEndOfLineExpected);
        // The place kept is the token that ends the header, so on every pass the body's first
        // NextToken steps from it to the first statement.
        rescan = TokenStart();
        break;
    case RepeatForm::kForever:
        ExpectEndOfLine(kErrEndOfLineExpected);
        rescan = TokenStart();
        break;
    case RepeatForm::kUntil:
    case RepeatForm::kWhile:
        // The condition is not evaluated yet. Its first token is kept so that each pass can
        // evaluate it afresh.
        rescan = TokenStart();
        break;
    case RepeatForm::kWith: {
        if (TheTokenState.tokenCode != kTokenWord) RaiseScriptError(kErrVariableNameExpected);
        uint8_t n = TheTokenState.word[0] < kMaxVariableName ? TheTokenState.word[0] : uint8_t(kMaxVariableName);
        name[0] = n;
        for (int i = 1; i <= n; ++i) name[i] = TheTokenState.word[i];
        NextToken();
        if (TheTokenState.tokenCode != kTokenEqual) RaiseScriptError(kErrEqualsExpected);
        NextToken();
        counter = EvaluateInteger();
        int64_t direction = AcceptToken(kTokenDown) ? -1 : 1;
        ExpectWord(kWordTo, kErrToExpected);
        end = EvaluateInteger();
        step = direction;
        if (AcceptWord(kWordStep)) {
            int64_t given = EvaluateInteger();
            // Down alone sets the direction and the sign of the given step is dropped: "down to 1
            // step 2" and "down to 1 step -2" both give -2.
            step = std::llabs(given) * direction;
        }
        ExpectEndOfLine(kErrEndOfLineExpected);
        rescan = TokenStart();
        break;
    }
    }
    ScriptContext* context = GetVariablesContext();
    // The slot cache lives as long as the loop, so later passes can reuse what the first write
    // found.
    VariableSlotCache counterSlot;
    for (;;) {
        // The test at the top of the pass.
        bool leave = false;
        switch (form) {
        case RepeatForm::kCount:
            // A count of 3 passes the test at 3, 2 and 1 and leaves at 0.
            if (remaining <= 0) leave = true;
            else --remaining;
            break;
        case RepeatForm::kForever:
            break;
        case RepeatForm::kUntil:
        case RepeatForm::kWhile: {
            RescanFrom(rescan);
            bool condition = EvaluateBoolean();
            ExpectEndOfLine(kErrEndOfLineExpected);
            leave = form == RepeatForm::kUntil ? condition : !condition;
            break;
        }
        case RepeatForm::kWith:
            // The counter is 64-bit, so a step past the 32-bit range ends
            // the loop rather than wrapping round.
            if ((step >= 0 && counter > end) || (step < 0 && counter < end)) {
                leave = true;
            } else if (context != nullptr) {
                ScriptValue value{kValueNone, {}, nullptr};
                SetValueInteger(&value, int32_t(counter), false);
                int32_t error = CachedVariablesApply()
                                    ? WriteVariableCached(&counterSlot, name, IntoPreposition(), &value)
                                    : ContextSetData(context, false, name, nullptr, IntoPreposition(), &value);
                if (error != 0) RaiseScriptError(error);
            }
            break;
        }
        if (leave) break;
        // The body.
        bool exitLoop = false;
        // False when the last statement stopped at an else, which is then already current and
        // would be lost by another read.
        bool read = true;
        for (;;) {
            if (read) NextToken();
            read = true;
            int16_t code = TheTokenState.tokenCode;
            if (code == kTokenNextRepeat) {
                NextToken();
                if (!AtEndOfStatement()) RaiseScriptError(kErrEndOfLineExpected);
                PollAndRaise();
                break;
            }
            if (code == kTokenEndRepeat) {
                PollAndRaise();
                break;
            }
            if (code == kTokenExitRepeat) {
                NextToken();
                if (!AtEndOfStatement()) RaiseScriptError(kErrEndOfLineExpected);
                exitLoop = true;
                break;
            }
            int16_t result = RunStatement(blocks, textStart);
            // Return, pass and exit go straight up through every enclosing repeat, leaving the
            // scanner where RunHandlerBody needs it.
            if (result > kStatementDone) return result;
            if (result == kStatementElse) read = false;
        }
        if (exitLoop) break;
        RescanFrom(rescan);
        if (form == RepeatForm::kWith) {
            // The count is kept here and not read back, so a script that changes its loop variable
            // does not alter the number of passes.
            counter += step;
            if (counter > INT32_MAX || counter < INT32_MIN) break;
        }
    }
    // Ordinary ends and exit repeat both arrive here. The token code is set to end of line so that
    // the caller sees a finished statement, then reads on from the target.
    TheTokenState.scanPosition = textStart + target;
    TheTokenState.tokenCode = kTokenEndOfLine;
    return kStatementDone;
}

bool RunHandlerBody(const BlockTable* blocks, const unsigned char* textStart, const unsigned char* handlerName,
                    bool function) {
    while (TheTokenState.tokenCode != kTokenEnd) {
        int16_t code = RunStatement(blocks, textStart);
        // After return, pass or exit this read brings up the word following the keyword, which the
        // cases below examine; otherwise it brings up the next statement.
        if (code != kStatementElse) NextToken();
        switch (code) {
        case kStatementReturn:
            // A bare return gives an empty value.
            if (AtEndOfStatement())
                SetValueEmpty(&ResultRegister, true);
            else
                EvaluateExpression();
            if (!function) SetResultFromValue(&ResultRegister);
            return true;
        case kStatementPass:
            if (!TokenIsWord(handlerName)) RaiseScriptError(kErrIllegalPassName);
            return false;
        case kStatementExit:
            // This is tested before the handler's name, because "exit to" followed by a
            // destination must work even in a handler that is itself named to.
            if (TokenIsWord(kWordTo)) {
                NextToken();
                if (TokenIsWord(kWordHypercard) || TokenIsWord(kWordTarn)) RaiseScriptError(kErrSilentEndAll);
                if (TokenIsWord(kWordSystem)) {
                    // The close request has to come first, since raising the error leaves this
                    // function.
                    if (TheCloseMainWindow != nullptr) TheCloseMainWindow();
                    RaiseScriptError(kErrSilentEndAll);
                }
                if (TokenIsWord(kWordIdle)) RaiseScriptError(kErrSilentEndToIdle);
                // exit to, alone, inside a handler named to.
                if (AtEndOfStatement() && handlerName[0] == 2 && handlerName[1] == 't' && handlerName[2] == 'o')
                    return true;
                RaiseScriptError(kErrExitToExpected);
            }
            if (!TokenIsWord(handlerName)) RaiseScriptError(kErrExitHandlerNameExpected);
            return true;
        default:
            break;
        }
    }
    // A function that reaches its end without a return gives empty, not whatever an earlier
    // evaluation left in the register.
    if (function) SetValueEmpty(&ResultRegister, true);
    return true;
}

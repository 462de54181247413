/*
 * Starts messages and typed lines from outside the scripts and keeps what they share: the result,
 * the remembered command word and a single pending error. RecordScriptErrorPlace notes where a
 * raise happened, and the outermost catch makes that error pending, which blocks further top-level
 * sends until it is reported or cleared. ReportPendingError offers it to this card as a message
 * first and to the host's dialog next. A nesting count tells when the outermost execution is over,
 * and EndTopLevelExecution then resets the state of the run. InitScriptRuntime installs the
 * engine's services and ShutdownScriptRuntime takes them out again.
 */
#include "script/script_runtime.h"

#include <vector>
#include "script/chunks.h"
#include "script/command_table.h"
#include "script/error_texts.h"
#include "script/evaluator.h"
#include "script/evaluator_services.h"
#include "script/message_box.h"
#include "script/library_stacks.h"
#include "script/message_path.h"
#include "script/number_format.h"
#include "script/object_path.h"
#include "script/reference_resolution.h"
#include "script/property_references.h"
#include "script/registries.h"
#include "script/scanner.h"
#include "script/script_constants.h"
#include "script/script_errors.h"
#include "script/script_record.h"
#include "script/send_command.h"
#include "script/statements.h"
#include "script/user_break.h"
#include "script/variables.h"
#include "script/vocabulary.h"
#include "stackdb/text_search.h"

namespace {

// Both ways of remembering a word cut it to this many characters.
constexpr uint32_t kMaxRememberedWord = 31;

// Holds plain pointers and keeps nothing alive; a MessageRef stored next to it does that for the
// object. An offset of -1 means the position is unknown.
struct ErrorPlace {
    ScriptRecord* script = nullptr;
    MessageObject* object = nullptr;
    MessageClass* classScript = nullptr;
    int32_t offset = -1;
};

// An error passes through two places here: lastRaise is overwritten by every recorded raise, while
// the pending fields are filled once by MakePending and stay until cleared.
struct RuntimeState {
    std::string result;
    std::string rememberedWord;
    std::string trace;
    ErrorPlace lastRaise;
    // The object of the last raise, held: unwinding may release the path
    // entry that ran the failing handler (an owner taken up the path) before
    // the error becomes pending.
    MessageRef lastRaiseObject;
    bool pending = false;
    int32_t pendingId = 0;
    int32_t pendingExtra = 0;
    ErrorPlace pendingPlace;
    MessageRef pendingObject;   // the pending place's object, held until the report
    // Top-level sends and command lines now under way; the run is over when it falls to zero.
    int32_t nesting = 0;
    // True while a report message is out, so that an error inside its handler goes to the host and
    // does not send another report.
    bool reporting = false;
    bool systemMessagesHeld = false;
    bool startedFromMessageBox = false;
    // Changes only the name of the report message, "errordialog" instead of "error".
    bool lockErrorDialogs = false;
    const ErrorReportHost* host = nullptr;
    bool started = false;   // between InitScriptRuntime and ShutdownScriptRuntime
};

RuntimeState Runtime;

bool IsSilent(int32_t id, int32_t extra) {
    // With a non-zero extra the same ids are no longer silent and get reported.
    return extra == 0 && (id == kErrSilentEndAll || id == kErrSilentAbort || id == kErrSilentEndToIdle);
}

}  // namespace

// Where the scanner stands in the running script when an error is raised.
void RecordScriptErrorPlace() {
    if (!Runtime.started) return;
    ErrorPlace place;
    const RunningScript* running = InnermostRunningScript();
    // While an error is pending a new raise is recorded without a place.
    if (running != nullptr && !Runtime.pending) {
        place.script = running->script;
        place.object = running->object.get();
        place.classScript = running->classScript;
        const unsigned char* start = running->script->TextStart();
        const unsigned char* at = TheTokenState.scanPosition;
        if (at == nullptr) {
            place.offset = -1;
        } else {
            intptr_t offset = at - start;
            // The scanner may stand in another buffer than the running script's text, such as a
            // typed line. The script and object are still noted then, only without a position.
            if (offset < 0 || offset > intptr_t(running->script->TextSize()))
                place.offset = -1;
            else {
                // Just past a return the scanner is already on the next line. Stepping back, from
                // 41 to 40 say, keeps the place on the line that failed.
                if (offset > 0 && TheTokenState.tokenCode == kTokenEndOfLine && start[offset - 1] == kReturnChar)
                    --offset;
                place.offset = int32_t(offset);
            }
        }
    }
    // A new raise starts a new trace, but the trace of an error already pending is kept for its
    // report.
    if (!Runtime.pending) Runtime.trace.clear();
    Runtime.lastRaise = place;
    Runtime.lastRaiseObject = MessageRef(place.object);
}

namespace {

void MakePending(const ScriptError& error) {
    // The first error wins; a later one does not replace it before it is reported or cleared.
    if (Runtime.pending) return;
    Runtime.pending = true;
    Runtime.pendingId = error.id;
    Runtime.pendingExtra = error.extra;
    // Takes the place recorded last, so it must run before another raise is recorded.
    Runtime.pendingPlace = Runtime.lastRaise;
    Runtime.pendingObject = std::move(Runtime.lastRaiseObject);
}

std::string TextOfCounted(const unsigned char* counted) {
    return std::string(reinterpret_cast<const char*>(counted + 1), counted[0]);
}

// A report message to this card while the error is set aside. An error
// inside its handler is shown at once, and the report counts as taken.
bool SendReportMessage(const std::string& text) {
    // The report's handler starts with an empty result; the old one comes back only when nobody
    // took the report.
    std::string savedResult = Runtime.result;
    Runtime.result.clear();
    Runtime.reporting = true;
    bool handled = false;
    MessageRef card = GetThisCard();
    if (card) {
        // The error must have been cleared by now, because SendTopLevel refuses everything while
        // one is pending. As a system message it may go unhandled without raising.
        handled = SendTopLevelMessage(card.get(), text, kSendSystem);
        if (Runtime.pending) {
            ReportPendingError();
            handled = true;
        }
    }
    Runtime.reporting = false;
    if (handled)
        Runtime.result.clear();
    else
        Runtime.result = savedResult;
    return handled;
}

void GlobalCommand() {
    ScriptContext* context = GetVariablesContext();
    // "global a, b" declares a, steps over the comma, declares b and leaves the token after it to
    // the caller. Without a context the names are read but not declared.
    for (;;) {
        if (TheTokenState.tokenCode != kTokenWord) RaiseScriptError(kErrVariableNameExpected);
        // The answer only tells whether the name was newly declared.
        if (context != nullptr) DeclareGlobalVariable(context, TheTokenState.word);
        NextToken();
        if (TheTokenState.tokenCode != kTokenComma) break;
        NextToken();
    }
}

// Answers through ResultRegister, where EvaluateCommandLine also picks up the value of an
// expression. Neither argument is used.
void ResultFunction(int16_t, int16_t) {
    SetValueBytes(&ResultRegister, Runtime.result.data(), uint32_t(Runtime.result.size()), true);
}

// The engine's object services: one table, filled once as the engine starts,
// with the reference parser's containers and objects, the property operand
// reader and function messages. A table a caller installed before the start
// stays in place, on a copy that gains the property reader.
ObjectServices EngineServices{};
ObjectServices CallerServices{};
// The caller's own table, borrowed; it must outlive the runtime, since shutdown puts this pointer
// back.
const ObjectServices* CallerTable = nullptr;

void InstallEngineObjectServices() {
    const ObjectServices* current = GetObjectServices();
    // A second start finds the engine's own table installed and simply fills it afresh.
    if (current == nullptr || current == &EngineServices) {
        EngineServices = ObjectServices{};
        FillReferenceServices(&EngineServices);
        EngineServices.readProperty = &ReadPropertyOperand;
        EngineServices.sendFunctionMessage = &SendFunctionMessage;
        SetObjectServices(&EngineServices);
        SetSendTargetResolver(&ResolveSendTarget);
        return;
    }
    // Already on the copy from an earlier start. Going on would store the copy as the caller's
    // table and lose the original.
    if (current == &CallerServices) return;
    CallerTable = current;
    // Works on a copy, so the caller's table is never written to. Its own function message entry
    // and the send target resolver stay as they were.
    CallerServices = *current;
    CallerServices.readProperty = &ReadPropertyOperand;
    SetObjectServices(&CallerServices);
}

// Puts back what was there before the start: nothing, or the caller's table.
void RemoveEngineObjectServices() {
    // A table that is neither of the engine's two was installed after the start and is left in
    // place.
    const ObjectServices* current = GetObjectServices();
    if (current == &EngineServices) SetObjectServices(nullptr);
    else if (current == &CallerServices) SetObjectServices(CallerTable);
    CallerTable = nullptr;
}

bool IsVariable(const unsigned char* word) {
    const VariableAccess* access = GetVariableAccess();
    if (access == nullptr || access->get == nullptr) return false;
    ScriptValue value{kValueNone, {}, nullptr};
    bool found = false;
    // Only the found flag counts; the value fetched along with it is discarded.
    access->get(word, nullptr, &value, &found);
    DiscardValue(&value);
    return found;
}

// A message-box line that no handler took, read as an expression. A line
// that starts with a word which is no variable and no function, and does
// not read as an expression (or is that word alone), is a command nobody
// understands: 85 with the word.
void EvaluateCommandLine(const unsigned char* text, const unsigned char* firstWord) {
    // Starts over from the beginning of the line, because the try as a command may have moved the
    // scanner.
    StartScanning(text);
    bool loneUnknownWord = false;
    if (firstWord != nullptr && !IsVariable(firstWord) && LookupFunction(firstWord) == nullptr) {
        const unsigned char* start = TokenStart();
        // Looks one token ahead to see whether the word stands alone, then returns to the word so
        // the expression is read whole.
        NextToken();
        loneUnknownWord = TheTokenState.tokenCode == kTokenEndOfLine;
        RescanFrom(start);
        if (loneUnknownWord) {
            RememberCommandWord(firstWord);
            RaiseScriptError(kErrUnknownCommand);
        }
        // Only what this evaluation raises tells where its error comes from,
        // not an error an earlier line left behind.
        Runtime.lastRaise = ErrorPlace{};
        Runtime.lastRaiseObject = MessageRef();
        // Answers an error number, so the cases below can tell a line that is no expression from
        // one that failed while being evaluated.
        int32_t error = TryEvaluateExpression();
        if (error == 0 && TheTokenState.tokenCode != kTokenEndOfLine) error = kErrEndOfLineExpected;
        // Only an error of the line itself, not one from a handler it called.
        bool ofTheLine = Runtime.lastRaise.script == nullptr;
        // A raise with no script running leaves the script null; one from inside a called handler
        // carries that handler's script and keeps its own error.
        if (ofTheLine &&
            (error == kErrEndOfLineExpected || error == kErrNoOperandFound || error == kErrOperandExpected)) {
            RememberCommandWord(firstWord);
            RaiseScriptError(kErrUnknownCommand);
        }
        if (error != 0) RaiseScriptError(error);
    } else {
        EvaluateExpression();
        ExpectEndOfLine(kErrEndOfLineExpected);
    }
    ScriptValue value{kValueNone, {}, nullptr};
    MoveValue(&value, &ResultRegister, false);
    int32_t error = PutIntoMessageBox(&value, nullptr, IntoPrepositionId());
    // Discarded before the raise below, which would otherwise leave the value behind.
    DiscardValue(&value);
    if (error != 0) RaiseScriptError(error);
}

// Makes a text the scanner can read: a return and a zero byte are added, so "put 1" takes 7 bytes.
// A line feed becomes a space and does not break the line.
std::vector<unsigned char> LineBuffer(const std::string& line) {
    std::vector<unsigned char> buffer(line.begin(), line.end());
    for (unsigned char& c : buffer)
        if (c == '\n') c = ' ';
    buffer.push_back(kReturnChar);
    buffer.push_back(0);
    return buffer;
}

}  // namespace

// ---- The result ---------------------------------------------------------------

void SetResult(const std::string& text) { Runtime.result = text; }
void SetResultFromValue(const ScriptValue* value) {
    ScriptValue copy{kValueNone, {}, nullptr};
    // The conversion to text is done on a copy, so the caller's value keeps its type. A value that
    // cannot become text leaves the result empty.
    CopyValue(&copy, value, false);
    Runtime.result.clear();
    if (ValueToText(&copy)) {
        uint32_t n = 0;
        const unsigned char* chars = ValueChars(&copy, &n);
        if (chars != nullptr) Runtime.result.assign(reinterpret_cast<const char*>(chars), n);
    }
    DiscardValue(&copy);
}
void ClearResult() { Runtime.result.clear(); }
const std::string& GetResult() { return Runtime.result; }

// A command tells of failure through a non-empty result. Exactly "cancel" stops silently; any
// other text is raised as an error whose message is the result itself.
void SignalCommandResult() {
    if (Runtime.result.empty()) return;
    if (Runtime.result == "cancel") RaiseScriptError(kErrSilentAbort);
    RaiseScriptError(kErrResultIsMessage);
}

// ---- Error texts ----------------------------------------------------------------

std::string ScriptErrorText(int32_t id) {
    // An id without a text gives an empty string, which sends ComposeErrorText to its numbered
    // form.
    const char* text = FindScriptErrorText(id);
    return text != nullptr ? text : std::string();
}

std::string ComposeErrorText(int32_t id, int32_t extra) {
    std::string text;
    if (extra == 0) {
        // The message is read from the live result, so the text has to be composed before anything
        // clears the result.
        if (id == kErrResultIsMessage) return Runtime.result.substr(0, 255);
        text = ScriptErrorText(id);
        if (id == kErrUnknownCommand && !text.empty()) text += " '" + Runtime.rememberedWord + "'";
    }
    if (text.empty()) {
        // Also used for each error with an extra code, even when its id has a text: id 12 with
        // extra 3 gives the prefix followed by "12 (Res:3)".
        text = ScriptErrorText(kErrUnknownErrorPrefix) + std::to_string(id);
        if (extra != 0) text += " (Res:" + std::to_string(extra) + ")";
    }
    return text.substr(0, 255);
}

void RememberCommandWord(const unsigned char* counted) {
    Runtime.rememberedWord = TextOfCounted(counted).substr(0, kMaxRememberedWord);
}

void RememberCommandText(const std::string& text) {
    // Keeps the first word only: in "  doit now" it runs from 2 to 6, which gives "doit". A line
    // of blanks clears the remembered word.
    size_t begin = text.find_first_not_of(" \t\r\n");
    if (begin == std::string::npos) {
        Runtime.rememberedWord.clear();
        return;
    }
    size_t end = text.find_first_of(" \t\r\n", begin);
    Runtime.rememberedWord = text.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
    if (Runtime.rememberedWord.size() > kMaxRememberedWord) Runtime.rememberedWord.resize(kMaxRememberedWord);
}

const std::string& RememberedWord() { return Runtime.rememberedWord; }

// ---- The pending error ------------------------------------------------------------

bool HasPendingError() { return Runtime.pending; }
int32_t GetPendingErrorId() { return Runtime.pendingId; }
int32_t GetPendingErrorExtra() { return Runtime.pendingExtra; }
int32_t GetPendingErrorOffset() { return Runtime.pending ? Runtime.pendingPlace.offset : -1; }
// Tells of the latest recorded raise, whether or not it became the pending error.
bool LastRaiseHadPosition() { return Runtime.lastRaise.script != nullptr && Runtime.lastRaise.offset >= 0; }
ScriptRecord* GetPendingErrorScript() { return Runtime.pending ? Runtime.pendingPlace.script : nullptr; }
// Besides the numbers this drops the trace and lets go of the held object, so whoever still needs
// them must copy them first.
void ClearPendingError() {
    Runtime.pending = false;
    Runtime.pendingId = 0;
    Runtime.pendingExtra = 0;
    Runtime.pendingPlace = ErrorPlace{};
    Runtime.pendingObject = MessageRef();
    Runtime.trace.clear();
}
void AppendTraceLine(const std::string& line) {
    // Lines are gathered while an error unwinds; once it is pending the trace is frozen.
    if (!Runtime.pending) Runtime.trace += line + "\r";
}
const std::string& GetTraceText() { return Runtime.trace; }

// Only the pointer is kept, so the host must stay alive as long as it is set.
void SetErrorReportHost(const ErrorReportHost* host) { Runtime.host = host; }
void SetLockErrorDialogs(bool lock) { Runtime.lockErrorDialogs = lock; }
bool GetLockErrorDialogs() { return Runtime.lockErrorDialogs; }

void ReportPendingError() {
    if (!Runtime.pending) return;
    int32_t id = Runtime.pendingId;
    int32_t extra = Runtime.pendingExtra;
    ErrorPlace place = Runtime.pendingPlace;
    // Holds the object for the rest of the report, since clearing the error just below releases
    // the runtime's own hold.
    MessageRef placeObject = Runtime.pendingObject;
    ClearPendingError();
    if (IsSilent(id, extra)) {
        // During a report message the result belongs to SendReportMessage, which clears or
        // restores it itself; the same holds at the other exits of this method.
        if (!Runtime.reporting) Runtime.result.clear();
        return;
    }
    bool reporting = Runtime.reporting;
    // Composed before a report is sent: sending empties the result, and its handler may change the
    // remembered word.
    std::string text = ComposeErrorText(id, extra);
    if (!reporting) {
        // An unknown command gets a message of its own first; if nobody takes it, the general
        // error message below follows.
        if (extra == 0 && id == kErrUnknownCommand &&
            SendReportMessage("cantunderstand \"" + Runtime.rememberedWord + "\"")) {
            return;
        }
        // A double quote in the text would end the quoted parameter of the message too early, so
        // it becomes a single one.
        std::string quoted = text;
        for (char& c : quoted)
            if (c == '"') c = '\'';
        // The second parameter counts from 1, so offset 41 is sent as 42 and an unknown place, -1,
        // as 0.
        std::string message = std::string(Runtime.lockErrorDialogs ? "errordialog" : "error") + " \"" + quoted +
                              "\"," + std::to_string(place.offset + 1);
        if (SendReportMessage(message)) return;
    }
    // One error id opens the editor without asking; for the others the dialog's answer decides,
    // and without a host nothing is opened.
    if (!(extra == 0 && id == kErrOpenEditorOnly)) {
        bool edit = Runtime.host != nullptr && Runtime.host->showErrorDialog != nullptr &&
                    Runtime.host->showErrorDialog(text, place.offset);
        if (!edit) {
            if (!reporting) Runtime.result.clear();
            return;
        }
    }
    if (Runtime.host != nullptr && Runtime.host->openScriptEditor != nullptr && place.script != nullptr)
        Runtime.host->openScriptEditor(place.script, place.object, place.classScript, place.offset);
    if (!reporting) Runtime.result.clear();
}

// ---- Top-level sends ---------------------------------------------------------------

namespace {

// Chooses the receiver as well: the class delivery uses only the class argument of SendTopLevel,
// the other two only the object.
enum class Delivery { kWholePath, kObjectOnly, kClassOnly };

// Class messages mark the find position stale whatever started them.
bool SendTopLevel(MessageObject* object, MessageClass* cls, const std::string& messageText, int16_t kind,
                  Delivery delivery) {
    // Nothing starts while an error waits, and the sender just sees the message as not handled.
    if (Runtime.pending) return false;
    if (Runtime.systemMessagesHeld && kind == kSendSystem) return false;
    // Left alone while a script is running, so messages sent in the middle of a run do not touch
    // the mark.
    if ((delivery == Delivery::kClassOnly || !Runtime.startedFromMessageBox) && GetScriptRunningLevel() == 0)
        _GTN_SETFINDSTALE(true);
    ++Runtime.nesting;
    bool handled = false;
    try {
        switch (delivery) {
        case Delivery::kWholePath: handled = DeliverMessageText(object, messageText, kind); break;
        case Delivery::kObjectOnly: handled = DeliverObjectOnlyMessageText(object, messageText, kind); break;
        case Delivery::kClassOnly: handled = DeliverClassMessageText(cls, messageText, kind); break;
        }
        // A system message may go unanswered. Any other kind that nobody handles is an unknown
        // command, raised inside the try so that it becomes pending like other errors.
        if (!handled && kind != kSendSystem) {
            RememberCommandText(messageText);
            RaiseScriptError(kErrUnknownCommand);
        }
    } catch (const ScriptError& error) {
        MakePending(error);
        handled = false;
    }
    // Reached after an error too, since the catch does not rethrow; the count therefore always
    // comes back down.
    if (--Runtime.nesting <= 0) EndTopLevelExecution();
    return handled;
}

}  // namespace

bool SendTopLevelMessage(MessageObject* object, const std::string& messageText, int16_t kind) {
    return SendTopLevel(object, nullptr, messageText, kind, Delivery::kWholePath);
}

bool SendTopLevelObjectOnlyMessage(MessageObject* object, const std::string& messageText, int16_t kind) {
    return SendTopLevel(object, nullptr, messageText, kind, Delivery::kObjectOnly);
}

bool SendTopLevelClassMessage(MessageClass* cls, const std::string& messageText, int16_t kind) {
    return SendTopLevel(nullptr, cls, messageText, kind, Delivery::kClassOnly);
}

bool SendMessageText(const std::string& name, const std::string& parameters) {
    MessageRef card = GetThisCard();
    if (!card) return false;
    // Sent as a system message, so a name without a handler answers false and raises nothing.
    return SendTopLevelMessage(card.get(), parameters.empty() ? name : name + " " + parameters, kSendSystem);
}

void SetSystemMessagesHeld(bool held) { Runtime.systemMessagesHeld = held; }
bool GetSystemMessagesHeld() { return Runtime.systemMessagesHeld; }
void SetStartedFromMessageBox(bool started) { Runtime.startedFromMessageBox = started; }
bool GetStartedFromMessageBox() { return Runtime.startedFromMessageBox; }
int32_t TopLevelNesting() { return Runtime.nesting; }

namespace {
void (*ExecutionEndHook)() = nullptr;
}  // namespace

void SetExecutionEndHook(void (*hook)()) { ExecutionEndHook = hook; }

void EndTopLevelExecution() {
    ResetMessageState();
    ResetEvaluator();
    SetThisCardFallback(nullptr);
    Runtime.lastRaise = ErrorPlace{};
    Runtime.lastRaiseObject = MessageRef();
    Runtime.nesting = 0;
    Runtime.startedFromMessageBox = false;
    // A pending error may still need the result as its message text, so the result is kept until
    // that error is reported.
    if (!Runtime.pending) Runtime.result.clear();
    // The settings a run may change last only as long as that run: the next
    // one starts with the standard number format and the comma as the item
    // delimiter.
    SetScriptNumberFormat(kDefaultNumberFormat);
    SetItemDelimiter(',');
    // A break ends with the execution it stopped.
    ClearUserBreak();
    // Called last, when the state of the run is already reset.
    if (ExecutionEndHook != nullptr) ExecutionEndHook();
}

void ExecuteCommandLine(const std::string& line) {
    if (Runtime.pending) return;
    std::vector<unsigned char> buffer = LineBuffer(line);
    ScannerPlace place;
    StartScanning(buffer.data());
    // An empty line returns before the nesting count or the message context is touched.
    if (TheTokenState.tokenCode == kTokenEndOfLine) return;
    // A fresh outermost line starts with an empty result, whatever an
    // earlier line left behind with its error.
    if (Runtime.nesting == 0) Runtime.result.clear();
    SetThisCardFallback(GetThisCard().get());
    _GTN_SETFINDSTALE(false);
    // The line runs without a current object or class; the saved context is put back on both ways
    // out.
    MessageContext saved = SwapMessageContext(MessageContext{nullptr, nullptr, nullptr});
    // A context that was already set means a script was under way when this line came in.
    bool interrupted = bool(saved.me) || saved.meClass != nullptr;
    ++Runtime.nesting;
    try {
        bool handled = false;
        unsigned char word[256] = {0};
        bool isWord = TheTokenState.tokenCode == kTokenWord;
        if (isWord) {
            // Copies the length byte with the characters, 4 bytes for a word of 3. The copy is
            // needed because reading on overwrites the scanner's word.
            std::copy(TheTokenState.word, TheTokenState.word + TheTokenState.word[0] + 1, word);
            handled = SendScriptMessage(kSendCommand);
        }
        if (handled) {
            if (TheTokenState.tokenCode != kTokenEndOfLine) RaiseScriptError(kErrEndOfLineExpected);
            SignalCommandResult();
        } else {
            EvaluateCommandLine(buffer.data(), isWord ? word : nullptr);
        }
    } catch (const ScriptError& error) {
        --Runtime.nesting;
        SwapMessageContext(saved);
        // Inside a running script the error goes on outward, so the script around the line stops
        // as well. Otherwise it ends here and becomes pending.
        if (Runtime.nesting > 0 && interrupted) {
            place.Restore();
            throw;
        }
        // Has to come before EndTopLevelExecution, which forgets the last raise and clears the
        // result when no error is pending.
        MakePending(error);
        place.Restore();
        EndTopLevelExecution();
        return;
    }
    SwapMessageContext(saved);
    place.Restore();
    // The interrupted script is still running, so only the count goes down; resetting the state
    // now would pull it away from that script.
    if (interrupted) {
        --Runtime.nesting;
    } else if (--Runtime.nesting <= 0) {
        EndTopLevelExecution();
    }
}

// Runs one command in the current context and answers its error id, 0 for success or an empty
// line. Unlike ExecuteCommandLine it neither counts nesting nor tries the line as an expression.
int32_t RunCommandText(const std::string& line) {
    std::vector<unsigned char> buffer = LineBuffer(line);
    ScannerPlace place;
    StartScanning(buffer.data());
    if (TheTokenState.tokenCode == kTokenEndOfLine) return 0;
    try {
        bool handled = TheTokenState.tokenCode == kTokenWord && SendScriptMessage(kSendCommand);
        if (!handled) {
            RememberCommandText(line);
            RaiseScriptError(kErrUnknownCommand);
        }
        if (TheTokenState.tokenCode != kTokenEndOfLine) RaiseScriptError(kErrEndOfLineExpected);
        SignalCommandResult();
    } catch (const ScriptError& error) {
        // The error is handed back as a number, so nothing may stay pending from it; its extra
        // code is not passed on.
        ClearPendingError();
        return error.id;
    }
    return 0;
}

// ---- Start-up -------------------------------------------------------------------------

void InitScriptRuntime() {
    Runtime.result.clear();
    Runtime.trace.clear();
    Runtime.nesting = 0;
    Runtime.reporting = false;
    ClearPendingError();
    ResetMessageState();
    // From here on raises are recorded; before it RecordScriptErrorPlace returns at once.
    Runtime.started = true;
    InstallBuiltinCommandBody(kWordGlobal, &GlobalCommand);
    InstallBuiltinCommandBody(kWordSend, &SendCommand);
    // Shutdown does not take the function out, so a second start may find it already there.
    if (LookupFunction(kWordResult) == nullptr) RegisterFunction(kWordResult, &ResultFunction);
    SetOfFunctionMessages(OfFunctionMessageSender());
    ClearUserBreak();
    SetUserBreakPoll(&PollUserBreak);
    // Object references over the real objects, unless a caller installed its own services.
    InstallEngineObjectServices();
    InstallObjectPath();
}

void ShutdownScriptRuntime() {
    if (Runtime.pending) {
        int32_t id = Runtime.pendingId;
        int32_t extra = Runtime.pendingExtra;
        int32_t offset = Runtime.pendingPlace.offset;
        // An error still waiting goes straight to the host's dialog, without a report message, and
        // the dialog's answer is ignored.
        std::string text = ComposeErrorText(id, extra);
        ClearPendingError();
        if (!IsSilent(id, extra) && Runtime.host != nullptr && Runtime.host->showErrorDialog != nullptr)
            Runtime.host->showErrorDialog(text, offset);
    }
    // Lets go of the object of the last raise before the message path is taken down.
    Runtime.lastRaise = ErrorPlace{};
    Runtime.lastRaiseObject = MessageRef();
    ResetMessageState();
    DropLibraryStacks();
    SetThisCard(nullptr);
    SetLibraryStacks({});
    RemoveObjectPath();
    SetThisCardFallback(nullptr);
    // Puts the caller's table back if there was one, and otherwise leaves no services installed.
    RemoveEngineObjectServices();
    SetSendTargetResolver(nullptr);
    SetOfFunctionMessages(nullptr);
    SetUserBreakPoll(nullptr);
    ClearUserBreak();
    Runtime.started = false;
    Runtime.result.clear();
}

// The border between the program and running scripts: the result, the
// pending script error with its position and trace, the error report
// protocol, the top-level senders and the message-box line.
#pragma once
#include <cstdint>
#include <string>
#include "script/script_value.h"

class MessageObject;
class ScriptRecord;
struct MessageClass;

// The result.
void SetResult(const std::string& text);
void SetResultFromValue(const ScriptValue* value);
void ClearResult();
const std::string& GetResult();
// After a command typed in the message box: "cancel" stops silently (43),
// any other non-empty result is shown as the error 44.
void SignalCommandResult();

// The program's texts of script errors; empty for an id without one.
std::string ScriptErrorText(int32_t id);
// The message of an error: for 85 followed by the remembered word, for 44
// the result, "Unknown Error # : " and the id when there is no text.
std::string ComposeErrorText(int32_t id, int32_t extra);
// The first word of the last command no handler took (at most 31 characters).
void RememberCommandWord(const unsigned char* counted);
void RememberCommandText(const std::string& text);
const std::string& RememberedWord();

// The pending error: raised at the outermost level and not yet reported.
bool HasPendingError();
int32_t GetPendingErrorId();
int32_t GetPendingErrorExtra();
// The failing character's offset in the running script, -1 when none.
int32_t GetPendingErrorOffset();
ScriptRecord* GetPendingErrorScript();
// Whether the error raised last was raised at a place in a running script
// (false for one raised in a text being done, or with no handler running).
bool LastRaiseHadPosition();
void ClearPendingError();
// One line per handler an error unwinds through, innermost first.
void AppendTraceLine(const std::string& line);
const std::string& GetTraceText();

// Where reports end when no handler takes them: the error dialog answers
// true when the user asks to edit the script; the editor opens at the offset.
struct ErrorReportHost {
    bool (*showErrorDialog)(const std::string& text, int32_t offset);
    void (*openScriptEditor)(ScriptRecord* script, MessageObject* object, MessageClass* classScript, int32_t offset);
};
void SetErrorReportHost(const ErrorReportHost* host);
void SetLockErrorDialogs(bool lock);
bool GetLockErrorDialogs();
// Reports the pending error (cantunderstand, errordialog or error, then
// the dialog), empties the result and clears the error.
void ReportPendingError();

// Outermost sends: false without sending while an error is pending; a
// command that nothing handles becomes 85, left pending.
bool SendTopLevelMessage(MessageObject* object, const std::string& messageText, int16_t kind);
// The same along the object's own path only (its script, class scripts, owners).
bool SendTopLevelObjectOnlyMessage(MessageObject* object, const std::string& messageText, int16_t kind);
// The same to the class scripts of a class and its superclasses only.
bool SendTopLevelClassMessage(MessageClass* cls, const std::string& messageText, int16_t kind);
bool SendMessageText(const std::string& name, const std::string& parameters);
// While held (the application's locksystemmessages), system messages are
// not sent at all; commands and function calls still are.
void SetSystemMessagesHeld(bool held);
bool GetSystemMessagesHeld();
// Set by the message box's Return and Enter keys until the outermost
// execution ends: a find typed there goes on from the last one, while a
// fresh execution started elsewhere makes the next find start afresh.
void SetStartedFromMessageBox(bool started);
bool GetStartedFromMessageBox();
void EndTopLevelExecution();
// Called at the end of every outermost execution, after the engine's own
// reset (the application restores its per-run settings); null: none.
void SetExecutionEndHook(void (*hook)());
int32_t TopLevelNesting();

// A line typed into the message box: a command, or an expression whose
// value goes into the message box.
void ExecuteCommandLine(const std::string& line);
// A command line run by native code: 0 or the error id (not left pending).
int32_t RunCommandText(const std::string& line);

// The runtime's start-up step inside the engine's: the global command, the
// result function, the evaluator's function messages and parameter list.
void InitScriptRuntime();
// Notes where the scanner stands as an error is raised (RaiseScriptError
// calls it); nothing while the engine is not started.
void RecordScriptErrorPlace();
void ShutdownScriptRuntime();

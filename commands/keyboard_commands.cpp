/*
 * Turns the keyboard statements into special keys, resets windows and settings, and runs a text as
 * a statement. Each key command evaluates its operand, if it has one, and then goes through
 * PressSpecialKey, which reads the modifiers and delivers the key. ResetCommand tries its forms
 * one after another at the current token, while DoCommand moves the scanner to a text of its own
 * and restores the place before it reports an error in that text.
 */
#include "commands/keyboard_commands.h"

#include <cstdlib>
#include <vector>

#include "commands/key_delivery.h"
#include "platform/util/pstring.h"
#include "runtime/call.h"
#include "runtime/retained.h"
#include "script/command_table.h"
#include "script/evaluator.h"
#include "script/global_properties.h"
#include "script/message_path.h"
#include "script/reference_resolution.h"
#include "script/scanner.h"
#include "script/script_constants.h"
#include "script/script_errors.h"
#include "script/script_runtime.h"
#include "script/vocabulary.h"
#include "shell/command_handler.h"
#include "stackdb/keva.h"

namespace {

constexpr Selector kSelResetLocation = SelectorOf("ResetLocation");
constexpr Selector kSelResetPainting = SelectorOf("ResetPainting");
constexpr Selector kSelResetPrinting = SelectorOf("ResetPrinting");
constexpr Selector kSelGetSystemMenu = SelectorOf("GetSystemMenu");
constexpr Selector kSelReset = SelectorOf("Reset");

constexpr uint16_t kFirstFunctionKeyCode = 112;   // F1
constexpr int32_t kFunctionKeyCount = 24;

void PressSpecialKey(uint8_t character, uint16_t keyCode) {
    // The modifiers follow the operand in the statement, so the operand must already be evaluated;
    // the callers do this in the arguments of their call.
    uint16_t modifiers = ReadModifierKeys();
    DeliverKeyToHandlers(kSelSpecialKey, character, keyCode, modifiers);
}

// The index of the operand's text among the names, compared without regard
// to case; the error when it is none of them.
uint8_t NamedKey(const char* const (&names)[4], const uint8_t (&characters)[4], int32_t error) {
    unsigned char text[256];
    EvaluateString(text);
    for (size_t i = 0; i < 4; ++i) {
        unsigned char name[256];
        CStringToPString(names[i], name);
        // Names and characters are parallel arrays: with the arrow names, "UP" matches index 2 and
        // gives character 30.
        if (EqualPStringsByMode(text, name, 0)) return characters[i];
    }
    RaiseScriptError(error);
}

// An operation of an object, when its class has it.
void SendIfUnderstood(ObjectHandle object, Selector selector) {
    // A null object or a class without the operation is passed over silently, so such a reset does
    // nothing and raises no error.
    if (object != nullptr && _GTN_CLASSUNDERSTANDS(ClassOf(object), selector)) Send<intptr_t()>(object, selector);
}

}  // namespace

uint16_t FunctionKeyCode(int32_t n) {
    // Widened to 64 bits first, so that the absolute value of the smallest 32-bit integer does not
    // overflow. 1 and 25 both give 112, 24 gives 135, -3 counts as 3 and gives 114, and 0 gives
    // 111.
    int64_t count = std::llabs(int64_t(n));
    // The remainder takes the dividend's sign, so 0 gives the code below F1.
    return uint16_t(int64_t(kFirstFunctionKeyCode) + (count - 1) % kFunctionKeyCount);
}

// These three pass a nonzero key code, so the accelerators see them before the handlers do, unlike
// the arrow keys below with their code 0.
void ReturnKeyCommand() { PressSpecialKey(13, 36); }
void EnterKeyCommand() { PressSpecialKey(3, 76); }
void TabKeyCommand() { PressSpecialKey(9, 48); }

void ArrowKeyCommand() {
    static const char* const kNames[4] = {"left", "right", "up", "down"};
    static const uint8_t kCharacters[4] = {28, 29, 30, 31};
    PressSpecialKey(NamedKey(kNames, kCharacters, kErrDirectionExpected), 0);
}

void ExtArrowKeyCommand() {
    static const char* const kNames[4] = {"homekey", "endkey", "pageup", "pagedown"};
    static const uint8_t kCharacters[4] = {1, 4, 11, 12};
    PressSpecialKey(NamedKey(kNames, kCharacters, kErrExtArrowKeyExpected), 0);
}

void FunctionKeyCommand() { PressSpecialKey(0, FunctionKeyCode(EvaluateInteger())); }

void ResetCommand() {
    if (TheTokenState.tokenCode != kTokenWord) RaiseScriptError(kErrOperandExpected);
    // The window references are tried before the plain words, and the first one that resolves ends
    // the statement.
    Retained<> window(ResolveMessageWindowReference());
    if (!window) window.reset(ResolveToolWindowReference());
    if (!window) window.reset(ResolvePatternWindowReference());
    if (window) {
        SendIfUnderstood(window.get(), kSelResetLocation);
        return;
    }
    if (AcceptWord(kWordPaint)) {
        Retained<> application(GetApplicationObject());
        SendIfUnderstood(application.get(), kSelResetPainting);
        return;
    }
    if (AcceptWord(kWordPrinting)) {
        Retained<> application(GetApplicationObject());
        SendIfUnderstood(application.get(), kSelResetPrinting);
        return;
    }
    if (AcceptWord(kWordMenubar)) {
        Retained<> application(GetApplicationObject());
        // The menu is fetched with a direct Send, so the class has to be asked first;
        // SendIfUnderstood then covers a null menu.
        if (application && _GTN_CLASSUNDERSTANDS(ClassOf(application.get()), kSelGetSystemMenu)) {
            Retained<> menu(reinterpret_cast<ObjectHandle>(Send<intptr_t()>(application.get(), kSelGetSystemMenu)));
            SendIfUnderstood(menu.get(), kSelReset);
        }
        return;
    }
    if (AcceptWord(kWordMaxUsedId)) {
        AcceptWord(kWordOf);
        // A card is tried before a background, and only when both fail is the operand an error.
        Retained<> object(ResolveCardReference());
        if (!object) object.reset(ResolveBackgroundReference());
        if (!object) RaiseScriptError(kErrCardOrBackgroundExpected);
        _GTN_RESETMAXUSEDID(object.get());
        return;
    }
    RaiseScriptError(kErrOperandExpected);
}

void DoCommand() {
    unsigned char text[256];
    EvaluateString(text);
    // The counted text is copied without its length byte and closed with a return and a zero, so 5
    // characters become 7 bytes. The buffer is declared outside the try block so that it lives as
    // long as the scanner may be reading it.
    std::vector<unsigned char> buffer(text + 1, text + 1 + text[0]);
    buffer.push_back(kReturnChar);
    buffer.push_back(0);
    ScannerPlace place;
    try {
        StartScanning(buffer.data());
        // An empty text is a do that does nothing, not an error.
        if (TheTokenState.tokenCode == kTokenEndOfLine) return;
        if (TheTokenState.tokenCode != kTokenWord) RaiseScriptError(kErrMessageExpected);
        unsigned char word[256];
        // Copied because sending the message can change the token state, and the word is still
        // needed if nothing handles it.
        CopyPString(TheTokenState.word, word);
        // Only the first line runs.
        if (!SendScriptMessage(kSendCommand)) {
            RememberCommandWord(word);
            RaiseScriptError(kErrUnknownCommand);
        }
    } catch (const ScriptError& error) {
        // The scanner has to be back at the do statement before the error is raised again, so that
        // the new raise takes its position from there.
        place.Restore();
        // An error of the text itself is reported at the do statement; one
        // raised inside a handler keeps the place it has.
        if (LastRaiseHadPosition()) throw;
        // The first raise left a pending error; it is cleared before the same id and extra are
        // raised anew.
        ClearPendingError();
        RaiseScriptError(error.id, error.extra);
    }
}

void InstallKeyboardCommands() {
    InstallBuiltinCommandBody(kWordReturnKey, &ReturnKeyCommand);
    InstallBuiltinCommandBody(kWordEnterKey, &EnterKeyCommand);
    InstallBuiltinCommandBody(kWordTabKey, &TabKeyCommand);
    InstallBuiltinCommandBody(kWordArrowKey, &ArrowKeyCommand);
    InstallBuiltinCommandBody(kWordExtArrowKey, &ExtArrowKeyCommand);
    InstallBuiltinCommandBody(kWordFunctionKey, &FunctionKeyCommand);
    InstallBuiltinCommandBody(kWordReset, &ResetCommand);
    InstallBuiltinCommandBody(kWordDo, &DoCommand);
}

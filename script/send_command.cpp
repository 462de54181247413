/*
 * Sends a message text along a chosen object's path, or runs its first word as a built-in command.
 * SendCommand evaluates the text, settles the target and then hands the text on. Text that has to
 * be scanned here goes into a buffer of its own, with a ScannerPlace keeping the script's scanner
 * position meanwhile.
 */
#include "script/send_command.h"

#include <vector>
#include "platform/util/scope_exit.h"
#include "script/evaluator.h"
#include "script/message_path.h"
#include "script/registries.h"
#include "script/scanner.h"
#include "script/script_constants.h"
#include "script/script_errors.h"
#include "script/script_runtime.h"
#include "script/vocabulary.h"

namespace {

constexpr int32_t kMaxSendText = 255;

SendTargetResolver TheResolver = nullptr;

// The return ends the line for the scanner and the zero ends the buffer, so "beep" becomes six
// bytes.
std::vector<unsigned char> MessageBuffer(const std::string& text) {
    std::vector<unsigned char> buffer(text.begin(), text.end());
    buffer.push_back(kReturnChar);
    buffer.push_back(0);
    return buffer;
}

}  // namespace

void SetSendTargetResolver(SendTargetResolver resolver) { TheResolver = resolver; }

bool RunBuiltinText(const std::string& text) {
    // Declared before the ScannerPlace, so the buffer is destroyed after it.
    std::vector<unsigned char> buffer = MessageBuffer(text);
    ScannerPlace place;
    StartScanning(buffer.data());
    if (TheTokenState.tokenCode != kTokenWord) return false;
    CommandBody body = LookupCommand(TheTokenState.word);
    if (body == nullptr) return false;
    // Command bodies expect their own word to be consumed already.
    NextToken();
    body();
    return true;
}

void SendCommand() {
    char chars[kMaxSendText + 1];
    int32_t n = EvaluateChars(chars, kMaxSendText);
    // A negative count would turn into a huge size_t in the string below.
    if (n < 0) n = 0;
    std::string text(chars, size_t(n));
    MessageRef object;
    bool builtinOnly = false;
    if (AcceptWord(kWordTo)) {
        if (AcceptWord(kWordHypercard) || AcceptWord(kWordTarn) || AcceptWord(kWordSystem)) {
            builtinOnly = true;
        } else {
            // Adopt takes over the one reference the resolver hands out. With no resolver
            // installed the object stays null and the error follows.
            if (TheResolver != nullptr) object = MessageRef::Adopt(TheResolver());
            if (!object) RaiseScriptError(kErrObjectExpected);
        }
    } else {
        object = GetThisCard();
        if (!object) RaiseScriptError(kErrCardDoesNotExist);
    }
    if (text.find_first_not_of(" \t") == std::string::npos) RaiseScriptError(kErrMessageExpected);
    const bool previous = SwapDirectSend(true);
    // Puts the flag back on every way out, including the raised errors below.
    ScopeExit restore([previous] { SwapDirectSend(previous); });
    if (builtinOnly) {
        if (!RunBuiltinText(text)) {
            RememberCommandText(text);
            RaiseScriptError(kErrUnknownCommand);
        }
        return;
    }
    if (DeliverMessageText(object.get(), text, kSendCommand)) return;
    std::vector<unsigned char> buffer = MessageBuffer(text);
    ScannerPlace place;
    StartScanning(buffer.data());
    if (TheTokenState.tokenCode != kTokenWord) RaiseScriptError(kErrMessageExpected);
    const unsigned char* word = TheTokenState.word;
    // An undelivered system message ends quietly; any other word is an unknown command.
    if (!IsSystemMessage(word + 1, word[0])) {
        RememberCommandWord(word);
        RaiseScriptError(kErrUnknownCommand);
    }
}

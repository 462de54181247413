/*
 * Builds the text of system messages from key codes, typed characters and object classes, and
 * sends it to a given object or to this card. Typed keys reach their field through the access
 * table installed for field views; without that table nothing is sent. The message box's Return
 * and Enter take a longer way: a handler may take the key, otherwise the earlier hook, the command
 * line and the select-all callback run in that order.
 */
#include "script/key_messages.h"

#include "objects/object_messages.h"
#include "objects/property_access.h"
#include "runtime/call.h"
#include "script/message_path.h"
#include "script/object_path.h"
#include "script/script_runtime.h"

namespace {

constexpr size_t kMaxMessageBoxLine = 256;

const FieldViewAccess* TheFieldViews = nullptr;
MessageBoxKeyHook PreviousHook = nullptr;
void (*SelectAll)() = nullptr;

// Expects one of the four arrow codes: any other code answers "down".
const char* ArrowWord(int16_t keyCode) {
    switch (keyCode) {
    case kKeyLeft: return "left";
    case kKeyRight: return "right";
    case kKeyUp: return "up";
    default: return "down";
    }
}

const char* ExtArrowWord(int16_t keyCode) {
    switch (keyCode) {
    case kKeyHome: return "homekey";
    case kKeyEnd: return "endkey";
    case kKeyPageDown: return "pagedown";
    default: return "pageup";
    }
}

const char* KeyMessageName(int16_t type) {
    switch (type) {
    case kKeyMessageSpecial: return "specialkey";
    case kKeyMessagePressed: return "keypressed";
    default: return "keydown";
    }
}

}  // namespace

bool SendArrowKey(int16_t keyCode) {
    return SendToCardWindowObject(std::string("arrowkey ") + ArrowWord(keyCode), kSendSystem);
}

bool SendExtArrowKey(int16_t keyCode, ObjectHandle object) {
    std::string text = std::string("extarrowkey ") + ExtArrowWord(keyCode);
    if (object != nullptr) return SendObjectMessageText(object, text, kSendSystem);
    return SendToCardWindowObject(text, kSendSystem);
}

void SetFieldViewAccess(const FieldViewAccess* access) { TheFieldViews = access; }

// The quote and return characters go by name because a literal one would break the quoted text. An
// 'a' typed over a selection from 2 to 5 gives "a",3,5, and an insertion point at 0 gives 1,0
// after the character. The start is widened to 64 bits so that adding 1 cannot overflow.
std::string KeyMessageParameters(unsigned char character, int32_t start, int32_t end) {
    std::string text;
    if (character == '"')
        text = "quote";
    else if (character == '\r')
        text = "return";
    else
        text = std::string("\"") + char(character) + "\"";
    return text + "," + std::to_string(int64_t(start) + 1) + "," + std::to_string(end);
}

bool SendKeyMessage(ObjectHandle fieldView, unsigned char character, int16_t type) {
    if (fieldView == nullptr || TheFieldViews == nullptr || TheFieldViews->fieldOf == nullptr) return false;
    ObjectHandle field = TheFieldViews->fieldOf(fieldView);
    if (field == nullptr) return false;
    int32_t start = 0;
    int32_t end = 0;
    // Without a usable selection both ends become 0, also when the callback wrote to them before
    // failing.
    if (TheFieldViews->selection == nullptr || !TheFieldViews->selection(fieldView, &start, &end)) start = end = 0;
    bool handled = SendObjectMessageText(
        field, std::string(KeyMessageName(type)) + " " + KeyMessageParameters(character, start, end), kSendSystem);
    // Balances the retained field that fieldOf answered; it had to stay alive while its handler
    // ran.
    Release(field);
    return handled;
}

bool SendNewDeleteMessage(ObjectHandle object, bool isNew) {
    if (object == nullptr) return false;
    unsigned char message[256] = {0};
    // An object whose class yields no message text is skipped, and the answer is false.
    if (!BuildNewDeleteMessage(ClassOf(object), isNew, message, true)) return false;
    return SendObjectMessageText(object, reinterpret_cast<const char*>(message), kSendSystem);
}

void SetPreviousMessageBoxKeyHook(MessageBoxKeyHook hook) { PreviousHook = hook; }
void SetMessageBoxSelectAll(void (*selectAll)()) { SelectAll = selectAll; }

void MessageBoxEnterKey(const std::string* text, int32_t key) {
    // Set before the key message goes out, so that a handler it starts already runs with the mark.
    SetStartedFromMessageBox(true);
    if (key == kKeyReturn && SendToCardWindowObject("returnkey", kSendSystem)) return;
    if (key == kKeyEnter && SendToCardWindowObject("enterkey", kSendSystem)) return;
    // A handler's send ended the execution it began; the line is a new one.
    if (text == nullptr) {
        // Nothing runs, so no execution would end and clear the mark.
        SetStartedFromMessageBox(false);
        return;
    }
    SetStartedFromMessageBox(true);
    // The earlier hook sees the full text, while the command line gets only its first 256
    // characters.
    if (PreviousHook != nullptr) PreviousHook(text, key);
    ExecuteCommandLine(text->substr(0, kMaxMessageBoxLine));
    if (SelectAll != nullptr) SelectAll();
}

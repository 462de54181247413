// answer, ask and confirm: the operands are read from the scanner in the
// order the keywords are tested, the dialog shown, and the answer stored
// into "it" (ask also sets the result).
#include "commands/answer_commands.h"

#include <cstring>
#include <string>

#include "commands/command_values.h"
#include "platform/util/pstring.h"
#include "script/chunks.h"
#include "script/evaluator.h"
#include "script/evaluator_services.h"
#include "script/property_values.h"
#include "script/scanner.h"
#include "script/script_constants.h"
#include "script/script_runtime.h"
#include "script/script_value.h"
#include "script/vocabulary.h"
#include "stackdb/passwords.h"
#include "ui/answer_dialogs.h"
#include "ui/dialog_layer.h"
#include "ui/file_dialogs.h"

namespace {

// Description and pattern, parted by a comma; stands in when the script names no types.
constexpr const char* kAllFilesTypes = "All Files (*.*),*.*";

// An "else" ends the statement as well, so a command inside a one-line "if" stops before it.
bool AtEndOfStatement() {
    return TheTokenState.tokenCode == kTokenEndOfLine || TheTokenState.tokenCode == kTokenElse;
}
// Used where an optional clause may start: the end of the statement or the "at" of a position
// means that the clause was left out.
bool AtEndOrAt() { return AtEndOfStatement() || TokenIsWord(kWordAt); }

// One operand factor as text (at most 255 characters).
void EvaluateFactorText(unsigned char* counted) { EvaluateStringFactor(counted); }

// Counted strings hold their length in byte 0 and their text from byte 1, so at most 255 bytes
// reach "it" this way.
void StoreItCounted(const unsigned char* counted) { StoreBytesIntoIt(counted + 1, counted[0]); }
void StoreItText(const std::string& text) { StoreBytesIntoIt(text.data(), uint32_t(text.size())); }

// "[of [type] <types>]", the file dialogs' type list.
void ReadTypeList(unsigned char* types) {
    if (AcceptWord(kWordOf)) {
        AcceptWord(kWordType);
        EvaluateString(types);
    } else {
        CStringToPString(kAllFilesTypes, types);
    }
}

// On false the point keeps its old value, and the callers pass null to the dialog instead of its
// address.
bool ReadOptionalPoint(PortPoint* point) {
    if (!AcceptWord(kWordAt)) return false;
    *point = EvaluatePointRecord();
    return true;
}

void AnswerFile() {
    // The path starts with length zero, so "it" receives empty text if the dialog writes nothing
    // into it.
    unsigned char prompt[256], types[256], path[256] = {0};
    EvaluateString(prompt);
    ReadTypeList(types);
    ScriptFileDialog(path, prompt, types, false);
    StoreItCounted(path);
}

}  // namespace

void AnswerCommand() {
    if (AcceptWord(kWordFile)) {
        AnswerFile();
        return;
    }
    unsigned char prompt[256];
    EvaluateString(prompt);
    unsigned char replies[3][256];
    int count = 0;
    if (!AtEndOrAt()) {
        if (!AcceptWord(kWordWith)) RaiseScriptError(kErrReplyExpected);
        // A reply is read as one factor and not as a whole expression, which leaves a following
        // "or" or comma for the loop below to take as the separator.
        EvaluateFactorText(replies[count++]);
        // Stops after three replies, the size of the array; each further one needs its separator
        // first.
        while (count < 3 && !AtEndOrAt()) {
            if (!AcceptToken(kTokenOr) && !AcceptToken(kTokenComma)) RaiseScriptError(kErrReplyExpected);
            EvaluateFactorText(replies[count++]);
        }
    }
    PortPoint point{};
    const bool placed = ReadOptionalPoint(&point);
    // Without a "with" clause the only reply is OK. From here on count is at least 1, so count - 1
    // below is a valid index.
    if (count == 0) CStringToPString("OK", replies[count++]);
    const int chosen = ScriptAnswer(prompt, replies[0], count > 1 ? replies[1] : nullptr,
                                    count > 2 ? replies[2] : nullptr, placed ? &point : nullptr);
    // The dialog answers from 1. With two replies, 1 stores the first and 2 the second; a number
    // outside 1 to 2, such as 0, stores the last one.
    StoreItCounted(replies[chosen >= 1 && chosen <= count ? chosen - 1 : count - 1]);
}

// Password and file exclude each other, and "clear" is looked for only after "password".
void AskCommand() {
    bool password = false, clear = false, file = false;
    if (AcceptWord(kWordPassword)) {
        password = true;
        clear = AcceptWord(kWordClear);
    } else if (AcceptWord(kWordFile)) {
        file = true;
    }
    // The answer buffer works both ways: "with" fills it with the proposed text, and the dialog
    // writes what the user entered over it. The types are filled and read for the file form alone.
    unsigned char prompt[256], types[256], answer[256] = {0};
    EvaluateString(prompt);
    if (file) ReadTypeList(types);
    if (AcceptWord(kWordWith)) EvaluateString(answer);
    PortPoint point{};
    const bool placed = ReadOptionalPoint(&point);
    if (file) {
        // The point is read and not used: the file dialog places itself.
        const bool chosen = ScriptFileDialog(answer, prompt, types, true);
        if (chosen) ClearResult();
        else SetResult("cancel");
        StoreItCounted(chosen ? answer : reinterpret_cast<const unsigned char*>(""));
        return;
    }
    const bool ok = password ? ScriptAskPassword(prompt, answer, placed ? &point : nullptr)
                             : ScriptAsk(prompt, answer, placed ? &point : nullptr);
    // Cancelling overwrites "it", so no earlier answer lingers there, and the result is what tells
    // a cancel from an empty entry.
    if (!ok) {
        StoreItText("");
        SetResult("cancel");
        return;
    }
    if (password && !clear) {
        // The digest stack passwords use, so scripts can check a typed password.
        const uint32_t digest = PasswordDigest(answer, true);
        // The digest is written as a signed number: 4294967295 would be stored as "-1". A script
        // comparing digests must expect that form.
        StoreItText(std::to_string(int32_t(digest)));
    } else {
        StoreItCounted(answer);
    }
    ClearResult();
}

void ConfirmCommand() {
    unsigned char prompt[256], title[256];
    EvaluateString(prompt);
    bool titled = false;
    int mode = 0;
    // The mode numbers follow the order of kAnswers below: 0 yes, 1 no, 2 cancel.
    auto readChoice = [&mode]() {
        if (AcceptWord(kWordYes)) mode = 0;
        else if (AcceptWord(kWordNo)) mode = 1;
        else if (AcceptWord(kWordCancel)) mode = 2;
        else RaiseScriptError(kErrChoiceExpected);
    };
    if (!AtEndOrAt()) {
        if (!AcceptWord(kWordWith)) RaiseScriptError(kErrWithExpected);
        // The default may follow "with" directly or come after a title and "and": with "Disk" and
        // default no sets titled and mode 1. The title buffer is unset until then, so titled
        // decides whether it is passed on.
        if (AcceptWord(kWordDefault)) {
            readChoice();
        } else {
            EvaluateFactorText(title);
            titled = true;
            if (AcceptToken(kTokenAnd)) {
                if (!AcceptWord(kWordDefault)) RaiseScriptError(kErrDefaultExpected);
                readChoice();
            }
        }
    }
    // Leftover words are refused before the dialog appears, so the user is not asked by a
    // malformed statement.
    if (!AtEndOrAt()) RaiseScriptError(kErrEndOfLineExpected);
    PortPoint point{};
    ReadOptionalPoint(&point);   // accepted; a message box cannot be placed
    static const char* const kAnswers[] = {"yes", "no", "cancel"};
    const int answer = ScriptConfirm(prompt, titled ? title : nullptr, point, mode);
    // An answer outside 0 to 2 is stored as "cancel".
    StoreItText(kAnswers[answer >= 0 && answer <= 2 ? answer : 2]);
}

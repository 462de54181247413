/*
 * Parses and carries out the three forms of define: a run-time class, a synonym for an object
 * type, and a user property name in a stack's table. DefineCommand picks the form by the words
 * after define, and each form reads its operands from the scanner in order. Evaluated operands
 * pass through the shared ResultRegister, so they are copied out before the next one is read.
 * Syntax errors are raised, while a class that cannot be made, a synonym already in use and a
 * table that cannot grow are told in the result, which is cleared on success.
 */
#include "commands/define_command.h"

#include <cctype>
#include <cstring>
#include <string>

#include "commands/command_errors.h"
#include "parts/paint_object.h"
#include "platform/util/owned_memory.h"
#include "platform/util/pstring.h"
#include "runtime/call.h"
#include "runtime/retained.h"
#include "script/command_table.h"
#include "script/evaluator.h"
#include "script/object_path.h"
#include "script/property_references.h"
#include "script/property_values.h"
#include "script/reference_resolution.h"
#include "script/registries.h"
#include "script/scanner.h"
#include "script/script_constants.h"
#include "script/script_runtime.h"
#include "script/script_value.h"
#include "script/synonyms.h"
#include "script/vocabulary.h"
#include "stackdb/contracts/class_ids.h"
#include "stackdb/contracts/persistent_object.h"
#include "stackdb/keva.h"
#include "ui/class_icons.h"
#include "ui/runtime_classes.h"

namespace {

constexpr int32_t kErrForExpected = 149;
constexpr int32_t kErrAsExpected = 152;
constexpr int32_t kErrScriptExpected = 122;
constexpr int32_t kErrIconExpected = 193;
constexpr int32_t kErrPaintObjectExpected = 194;

constexpr CountedWord kWordDefine("define");
constexpr CountedWord kWordClass("class");
constexpr CountedWord kWordSynonym("synonym");
constexpr CountedWord kWordId("id");
constexpr CountedWord kWordAs("as");
constexpr CountedWord kWordWith("with");
constexpr CountedWord kWordScript("script");
constexpr CountedWord kWordIcon("icon");
constexpr CountedWord kWordFor("for");

// Converts a copy of the register, because DefineClass still looks at the register's kind after
// calling this. The counted buffer limits the text to 255 characters.
std::string ResultText() {
    ScriptValue copy{};
    CopyValue(&copy, &ResultRegister, false);
    unsigned char counted[256] = {};
    GetValueString(&copy, counted);
    DiscardValue(&copy);
    return std::string(reinterpret_cast<const char*>(counted + 1), counted[0]);
}

void DefineClass() {
    ClassId id = 0;
    unsigned char name[256] = {};
    if (AcceptWord(kWordId)) {
        // The trying form is used so that an operand that fails to evaluate gives the class id
        // error and not its own.
        if (TryEvaluateFactor() != 0) RaiseScriptError(kErrClassIdExpected);
        int32_t number = 0;
        // Only a value of integer kind is taken as a number. A text of four digits such as "1234"
        // goes to the other branch and stands for its four characters.
        if (ResultRegister.kind == kValueInteger && GetValueInteger(&ResultRegister, &number)) {
            id = ClassId(number);
            // The name is made of the id's four bytes, lowest first: 1684234849, which is
            // 0x64636261, gives the name "abcd".
            for (int i = 0; i < 4; ++i) name[1 + i] = uint8_t(id >> (8 * i));
            name[0] = 4;
        } else {
            const std::string text = ResultText();
            // Refuses an integer that could not be read above as well as a text that is not
            // exactly four characters long.
            if (ResultRegister.kind == kValueInteger || text.size() != 4) RaiseScriptError(kErrClassIdExpected);
            id = ClassIdOf(text);
            name[0] = 4;
            for (int i = 0; i < 4; ++i) name[1 + i] = uint8_t(text[size_t(i)]);
        }
    } else {
        EvaluateFactor();
        const std::string text = ResultText();
        if (text.empty()) RaiseScriptError(kErrClassNameExpected);
        name[0] = uint8_t(text.size());
        for (size_t i = 0; i < text.size(); ++i) name[1 + i] = uint8_t(text[i]);
        // A class defined by name gets its id from the name's hash; the class is found again under
        // this id when the icon is set.
        id = _GTN_GETHASHCODE(text.c_str());
    }
    if (!AcceptWord(kWordAs)) RaiseScriptError(kErrAsExpected);
    ClassRecord* superclass = AcceptClassName();
    if (superclass == nullptr) RaiseScriptError(kErrClassNameExpected);
    OwnedHandle script;
    bool icon = false;
    Retained<> iconPart;
    // The two clauses may come in either order, each at most once. After a script only an icon can
    // follow, and after an icon only a script, which is why a repeated clause reports the other
    // one as expected.
    while (AcceptWord(kWordWith)) {
        if (AcceptWord(kWordScript)) {
            if (script) RaiseScriptError(kErrIconExpected);
            script.reset(EvaluateHandle());
        } else if (AcceptWord(kWordIcon)) {
            if (icon) RaiseScriptError(kErrScriptExpected);
            Retained<> part(ResolvePartReference());
            // A null PaintObjectClass means there is no class to compare with, so no part can
            // pass.
            if (!part || PaintObjectClass == nullptr || !_GTN_ISCLASS(part.get(), PaintObjectClass))
                RaiseScriptError(kErrPaintObjectExpected);
            icon = true;
            // Moves the reference out of the local holder, so the paint object stays alive until
            // its picture is fetched after the class is made.
            iconPart.reset(part.take());
        } else {
            RaiseScriptError(kErrScriptExpected);
        }
    }
    const bool made = CreateRuntimeClass(name, id, superclass, icon, script.get());
    // The paint object's picture becomes the class icon, kept with the class.
    if (made && iconPart) {
        auto* pixels = reinterpret_cast<ObjectHandle>(Send<intptr_t()>(iconPart.get(), kSelGetPictPixels));
        if (pixels != nullptr) SetClassIcon(_GTN_GETCLASSPTR(id), pixels);
    }
    if (made) ClearResult();
    else SetResult("Class could not be created");
}

void DefineSynonymForm() {
    EvaluateFactor();
    std::string word = ResultText();
    if (word.empty()) RaiseScriptError(kErrClassNameExpected);
    if (word.size() > 31) RaiseScriptError(kErrNameTooLong);
    if (!AcceptWord(kWordFor)) RaiseScriptError(kErrForExpected);
    // The word class is optional here, so whether it was found does not matter.
    AcceptWord(kWordClass);
    unsigned char existing[256] = {};
    ClassRecord* cls = AcceptClassName();
    if (cls != nullptr) {
        unsigned char cname[256] = {};
        // Asks the class for its own name, so a synonym is tied to that name and not to the word
        // the script used for the class.
        SendClass<intptr_t(unsigned char*)>(cls, SelectorOf("GetClassName"), cname);
        std::memcpy(existing, cname, cname[0] + 1u);
    } else if (IsMenuWord(TheTokenState.word) || IsMenuItemWord(TheTokenState.word) ||
               IsCardWord(TheTokenState.word) || IsBackgroundWord(TheTokenState.word)) {
        // These object types are matched as words, so the word itself is kept. The copy takes the
        // count byte too: 5 bytes for "card". The tests only look at the token, hence the
        // NextToken.
        std::memcpy(existing, TheTokenState.word, TheTokenState.word[0] + 1u);
        NextToken();
    } else {
        RaiseScriptError(kErrClassNameExpected);
    }
    for (char& c : word) c = char(std::tolower(static_cast<unsigned char>(c)));
    unsigned char counted[256];
    counted[0] = uint8_t(word.size());
    std::memcpy(counted + 1, word.data(), word.size());
    // Checked after lowering the case and before anything is stored, so a word that already names
    // a type keeps its meaning.
    if (FindClassIdByName(counted, nullptr) >= 0 || IsMenuWord(counted) || IsMenuItemWord(counted) ||
        IsCardWord(counted) || IsBackgroundWord(counted)) {
        SetResult("Name in use");
        return;
    }
    DefineSynonym(counted, existing);
    ClearResult();
}

constexpr int32_t kMaxPropertyName = 31;

// The name with its blanks taken out; it must not be empty or begin with a digit.
void ReadPropertyName(unsigned char* name) {
    unsigned char given[256];
    EvaluateString(given);
    // The count byte serves as the write position: "my prop" of 7 characters ends as "myprop" with
    // a count of 6.
    name[0] = 0;
    for (int i = 1; i <= given[0]; ++i)
        if (given[i] != ' ' && given[i] != '\t') name[++name[0]] = given[i];
    if (name[0] == 0 || (name[1] >= '0' && name[1] <= '9')) RaiseScriptError(kErrPropertyExpected);
    // The limit applies to what is left without blanks, so a longer text can still pass.
    if (name[0] > kMaxPropertyName) RaiseScriptError(kErrNameTooLong);
}

// define [global] property <name> for <class> [(of | in) <stack>]: a user
// property name in the stack's table; a table that cannot grow is reported
// in the result.
void DefinePropertyForm(bool global) {
    unsigned char name[256];
    ReadPropertyName(name);
    if (!AcceptWord(kWordFor)) RaiseScriptError(kErrForExpected);
    ClassRecord* cls = AcceptClassName();
    // Each further way of naming a class is tried only while none was found, so that no second
    // word is taken from the scanner after a match.
    if (cls == nullptr && AcceptCardWord()) cls = _GTN_GETCLASSPTR(kClassIdCard);
    if (cls == nullptr && AcceptBackgroundWord()) cls = _GTN_GETCLASSPTR(kClassIdBackground);
    if (cls == nullptr) cls = ResolveClassNameOrValue();
    if (cls == nullptr) RaiseScriptError(kErrClassNameExpected);
    Retained<> stack;
    if (AcceptWord(kWordOf) || AcceptWord(kWordIn)) {
        stack = Retained<>(ResolveStackReference());
    } else {
        stack = Retained<>(GetCurrentStackObject());
    }
    BlockRecord* record = stack ? StoreRecordOf(stack.get()) : nullptr;
    // Covers both a stack that was not found and one without a store record; the table is kept in
    // that record.
    if (record == nullptr) RaiseScriptError(kErrStackNameExpected);
    // The case is folded before storing, so spellings that differ only in case make the same name.
    FoldPStringCase(name);
    if (_GTN_NAMETABLEADD(record, cls->classId, global ? 1 : 0, name, nullptr) < 0) SetResult("memory error");
    else ClearResult();
}

void DefineCommand() {
    if (AcceptWord(kWordClass)) return DefineClass();
    if (AcceptWord(kWordSynonym)) return DefineSynonymForm();
    // The word global belongs to the property form alone; before class or synonym it ends in the
    // unknown word error.
    const bool global = AcceptWord(kWordGlobal);
    if (AcceptWord(kWordProperty)) return DefinePropertyForm(global);
    RaiseScriptError(kErrUnknownCommandWord);
}

}  // namespace

void InstallDefineCommand() { InstallBuiltinCommandBody(kWordDefine, &DefineCommand); }

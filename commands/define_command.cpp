#include "commands/define_command.h"

#include <cctype>
#include <cstring>
#include <string>

#include "commands/command_errors.h"
#include "runtime/call.h"
#include "script/command_table.h"
#include "script/evaluator.h"
#include "script/property_values.h"
#include "script/registries.h"
#include "script/scanner.h"
#include "script/script_runtime.h"
#include "script/script_value.h"
#include "script/synonyms.h"
#include "script/vocabulary.h"
#include "ui/runtime_classes.h"

namespace {

constexpr int32_t kErrClassNameExpected = 147;
constexpr int32_t kErrNameTooLong = 148;
constexpr int32_t kErrForExpected = 149;
constexpr int32_t kErrAsExpected = 152;
constexpr int32_t kErrClassIdExpected = 156;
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
        if (TryEvaluateFactor() != 0) RaiseScriptError(kErrClassIdExpected);
        int32_t number = 0;
        if (ResultRegister.kind == kValueInteger && GetValueInteger(&ResultRegister, &number)) {
            id = ClassId(number);
            for (int i = 0; i < 4; ++i) name[1 + i] = uint8_t(id >> (8 * i));
            name[0] = 4;
        } else {
            const std::string text = ResultText();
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
        id = _GTN_GETHASHCODE(text.c_str());
    }
    if (!AcceptWord(kWordAs)) RaiseScriptError(kErrAsExpected);
    ClassRecord* superclass = AcceptClassName();
    if (superclass == nullptr) RaiseScriptError(kErrClassNameExpected);
    Handle script = nullptr;
    bool icon = false;
    while (AcceptWord(kWordWith)) {
        if (AcceptWord(kWordScript)) {
            if (script != nullptr) {
                FreeHandle(script);
                RaiseScriptError(kErrIconExpected);
            }
            script = EvaluateHandle();
        } else if (AcceptWord(kWordIcon)) {
            // Class icons come from paint objects, which this program does
            // not have yet.
            FreeHandle(script);
            RaiseScriptError(icon ? kErrScriptExpected : kErrPaintObjectExpected);
        } else {
            FreeHandle(script);
            RaiseScriptError(kErrScriptExpected);
        }
    }
    const bool made = CreateRuntimeClass(name, id, superclass, false, script);
    FreeHandle(script);
    if (made) ClearResult();
    else SetResult("Class could not be created");
}

void DefineSynonymForm() {
    EvaluateFactor();
    std::string word = ResultText();
    if (word.empty()) RaiseScriptError(kErrClassNameExpected);
    if (word.size() > 31) RaiseScriptError(kErrNameTooLong);
    if (!AcceptWord(kWordFor)) RaiseScriptError(kErrForExpected);
    AcceptWord(kWordClass);
    unsigned char existing[256] = {};
    ClassRecord* cls = AcceptClassName();
    if (cls != nullptr) {
        unsigned char cname[256] = {};
        SendClass<intptr_t(unsigned char*)>(cls, SelectorOf("GetClassName"), cname);
        std::memcpy(existing, cname, cname[0] + 1u);
    } else if (IsMenuWord(TheTokenState.word) || IsMenuItemWord(TheTokenState.word) || AcceptCardWord()) {
        std::memcpy(existing, TheTokenState.word, TheTokenState.word[0] + 1u);
        NextToken();
    } else {
        RaiseScriptError(kErrClassNameExpected);
    }
    for (char& c : word) c = char(std::tolower(static_cast<unsigned char>(c)));
    unsigned char counted[256];
    counted[0] = uint8_t(word.size());
    std::memcpy(counted + 1, word.data(), word.size());
    if (FindClassIdByName(counted, nullptr) >= 0 || IsMenuWord(counted) || IsMenuItemWord(counted)) {
        SetResult("Name in use");
        return;
    }
    DefineSynonym(counted, existing);
    ClearResult();
}

void DefineCommand() {
    if (AcceptWord(kWordClass)) return DefineClass();
    if (AcceptWord(kWordSynonym)) return DefineSynonymForm();
    RaiseScriptError(kErrUnknownCommandWord);
}

}  // namespace

void InstallDefineCommand() { InstallBuiltinCommandBody(kWordDefine, &DefineCommand); }

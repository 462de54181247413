/*
 * Implements script functions that report on the program and its surroundings: target, screen,
 * disk, found text, variables, stacks, profiles, selection and clicks. The evaluator calls a
 * routine with a modifier (-1 for none) and the form of the call; the routine reads its operands
 * from the scanner and leaves its value in ResultRegister. What depends on the running shell is
 * asked of an EnvironmentHost, whose entries may be missing; each use then falls back to an empty
 * value, zero or the script runtime's own state. Most things that cannot be found give an empty
 * value, and wrong syntax raises an error. InstallEnvironmentFunctions registers the names.
 */
#include "commands/environment_functions.h"

#include "commands/card_history.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "objects/component_base.h"
#include "objects/dictionary.h"
#include "objects/persistent_operations.h"
#include "objects/property_access.h"
#include "platform/sys/profile.h"
#include "platform/util/files.h"
#include "platform/util/pstring.h"
#include "platform/util/system_info.h"
#include "platform/win/win.h"
#include "runtime/call.h"
#include "runtime/retained.h"
#include "script/builtin_functions.h"
#include "script/evaluator.h"
#include "script/evaluator_services.h"
#include "script/library_stacks.h"
#include "script/message_path.h"
#include "script/reference_resolution.h"
#include "script/registries.h"
#include "script/scanner.h"
#include "script/tool_names.h"
#include "script/script_constants.h"
#include "script/script_errors.h"
#include "script/script_runtime.h"
#include "script/variables.h"
#include "script/vocabulary.h"
#include "shell/component_view.h"
#include "shell/views.h"
#include "stackdb/contracts/persistent_object.h"
#include "stackdb/keva.h"

namespace {

// Only the pointer is kept, so the table given to SetEnvironmentHost must live as long as these
// functions can be called.
const EnvironmentHost* Host = nullptr;

// Tells whether a host entry can be called. A missing host and an empty entry count alike, so
// callers need this one test before using Host.
template <class Entry>
bool Has(Entry EnvironmentHost::*entry) {
    return Host != nullptr && Host->*entry != nullptr;
}

// What the string table holds for the version.
constexpr char kVersionText[] = "3.06.5";
constexpr char kLongVersionText[] = "03060580";
// The largest value of a signed 32-bit integer, which is what scripts get numbers in.
constexpr uint32_t kLargestInteger = 2147483647;

// The view operations that describe a selection: (out counted text) -> nonzero when written.
using DescriptionMethod = intptr_t(unsigned char* counted);
// A part's click or selected content: (out value) -> 0 or an error number.
using ContentMethod = intptr_t(ScriptValue* value);

void SetText(const std::string& text) {
    SetValueBytes(&ResultRegister, text.data(), uint32_t(text.size()), true);
}
void SetEmpty() { SetValueEmpty(&ResultRegister, true); }

// The first byte is the length and the characters follow it without a closing zero, so the length
// has to be passed on.
std::string FromCounted(const unsigned char* counted) {
    return std::string(reinterpret_cast<const char*>(counted + 1), counted[0]);
}

// An object's long name: with or without its owners, in name form 0, 1 or 2.
std::string LongNameOf(ObjectHandle object, bool owners, int16_t form) {
    // A null object or one whose class has no long name gives an empty text, so callers can pass
    // what they found without a test.
    if (object == nullptr || !_GTN_CLASSUNDERSTANDS(ClassOf(object), kSelGetLongName)) return {};
    unsigned char name[256] = {0};
    Send<GetLongNameMethod>(object, kSelGetLongName, uint8_t(owners ? 1 : 0), form, name);
    return FromCounted(name);
}

// Returns the view's own pointer to its model and adds no reference. It holds only while the view
// lives, so a caller that needs it longer must share it.
ObjectHandle ModelOf(ObjectHandle view) {
    return view != nullptr && _GTN_ISCLASS(view, ViewClass) ? AsView(view)->model : nullptr;
}

// A description a view or part gives (chunk or line), then " of " and the
// long name of the object; empty when there is none.
std::string DescriptionOf(ObjectHandle describer, Selector selector, ObjectHandle named) {
    if (describer == nullptr || named == nullptr || !_GTN_CLASSUNDERSTANDS(ClassOf(describer), selector)) return {};
    unsigned char text[256] = {0};
    // Either a zero answer or an empty text means there is nothing to describe; without this test
    // the value would begin with " of ".
    if (Send<DescriptionMethod>(describer, selector, text) == 0 || text[0] == 0) return {};
    return FromCounted(text) + " of " + LongNameOf(named, false, 2);
}

// The callers put the answer into a Retained, which gives up a reference at the end, so the host
// must hand over a reference with it.
ObjectHandle ClickSelection() { return Has(&EnvironmentHost::clickCardSelection) ? Host->clickCardSelection() : nullptr; }
ObjectHandle ClickObject() { return Has(&EnvironmentHost::clickObject) ? Host->clickObject() : nullptr; }

// ---- Simple reporters -------------------------------------------------------------

void Fn_target(int16_t modifier, int16_t) {
    RejectModifier(modifier);
    MessageObject* target = GetTarget();
    if (target == nullptr) return SetEmpty();
    ObjectHandle object = target->Object();
    // A target may have no object behind it; it is then asked for its own long name.
    SetText(object != nullptr ? LongNameOf(object, false, 1) : target->LongName());
}

void Fn_screenrect(int16_t modifier, int16_t) {
    RejectModifier(modifier);
    // The fields run top, left, bottom, right, so the height comes before the width: a screen of
    // 1920 by 1080 gives 0, 0, 1080, 1920.
    PortRect rect{0, 0, int16_t(win::GetSystemMetrics(win::SM_CYSCREEN)),
                  int16_t(win::GetSystemMetrics(win::SM_CXSCREEN))};
    unsigned char text[256];
    RectToText(text, rect);
    SetValueText(&ResultRegister, text, true);
}

// A drive larger than the integers reach reports the largest integer.
void Fn_diskspace(int16_t modifier, int16_t) {
    RejectModifier(modifier);
    // The comparison is unsigned. An answer of 3,000,000,000 becomes 2147483647, where a plain
    // conversion would give a negative number.
    SetValueInteger(&ResultRegister, int32_t(std::min<uint32_t>(_GTN_GETDISKFREE(-1), kLargestInteger)), true);
}

void Fn_tool(int16_t, int16_t) {
    unsigned char name[256] = {0};
    CurrentToolName(name);
    SetText(FromCounted(name) + " tool");
}

void Fn_debuginfo(int16_t, int16_t) {
    // Outside a pending error the trace is not reported, and the value is empty.
    if (!HasPendingError()) return SetEmpty();
    SetText(GetTraceText());
}

void Fn_sound(int16_t, int16_t) {
    unsigned char name[256] = {0};
    GetCurrentSoundName(name);
    SetText(FromCounted(name));
}

// Shared by selectedloc, stacks and windows, which scripts can call but which have no value here.
// It reads no operand.
void Fn_empty(int16_t, int16_t) { SetEmpty(); }

// Collects what the last find left. When the host has the entry, its answer is used as a whole and
// not mixed with the runtime's own texts.
FoundState Found() {
    FoundState state;
    if (Has(&EnvironmentHost::foundState)) {
        Host->foundState(&state);
    } else {
        state.text = FoundText();
        state.chunk = FoundChunk();
        state.field = FoundField();
        state.line = FoundLine();
    }
    return state;
}
void Fn_foundtext(int16_t modifier, int16_t) {
    RejectModifier(modifier);
    SetText(Found().text);
}
void Fn_foundchunk(int16_t modifier, int16_t) {
    RejectModifier(modifier);
    SetText(Found().chunk);
}
void Fn_foundfield(int16_t modifier, int16_t) {
    RejectModifier(modifier);
    SetText(Found().field);
}
void Fn_foundline(int16_t modifier, int16_t) {
    FoundState state = Found();
    // Tested first, because the long form would otherwise return " of " and a field for a find
    // that left nothing.
    if (state.line.empty()) return SetEmpty();
    if (modifier != -1 && (IsShortModifier(modifier) || IsAbbreviatedModifier(modifier))) return SetText(state.line);
    SetText(state.line + " of " + state.field);
}

// "the version of <stack>": the caller has taken the of already; a stack
// reference that follows names a stack, which keeps no version of its own.
void Fn_version(int16_t modifier, int16_t form) {
    // A second of after the one the caller took makes the stack compulsory. In the factor form
    // without it a stack is only tried for, and when none follows the program's version is the
    // answer.
    bool of = AcceptWord(kWordOf);
    if (of || form == kFunctionFormFactor) {
        Retained<> stack(ResolveStackReference());
        if (stack.get() != nullptr) return SetEmpty();
        if (of) RaiseScriptError(kErrStackDoesNotExist);
    }
    if (modifier == -1 || IsShortModifier(modifier) || IsAbbreviatedModifier(modifier)) return SetText(kVersionText);
    if (IsLongModifier(modifier)) return SetText(kLongVersionText);
    RaiseScriptError(kErrUnknownModifier);
}

void Fn_platform(int16_t modifier, int16_t) {
    unsigned char first[256] = {0}, second[256] = {0}, detail[256] = {0};
    GetPlatformNames(first, second);
    if (modifier == -1) return SetText(FromCounted(first));
    if (IsLongModifier(modifier)) {
        GetPlatformDetail(detail);
        return SetText(FromCounted(first) + "," + FromCounted(second) + "," + FromCounted(detail));
    }
    // The short form is the first three characters of the plain name, or the whole name when it is
    // shorter.
    if (IsShortModifier(modifier)) return SetText(FromCounted(first).substr(0, 3));
    RaiseScriptError(kErrUnknownModifier);
}

void Fn_fileisopen(int16_t modifier, int16_t) {
    RejectModifier(modifier);
    unsigned char name[256];
    EvaluateString(name);
    SetValueBoolean(&ResultRegister, FindOpenFile(name) != kNoFileRef, true);
}

void Fn_variables(int16_t modifier, int16_t) {
    bool global = false;
    if (modifier != -1) {
        // The modifier chooses the table: global for the globals, local or none for the locals.
        // Other modifiers are errors.
        if (modifier == GlobalModifierId())
            global = true;
        else if (modifier != LocalModifierId())
            RaiseScriptError(kErrUnknownModifier);
    }
    ScriptContext* context = GetVariablesContext();
    Variable* table = context == nullptr ? nullptr : global ? context->globals : context->locals;
    std::string names;
    if (void* dictionary = VariableNames(table); dictionary != nullptr) {
        int32_t count = DictUsedItems(dictionary);
        for (int32_t i = 0; i < count; ++i) {
            unsigned char name[256] = {0};
            if (DictGetNthItem(dictionary, int16_t(i), name) < 0) continue;
            // The comma goes in before a name and only after an earlier one, so a skipped entry
            // leaves no empty item in the list.
            if (!names.empty()) names += ',';
            names += FromCounted(name);
        }
    }
    SetText(names);
}

void Fn_libraries(int16_t modifier, int16_t) {
    RejectModifier(modifier);
    std::string text;
    for (int32_t i = 0, n = CountLibraryStacks(); i < n; ++i) {
        Retained<> stack(GetLibraryStack(i));
        // A library entry that yields no stack is left out, and no blank line stands in its place.
        if (stack.get() == nullptr) continue;
        if (!text.empty()) text += '\r';
        text += LongNameOf(stack.get(), true, 0);
    }
    SetText(text);
}

// The separator stands between the lines only: "File" and "Edit" joined with a return have no
// return at the end, unlike the names gotobacklist gives.
std::string JoinLines(const std::vector<std::string>& lines, char separator) {
    std::string text;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) text += separator;
        text += lines[i];
    }
    return text;
}

void Fn_menus(int16_t, int16_t) {
    SetText(Has(&EnvironmentHost::menuNames) ? JoinLines(Host->menuNames(), '\r') : std::string());
}

void Fn_gotobacklist(int16_t, int16_t form) {
    unsigned char separator = kReturnChar;
    // A separator can be given only inside parentheses. Of its text the first character counts, so
    // (", ") separates by a comma alone.
    if (form == kFunctionFormParenthesised && TheTokenState.tokenCode != kTokenCloseParen) {
        separator = EvaluateFirstChar();
    }
    std::string text;
    const std::vector<std::string> names =
        Has(&EnvironmentHost::historyCardNames) ? Host->historyCardNames() : HistoryCardNames();
    // Every name is followed by the separator, the last one too, so two cards A and B with a comma
    // give "A,B,".
    for (const std::string& name : names) text += name + char(separator);
    SetText(text);
}

void Fn_definedproperties(int16_t, int16_t) {
    Retained<> stack(ResolveStackReference());
    if (stack.get() == nullptr) RaiseScriptError(kErrStackNameExpected);
    // Zero means that no class was named and lets properties of all classes through the filter
    // below.
    uint32_t classId = 0;
    if (AcceptToken(kTokenComma)) {
        if (TheTokenState.tokenCode != kTokenWord) RaiseScriptError(kErrClassNameExpected);
        ClassRecord* named = AcceptClassName();
        if (named == nullptr) RaiseScriptError(kErrSyntaxError);
        classId = named->classId;
    }
    BlockRecord* record = StoreRecordOf(stack.get());
    std::string names;
    // A stack without a store record counts as an empty table, so the value is empty and no error
    // is raised.
    for (uint32_t i = 0, n = record != nullptr ? _GTN_NAMETABLECOUNT(record, 0) : 0; i < n; ++i) {
        unsigned char name[256] = {0};
        uint32_t entryClass = 0;
        if (_GTN_NAMETABLEGETENTRY(record, i, name, &entryClass, nullptr, nullptr) == 0xFFFF) continue;
        if (classId != 0 && entryClass != classId) continue;
        if (!names.empty()) names += ',';
        names += FromCounted(name);
    }
    SetText(names);
}

void Fn_synonym(int16_t, int16_t) {
    unsigned char word[256] = {0};
    ClassRecord* named = nullptr;
    int32_t typeValue = 0;
    // The bare word is looked up before it is evaluated, so that a type word is taken as written
    // and not as the name of a variable. A word that is neither a class nor an object type is
    // evaluated, and its text is looked up in the same way.
    if (TheTokenState.tokenCode == kTokenWord && (FindClassIdByName(TheTokenState.word, &named) >= 0 ||
                                                  LookupObjectTypeName(TheTokenState.word, &typeValue))) {
        CopyPString(TheTokenState.word, word);
        NextToken();
    } else {
        EvaluateString(word);
        // Cleared so that a class found for the evaluated text cannot be confused with anything
        // from the first lookup.
        named = nullptr;
        if (FindClassIdByName(word, &named) < 0 && !LookupObjectTypeName(word, &typeValue))
            RaiseScriptError(kErrClassNameExpected);
    }
    // A class answers with its own name, whatever word led to it. An object type that is no class,
    // or a class with an empty name, gives back the word that was asked for.
    if (named != nullptr) {
        unsigned char name[256] = {0};
        SendClass<ClassTextMethod>(named, kSelGetClassName, name);
        if (name[0] != 0) return SetValueText(&ResultRegister, name, true);
    }
    SetValueText(&ResultRegister, word, true);
}

// Without a name the variable is looked for by an empty name, which no
// environment holds.
void Fn_envvar(int16_t, int16_t form) {
    char name[256] = {0};
    if (form == kFunctionFormParenthesised && TheTokenState.tokenCode != kTokenCloseParen) EvaluateCString(name, 255);
    const char* value = name[0] != 0 ? std::getenv(name) : nullptr;
    // A variable that is not set and a missing name both give an empty value, not an error.
    if (value == nullptr) return SetEmpty();
    SetText(value);
}

// A section (and an optional key) at the scanner, then the profile's answer.
void ReadProfileFunction(const char* file) {
    unsigned char section[256], key[256];
    EvaluateString(section);
    // Without a key the profile call gets a null key, which asks Windows for the names of all keys
    // in the section. An empty key text would be a different question, hence the separate flag.
    bool hasKey = AcceptToken(kTokenComma);
    if (hasKey) EvaluateString(key);
    std::string sectionText = FromCounted(section), keyText = hasKey ? FromCounted(key) : std::string();
    // The size of the buffer is the limit of the answer; Windows cuts off what does not fit.
    std::vector<char> buffer(32768);
    int length = file != nullptr
                     ? win::GetPrivateProfileString(sectionText.c_str(), hasKey ? keyText.c_str() : nullptr, "",
                                               buffer.data(), int(buffer.size()), file)
                     : win::GetProfileString(sectionText.c_str(), hasKey ? keyText.c_str() : nullptr, "", buffer.data(),
                                        int(buffer.size()));
    if (length <= 0) return SetEmpty();
    // Closing separators are dropped as well: "a", zero, "b", zero with length 4 becomes "a",
    // return, "b" with length 3.
    if (!hasKey) {
        // The list of keys comes zero-separated; scripts see one per line.
        std::replace(buffer.begin(), buffer.begin() + length, '\0', char(kReturnChar));
        while (length > 0 && buffer[size_t(length - 1)] == char(kReturnChar)) --length;
    }
    SetValueBytes(&ResultRegister, buffer.data(), uint32_t(length), true);
}

void Fn_readinifile(int16_t, int16_t) {
    unsigned char file[256];
    EvaluateString(file);
    if (!AcceptToken(kTokenComma)) RaiseScriptError(kErrMissingParameter);
    // Copied out of the counted form first, since the profile call needs a path that ends with a
    // zero byte.
    std::string path = FromCounted(file);
    ReadProfileFunction(path.c_str());
}

void Fn_readprofile(int16_t, int16_t) { ReadProfileFunction(nullptr); }

void Fn_getfilename(int16_t, int16_t) {
    char prompt[256] = {0}, filters[256] = {0};
    // Both the prompt and the filters are optional. The end of the line is tested too, because the
    // function can be called without parentheses.
    if (TheTokenState.tokenCode != kTokenCloseParen && TheTokenState.tokenCode != kTokenEndOfLine) {
        EvaluateCString(prompt, 255);
        if (AcceptToken(kTokenComma)) EvaluateCString(filters, 255);
    }
    std::string path;
    // A missing host and a choice that was not made look the same to the script: an empty value.
    if (!Has(&EnvironmentHost::chooseFile) || !Host->chooseFile(prompt, filters, &path)) return SetEmpty();
    SetText(path);
}

void Fn_exists(int16_t, int16_t) {
    const ObjectServices* objects = GetObjectServices();
    // The service gets no arguments, and no operand is read here. Without the service the answer
    // is false.
    bool exists = objects != nullptr && objects->objectExists != nullptr && objects->objectExists();
    SetValueBoolean(&ResultRegister, exists, true);
}

// A point: a value that is one ("h,v"), else two numbers separated by a comma.
PortPoint ReadPointOperand() {
    // The trying form turns a failed evaluation into the point error.
    if (TryEvaluateExpression() != 0) RaiseScriptError(kErrPointExpected);
    // The point is read from a copy, so the register still holds the first value when it must be
    // taken as a plain number below.
    ScriptValue copy{kValueNone, {}, nullptr};
    CopyValue(&copy, &ResultRegister, false);
    PortPoint point{};
    bool whole = GetValuePoint(&copy, &point);
    DiscardValue(&copy);
    if (whole) return point;
    int32_t h = 0, v = 0;
    // Not a point by itself, so a comma has to follow the first number. For 10,20 the first
    // evaluation gives h = 10, the comma is passed over, and the second gives v = 20.
    if (TheTokenState.tokenCode != kTokenComma || !GetValueInteger(&ResultRegister, &h))
        RaiseScriptError(kErrPointExpected);
    NextToken();
    if (TryEvaluateInteger(&v) != 0) RaiseScriptError(kErrPointExpected);
    // The point's fields run vertical first, the reverse of the order in which scripts write them.
    return PortPoint{int16_t(v), int16_t(h)};
}

void Fn_pointinrect(int16_t, int16_t) {
    PortPoint point = ReadPointOperand();
    ExpectToken(kTokenComma, kErrMissingParameter);
    PortRect rect = EvaluateRect();
    // Left and top belong to the rectangle, right and bottom do not. With left 10 and right 20, a
    // horizontal 10 is inside and 20 is outside.
    bool inside = point.h >= rect.left && point.h < rect.right && point.v >= rect.top && point.v < rect.bottom;
    SetValueBoolean(&ResultRegister, inside, true);
}

void Fn_popupmenuselect(int16_t modifier, int16_t) {
    RejectModifier(modifier);
    PortPoint point = ReadPointOperand();
    ExpectToken(kTokenComma, kErrMissingParameter);
    EvaluateExpression();
    std::string items;
    if (ValueToText(&ResultRegister)) {
        uint32_t n = 0;
        const unsigned char* chars = ValueChars(&ResultRegister, &n);
        if (chars != nullptr) items.assign(reinterpret_cast<const char*>(chars), n);
    }
    ExpectToken(kTokenComma, kErrMissingParameter);
    int32_t hilite = EvaluateInteger();
    PortRect within{};
    bool hasRect = AcceptToken(kTokenComma);
    if (hasRect) within = EvaluateRect();
    // Tested only after all operands are read, so the scanner stands behind them even when no menu
    // can be shown.
    if (items.empty() || !Has(&EnvironmentHost::popUpTextMenu)) {
        SetValueInteger(&ResultRegister, 0, true);
        return;
    }
    // Items may be separated by semicolons or returns; the host gets returns only, so "Cut;Copy"
    // arrives as two lines.
    std::replace(items.begin(), items.end(), ';', char(kReturnChar));
    // Scripts count items from 1 and the host from 0. A hilite of 2 is passed as 1, a chosen 0
    // comes back as 1, and a negative answer, for no choice, as 0.
    int32_t chosen = Host->popUpTextMenu(items, point, hasRect ? &within : nullptr, hilite - 1);
    SetValueInteger(&ResultRegister, chosen < 0 ? 0 : chosen + 1, true);
}

// ---- Selection and click -----------------------------------------------------------------

void Fn_selectedtext(int16_t modifier, int16_t) {
    RejectModifier(modifier);
    int16_t kind = 0;
    Retained<> object;
    if (TheTokenState.tokenCode != kTokenCloseParen && TheTokenState.tokenCode != kTokenEndOfLine) {
        object.reset(ResolveContainerObject(&kind));
        // The message box is a container without an object, so it is refused here and does not
        // fall through to the current selection.
        if (object.get() == nullptr && kind == kContainerMessageBox) RaiseScriptError(kErrObjectReferenceExpected);
    }
    if (object.get() == nullptr) {
        Retained<> selection(ClickSelection());
        // The model is shared, so it has a reference of its own when the selection's view is given
        // up at the end of this block.
        object = Retained<>::Share(ModelOf(selection.get()));
    }
    if (object.get() == nullptr || !_GTN_CLASSUNDERSTANDS(ClassOf(object.get()), kSelGetSelectedData))
        return SetEmpty();
    ScriptValue content{kValueNone, {}, nullptr};
    intptr_t error = Send<ContentMethod>(object.get(), kSelGetSelectedData, &content);
    // Having nothing selected is an ordinary state and gives an empty value; other errors are
    // raised. The value is discarded on both ways out, before the raise leaves the function.
    if (error == kErrNoSelectedData) {
        DiscardValue(&content);
        return SetEmpty();
    }
    if (error != 0) {
        DiscardValue(&content);
        RaiseScriptError(int32_t(error));
    }
    MoveValue(&ResultRegister, &content, true);
}

void Fn_selectedchunk(int16_t modifier, int16_t) {
    RejectModifier(modifier);
    Retained<> view(ClickSelection());
    // The view describes the selection, but the text names the model, which is the object scripts
    // know. A missing view gives an empty text.
    SetText(DescriptionOf(view.get(), kSelGetSelectedChunkDesc, ModelOf(view.get())));
}

void Fn_selectedline(int16_t modifier, int16_t) {
    RejectModifier(modifier);
    Retained<> view;
    if (TheTokenState.tokenCode != kTokenCloseParen && TheTokenState.tokenCode != kTokenEndOfLine) {
        ObjectHandle part = nullptr;
        // The operand is only tried for. When it names no part, or the part has no view, the
        // current selection is used.
        if (TryResolvePart(&part) == 0 && part != nullptr) {
            view.reset(reinterpret_cast<ObjectHandle>(Send<AViewMethod>(part, kSelGetAView, uint8_t(0))));
            // TryResolvePart handed over a reference, which is given back once the view has been
            // fetched.
            Release(part);
        }
    }
    if (view.get() == nullptr) view.reset(ClickSelection());
    SetText(DescriptionOf(view.get(), kSelGetSelectedLineDesc, ModelOf(view.get())));
}

void Fn_selectedobject(int16_t modifier, int16_t) {
    RejectModifier(modifier);
    Retained<> view(ClickSelection());
    SetText(LongNameOf(ModelOf(view.get()), false, 2));
}

void Fn_selected(int16_t modifier, int16_t form) {
    if (form == kFunctionFormParenthesised) RaiseScriptError(kErrSyntaxError);
    // Handles the two-word spelling: one of object, obj or part must follow, and the value is then
    // that of selectedobject.
    if (!AcceptWord(kWordObject) && !AcceptWord(kWordObj) && !AcceptWord(kWordPart)) RaiseScriptError(kErrSyntaxError);
    Fn_selectedobject(modifier, form);
}

void Fn_clicktext(int16_t modifier, int16_t) {
    RejectModifier(modifier);
    Retained<> clicked(ClickObject());
    if (clicked.get() == nullptr || !_GTN_CLASSUNDERSTANDS(ClassOf(clicked.get()), kSelGetClickData))
        return SetEmpty();
    ScriptValue content{kValueNone, {}, nullptr};
    // Unlike selectedtext, every error gives an empty value, and so does a call that succeeds but
    // leaves the value unset.
    if (Send<ContentMethod>(clicked.get(), kSelGetClickData, &content) != 0 || content.kind == kValueNone) {
        DiscardValue(&content);
        return SetEmpty();
    }
    MoveValue(&ResultRegister, &content, true);
}

void Fn_clickchunk(int16_t modifier, int16_t) {
    RejectModifier(modifier);
    Retained<> clicked(ClickObject());
    // The clicked object both describes the click and is named in the text, so no model is looked
    // up.
    SetText(DescriptionOf(clicked.get(), kSelGetClickChunkDesc, clicked.get()));
}

void Fn_clickline(int16_t modifier, int16_t) {
    RejectModifier(modifier);
    Retained<> clicked(ClickObject());
    // Only components are asked for a click line. The class pointer may still be null, and it must
    // be tested before the comparison.
    if (clicked.get() == nullptr || ComponentBaseClass == nullptr || !_GTN_ISCLASS(clicked.get(), ComponentBaseClass))
        return SetEmpty();
    SetText(DescriptionOf(clicked.get(), kSelGetClickLineDesc, clicked.get()));
}

void Fn_selectedbutton(int16_t modifier, int16_t) {
    RejectModifier(modifier);
    bool background = false;
    // The word card is accepted but not needed, since a family is looked for on the card unless
    // background is said.
    if (AcceptBackgroundWord()) background = true;
    else AcceptCardWord();
    if (!AcceptWord(kWordFamily)) RaiseScriptError(kErrFamilyExpected);
    int32_t family = EvaluateInteger();
    bool familyExists = false;
    std::string name;
    if (!Has(&EnvironmentHost::selectedButton) ||
        !Host->selectedButton(background, uint8_t(family & 0xff), &familyExists, &name))
        return SetEmpty();
    // An existing family without a selected button gives whatever name the host left, normally
    // none; a family that does not exist is an error.
    if (!familyExists) RaiseScriptError(kErrNoSuchFamily);
    SetText(name);
}

}  // namespace

// Replaces the table for all functions at once; null takes the host away and brings back the
// fallbacks.
void SetEnvironmentHost(const EnvironmentHost* host) { Host = host; }

void InstallEnvironmentFunctions() {
    static const struct {
        const char* name;
        BuiltinFunction routine;
    } kRows[] = {
        {"target", &Fn_target},
        {"screenrect", &Fn_screenrect},
        {"diskspace", &Fn_diskspace},
        {"tool", &Fn_tool},
        {"debuginfo", &Fn_debuginfo},
        {"sound", &Fn_sound},
        {"selectedloc", &Fn_empty},
        {"stacks", &Fn_empty},
        {"windows", &Fn_empty},
        {"foundtext", &Fn_foundtext},
        {"foundchunk", &Fn_foundchunk},
        {"foundfield", &Fn_foundfield},
        {"foundline", &Fn_foundline},
        {"version", &Fn_version},
        {"platform", &Fn_platform},
        {"fileisopen", &Fn_fileisopen},
        {"variables", &Fn_variables},
        {"libraries", &Fn_libraries},
        {"stacksinuse", &Fn_libraries},
        {"menus", &Fn_menus},
        {"gotobacklist", &Fn_gotobacklist},
        {"definedproperties", &Fn_definedproperties},
        {"synonym", &Fn_synonym},
        {"envvar", &Fn_envvar},
        {"readinifile", &Fn_readinifile},
        {"readprofile", &Fn_readprofile},
        {"getfilename", &Fn_getfilename},
        {"exists", &Fn_exists},
        {"pointinrect", &Fn_pointinrect},
        {"popupmenuselect", &Fn_popupmenuselect},
        {"selectedtext", &Fn_selectedtext},
        {"selectedchunk", &Fn_selectedchunk},
        {"selectedline", &Fn_selectedline},
        {"selectedfield", &Fn_selectedobject},
        {"selectedobject", &Fn_selectedobject},
        {"selected", &Fn_selected},
        {"clicktext", &Fn_clicktext},
        {"clickchunk", &Fn_clickchunk},
        {"clickline", &Fn_clickline},
        {"selectedbutton", &Fn_selectedbutton},
    };
    // Several names may share a routine: stacksinuse answers like libraries, and selectedfield
    // like selectedobject. A new function needs a row in the table and no other change here.
    for (const auto& row : kRows) {
        unsigned char name[256];
        CStringToPString(row.name, name);
        InstallBuiltinFunction(name, row.routine);
    }
}

// Common property tokens, the typed accessors, the common properties of
// every object, and reference texts and message names.
#include "objects/property_access.h"

#include <cstring>
#include <string>
#include <vector>

#include "platform/util/counted_text.h"
#include "stackdb/contracts/class_ids.h"
#include "objects/dictionary.h"
#include "objects/persistent_operations.h"
#include "objects/property_errors.h"
#include "platform/util/pstring.h"
#include "script/property_values.h"

namespace {

// Property words are turned into ids once, and requests are then matched by comparing ids.
// InitCommonPropertyTokens must run first, because every common property is recognised through the
// id arrays it fills. The accessors share one contract: they return false for a foreign property
// so that callers can chain them, and otherwise check modifier and chunk, move the value between
// ResultRegister and an object message, and return true. Table helpers translate between words and
// numbers for enumerations and flag sets. The last part builds texts that name an object or a
// message, as counted strings or as message bytes.
const char* const kCommonWords[kCommonTokenCount] = {
    "backcolor", "botright", "bottom", "bottomleft", "bottomright", "forecolor", "height",
    "helptext", "highlight", "highlite", "hilight", "hilite", "id", "label", "layer", "left",
    "loc", "location", "name", "number", "partnumber", "rect", "rectangle", "right",
    "textalign", "textcolor", "textfont", "textheight", "textsize", "textstyle", "top",
    "topleft", "topright", "visible", "width",
};
const char* const kModifierWords[kModifierTokenCount] = {"abbr", "abbrev", "abbreviated", "short", "long"};

// Indexed by CommonToken and filled by position from kCommonWords, so the enumeration and the word
// list must keep the same order. The same holds for g_modifiers and kModifierWords.
int16_t g_ids[kCommonTokenCount];
int16_t g_modifiers[kModifierTokenCount];
// Owned here and lent out by GetCommonPropertyIds; FreeCommonPropertyTokens ends its life.
Handle g_commonIds = nullptr;

// The words are first converted to counted strings, because that is the form the registry takes.
// The local arrays are sized by kCommonTokenCount, so count must not exceed it.
void Intern(const char* const* words, int count, int16_t* out, int16_t kind) {
    unsigned char names[kCommonTokenCount][256];
    const unsigned char* pointers[kCommonTokenCount];
    uint16_t ids[kCommonTokenCount];
    for (int i = 0; i < count; ++i) {
        CStringToPString(words[i], names[i]);
        pointers[i] = names[i];
    }
    InternPropertyNames(pointers, ids, count, kind);
    for (int i = 0; i < count; ++i) out[i] = int16_t(ids[i]);
}

// The test for a negative id keeps it from matching a token whose stored id is negative.
bool IsToken(int16_t id, CommonToken t) { return id >= 0 && id == g_ids[t]; }

ClassRecord* ClassById(ClassId id) { return _GTN_GETCLASSPTR(id); }
bool IsInstanceOf(ObjectHandle object, ClassId id) {
    // A class that can't be found makes the answer false, so callers need not check for its
    // presence.
    ClassRecord* c = ClassById(id);
    return c != nullptr && _GTN_ISCLASS(object, c);
}

PortRect RectOf(ObjectHandle object) {
    // Starts as zeros, so an object that does not fill in the rectangle yields an empty one.
    PortRect r{0, 0, 0, 0};
    Send<InfoGetRectMethod>(object, kSelGetRectangle, &r);
    return r;
}
void ApplyRect(ObjectHandle object, const PortRect& r) {
    Send<InfoSetRectMethod>(object, kSelSetRectangle, &r);
}

// A card part whose owner holds a canvas: its part numbers count the canvas.
bool OwnerHasCanvas(ObjectHandle object) {
    if (!IsInstanceOf(object, kClassIdComponentBase)) return false;
    ClassRecord* canvas = ClassById(kClassIdCanvas);
    // Both the owner and the part come back retained and are released here on each path. Asking
    // for the part of class canvas at index 0 is enough, as only its existence matters.
    ObjectHandle owner = reinterpret_cast<ObjectHandle>(Send<ObjectGetterMethod>(object, kSelGetMasterObject));
    if (owner == nullptr || canvas == nullptr) {
        Release(owner);
        return false;
    }
    ObjectHandle part = reinterpret_cast<ObjectHandle>(
        Send<SubObjectByNumberMethod>(owner, kSelGetSubObjectByNumber, canvas, intptr_t(0), int32_t(0)));
    Release(owner);
    Release(part);
    // Only the pointer is compared with null after the release; the object is not used.
    return part != nullptr;
}

// Puts a point into ResultRegister for the location and corner properties.
void SetResultPoint(PortPoint p) { SetValueFromPoint(&ResultRegister, p, true); }

}  // namespace

// May be called again: the old id list is freed before a new one is built. The modifiers are
// registered under their own kind, apart from the property names.
void InitCommonPropertyTokens() {
    Intern(kCommonWords, kCommonTokenCount, g_ids, kObjectPropertyKind);
    Intern(kModifierWords, kModifierTokenCount, g_modifiers, kModifierKind);
    FreeHandle(g_commonIds);
    g_commonIds = AllocHandle(0);
    for (int i = 0; i < kCommonTokenCount; ++i) {
        // Four spellings name one property. Only "hilite" goes into the list, so a class shows it
        // once, while IsHiliteToken still accepts all of them in a request.
        if (i == kTokHighlight || i == kTokHighlite || i == kTokHilight) continue;
        const uint32_t size = GetHandleSize(g_commonIds);
        // The list grows by one id at a time and the new id is written at the old end. If growing
        // fails the loop stops, leaving a shorter but well-formed list.
        if (!ResizeHandle(g_commonIds, size + sizeof(uint16_t))) break;
        const uint16_t id = uint16_t(g_ids[i]);
        std::memcpy(static_cast<uint8_t*>(HandleData(g_commonIds)) + size, &id, sizeof id);
    }
}

void FreeCommonPropertyTokens() {
    FreeHandle(g_commonIds);
    g_commonIds = nullptr;
}

int16_t CommonPropertyId(CommonToken token) { return g_ids[token]; }
int16_t CommonModifierId(ModifierToken token) { return g_modifiers[token]; }
// The handle is the shared one, so callers copy from it and must neither free nor resize it.
Handle GetCommonPropertyIds() { return g_commonIds; }

bool IsHiliteToken(int16_t id) {
    return IsToken(id, kTokHilite) || IsToken(id, kTokHighlight) || IsToken(id, kTokHighlite) ||
           IsToken(id, kTokHilight);
}
// Three spellings of the modifier are treated alike.
bool IsAbbreviatedModifier(int16_t m) {
    return m >= 0 && (m == g_modifiers[kModAbbr] || m == g_modifiers[kModAbbrev] ||
                      m == g_modifiers[kModAbbreviated]);
}
bool IsShortModifier(int16_t m) { return m >= 0 && m == g_modifiers[kModShort]; }
bool IsLongModifier(int16_t m) { return m >= 0 && m == g_modifiers[kModLong]; }

// Each attribute has a bit of its own, so the results for several properties can be combined with
// "or". A property that is not about text gives 0.
uint32_t GetTextAttributeMask(int16_t id) {
    if (IsToken(id, kTokTextFont)) return 1;
    if (IsToken(id, kTokTextStyle)) return 2;
    if (IsToken(id, kTokTextSize)) return 4;
    if (IsToken(id, kTokTextColor)) return 8;
    if (IsToken(id, kTokTextAlign)) return 32;
    if (IsToken(id, kTokTextHeight)) return 64;
    return 0;
}

// Raises a script error instead of returning one. Call it once the property is recognised and
// before the value is evaluated, so that a malformed request changes nothing.
void RejectModifierAndChunk(int16_t modifier, ChunkList* chunk) {
    if (modifier != kNoModifier) RaiseScriptError(kErrBadModifier);
    if (CountChunkSpecs(chunk) > 0) RaiseScriptError(kErrUnknownChunk);
}

// The id is compared before anything else. A foreign request therefore returns false without an
// error and without evaluating the expression, which the next accessor in a chain still needs.
bool SetBooleanProperty(ObjectHandle object, int32_t request, ChunkList* chunk, int16_t token, Selector setter) {
    if (PropertyIdOf(request) != token) return false;
    RejectModifierAndChunk(ModifierIdOf(request), chunk);
    const bool value = EvaluateBoolean();
    Send<intptr_t(uint8_t)>(object, setter, uint8_t(value));
    return true;
}
bool GetBooleanProperty(ObjectHandle object, int32_t request, ChunkList* chunk, int16_t token, Selector getter) {
    if (PropertyIdOf(request) != token) return false;
    RejectModifierAndChunk(ModifierIdOf(request), chunk);
    SetValueBoolean(&ResultRegister, Send<intptr_t()>(object, getter) != 0, true);
    return true;
}
bool SetIntegerProperty(ObjectHandle object, int32_t request, ChunkList* chunk, int16_t token, Selector setter) {
    if (PropertyIdOf(request) != token) return false;
    RejectModifierAndChunk(ModifierIdOf(request), chunk);
    const int32_t value = EvaluateInteger();
    // The setter takes 16 bits, so a larger value loses its upper half: 70000 arrives as 4464.
    Send<intptr_t(int16_t)>(object, setter, int16_t(value));
    return true;
}
bool GetIntegerProperty(ObjectHandle object, int32_t request, ChunkList* chunk, int16_t token, Selector getter) {
    if (PropertyIdOf(request) != token) return false;
    RejectModifierAndChunk(ModifierIdOf(request), chunk);
    // Only the low 16 bits of the answer count, and they are read as signed, so a getter that
    // returns 65535 is shown as -1.
    SetValueInteger(&ResultRegister, int16_t(Send<intptr_t()>(object, getter)), true);
    return true;
}

namespace {

// Optional. While it is null, GetTextFontProperty answers the font's number in place of its name.
FontNameProc g_fontName = nullptr;

// A card part shown in a card view drops the view's selection after a
// change of its text look.
void RefreshSelection(ObjectHandle object) {
    // Other objects, and parts with no view at the moment, are left alone. The view comes back
    // retained, so it is released once the null selection has been sent.
    if (!IsInstanceOf(object, kClassIdComponentBase)) return;
    ObjectHandle view = reinterpret_cast<ObjectHandle>(Send<intptr_t()>(object, SelectorOf("GetVCard")));
    if (view == nullptr) return;
    Send<intptr_t(ObjectHandle)>(view, SelectorOf("SetSelectedObject"), static_cast<ObjectHandle>(nullptr));
    Release(view);
}

// The opening check of the accessors below. A negative token is never served, so a property whose
// word has no id can't match a request that has none either.
bool Serves(int32_t request, int16_t token, ChunkList* chunk) {
    if (PropertyIdOf(request) != token || token < 0) return false;
    RejectModifierAndChunk(ModifierIdOf(request), chunk);
    return true;
}

}  // namespace

void SetFontNameProc(FontNameProc proc) { g_fontName = proc; }

// The number is passed by address, in both directions, so the receiving method must take a pointer
// to long double and not a value.
bool SetRealProperty(ObjectHandle object, int32_t request, ChunkList* chunk, int16_t token, Selector setter) {
    if (!Serves(request, token, chunk)) return false;
    const long double value = EvaluateReal();
    Send<intptr_t(const long double*)>(object, setter, &value);
    return true;
}
bool GetRealProperty(ObjectHandle object, int32_t request, ChunkList* chunk, int16_t token, Selector getter) {
    if (!Serves(request, token, chunk)) return false;
    // Set to 0 first, so an object that writes nothing reads as 0.
    long double value = 0;
    Send<intptr_t(long double*)>(object, getter, &value);
    SetValueReal(&ResultRegister, value, true);
    return true;
}

// EvaluateFontName turns the script's value into a font number, and the object only sees that
// number. The selection is refreshed after the setter, when the new look is in place.
bool SetTextFontProperty(ObjectHandle object, int32_t request, ChunkList* chunk, int16_t token, Selector setter) {
    if (!Serves(request, token, chunk)) return false;
    int16_t font = 0;
    EvaluateFontName(&font);
    Send<intptr_t(int16_t)>(object, setter, font);
    RefreshSelection(object);
    return true;
}
bool GetTextFontProperty(ObjectHandle object, int32_t request, ChunkList* chunk, int16_t token, Selector getter) {
    if (!Serves(request, token, chunk)) return false;
    const int16_t font = int16_t(Send<intptr_t()>(object, getter));
    unsigned char name[256] = {0};
    // The name is used only if the installed procedure knows the font; otherwise the number is the
    // answer.
    if (g_fontName != nullptr && g_fontName(font, name)) SetValueText(&ResultRegister, name, true);
    else SetValueInteger(&ResultRegister, font, true);
    return true;
}

// The style travels as one integer: EvaluateTextStyle makes it from the script value and
// FormatTextStyle turns it back into words for the getter.
bool SetTextStyleProperty(ObjectHandle object, int32_t request, ChunkList* chunk, int16_t token, Selector setter) {
    if (!Serves(request, token, chunk)) return false;
    int32_t style = 0;
    EvaluateTextStyle(&style);
    Send<intptr_t(int32_t)>(object, setter, style);
    RefreshSelection(object);
    return true;
}
bool GetTextStyleProperty(ObjectHandle object, int32_t request, ChunkList* chunk, int16_t token, Selector getter) {
    if (!Serves(request, token, chunk)) return false;
    unsigned char text[256] = {0};
    FormatTextStyle(int32_t(Send<intptr_t()>(object, getter)), text);
    SetValueText(&ResultRegister, text, true);
    return true;
}

bool SetColorProperty(ObjectHandle object, int32_t request, ChunkList* chunk, int16_t token, Selector setter) {
    if (!Serves(request, token, chunk)) return false;
    const uint32_t color = EvaluateColorIndex();
    Send<intptr_t(uint32_t)>(object, setter, color);
    RefreshSelection(object);
    return true;
}
bool GetColorProperty(ObjectHandle object, int32_t request, ChunkList* chunk, int16_t token, Selector getter) {
    if (!Serves(request, token, chunk)) return false;
    // One marker bit of the stored colour is removed before the script sees it, so 0x01000005 is
    // answered as 5.
    const uint32_t color = uint32_t(Send<intptr_t()>(object, getter)) & ~uint32_t(0x01000000);
    SetValueInteger(&ResultRegister, int32_t(color), true);
    return true;
}

// Needs no token argument, because the four spellings are tested here and lead to the same
// messages.
bool SetHiliteProperty(ObjectHandle object, int32_t request, ChunkList* chunk) {
    if (!IsHiliteToken(PropertyIdOf(request))) return false;
    RejectModifierAndChunk(ModifierIdOf(request), chunk);
    const bool value = EvaluateBoolean();
    Send<intptr_t(uint8_t)>(object, kSelSetHilite, uint8_t(value));
    return true;
}
bool GetHiliteProperty(ObjectHandle object, int32_t request, ChunkList* chunk) {
    if (!IsHiliteToken(PropertyIdOf(request))) return false;
    RejectModifierAndChunk(ModifierIdOf(request), chunk);
    SetValueBoolean(&ResultRegister, Send<intptr_t()>(object, kSelGetHilite) != 0, true);
    return true;
}

// The chain stops at the first accessor that accepts the id, so the expression is evaluated at
// most once. False means that the property is none of these five; the text colour is handled by
// TrySetColorProperty.
bool TrySetTextProperty(ObjectHandle object, int32_t request, ChunkList* chunk) {
    return SetTextFontProperty(object, request, chunk, g_ids[kTokTextFont], SelectorOf("SetTextFont")) ||
           SetTextAlignProperty(object, request, chunk, g_ids[kTokTextAlign], SelectorOf("SetTextAlign")) ||
           SetTextStyleProperty(object, request, chunk, g_ids[kTokTextStyle], SelectorOf("SetTextStyle")) ||
           SetIntegerProperty(object, request, chunk, g_ids[kTokTextHeight], SelectorOf("SetTextHeight")) ||
           SetIntegerProperty(object, request, chunk, g_ids[kTokTextSize], SelectorOf("SetTextSize"));
}
bool TryGetTextProperty(ObjectHandle object, int32_t request, ChunkList* chunk) {
    return GetTextFontProperty(object, request, chunk, g_ids[kTokTextFont], SelectorOf("GetTextFont")) ||
           GetTextAlignProperty(object, request, chunk, g_ids[kTokTextAlign], SelectorOf("GetTextAlign")) ||
           GetTextStyleProperty(object, request, chunk, g_ids[kTokTextStyle], SelectorOf("GetTextStyle")) ||
           GetIntegerProperty(object, request, chunk, g_ids[kTokTextHeight], SelectorOf("GetTextHeight")) ||
           GetIntegerProperty(object, request, chunk, g_ids[kTokTextSize], SelectorOf("GetTextSize"));
}
// Accepts the background, foreground and text colours; like the text version, it returns false for
// anything else.
bool TrySetColorProperty(ObjectHandle object, int32_t request, ChunkList* chunk) {
    return SetColorProperty(object, request, chunk, g_ids[kTokBackColor], SelectorOf("SetBackColor")) ||
           SetColorProperty(object, request, chunk, g_ids[kTokForeColor], SelectorOf("SetForeColor")) ||
           SetColorProperty(object, request, chunk, g_ids[kTokTextColor], SelectorOf("SetTextColor"));
}
bool TryGetColorProperty(ObjectHandle object, int32_t request, ChunkList* chunk) {
    return GetColorProperty(object, request, chunk, g_ids[kTokBackColor], SelectorOf("GetBackColor")) ||
           GetColorProperty(object, request, chunk, g_ids[kTokForeColor], SelectorOf("GetForeColor")) ||
           GetColorProperty(object, request, chunk, g_ids[kTokTextColor], SelectorOf("GetTextColor"));
}

// The comparison ignores case and accents. There is no return after the loop because an unknown
// word ends in a raised script error.
int16_t ParseTextAlignWord() {
    unsigned char word[256];
    EvaluateString(word);
    static const struct {
        const unsigned char* name;
        int16_t value;
    } kWords[] = {
        {"center"_counted, 1},
        {"left"_counted, 0},
        {"right"_counted, -1},
        {"aligned"_counted, 2},
    };
    for (const auto& w : kWords)
        if (EqualPStringsByMode(word, w.name, kCompareIgnoreCaseAndMarks)) return w.value;
    RaiseScriptError(kErrTextAlignExpected);
}

// The reverse of ParseTextAlignWord. Any value other than 0, 1 and -1 becomes "aligned", so 2 does
// and so would an unexpected number.
void TextAlignToText(int16_t value, unsigned char* counted) {
    CStringToPString(value == 0 ? "left" : value == 1 ? "center" : value == -1 ? "right" : "aligned", counted);
}

bool SetTextAlignProperty(ObjectHandle object, int32_t request, ChunkList* chunk, int16_t token, Selector setter) {
    if (PropertyIdOf(request) != token) return false;
    RejectModifierAndChunk(ModifierIdOf(request), chunk);
    // The word is parsed as an argument of the message, so an unknown word raises its error before
    // the object is asked to change.
    Send<intptr_t(int16_t)>(object, setter, ParseTextAlignWord());
    return true;
}
bool GetTextAlignProperty(ObjectHandle object, int32_t request, ChunkList* chunk, int16_t token, Selector getter) {
    if (PropertyIdOf(request) != token) return false;
    RejectModifierAndChunk(ModifierIdOf(request), chunk);
    unsigned char text[256];
    TextAlignToText(int16_t(Send<intptr_t()>(object, getter)), text);
    SetValueText(&ResultRegister, text, true);
    return true;
}

// The table ends with an entry whose name is null. When several names share a value the first one
// is answered, so the preferred word belongs in front.
const char* NameForValue(const ValueTableEntry* table, int16_t value) {
    for (; table->name != nullptr; ++table)
        if (table->value == value) return table->name;
    return nullptr;
}
// Leaves the output untouched when the value has no name, so the caller must check the result.
bool CopyNameForValue(const ValueTableEntry* table, int16_t value, unsigned char* counted) {
    const char* name = NameForValue(table, value);
    if (name == nullptr) return false;
    CStringToPString(name, counted);
    return true;
}

// A word is looked up in the table first. If it is not found, or the value is not text, a number
// is accepted when allowNumber is set; such a number is not compared with the table. If neither
// works, the caller's own error is raised and the object stays unchanged.
void SetEnumProperty(ObjectHandle object, Selector setter, int16_t modifier, const ValueTableEntry* table,
                     bool allowNumber, int32_t errorId) {
    if (modifier != kNoModifier) RaiseScriptError(kErrBadModifier);
    EvaluateExpression();
    if (ResultRegister.kind == kValueText || ResultRegister.kind == kValueBorrowed) {
        uint32_t length = 0;
        const unsigned char* chars = ValueChars(&ResultRegister, &length);
        for (const ValueTableEntry* e = table; e->name != nullptr; ++e) {
            // The characters have an explicit length and are not assumed to end in zero, so the
            // table name is measured to match.
            if (EqualTextsByMode(chars, length, e->name, uint32_t(std::strlen(e->name)), kCompareIgnoreCase)) {
                Send<intptr_t(int16_t)>(object, setter, e->value);
                return;
            }
        }
    }
    int32_t number = 0;
    if (allowNumber && GetValueInteger(&ResultRegister, &number)) {
        Send<intptr_t(int16_t)>(object, setter, int16_t(number));
        return;
    }
    RaiseScriptError(errorId);
}

void GetEnumProperty(ObjectHandle object, Selector getter, int16_t modifier, const ValueTableEntry* table) {
    if (modifier != kNoModifier) RaiseScriptError(kErrBadModifier);
    const int16_t value = int16_t(Send<intptr_t()>(object, getter));
    // A value missing from the table is still answered, as a number, so the getter does not fail
    // on it.
    if (const char* name = NameForValue(table, value))
        SetValueBytes(&ResultRegister, name, uint32_t(std::strlen(name)), true);
    else
        SetValueInteger(&ResultRegister, value, true);
}

// A count of 0 means that the table ends at a null name; any other count is taken as given and no
// end entry is needed. The output is written only on a match.
bool LookupWordValue(const WordTableEntry* table, int32_t count, const unsigned char* word, int16_t* out) {
    for (int32_t i = 0; count == 0 ? table[i].name != nullptr : i < count; ++i) {
        if (EqualPStringsByMode(table[i].name, word, kCompareIgnoreCase)) {
            *out = table[i].value;
            return true;
        }
    }
    return false;
}
// Uses the same counting rule as LookupWordValue. The caller owns the dictionary and gets either a
// complete one or null.
void* BuildWordDictionary(int16_t keySize, int32_t count, const WordTableEntry* table) {
    int32_t n = count;
    if (n == 0)
        while (table[n].name != nullptr) ++n;
    void* dictionary = NewDictionary(SortedDictionaryClass, keySize, int16_t(sizeof(int16_t)), int16_t(n));
    if (dictionary == nullptr) return nullptr;
    for (int32_t i = 0; i < n; ++i) {
        // One failed entry gives up the whole dictionary, so no caller works with a partial one.
        if (DictAdd(dictionary, table[i].name, &table[i].value) < 0) {
            FreeDictionary(dictionary);
            return nullptr;
        }
    }
    return dictionary;
}

// The reverse of LookupWordValue, with the same rule for the count. The first entry with the value
// wins.
bool LookupValueWord(const WordTableEntry* table, int32_t count, int16_t value, unsigned char* counted) {
    for (int32_t i = 0; count == 0 ? table[i].name != nullptr : i < count; ++i) {
        if (table[i].value == value) {
            CopyPString(table[i].name, counted);
            return true;
        }
    }
    return false;
}

// Takes a single word, not a comma-separated list. "all" and "none" are tested before the table,
// so an entry with either name would not be reached. An unknown word returns false and leaves the
// output alone.
bool ParseFlagWord(const unsigned char* word, uint32_t* out, const FlagTableEntry* table) {
    if (EqualPStringsByMode(word, "all"_counted, kCompareIgnoreCase)) {
        *out = 0xFFFFFFFF;
        return true;
    }
    if (EqualPStringsByMode(word, "none"_counted, kCompareIgnoreCase)) {
        *out = 0;
        return true;
    }
    for (; table->name != nullptr; ++table) {
        if (EqualPStringsByMode(word, table->name, kCompareIgnoreCase)) {
            *out = table->mask;
            return true;
        }
    }
    return false;
}

// The two full cases are named first, matching ParseFlagWord. Otherwise names are joined in table
// order: with masks 1 "a", 2 "b" and 4 "c", the mask 5 gives "a,c". Bits that no entry covers are
// left out, so a mask of only such bits gives an empty text.
void FlagSetToText(uint32_t mask, unsigned char* counted, const FlagTableEntry* table) {
    if (mask == 0) return CStringToPString("none", counted);
    if (mask == 0xFFFFFFFF) return CStringToPString("all", counted);
    counted[0] = 0;
    for (; table->name != nullptr; ++table) {
        // Any shared bit is enough, so an entry whose mask has several bits is named even if only
        // one of them is set.
        if ((table->mask & mask) == 0) continue;
        // The length byte tells whether a name is already there, which keeps a comma from leading
        // the text.
        if (counted[0] != 0) AppendCStringToPString(",", counted);
        AppendPString(table->name, counted);
    }
}

// A null or empty text still gives a handle of one byte, the ending zero. The caller owns the
// handle, and null means that the allocation failed.
Handle NewCStringHandle(const unsigned char* counted) {
    const uint32_t length = counted != nullptr ? counted[0] : 0;
    Handle h = AllocHandle(length + 1);
    if (h == nullptr) return nullptr;
    auto* bytes = static_cast<uint8_t*>(HandleData(h));
    if (length != 0) std::memcpy(bytes, counted + 1, length);
    bytes[length] = 0;
    return h;
}

// ---- The common properties ---------------------------------------------------

bool SetCommonProperty(ObjectHandle object, int32_t request, ChunkList* chunk) {
    const int16_t id = PropertyIdOf(request);
    const int16_t modifier = ModifierIdOf(request);
    auto reject = [&] { RejectModifierAndChunk(modifier, chunk); };
    const bool left = IsToken(id, kTokLeft), right = IsToken(id, kTokRight);
    const bool top = IsToken(id, kTokTop), bottom = IsToken(id, kTokBottom);
    // Moving one edge moves the opposite edge by the same amount, so the size is kept. For left 10
    // and right 50, setting left to 25 gives right 50 + 15 = 65.
    if (left || right || top || bottom) {
        reject();
        const int16_t v = int16_t(EvaluateInteger());
        // Read after the expression has been evaluated, so the sums start from the rectangle as it
        // stands then.
        PortRect r = RectOf(object);
        // The opposite edge must be computed first, since the distance needs the old value of the
        // edge being set. The next three lines follow the same order.
        if (left) { r.right = int16_t(r.right + (v - r.left)); r.left = v; }
        if (right) { r.left = int16_t(r.left + (v - r.right)); r.right = v; }
        if (top) { r.bottom = int16_t(r.bottom + (v - r.top)); r.top = v; }
        if (bottom) { r.top = int16_t(r.top + (v - r.bottom)); r.bottom = v; }
        ApplyRect(object, r);
        return true;
    }
    if (IsToken(id, kTokWidth) || IsToken(id, kTokHeight)) {
        reject();
        const int32_t v = EvaluateInteger();
        PortRect r = RectOf(object);
        if (IsToken(id, kTokWidth)) {
            // Resizing keeps the centre. With left 10 and right 30 the centre is 20; a width of 15
            // gives left 20 - 7 = 13 and right 13 + 15 = 28. Adding the full value to the new left
            // keeps odd widths exact.
            const int16_t c = int16_t(int16_t(r.left + r.right) >> 1);
            r.left = int16_t(c - (v >> 1));
            r.right = int16_t(r.left + v);
        } else {
            const int16_t c = int16_t(int16_t(r.top + r.bottom) >> 1);
            r.top = int16_t(c - (v >> 1));
            r.bottom = int16_t(r.top + v);
        }
        ApplyRect(object, r);
        return true;
    }
    if (IsToken(id, kTokLoc) || IsToken(id, kTokLocation)) {
        reject();
        const PortPoint p = EvaluatePoint();
        // The object interprets the location itself; no rectangle is computed here, unlike for
        // edges and corners.
        Send<InfoSetPointMethod>(object, kSelSetLocation, &p);
        return true;
    }
    const bool tl = IsToken(id, kTokTopLeft), bl = IsToken(id, kTokBottomLeft);
    const bool tr = IsToken(id, kTokTopRight), br = IsToken(id, kTokBottomRight) || IsToken(id, kTokBotRight);
    if (tl || bl || tr || br) {
        reject();
        const PortPoint p = EvaluatePoint();
        PortRect r = RectOf(object);
        // Picks the corner that the request names, then shifts the whole rectangle by its distance
        // to the new point. A bottom right corner at (50, 40) sent to (60, 45) moves every edge by
        // 10 across and 5 down.
        const int16_t cornerH = (tl || bl) ? r.left : r.right;
        const int16_t cornerV = (tl || tr) ? r.top : r.bottom;
        const int16_t dh = int16_t(p.h - cornerH), dv = int16_t(p.v - cornerV);
        r.left = int16_t(r.left + dh);
        r.right = int16_t(r.right + dh);
        r.top = int16_t(r.top + dv);
        r.bottom = int16_t(r.bottom + dv);
        ApplyRect(object, r);
        return true;
    }
    // Tool windows refuse a new rectangle, label, name or help text. The edges, sizes, corners and
    // location were handled above and stay open to them.
    const bool palette = IsInstanceOf(object, kClassIdToolWindow);
    if (IsToken(id, kTokRect) || IsToken(id, kTokRectangle)) {
        if (palette) RaiseScriptError(kErrNotChangeable);
        reject();
        ApplyRect(object, EvaluateRect());
        return true;
    }
    if (IsToken(id, kTokNumber) || IsToken(id, kTokLayer) || IsToken(id, kTokPartNumber)) {
        reject();
        int32_t n = EvaluateInteger();
        // Scripts count from 1 and the message from 0. Values below 1 all end up as index -1,
        // unless the canvas correction below applies.
        if (n < 0) n = 0;
        // The canvas takes up the first place among the parts but is not counted in scripts. Part
        // number 1 therefore becomes 2 here and index 1 in the message; GetCommonProperty takes
        // the same step back.
        if (IsToken(id, kTokPartNumber) && OwnerHasCanvas(object)) ++n;
        // The last argument is 0 for "number" and 1 for "layer" and "partnumber", which separates
        // the two ways of counting.
        Send<SetNumberMethod>(object, kSelSetNumber, n - 1, uint8_t(!IsToken(id, kTokNumber)));
        return true;
    }
    if (IsToken(id, kTokLabel) || IsToken(id, kTokName) || IsToken(id, kTokHelpText)) {
        if (palette) RaiseScriptError(kErrNotChangeable);
        reject();
        unsigned char text[256];
        EvaluateString(text);
        const Selector setter = IsToken(id, kTokLabel) ? kSelSetLabel
                                : IsToken(id, kTokName) ? kSelSetName : kSelSetHelpText;
        Send<SetTextMethod>(object, setter, text);
        return true;
    }
    if (IsToken(id, kTokVisible)) {
        reject();
        const bool v = EvaluateBoolean();
        Send<InfoFlagSetMethod>(object, kSelSetVisible, uint8_t(v));
        return true;
    }
    // The id is a known property that can't be set, so it raises an error here instead of
    // returning false and being tried as something else.
    if (IsToken(id, kTokId)) RaiseScriptError(kErrNotChangeable);
    return false;
}

// The same contract as SetCommonProperty, with the answer in ResultRegister. "number" is not
// answered here although it can be set, so that request returns false and is left to the caller.
bool GetCommonProperty(ObjectHandle object, int32_t request, ChunkList* chunk) {
    const int16_t id = PropertyIdOf(request);
    const int16_t modifier = ModifierIdOf(request);
    auto reject = [&] { RejectModifierAndChunk(modifier, chunk); };
    auto integer = [](int32_t v) { SetValueInteger(&ResultRegister, v, true); };
    if (IsToken(id, kTokLeft) || IsToken(id, kTokRight) || IsToken(id, kTokTop) || IsToken(id, kTokBottom) ||
        IsToken(id, kTokWidth) || IsToken(id, kTokHeight)) {
        reject();
        const PortRect r = RectOf(object);
        // Width and height are derived from the edges, so they agree with what the edge properties
        // report.
        integer(IsToken(id, kTokLeft) ? r.left : IsToken(id, kTokRight) ? r.right
                : IsToken(id, kTokTop) ? r.top : IsToken(id, kTokBottom) ? r.bottom
                : IsToken(id, kTokWidth) ? r.right - r.left : r.bottom - r.top);
        return true;
    }
    if (IsToken(id, kTokLoc) || IsToken(id, kTokLocation)) {
        reject();
        PortPoint p{0, 0};
        Send<InfoGetPointMethod>(object, kSelGetLocation, &p);
        SetResultPoint(p);
        return true;
    }
    const bool tl = IsToken(id, kTokTopLeft), bl = IsToken(id, kTokBottomLeft);
    const bool tr = IsToken(id, kTokTopRight), br = IsToken(id, kTokBottomRight) || IsToken(id, kTokBotRight);
    if (tl || bl || tr || br) {
        reject();
        const PortRect r = RectOf(object);
        PortPoint p{};
        p.h = (tl || bl) ? r.left : r.right;
        p.v = (tl || tr) ? r.top : r.bottom;
        SetResultPoint(p);
        return true;
    }
    if (IsToken(id, kTokRect) || IsToken(id, kTokRectangle)) {
        reject();
        SetValueFromRect(&ResultRegister, RectOf(object), true);
        return true;
    }
    if (IsToken(id, kTokId)) {
        // The id accepts modifiers, so it can't use the common rejection and tests the modifier
        // and the chunk separately.
        if (modifier != kNoModifier && !IsShortModifier(modifier) && !IsLongModifier(modifier) &&
            !IsAbbreviatedModifier(modifier))
            RaiseScriptError(kErrBadModifier);
        if (CountChunkSpecs(chunk) > 0) RaiseScriptError(kErrUnknownChunk);
        // Only "long" changes the answer, and only for an object that understands the long name
        // message. In the other cases the plain number is given.
        if (IsLongModifier(modifier) && _GTN_UNDERSTANDS(object, kSelGetLongName)) {
            unsigned char text[256] = {0};
            Send<GetLongNameMethod>(object, kSelGetLongName, uint8_t(2), int16_t(1), text);
            SetValueText(&ResultRegister, text, true);
        } else {
            integer(int32_t(Send<intptr_t()>(object, kSelGetID)));
        }
        return true;
    }
    if (IsToken(id, kTokLabel) || IsToken(id, kTokHelpText)) {
        reject();
        unsigned char text[256] = {0};
        Send<GetTextMethod>(object, IsToken(id, kTokLabel) ? kSelGetLabel : kSelGetHelpText, text);
        SetValueText(&ResultRegister, text, true);
        return true;
    }
    if (IsToken(id, kTokName)) {
        if (CountChunkSpecs(chunk) > 0) RaiseScriptError(kErrUnknownChunk);
        const bool plain = modifier == kNoModifier || IsAbbreviatedModifier(modifier);
        if (!plain && !IsShortModifier(modifier) && !IsLongModifier(modifier)) RaiseScriptError(kErrBadModifier);
        unsigned char text[256] = {0};
        // The class pointer is tested first because it may still be null; then no object counts as
        // persistent.
        const bool persistent = PersistentObjectClass != nullptr && _GTN_ISCLASS(object, PersistentObjectClass);
        // Objects that are not persistent answer their bare name whatever the modifier, as does
        // "short". For persistent ones, no modifier or the abbreviated one sends form 0 and "long"
        // sends form 2.
        if (!persistent || IsShortModifier(modifier))
            Send<GetTextMethod>(object, kSelGetName, text);
        else
            Send<GetLongNameMethod>(object, kSelGetLongName, uint8_t(plain ? 0 : 2), int16_t(0), text);
        SetValueText(&ResultRegister, text, true);
        return true;
    }
    if (IsToken(id, kTokLayer) || IsToken(id, kTokPartNumber)) {
        reject();
        // The index from the object becomes a number that starts at 1. With a canvas in front,
        // index 1 gives 2 and then part number 1, the inverse of the set path.
        int32_t n = int32_t(Send<GetNumberMethod>(object, kSelGetNumber, uint8_t(1))) + 1;
        if (IsToken(id, kTokPartNumber) && OwnerHasCanvas(object)) --n;
        integer(n);
        return true;
    }
    if (IsToken(id, kTokVisible)) {
        reject();
        SetValueBoolean(&ResultRegister, Send<InfoFlagGetMethod>(object, kSelGetVisible) != 0, true);
        return true;
    }
    return false;
}

// ---- Reference texts and message names -----------------------------------------

void AppendObjectNameOrId(ObjectHandle object, unsigned char* text, bool useName) {
    unsigned char name[256] = {0};
    if (useName) Send<GetTextMethod>(object, kSelGetName, name);
    if (useName && name[0] != 0) {
        AppendCStringToPString("\"", text);
        AppendPString(name, text);
        AppendCStringToPString("\"", text);
    } else {
        AppendCStringToPString("id ", text);
        AppendCStringToPString(std::to_string(uint32_t(Send<intptr_t()>(object, kSelGetID))).c_str(), text);
    }
}

// With the prefix "card", form 2 gives card 3, form 0 gives the quoted name or, for an unnamed
// object, card id 12, and any other form gives the id at once. Earlier content of the text is
// replaced.
void BuildObjectReferenceText(ObjectHandle object, int16_t form, const unsigned char* prefix,
                              unsigned char* text) {
    CopyPString(prefix, text);
    AppendCStringToPString(" ", text);
    if (form == 2) {
        // The index starts at 0, hence the 1 added. The argument 0 matches the "number" way of
        // counting, not the one used for layers.
        const int32_t n = int32_t(Send<GetNumberMethod>(object, kSelGetNumber, uint8_t(0))) + 1;
        AppendCStringToPString(std::to_string(n).c_str(), text);
        return;
    }
    AppendObjectNameOrId(object, text, form == 0);
}

// Appends to the existing text, so the caller must have set its length byte beforehand.
void AppendObjectTypeWord(ObjectHandle object, unsigned char* text) {
    unsigned char name[256] = {0};
    SendClass<ClassTextMethod>(ClassOf(object), kSelGetClassName, name);
    AppendPString(name, text);
}

namespace {

// Writes plain bytes without a length byte, closed by a zero or by a return. The buffer needs room
// for 255 bytes.
bool BuildMessage(ClassRecord* cls, const char* prefix, unsigned char* buffer, bool zeroEnd) {
    unsigned char name[256] = {0};
    SendClass<ClassTextMethod>(cls, kSelGetMessageName, name);
    const size_t p = std::strlen(prefix);
    size_t n = name[0];
    // Leaves one byte for the end mark. With "delete", 6 bytes long, the name is cut to 248, so
    // the mark lands at index 254 at the latest.
    if (p + n + 1 > 255) n = 255 - p - 1;
    std::memcpy(buffer, prefix, p);
    std::memcpy(buffer + p, name + 1, n);
    if (zeroEnd) {
        buffer[p + n] = 0;
    } else {
        buffer[p + n] = 13;
    }
    return true;
}

}  // namespace

// The class is asked first whether it sends this message. On false the buffer has not been
// written, so callers must not read it.
bool BuildNewDeleteMessage(ClassRecord* cls, bool isNew, unsigned char* buffer, bool zeroEnd) {
    if (SendClass<intptr_t()>(cls, isNew ? kSelSendsNewMessage : kSelSendsDeleteMessage) == 0) return false;
    return BuildMessage(cls, isNew ? "new" : "delete", buffer, zeroEnd);
}
bool BuildOpenCloseMessage(ClassRecord* cls, bool open, unsigned char* buffer, bool zeroEnd) {
    if (SendClass<intptr_t()>(cls, open ? kSelSendsOpenMessage : kSelSendsCloseMessage) == 0) return false;
    return BuildMessage(cls, open ? "open" : "close", buffer, zeroEnd);
}
// There is no separate question for "exit": it follows the class's answer for the close message.
bool BuildExitMessage(ClassRecord* cls, unsigned char* buffer, bool zeroEnd) {
    if (SendClass<intptr_t()>(cls, kSelSendsCloseMessage) == 0) return false;
    return BuildMessage(cls, "exit", buffer, zeroEnd);
}

void CopyCountedStringMax(const unsigned char* source, unsigned char* destination, uint32_t n) {
    // A counted string holds at most 255 characters, so a larger limit is brought down to that.
    CopyPStringMax(source, destination, n > 255 ? 255 : n);
}

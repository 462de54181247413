// The application's global properties: the 92 words, how each reads and
// sets its value, the ranges, the side effects and the errors.
#include <algorithm>
#include <cstring>

#include "commands/sound_playback.h"
#include "graphics/bit_copies.h"
#include "graphics/cursors.h"
#include "graphics/fonts.h"
#include "graphics/gradients.h"
#include "objects/property_access.h"
#include "objects/stack_object.h"
#include "platform/util/counted_text.h"
#include "platform/util/pstring.h"
#include "script/chunks.h"
#include "services/char_translation.h"
#include "script/evaluator.h"
#include "script/evaluator_services.h"
#include "script/message_path.h"
#include "script/number_format.h"
#include "script/object_references.h"
#include "script/option_words.h"
#include "script/reference_resolution.h"
#include "script/registries.h"
#include "script/scanner.h"
#include "script/script_errors.h"
#include "script/script_runtime.h"
#include "parts/text_field_view.h"
#include "shell/application_internal.h"
#include "shell/shell_errors.h"
#include "shell/window_handler.h"
#include "stackdb/keva.h"
#include "stackdb/object_store.h"
#include "ui/print_job.h"

namespace {

// The position of a word here is its kAp number: WordOf answers an index into this array and the
// switches below compare that index with the constants. The order must match the constants
// exactly. The words are lower case, and the run from scroll to windowtype must stay together for
// IsWindowProperty.
const unsigned char* const kWords[kAppPropertyCount] = {
    "activewindow"_counted, "autoadjustwindowsize"_counted, "autoformat"_counted, "autosave"_counted,
    "blindtyping"_counted, "busycursor"_counted, "busycursordelay"_counted, "cursor"_counted,
    "dragspeed"_counted, "editbkgnd"_counted, "findselect"_counted, "formatvariables"_counted,
    "fullscreen"_counted, "hcmessagepath"_counted, "itemdelimiter"_counted, "language"_counted,
    "lockmessages"_counted, "lockrecent"_counted, "lockscreen"_counted, "longwindowtitles"_counted,
    "messages"_counted, "newwindowstyle"_counted, "newdialogwindowstyle"_counted,
    "newpalettewindowstyle"_counted, "numberformat"_counted, "recent"_counted, "screen"_counted,
    "scriptfont"_counted, "scriptsize"_counted, "scriptstyle"_counted, "scripttextfont"_counted,
    "scripttextsize"_counted, "scripttextstyle"_counted, "stepwidth"_counted, "targetwindow"_counted,
    "textarrows"_counted, "userlevel"_counted, "usermodify"_counted, "backcolor"_counted,
    "brush"_counted, "centered"_counted, "filled"_counted, "filleffect"_counted, "forecolor"_counted,
    "grid"_counted, "linesize"_counted, "multiple"_counted, "multispace"_counted, "pattern"_counted,
    "polysides"_counted, "powerkeys"_counted, "textalign"_counted, "textcolor"_counted,
    "textfont"_counted, "textheight"_counted, "textsize"_counted, "textstyle"_counted, "scroll"_counted,
    "scrollbar"_counted, "scrollbars"_counted, "scrollframe"_counted, "sizebox"_counted,
    "titlebar"_counted, "windowtitle"_counted, "windowtype"_counted, "hccompatibility"_counted,
    "safecompact"_counted, "home"_counted, "locksystemmessages"_counted, "printtextfont"_counted,
    "printtextsize"_counted, "printtextstyle"_counted, "printtextalign"_counted,
    "printtextheight"_counted, "printmargins"_counted, "printorientation"_counted,
    "printscaling"_counted, "openwithnewwindow"_counted, "environment"_counted,
    "tarn25compatibility"_counted, "scriptparserflags"_counted, "printmethod"_counted,
    "discardcard"_counted, "minressize"_counted, "volume"_counted, "dialogresult"_counted,
    "lockerrordialogs"_counted, "openstacksreadonly"_counted, "dialogtitlebar"_counted,
    "timeout"_counted, "printer"_counted, "fullscreenpos"_counted,
};

// Runs parallel to kWords and holds the id each word got when interned. It is all zeros until
// InternApplicationPropertyWords has run, so no lookup by id means anything before that.
uint16_t g_ids[kAppPropertyCount] = {};
// Negative means the word "lock" has not been interned yet; ApplyLockModifier then leaves requests
// alone.
int16_t g_lockModifier = -1;

// The entry with the null name ends the table, and both AllBits and ResultFlagSet run until they
// meet it. The order here is also the order in which the words appear when a script reads the
// setting.
const FlagTableEntry kHcWords[] = {
    {"messagepath"_counted, kHcMessagePath}, {"find"_counted, kHcFind},
    {"go"_counted, kHcGo},                   {"menu"_counted, kHcMenu},
    {"offset"_counted, kHcOffset},           {"canvas"_counted, kHcCanvas},
    {"visualeffect"_counted, kHcVisualEffect}, {"domenu"_counted, kHcDoMenu},
    {"charset"_counted, kHcCharset},         {"answer"_counted, kHcAnswer},
    {"margins"_counted, kHcMargins},         {"constants"_counted, kHcConstants},
    {"field"_counted, kHcField},             {"expression"_counted, kHcExpression},
    {"comparison"_counted, kHcComparison},   {"fieldselection"_counted, kHcFieldSelection},
    {nullptr, 0},
};
// The same shape as the table above, with the same end mark. With only two words, having both bits
// on reads as "all".
const FlagTableEntry kParserWords[] = {
    {"stack"_counted, uint32_t(kParserStackWord)},
    {"property"_counted, uint32_t(kParserPropertyThe)},
    {nullptr, 0},
};
// Used in both directions: words to numbers when the orientation is set, numbers to words when it
// is read.
const ValueTableEntry kOrientationWords[] = {
    {"default", 0}, {"portrait", 1}, {"landscape", 2}, {nullptr, 0},
};
// This table has no end mark, so its length travels separately as kWindowStyleWordCount.
const WordTableEntry kWindowStyleWords[] = {
    {"standard"_counted, 0}, {"dialog"_counted, 1}, {"captiondialog"_counted, 2}, {"plain"_counted, 3},
    {"zoom"_counted, 4},     {"rounded"_counted, 5}, {"nosize"_counted, 6},     {"nosizezoom"_counted, 7},
};
// Must be changed together with the table above: too large a count would let the lookups run past
// the last entry, too small a one would hide words.
constexpr int32_t kWindowStyleWordCount = 8;

// Maps an interned id back to its kAp number by a linear search through the 92 entries. Ids are
// stored unsigned but compared as int16_t, the type that requests carry. The answer -1 means the
// word is not one of the application's own, and the callers then try the registered handlers.
int WordOf(int16_t id) {
    for (int i = 0; i < kAppPropertyCount; ++i)
        if (int16_t(g_ids[i]) == id) return i;
    return -1;
}

// ---- Values in and out

void Plain(int32_t request, ChunkList* chunks) { RejectModifierAndChunk(ModifierIdOf(request), chunks); }
// A property's value is handed back through ResultRegister, while the functions' return values
// carry error codes. The helpers from here to ResultFlagSet are the ways of filling that register.
void ResultBoolean(bool value) { SetValueBoolean(&ResultRegister, value, true); }
void ResultInteger(int32_t value) { SetValueInteger(&ResultRegister, value, true); }
void ResultText(const unsigned char* counted) { SetValueText(&ResultRegister, counted, true); }
// Converts to a counted string first, because ResultText expects the length in the first byte. The
// buffer of 256 holds that byte and up to 255 characters, so the text must not be longer.
void ResultCText(const char* text) {
    unsigned char counted[256];
    CStringToPString(text, counted);
    ResultText(counted);
}
// The buffer starts as an empty counted string, so the result is well formed even if no name is
// written for the number. ResultStyle and ResultAlign prepare theirs in the same way.
void ResultFont(int16_t number) {
    unsigned char name[256] = {0};
    GetFontName(number, name);
    ResultText(name);
}
void ResultStyle(int32_t style) {
    unsigned char text[256] = {0};
    FormatTextStyle(style, text);
    ResultText(text);
}
void ResultAlign(int16_t align) {
    unsigned char text[256] = {0};
    TextAlignToText(align, text);
    ResultText(text);
}
// No bits read as "none" and a full set as "all"; anything between is a comma list in table order.
// With only kHcFind and kHcGo set the text is "find,go". Bits without a name in the table do not
// prevent "all" and do not show in a list.
void ResultFlagSet(uint32_t bits, uint32_t all, const FlagTableEntry* table) {
    if (bits == 0) return ResultCText("none");
    if ((bits & all) == all) return ResultCText("all");
    unsigned char text[256] = {0};
    for (const FlagTableEntry* entry = table; entry->name != nullptr; ++entry) {
        if ((bits & entry->mask) == 0) continue;
        // The length byte tells whether a word is already there, so commas stand between words and
        // not before the first.
        if (text[0] != 0) AppendCStringToPString(",", text);
        AppendPString(entry->name, text);
    }
    ResultText(text);
}
// Builds the full mask from the table itself, so a word added to the table counts towards "all"
// without a second constant to maintain.
uint32_t AllBits(const FlagTableEntry* table) {
    uint32_t all = 0;
    for (; table->name != nullptr; ++table) all |= table->mask;
    return all;
}
// Keeps the low 16 bits without a range check: 70000 comes out as 4464.
int16_t EvaluateShort() { return int16_t(EvaluateInteger()); }

// A cursor may be given by number or by name. The text is tried as a number first; one that parses
// must belong to a known cursor and is not tried as a name afterwards. Both ways end in the same
// script error when nothing fits.
int16_t EvaluateCursorNumber() {
    unsigned char text[256];
    EvaluateString(text);
    int32_t number = 0;
    // The characters start after the length byte, hence text + 1 with text[0] as the count.
    if (TextToLong(&number, text + 1, text[0], 0)) {
        if (CursorIndexOfNumber(int16_t(number)) < 0) RaiseScriptError(kErrCursorExpected);
        return int16_t(number);
    }
    // A result of 0 means that no cursor has this name.
    const int16_t byName = CursorNumberByName(text);
    if (byName == 0) RaiseScriptError(kErrCursorExpected);
    return byName;
}

// The style slot of a new-window style property.
int16_t& StyleSlot(TarnApplication* self, int word) {
    // The answer is a reference, so SetOther assigns through it and GetOther reads through it, and
    // the choice of slot is written down once. Any word other than the two tested gives the
    // document style.
    if (word == kApNewDialogWindowStyle) return self->newDialogStyle;
    if (word == kApNewPaletteWindowStyle) return self->newPaletteStyle;
    return self->newDocumentStyle;
}

// A plain range test, which holds only while the window words stay next to each other in the
// numbering. A word put between them for another purpose would be sent to the window host.
bool IsWindowProperty(int word) { return word >= kApScroll && word <= kApWindowType; }

// Booleans: their field, or null where another owner keeps the flag.
uint8_t* BooleanField(TarnApplication* self, int word) {
    // Both SetBoolean and GetBoolean ask here first, so a flag listed here is stored and read with
    // no further effect. A flag whose change has to be announced or passed on must stay out of
    // this list and get a case in each of those two functions.
    switch (word) {
        case kApCentered: return &self->centered;
        case kApGrid: return &self->grid;
        case kApMultiple: return &self->multiple;
        case kApLockRecent: return &self->lockRecent;
        case kApTextArrows: return &self->textArrows;
        case kApUserModify: return &self->userModify;
        case kApFindSelect: return &self->findSelect;
        case kApAutoAdjustWindowSize: return &self->autoAdjustWindowSize;
        case kApSafeCompact: return &self->safeCompact;
        case kApOpenWithNewWindow: return &self->openWithNewWindow;
        case kApPowerKeys: return &self->powerKeys;
        case kApTarn25Compatibility: return &self->tarn25Compatibility;
        case kApDialogTitlebar: return &self->dialogTitlebar;
        case kApLockMessages: return &self->lockMessages;
        default: return nullptr;
    }
}

// Decides which path a request takes, before any value is read. A word added here also needs a
// field in BooleanField or its own cases in SetBoolean and GetBoolean; otherwise setting it does
// nothing and reading it gives false.
bool IsBoolean(int word) {
    switch (word) {
        case kApAutoFormat: case kApBlindTyping: case kApCentered: case kApGrid: case kApMultiple:
        case kApFilled: case kApEditBkgnd: case kApFullScreen: case kApLockScreen: case kApLockMessages:
        case kApLockRecent: case kApLockErrorDialogs: case kApTextArrows: case kApUserModify:
        case kApFindSelect: case kApFormatVariables: case kApAutoAdjustWindowSize: case kApSafeCompact:
        case kApLockSystemMessages: case kApOpenWithNewWindow: case kApOpenStacksReadOnly:
        case kApPowerKeys: case kApTarn25Compatibility: case kApDiscardCard: case kApDialogTitlebar:
            return true;
        default: return false;
    }
}

// The same choice for whole numbers, with SetInteger and GetInteger behind it. The colours and the
// volume are not listed although they read as numbers, since they parse their values in their own
// way in SetOther.
bool IsInteger(int word) {
    switch (word) {
        case kApAutoSave: case kApBrush: case kApBusyCursorDelay: case kApDragSpeed: case kApLineSize:
        case kApMultiSpace: case kApPolySides: case kApPattern: case kApScriptSize: case kApScriptTextSize:
        case kApPrintTextSize: case kApPrintTextHeight: case kApPrintScaling: case kApTextSize:
        case kApTextHeight: case kApUserLevel: case kApMinResSize: case kApPrintMethod:
            return true;
        default: return false;
    }
}

// Global switches the application owns for the program.
int16_t g_printMethod = 0;
// This and the next value belong to the program as a whole and not to an application object. They
// are local to this file and reached through their properties.
int16_t g_stepWidth = 0;
bool g_longWindowTitles = false;

// Stores through the field when BooleanField knows one. The switch below it is for flags with a
// side effect or with an owner elsewhere.
void SetBoolean(TarnApplication* self, int word, bool value) {
    const uint8_t flag = value ? 1 : 0;
    if (uint8_t* field = BooleanField(self, word)) {
        *field = flag;
        return;
    }
    switch (word) {
        case kApAutoFormat: return;   // no script editor settings object
        case kApBlindTyping:
            self->blindTyping = flag;
            ApplyApplicationBlindTyping(self);
            return;
        case kApFilled:
            // The same test and announcement as the SetFilled operation, so receivers are told the
            // same thing whether the change comes from a script or from other code.
            if (self->filled != flag) {
                self->filled = flag;
                AnnounceApplicationChange(self, false, SelectorOf("SetFilled"), flag);
            }
            return;
        // Sent as a message so the operation bound to the selector does the whole change; writing
        // editBkgnd here would skip that work.
        case kApEditBkgnd: Send<AppFlagMethod>(self, kSelSetEditBkGnd, flag); return;
        case kApFullScreen:
            // Follows the same steps as the SetFullScreen operation: leave if nothing changes,
            // raise the mark, store, tell the host, lower the mark. The two must be kept alike.
            if (self->fullScreen == flag) return;
            self->fullScreenChanging = 1;
            self->fullScreen = flag;
            if (TheApplicationHost().setLargeView != nullptr) TheApplicationHost().setLargeView(value);
            self->fullScreenChanging = 0;
            return;
        case kApLockScreen: Send<AppFlagMethod>(self, kSelSetLockScreen, flag); return;
        case kApLockErrorDialogs: SetLockErrorDialogs(value); return;
        case kApFormatVariables: SetFormatVariables(value); return;
        case kApLockSystemMessages: SetSystemMessagesHeld(value); return;
        case kApOpenStacksReadOnly:
            // The flag is kept for reading back, and the stack store is told separately, because
            // it holds the mode in which stacks are opened.
            self->openStacksReadOnly = flag;
            SetStackOpenMode(value ? kStackReadOnly : kStackReadWrite);
            return;
        case kApDiscardCard: _GTN_SETDISCARDCARD(value); return;
        default: return;
    }
}

// The reading side of SetBoolean, with the same order: first the plain fields, then the flags that
// live elsewhere or have a side effect when set.
bool GetBoolean(TarnApplication* self, int word) {
    if (uint8_t* field = BooleanField(self, word)) return *field != 0;
    switch (word) {
        case kApBlindTyping: return self->blindTyping != 0;
        case kApFilled: return self->filled != 0;
        case kApEditBkgnd: return self->editBkgnd != 0;
        case kApFullScreen: return self->fullScreen != 0;
        // Screen locks are counted, so this is true while at least one is outstanding. After two
        // locks and one unlock, a count of 1 still reads as true.
        case kApLockScreen: return self->lockScreenCount > 0;
        case kApLockErrorDialogs: return GetLockErrorDialogs();
        case kApFormatVariables: return GetFormatVariables();
        case kApLockSystemMessages: return GetSystemMessagesHeld();
        case kApOpenStacksReadOnly: return self->openStacksReadOnly != 0;
        case kApDiscardCard: return _GTN_GETDISCARDCARD();
        default: return false;   // autoformat without a script editor
    }
}

// The caller has evaluated a full 32-bit value, while most fields hold 16 bits. v16 is the
// shortened form; autosave passes the full value on, and the brush tests the full value.
void SetInteger(TarnApplication* self, int word, int32_t value) {
    const auto v16 = int16_t(value);
    switch (word) {
        case kApAutoSave: Send<AppAutoSaveMethod>(self, kSelSetAutoSave, value); return;
        case kApBrush:
            // The range is tested on the 32-bit value. 65537 shortens to 1 and would pass as a
            // valid brush if v16 were tested instead.
            if (value >= 1 && value <= 32) self->brush = v16;
            return;
        case kApBusyCursorDelay: self->busyCursorDelay = v16; return;
        case kApDragSpeed: self->dragSpeed = int16_t(std::abs(int32_t(v16))); return;
        case kApLineSize: self->lineSize = std::max<int16_t>(v16, 0); return;
        case kApMultiSpace: self->multiSpace = v16; return;
        case kApPolySides: self->polySides = v16; return;
        case kApPattern:
            // Only a real change is stored and announced, as in the SetPattern operation.
            if (self->pattern != v16) {
                self->pattern = v16;
                AnnounceApplicationChange(self, false, SelectorOf("SetPattern"), v16);
            }
            return;
        case kApScriptSize: case kApScriptTextSize: return;   // no script editor settings object
        case kApPrintTextSize: self->printTextSize = v16; return;
        case kApPrintTextHeight: self->printTextHeight = v16; return;
        case kApPrintScaling:
            self->printScaling = v16 <= 0 ? int16_t(100) : v16;
            SetPrintScalePercent(self->printScaling);
            return;
        case kApTextSize: {
            // Sizes of 0 and below are ignored without an error, and the present size and height
            // stay.
            if (v16 <= 0) return;
            TextAttributes attributes = self->text;
            attributes.size = v16;
            // A new size also sets a matching line height, a third larger with the fraction
            // dropped: size 12 gives 16 and size 10 gives 13. Both mask bits go in one message. A
            // script that wants another height must set textheight after textsize, or this line
            // overwrites it.
            attributes.height = int16_t(v16 + v16 / 3);
            Send<AppTextAttributesMethod>(self, kSelSetTextAttributes, kTextAttrSize | kTextAttrHeight, &attributes);
            return;
        }
        case kApTextHeight: {
            // Ignored when not positive, like the size. The size itself is left alone, so the
            // height can be chosen freely afterwards.
            if (v16 <= 0) return;
            TextAttributes attributes = self->text;
            attributes.height = v16;
            Send<AppTextAttributesMethod>(self, kSelSetTextAttributes, kTextAttrHeight, &attributes);
            return;
        }
        case kApUserLevel: Send<AppValueMethod>(self, kSelSetUserLevel, v16); return;
        // Raised to 0 while still signed, because the cast to uint16_t would turn a negative
        // number into a large one.
        case kApMinResSize: _GTN_SETMINRESOURCES(uint16_t(std::max<int16_t>(v16, 0))); return;
        case kApPrintMethod: SetPrintMethodSwitch(v16 != 0 ? 1 : 0); return;
        default: return;
    }
}

// Reads the fields as they stand, so a value that SetInteger adjusted comes back adjusted: after
// setting a print scaling of 0 a script reads 100.
int32_t GetInteger(TarnApplication* self, int word) {
    switch (word) {
        // The same conversion as in GetAutoSave, so the property and the operation answer the same
        // number.
        case kApAutoSave: return int32_t(self->autoSaveInterval / 60);
        case kApBrush: return self->brush;
        case kApBusyCursorDelay: return self->busyCursorDelay;
        case kApDragSpeed: return self->dragSpeed;
        case kApLineSize: return self->lineSize;
        case kApMultiSpace: return self->multiSpace;
        case kApPolySides: return self->polySides;
        case kApPattern: return self->pattern;
        case kApPrintTextSize: return self->printTextSize;
        case kApPrintTextHeight: return self->printTextHeight;
        case kApPrintScaling: return self->printScaling;
        case kApTextSize: return self->text.size;
        case kApTextHeight: return self->text.height;
        case kApUserLevel: return self->userLevel;
        case kApMinResSize: return _GTN_GETMINRESOURCES();
        case kApPrintMethod: return g_printMethod;
        default: return 0;   // script sizes without a script editor
    }
}

// The text colour is part of the text attributes and takes their message. The other two are
// compared, stored and announced here, under the same selectors that the operations use.
void SetColor(TarnApplication* self, int word, uint32_t color) {
    if (word == kApTextColor) {
        TextAttributes attributes = self->text;
        attributes.color = color;
        Send<AppTextAttributesMethod>(self, kSelSetTextAttributes, kTextAttrColor, &attributes);
        return;
    }
    // Whatever is not the back colour is taken as the fore colour, so callers must pass only the
    // three colour words.
    uint32_t& field = word == kApBackColor ? self->backColor : self->foreColor;
    if (field == color) return;
    field = color;
    AnnounceApplicationChange(self, false, SelectorOf(word == kApBackColor ? "SetBackColor" : "SetForeColor"),
                              intptr_t(color));
}

// The stored colour may carry kPaletteEntryFlag. It is masked off so that a script sees the bare
// number.
uint32_t GetColor(TarnApplication* self, int word) {
    const uint32_t color = word == kApTextColor ? self->text.color : word == kApBackColor ? self->backColor
                                                                                          : self->foreColor;
    return color & ~kPaletteEntryFlag;
}

// Sends a local copy, so the const structure of the caller cannot be altered by the receiver. The
// mask says which attribute the caller changed.
void SetTextAttribute(TarnApplication* self, uint32_t mask, const TextAttributes& attributes) {
    TextAttributes copy = attributes;
    Send<AppTextAttributesMethod>(self, kSelSetTextAttributes, mask, &copy);
}

// Each "set cursor to busy" takes one step here. A frame lasts busyCursorDelay + 1 calls: with a
// delay of 2 the countdown goes 1, 0, -1, and the third call moves on. The frame runs from 0 to 7
// and starts over, so eight cursors with consecutive numbers from busyCursorId are shown in turn.
void AdvanceBusyCursor(TarnApplication* self) {
    if (--self->busyCountdown < 0) {
        self->busyCountdown = self->busyCursorDelay;
        if (++self->busyFrame >= 8) self->busyFrame = 0;
    }
    // Sent on each call, also when the frame stays the same, so the busy cursor comes back if
    // another one was set in between.
    Send<AppValueMethod>(self, kSelSetCursorID, int16_t(self->busyCursorId + self->busyFrame));
}

constexpr CountedText kWordBusy("busy");
constexpr CountedText kWordNone("none");

// Window properties are carried out by the host, which gets the request and the chunks untouched.
// Without a host function the answer is the error for having no active window.
int32_t WindowHostSet(int32_t request, ChunkList* chunks) {
    const ApplicationHost& host = TheApplicationHost();
    if (host.setWindowProperty == nullptr) return kErrNoActiveWindow;
    return host.setWindowProperty(request, chunks);
}
int32_t WindowHostGet(int32_t request, ChunkList* chunks) {
    const ApplicationHost& host = TheApplicationHost();
    if (host.getWindowProperty == nullptr) {
        // Without windows there is no active window to name.
        const int word = WordOf(PropertyIdOf(request));
        // Only these two names may be read without windows, and they give empty and no error, so a
        // script can ask whether there is a window. The size, title and other window words still
        // fail.
        if (word == kApActiveWindow || word == kApTargetWindow) {
            SetValueEmpty(&ResultRegister, true);
            return 0;
        }
        return kErrNoActiveWindow;
    }
    return host.getWindowProperty(request, chunks);
}

// The remaining words (step 5); false when the word is none of them.
bool SetOther(TarnApplication* self, int word, int32_t request, ChunkList* chunks, int32_t* error) {
    // The answer tells whether the word was handled here, not whether it went well. The error goes
    // through the pointer and is written only on the window paths; script errors in the values are
    // raised. Apart from the window words, each case first rejects a modifier or chunk and then
    // evaluates, so a malformed request fails before its expression runs.
    switch (word) {
        case kApBackColor: case kApForeColor: case kApTextColor:
            Plain(request, chunks);
            SetColor(self, word, EvaluateColorIndex());
            return true;
        case kApTextFont: {
            Plain(request, chunks);
            // Starts from the present attributes so that the whole structure is filled in; only
            // the font is replaced and only the font is named in the mask. The style and alignment
            // cases work alike.
            TextAttributes attributes = self->text;
            EvaluateFontName(&attributes.font);
            SetTextAttribute(self, kTextAttrFont, attributes);
            return true;
        }
        case kApTextStyle: {
            Plain(request, chunks);
            TextAttributes attributes = self->text;
            int32_t style = 0;
            EvaluateTextStyle(&style);
            // The evaluator delivers the style as 32 bits and the attribute keeps 16 of them.
            attributes.style = int16_t(style);
            SetTextAttribute(self, kTextAttrStyle, attributes);
            return true;
        }
        case kApTextAlign: {
            Plain(request, chunks);
            TextAttributes attributes = self->text;
            attributes.align = ParseTextAlignWord();
            SetTextAttribute(self, kTextAttrAlign, attributes);
            return true;
        }
        case kApCursor:
            Plain(request, chunks);
            // The word is tried before the expression. Left to EvaluateCursorNumber, "busy" would
            // be evaluated as an expression and looked up as a cursor's number or name.
            if (AcceptWord(kWordBusy)) {
                AdvanceBusyCursor(self);
                return true;
            }
            {
                const int16_t number = EvaluateCursorNumber();
                // The number has passed the check in EvaluateCursorNumber. It is shown directly
                // and then recorded, so that reading the cursor property gives the number just
                // set.
                SetCursorByNumber(number);
                self->cursorId = number;
            }
            return true;
        case kApBusyCursor:
            Plain(request, chunks);
            // This is the first of the busy frames; AdvanceBusyCursor adds 0 to 7 to it. Only this
            // first number is checked to be a cursor.
            self->busyCursorId = EvaluateCursorNumber();
            return true;
        case kApNumberFormat: {
            Plain(request, chunks);
            char picture[256];
            EvaluateCString(picture, sizeof picture - 1);
            // The picture is parsed into a local format, so an illegal one raises its error with
            // the script's present number format still in force.
            NumberFormat format{};
            if (!ParseNumberFormat(picture, &format.integerDigits, &format.fractionDigits, &format.zeroFill))
                RaiseScriptError(kErrIllegalNumberFormat);
            SetScriptNumberFormat(format);
            return true;
        }
        case kApLanguage: {
            Plain(request, chunks);
            unsigned char text[256];
            // Evaluated before the old handle is freed: an expression that raises an error leaves
            // the language as it was.
            EvaluateString(text);
            FreeHandle(self->userLanguage);
            self->userLanguage = NewStringHandle(text);
            const auto* menu = static_cast<const unsigned char*>(HandleData(self->menuLanguage));
            // The length bytes are compared before the texts. A missing menu language never counts
            // as equal, so the flag is then 0.
            self->userLanguageIsDefault =
                menu != nullptr && menu[0] == text[0] && EqualPStringsByMode(menu, text, 1) ? 1 : 0;
            self->userLanguageChanged = 1;
            return true;
        }
        case kApStepWidth:
            Plain(request, chunks);
            g_stepWidth = EvaluateShort();
            return true;
        case kApHcMessagePath: {
            Plain(request, chunks);
            const bool on = EvaluateBoolean();
            // Changes a single bit and keeps the rest, in contrast to hccompatibility, which
            // replaces the whole set. Both go through the same function, so the switch behind the
            // bit follows.
            SetHCCompatibilityBits(self, on ? self->hcCompatibility | kHcMessagePath
                                            : self->hcCompatibility & ~kHcMessagePath);
            return true;
        }
        case kApLongWindowTitles:
            Plain(request, chunks);
            g_longWindowTitles = EvaluateBoolean();
            return true;
        case kApItemDelimiter:
            Plain(request, chunks);
            SetItemDelimiter(EvaluateFirstChar());
            return true;
        case kApScriptFont: case kApScriptTextFont: {
            Plain(request, chunks);
            int16_t ignored = 0;
            EvaluateFontName(&ignored);   // read, but no script editor takes it
            return true;
        }
        case kApScriptStyle: case kApScriptTextStyle: {
            Plain(request, chunks);
            int32_t ignored = 0;
            EvaluateTextStyle(&ignored);
            return true;
        }
        case kApPrintTextFont:
            Plain(request, chunks);
            // The print text settings are written straight into the application's fields. Unlike
            // the screen text attributes, they are sent to nobody and simply wait there to be
            // read.
            EvaluateFontName(&self->printTextFont);
            return true;
        case kApPrintTextStyle: {
            Plain(request, chunks);
            int32_t style = 0;
            EvaluateTextStyle(&style);
            self->printTextStyle = int16_t(style);
            return true;
        }
        case kApPrintTextAlign:
            Plain(request, chunks);
            self->printTextAlign = ParseTextAlignWord();
            return true;
        case kApPrintMargins:
            Plain(request, chunks);
            self->printMargins = EvaluateRect();
            return true;
        case kApPrintOrientation: {
            Plain(request, chunks);
            unsigned char word8[256];
            EvaluateString(word8);
            // The table holds C strings while the evaluated word is a counted string, so each name
            // is converted before the comparison.
            for (const ValueTableEntry* entry = kOrientationWords; entry->name != nullptr; ++entry) {
                unsigned char name[32];
                CStringToPString(entry->name, name);
                if (EqualPStringsByMode(name, word8, 1)) {
                    self->printOrientation = entry->value;
                    return true;
                }
            }
            // Reached when no word matched. Control must not come back from this call, because the
            // case has no return of its own and would run on into the window styles.
            RaiseScriptError(kErrPropertyExpected);
        }
        case kApNewWindowStyle: case kApNewDialogWindowStyle: case kApNewPaletteWindowStyle: {
            Plain(request, chunks);
            unsigned char text[256];
            EvaluateString(text);
            // The style table is in lower case, so the script's word is folded before the lookup.
            FoldPStringCase(text);
            int16_t value = 0;
            if (!LookupWordValue(kWindowStyleWords, kWindowStyleWordCount, text, &value))
                RaiseScriptError(kErrWindowStyleExpected);
            // Assigned only after the lookup succeeded, so an unknown word leaves the old style.
            StyleSlot(self, word) = value;
            return true;
        }
        case kApHcCompatibility:
            Plain(request, chunks);
            SetHCCompatibilityBits(self, ParseFlagSet(kHcWords, true, kErrUnknownHcMode));
            return true;
        case kApScriptParserFlags:
            Plain(request, chunks);
            SetScriptParserFlagBits(self, int16_t(ParseFlagSet(kParserWords, true, kErrUnknownHcMode)));
            return true;
        case kApHome: {
            Plain(request, chunks);
            // "none" clears the home stack by sending null. Anything else must be a stack
            // reference, and a reference that does not parse and one that names no stack raise the
            // same error.
            if (AcceptWord(kWordNone)) {
                Send<AppObjectMethod>(self, kSelSetHomeStack, nullptr);
                return true;
            }
            DescriptorLevel level{};
            if (ParseStackReference(&level, false) != kParsed) RaiseScriptError(kErrStackDoesNotExist);
            ObjectHandle stack = ResolveStackDescriptor(&level);
            if (stack == nullptr) RaiseScriptError(kErrStackDoesNotExist);
            Send<AppObjectMethod>(self, kSelSetHomeStack, stack);
            // The reference obtained from ResolveStackDescriptor is given back once the message
            // has been sent. The error paths above are left before there is a stack to release.
            Release(stack);
            return true;
        }
        case kApFillEffect:
            Plain(request, chunks);
            SelectGradientFill(EvaluateShort());
            return true;
        case kApVolume: {
            Plain(request, chunks);
            const int32_t left = EvaluateInteger();
            // One number sets both channels; a second one after a comma sets the right alone.
            // "200" gives 200 and 200, "200,50" gives 200 and 50.
            int32_t right = left;
            if (AcceptToken(kTokenComma)) right = EvaluateInteger();
            // Values are limited, not refused: 300 becomes 255 and -5 becomes 0. Multiplying by
            // 257 then covers the full 16 bits, as 255 * 257 is 65535 and 128 * 257 is 32896. The
            // left channel takes the low half of the word and the right channel the high half, so
            // the limit also keeps one from spilling into the other.
            self->volumeLeft = int16_t(std::clamp(left, 0, 255));
            self->volumeRight = int16_t(std::clamp(right, 0, 255));
            // The output's master volume follows (0..255 to 0..0xFFFF per channel).
            SetSoundVolume(uint32_t(self->volumeLeft) * 257 | (uint32_t(self->volumeRight) * 257) << 16);
            return true;
        }
        case kApDialogResult:
            Plain(request, chunks);
            EvaluateExpression();
            // Evaluation leaves its value in ResultRegister, which the next expression will
            // overwrite, so it is copied into the application's own value at once.
            CopyValue(&self->dialogResult, &ResultRegister, true);
            return true;
        case kApTimeout:
            Plain(request, chunks);
            self->timeOut = uint32_t(std::max(EvaluateInteger(), 0));
            return true;
        case kApPrinter: {
            Plain(request, chunks);
            unsigned char text[256];
            // The name is evaluated before the old handle is freed, as with the language. An empty
            // text is allowed, and SelectPrinterName then passes null to select the device.
            EvaluateString(text);
            FreeHandle(self->printerName);
            self->printerName = NewStringHandle(text);
            SelectPrinterName(self->printerName);
            return true;
        }
        case kApFullScreenPos: {
            Plain(request, chunks);
            const PortPoint point = EvaluatePoint();
            // Windows are moved only if the point really differs. It is stored first because
            // WindowsMoveToFullScreen takes no argument and so cannot be given the new position.
            if (point.h != self->fullScreenPos.h || point.v != self->fullScreenPos.v) {
                self->fullScreenPos = point;
                WindowsMoveToFullScreen();
            }
            return true;
        }
        case kApActiveWindow: case kApTargetWindow:
            *error = WindowHostSet(request, chunks);
            return true;
        default:
            // The window words have no cases of their own; the range test catches them here. Any
            // other word left over is reported as not handled, and the caller goes on to the
            // registered handlers.
            if (IsWindowProperty(word)) {
                *error = WindowHostSet(request, chunks);
                return true;
            }
            return false;
    }
}

bool GetOther(TarnApplication* self, int word, int32_t request, ChunkList* chunks, int32_t* error) {
    // The reading side of SetOther, with the same meaning of the answer and the error pointer. A
    // successful read has filled ResultRegister by the time it returns true.
    switch (word) {
        case kApBackColor: case kApForeColor: case kApTextColor:
            Plain(request, chunks);
            ResultInteger(int32_t(GetColor(self, word)));
            return true;
        case kApTextFont: Plain(request, chunks); ResultFont(self->text.font); return true;
        case kApTextStyle: Plain(request, chunks); ResultStyle(self->text.style); return true;
        case kApTextAlign: Plain(request, chunks); ResultAlign(self->text.align); return true;
        case kApCursor: Plain(request, chunks); ResultInteger(self->cursorId); return true;
        case kApNumberFormat: {
            Plain(request, chunks);
            const NumberFormat format = GetScriptNumberFormat();
            unsigned char picture[256];
            // Turns the three parts of the format back into a picture, the form that
            // ParseNumberFormat reads, so a script can save the number format and set it again
            // later.
            BuildNumberFormat(picture, format.integerDigits, format.fractionDigits, format.zeroFill);
            ResultText(picture);
            return true;
        }
        case kApLanguage:
            Plain(request, chunks);
            ResultText(static_cast<const unsigned char*>(HandleData(self->userLanguage)));
            return true;
        case kApStepWidth: Plain(request, chunks); ResultInteger(g_stepWidth); return true;
        case kApHcMessagePath:
            Plain(request, chunks);
            ResultBoolean((self->hcCompatibility & kHcMessagePath) != 0);
            return true;
        case kApLongWindowTitles: Plain(request, chunks); ResultBoolean(g_longWindowTitles); return true;
        case kApItemDelimiter: {
            Plain(request, chunks);
            const unsigned char delimiter = GetItemDelimiter();
            // A delimiter of 0 stands for none and reads as empty, not as a text holding a zero
            // character.
            if (delimiter == 0) SetValueEmpty(&ResultRegister, true);
            else SetValueChar(&ResultRegister, delimiter, true);
            return true;
        }
        case kApScriptFont: case kApScriptTextFont: Plain(request, chunks); ResultFont(0); return true;
        case kApScriptStyle: case kApScriptTextStyle: Plain(request, chunks); ResultStyle(0); return true;
        case kApPrintTextFont: Plain(request, chunks); ResultFont(self->printTextFont); return true;
        case kApPrintTextStyle: Plain(request, chunks); ResultStyle(self->printTextStyle); return true;
        case kApPrintTextAlign: Plain(request, chunks); ResultAlign(self->printTextAlign); return true;
        case kApPrintMargins:
            Plain(request, chunks);
            SetValueFromRect(&ResultRegister, self->printMargins, true);
            return true;
        case kApPrintOrientation: {
            Plain(request, chunks);
            // A number without a word is answered as the number itself. That can occur, because
            // the SetPrintOrientation operation stores any number while the property accepts only
            // the three words.
            const char* name = NameForValue(kOrientationWords, self->printOrientation);
            if (name != nullptr) ResultCText(name);
            else ResultInteger(self->printOrientation);
            return true;
        }
        case kApNewWindowStyle: case kApNewDialogWindowStyle: case kApNewPaletteWindowStyle: {
            Plain(request, chunks);
            unsigned char text[256] = {0};
            LookupValueWord(kWindowStyleWords, kWindowStyleWordCount, StyleSlot(self, word), text);
            ResultText(text);
            return true;
        }
        case kApHcCompatibility:
            Plain(request, chunks);
            // The full mask is computed from the table on each read. The parser flags below use
            // the same helper with their own table.
            ResultFlagSet(self->hcCompatibility, AllBits(kHcWords), kHcWords);
            return true;
        case kApScriptParserFlags:
            Plain(request, chunks);
            ResultFlagSet(uint32_t(int32_t(self->scriptParserFlags)), AllBits(kParserWords), kParserWords);
            return true;
        case kApHome: {
            Plain(request, chunks);
            unsigned char path[256] = {0};
            // Without a home stack the path stays the empty string it was set to above.
            if (self->homeStack != nullptr) Send<intptr_t(unsigned char*)>(self->homeStack, kSelGetPath, path);
            ResultText(path);
            return true;
        }
        case kApFillEffect: Plain(request, chunks); ResultInteger(FillEffectNumber); return true;
        case kApVolume: {
            Plain(request, chunks);
            // Each channel lies between 0 and 255 once set by the property, so the longest text is
            // "255,255", well within the buffers. The form matches what the setter accepts.
            unsigned char text[32], right[16];
            LongToPString(text, self->volumeLeft);
            AppendCStringToPString(",", text);
            LongToPString(right, self->volumeRight);
            AppendPString(right, text);
            ResultText(text);
            return true;
        }
        // A constant with no field behind it. Setting it is sent to the registered handlers.
        case kApEnvironment: ResultCText("player"); return true;
        case kApDialogResult:
            Plain(request, chunks);
            // A copy goes out, so the script may change or clear its result without touching the
            // kept dialog result.
            CopyValue(&ResultRegister, &self->dialogResult, true);
            return true;
        case kApTimeout: Plain(request, chunks); ResultInteger(int32_t(self->timeOut)); return true;
        case kApPrinter:
            Plain(request, chunks);
            if (self->printerName != nullptr) ResultText(static_cast<const unsigned char*>(HandleData(self->printerName)));
            else SetValueEmpty(&ResultRegister, true);
            return true;
        case kApFullScreenPos: {
            Plain(request, chunks);
            unsigned char text[32], v[16];
            LongToPString(text, self->fullScreenPos.h);
            AppendCStringToPString(",", text);
            LongToPString(v, self->fullScreenPos.v);
            AppendPString(v, text);
            ResultText(text);
            return true;
        }
        case kApActiveWindow: case kApTargetWindow:
            *error = WindowHostGet(request, chunks);
            return true;
        default:
            if (IsWindowProperty(word)) {
                *error = WindowHostGet(request, chunks);
                return true;
            }
            return false;
    }
}

// Step 6: a handler that another part of the program or an extension
// registered for the id, else unknown.
int32_t ByRegisteredHandler(int32_t request, ChunkList* chunks, bool set) {
    // Both handlers are fetched together and one is picked by direction. A property registered
    // with only a getter is therefore unknown when set, and the other way round. The handler gets
    // null as its first argument, and its answer is passed on as the error code.
    PropertyHandler setter = nullptr;
    PropertyHandler getter = nullptr;
    if (!GetGlobalPropertyHandlers(PropertyIdOf(request), &setter, &getter)) return kErrUnknownProperty;
    PropertyHandler handler = set ? setter : getter;
    if (handler == nullptr) return kErrUnknownProperty;
    return handler(nullptr, request, chunks);
}

// Step 1: "the lock screen" and its two siblings.
bool ApplyLockModifier(int* word, int32_t* request) {
    // Requests without this modifier pass through unchanged and count as fine. The test for a
    // negative value keeps the comparison from matching before "lock" has been interned.
    if (g_lockModifier < 0 || ModifierIdOf(*request) != g_lockModifier) return true;
    // "the lock screen" comes in as the word screen with the modifier lock and goes out as
    // lockscreen with no modifier. The request has to be rewritten along with the word, since the
    // modifier left in it would be rejected later by Plain. Lock before any other word answers
    // false, which the callers turn into an unknown property.
    int lockWord = -1;
    if (*word == kApScreen) lockWord = kApLockScreen;
    if (*word == kApMessages) lockWord = kApLockMessages;
    if (*word == kApRecent) lockWord = kApLockRecent;
    if (lockWord < 0) return false;
    *word = lockWord;
    *request = PropertyRequest(int16_t(g_ids[lockWord]), kNoModifier);
    return true;
}

}  // namespace

// Numbers outside 0 to kAppPropertyCount - 1 give null, so a caller can walk the words until the
// end without knowing how many there are.
const unsigned char* AppPropertyWordText(int word) {
    return word >= 0 && word < kAppPropertyCount ? kWords[word] : nullptr;
}
// Answers -1 outside the range, the same value for a negative number and one too large.
int16_t AppPropertyId(int word) { return word >= 0 && word < kAppPropertyCount ? int16_t(g_ids[word]) : -1; }

// Must run before the first property request: it fills the ids that WordOf compares and the number
// of the lock modifier. Until then no request can be told apart properly.
void InternApplicationPropertyWords() {
    InternPropertyNames(kWords, g_ids, kAppPropertyCount, kApplicationPropertyKind);
    g_lockModifier = InternModifierWord("lock"_counted);
}

int16_t GetPrintMethodSwitch() { return g_printMethod; }
// Setting goes through this function, never straight to the variable, because icon drawing keeps
// its own copy that must change at the same time.
void SetPrintMethodSwitch(int16_t value) {
    g_printMethod = value;
    // Icon drawing reads the switch while printing.
    SetIconPrintMethod(value);
}

// Works on the difference: going from 0b0011 to 0b0110 gives 0b0101, so only the switches for the
// first and third bits are considered. The field must be written nowhere else without the
// switches, or the next difference would be taken from a state they are not in. Bits without a
// line here are simply stored.
void SetHCCompatibilityBits(TarnApplication* self, uint32_t bits) {
    const uint32_t changed = bits ^ self->hcCompatibility;
    // This switch and the next run against their bits: turning kHcMessagePath on turns
    // commands-first off. The four after them have the same sense as their bits.
    if ((changed & kHcMessagePath) != 0) SetCommandsFirst((bits & kHcMessagePath) == 0);
    if ((changed & kHcCharset) != 0) SetCharMapVariant((bits & kHcCharset) == 0);
    if ((changed & kHcConstants) != 0) SetConstantEOff((bits & kHcConstants) != 0);
    if ((changed & kHcExpression) != 0) SetBackgroundExpressionSpecifier((bits & kHcExpression) != 0);
    if ((changed & kHcComparison) != 0) SetExactComparison((bits & kHcComparison) != 0);
    if ((changed & kHcField) != 0) SetAlwaysSendFieldKeys((bits & kHcField) != 0);
    // Stored last, since the difference above needs the old bits.
    self->hcCompatibility = bits;
}

// The same scheme for the two scanner switches. The SetScriptParserFlags operation and the
// scriptparserflags property both come through here.
void SetScriptParserFlagBits(TarnApplication* self, int16_t bits) {
    const int16_t changed = int16_t(bits ^ self->scriptParserFlags);
    if ((changed & kParserStackWord) != 0) SwapStackWordRequired((bits & kParserStackWord) != 0);
    if ((changed & kParserPropertyThe) != 0) SwapPropertyNeedsThe((bits & kParserPropertyThe) != 0);
    self->scriptParserFlags = bits;
}

// Runs in fixed steps: find the word, resolve the lock modifier, then try booleans, whole numbers
// and the other words, and last the registered handlers. The value to set is not an argument; the
// evaluator reads it from the running script, so it must be evaluated at most once on any path.
intptr_t Tarn_SetPropertyById(TarnApplication* self, int32_t request, ChunkList* chunks) {
    int word = WordOf(PropertyIdOf(request));
    if (word < 0) return ByRegisteredHandler(request, chunks, true);
    if (!ApplyLockModifier(&word, &request)) return kErrUnknownProperty;
    // The first three mean something to the application only together with "lock", which was
    // resolved above, and environment cannot be set. Arriving here in this form, they are left to
    // a registered handler or are unknown.
    if (word == kApScreen || word == kApMessages || word == kApRecent || word == kApEnvironment)
        return ByRegisteredHandler(request, chunks, true);
    if (IsBoolean(word)) {
        // The request is checked before the value is evaluated, so a misplaced modifier or chunk
        // fails before the expression can have any effect.
        Plain(request, chunks);
        SetBoolean(self, word, EvaluateBoolean());
        return 0;
    }
    if (IsInteger(word)) {
        Plain(request, chunks);
        SetInteger(self, word, EvaluateInteger());
        return 0;
    }
    // Stays 0 unless a window property fails in the host, so a word handled without trouble
    // answers 0.
    int32_t error = 0;
    if (SetOther(self, word, request, chunks, &error)) return error;
    return ByRegisteredHandler(request, chunks, true);
}

// Takes the same steps as Tarn_SetPropertyById, with the value going to ResultRegister.
intptr_t Tarn_GetPropertyById(TarnApplication* self, int32_t request, ChunkList* chunks) {
    int word = WordOf(PropertyIdOf(request));
    if (word < 0) return ByRegisteredHandler(request, chunks, false);
    if (!ApplyLockModifier(&word, &request)) return kErrUnknownProperty;
    // The list differs from the setter's by one word: busycursor can be set but not read here,
    // while environment can be read but not set.
    if (word == kApScreen || word == kApMessages || word == kApRecent || word == kApBusyCursor)
        return ByRegisteredHandler(request, chunks, false);
    if (IsBoolean(word)) {
        Plain(request, chunks);
        ResultBoolean(GetBoolean(self, word));
        return 0;
    }
    if (IsInteger(word)) {
        Plain(request, chunks);
        ResultInteger(GetInteger(self, word));
        return 0;
    }
    int32_t error = 0;
    if (GetOther(self, word, request, chunks, &error)) return error;
    return ByRegisteredHandler(request, chunks, false);
}

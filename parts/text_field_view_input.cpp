// TextFieldView (VTxt): keys with their script messages and the display
// format's filter, the mouse with "hypertext" and autoselect, the edit
// operations and menu commands, and the class's method tables.
#include <algorithm>
#include <cstring>
#include <string>

#include "graphics/cursors.h"
#include "objects/class_registration.h"
#include "objects/component_base.h"
#include "parts/button_view.h"
#include "parts/field_key_filter.h"
#include "parts/field_key_messages.h"
#include "parts/field_scroll_bar.h"
#include "parts/picture_import.h"
#include "parts/text_field.h"
#include "parts/text_field_view_internal.h"
#include "script/chunks.h"
#include "script/message_path.h"
#include "script/modification_checks.h"
#include "script/object_path.h"
#include "script/registries.h"
#include "script/script_value.h"
#include "shell/card_view.h"
#include "shell/command_handler.h"
#include "shell/undo_manager.h"
#include "text/text_display.h"
#include "text/text_view_scrolling.h"


namespace fieldview {
namespace {

constexpr uint8_t kKeyTab = 9;
constexpr uint16_t kModShiftKey = kModShift;
// The clicked text is cut to 243 bytes because the message adds 12 of its own: 11 for the word
// hypertext, a space and the opening quote, and 1 for the closing quote. The longest message is
// therefore 255 bytes.
constexpr size_t kHypertextLimit = 243;
constexpr int16_t kTextCursor = 1;

// True means the message took over the event, and the callers then skip their built-in action. A
// view without a field gives false, so the built-in action still runs.
bool SendFieldMessage(TextFieldView* self, const std::string& text) {
    ObjectHandle field = Field(self);
    return field != nullptr && SendObjectMessageText(field, text, kSendSystem);
}

// "keydown" under the HyperCard field switch, else `ownType` with "withkeypressed".
bool SendTypedKeyMessage(TextFieldView* self, uint8_t key, FieldKeyMessage ownType) {
    // The process-wide switch is tested first, so while it is on, the caller's own message type is
    // ignored and the field's setting has no effect.
    if (AlwaysSendFieldKeys()) return SendFieldKeyMessage(self, key, FieldKeyMessage::kKeyDown);
    if (self->keyMessages != 0) return SendFieldKeyMessage(self, key, ownType);
    // False also covers the case where no message was due, so the caller goes on to edit the text
    // itself.
    return false;
}

// Callers test IsArrow first, so the default case stands for the down arrow and not for unknown
// codes.
const char* ArrowWord(uint8_t code) {
    switch (code) {
    case kKeyLeft: return "left";
    case kKeyRight: return "right";
    case kKeyUp: return "up";
    default: return "down";
    }
}

// As with ArrowWord, the default is reached with page up because the caller has already checked
// IsExtArrow.
const char* ExtArrowWord(uint8_t code) {
    switch (code) {
    case kKeyHome: return "homekey";
    case kKeyEnd: return "endkey";
    case kKeyPageDown: return "pagedown";
    default: return "pageup";
    }
}

// The range test relies on the four arrow codes being consecutive, with left the lowest and down
// the highest. Renumbering them would break it without any compile error.
bool IsArrow(uint8_t code) { return code >= kKeyLeft && code <= kKeyDown; }
bool IsExtArrow(uint8_t code) {
    return code == kKeyHome || code == kKeyEnd || code == kKeyPageUp || code == kKeyPageDown;
}

// The field's display format, compiled, when it filters keys.
bool FormatRecord(TextFieldView* self, unsigned char* record) {
    // The buffer is a string with its length in the first byte. Clearing that byte first means the
    // early returns leave a valid empty string, and a format of length zero counts as no filter.
    record[0] = 0;
    if (self->hasFormat == 0) return false;
    ObjectHandle field = Field(self);
    if (field == nullptr) return false;
    Send<FieldGetFormatTextMethod>(field, kSelGetFormatText, record, uint8_t(0));
    return record[0] != 0;
}

// Without a format the verdict is the default one with the key unchanged. With a format, the
// filter gets the whole text and the selection as well as the key, so it can judge the key by
// where it would land. The buffer has room for the length byte and 255 characters.
FieldKeyVerdict Filter(TextFieldView* self, TextEditRecord* record, uint8_t key, bool special) {
    unsigned char format[256];
    FieldKeyVerdict pass;
    pass.key = key;
    if (!FormatRecord(self, format)) return pass;
    return FilterFieldKey(format, TextBytes(record), record->length, record->selectionStart, record->selectionEnd,
                          key, special);
}

void Beep() { TextBeep(); }

// A view without a field counts as not modifiable. The report flag is handed on to the check: the
// editing paths here pass true, while the queries behind the menu state use the silent form.
bool CanChangeData(TextFieldView* self, bool report) {
    ObjectHandle field = Field(self);
    return field != nullptr && CanModifyData(field, report);
}

ObjectHandle NextHandlerOf(TextFieldView* self) { return self->component.view.handler.nextHandler; }

// Clears the card view's selected object, which is how Enter leaves the field. CardViewOf hands
// out a reference the caller must release, so each path that gets a non-null card view ends with
// Release.
void DropSelection(TextFieldView* self) {
    ObjectHandle cardView = CardViewOf(self);
    if (cardView == nullptr) return;
    Send<SetSelectedObjectMethod>(cardView, kSelSetSelectedObject, static_cast<ObjectHandle>(nullptr), uint8_t(0),
                                  uint8_t(0));
    Release(cardView);
}

// The view passes itself as the starting point from which the card view looks for the next field,
// or the previous one when going backwards.
void TabOn(TextFieldView* self, bool backwards) {
    ObjectHandle cardView = CardViewOf(self);
    if (cardView == nullptr) return;
    Send<intptr_t(ObjectHandle, uint8_t)>(cardView, SelectorOf("TabToNextField"), static_cast<ObjectHandle>(self),
                                          uint8_t(backwards ? 1 : 0));
    Release(cardView);
}

}  // namespace

// ---- Keys

intptr_t VTxt_KeyPressed(TextFieldView* self, uint8_t key, uint16_t modifiers, uint8_t keyCode) {
    TextEditRecord* record = Record(self);
    if (record == nullptr) return 0;
    // A non-empty highlight range turns the key down before any check or message runs. The same
    // test guards the batch and special-key paths.
    if (record->hiliteStart != record->hiliteEnd) return 0;
    if (!CanType(self))
        return SendSuper<KeyMethod>(TextFieldViewClass, self, kSelKeyPressed, key, modifiers, keyCode);
    // Returning 1 uses up the key although nothing was typed, so a refused key does not travel on
    // to another handler.
    if (!CanChangeData(self, true)) return 1;
    // The filter runs before the script message, so the handler is told the key as the filter left
    // it, and a rejected key sends no message.
    const FieldKeyVerdict verdict = Filter(self, record, key, false);
    if (!verdict.accepted) {
        Beep();
        return 1;
    }
    if (SendTypedKeyMessage(self, verdict.key, FieldKeyMessage::kKeyPressed)) return 1;
    // The handler may have changed the field or moved the selection.
    record = Record(self);
    // The record is fetched again after each script message because the pointer from before the
    // handler ran may no longer be valid. Keep this pattern when adding messages.
    if (record == nullptr) return 1;
    // The filter can supply a second character to go with the key. It is typed first, so it ends
    // up in front of the key. It is not announced in a message of its own.
    if (verdict.extra != 0) TextOpKey(record, self, verdict.extra, modifiers);
    TextOpKey(record, self, verdict.key, modifiers);
    // Set only once text has really been typed. SpecialKey reads this flag to decide whether a
    // formatted field needs a commit before the user leaves it.
    self->edited = 1;
    return 1;
}

// Inserts a run of typed keys in one operation instead of one by one. The modification check comes
// before the CanType test here, so a field that refuses changes uses up the run even when the view
// cannot type.
intptr_t VTxt_KeysPressed(TextFieldView* self, const uint8_t* keys, const uint16_t* modifiers, const uint8_t* codes,
                          int16_t count) {
    if (!CanChangeData(self, true)) return 1;
    if (!CanType(self)) {
        // The whole run goes to the next handler in the chain, not to the superclass.
        ObjectHandle next = NextHandlerOf(self);
        return next != nullptr ? Send<KeysMethod>(next, kSelKeysPressed, keys, modifiers, codes, count) : 0;
    }
    // The bulk insert below runs neither the format filter nor the key messages, so a field that
    // needs either leaves the run to the inherited method.
    if (self->hasFormat != 0 || self->keyMessages != 0 || AlwaysSendFieldKeys())
        return SendSuper<KeysMethod>(TextFieldViewClass, self, kSelKeysPressed, keys, modifiers, codes, count);
    TextEditRecord* record = Record(self);
    if (record == nullptr || count <= 0) return 1;
    if (record->hiliteStart != record->hiliteEnd) return 0;
    TextOpInsertKeys(record, self, keys, uint16_t(count));
    self->edited = 1;
    return 1;
}

// Handles keys that are not plain characters in a fixed order: arrow messages, commit,
// modification check, the messages for Return, Tab and Enter, then the filter, the key message and
// the edit itself. A handled message ends the chain, so moving a step changes what scripts can
// intercept.
intptr_t VTxt_SpecialKey(TextFieldView* self, uint8_t code, uint16_t modifiers, uint8_t keyCode) {
    auto super = [&] { return SendSuper<KeyMethod>(TextFieldViewClass, self, kSelSpecialKey, code, modifiers, keyCode); };
    if (CardViewEditing(self)) return super();
    const bool arrow = IsArrow(code), extArrow = IsExtArrow(code);
    // The application decides whether arrows work inside text. If it answers zero, they go to the
    // inherited method before any arrowkey message is sent.
    if (arrow && AskApplication(SelectorOf("GetTextArrows"), 0, false) == 0) return super();
    TextEditRecord* record = Record(self);
    if (record == nullptr) return super();
    if (record->hiliteStart != record->hiliteEnd || !CanType(self)) return 0;
    if (arrow && SendFieldMessage(self, std::string("arrowkey ") + ArrowWord(code))) return 1;
    if (extArrow && SendFieldMessage(self, std::string("extarrowkey ") + ExtArrowWord(code))) return 1;
    ObjectHandle field = Field(self);
    bool movesOn = false;
    // Tab leaves the field unless the field accepts tabs as text. Return leaves it only with auto
    // tab on and the caret on the last line; on the first of three lines it is still typed as a
    // line break.
    if (code == kKeyTab) movesOn = !FieldFlag(field, kSelGetAllowTabs);
    if (code == kKeyReturn) movesOn = FieldFlag(field, kSelGetAutoTab) && TextOpIsCaretOnLastLine(record);
    // Pending typing in a formatted field is committed before the tabkey or enterinfield message
    // goes out, so the commit comes before any handler for leaving the field.
    if (self->hasFormat != 0 && self->edited != 0 && (movesOn || code == kKeyEnter)) CommitEdit(self);
    // Arrows, the extended arrows and keys that leave the field are exempt because they do not
    // alter the text, so the user can still get around in a field that may not be changed. Enter
    // is not exempt.
    if (!movesOn && !arrow && !extArrow && !CanChangeData(self, true)) return 1;
    if (code == kKeyReturn) {
        // Return is offered as returninfield even when it is about to leave the field. If that is
        // not handled, an auto-tabbing Return goes on to send tabkey, so one press can send both
        // messages. If it is handled, no line break is typed and the focus stays.
        if (SendFieldMessage(self, "returninfield")) {
            SendTypedKeyMessage(self, kKeyReturn, FieldKeyMessage::kSpecialKey);
            return 1;
        }
    }
    if (movesOn) {
        // The focus moves only when no script handled tabkey. Shift reverses the direction.
        if (!SendFieldMessage(self, "tabkey")) TabOn(self, (modifiers & kModShiftKey) != 0);
        return 1;
    }
    if (code == kKeyEnter) {
        if (!SendFieldMessage(self, "enterinfield")) DropSelection(self);
        return 1;
    }
    record = Record(self);
    if (record == nullptr) return 1;
    const FieldKeyVerdict verdict = Filter(self, record, code, true);
    if (!verdict.accepted) {
        Beep();
        return 1;
    }
    // Unlike in KeyPressed, the message carries the original code and not the key from the
    // verdict.
    if (SendTypedKeyMessage(self, code, FieldKeyMessage::kSpecialKey)) return 1;
    record = Record(self);
    if (record == nullptr) return 1;
    // The operation also moves the caret, which is not an edit, so the length before and after is
    // compared to notice a change: a Delete that takes 10 characters to 9 marks the field as
    // edited, an arrow does not.
    const uint16_t length = record->length;
    const bool handled = TextOpSpecialKey(record, self, code, modifiers);
    if (record->length != length) self->edited = 1;
    return handled ? 1 : super();
}

// Cursor movement is recognised by the key code, not by the character. Anything the text operation
// does not take, or a view without a record, goes to the inherited method.
intptr_t VTxt_CommandKeyPressed(TextFieldView* self, uint8_t key, uint16_t modifiers, uint8_t keyCode) {
    TextEditRecord* record = Record(self);
    if (record != nullptr && TextOpCursorKey(record, self, keyCode, modifiers)) return 1;
    return SendSuper<KeyMethod>(TextFieldViewClass, self, kSelCommandKeyPressed, key, modifiers, keyCode);
}

// ---- Mouse

intptr_t VTxt_MouseAdjust(TextFieldView* self, PortPoint point, uint32_t) {
    // The text cursor is set only over the text rectangle of a field that can be edited. Elsewhere
    // the method returns 0 and leaves the cursor alone.
    TextEditRecord* record = Record(self);
    if (record == nullptr || !PointInRect(point, record->view) || ReadOnly(self, false)) return 0;
    SetCursorByNumber(kTextCursor);
    return 1;
}

intptr_t VTxt_MouseDown(TextFieldView* self, PortPoint point, uint32_t press) {
    ObjectHandle field = Field(self);
    TextEditRecord* record = Record(self);
    if (field == nullptr || record == nullptr) return 0;
    // The press value packs the modifier keys into its low 16 bits; ClickCountOf takes the click
    // count from the same value.
    const uint16_t modifiers = uint16_t(press & 0xFFFF);
    const int16_t clicks = ClickCountOf(press);
    int8_t side = 0;
    // The offset stays -1 for a press outside the text rectangle, for example on the label or the
    // scroll bar. It is stored either way, so the position of an earlier click does not linger.
    int32_t offset = -1;
    if (PointInRect(point, record->view)) offset = TextEditPointToOffsetSide(point, false, record, &side);
    Send<FieldSetClickOffsetMethod>(field, kSelSetClickOffset, int16_t(offset), side);
    ObjectHandle cardView = CardViewOf(self);
    if (cardView != nullptr) {
        // The click offset and the click object are both recorded before any message is sent, so a
        // handler that asks about the click gets this one.
        Send<intptr_t(ObjectHandle)>(cardView, kSelSetClickObject, field);
        Release(cardView);
    }
    // The scroll bar is tested before the lock, so a locked field can still be scrolled.
    if (self->scrollBar != nullptr && PointInRect(point, AsView(self->scrollBar)->rectangle)) {
        Send<BarMouseMethod>(self->scrollBar, kSelMouseDown, point, press);
        return 1;
    }
    const bool locked = FieldFlag(field, kSelGetLockText);
    // Only a locked field selects whole lines on a click; in an unlocked one the same press places
    // the caret further down.
    if (locked && FieldFlag(field, kSelGetAutoSelect) && PointInRect(point, record->view)) {
        uint16_t start = 0, end = 0;
        TextEditChunkAtPoint(record, point, kSelectLines, &start, &end);
        if ((modifiers & kModShiftKey) != 0 && FieldFlag(field, kSelGetMultipleLines)) {
            // Shift stretches the selection to cover both the old range and the clicked line. With
            // 10 to 20 selected and a click on a line from 30 to 38, the result is 10 to 38. A
            // click above the selection works the same way.
            start = std::min(start, record->selectionStart);
            end = std::max(end, record->selectionEnd);
        }
        // The selection is stored with the field's class and not in this view, so it is applied at
        // once, before another request can replace it. Applying it may change the record, which is
        // why it is fetched again.
        SendClass<ClassSelectionSetMethod>(ClassOf(field), kSelSetSelectionInfo, uint32_t(start), uint32_t(end),
                                           int16_t(-1));
        ApplyPendingSelection(self, false);
        record = Record(self);
        if (record == nullptr) return 1;
    }
    const bool inLabel = self->labelShown != 0 && PointInRect(point, self->labelRect);
    // In these cases the press is reported to the field as an event, with its click count, instead
    // of placing the caret. Holding Alt lets the press continue to the text below as well.
    if (locked || ReadOnly(self, false) || inLabel) {
        Send<PartNotifyEventMethod>(field, kSelNotifyEvent, kSelMouseDown, clicks);
        if ((modifiers & kModAlt) == 0) return 1;
    }
    record = Record(self);
    if (record == nullptr) return 1;
    // Alt can bring a locked field this far, so the field is asked again whether its text may be
    // edited before the click reaches the text.
    if (Send<PartCanEditMethod>(field, kSelCanEditData, uint8_t(0)) != 0) TextOpClick(record, self, point, modifiers);
    // A double click with Alt sends the clicked text as a hypertext message, in locked and
    // editable fields alike.
    if (clicks >= 2 && (modifiers & kModAlt) != 0) {
        ScriptValue word{};
        SetValueEmpty(&word, false);
        // A click that gave no word leaves the value empty.
        Send<PartGetDataMethod>(field, kSelGetClickData, &word, static_cast<ChunkList*>(nullptr));
        if (word.kind == kValueText && word.payload.text.handle != nullptr) {
            const uint32_t size = GetHandleSize(word.payload.text.handle);
            std::string text(static_cast<const char*>(HandleData(word.payload.text.handle)),
                             std::min<size_t>(size, kHypertextLimit));
            if (!text.empty()) SendFieldMessage(self, "hypertext \"" + text + "\"");
        }
        FreeValue(&word);
    }
    return 1;
}

intptr_t VTxt_MouseStillDown(TextFieldView* self, PortPoint point, uint32_t press) {
    // A tracked part means the press began on the scroll bar. The bar keeps receiving the mouse
    // even when the pointer has left its rectangle, and the field hears nothing of it.
    if (self->scrollBar != nullptr && AsScrollBarView(self->scrollBar)->trackedPart != kBarNoPart) {
        Send<BarMouseMethod>(self->scrollBar, kSelMouseStillDown, point, press);
        return 1;
    }
    ObjectHandle field = Field(self);
    if (field != nullptr && ReadOnly(self, false)) Send<PartNotifyEventMethod>(field, kSelNotifyEvent, kSelMouseStillDown, int16_t(0));
    return 1;
}

intptr_t VTxt_MouseUp(TextFieldView* self, PortPoint point, uint32_t press) {
    // The release follows the same rule as the movement, so a drag that began on the scroll bar
    // does not end as a mouse-up event for the field.
    if (self->scrollBar != nullptr && AsScrollBarView(self->scrollBar)->trackedPart != kBarNoPart) {
        Send<BarMouseMethod>(self->scrollBar, kSelMouseUp, point, press);
        return 1;
    }
    ObjectHandle field = Field(self);
    const bool inLabel = self->labelShown != 0 && PointInRect(point, self->labelRect);
    if (field != nullptr && (ReadOnly(self, false) || inLabel))
        Send<PartNotifyEventMethod>(field, kSelNotifyEvent, kSelMouseUp, int16_t(0));
    return 1;
}

// ---- Edit operations

intptr_t VTxt_CanType(TextFieldView* self) { return CanType(self) ? 1 : 0; }

// Copying leaves the text alone, so it needs no modification check and does not mark the field as
// edited.
intptr_t VTxt_Copy(TextFieldView* self) {
    if (TextEditRecord* record = Record(self)) TextOpCopy(record, self);
    return 0;
}

intptr_t VTxt_Cut(TextFieldView* self) {
    if (!CanChangeData(self, true)) return 0;
    if (TextEditRecord* record = Record(self)) TextOpCut(record, self);
    self->edited = 1;
    return 0;
}

intptr_t VTxt_Clear(TextFieldView* self) {
    if (!CanChangeData(self, true)) return 0;
    if (TextEditRecord* record = Record(self)) TextOpClear(record, self);
    self->edited = 1;
    return 0;
}

// Pasted text does not pass the key filter. For a formatted field the old data is saved, the text
// pasted and committed, and the field then asked whether the format failed. If it did, the saved
// data is put back with a beep. A field without a format just takes the paste.
intptr_t VTxt_Paste(TextFieldView* self) {
    if (!CanChangeData(self, true)) return 0;
    ObjectHandle field = Field(self);
    TextEditRecord* record = Record(self);
    if (field == nullptr || record == nullptr) return 0;
    ScriptValue saved{};
    SetValueEmpty(&saved, false);
    const bool formatted = self->hasFormat != 0;
    if (formatted) {
        Send<PartGetDataMethod>(field, kSelGetData, &saved, static_cast<ChunkList*>(nullptr));
        // Redraws are held back so that text about to be rejected does not flash on screen. The
        // matching call with false must be reached on every path after this one, so do not return
        // early in between.
        DeferRedraws(self, true);
    }
    TextOpPaste(record, self);
    if (formatted) {
        self->edited = 1;
        CommitEdit(self);
        // The error flag is read after the commit, since before it the flag would not reflect the
        // pasted text.
        if (Send<FieldGetFlagMethod>(field, kSelGetFormatError) != 0) {
            Send<PartSetDataMethod>(field, kSelSetData, &saved, static_cast<ChunkList*>(nullptr),
                                    uint16_t(IntoPrepositionId()));
            Beep();
        }
        DeferRedraws(self, false);
    } else {
        self->edited = 1;
    }
    // Reached with and without a format; the value was set to empty at the start, so it can be
    // freed either way.
    FreeValue(&saved);
    return 1;
}

// The four undo methods fetch the record afresh and pass the state and saved data through
// untouched. They work on the record bound now, not on one remembered from the time of the edit,
// and return 0 when there is none.
intptr_t VTxt_UndoCopy(TextFieldView* self, int16_t state, Handle data) {
    TextEditRecord* record = Record(self);
    return record != nullptr ? TextOpUndoCopy(record, self, state, data) : 0;
}
intptr_t VTxt_UndoCut(TextFieldView* self, int16_t state, Handle data) {
    TextEditRecord* record = Record(self);
    return record != nullptr ? TextOpUndoCut(record, self, state, data) : 0;
}
intptr_t VTxt_UndoPasteClear(TextFieldView* self, int16_t state, Handle data) {
    TextEditRecord* record = Record(self);
    return record != nullptr ? TextOpUndoPasteClear(record, self, state, data) : 0;
}
intptr_t VTxt_UndoTyping(TextFieldView* self, int16_t state, Handle data) {
    TextEditRecord* record = Record(self);
    return record != nullptr ? TextOpUndoTyping(record, self, state, data) : 0;
}

intptr_t VTxt_ChangedTextAttributes(TextFieldView* self, uint16_t mask, const TextStyleSpec* spec) {
    TextEditRecord* record = Record(self);
    if (record == nullptr || spec == nullptr) return 0;
    // A size of zero or less is dropped from the mask while the other attributes still apply: a
    // request for face and size with size 0 changes only the face.
    if ((mask & kStyleSize) != 0 && spec->size <= 0) mask = uint16_t(mask & ~kStyleSize);
    SetSelectionTextStyle(record, self, mask, *spec);
    return 0;
}

// ---- Commands

namespace {

using TextCommand = bool (*)(TextEditRecord*, ObjectHandle, uint16_t);

// Shared body of the edit menu commands. The mode is handed on, so the same path answers whether
// an item is enabled and carries it out. While the card view is in its editing mode both are
// refused, which leaves the items disabled.
intptr_t RunTextCommand(TextFieldView* self, uint16_t mode, TextCommand command, bool editModeRefuses = true) {
    if (editModeRefuses && CardViewEditing(self)) return 0;
    TextEditRecord* record = Record(self);
    return record != nullptr && command(record, self, mode) ? 1 : 0;
}

// The font and colour commands: a styled field's data, or a plain field's info.
bool CanChangeLook(TextFieldView* self) {
    ObjectHandle field = Field(self);
    if (field == nullptr) return false;
    // Both checks run silently, because this also answers menu queries, which must not bring up a
    // message.
    return FieldFlag(field, kSelGetMultiFont) ? CanModifyData(field, false) : CanModifyInfo(field, false);
}

}  // namespace

intptr_t VTxt_CmdCut(TextFieldView* self, uint16_t mode, uint32_t, void*) { return RunTextCommand(self, mode, &TextCmdCut); }
intptr_t VTxt_CmdCopy(TextFieldView* self, uint16_t mode, uint32_t, void*) { return RunTextCommand(self, mode, &TextCmdCopy); }
intptr_t VTxt_CmdClear(TextFieldView* self, uint16_t mode, uint32_t, void*) {
    return RunTextCommand(self, mode, &TextCmdClear);
}
intptr_t VTxt_CmdPaste(TextFieldView* self, uint16_t mode, uint32_t, void*) {
    return RunTextCommand(self, mode, &TextCmdPaste);
}
intptr_t VTxt_CmdSelectAll(TextFieldView* self, uint16_t mode, uint32_t, void*) {
    return RunTextCommand(self, mode, &TextCmdSelectAll);
}
intptr_t VTxt_CmdUndo(TextFieldView* self, uint16_t mode, uint32_t, void*) {
    return RunTextCommand(self, mode, &TextCmdUndo);
}

intptr_t VTxt_CmdChooseFont(TextFieldView* self, uint16_t mode, uint32_t argument, void* state) {
    // Only the query is answered here; the other modes go to the inherited command, which gets the
    // argument and state unchanged.
    if (mode == kCommandQuery) return CanChangeLook(self) ? 1 : 0;
    return SendSuper<CommandMethod>(TextFieldViewClass, self, kSelCmdChooseFont, mode, argument, state);
}

// The colour dialog is the program's, through the buttons' seam.
intptr_t VTxt_CmdSetTextColor(TextFieldView* self, uint16_t mode, uint32_t, void*) {
    if (mode == kCommandQuery) return CanChangeLook(self) ? 1 : 0;
    ObjectHandle field = Field(self);
    const TextColorDialogProc dialog = GetTextColorDialogProc();
    if (mode != kCommandPerform || field == nullptr || dialog == nullptr || !CanChangeLook(self)) return 0;
    // The result is 64 bits wide so that every 32-bit colour fits and negative values remain free
    // to mean that none was chosen. That case still returns 1, as the command was dealt with.
    const int64_t chosen = dialog(uint32_t(Send<intptr_t()>(field, kSelGetTextColor)));
    if (chosen < 0) return 1;
    Send<PartColorSetMethod>(field, kSelSetTextColor, uint32_t(chosen));
    return 1;
}

intptr_t VTxt_CmdSetTextJust(TextFieldView* self, uint16_t mode, uint32_t argument, void* check) {
    ObjectHandle field = Field(self);
    if (field == nullptr) return 0;
    const int16_t n = int16_t(argument);
    if (mode == kCommandQuery) {
        const int16_t align = int16_t(Send<intptr_t()>(field, kSelGetTextAlign));
        // Menu items count from 1 and sit one above the alignment values: alignment 0 checks item
        // 1, and alignment -1 checks item 0. The output receives the item's own number when it is
        // the current one, otherwise 0.
        if (check != nullptr) *static_cast<int16_t*>(check) = align + 1 == n ? n : int16_t(0);
        return CanModifyInfo(field, false) ? 1 : 0;
    }
    if (mode != kCommandPerform) return 0;
    // The reverse of the query's mapping: item 1 sends 0, and item 0 sends -1 as a byte.
    Send<TextAlignSetMethod>(field, kSelSetTextAlign, uint8_t(int8_t(n - 1)));
    return 1;
}

// Item 0 stands for plain text and item n for bit n-1 of the style, so item 3 is 1 shifted left by
// 2, which is 4. The query and the change both depend on this numbering.
intptr_t VTxt_CmdSetTextStyle(TextFieldView* self, uint16_t mode, uint32_t argument, void* check) {
    ObjectHandle field = Field(self);
    if (field == nullptr) return 0;
    const int16_t n = int16_t(argument);
    uint16_t mask = 0;
    TextStyleSpec spec{};
    Send<GetTextAttributesMethod>(field, kSelGetTextAttributes, &mask, &spec);
    if (mode == kCommandQuery) {
        int16_t report = 0;
        if (n == 0)
            report = (mask & kStyleFace) != 0 ? spec.style : int16_t(-1);
        else
            report = (spec.style & (1 << (n - 1))) != 0 ? n : int16_t(0);
        if (check != nullptr) *static_cast<int16_t*>(check) = report;
        return CanChangeLook(self) ? 1 : 0;
    }
    if (mode != kCommandPerform) return 0;
    TextStyleSpec change{};
    change.style = n == 0 ? int16_t(0) : int16_t(1 << (n - 1));
    // The toggle flag makes choosing a style that is already on switch it off again. Only the face
    // is in the mask, so font, size and colour stay as they are.
    Send<ViewSetTextAttributesMethod>(field, kSelViewSetTextAttributes, uint16_t(kStyleFace | kStyleToggleFace),
                                      &change);
    return 1;
}

// Imports at the selection by describing it as a range of characters, the form the field's import
// takes. A selection is replaced; with only a caret, the import goes in front of the character
// after it.
intptr_t VTxt_CmdImport(TextFieldView* self, uint16_t mode, uint32_t, void*) {
    ObjectHandle field = Field(self);
    TextEditRecord* record = Record(self);
    if (field == nullptr || record == nullptr) return 0;
    static const unsigned char kNoName[1] = {0};
    if (mode == kCommandQuery) return Send<PartFilterNameMethod>(field, kSelCanImport, kNoName) != 0 ? 1 : 0;
    if (mode != kCommandPerform) return 0;
    // The first byte is the length, 4. The literal is split in two because c is a hexadecimal
    // digit and would otherwise be read as part of the escape.
    static const unsigned char kChar[] = "\x04" "char";
    ChunkSpecifier spec{};
    spec.chunkType = uint16_t(RegisterChunkType(kChar, kChunkNumberRange));
    spec.dimension = kChunkNumberRange;
    uint16_t putMode = 0;
    if (record->selectionStart == record->selectionEnd) {
        // Record offsets count from 0 and character chunks from 1. A caret at offset 5 becomes
        // character 6, and the text is put before it.
        spec.bounds.range.from = spec.bounds.range.to = int32_t(record->selectionStart) + 1;
        putMode = uint16_t(BeforePrepositionId());
    } else {
        // A selection from 2 to 5 covers characters 3 to 5. Only the start needs the added 1,
        // because the end offset already equals the number of the last selected character.
        spec.bounds.range.from = int32_t(record->selectionStart) + 1;
        spec.bounds.range.to = record->selectionEnd;
        putMode = uint16_t(IntoPrepositionId());
    }
    ChunkList* chunks = NewChunkList();
    AddChunkSpec(chunks, spec);
    // Undo must be recorded before the import, while the old text and selection are still in
    // place. It is registered as a paste, so VTxt_UndoPasteClear reverses it.
    RememberUndo(self, kSelUndoPasteClear);
    unsigned char filter[256] = {0};
    const bool done = Send<PartImportMethod>(field, kSelImport, chunks, putMode, kNoName, filter) != 0;
    // The list belongs to this method and is freed whether or not the import worked.
    FreeChunkList(chunks);
    if (!done) ReportImportError();
    return done ? 1 : 0;
}

intptr_t VTxt_CmdPrint(TextFieldView* self, uint16_t mode, uint32_t, void*) {
    TextEditRecord* record = Record(self);
    ObjectHandle field = Field(self);
    if (record == nullptr || field == nullptr) return 0;
    // An empty field disables the command.
    if (mode == kCommandQuery) return record->length > 0 ? 1 : 0;
    if (mode != kCommandPerform) return 0;
    return Send<intptr_t()>(field, kSelPrint);
}

intptr_t VTxt_CmdPrintSelection(TextFieldView* self, uint16_t mode, uint32_t, void*) {
    TextEditRecord* record = Record(self);
    ObjectHandle field = Field(self);
    if (record == nullptr || field == nullptr) return 0;
    // Besides some text, this needs a real selection; a bare caret disables the item.
    if (mode == kCommandQuery) return record->length > 0 && record->selectionStart != record->selectionEnd ? 1 : 0;
    if (mode != kCommandPerform) return 0;
    return Send<intptr_t()>(field, kSelPrintSelection);
}

}  // namespace fieldview

namespace {

using namespace fieldview;

// In the class's method-table order.
const MethodBinding kNewOperations[] = {
    Bind<&VTxt_ChangedTextAttributes>(kSelChangedTextAttributes),
    Bind<&VTxt_Clear>(kSelClear),
    Bind<&VTxt_Copy>(kSelCopy),
    Bind<&VTxt_Cut>(kSelCut),
    Bind<&VTxt_CanType>(kSelCanType),
    Bind<&VTxt_GetObjOrigin>(kSelGetObjOrigin),
    Bind<&VTxt_GetStatus>(kSelGetStatus),
    Bind<&VTxt_Paste>(kSelPaste),
    Bind<&VTxt_SelView>(kSelSelView),
    Bind<&VTxt_SetDontWrap>(kSelSetDontWrap),
    Bind<&VTxt_SetFixedLineHeight>(kSelSetFixedLineHeight),
    Bind<&VTxt_SetFoundSelection>(kSelSetFoundSelection),
    Bind<&VTxt_SetLineScroll>(kSelSetLineScroll),
    Bind<&VTxt_SetObjOrigin>(kSelSetObjOrigin),
    Bind<&VTxt_SetScroll>(kSelSetScroll),
    Bind<&VTxt_SetStatus>(kSelSetStatus),
    Bind<&VTxt_UndoCopy>(kSelUndoCopy),
    Bind<&VTxt_UndoCut>(kSelUndoCut),
    Bind<&VTxt_UndoPasteClear>(kSelUndoPasteClear),
    Bind<&VTxt_UndoTyping>(kSelUndoTyping),
    Bind<&VTxt_CmdClear>(kSelCmdClear),
    Bind<&VTxt_CmdCopy>(kSelCmdCopy),
    Bind<&VTxt_CmdCut>(kSelCmdCut),
    Bind<&VTxt_CmdImport>(kSelCmdImport),
    Bind<&VTxt_CmdPaste>(kSelCmdPaste),
    Bind<&VTxt_CmdSelectAll>(kSelCmdSelectAll),
    Bind<&VTxt_CmdSetTextColor>(kSelCmdSetTextColor),
    Bind<&VTxt_CmdSetTextJust>(kSelCmdSetTextJust),
    Bind<&VTxt_CmdSetTextStyle>(kSelCmdSetTextStyle),
    Bind<&VTxt_CmdUndo>(kSelCmdUndo),
};
// Guards against a binding being added or dropped by accident; a deliberate change to the table
// must update the count too.
static_assert(std::size(kNewOperations) == 30);

// These selectors replace methods the view inherits, while the table above introduces operations
// of its own. A method that calls SendSuper belongs here, since it needs an inherited version to
// reach.
const MethodBinding kOverrides[] = {
    Bind<&VTxt_AcceptTab>(kSelAcceptTab),
    Bind<&VTxt_CanClose>(kSelCanClose),
    Bind<&VTxt_ChangedSelected>(kSelChangedSelected),
    Bind<&VTxt_CommandKeyPressed>(kSelCommandKeyPressed),
    Bind<&VTxt_DoRecalc>(kSelDoRecalc),
    Bind<&VTxt_Draw>(kSelDraw),
    Bind<&VTxt_EndPrint>(kSelEndPrint),
    Bind<&VTxt_Free>(kSelFree),
    Bind<&VTxt_GetSelectedChunkDesc>(kSelGetSelectedChunkDesc),
    Bind<&VTxt_GetSelectedLineDesc>(kSelGetSelectedLineDesc),
    Bind<&VTxt_HasFrame>(kSelHasFrame),
    Bind<&VTxt_Idle>(kSelIdle),
    Bind<&VTxt_Init>(kSelInit),
    Bind<&VTxt_KeyPressed>(kSelKeyPressed),
    Bind<&VTxt_MarkReferences>(kSelMarkReferences),
    Bind<&VTxt_MouseAdjust>(kSelMouseAdjust),
    Bind<&VTxt_MouseDown>(kSelMouseDown),
    Bind<&VTxt_MouseStillDown>(kSelMouseStillDown),
    Bind<&VTxt_MouseUp>(kSelMouseUp),
    Bind<&VTxt_KeysPressed>(kSelKeysPressed),
    Bind<&VTxt_BeginPrint>(kSelBeginPrint),
    Bind<&VTxt_ContainsPoint>(kSelContainsPoint),
    Bind<&VTxt_Scroll>(kSelScroll),
    Bind<&VTxt_SetActive>(kSelSetActive),
    Bind<&VTxt_SetModel>(kSelSetModel),
    Bind<&VTxt_SetSelection>(kSelSetSelection),
    Bind<&VTxt_SpecialKey>(kSelSpecialKey),
    Bind<&VTxt_Update>(kSelUpdate),
    Bind<&VTxt_CheckDataModified>(kSelCheckDataModified),
    Bind<&VTxt_CmdChooseFont>(kSelCmdChooseFont),
    Bind<&VTxt_CmdPrint>(kSelCmdPrint),
    Bind<&VTxt_CmdPrintSelection>(kSelCmdPrintSelection),
    Bind<&VTxt_SetViewRect>(kSelSetViewRect),
};
static_assert(std::size(kOverrides) == 33);

}  // namespace

// The registration gives the size of the whole struct as the instance size, so fields added to
// TextFieldView are allowed for without a change here.
const ClassRegistration kTextFieldViewRegistration = {
    &TextFieldViewClass, kComponentViewClassDataSize, sizeof(TextFieldView), kNewOperations, kOverrides,
    nullptr, nullptr,
};

// The text-edit view (TEHD).
#include "text/text_edit_view.h"

#include <algorithm>
#include <vector>

#include "graphics/color_model.h"
#include "graphics/cursors.h"
#include "graphics/drawing_port.h"
#include "objects/class_registration.h"
#include "shell/command_handler.h"
#include "shell/undo_manager.h"
#include "text/edit_operations.h"
#include "text/text_display.h"
#include "text/text_view_scrolling.h"

// Implements a view around one text-edit record as a table of methods reached by selector; most of
// them pass the record and the view on to the edit operations. Attribute changes travel in a loop:
// a setter fills one field and a mask, SetAppTextAttributes hands them to the installed services,
// and the local services store them and announce them to the views in gTextViews. There
// TEHD_Update turns the announcement into ChangedTextAttributes, which restyles the selection.
// TEHD_Init must run first, since it creates the record and registers the view; TEHD_Free undoes
// both.
ClassRecord* TextEditViewClass = nullptr;

namespace {

constexpr ColorValue kDefaultTextColor = PaletteColor(255);
// The offset where class variables begin is counted in, so that the struct ClassData() returns
// lies inside the block the registration asks for.
constexpr uint16_t kTextEditViewClassDataSize = uint16_t(kClassVariablesOffset + sizeof(TextEditViewClassData));

// ---- The program's text attributes until the application keeps them.

uint16_t gAppMask = kStyleFont | kStyleFace | kStyleSize | kStyleAlignment;
// The mask above leaves out kStyleColor, so until a caller sets a colour TEHD_UseAppTextStyle
// masks the colour away and a view keeps its own.
TextStyleSpec gAppSpec{0, 0, 12, 0, kDefaultTextColor, 0, 0, 0};
std::vector<ObjectHandle> gTextViews;   // every live text-edit view, told of changes

void LocalGet(uint16_t* mask, TextStyleSpec* spec) {
    *mask = gAppMask;
    *spec = gAppSpec;
}

// Merges the fields named by the mask into the kept attributes, then announces them with a null
// sender, which is how TEHD_Update tells this announcement from a model's.
void LocalSet(uint16_t mask, const TextStyleSpec& spec) {
    if (mask & kStyleFont) gAppSpec.font = spec.font;
    if (mask & kStyleFace) gAppSpec.style = spec.style;
    if (mask & kStyleSize) gAppSpec.size = spec.size;
    if (mask & kStyleColor) gAppSpec.textColor = spec.textColor;
    if (mask & kStyleAlignment) gAppSpec.alignment = spec.alignment;
    // Bits only accumulate here: an attribute once set stays part of what GetAppTextAttributes
    // reports.
    gAppMask = uint16_t(gAppMask | mask);
    // The change carries the caller's spec and not the merged one, so a receiver may read only the
    // fields its mask names. It lives on this stack frame, so its address is good only while the
    // sends below run.
    TextAttributeChange change{mask, spec};
    // The loop walks a copy because a receiver that creates a view makes TEHD_Init push into
    // gTextViews, which could invalidate the iteration. A view added that way does not hear of
    // this change.
    const std::vector<ObjectHandle> views = gTextViews;
    for (ObjectHandle view : views)
        Send<UpdateMethod>(view, kSelUpdate, nullptr, kSelViewSetTextAttributes, reinterpret_cast<intptr_t>(&change));
}

const TextAttributeServices kLocalServices{&LocalGet, &LocalSet};
// Never null: SetTextAttributeServices puts the local pair back when it is given null, so the
// accessors at the end call through it unchecked.
const TextAttributeServices* gServices = &kLocalServices;

// Needs TextEditViewClass to be set; TEHD_Init tests for that before calling.
TextEditViewClassData& ClassData() {
    return *static_cast<TextEditViewClassData*>(ClassVariables(TextEditViewClass));
}

ObjectHandle Self(TextEditView* self) { return self; }

// Clears placeholder text before the first key, insertion or paste.
void ClearPlaceholder(TextEditView* self) {
    // Without the flag nothing happens, so the key and insertion methods can call this each time;
    // it does its work once until the flag is set again.
    if (!(self->status & kStatusPlaceholder)) return;
    // Sent as a message and not called directly, so a subclass that overrides SetText also sees
    // the placeholder go.
    Send<SetViewTextMethod>(self, kSelSetText, static_cast<const uint8_t*>(nullptr), uint32_t(0), uint16_t(0), uint16_t(0));
    // An empty text already empty is not set again: the selection goes to 0 anyway.
    TextOpSetSelection(self->record, Self(self), 0, 0);
    self->status &= uint16_t(~kStatusPlaceholder);
}

void TellContainerScrollInfo(TextEditView* self) {
    if (self->view.parent != nullptr) Send<intptr_t(ObjectHandle)>(self->view.parent, kSelScrollInfoChanged, Self(self));
}

// The container's owner redraws the view's rectangle.
void TellOwnerInvalidate(TextEditView* self) {
    // A container need not have a model, so it is asked whether it understands the selector before
    // the selector is sent.
    if (self->view.parent == nullptr || !_GTN_UNDERSTANDS(self->view.parent, kSelGetModel)) return;
    ObjectHandle owner = reinterpret_cast<ObjectHandle>(Send<intptr_t()>(self->view.parent, kSelGetModel));
    if (owner != nullptr)
        Send<ChangedMethod>(owner, kSelChanged, kSelInvalidateViewRect,
                            reinterpret_cast<intptr_t>(&self->view.rectangle));
    // GetModel's result is treated as a reference held by this function, so the owner must not be
    // used after this point.
    Release(owner);
}

// ---- Methods

intptr_t TEHD_UseAppTextStyle(TextEditView* self, uint16_t mask) {
    uint16_t appMask = 0;
    TextStyleSpec spec{};
    GetAppTextAttributes(&appMask, &spec);
    // Keeps only what is both asked for and set in the program. With the starting attributes,
    // asking for kStyleFont and kStyleColor yields kStyleFont alone.
    const uint16_t use = uint16_t(mask & appMask);
    // The colour is kept in the view because TEHD_Draw paints the whole text in this one
    // foreground colour.
    if (use & kStyleColor) self->textColor = spec.textColor;
    SetSelectionTextStyle(self->record, Self(self), use, spec);
    return 0;
}

intptr_t TEHD_ChangeScrollInfo(TextEditView*) { return 0; }

intptr_t TEHD_ChangedTextAttributes(TextEditView* self, uint16_t mask, const TextStyleSpec* spec) {
    if (spec == nullptr) return 0;
    if (mask & kStyleColor) self->textColor = spec->textColor;
    // No view is passed here, unlike in TEHD_UseAppTextStyle; the redraw is requested from the
    // container's owner right after.
    SetSelectionTextStyle(self->record, nullptr, mask, *spec);
    TellOwnerInvalidate(self);
    return 0;
}

intptr_t TEHD_Clear(TextEditView* self) {
    TextOpClear(self->record, Self(self));
    return 0;
}

intptr_t TEHD_StoreFrameRect(TextEditView*) { return 1; }

intptr_t TEHD_Copy(TextEditView* self) {
    TextOpCopy(self->record, Self(self));
    return 0;
}

intptr_t TEHD_Cut(TextEditView* self) {
    TextOpCut(self->record, Self(self));
    return 0;
}

intptr_t TEHD_Draw(TextEditView* self, const PortRect* rectangle) {
    TextEditRecord* record = self->record;
    GraphicsPort* previous = CurrentPort();
    // The record's port is selected before the foreground colour is read, so that the colour saved
    // and later restored belongs to the port being drawn in.
    if (record->port != nullptr) SelectPort(record->port);
    record->flags |= kTextFlagNoErase;   // the container draws the background
    const ColorValue fore = GetPortForeColor();
    SetPortForeColor(self->textColor);
    TextEditUpdate(rectangle != nullptr ? *rectangle : self->view.rectangle, record);
    // Remembered for TEHD_DoRecalc, which scrolls the selection back into view after a change if
    // it was in sight at the last drawing.
    self->selectionVisible =
        TextEditIsSelectionVisible(record->selectionStart, record->selectionEnd, record) ? 1 : 0;
    // The colour goes back while the drawing port is still current; after the port switch below it
    // would be set in the wrong port.
    SetPortForeColor(fore);
    if (CurrentPort() != previous) SelectPort(previous);
    return 0;
}

// Swaps the record's active flag for the length of one drawing and puts it back, so the real focus
// state is unchanged. TEHD_Draw is called directly, so a subclass's Draw does not take part.
intptr_t TEHD_DrawActive(TextEditView* self, const PortRect* rectangle, uint8_t active) {
    TextEditRecord* record = self->record;
    const bool was = record->active != 0;
    const bool want = active != 0;
    // Drawn with the highlight as asked, without drawing the change itself.
    record->active = want ? 1 : 0;
    TEHD_Draw(self, rectangle);
    record->active = was ? 1 : 0;
    return 0;
}

// Hands out the view's own record, not a copy; TEHD_Free disposes of it, so the pointer must not
// outlive the view.
intptr_t TEHD_GetHTE(TextEditView* self) { return reinterpret_cast<intptr_t>(self->record); }

intptr_t TEHD_GetSelectedLineRange(TextEditView* self, uint16_t* start, uint16_t* end) {
    TextOpGetSelectedLineRange(self->record, Self(self), start, end);
    return 0;
}

intptr_t TEHD_GetLineText(TextEditView* self, Handle block) {
    return TextOpGetSelectedLineText(self->record, Self(self), block) ? 1 : 0;
}

intptr_t TEHD_GetObjOrigin(TextEditView* self, PortPoint* origin) {
    if (origin != nullptr) *origin = self->origin;
    return 0;
}

intptr_t TEHD_GetSelectionText(TextEditView* self, Handle block) {
    return TextOpGetSelectionText(self->record, Self(self), block) ? 1 : 0;
}

intptr_t TEHD_GetStatus(TextEditView* self) { return self->status; }

intptr_t TEHD_GetText(TextEditView* self) { return reinterpret_cast<intptr_t>(TextOpGetText(self->record)); }

intptr_t TEHD_GetTextAttributes(TextEditView* self, uint16_t* mask, TextStyleSpec* spec) {
    uint16_t m = 0;
    TextStyleSpec s{};
    GetSelectionTextStyle(self->record, Self(self), &m, &s);
    // The view has one colour for all its text, so its colour replaces whatever the selection
    // reported and the colour bit is set in the result even for a mixed selection.
    s.textColor = self->textColor;
    m |= kStyleColor;
    if (mask != nullptr) *mask = m;
    if (spec != nullptr) *spec = s;
    return 0;
}

intptr_t TEHD_GetTextAlign(TextEditView* self) {
    TextStyleSpec spec{};
    TEHD_GetTextAttributes(self, nullptr, &spec);
    return spec.alignment;
}

intptr_t TEHD_GetTextColor(TextEditView* self) { return intptr_t(self->textColor); }

// Font, size and style below are answered from the program's attributes, not from the selection.
// TEHD_GetTextAlign and TEHD_GetTextColor differ: they answer from the record and the view.
TextStyleSpec AppSpec() {
    uint16_t mask = 0;
    TextStyleSpec spec{};
    GetAppTextAttributes(&mask, &spec);
    return spec;
}

intptr_t TEHD_GetTextFont(TextEditView*) { return AppSpec().font; }
intptr_t TEHD_GetTextSize(TextEditView*) { return AppSpec().size; }
intptr_t TEHD_GetTextStyle(TextEditView*) { return AppSpec().style; }

intptr_t TEHD_GetTextFormat(TextEditView* self, int16_t* height, int16_t* ascent) {
    if (height != nullptr) *height = self->record->lineHeight;
    if (ascent != nullptr) *ascent = self->record->ascent;
    return 0;
}

intptr_t TEHD_Insert(TextEditView* self, const uint8_t* text, uint16_t count) {
    // The placeholder has to go first; otherwise the new text would join it, and the next key
    // would wipe both.
    ClearPlaceholder(self);
    TextOpInsert(self->record, Self(self), text, count, 2);
    return 1;
}

intptr_t TEHD_MinimumRect(TextEditView*, PortRect* rectangle) {
    // Widens an empty or inverted rectangle to one pixel: left 10 and right 10 become 10 and 11,
    // while left 10 and right 50 stay as they are. The height is not looked at.
    if (rectangle != nullptr && rectangle->right <= rectangle->left) rectangle->right = int16_t(rectangle->left + 1);
    return 0;
}

intptr_t TEHD_Paste(TextEditView* self) {
    ClearPlaceholder(self);
    TextOpPaste(self->record, Self(self));
    return 1;
}

intptr_t TEHD_SelView(TextEditView* self, int16_t direction) {
    const int32_t target = TextOpSelView(self->record, Self(self), direction);
    // A negative target means there is no new top line; the 0 tells TEHD_DoRecalc that its redraw
    // is still needed.
    if (target < 0) return 0;
    // Stored as a text offset and not as a line number, because line numbers shift when the text
    // is wrapped anew. TEHD_DoRecalc turns it back into a line.
    self->topOffset = TextEditLineStart(self->record, target);
    return 1;
}

intptr_t TEHD_SetHTE(TextEditView* self, TextEditRecord* record) {
    // Only the pointer changes. The previous record is not disposed of here, so whoever swaps
    // records has to look after it; TEHD_Free later disposes of the one installed at that time.
    self->record = record;
    return 0;
}

intptr_t TEHD_SetObjOrigin(TextEditView* self, PortPoint* origin) {
    if (origin == nullptr) return 0;
    PortPoint wanted = *origin;
    // The operation gets the wanted origin by address, so what is stored below is the value it
    // leaves there. If it returns false, the old origin stays and the container is not told.
    if (TextOpSetOrigin(self->record, Self(self), &wanted, self->origin)) {
        self->origin = wanted;
        TellContainerScrollInfo(self);
    }
    *origin = self->origin;
    return 0;
}

intptr_t TEHD_SetSelection(TextEditView* self, uint16_t start, uint16_t end) {
    TextOpSetSelection(self->record, Self(self), start, end);
    return 0;
}

intptr_t TEHD_SetStatus(TextEditView* self, uint16_t bits, uint8_t on) {
    // Touches only the given bits: with status 5 and bits 4, on leaves 5 and off gives 1.
    self->status = on ? uint16_t(self->status | bits) : uint16_t(self->status & ~bits);
    return 0;
}

intptr_t TEHD_SetText(TextEditView* self, const uint8_t* text, uint32_t count, uint16_t start, uint16_t end) {
    TextOpSetText(self->record, Self(self), text, count, start, end);
    return 0;
}

// Does not change this view itself but the program's attributes; the view hears of it through the
// announcement. With the local services, a change made through one view therefore restyles the
// selection in the other registered views too.
intptr_t TEHD_SetTextAttributes(TextEditView*, uint16_t mask, TextStyleSpec* spec) {
    if (spec != nullptr) SetAppTextAttributes(mask, *spec);
    return 0;
}

// The spec's other fields are zero, and the mask is what keeps those zeros from being taken as
// settings.
intptr_t SetOneAttribute(TextEditView* self, uint16_t mask, TextStyleSpec spec) {
    return TEHD_SetTextAttributes(self, mask, &spec);
}

intptr_t TEHD_SetTextAlign(TextEditView* self, int16_t value) {
    TextStyleSpec spec{};
    spec.alignment = value;
    return SetOneAttribute(self, kStyleAlignment, spec);
}

intptr_t TEHD_SetTextColor(TextEditView* self, ColorValue color) {
    TextStyleSpec spec{};
    spec.textColor = color;
    return SetOneAttribute(self, kStyleColor, spec);
}

intptr_t TEHD_SetTextFont(TextEditView* self, int16_t value) {
    TextStyleSpec spec{};
    spec.font = value;
    return SetOneAttribute(self, kStyleFont, spec);
}

intptr_t TEHD_SetTextSize(TextEditView* self, int16_t value) {
    TextStyleSpec spec{};
    spec.size = value;
    return SetOneAttribute(self, kStyleSize, spec);
}

intptr_t TEHD_SetTextStyle(TextEditView* self, int16_t value) {
    TextStyleSpec spec{};
    spec.style = value;
    return SetOneAttribute(self, kStyleFace, spec);
}

intptr_t TEHD_UndoCut(TextEditView* self, int16_t code, Handle data) {
    return TextOpUndoCut(self->record, Self(self), code, data);
}
intptr_t TEHD_UndoCopy(TextEditView* self, int16_t code, Handle data) {
    return TextOpUndoCopy(self->record, Self(self), code, data);
}
intptr_t TEHD_UndoPasteClear(TextEditView* self, int16_t code, Handle data) {
    return TextOpUndoPasteClear(self->record, Self(self), code, data);
}
intptr_t TEHD_UndoTyping(TextEditView* self, int16_t code, Handle data) {
    return TextOpUndoTyping(self->record, Self(self), code, data);
}

intptr_t TEHD_CmdClear(TextEditView* self, uint16_t mode, uint32_t, void*) {
    return TextCmdClear(self->record, Self(self), mode) ? 1 : 0;
}
intptr_t TEHD_CmdCopy(TextEditView* self, uint16_t mode, uint32_t, void*) {
    return TextCmdCopy(self->record, Self(self), mode) ? 1 : 0;
}
intptr_t TEHD_CmdCut(TextEditView* self, uint16_t mode, uint32_t, void*) {
    return TextCmdCut(self->record, Self(self), mode) ? 1 : 0;
}
// The font dialog belongs to the dialogs; until it exists choosing a font
// is offered and does nothing.
intptr_t TEHD_CmdChooseFont(TextEditView*, uint16_t, uint32_t, void*) { return 1; }
intptr_t TEHD_CmdPaste(TextEditView* self, uint16_t mode, uint32_t, void*) {
    return TextCmdPaste(self->record, Self(self), mode) ? 1 : 0;
}
intptr_t TEHD_CmdSelectAll(TextEditView* self, uint16_t mode, uint32_t, void*) {
    return TextCmdSelectAll(self->record, Self(self), mode) ? 1 : 0;
}
// The colour dialog likewise.
intptr_t TEHD_CmdSetTextColor(TextEditView*, uint16_t, uint32_t, void*) { return 1; }

// Argument 0 means plain and n from 1 up means face bit n - 1. A query writes a number that equals
// the argument when the item applies: with style 5, items 1 and 3 report 1 and 3, item 2 reports
// 0, and item 0 reports 5, so plain does not match.
intptr_t TEHD_CmdSetTextStyle(TextEditView* self, uint16_t mode, uint32_t argument, void* check) {
    const int16_t n = int16_t(argument);
    uint16_t mask = 0;
    TextStyleSpec spec{};
    TEHD_GetTextAttributes(self, &mask, &spec);
    if (mode == kCommandQuery) {
        // Item 8 is not offered by a query; check is left unwritten.
        if (n == 8) return 0;
        int16_t report = 0;
        if (n == 0)
            report = spec.style;
        else
            report = (spec.style & (1 << (n - 1))) ? n : 0;
        if (check != nullptr) *static_cast<int16_t*>(check) = report;
        return 1;
    }
    if (mode != kCommandPerform) return 0;
    // Flips one bit of the selection's style: style 5 with item 1 gives 4. The finished style is
    // then sent as the program's face, so other views receive this value and do not flip a bit of
    // their own.
    const int16_t face = n == 0 ? int16_t(0) : int16_t(spec.style ^ (1 << (n - 1)));
    Send<TextNumberMethod>(self, kSelSetTextStyle, face);
    return 1;
}

intptr_t TEHD_CmdSetTextJust(TextEditView* self, uint16_t mode, uint32_t argument, void* check) {
    const int16_t n = int16_t(argument);
    if (mode == kCommandQuery) {
        const int16_t align = int16_t(TEHD_GetTextAlign(self));
        // Item n stands for alignment n - 1. With alignment 1, item 2 reports 2 and matches; item
        // 3 also reports 2, which differs from 3 and so reads as not chosen.
        if (check != nullptr) *static_cast<int16_t*>(check) = (n - 1 == align) ? n : int16_t(n - 1);
        return 1;
    }
    if (mode != kCommandPerform) return 0;
    Send<TextNumberMethod>(self, kSelSetTextAlign, int16_t(n - 1));
    return 1;
}

intptr_t TEHD_CmdUndo(TextEditView* self, uint16_t mode, uint32_t, void*) {
    return TextCmdUndo(self->record, Self(self), mode) ? 1 : 0;
}

// ---- Overrides

intptr_t TEHD_CommandKeyPressed(TextEditView* self, uint8_t character, uint16_t modifiers, uint8_t keyCode) {
    // Cursor keys are tried first, and only what the operation declines goes on to the superclass.
    if (TextOpCursorKey(self->record, Self(self), keyCode, modifiers)) return 1;
    return SendSuper<KeyMethod>(TextEditViewClass, self, kSelCommandKeyPressed, character, modifiers, keyCode);
}

// Works through the flag bits in order, with earlier steps adding bits for later ones: rectangle
// (4), text (8), scrolling (0x10, 0x800), scroll information (0x100), redraw (0x400, then 2).
// Moving a step changes which bits the following ones see.
intptr_t TEHD_DoRecalc(TextEditView* self, uint32_t flags) {
    TextEditRecord* record = self->record;
    // Taken before any bit is added, since the steps below set 0x10 themselves and the scroll step
    // must know whether the caller asked for it.
    const bool askedScroll = (flags & 0x10) != 0;
    // Shorthand for four bits: 0xd10 is 0x800, 0x400, 0x100 and 0x10 together.
    if (flags & 0x80) flags |= 0xd10;
    if (flags & 4) {
        const PortRect rect = self->view.rectangle;
        PortRect destination = rect;
        // Scrolling moves the destination against the view: with the view's top at 50 and a
        // vertical origin of 30, the text begins at 20.
        OffsetPortRect(&destination, int16_t(-self->origin.h), int16_t(-self->origin.v));
        // Copied before TextEditSetRects replaces it, because the size comparisons below need the
        // old rectangle.
        const PortRect old = record->view;
        TextEditSetRects(record, destination, rect);
        if (RectWidth(old) != RectWidth(rect)) flags |= 0x100;
        if (RectHeight(old) != RectHeight(rect)) flags |= 0x110;
    }
    if (flags & 8) {
        flags |= 0x110;
        if (flags & 0x200) {
            // With 0x200 a redraw is wanted only if the range recorded as changed, which
            // TextEditRecalc writes, can be seen.
            if (TextEditIsSelectionVisible(record->changedStart, record->changedEnd, record)) flags |= 0x400;
        } else {
            flags |= 0x400;
            TextEditInvalidateLines(record);
        }
    }
    // Putting the old top line back is part of the scroll step, so 0x800 has to bring 0x10 along.
    if (flags & 0x800) flags |= 0x10;
    if (flags & 0x10) {
        if (flags & 0x800) {
            Send<DeferRedrawMethod>(self, kSelDeferRedraw, uint8_t(1));
            const PortPoint before = self->origin;
            // The remembered offset is looked up in the new layout, so the text that was at the
            // top returns there even if its line number is now another.
            const int32_t line = TextEditLineOfOffset(record, self->topOffset);
            Send<ScrollMethod>(self, kSelScroll, uint8_t(1), ScrollCode(kScrollToLine, int16_t(line)));
            Send<DeferRedrawMethod>(self, kSelDeferRedraw, uint8_t(0));
            // If the origin moved, the scroll counts as having covered the redraw and the scroll
            // information, so both bits (0x400 and 0x100) are dropped.
            if (before.v != self->origin.v || before.h != self->origin.h) flags &= ~uint32_t(0x500);
        }
        // A selection that was in sight is kept in sight. One the user had scrolled away from is
        // brought back only at the caller's request, not because of bits added above.
        if (self->selectionVisible || askedScroll) {
            if (Send<SelViewMethod>(self, kSelSelView, int16_t(0)) != 0) flags &= ~uint32_t(0x500);
        }
    }
    if (flags & 0x100) TellContainerScrollInfo(self);
    // 0x400 is known only in this method; the superclass is sent the single bit 2 in its place.
    if (flags & 0x400) flags |= 2;
    if (flags & 2) SendSuper<DoRecalcMethod>(TextEditViewClass, self, kSelDoRecalc, uint32_t(2));
    TellOwnerInvalidate(self);
    return 0;
}

intptr_t TEHD_Free(TextEditView* self) {
    // The view leaves the list before its record goes, so a later announcement is not sent to a
    // view without a record.
    gTextViews.erase(std::remove(gTextViews.begin(), gTextViews.end(), Self(self)), gTextViews.end());
    TextOpDispose(self->record, Self(self));
    self->record = nullptr;
    return SendSuper<OperationMethod>(TextEditViewClass, self, kSelFree);
}

intptr_t TEHD_GetScrollInfo(TextEditView* self, uint8_t vertical, int32_t* minimum, int32_t* maximum,
                            int32_t* position) {
    TextOpGetScrollInfo(self->record, Self(self), vertical != 0, minimum, maximum, position);
    return 0;
}

intptr_t TEHD_GotFocus(TextEditView* self) {
    TextOpActivate(self->record, Self(self), true);
    return 0;
}

intptr_t TEHD_Idle(TextEditView* self) {
    TextOpIdle(self->record, Self(self));
    return SendSuper<OperationMethod>(TextEditViewClass, self, kSelIdle);
}

intptr_t TEHD_Init(TextEditView* self) {
    SendSuper<OperationMethod>(TextEditViewClass, self, kSelInit);
    // The class pointer is tested first because ClassData() follows it without a check.
    const bool styled = TextEditViewClass != nullptr && ClassData().styled != 0;
    self->record = TextOpCreate(styled, nullptr, nullptr, nullptr);
    self->origin = PortPoint{0, 0};
    self->textColor = kDefaultTextColor;
    self->status = 0;
    self->topOffset = 0;
    self->selectionVisible = 0;
    gTextViews.push_back(Self(self));
    // A missing record is reported as 1. The view is on the list by then in either case, and
    // TEHD_Free is what takes it off.
    return self->record != nullptr ? 0 : 1;
}

intptr_t TEHD_KeyPressed(TextEditView* self, uint8_t character, uint16_t modifiers, uint8_t) {
    ClearPlaceholder(self);
    TextOpKey(self->record, Self(self), character, modifiers);
    return 1;
}

intptr_t TEHD_LostFocus(TextEditView* self) {
    TextOpActivate(self->record, Self(self), false);
    return 0;
}

intptr_t TEHD_MouseAdjust(TextEditView* self, PortPoint point, uint32_t) {
    // Tested against the record's view rectangle; outside it the cursor is left alone and 0 is
    // returned.
    if (!PointInRect(point, self->record->view)) return 0;
    SetCursorByNumber(1);
    return 1;
}

intptr_t TEHD_MouseDown(TextEditView* self, PortPoint point, uint32_t press) {
    // Only the flag is cleared, not the text: after a click the placeholder counts as ordinary
    // text, and the next key no longer removes it. TEHD_SpecialKey does the same.
    self->status &= uint16_t(~kStatusPlaceholder);
    TextOpClick(self->record, Self(self), point, uint16_t(press & 0xFFFF));
    return 1;
}

intptr_t TEHD_KeysPressed(TextEditView* self, const uint8_t* characters, const uint16_t*, const uint8_t*,
                          int16_t count) {
    ClearPlaceholder(self);
    // An empty batch inserts nothing, though the placeholder has been cleared by then.
    if (count > 0) TextOpInsertKeys(self->record, Self(self), characters, uint16_t(count));
    return 1;
}

intptr_t TEHD_Scroll(TextEditView* self, uint8_t byLines, int32_t kindAndValue) {
    const int32_t target = TextOpScroll(self->record, Self(self), byLines != 0, kindAndValue);
    // Keeps the remembered top line in step with the scroll; a negative target leaves it as it was
    // and is still returned to the sender.
    if (target >= 0) self->topOffset = TextEditLineStart(self->record, target);
    return target;
}

intptr_t TEHD_SetRectangle(TextEditView* self, const PortRect* rectangle) {
    if (rectangle == nullptr) return 0;
    TextOpSetRect(self->record, Self(self), *rectangle, ViewClass);
    return 0;
}

intptr_t TEHD_SpecialKey(TextEditView* self, uint8_t, uint16_t modifiers, uint8_t keyCode) {
    self->status &= uint16_t(~kStatusPlaceholder);
    TextOpSpecialKey(self->record, Self(self), keyCode, modifiers);
    return 1;
}

intptr_t TEHD_Update(TextEditView* self, ObjectHandle sender, Selector selector, intptr_t value) {
    // The program's current text attributes come without a sender; a model
    // announcing its own attributes under the same selector is not one.
    if (selector == kSelViewSetTextAttributes && sender == nullptr && value != 0) {
        // The value is the address of a change on the sender's stack. An application that installs
        // its own services has to announce with this same struct and a null sender for its changes
        // to arrive here.
        const auto* change = reinterpret_cast<const TextAttributeChange*>(value);
        return Send<ChangedTextAttributesMethod>(self, kSelChangedTextAttributes, change->mask, &change->spec);
    }
    return SendSuper<UpdateMethod>(TextEditViewClass, self, kSelUpdate, sender, selector, value);
}

intptr_t TEHD_InitClass(ClassRecord* classRecord) {
    // Works on the class record passed in and not on the global pointer, so it does not depend on
    // TextEditViewClass being set yet.
    auto& data = *static_cast<TextEditViewClassData*>(ClassVariables(classRecord));
    data.styled = 0;
    data.sharedPort = GetSharedMemoryPort();
    return 0;
}

const MethodBinding kTextEditViewOperations[] = {
    Bind<&TEHD_UseAppTextStyle>(kSelUseAppTextStyle),
    Bind<&TEHD_ChangeScrollInfo>(kSelChangeScrollInfo),
    Bind<&TEHD_ChangedTextAttributes>(kSelChangedTextAttributes),
    Bind<&TEHD_Clear>(kSelClear),
    Bind<&TEHD_StoreFrameRect>(kSelStoreFrameRect),
    Bind<&TEHD_Copy>(kSelCopy),
    Bind<&TEHD_Cut>(kSelCut),
    Bind<&TEHD_DrawActive>(kSelDrawActive),
    Bind<&TEHD_GetHTE>(kSelGetHTE),
    Bind<&TEHD_GetSelectedLineRange>(kSelGetSelectedLineRange),
    Bind<&TEHD_GetLineText>(kSelGetLineText),
    Bind<&TEHD_GetObjOrigin>(kSelGetObjOrigin),
    Bind<&TEHD_GetSelectionText>(kSelGetSelectionText),
    Bind<&TEHD_GetStatus>(kSelGetStatus),
    Bind<&TEHD_GetText>(kSelGetText),
    Bind<&TEHD_GetTextAlign>(kSelGetTextAlign),
    Bind<&TEHD_GetTextAttributes>(kSelViewGetTextAttributes),
    Bind<&TEHD_GetTextColor>(kSelGetTextColor),
    Bind<&TEHD_GetTextFont>(kSelGetTextFont),
    Bind<&TEHD_GetTextFormat>(kSelGetTextFormat),
    Bind<&TEHD_GetTextSize>(kSelGetTextSize),
    Bind<&TEHD_GetTextStyle>(kSelGetTextStyle),
    Bind<&TEHD_Insert>(kSelInsert),
    Bind<&TEHD_MinimumRect>(kSelMinimumRect),
    Bind<&TEHD_Paste>(kSelPaste),
    Bind<&TEHD_SelView>(kSelSelView),
    Bind<&TEHD_SetHTE>(kSelSetHTE),
    Bind<&TEHD_SetObjOrigin>(kSelSetObjOrigin),
    Bind<&TEHD_SetSelection>(kSelSetSelection),
    Bind<&TEHD_SetStatus>(kSelSetStatus),
    Bind<&TEHD_SetText>(kSelSetText),
    Bind<&TEHD_SetTextAlign>(kSelSetTextAlign),
    Bind<&TEHD_SetTextAttributes>(kSelViewSetTextAttributes),
    Bind<&TEHD_SetTextColor>(kSelSetTextColor),
    Bind<&TEHD_SetTextFont>(kSelSetTextFont),
    Bind<&TEHD_SetTextSize>(kSelSetTextSize),
    Bind<&TEHD_SetTextStyle>(kSelSetTextStyle),
    Bind<&TEHD_UndoCut>(kSelUndoCut),
    Bind<&TEHD_UndoCopy>(kSelUndoCopy),
    Bind<&TEHD_UndoPasteClear>(kSelUndoPasteClear),
    Bind<&TEHD_UndoTyping>(kSelUndoTyping),
    Bind<&TEHD_CmdClear>(kSelCmdClear),
    Bind<&TEHD_CmdCopy>(kSelCmdCopy),
    Bind<&TEHD_CmdCut>(kSelCmdCut),
    Bind<&TEHD_CmdChooseFont>(kSelCmdChooseFont),
    Bind<&TEHD_CmdPaste>(kSelCmdPaste),
    Bind<&TEHD_CmdSelectAll>(kSelCmdSelectAll),
    Bind<&TEHD_CmdSetTextColor>(kSelCmdSetTextColor),
    Bind<&TEHD_CmdSetTextStyle>(kSelCmdSetTextStyle),
    Bind<&TEHD_CmdSetTextJust>(kSelCmdSetTextJust),
    Bind<&TEHD_CmdUndo>(kSelCmdUndo),
};
// The entry count is pinned, so adding or dropping a row means changing this number as well.
static_assert(std::size(kTextEditViewOperations) == 51);

const MethodBinding kTextEditViewOverrides[] = {
    Bind<&TEHD_CommandKeyPressed>(kSelCommandKeyPressed),
    Bind<&TEHD_DoRecalc>(kSelDoRecalc),
    Bind<&TEHD_Draw>(kSelDraw),
    Bind<&TEHD_Free>(kSelFree),
    Bind<&TEHD_GetScrollInfo>(kSelGetScrollInfo),
    Bind<&TEHD_GotFocus>(kSelGotFocus),
    Bind<&TEHD_Idle>(kSelIdle),
    Bind<&TEHD_Init>(kSelInit),
    Bind<&TEHD_KeyPressed>(kSelKeyPressed),
    Bind<&TEHD_LostFocus>(kSelLostFocus),
    Bind<&TEHD_MouseAdjust>(kSelMouseAdjust),
    Bind<&TEHD_MouseDown>(kSelMouseDown),
    Bind<&TEHD_KeysPressed>(kSelKeysPressed),
    Bind<&TEHD_Scroll>(kSelScroll),
    Bind<&TEHD_SetRectangle>(kSelSetRectangle),
    Bind<&TEHD_SpecialKey>(kSelSpecialKey),
    Bind<&TEHD_Update>(kSelUpdate),
    Bind<&TEHD_InitClass>(kSelInitClass),
};
static_assert(std::size(kTextEditViewOverrides) == 18);

}  // namespace

const ClassRegistration kTextEditViewRegistration = {
    &TextEditViewClass, kTextEditViewClassDataSize, sizeof(TextEditView), kTextEditViewOperations,
    kTextEditViewOverrides, &TEHD_InitClass, nullptr,
};

// Keeps the pointer and does not copy the struct, so the services must stay alive while installed.
// The announcement is made inside LocalSet; a replacement set function has to make its own.
void SetTextAttributeServices(const TextAttributeServices* services) {
    gServices = services != nullptr ? services : &kLocalServices;
}

void GetAppTextAttributes(uint16_t* mask, TextStyleSpec* spec) { gServices->get(mask, spec); }
void SetAppTextAttributes(uint16_t mask, const TextStyleSpec& spec) { gServices->set(mask, spec); }

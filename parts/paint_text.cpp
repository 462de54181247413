// PaintTextView (PTEH) and the text tool: the text typed at a click point of
// a bitmap part, its box by alignment, the first baseline kept through size
// changes, and committing it into the part's pixels.
#include "parts/paint_text.h"

#include "graphics/color_model.h"
#include "graphics/drawing_port.h"
#include "objects/class_registration.h"
#include "parts/paint_settings.h"
#include "parts/paint_tools.h"
#include "runtime/retained.h"
#include "script/global_properties.h"
#include "shell/command_handler.h"
#include "text/edit_operations.h"
#include "text/style_runs.h"
#include "text/text_view_scrolling.h"

// Keeps one line of editing text floating over a bitmap part until it is drawn into the part's
// pixels. A press with the tool commits the previous text, opens a new one through the part's
// model and places its box so that the click lies on the baseline. While typing, keys go to the
// superclass and the changes are redrawn through the owning part. startPos and the record's
// alignment together determine the box, so a change to either has to be followed by Layout.
// Committing draws into the picture and the mask and only then closes the text object.
ClassRecord* PaintTextViewClass = nullptr;

namespace {

// The far edges are fixed coordinates in the part, not widths counted from the anchor.
constexpr int16_t kBoxFar = 1800;
constexpr int16_t kBoxHalf = 900;
constexpr uint16_t kAppStyleMask = 0x2F;   // font, face, size, colour, alignment
constexpr uint8_t kFirstArrow = 28;
constexpr uint8_t kLastArrow = 31;

TextEditRecord* RecordOf(PaintTextView* self) { return self->text.record; }

// The format is asked of the view itself, so the answer follows its current style; it is 0 when
// the call fills nothing in.
int16_t Ascent(PaintTextView* self) {
    int16_t height = 0, ascent = 0;
    Send<intptr_t(int16_t*, int16_t*)>(self, kSelGetTextFormat, &height, &ascent);
    return ascent;
}

// Recomputes the rectangle from startPos and the record's alignment. Without a record the text
// counts as left aligned.
void Layout(PaintTextView* self) {
    TextEditRecord* record = RecordOf(self);
    const PortRect box = PaintTextBox(self->startPos, record != nullptr ? record->justification : kJustLeft);
    Send<SetViewRectMethod>(self, kSelSetRectangle, &box);
}

void MarkOwnerModified(PaintTextView* self) {
    if (self->owner != nullptr) Send<intptr_t(uint8_t)>(self->owner, kSelSetAddDataModified, uint8_t(1));
}

// Passes the address of the rectangle as the message's argument, so it only has to live for the
// duration of the call. A text without an owner redraws nothing.
void OwnerRedraw(PaintTextView* self, const PortRect& r) {
    if (self->owner != nullptr) Send<ChangedMethod>(self->owner, kSelChanged, kSelInvalidateViewRect, reinterpret_cast<intptr_t>(&r));
}

// Asks the application object only if it understands the message; without one the arrows count as
// off.
bool TextArrowsOn() {
    Retained<> app(GetApplicationObject());
    return app && _GTN_UNDERSTANDS(app.get(), SelectorOf("GetTextArrows")) &&
           Send<intptr_t()>(app.get(), SelectorOf("GetTextArrows")) != 0;
}

// After a key: the caret kept in view, and the text redrawn through the
// part, so that every view of it follows.
void ScrollCaret(PaintTextView* self) {
    if (TextEditRecord* record = RecordOf(self))
        AutoScrollToSelection(record, self, nullptr, record->selectionStart, nullptr, nullptr);
    OwnerRedraw(self, self->text.view.rectangle);
}

intptr_t PTEH_GetStartPos(PaintTextView* self, PortPoint* out) {
    if (out != nullptr) *out = self->startPos;
    return 1;
}

intptr_t PTEH_SetStartPos(PaintTextView* self, const PortPoint* point) {
    if (point == nullptr) return 0;
    self->startPos = *point;
    Layout(self);
    return 0;
}

// The first baseline stays where it was when the ascent changes.
intptr_t PTEH_ChangedTextAttributes(PaintTextView* self, uint16_t mask, const TextStyleSpec* spec) {
    // Without a style or a record nothing is touched, and the owner's redraw is not deferred
    // either. Past this point each deferral needs the matching release at the end.
    if (spec == nullptr || RecordOf(self) == nullptr) return 0;
    if (self->owner != nullptr) Send<ChangedMethod>(self->owner, kSelChanged, kSelDeferRedraw, intptr_t(1));
    // A copy, since the layout below replaces the rectangle and the old area still has to be
    // redrawn.
    const PortRect before = self->text.view.rectangle;
    const int16_t oldAscent = Ascent(self);
    if ((mask & kStyleColor) != 0) self->text.textColor = spec->textColor;
    SetSelectionTextStyle(RecordOf(self), nullptr, mask, *spec);
    const int16_t newAscent = Ascent(self);
    if (newAscent != oldAscent) {
        // The anchor moves by the difference of the ascents. With startPos.v at 88 and the ascent
        // going from 12 to 18, it becomes 82, and the baseline stays at 88 + 12 = 82 + 18 = 100.
        const PortPoint moved{int16_t(self->startPos.v + oldAscent - newAscent), self->startPos.h};
        // This lays the box out too, with the record's alignment, so a mask that changes size and
        // alignment together needs no second layout.
        PTEH_SetStartPos(self, &moved);
    } else if ((mask & kStyleAlignment) != 0) {
        Layout(self);
    }
    // Both the old and the new area are redrawn, or text that shrank or moved would leave its
    // former pixels on the screen.
    OwnerRedraw(self, before);
    OwnerRedraw(self, self->text.view.rectangle);
    if (self->owner != nullptr) Send<ChangedMethod>(self->owner, kSelChanged, kSelDeferRedraw, intptr_t(0));
    return 0;
}

intptr_t PTEH_Init(PaintTextView* self) {
    const intptr_t answer = SendSuper<OperationMethod>(PaintTextViewClass, self, kSelInit);
    self->startPos = PortPoint{0, 0};
    // The owner stays null until SetPaintTextOwner sets it; until then the redraw and modified
    // messages are skipped.
    self->owner = nullptr;
    Send<SetStatusMethod>(self, kSelSetStatus, uint16_t(0), uint8_t(1));
    return answer;
}

intptr_t PTEH_SetTextAttributes(PaintTextView* self, uint16_t mask, TextStyleSpec* spec) {
    const intptr_t answer =
        SendSuper<ViewSetTextAttributesMethod>(PaintTextViewClass, self, kSelViewSetTextAttributes, mask, spec);
    // Done after the superclass has handled the attributes, because Layout reads the alignment
    // from the record.
    if ((mask & kStyleAlignment) != 0) Layout(self);
    return answer;
}

intptr_t PTEH_KeyPressed(PaintTextView* self, uint8_t character, uint16_t modifiers, uint8_t keyCode) {
    // The part is marked before the superclass sees the key, and so also for a key that is not
    // taken.
    MarkOwnerModified(self);
    const intptr_t taken = SendSuper<KeyMethod>(PaintTextViewClass, self, kSelKeyPressed, character, modifiers, keyCode);
    if (taken != 0) ScrollCaret(self);
    return taken;
}

intptr_t PTEH_SpecialKey(PaintTextView* self, uint8_t key, uint16_t modifiers, uint8_t keyCode) {
    const bool arrow = key >= kFirstArrow && key <= kLastArrow;
    // An arrow key marks the part as modified only when text arrows are on; the other special keys
    // mark it regardless.
    if (!arrow || TextArrowsOn()) MarkOwnerModified(self);
    const intptr_t taken = SendSuper<KeyMethod>(PaintTextViewClass, self, kSelSpecialKey, key, modifiers, keyCode);
    if (taken != 0) ScrollCaret(self);
    return taken;
}

const MethodBinding kNewOperations[] = {
    Bind<&PTEH_GetStartPos>(kSelGetStartPos),
    Bind<&PTEH_SetStartPos>(kSelSetStartPos),
};
static_assert(std::size(kNewOperations) == 2);

const MethodBinding kOverrides[] = {
    Bind<&PTEH_ChangedTextAttributes>(kSelChangedTextAttributes),
    Bind<&PTEH_Init>(kSelInit),
    Bind<&PTEH_SetTextAttributes>(kSelViewSetTextAttributes),
    Bind<&PTEH_KeyPressed>(kSelKeyPressed),
    Bind<&PTEH_SpecialKey>(kSelSpecialKey),
};
static_assert(std::size(kOverrides) == 5);

// Gives null for a null view, a view without a model or a part without floating text. The pointer
// is borrowed from the model.
PaintTextView* TextObjectOf(BitmapObjectView* view) {
    ObjectHandle model = view != nullptr ? BitmapViewModel(view) : nullptr;
    return model != nullptr ? static_cast<PaintTextView*>(static_cast<BitmapObject*>(model)->textObject) : nullptr;
}

// The text drawn into the current port; the record measures in the shared
// port again afterwards (a pixel image's port does not outlive the draw).
void DrawInto(PaintTextView* text, const PortRect& r) {
    TextEditRecord* record = RecordOf(text);
    if (record == nullptr) return;
    // The caller must have made the target port current first, since the record draws into
    // whichever port is current here.
    record->port = CurrentPort();
    Send<DrawTextViewMethod>(text, kSelDraw, &r);
    record->port = GetSharedMemoryPort();
}

}  // namespace

PortRect PaintTextBox(PortPoint anchor, int16_t justification) {
    // The top is the anchor's for each alignment and the bottom stays at 1800; only left and right
    // vary. With the anchor at h 200, left gives 200 to 1800, centred -700 to 1100, and right
    // -1800 to 200.
    PortRect box{anchor.v, anchor.h, kBoxFar, kBoxFar};
    if (justification == kJustCenter) {
        box.left = int16_t(anchor.h - kBoxHalf);
        box.right = int16_t(anchor.h + kBoxHalf);
    } else if (justification == kJustRight) {
        box.left = int16_t(-kBoxFar);
        box.right = anchor.h;
    }
    return box;
}

void SetPaintTextOwner(ObjectHandle text, ObjectHandle part) {
    // An object of another class is ignored, so the cast is made only on a real PaintTextView.
    if (text != nullptr && PaintTextViewClass != nullptr && _GTN_ISCLASS(text, PaintTextViewClass))
        static_cast<PaintTextView*>(text)->owner = part;
}

void CommitTextObject(BitmapObjectView* view) {
    PaintTextView* text = TextObjectOf(view);
    if (text == nullptr) return;
    // Holds a reference for the whole function, since closing the text object below may drop the
    // part's own.
    Retained<> hold = Retained<>::Share(static_cast<ObjectHandle>(text));
    // The text is deactivated and taken out of the handler chain before it is drawn and closed, so
    // no further keys reach it there.
    Send<HandlerFlagMethod>(text, kSelSetActive, uint8_t(0));
    Send<HandlerLinkMethod>(text, kSelSetNextHandler, static_cast<ObjectHandle>(nullptr));
    // Copied, because the redraw at the end needs it after the text object is closed.
    const PortRect r = text->text.view.rectangle;
    if (SetPictPort(view) != nullptr) {
        DrawInto(text, r);
        ResetPort();
    }
    // The text becomes opaque.
    if (SetMaskPort(view) != nullptr) {
        SetPortColors(kPaletteWhite, kPaletteBlack);
        DrawInto(text, r);
        UsePaintColors();
        ResetPort();
    }
    ObjectHandle model = BitmapViewModel(view);
    // Closing comes after both draws, which still need the record, and before the redraw, which
    // should show the committed pixels.
    Send<OperationMethod>(model, kSelCloseTextObject);
    RedrawPartRect(view, &r);
}

// The floating text is drawn into a one-bit image of the part's area it
// covers, the way it is committed, and that image is painted onto the card
// in the text's colour.
void DrawTextObject(BitmapObjectView* view, uint8_t) {
    PaintTextView* text = TextObjectOf(view);
    if (text == nullptr || RecordOf(text) == nullptr) return;
    const PortRect& at = view->component.view.rectangle;
    // The part's area in its own coordinates, the system the text's rectangle uses. A part at top
    // 50, left 100, bottom 250, right 400 gives 0, 0, 200, 300.
    const PortRect part{0, 0, int16_t(at.bottom - at.top), int16_t(at.right - at.left)};
    PortRect area{};
    // Clips the box, which usually reaches far beyond the part, so the image is only as large as
    // the visible piece. Text lying wholly outside draws nothing.
    if (!SectPortRect(text->text.view.rectangle, part, &area)) return;
    PixelBufferObject* glyphs = NewPixelImage();
    if (glyphs == nullptr) return;
    SetRectangle(&glyphs->buffer, &area, 0);
    if (SetPort(&glyphs->buffer)) {
        SetPortNormalColors();
        const ColorValue color = text->text.textColor;
        // The image has one bit a pixel, so the glyphs are drawn in black and the real colour is
        // applied when the image is copied. The text's own colour is put back straight afterwards.
        text->text.textColor = kPaletteBlack;
        DrawInto(text, area);
        text->text.textColor = color;
        ResetPort();
        PortRect shown = area;
        // From part to card coordinates: the source rectangle stays in the part's system, the
        // destination is shifted by the part's top left.
        OffsetPortRect(&shown, at.left, at.top);
        SetPortColors(kPaletteWhite, color);
        Copy(&glyphs->buffer, area, shown, 1);
        SetPortNormalColors();
    }
    Release(glyphs);
}

bool TextTool(BitmapObjectView* view, PortPoint& point, int16_t phase, uint16_t) {
    // The whole job is done at the press; drags and the release are ignored.
    if (phase != kPhasePress) return false;
    ObjectHandle model = BitmapViewModel(view);
    if (model == nullptr) return false;
    // A part has one text object, so the previous one is drawn in before another is opened.
    CommitTextObject(view);
    Retained<> text(reinterpret_cast<ObjectHandle>(Send<intptr_t()>(model, kSelOpenTextObject)));
    if (!text) return false;
    _GTN_SELFRECALCLATER(text.get(), true);
    Send<SetParentViewMethod>(text.get(), kSelSetParentView, view);
    // In an inactive view the text is neither linked into the handler chain nor activated.
    if (view->component.view.active != 0) {
        Send<HandlerLinkMethod>(view, kSelInsertHandler, text.get());
        Send<HandlerFlagMethod>(text.get(), kSelSetActive, uint8_t(1));
    }
    // Measured in the shared port: the record may have been made with none current.
    if (TextEditRecord* record = RecordOf(static_cast<PaintTextView*>(text.get()))) record->port = GetSharedMemoryPort();
    Send<intptr_t(uint16_t)>(text.get(), kSelUseAppTextStyle, kAppStyleMask);
    auto* typed = static_cast<PaintTextView*>(text.get());
    // The style's metrics are known once the held recalculation has run.
    _GTN_SELFRECALCLATER(text.get(), false);
    // The click point lies on the first baseline.
    const PortPoint anchor{int16_t(point.v - Ascent(typed)), point.h};
    // With a click at v 100 and an ascent of 12, the anchor lies at v 88. Setting it also lays out
    // the box.
    PTEH_SetStartPos(typed, &anchor);
    return false;
}

const ClassRegistration kPaintTextViewRegistration = {
    &PaintTextViewClass, uint16_t(kClassVariablesOffset + sizeof(TextEditViewClassData)), sizeof(PaintTextView), kNewOperations, kOverrides, nullptr,
    nullptr,
};

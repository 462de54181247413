// TextFieldView (VTxt) and its variants' views (VTnW, VTnD): layout,
// drawing, scrolling, changes of the field, selection and activation. The
// keys, the mouse and the commands are in text_field_view_input.cpp.
#include "parts/text_field_view.h"

#include <algorithm>
#include <cstring>

#include "graphics/color_model.h"
#include "graphics/drawing_helpers.h"
#include "graphics/drawing_port.h"
#include "graphics/shapes.h"
#include "objects/class_registration.h"
#include "objects/component_base.h"
#include "parts/field_key_messages.h"
#include "parts/field_scroll_bar.h"
#include "parts/text_field.h"
#include "parts/text_field_view_internal.h"
#include "script/chunks.h"
#include "script/global_properties.h"
#include "script/message_path.h"
#include "script/modification_checks.h"
#include "script/object_path.h"
#include "script/script_constants.h"
#include "script/script_value.h"
#include "shell/card_view.h"
#include "shell/command_handler.h"
#include "text/text_display.h"
#include "text/text_view_scrolling.h"

// Keeps a field's on-screen view, the text record of that field and the view's scroll bar in step.
// The field is the view's model: its changes arrive in VTxt_Update, and most of them end in
// Relayout, which turns flag bits into an ordered run of steps from frame to redraw. Scrolling
// goes through TextOpScroll and then TakeScroll, which copies the new position into the view,
// reports it to the field and refreshes the bar. VTxt_Draw first applies whatever layout is still
// pending and only then paints frame, label, text and ruled lines. The record is fetched again
// through Record in each method, and g_drawing marks the one record that may keep the port being
// painted.
ClassRecord* TextFieldViewClass = nullptr;
ClassRecord* WPFieldViewClass = nullptr;
ClassRecord* DBFieldViewClass = nullptr;

namespace {

// When on, ReadOnly also refuses typing in background fields whose data is shared.
bool g_alwaysSendFieldKeys = false;
TextEditRecord* g_drawing = nullptr;   // the record being drawn into the current port

constexpr Selector kAppGetLockScreen = SelectorOf("GetLockScreen");
constexpr Selector kAppIsHCCompatibility = SelectorOf("IsHCCompatibility");
// FieldTextRect asks the application about this bit to choose between its two sets of text insets.
constexpr uint32_t kHCTopLine = 1024;


}  // namespace

// Answers false for a null object and also while the class pointer is still null, so the class
// test never runs against a missing class.
bool IsTextFieldView(ObjectHandle object) {
    return object != nullptr && TextFieldViewClass != nullptr && _GTN_ISCLASS(object, TextFieldViewClass);
}

void SetAlwaysSendFieldKeys(bool on) { g_alwaysSendFieldKeys = on; }
bool AlwaysSendFieldKeys() { return g_alwaysSendFieldKeys; }

namespace fieldview {

// The result is borrowed: callers here never release it, and they must expect null when the view
// has no model.
ObjectHandle Field(TextFieldView* self) { return self->component.view.model; }

// Gives null when there is no model or when the model does not understand the request for a
// record, so callers test the result before using it.
TextEditRecord* Record(TextFieldView* self) {
    ObjectHandle field = Field(self);
    if (field == nullptr || !_GTN_UNDERSTANDS(field, kSelGetHTE)) return nullptr;
    TextEditRecord* record = FieldGetHTE(field, self);
    // Outside a draw the record measures in the shared memory port: the port
    // of the last draw may be gone.
    if (record != nullptr && record != g_drawing) record->port = GetSharedMemoryPort();
    return record;
}

// The application object is released after the send, so an early return between the two would leak
// a reference. With no application the answer is 0, which callers read as "no". The withArgument
// switch selects the message signature, because a getter without parameters must be sent without
// one.
intptr_t AskApplication(Selector selector, intptr_t argument, bool withArgument) {
    ObjectHandle application = GetApplicationObject();
    if (application == nullptr) return 0;
    const intptr_t answer = withArgument ? Send<intptr_t(intptr_t)>(application, selector, argument)
                                         : Send<intptr_t()>(application, selector);
    Release(application);
    return answer;
}

bool HCCompatibility(uint32_t bits) { return AskApplication(kAppIsHCCompatibility, intptr_t(bits), true) != 0; }

// The caller owns the result and must release it on every path, as IsTarget and CardViewEditing do
// right after their question.
ObjectHandle CardViewOf(TextFieldView* self) { return FindContainerOfClass(self, CardViewClass); }

bool CardViewEditing(TextFieldView* self) {
    ObjectHandle cardView = CardViewOf(self);
    if (cardView == nullptr) return false;
    const bool editing = Send<intptr_t()>(cardView, kSelGetInEditMode) != 0;
    Release(cardView);
    return editing;
}

// Being the target means being the card view's selected view. That is separate from the view's own
// active flag, which is why VTxt_Draw and VTxt_Idle accept either of the two.
bool IsTarget(TextFieldView* self) {
    ObjectHandle cardView = CardViewOf(self);
    if (cardView == nullptr) return false;
    const bool target = AsCardView(cardView)->selectedView == static_cast<ObjectHandle>(self);
    Release(cardView);
    return target;
}

bool FieldFlagOf(TextFieldView* self, Selector getter) {
    ObjectHandle field = Field(self);
    return field != nullptr && Send<intptr_t()>(field, getter) != 0;
}

int16_t StyleOf(TextFieldView* self) {
    ObjectHandle field = Field(self);
    return field != nullptr ? FieldStyle(field) : kFieldStyleRectangle;
}

// A view without a field counts as read-only. Locked text and a disabled field refuse whatever the
// user level is; ignoreUserLevel skips only the level test, which lets ApplyPendingSelection judge
// the field by its own state.
bool ReadOnly(TextFieldView* self, bool ignoreUserLevel) {
    ObjectHandle field = Field(self);
    if (field == nullptr) return true;
    if (FieldFlag(field, kSelGetLockText) || Send<intptr_t()>(field, kSelGetEnable) == 0) return true;
    if (!ignoreUserLevel && CheckUserLevel(kUserLevelTyping, false)) return true;
    if (g_alwaysSendFieldKeys && Send<intptr_t()>(field, kSelIsBkgndObject) != 0 &&
        Send<intptr_t()>(field, kSelGetSharedData) != 0)
        return true;
    return false;
}

bool CanType(TextFieldView* self) { return !ReadOnly(self, false) && !CardViewEditing(self); }

// Calls come in pairs, and pairs nest: a held relayout in VTxt_Update encloses the pair in
// Relayout, which encloses the one in VTxt_Scroll. Each path that switches deferral on must also
// switch it off.
void DeferRedraws(TextFieldView* self, bool on) {
    Send<DeferRedrawMethod>(self, kSelDeferRedraw, uint8_t(on ? 1 : 0));
}

void Invalidate(TextFieldView* self, const PortRect& rect) {
    Send<InvalidateRectMethod>(self, kSelInvalidateViewRect, &rect, static_cast<ObjectHandle>(nullptr));
}

// The message goes to the superclass on purpose. Sent to the view itself it would come back
// through VTxt_DoRecalc into Relayout, which calls this function for the same flag, without end.
void FullRedraw(TextFieldView* self) {
    SendSuper<DoRecalcMethod>(TextFieldViewClass, self, kSelDoRecalc, uint32_t(kRelayoutRedraw));
}

// Run this after the record has scrolled, since pixelScroll is read from the origin as it stands.
// A negative line means "wherever the record is now" and is replaced by the record's top line.
void TakeScroll(TextFieldView* self, TextEditRecord* record, int32_t line) {
    if (line < 0) line = TextEditGetTopLine(record);
    self->lineScroll = int16_t(line);
    self->topOffset = int16_t(TextEditLineStart(record, line));
    self->pixelScroll = self->origin.v;
    ObjectHandle field = Field(self);
    if (field != nullptr)
        Send<FieldReportScrollMethod>(field, kSelReportScroll, self->lineScroll, self->pixelScroll);
    UpdateScrollBar(self);
}

void UpdateScrollBar(TextFieldView* self) {
    TextEditRecord* record = Record(self);
    if (record == nullptr) return;
    int32_t minimum = 0, maximum = 0, current = 0;
    TextOpGetScrollInfo(record, self, true, &minimum, &maximum, &current);
    // The largest allowed top line is clamped before it is narrowed to 16 bits, so a huge or
    // negative answer cannot wrap round.
    self->lineTotal = int16_t(std::clamp<int32_t>(maximum, 0, kMaxVertical));
    if (self->scrollBar != nullptr) {
        ScrollValues values{0, self->lineTotal, self->lineScroll};
        Send<SetScrollValuesMethod>(self->scrollBar, kSelSetScrollValues, &values);
    } else if (self->lineTotal < self->lineScroll) {
        // Without a bar, a position beyond the end is pulled back here. With lineScroll 10 and a
        // new maximum of 6 the view scrolls to 6; TakeScroll then calls this function again, and
        // it stops because 6 is no longer below the stored position.
        Send<FieldViewNumberMethod>(self, kSelSetLineScroll, self->lineTotal);
    }
}

// Reads the field's data and stores it again through SetData, so that text typed into a formatted
// field passes the field's own setter. Fields without a format skip this round trip.
void CommitEdit(TextFieldView* self) {
    ObjectHandle field = Field(self);
    if (self->edited != 0 && self->hasFormat != 0 && field != nullptr) {
        ScriptValue value{};
        // The value is made empty before the request so that FreeValue below has a valid value to
        // free even when GetData fails. Only an answer of 0 leads to the store.
        SetValueEmpty(&value, false);
        if (Send<PartGetDataMethod>(field, kSelGetData, &value, static_cast<ChunkList*>(nullptr)) == 0)
            Send<PartSetDataMethod>(field, kSelSetData, &value, static_cast<ChunkList*>(nullptr),
                                    uint16_t(IntoPrepositionId()));
        FreeValue(&value);
    }
    // Cleared on every path, also for a field without a format or a failed read, so one edit is
    // committed at most once.
    self->edited = 0;
}

// Placing the scroll bar along the right edge, below the label.
void PlaceScrollBar(TextFieldView* self) {
    if (self->scrollBar == nullptr) return;
    PortRect r = self->component.view.rectangle;
    // This style has a frame round the whole part, so the bar moves one pixel inside it at the
    // top, bottom and right.
    if (StyleOf(self) == kFieldStyleGrayScrolling) {
        ++r.top;
        --r.bottom;
        --r.right;
    }
    if (self->labelShown != 0 && !EmptyPortRect(self->labelRect)) r.top = std::max(r.top, self->labelRect.bottom);
    // The bottom is never above the top. Take a gray scrolling part from 80 to 100 whose label
    // fills it: the label ends at 100 while the inset bottom is 99, so the bar becomes 100 to 100,
    // empty but not inverted.
    const PortRect bar{r.top, int16_t(r.right - kBarWidth), std::max(r.top, r.bottom), r.right};
    // The rectangle is written directly, with no message to the bar; the redraw is left to the
    // later steps of Relayout.
    AsView(self->scrollBar)->rectangle = bar;
}

// Does nothing when a bar exists or its class is not registered, so Relayout can call it on each
// frame change. The reference from NewObject is kept in scrollBar until DropScrollBar releases it.
void MakeScrollBar(TextFieldView* self) {
    if (self->scrollBar != nullptr || ScrollBarViewClass == nullptr) return;
    ObjectHandle bar = NewObject<ScrollBarView>(ScrollBarViewClass);
    if (bar == nullptr) return;
    Send<SetParentViewMethod>(bar, kSelSetParentView, static_cast<ObjectHandle>(self));
    Send<BarVisibleMethod>(bar, kSelSetVisible, self->component.visible);
    // The thumb shows whenever the field is shown, edited or not: any
    // scrolling field can be scrolled.
    AsView(bar)->active = 1;
    // As a dependent, the view receives the bar's scroll requests in VTxt_Update, which recognises
    // them by comparing the sender with scrollBar.
    Send<DependentMethod>(bar, kSelAddDependent, static_cast<ObjectHandle>(self));
    self->scrollBar = bar;
}

void DropScrollBar(TextFieldView* self) {
    ObjectHandle bar = self->scrollBar;
    if (bar == nullptr) return;
    // The field is cleared before the bar is taken apart, so a message that reaches the view
    // during the removal finds no bar instead of one half detached. The steps below undo
    // MakeScrollBar, and the release comes last because they still use the bar.
    self->scrollBar = nullptr;
    Send<DependentMethod>(bar, kSelRemoveDependent, static_cast<ObjectHandle>(self));
    Send<SetParentViewMethod>(bar, kSelSetParentView, static_cast<ObjectHandle>(nullptr));
    Release(bar);
}

// The layout: the field's pending changes taken, then what the flags ask.
void Relayout(TextFieldView* self, uint32_t flags, bool deferred) {
    // Works through the flags from top to bottom. With deferred set and nothing pending in the
    // field, the view only marks lines as stale and redraws; otherwise it measures at once.
    ObjectHandle field = Field(self);
    if (field == nullptr) return;
    // The caller's request is kept apart because flags grows as one step asks for another.
    // Notifying the field and forcing the selection into view depend on what was really asked.
    const uint32_t callerFlags = flags;
    const uint32_t pending = uint32_t(Send<FieldGetPendingMethod>(field, kSelGetPendingChanges));
    // False only for a deferred call that finds no pending changes. Such a call keeps the present
    // text rectangle and does not recompute the lines.
    const bool now = !deferred || pending != 0;
    // While the screen is locked the request is merged into the field's pending bits and no layout
    // is done. The stored no-lock bit and the one VTxt_Draw passes let the work go ahead at the
    // next draw.
    if (now && (flags & kRelayoutNoLockTest) == 0 && AskApplication(kAppGetLockScreen, 0, false) != 0) {
        Send<FieldSetPendingMethod>(field, kSelSetPendingChanges, pending | flags | kRelayoutNoLockTest);
        // One posted redraw is enough, however many changes arrive under the lock. VTxt_Draw
        // resets the mark.
        if (self->redrawPosted == 0) {
            self->redrawPosted = 1;
            FullRedraw(self);
        }
        return;
    }
    // Pending bits are cleared before the work starts, so a nested call does not apply them again
    // and bits added during the work are not wiped afterwards.
    if (now && pending != 0) Send<FieldSetPendingMethod>(field, kSelSetPendingChanges, uint32_t(0));
    if (flags != kRelayoutAll) flags |= pending;
    if (self->laidOut == 0) {
        // The first layout places everything.
        flags |= kRelayoutFrame | kRelayoutTextStyle;
        self->laidOut = 1;
    }
    // These collect what to tell the field: markPart for new line breaks, markAdd for style data.
    // The notify flag is raised only by bits in callerFlags, so steps that follow from others do
    // not announce anything by themselves.
    bool markPart = false, markAdd = false, notify = false;
    // A step may switch on bits for steps below it but never for one above, so the order frame,
    // style, rectangle, rewrap, selection, bar, redraw must stay. A new frame can change the text
    // width, hence the full rewrap instead of a partial one.
    if (flags & kRelayoutFrame) {
        flags |= kRelayoutRedraw | kRelayoutRect | kRelayoutRewrap;
        flags &= ~kRelayoutPartial;
        self->labelShown = FieldFlag(field, kSelGetShowName) ? 1 : 0;
        if (IsScrollingFieldStyle(StyleOf(self))) {
            MakeScrollBar(self);
            flags |= kRelayoutScrollBar;
        } else {
            DropScrollBar(self);
        }
    }
    TextEditRecord* record = Record(self);
    if (record == nullptr) return;
    if (flags & kRelayoutTextStyle) {
        flags |= kRelayoutRewrap | kRelayoutKeepTop;
        flags &= ~kRelayoutPartial;
        if (now) {
            markAdd = true;
            // An unstyled record has one font for all its text, and that is copied from the field
            // here. A styled record keeps its own runs and must not be overwritten.
            if (!IsStyledRecord(record)) {
                uint16_t mask = 0;
                TextStyleSpec spec{};
                Send<GetTextAttributesMethod>(field, kSelGetTextAttributes, &mask, &spec);
                record->font = spec.font;
                record->face = spec.style;
                record->size = spec.size;
                // Height and ascent are copied only when positive; zero leaves the record's
                // present measure in place.
                if (spec.lineHeight > 0) record->lineHeight = spec.lineHeight;
                if (spec.ascent > 0) record->ascent = spec.ascent;
                TextEditInvalidateLines(record);
            }
            TextEditSetJustification(record, int16_t(Send<intptr_t()>(field, kSelGetTextAlign)));
        }
        if (callerFlags & kRelayoutTextStyle) notify = true;
    }
    if (flags & kRelayoutRect) {
        const int16_t oldWidth = int16_t(RectWidth(record->view)), oldHeight = int16_t(RectHeight(record->view));
        const PortRect rect = now ? FieldTextRect(self) : record->view;
        PortRect destination = rect;
        // The destination is the text rectangle shifted back by the scroll position. With a
        // rectangle top of 50 and a vertical origin of 30 the text starts at 20, so its first 30
        // pixels lie above the view.
        OffsetPortRect(&destination, int16_t(-self->origin.h), int16_t(-self->origin.v));
        TextEditSetRects(record, destination, rect);
        // Only the width decides where lines break. A change of height alters how many lines fit,
        // so it asks just for the bar and the selection to be looked at again.
        if (RectWidth(rect) != oldWidth) {
            flags |= kRelayoutRewrap | kRelayoutKeepTop;
            flags &= ~kRelayoutPartial;
        }
        if (RectHeight(rect) != oldHeight) flags |= kRelayoutShowSelection | kRelayoutScrollBar;
    }
    if (flags & kRelayoutRewrap) {
        flags |= kRelayoutShowSelection;
        // A partial rewrap concerns the changed range alone, so the view needs repainting only if
        // that range is visible.
        if (flags & kRelayoutPartial) {
            if (TextEditIsSelectionVisible(record->changedStart, record->changedEnd, record)) flags |= kRelayoutInvalidate;
        } else {
            flags |= kRelayoutInvalidate;
        }
        if (now) {
            markPart = true;
            if (IsStyledRecord(record)) markAdd = true;
            if (flags & kRelayoutPartial) {
                flags |= kRelayoutScrollBar;
            } else {
                const int32_t maxTop = TextEditRecalcAndMaxTop(record);
                // After a full recalculation the bar is refreshed only if the largest top line
                // differs from the one already stored.
                if (maxTop != self->lineTotal) flags |= kRelayoutScrollBar;
            }
        } else if ((flags & kRelayoutPartial) == 0) {
            // The lines are not measured now, so the old breaks are thrown away and cannot be used
            // with the new width or style.
            TextEditInvalidateLines(record);
        }
        if (callerFlags & kRelayoutRewrap) notify = true;
    }
    if (flags & kRelayoutKeepTop) flags |= kRelayoutShowSelection;
    if (flags & kRelayoutShowSelection) {
        // The old top offset is turned into its line under the new breaks, and the view scrolls
        // there. A negative offset counts as the start of the text.
        if (flags & kRelayoutKeepTop) {
            DeferRedraws(self, true);
            const int16_t before = self->pixelScroll;
            const int32_t line = TextEditLineOfOffset(record, uint16_t(std::max<int16_t>(self->topOffset, 0)));
            Send<ScrollMethod>(self, kSelScroll, uint8_t(1), ScrollCode(kScrollToLine, int16_t(line)));
            // When the pixel position changed, the scroll takes the place of the separate
            // invalidation, which is therefore dropped.
            if (self->pixelScroll != before) {
                flags |= kRelayoutScrollBar;
                flags &= ~kRelayoutInvalidate;
            }
            DeferRedraws(self, false);
        }
        // The last draw recorded whether the selection was in sight. A selection the user had
        // scrolled away from is not dragged back unless the caller asked for it.
        if (self->showSelection != 0 || (callerFlags & kRelayoutShowSelection) != 0) {
            // A nonzero answer means the view scrolled and went through TakeScroll, which has
            // already refreshed the bar.
            if (Send<SelViewMethod>(self, kSelSelView, int16_t(0)) != 0)
                flags &= ~(kRelayoutScrollBar | kRelayoutInvalidate);
        }
        // A bit that was only derived in here is taken out again, so the field's notice below does
        // not carry it as a request.
        if ((callerFlags & kRelayoutShowSelection) == 0) flags &= ~kRelayoutShowSelection;
    }
    // The bar is placed only now because FieldTextRect, run in the rectangle step, sets the label
    // rectangle that the bar must stay under.
    if (self->scrollBar != nullptr && (flags & kRelayoutRect)) PlaceScrollBar(self);
    if (flags & kRelayoutScrollBar) UpdateScrollBar(self);
    // A view without a parent is not on a card, so its layout is brought up to date but nothing is
    // redrawn.
    if (self->component.view.parent != nullptr) {
        if (flags & kRelayoutRedraw)
            FullRedraw(self);
        else if (flags & kRelayoutInvalidate)
            Invalidate(self, record->view);
    }
    if (notify && !deferred && flags != kRelayoutAll && (markPart || markAdd)) {
        // Telling the field can bring an invalidate message back to this same view. The mark makes
        // VTxt_Update ignore it, which prevents a second relayout inside this one.
        self->inNotify = 1;
        const uint32_t which = (markPart ? kMarkPartData : 0) | (markAdd ? kMarkAddData : 0);
        // The rectangle, rewrap and style bits are removed from the notice, since this view has
        // just dealt with them.
        Send<PartMarkChangedMethod>(field, kSelMarkDataChanged, which,
                                    intptr_t(flags & ~(kRelayoutRect | kRelayoutRewrap | kRelayoutTextStyle)));
        self->inNotify = 0;
    }
}

void ApplyPendingSelection(TextFieldView* self, bool fromFind) {
    ObjectHandle field = Field(self);
    TextEditRecord* record = Record(self);
    if (field == nullptr || record == nullptr) return;
    uint32_t from = 0, to = 0;
    int16_t word = -1;
    // The request is kept by the field's class and not by the single field, so the message goes to
    // the class.
    SendClass<ClassSelectionGetMethod>(ClassOf(field), kSelGetSelectionInfo, &from, &to, &word);
    // An end of all one bits means "to the end of the text" and becomes the largest length.
    int32_t start = int32_t(from), end = to == 0xFFFFFFFFu ? kMaxTextLength : int32_t(to);
    // For a request from 4 to 9, the "before" word gives an insertion point at 4 and the "after"
    // word one at 9. Any other word selects 4 to 9.
    if (word == BeforePrepositionId()) end = start;
    if (word == AfterPrepositionId()) start = end;
    ObjectHandle cardView = CardViewOf(self);
    if (cardView == nullptr) return;
    // Editing is allowed just for the moment in which the view becomes the target, and is
    // withdrawn whether or not that succeeds.
    Send<FieldSetEditAllowedMethod>(field, kSelSetEditAllowed, uint8_t(1));
    Send<SetSelectedObjectMethod>(cardView, kSelSetSelectedObject, static_cast<ObjectHandle>(self), uint8_t(0),
                                  uint8_t(0));
    Send<FieldSetEditAllowedMethod>(field, kSelSetEditAllowed, uint8_t(0));
    // The card view may refuse the change, so the result is read back. Without the target nothing
    // is selected or scrolled.
    const bool taken = AsCardView(cardView)->selectedView == static_cast<ObjectHandle>(self);
    if (!taken) {
        Release(cardView);
        return;
    }
    bool scroll = true;
    const int32_t length = record->length;
    const int32_t startLine = TextEditLineOfOffset(record, uint16_t(std::clamp<int32_t>(start, 0, length)));
    const int32_t endLine = TextEditLineOfOffset(record, uint16_t(std::clamp<int32_t>(end, 0, length)));
    if (endLine == startLine + 1) {
        end = std::min(end, length);
        if (end > 0 && TextBytes(record)[end - 1] == kCharReturn &&
            TextEditIsOffsetVisible(record, uint16_t(std::clamp<int32_t>(start, 0, length))))
            scroll = false;
    }
    // Text located by a search is only highlighted, and the view is not made the active handler,
    // unless the application asks for found text to be selected.
    const bool found = fromFind && AskApplication(SelectorOf("GetFindSelect"), 0, false) == 0;
    if (found) {
        Send<FieldViewSelectionMethod>(self, kSelSetFoundSelection, start, end);
    } else {
        Send<FieldViewSelectionMethod>(self, kSelSetSelection, start, end);
        if (!IsActiveHandler(self)) ActivateHandler(self);
        if (_GTN_UNDERSTANDS(cardView, SelectorOf("SetFocus"))) Send<intptr_t(uint8_t)>(cardView, SelectorOf("SetFocus"), uint8_t(1));
    }
    // An empty selection in a field that cannot be edited would show an insertion point, so the
    // record is made inactive. The user level is left out of this test.
    if (record->selectionStart == record->selectionEnd && ReadOnly(self, true)) TextOpActivate(record, self, false);
    // If SelView did not scroll, nothing has repainted the new selection yet, so the whole view is
    // redrawn.
    if (scroll && Send<SelViewMethod>(self, kSelSelView, int16_t(-1)) == 0) FullRedraw(self);
    Release(cardView);
}

}  // namespace fieldview

using namespace fieldview;

// Computes the text area and, as a side effect, sets labelRect, on which drawing and the bar's
// placement rely. Without the compatibility bit, a plain rectangle field at top 10, left 20,
// bottom 110, right 220 gives 11, 21, 109, 219; wide margins then give 14, 24, 106, 216.
PortRect FieldTextRect(TextFieldView* self) {
    PortRect r = self->component.view.rectangle;
    const bool hc = HCCompatibility(kHCTopLine);
    if (hc) ++r.top;
    ObjectHandle field = Field(self);
    if (self->labelShown != 0 && field != nullptr) {
        TextStyleSpec label{};
        Send<TextStyleRecordGetMethod>(field, kSelGetTextStyleRecord, &label);
        // The label is at least one pixel high and, on the next line, is cut off at the bottom of
        // the part. A height of 30 in a part from 80 to 100 ends at 100.
        const int16_t height = std::max<int16_t>(label.lineHeight, 1);
        self->labelRect = PortRect{r.top, r.left, std::min<int16_t>(int16_t(r.top + height), r.bottom), r.right};
        r.top = self->labelRect.bottom;
    } else {
        self->labelRect = PortRect{0, 0, 0, 0};
    }
    if (hc)
        InsetPortRect(&r, 3, 0);
    else
        InsetPortRect(&r, 1, 1);
    switch (StyleOf(self)) {
    case kFieldStyleShadow:
        --r.bottom;
        --r.right;
        break;
    case kFieldStyleScrolling: r.right = int16_t(r.right - kFieldScrollBarInset); break;
    case kFieldStyleGray: InsetPortRect(&r, 1, 1); break;
    case kFieldStyleGrayScrolling:
        InsetPortRect(&r, 1, 1);
        r.right = int16_t(r.right - kFieldScrollBarInset);
        break;
    default: break;
    }
    if (field != nullptr && FieldFlag(field, kSelGetWideMargins)) {
        if (hc) {
            r.top = int16_t(r.top + 4);
            InsetPortRect(&r, 5, 0);
        } else {
            InsetPortRect(&r, 3, 3);
        }
    }
    // Narrow parts can lose all their width to the insets. At least one pixel remains for line
    // breaking, so a left of 24 with a right of 22 gives a right of 25; the height may fall to
    // zero.
    if (r.right < r.left + 1) r.right = int16_t(r.left + 1);
    if (r.bottom < r.top) r.bottom = r.top;
    return r;
}

namespace {

// ---- Drawing

PortRect Meet(const PortRect& a, const PortRect& b) {
    PortRect out{0, 0, 0, 0};
    // With no overlap the result is forced to zeros, so callers can test it with EmptyPortRect
    // whatever SectPortRect left in it.
    if (!SectPortRect(a, b, &out)) out = PortRect{0, 0, 0, 0};
    return out;
}

void DrawScrollBar(TextFieldView* self, const PortRect& update) {
    if (self->scrollBar != nullptr) Send<FieldViewDrawMethod>(self->scrollBar, kSelDraw, &update);
}

// Paints the background and border for each style. Transparent and sunk fields are not erased,
// which matches the invert-only flag in VTxt_Draw and the answer of VTxt_ContainsPoint.
void DrawFrame(TextFieldView* self, const PortRect& update, bool* skipText) {
    PortRect r = self->component.view.rectangle;
    switch (StyleOf(self)) {
    case kFieldStyleOpaque: DrawRectErase(r); break;
    case kFieldStyleRectangle:
        DrawRectErase(r);
        DrawRectFrame(r);
        break;
    case kFieldStyleShadow: {
        // The face gives up one pixel at the right and bottom to the shadow. For a part from 0, 0
        // to bottom 50, right 100, the shadow runs from 99, 2 down to 99, 49 and back to 2, 49, in
        // horizontal and vertical order.
        --r.bottom;
        --r.right;
        DrawRectErase(r);
        MovePenTo(r.right, int16_t(r.top + 2));
        DrawLineTo(r.right, r.bottom);
        DrawLineTo(int16_t(r.left + 2), r.bottom);
        DrawRectFrame(r);
        break;
    }
    case kFieldStyleScrolling: {
        DrawScrollBar(self, update);
        PortRect text = r;
        text.right = int16_t(text.right - kFieldScrollBarInset);
        // When the update touches the bar alone, neither the text area nor the text is painted.
        // This keeps dragging the thumb from repainting the text.
        if (EmptyPortRect(Meet(text, update))) {
            *skipText = true;
            break;
        }
        DrawRectErase(text);
        DrawRectFrame(text);
        break;
    }
    case kFieldStyleSunk: DrawBevelFrame(r, true); break;
    case kFieldStyleGray:
        DrawSunkenFrame(r);
        InsetPortRect(&r, 2, 2);
        DrawRectErase(r);
        break;
    case kFieldStyleGrayScrolling: {
        DrawSunkenFrame(r);
        PortRect text = r;
        InsetPortRect(&text, 2, 2);
        text.right = int16_t(text.right - kFieldScrollBarInset);
        // The text area is erased before the bar is drawn, and it stops short of the bar's strip.
        DrawRectErase(text);
        DrawScrollBar(self, update);
        break;
    }
    default: break;
    }
}

void DrawLabel(TextFieldView* self, ObjectHandle field) {
    TextStyleSpec label{};
    Send<TextStyleRecordGetMethod>(field, kSelGetTextStyleRecord, &label);
    // The name is a Pascal string: byte 0 is its length and the characters start at byte 1. The
    // zeroed buffer leaves an empty label if nothing is written.
    unsigned char name[256] = {0};
    Send<GetTextMethod>(field, kSelGetDisplayName, name);
    const ColorValue back = GetPortBackColor(), fore = GetPortForeColor();
    // A text colour of 0 is taken as black. The port's colours are put back at the end because
    // VTxt_Draw goes on painting with them.
    SetPortForeColor(label.textColor != 0 ? ColorValue(label.textColor) : kPaletteBlack);
    TextEditTextBox(name + 1, name[0], self->labelRect, &label, false, 0);
    SetPortColors(back, fore);
}

// Rules a line under each visible row and continues below the last line of text, down to the
// bottom of the view. The pen state is saved and restored because the same port is used for the
// rest of the field.
void DrawLines(TextFieldView*, TextEditRecord* record) {
    PenState pen{};
    GetPortPenState(&pen);
    SetPortPenMode(3);
    SetPortPenPattern(StandardPattern(GrayPattern));
    const PortRect& view = record->view;
    const int32_t count = TextEditGetLineCount(record);
    int32_t line = std::max<int32_t>(TextEditGetTopLine(record), 0);
    // Line tops are relative to the text's start, so the scrolled destination is added: a
    // destination top of -20 and a line top of 24 give 4. Past the last line only the destination
    // is used as the start.
    int32_t top = int32_t(record->destination.top) + (line < count ? TextEditLineTop(record, line) : 0);
    int16_t height = record->lineHeight > 0 ? record->lineHeight : 0;
    int16_t ascent = record->ascent > 0 ? record->ascent : 0;
    for (int guard = 0; top < view.bottom && guard < 4096; ++guard, ++line) {
        // Rows beyond the text keep the height and ascent of the last line read, or the record's
        // own when the text has none.
        if (line < count) {
            height = TextEditGetLineHeight(record, line);
            ascent = TextEditGetLineAscent(record, line);
        }
        // A height of zero would never reach the bottom of the view, so the loop ends here. The
        // guard count limits it as well.
        if (height <= 0) break;
        // The rule lies one pixel below the baseline: a top of 4 and an ascent of 9 give 14. The
        // test that follows drops rules outside the view, as the top line may begin above it.
        const int32_t y = top + ascent + 1;
        if (y >= view.top && y < view.bottom) {
            MovePenTo(view.left, int16_t(y));
            DrawLineTo(int16_t(view.right - 1), int16_t(y));
        }
        top += height;
    }
    SetPortPenState(pen);
}

}  // namespace

namespace fieldview {

// ---- Operations

// A database field's view filters every key, whatever its field's format.
uint8_t FormatCopy(TextFieldView* self, ObjectHandle field) {
    // The class must match exactly. The null test matters because this can be asked before the
    // database class is registered.
    if (DBFieldViewClass != nullptr && ClassOf(self) == DBFieldViewClass) return 1;
    return FieldFlag(field, kSelGetHasFormat) ? 1 : 0;
}

// Paints from back to front: frame, label, text, ruled lines, then the dimming and the edit frame.
// A null update rectangle means the whole part.
intptr_t VTxt_Draw(TextFieldView* self, const PortRect* updateIn) {
    ObjectHandle field = Field(self);
    if (field == nullptr) return 0;
    const PortRect update = updateIn != nullptr ? *updateIn : self->component.view.rectangle;
    const bool wantActive = self->component.view.active != 0 || IsTarget(self);
    // Cleared before the layout runs, so changes made from here on can post a new redraw.
    self->redrawPosted = 0;
    // A draw cannot wait for the screen to be unlocked, so the lock test is skipped and the bits
    // stored in the field are applied now.
    Relayout(self, kRelayoutNoLockTest, false);
    TextEditRecord* record = Record(self);
    const ColorValue back = GetPortBackColor(), fore = GetPortForeColor();
    SetPortColors(ColorValue(Send<intptr_t()>(field, kSelGetBackColor)), kPaletteBlack);
    bool skipText = false;
    DrawFrame(self, update, &skipText);
    const int16_t style = StyleOf(self);
    if (self->labelShown != 0 && !EmptyPortRect(Meet(self->labelRect, update))) {
        DrawLabel(self, field);
        PortRect inside{};
        // The update lies wholly inside the label, so there is no text to paint. The port colours
        // still have to be restored before leaving.
        if (SectPortRect(update, self->labelRect, &inside) && EqualPortRects(inside, update)) {
            SetPortColors(back, fore);
            return 0;
        }
    }
    if (record != nullptr && !skipText) {
        record->port = CurrentPort();
        // While this is set, Record leaves the record's port alone even if it is called again
        // during the draw. It is cleared, and the shared port put back, as soon as the text is
        // finished.
        g_drawing = record;
        // DrawFrame has already erased the background where the style calls for it, so the text
        // engine must not erase again. Styles without an erased background may only invert for the
        // selection.
        TextEditSetFlags(record, kTextFlagNoErase, true);
        TextEditSetFlags(record, kTextFlagInvertOnly, style == kFieldStyleTransparent || style == kFieldStyleSunk);
        bool active = wantActive;
        // A blinking insertion point would suggest that typing works, so it is left out for a
        // read-only field. A selected range or a search highlight is still shown.
        if (record->selectionStart == record->selectionEnd && ReadOnly(self, false) &&
            record->hiliteStart == record->hiliteEnd)
            active = false;
        record->active = active ? 1 : 0;
        if (!IsStyledRecord(record)) SetPortForeColor(ColorValue(Send<intptr_t()>(field, kSelGetTextColor)));
        TextEditUpdate(Meet(update, record->view), record);
        // Remembered for the next Relayout, which brings the selection back into view only if it
        // was visible here.
        self->showSelection = TextEditIsSelectionVisible(record->selectionStart, record->selectionEnd, record) ? 1 : 0;
        SetPortForeColor(kPaletteBlack);
        if (FieldFlag(field, kSelGetShowLines) && !EmptyPortRect(Meet(update, record->view))) DrawLines(self, record);
        g_drawing = nullptr;
        record->port = GetSharedMemoryPort();
    }
    if (Send<intptr_t()>(field, kSelGetEnable) == 0) DrawRectDim(self->component.view.rectangle);
    // These two styles have no border of their own, so edit mode shows where the part is with a
    // gray frame.
    if ((style == kFieldStyleTransparent || style == kFieldStyleOpaque) && CardViewEditing(self))
        DrawGrayFrame(self->component.view.rectangle);
    SetPortColors(back, fore);
    return 0;
}

intptr_t VTxt_DoRecalc(TextFieldView* self, uint32_t flags) {
    Relayout(self, flags, false);
    return 0;
}

intptr_t VTxt_Init(TextFieldView* self) {
    SendSuper<OperationMethod>(TextFieldViewClass, self, kSelInit);
    // The class keeps no preparation of its own: the first view makes the
    // field views the engine's source of key-message parameters.
    InstallFieldViewAccess();
    self->scrollBar = nullptr;
    self->origin = PortPoint{0, 0};
    self->status = kFieldViewInitialStatus;
    self->pixelScroll = self->lineScroll = self->topOffset = self->lineTotal = 0;
    self->inNotify = self->redrawPosted = self->keyMessages = self->showSelection = 0;
    self->labelShown = self->edited = self->hasFormat = self->foundText = 0;
    // Zero makes the first Relayout place the frame, the text style and everything that follows
    // from them.
    self->laidOut = 0;
    self->labelRect = PortRect{0, 0, 0, 0};
    return 0;
}

// The bar goes first, while the view is still whole, because detaching it sends messages that name
// this view.
intptr_t VTxt_Free(TextFieldView* self) {
    DropScrollBar(self);
    return SendSuper<OperationMethod>(TextFieldViewClass, self, kSelFree);
}

intptr_t VTxt_MarkReferences(TextFieldView* self) {
    SendSuper<OperationMethod>(TextFieldViewClass, self, kSelMarkReferences);
    // A bar already marked is not visited again. The bar and the view are linked in both
    // directions, so the mark ends the walk.
    if (self->scrollBar != nullptr && static_cast<ObjectHeader*>(self->scrollBar)->mark == 0)
        Send<OperationMethod>(self->scrollBar, kSelMarkReferences);
    return 0;
}

intptr_t VTxt_SetModel(TextFieldView* self, ObjectHandle field) {
    SendSuper<SetModelMethod>(TextFieldViewClass, self, kSelSetModel, field);
    if (field == nullptr || !_GTN_UNDERSTANDS(field, kSelEnsureTextEdit)) return 0;
    // The record must exist before the scroll position is restored, since VTxt_Scroll gives up
    // without one.
    FieldEnsureTextEdit(field, self);
    Send<FieldViewNumberMethod>(self, kSelSetLineScroll, int16_t(Send<FieldGetNumberMethod>(field, kSelGetLineScroll)));
    // These flags are copies of the field's settings. VTxt_Update refreshes each of them when the
    // field announces a change.
    self->hasFormat = FormatCopy(self, field);
    self->keyMessages = FieldFlag(field, kSelGetWithKeyPressed) ? 1 : 0;
    self->labelShown = FieldFlag(field, kSelGetShowName) ? 1 : 0;
    return 0;
}

intptr_t VTxt_SetViewRect(TextFieldView* self, const PortRect* rect) {
    if (rect == nullptr) return 0;
    TextEditRecord* record = Record(self);
    if (record != nullptr) TextOpSetRect(record, self, *rect, ComponentViewClass);
    return SendSuper<SetViewRectMethod>(TextFieldViewClass, self, kSelSetViewRect, rect);
}

intptr_t VTxt_GetObjOrigin(TextFieldView* self, PortPoint* origin) {
    if (origin != nullptr) *origin = self->origin;
    return 0;
}

// The parameter goes both ways: on return it holds the position really in force, whether or not
// the view moved. The text engine is given the address of the wanted position and so can adjust it
// before it is stored.
intptr_t VTxt_SetObjOrigin(TextFieldView* self, PortPoint* origin) {
    if (origin == nullptr) return 0;
    TextEditRecord* record = Record(self);
    if (record == nullptr) return 0;
    PortPoint wanted = *origin;
    const bool moved = TextOpSetOrigin(record, self, &wanted, self->origin);
    if (moved) self->origin = wanted;
    *origin = self->origin;
    return moved ? 1 : 0;
}

// The text engine reads bit 1 as "scrolls vertically", which a field's text
// always does.
intptr_t VTxt_GetStatus(TextFieldView* self) {
    uint16_t status = uint16_t(self->status | kStatusVertical);
    // For unwrapped text the two horizontal bits are masked in the answer only. The stored status
    // keeps them, so they are back when wrapping is switched on again.
    if (FieldFlagOf(self, kSelGetDontWrap)) status = uint16_t(status & ~(kStatusHorizontal | kStatusNoHorizontalSelView));
    return status;
}

intptr_t VTxt_SetStatus(TextFieldView* self, uint16_t bits, uint8_t on) {
    self->status = on != 0 ? uint16_t(self->status | bits) : uint16_t(self->status & ~bits);
    return 0;
}

// Returns the line reached, or -1 without a record. Redraws are held until TakeScroll has updated
// the position, the field and the bar, so no half-changed state is painted.
intptr_t VTxt_Scroll(TextFieldView* self, uint8_t kind, int32_t request) {
    TextEditRecord* record = Record(self);
    if (record == nullptr) return -1;
    DeferRedraws(self, true);
    const int32_t target = TextOpScroll(record, self, kind != 0, request);
    TakeScroll(self, record, target);
    DeferRedraws(self, false);
    return target;
}

intptr_t VTxt_SelView(TextFieldView* self, int16_t direction) {
    TextEditRecord* record = Record(self);
    if (record == nullptr) return 0;
    if (IsTarget(self)) {
        const int32_t target = TextOpSelView(record, self, direction);
        // The surrounding window is scrolled only while browsing. GetCardWindow hands over a
        // reference, so it is released after use.
        if (!CardViewEditing(self)) {
            ObjectHandle window = reinterpret_cast<ObjectHandle>(Send<intptr_t()>(self, kSelGetCardWindow));
            AutoScrollToSelection(record, self, nullptr, record->selectionEnd, self, window);
            Release(window);
        }
        if (target >= 0) {
            TakeScroll(self, record, target);
            return 1;
        }
        return 0;
    }
    if (self->lineTotal < self->lineScroll) {
        Send<FieldViewNumberMethod>(self, kSelSetLineScroll, self->lineTotal);
        return 1;
    }
    return 0;
}

intptr_t VTxt_SetLineScroll(TextFieldView* self, int16_t line) {
    // An unchanged value ends here, so a notice carrying the present position causes no further
    // scrolling or reporting.
    if (line == self->lineScroll) return 0;
    return Send<ScrollMethod>(self, kSelScroll, uint8_t(1), ScrollCode(kScrollToLine, line)) >= 0 ? 1 : 0;
}

intptr_t VTxt_SetScroll(TextFieldView* self, int16_t pixels) {
    if (pixels == self->pixelScroll) return 0;
    Send<ScrollMethod>(self, kSelScroll, uint8_t(1), ScrollCode(kScrollToPixel, pixels));
    return 1;
}

intptr_t VTxt_SetDontWrap(TextFieldView* self, uint8_t flag) {
    TextEditRecord* record = Record(self);
    if (record == nullptr) return 0;
    record->noWrap = flag != 0 ? 1 : 0;
    _GTN_SELFRECALC(self, kRelayoutRewrap);
    return 0;
}

intptr_t VTxt_SetFixedLineHeight(TextFieldView* self, uint8_t flag) {
    TextEditRecord* record = Record(self);
    if (record == nullptr) return 0;
    TextEditSetFlags(record, kTextFlagFixedHeight, flag != 0);
    // Line heights already worked out belong to the old setting and must be dropped before the
    // rewrap.
    TextEditInvalidateLines(record);
    _GTN_SELFRECALC(self, kRelayoutRewrap);
    return 0;
}

intptr_t VTxt_SetSelection(TextFieldView* self, int32_t start, int32_t end) {
    TextEditRecord* record = Record(self);
    if (record == nullptr) return 0;
    // A negative end means the end of the text, so 5 and -1 select from 5 on. Both values are
    // brought into range before the 16-bit casts. A reversed pair such as 5 and 3 leaves the
    // selection alone but still clears the search mark.
    if (end < 0 || end > kMaxTextLength) end = kMaxTextLength;
    start = std::clamp<int32_t>(start, 0, kMaxTextLength);
    if (end >= start) TextOpSetSelection(record, self, uint16_t(start), uint16_t(end));
    self->foundText = 0;
    return 0;
}

intptr_t VTxt_SetFoundSelection(TextFieldView* self, int32_t start, int32_t end) {
    TextEditRecord* record = Record(self);
    if (record == nullptr) return 0;
    if (end < 0 || end > kMaxTextLength) end = kMaxTextLength;
    start = std::clamp<int32_t>(start, 0, kMaxTextLength);
    // The highlight is kept apart from the selection, so a search does not move the insertion
    // point. While foundText is set, VTxt_CheckDataModified reports no change.
    if (end >= start) TextOpSetHilite(record, self, uint16_t(start), uint16_t(end));
    self->foundText = 1;
    return 0;
}

intptr_t VTxt_ChangedSelected(TextFieldView* self, uint8_t selected) {
    TextEditRecord* record = Record(self);
    // Once the view is really selected, a leftover search highlight would compete with the
    // selection, so it is removed.
    if (selected != 0 && record != nullptr && record->hiliteStart != record->hiliteEnd) {
        TextOpSetHilite(record, self, 0, 0);
        self->foundText = 0;
    }
    return SendSuper<ChangedSelectedMethod>(TextFieldViewClass, self, kSelChangedSelected, selected);
}

intptr_t VTxt_SetActive(TextFieldView* self, uint8_t flag) {
    // The flag is reduced to 0 or 1 first, because it is compared with the stored state; any other
    // nonzero value would look like a change.
    const uint8_t on = flag != 0 ? 1 : 0;
    if (on == self->component.view.active) return 0;
    SendSuper<HandlerFlagMethod>(TextFieldViewClass, self, kSelSetActive, on);
    TextEditRecord* record = Record(self);
    if (record == nullptr) return 0;
    TextOpActivate(record, self, on != 0);
    if (on != 0) {
        ObjectHandle field = Field(self);
        if (field != nullptr)
            Send<FieldReportScrollMethod>(field, kSelReportScroll, self->lineScroll, self->pixelScroll);
        FullRedraw(self);
    } else {
        // A view that loses activation gives up its selection as well. A search highlight, if
        // there is one, also goes and needs a full redraw.
        TextOpSetSelection(record, self, 0, 0);
        if (record->hiliteStart != record->hiliteEnd) {
            TextOpSetHilite(record, self, 0, 0);
            self->foundText = 0;
            FullRedraw(self);
        }
    }
    if (self->scrollBar != nullptr) Send<HandlerFlagMethod>(self->scrollBar, kSelSetActive, on);
    return 0;
}

intptr_t VTxt_CanClose(TextFieldView* self, uint8_t force) {
    // Typed text is committed even when closing is forced, and before the modified flag is read
    // below.
    CommitEdit(self);
    if (force != 0) return 1;
    ObjectHandle field = Field(self);
    if (field == nullptr) return 1;
    const bool modified = AsComponentBase(field)->dataModified != 0;
    const bool taken = SendObjectMessageText(field, std::string("allowclose ") + (modified ? "true" : "false"),
                                             kSendSystem);
    // A handler that takes the "allowclose" message thereby refuses: the answer is then 0. If
    // nobody takes it, closing goes ahead.
    return taken ? 0 : 1;
}

intptr_t VTxt_CheckDataModified(TextFieldView* self, uint8_t clear) {
    if (self->foundText != 0) return 0;
    ObjectHandle field = Field(self);
    if (field == nullptr) return 0;
    // With clear set, the field's mark is reset and the answer is 1, whatever the mark was before.
    if (clear != 0) {
        Send<OperationMethod>(field, kSelResetDataModified);
        return 1;
    }
    return AsComponentBase(field)->dataModified != 0 ? 1 : 0;
}

intptr_t VTxt_BeginPrint(TextFieldView* self, PortRect*) {
    TextEditRecord* record = Record(self);
    if (record == nullptr) return 0;
    TextEditSetPrinting(record, true);
    // Lines measured for the screen must not be used in print. Redraws stay held until
    // VTxt_EndPrint, so the two calls must be paired.
    TextEditInvalidateLines(record);
    DeferRedraws(self, true);
    return 0;
}

intptr_t VTxt_EndPrint(TextFieldView* self) {
    TextEditRecord* record = Record(self);
    if (record == nullptr) return 0;
    TextEditSetPrinting(record, false);
    TextEditInvalidateLines(record);
    DeferRedraws(self, false);
    return 0;
}

// The card view asks with the top-left corner of an update area that lies
// within the part: whether the view paints it all opaquely.
intptr_t VTxt_ContainsPoint(TextFieldView* self, PortPoint point) {
    const int16_t style = StyleOf(self);
    if (style == kFieldStyleTransparent || style == kFieldStyleSunk) return 0;
    // Points above the label's lower edge are answered with 0, as are styles whose background
    // shows through; the card must then be painted underneath.
    if (self->labelShown != 0 && point.v < self->labelRect.bottom) return 0;
    // The shadow's corners are the card's: an area may reach them.
    if (style == kFieldStyleShadow) return 0;
    return 1;
}

intptr_t VTxt_AcceptTab(TextFieldView* self) {
    return !ReadOnly(self, false) && self->component.visible != 0 ? 1 : 0;
}

intptr_t VTxt_HasFrame(TextFieldView*) { return 1; }

intptr_t VTxt_GetSelectedChunkDesc(TextFieldView* self, unsigned char* out) {
    ObjectHandle field = Field(self);
    TextEditRecord* record = Record(self);
    if (field == nullptr || record == nullptr || out == nullptr) return 0;
    out[0] = 0;
    // Offsets count from 0 and exclude the end, while the description counts characters from 1 and
    // includes the last. A selection from 4 to 9 is therefore characters 5 to 9.
    Send<PartChunkDescMethod>(field, kSelGetChunkDesc, int32_t(record->selectionStart) + 1,
                              int32_t(record->selectionEnd), out);
    return out[0] != 0 ? 1 : 0;
}

intptr_t VTxt_GetSelectedLineDesc(TextFieldView* self, unsigned char* out) {
    ObjectHandle field = Field(self);
    TextEditRecord* record = Record(self);
    if (field == nullptr || record == nullptr || out == nullptr || !IsTarget(self)) return 0;
    const int32_t line = int32_t(Send<intptr_t(int32_t)>(field, kSelGetLineNo, int32_t(record->selectionStart)));
    out[0] = 0;
    Send<PartLineDescMethod>(field, kSelGetLineDesc, line + 1, out);
    return out[0] != 0 ? 1 : 0;
}

intptr_t VTxt_Idle(TextFieldView* self) {
    TextEditRecord* record = Record(self);
    if (record != nullptr && !CardViewEditing(self)) {
        bool active = self->component.view.active != 0 || IsTarget(self);
        // This follows the rule in VTxt_Draw that a read-only field shows no insertion point. The
        // record is told only when its state differs, so idling does not activate it again and
        // again.
        if (record->selectionStart == record->selectionEnd && ReadOnly(self, false)) active = false;
        if ((record->active != 0) != active) TextOpActivate(record, self, active);
        TextOpIdle(record, self);
    }
    return SendSuper<OperationMethod>(TextFieldViewClass, self, kSelIdle);
}

// Sorts messages by sender first: the scroll bar's requests are handled here, and messages from
// anyone but the field go to the superclass. The field's selectors are then tested one by one, and
// unknown ones also go up.
intptr_t VTxt_Update(TextFieldView* self, ObjectHandle sender, Selector selector, intptr_t value) {
    ObjectHandle field = Field(self);
    if (sender != nullptr && sender == self->scrollBar) {
        if (selector == kSelScroll) {
            const ScrollBarView* bar = AsScrollBarView(sender);
            Send<ScrollMethod>(self, kSelScroll, uint8_t(value),
                               int32_t(uint32_t(uint16_t(bar->requestAmount)) << 16 | uint16_t(bar->requestType)));
        }
        return 0;
    }
    if (sender == nullptr || sender != field) return SendSuper<UpdateMethod>(TextFieldViewClass, self, kSelUpdate, sender, selector, value);
    TextEditRecord* record = Record(self);
    auto heldRelayout = [&](uint32_t flags, bool deferred) {
        DeferRedraws(self, true);
        Relayout(self, flags, deferred);
        DeferRedraws(self, false);
    };
    if (selector == kSelSetStyle || selector == kSelSetShowName || selector == kSelSetWideMargins ||
        selector == kSelSetTextStyleRecord) {
        // The new value is copied at once, since the relayout is deferred and may not reach the
        // frame step before the flag is used.
        if (selector == kSelSetShowName) self->labelShown = value != 0 ? 1 : 0;
        heldRelayout(kRelayoutFrame, true);
        return 0;
    }
    if (selector == kSelSetDontWrap || selector == kSelSetFixedLineHeight)
        return Send<FieldViewFlagMethod>(self, selector, uint8_t(value != 0));
    if (selector == kSelSetInsertCR) {
        if (record != nullptr) record->insertLines = value != 0 ? 255 : 0;
        return 0;
    }
    if (selector == kSelSetLineScroll || selector == kSelSetScroll) {
        // Pending changes are applied first, because the requested line number refers to the text
        // as it is broken now.
        Relayout(self, 0, true);
        return Send<FieldViewNumberMethod>(self, selector, int16_t(value));
    }
    if (selector == kSelSetMultiFont || selector == kSelReleaseRecords) {
        DeferRedraws(self, true);
        // The field is asked for a record before the layout, and Relayout fetches it anew instead
        // of relying on the pointer read above.
        FieldEnsureTextEdit(field, self);
        Relayout(self, kRelayoutAll, selector == kSelSetMultiFont);
        DeferRedraws(self, false);
        if (selector == kSelReleaseRecords)
            return SendSuper<UpdateMethod>(TextFieldViewClass, self, kSelUpdate, sender, selector, value);
        return 0;
    }
    if (selector == kSelSetShowLines || selector == kSelSetBackColor) {
        FullRedraw(self);
        return 0;
    }
    if (selector == kSelViewSetTextAttributes) {
        // One selector, two payloads: the program's current attributes come
        // without a sender as a change record; the field's own (its info
        // announcing new attributes) as the attributes, their flags the mask.
        if (value == 0) return 0;
        if (sender == nullptr) {
            const auto* change = reinterpret_cast<const TextAttributeChange*>(value);
            Send<ChangedTextAttributesMethod>(self, kSelChangedTextAttributes, change->mask, &change->spec);
        } else {
            const auto* spec = reinterpret_cast<const TextStyleSpec*>(value);
            Send<ChangedTextAttributesMethod>(self, kSelChangedTextAttributes, spec->flags, spec);
        }
        return 0;
    }
    if (selector == kSelSetEnable && value == 0) {
        // A disabled field that cannot be edited must not stay the target while browsing, so the
        // card view's selection is emptied. In edit mode the part remains selected.
        if (!CardViewEditing(self) && Send<PartCanEditMethod>(field, kSelCanEditData, uint8_t(0)) == 0 && IsTarget(self)) {
            ObjectHandle cardView = CardViewOf(self);
            if (cardView != nullptr) {
                Send<SetSelectedObjectMethod>(cardView, kSelSetSelectedObject, static_cast<ObjectHandle>(nullptr),
                                              uint8_t(0), uint8_t(0));
                Release(cardView);
            }
        }
        FullRedraw(self);
        return SendSuper<UpdateMethod>(TextFieldViewClass, self, kSelUpdate, sender, selector, value);
    }
    if (selector == kSelSetLockText) {
        // Locking the text takes the target away only when the application answers yes to this
        // compatibility question; otherwise the view stays selected.
        if (value != 0 && AskApplication(SelectorOf("GetTarn25Compatibility"), 0, false) != 0 && IsTarget(self)) {
            ObjectHandle cardView = CardViewOf(self);
            if (cardView != nullptr) {
                Send<SetSelectedObjectMethod>(cardView, kSelSetSelectedObject, static_cast<ObjectHandle>(nullptr),
                                              uint8_t(0), uint8_t(0));
                Release(cardView);
            }
        }
        return 0;
    }
    if (selector == kSelSetWithKeyPressed) {
        self->keyMessages = value != 0 ? 1 : 0;
        return 0;
    }
    if (selector == kSelSetFormat) {
        self->hasFormat = FormatCopy(self, field);
        return 0;
    }
    if (selector == kSelSetVisible) {
        // The bar is a separate view with its own visible flag, so it is told along with the
        // field's view.
        if (self->scrollBar != nullptr) Send<BarVisibleMethod>(self->scrollBar, kSelSetVisible, uint8_t(value != 0));
        return Send<BarVisibleMethod>(self, kSelSetVisible, uint8_t(value != 0));
    }
    if (selector == kSelDoRecalc) {
        Relayout(self, uint32_t(value), false);
        return 0;
    }
    if (selector == kSelSetDataHandle) {
        // Only the changed range is rewrapped, and the work is deferred so that measuring waits
        // unless the field already has changes pending.
        Relayout(self, kRelayoutRewrap | kRelayoutPartial, true);
        return 0;
    }
    if (selector == kSelSetData) {
        if (self->hasFormat != 0) Relayout(self, kRelayoutRewrap | kRelayoutShowSelection, true);
        return 0;
    }
    if (selector == kSelSetRectangle) {
        // The value is either the address of the new rectangle or 0, in which case the field is
        // asked for it.
        PortRect rect{0, 0, 0, 0};
        if (value != 0)
            rect = *reinterpret_cast<const PortRect*>(value);
        else
            Send<ViewRectMethod>(field, kSelGetRectangle, &rect);
        DeferRedraws(self, true);
        if (record != nullptr) TextOpSetRect(record, self, rect, ComponentViewClass);
        DeferRedraws(self, false);
        return 0;
    }
    if (selector == kSelSelectData) {
        if (self->component.view.parent != nullptr && (self->component.view.active != 0 || IsTarget(self))) {
            // Brought up to date first, because ApplyPendingSelection compares line numbers to
            // decide about scrolling. A nonzero value says that the request comes from a search.
            Relayout(self, 0, true);
            ApplyPendingSelection(self, value != 0);
        } else if (self->component.view.parent != nullptr) {
            // Not yet the target: a selection asked by a script makes it one.
            Relayout(self, 0, true);
            ApplyPendingSelection(self, value != 0);
        }
        return 0;
    }
    if (selector == kSelInvalidateViewRect) {
        // A notice that this view caused itself, from the end of Relayout, is dropped here.
        if (self->inNotify == 0) Relayout(self, uint32_t(value), true);
        return 0;
    }
    if (selector == kSelSetTextFont || selector == kSelSetTextSize || selector == kSelSetTextStyle ||
        selector == kSelSetTextColor || selector == kSelSetTextHeight || selector == kSelSetTextAlign ||
        selector == kSelSetAutoScroll || selector == kSelSetAutoTab || selector == kSelSetAllowTabs ||
        selector == kSelSetWithScrollChanged)
        return 0;
    return SendSuper<UpdateMethod>(TextFieldViewClass, self, kSelUpdate, sender, selector, value);
}

// The database field's view filters every key and never scrolls sideways.
intptr_t VTnD_Init(TextFieldView* self) {
    // The superclass runs first because initialising a field view sets status and hasFormat; the
    // changes below would be lost in the other order.
    SendSuper<OperationMethod>(DBFieldViewClass, self, kSelInit);
    self->status = uint16_t(self->status & ~(kStatusHorizontal | kStatusNoHorizontalSelView));
    self->hasFormat = 1;
    return 0;
}

}  // namespace fieldview

namespace {
// Init is the only method this class replaces; the rest is inherited.
const MethodBinding kDBFieldViewOverrides[] = {
    Bind<&fieldview::VTnD_Init>(kSelInit),
};
}  // namespace

// No methods are replaced and the instance has the size of a TextFieldView, so the class differs
// from its parent only in identity.
const ClassRegistration kWPFieldViewRegistration = {
    &WPFieldViewClass, kComponentViewClassDataSize, sizeof(TextFieldView), {}, {}, nullptr, nullptr,
};

// FormatCopy relies on this class record to recognise database views.
const ClassRegistration kDBFieldViewRegistration = {
    &DBFieldViewClass, kComponentViewClassDataSize, sizeof(TextFieldView), {}, kDBFieldViewOverrides, nullptr,
    nullptr,
};

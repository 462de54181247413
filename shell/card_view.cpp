// CardView (VCrd): part lists, drawing, printing hooks, hit testing and the
// selection.
#include "shell/card_view.h"
#include "shell/card_view_operations.h"

#include <cstring>

#include "graphics/clipping.h"
#include "graphics/color_model.h"
#include "graphics/shapes.h"
#include "objects/background_object.h"
#include "objects/card_object.h"
#include "objects/class_registration.h"
#include "objects/component_base.h"
#include "objects/info_colors.h"
#include "stackdb/contracts/class_ids.h"
#include "stackdb/contracts/info_record.h"
#include "stackdb/keva.h"

// Keeps a view for each part of a card and of its background in two lists ordered bottom to top,
// and uses them to draw, print, hit test and track one selected view. Setting a model fills the
// lists; from then on, notices from the card or background arrive in VCrd_Update, which inserts,
// removes, reorders or rebuilds entries. Selection changes go through VCrd_SetSelectedObject,
// which tells the old view, the new view and the application. List entries own a reference to
// their view and cache its rectangle, visibility and palette flag, so those copies must be kept in
// step with the parts.
ClassRecord* CardViewClass = nullptr;

namespace {

// Shared by every card view and held as a bare pointer, so the table must stay alive while it is
// installed. Null is allowed and turns the App helpers below into no-ops.
const CardViewApplication* g_application = nullptr;

// What a Delete announcement of a card or background points at: the part's
// handle id and the number its entry had among all parts of the layer.
using PartDeleteNotice = DeleteNotice;

// Selection changes that nest deeper than this are refused (the bound
// stands for the free stack space the change needs).
constexpr int kMaxSelectionNesting = 64;
// Counts selection changes in progress across all card views, not per view. Each path out of
// VCrd_SetSelectedObject after the increment must decrement it, or later selections would end up
// refused.
int g_selectionNesting = 0;

// The App helpers test both the table and the single hook, so a card view works with no
// application or with a partly filled one. A missing hook reads as 0 or false, or does nothing.
int16_t AppEditTool() {
    return g_application != nullptr && g_application->editTool != nullptr ? g_application->editTool() : 0;
}
bool AppEditBackground() {
    return g_application != nullptr && g_application->editBackground != nullptr && g_application->editBackground();
}
// The answer is more than success or failure: VCrd_SetSelectedObject stores it as paintSelection,
// which later steers selection-aware hit tests to the canvas.
bool AppSetEditTarget(ObjectHandle view, bool announce) {
    return g_application != nullptr && g_application->setEditTarget != nullptr &&
           g_application->setEditTarget(view, announce);
}
void AppDiscardUndo(bool keepDeleteCard) {
    if (g_application != nullptr && g_application->discardUndo != nullptr) g_application->discardUndo(keepDeleteCard);
}
void AppAnnounce(Selector selector, intptr_t value) {
    if (g_application != nullptr && g_application->announce != nullptr) g_application->announce(selector, value);
}
void AppPaletteListsChanged() {
    if (g_application != nullptr && g_application->paletteListsChanged != nullptr) g_application->paletteListsChanged();
}

ObjectHandle CardOf(CardView* self) { return self->view.model; }

// Borrowed pointer: no reference is added, so a caller that needs the part beyond the life of the
// view must retain it, as VCrd_RenewPartView does.
ObjectHandle PartOfView(ObjectHandle view) {
    return view != nullptr ? AsView(view)->model : nullptr;
}

// The canvas class is looked up by id on each call, so the test simply answers false while that
// class is not available.
bool IsCanvasPart(ObjectHandle part) {
    ClassRecord* canvas = _GTN_GETCLASSPTR(kClassIdCanvas);
    return part != nullptr && canvas != nullptr && _GTN_ISCLASS(part, canvas);
}

// The field is cleared before the release, so code that runs because of the release cannot find
// the old pointer in it. kNoViewYet is a marker and not an object, so it must never reach Release.
void ReleaseField(ObjectHandle* field) {
    ObjectHandle held = *field;
    *field = nullptr;
    if (held != nullptr && held != kNoViewYet) Release(held);
}

// Calls come in pairs, on and then off, around a group of changes. A path that returns between the
// two must send the closing call itself, as the restart in VCrd_SetSelectedObject does.
void DeferRedraws(CardView* self, bool on) {
    Send<DeferRedrawMethod>(self, kSelDeferRedraw, uint8_t(on ? 1 : 0));
}

void SelfRedraw(CardView* self) { Send<OperationMethod>(self, kSelSelfRedraw); }

// ---- Lists

bool AllocateList(PartViewList& list, int32_t capacity) {
    list.entries = AllocHandle(uint32_t(capacity) * sizeof(PartViewEntry));
    list.palette = AllocHandle(0);
    list.count = 0;
    list.capacity = list.entries != nullptr ? capacity : 0;
    list.paletteCount = 0;
    if (list.entries != nullptr) FillBytes(HandleData(list.entries), GetHandleSize(list.entries), 0);
    return list.entries != nullptr;
}

void FreeList(PartViewList& list) {
    if (list.entries != nullptr) FreeHandle(list.entries);
    if (list.palette != nullptr) FreeHandle(list.palette);
    list.entries = list.palette = nullptr;
    list.count = list.capacity = list.paletteCount = 0;
}

// A list without storage is allocated instead of resized. On failure the old block and capacity
// stay as they were. Slots gained by growing are not cleared, so nothing may read past count.
bool ResizeList(PartViewList& list, int32_t capacity) {
    if (list.entries == nullptr) return AllocateList(list, capacity);
    if (!ResizeHandle(list.entries, uint32_t(capacity) * sizeof(PartViewEntry))) return false;
    list.capacity = capacity;
    return true;
}

// Rounds up to whole steps and never answers 0. With a step of S, 0 gives S, S gives S, and S + 1
// gives 2S.
int32_t RoundUpToStep(int32_t n) {
    return n <= 0 ? kPartListStep : (n + kPartListStep - 1) / kPartListStep * kPartListStep;
}

// The palette holds positions into entries, not views. Whatever shifts entries must therefore
// adjust these numbers as well, which InsertPartEntry and RemovePartEntry do.
int32_t* PalettePositions(PartViewList& list) {
    return list.palette != nullptr ? static_cast<int32_t*>(HandleData(list.palette)) : nullptr;
}

// Whether entry a comes before entry b in the palette order: higher flag
// first, then the higher (topmost) position.
bool PaletteBefore(PartViewList& list, int32_t a, int32_t b) {
    PartViewEntry* entries = PartEntries(list);
    if (entries[a].paletteFlag != entries[b].paletteFlag) return entries[a].paletteFlag > entries[b].paletteFlag;
    return a > b;
}

// Takes out one number and closes the gap, leaving the other numbers as they are. The block is not
// shrunk; only paletteCount tells how much of it is in use. The answer tells callers whether the
// entry was in the palette at all.
bool PaletteRemove(PartViewList& list, int32_t position) {
    int32_t* positions = PalettePositions(list);
    for (int32_t i = 0; i < list.paletteCount; ++i) {
        if (positions[i] != position) continue;
        std::memmove(positions + i, positions + i + 1, size_t(list.paletteCount - i - 1) * sizeof(int32_t));
        --list.paletteCount;
        return true;
    }
    return false;
}

// Hidden entries and entries with flag 0 stay out of the palette. Otherwise the position goes in
// behind those that sort before it. With the palette holding 1 (flag 2) and 4 (flag 1), inserting
// 3 with flag 1 passes both, since 4 is the higher position of equal flag, and gives 1, 4, 3. The
// position must not be in the list already.
bool PaletteInsert(PartViewList& list, int32_t position) {
    PartViewEntry& entry = PartEntries(list)[position];
    if (entry.shown == 0 || entry.paletteFlag == 0 || list.palette == nullptr) return false;
    if (!ResizeHandle(list.palette, uint32_t(list.paletteCount + 1) * sizeof(int32_t))) return false;
    int32_t* positions = PalettePositions(list);
    int32_t at = 0;
    while (at < list.paletteCount && PaletteBefore(list, positions[at], position)) ++at;
    std::memmove(positions + at + 1, positions + at, size_t(list.paletteCount - at) * sizeof(int32_t));
    positions[at] = position;
    ++list.paletteCount;
    return true;
}

// A position outside 0 to count means append. Takes over the reference held in the entry. Existing
// palette numbers at or above the position are raised before the new one goes in: with palette 4,
// 1 and an insertion at 2, the list becomes 5, 1, and then 2 is placed by its own flag. In the
// other order the new number would be raised too.
void InsertPartEntry(PartViewList& list, const PartViewEntry& entry, int32_t position) {
    if (position < 0 || position > list.count) position = list.count;
    if (list.count + 1 > list.capacity && !ResizeList(list, list.capacity + kPartListStep)) return;
    PartViewEntry* entries = PartEntries(list);
    if (position < list.count)
        std::memmove(entries + position + 1, entries + position, size_t(list.count - position) * sizeof(PartViewEntry));
    entries[position] = entry;
    ++list.count;
    int32_t* positions = PalettePositions(list);
    for (int32_t i = 0; i < list.paletteCount; ++i)
        if (positions[i] >= position) ++positions[i];
    PaletteInsert(list, position);
}

// Hands the entry, with its view reference, to the caller, who must either release the view or
// insert the entry again. A position out of range gives an empty entry whose view is null. The
// deselect argument is for a view that is going away; a mere move passes false and keeps the
// selection.
PartViewEntry RemovePartEntry(CardView* self, PartViewList& list, bool deselect, int32_t position) {
    PartViewEntry removed{};
    if (position < 0 || position >= list.count) return removed;
    PartViewEntry* entries = PartEntries(list);
    removed = entries[position];
    if (deselect && removed.view != nullptr && removed.view == self->selectedView)
        Send<SetSelectedObjectMethod>(self, kSelSetSelectedObject, static_cast<ObjectHandle>(nullptr), uint8_t(0),
                                      uint8_t(1));
    // The selection message runs other objects' code, so the pointer taken before it is not relied
    // on and the storage is looked up again.
    entries = PartEntries(list);
    std::memmove(entries + position, entries + position + 1, size_t(list.count - position - 1) * sizeof(PartViewEntry));
    --list.count;
    // Gives memory back only when less than half is used and more than one step remains, so a list
    // hovering around one size is not resized each time. With a step of S, capacity 6S and count
    // 3S - 1, the list shrinks to 3S.
    if (list.count > kPartListStep && list.count < list.capacity / 2) ResizeList(list, RoundUpToStep(list.count));
    // The removed number has to leave the palette before the higher ones drop by one. Otherwise
    // the entry just above would take the same number, and the two could not be told apart.
    const bool hadPalette = PaletteRemove(list, position);
    (void)hadPalette;
    int32_t* positions = PalettePositions(list);
    for (int32_t i = 0; i < list.paletteCount; ++i)
        if (positions[i] > position) --positions[i];
    return removed;
}

// The view of a new part made into the entry: the part's default view, its
// visual information, the card view as its parent, and its place in the
// command-handler chain after the card view.
bool AddPartView(CardView* self, ObjectHandle part, PartViewEntry* entry) {
    *entry = PartViewEntry{};
    // The reference that comes back with the new view passes to the entry; it is given up in
    // PartDeleted, VCrd_RenewPartView or ReleasePartViews.
    auto view = reinterpret_cast<ObjectHandle>(Send<intptr_t()>(part, kSelNewDefaultView));
    if (view == nullptr) return false;
    // The structure starts out visible, with flag 0 and an empty rectangle, and the part then
    // fills in its own values. The view receives them before it gets a parent, and the entry
    // caches the same values so that drawing and hit testing need not ask the view.
    VisualInfo info{view, 1, 0, PortRect{0, 0, 0, 0}};
    Send<PartVisualInfoMethod>(part, kSelGetVisualInfo, &info);
    Send<SetVisualInfoMethod>(view, kSelSetVisualInfo, &info);
    Send<SetParentViewMethod>(view, kSelSetParentView, self);
    Send<HandlerLinkMethod>(self, kSelInsertHandler, view);
    entry->view = view;
    entry->shown = info.visible != 0 ? 1 : 0;
    entry->paletteFlag = info.reserved;
    entry->rectangle = info.rectangle;
    return true;
}

// The one place that maps the background flag to a list. Callers handling notices derive the flag
// from the sender, not from the part.
PartViewList& LayerOf(CardView* self, bool background) { return background ? self->backgroundList : self->cardList; }

bool IsBackgroundPart(ObjectHandle part) { return Send<intptr_t()>(part, kSelGetLayer) == kBackgroundLayer; }

// The argument 1 asks for the number among all parts of the layer, which is the number that
// matches list positions.
int32_t PartPosition(ObjectHandle part) { return int32_t(Send<GetNumberMethod>(part, kSelGetNumber, uint8_t(1))); }

// Appends the parts in number order, so that position n in the list matches part number n. Space
// for the whole layer is reserved first to avoid growing in the loop. A part that cannot be
// fetched or gives no view is skipped, and later entries then sit lower than their part numbers.
void FillLayer(CardView* self, bool background) {
    ObjectHandle card = CardOf(self);
    ObjectHandle owner = background ? self->background : card;
    PartViewList& list = LayerOf(self, background);
    if (owner == nullptr) return;
    const int32_t count = _GTN_GETSUBOBJECTCOUNT(owner, nullptr);
    if (count <= 0) return;
    const int32_t capacity = RoundUpToStep(count);
    if (capacity > list.capacity && !ResizeList(list, capacity)) return;
    for (int32_t n = 0; n < count; ++n) {
        // Background parts are fetched together with the current card, while card parts need only
        // their owner.
        ObjectHandle part = background ? _GTN_GETBKGNDCCBYNUMBER(owner, card, nullptr, n)
                                       : _GTN_GETCARDCCBYNUMBER(owner, nullptr, n);
        if (part == nullptr) continue;
        PartViewEntry entry{};
        if (AddPartView(self, part, &entry)) {
            InsertPartEntry(list, entry, list.count);
            _GTN_SELFRECALCLATER(entry.view, false);
        }
        // Drops the reference from the lookup. The view keeps its own hold on the part through its
        // model.
        Release(part);
    }
}

// The entry whose view is the given one, or -1.
int32_t FindEntry(PartViewList& list, ObjectHandle view) {
    PartViewEntry* entries = PartEntries(list);
    for (int32_t i = 0; i < list.count; ++i)
        if (entries[i].view == view) return i;
    return -1;
}

// ---- Change notices

void PartCreated(CardView* self, ObjectHandle sender, ObjectHandle part) {
    if (part == nullptr) return;
    const bool background = sender == self->background;
    PartViewEntry entry{};
    if (!AddPartView(self, part, &entry)) return;
    InsertPartEntry(LayerOf(self, background), entry, PartPosition(part));
    const bool active = self->view.active != 0;
    if (active) {
        DeferRedraws(self, true);
        Send<SetSelectedObjectMethod>(self, kSelSetSelectedObject, entry.view, uint8_t(0), uint8_t(1));
    }
    _GTN_SELFRECALCLATER(entry.view, false);
    if (active) DeferRedraws(self, false);
}

// RemovePartEntry clears the selection first if this view holds it, while the view is still whole.
// The view then loses its parent before its reference goes, because another holder may keep it
// alive. The area to repaint comes from the cached rectangle in the removed entry.
void PartDeleted(CardView* self, ObjectHandle sender, const PartDeleteNotice* notice) {
    if (notice == nullptr) return;
    PartViewList& list = LayerOf(self, sender == self->background);
    const PartViewEntry removed = RemovePartEntry(self, list, true, notice->number);
    if (removed.view == nullptr) return;
    Send<SetParentViewMethod>(removed.view, kSelSetParentView, static_cast<ObjectHandle>(nullptr));
    Release(removed.view);
    Send<InvalidateRectMethod>(self, kSelInvalidateViewRect, &removed.rectangle, static_cast<ObjectHandle>(nullptr));
}

// A part changed its place: the entries follow the parts' present order.
void PartsRenumbered(CardView* self, ObjectHandle sender) {
    PartViewList& list = LayerOf(self, sender == self->background);
    for (int32_t i = 0; i < list.count; ++i) {
        PartViewEntry* entries = PartEntries(list);
        ObjectHandle part = PartOfView(entries[i].view);
        if (part == nullptr) continue;
        const int32_t wanted = PartPosition(part);
        if (wanted == i || wanted < 0 || wanted >= list.count) continue;
        const PartViewEntry moved = RemovePartEntry(self, list, false, i);
        InsertPartEntry(list, moved, wanted);
        if (moved.shown != 0)
            Send<InvalidateRectMethod>(self, kSelInvalidateViewRect, &moved.rectangle, static_cast<ObjectHandle>(nullptr));
        i = -1;   // start again: every entry before the moved ones may have shifted
    }
}

// The selection is cleared by message before the views go, because ReleasePartViews only drops the
// field and tells nobody. It also frees both lists, so they are allocated again before they are
// filled. The undo state is discarded first, while the old views still exist.
void RebuildLists(CardView* self) {
    DeferRedraws(self, true);
    AppDiscardUndo(false);
    Send<SetSelectedObjectMethod>(self, kSelSetSelectedObject, static_cast<ObjectHandle>(nullptr), uint8_t(0), uint8_t(1));
    ReleasePartViews(self);
    AllocateList(self->backgroundList, kPartListStep);
    AllocateList(self->cardList, kPartListStep);
    BuildPartViews(self);
    SelfRedraw(self);
    DeferRedraws(self, false);
}

// ---- Drawing

bool EntryPrintable(const PartViewEntry& entry) {
    ObjectHandle part = PartOfView(entry.view);
    return part == nullptr || Send<intptr_t()>(part, kSelGetDontPrint) == 0;
}

bool CardDontPrint(CardView* self) {
    ObjectHandle card = CardOf(self);
    return card != nullptr && Send<intptr_t()>(card, kSelGetDontPrint) != 0;
}

bool EntryDrawable(CardView* self, const PartViewEntry& entry) {
    return entry.shown != 0 && entry.view != nullptr && (self->printing == 0 || EntryPrintable(entry));
}

// The range of a layer to draw for the update rectangle: from the lowest
// overlapping entry (or the covering one) to the topmost overlapping one.
// Answers whether an entry covers the whole rectangle; first > last when
// nothing overlaps.
bool ChooseEntries(CardView* self, PartViewList& list, const PortRect& update, int32_t* first, int32_t* last) {
    *first = 0;
    *last = -1;
    bool covered = false;
    PartViewEntry* entries = PartEntries(list);
    int32_t lowest = -1;
    for (int32_t i = list.count - 1; i >= 0; --i) {
        const PartViewEntry& entry = entries[i];
        if (!EntryDrawable(self, entry)) continue;
        PortRect overlap;
        if (!SectPortRect(entry.rectangle, update, &overlap)) continue;
        if (*last < 0) *last = i;
        lowest = i;
        const bool contains = update.top >= entry.rectangle.top && update.left >= entry.rectangle.left &&
                              update.bottom <= entry.rectangle.bottom && update.right <= entry.rectangle.right;
        // A rectangle that contains the update is not enough, since the view may not fill it. The
        // view is asked about the top left corner of the update, and only a yes ends the search.
        if (contains && Send<ContainsPointMethod>(entry.view, kSelContainsPoint, PortPoint{update.top, update.left}) != 0) {
            covered = true;
            break;
        }
    }
    if (*last < 0) return false;
    *first = lowest;
    // A card (or background) marked dontprint does not print its picture.
    if (self->printing != 0 && *first == 0 && CardDontPrint(self) && IsCanvasPart(PartOfView(entries[0].view)))
        *first = 1;
    return covered;
}

// Paints upward so that higher entries cover lower ones. The entry is copied and the count is
// tested on each pass, because a view's drawing runs outside code that could change the list.
void DrawRange(CardView* self, PartViewList& list, int32_t first, int32_t last, const PortRect& update,
               bool frameSelection) {
    for (int32_t i = first; i <= last && i < list.count; ++i) {
        const PartViewEntry entry = PartEntries(list)[i];
        if (!EntryDrawable(self, entry)) continue;
        PortRect clip;
        if (!SectPortRect(entry.rectangle, update, &clip)) continue;
        PushClipRect(clip);
        Send<CardViewDrawMethod>(entry.view, kSelDraw, &clip);
        PopClip();
        // The frame is drawn after the clip is popped, so it is not cut to the overlap with the
        // update. It comes before the next higher entry, which can paint over it. frameDrawn
        // remembers that the old view needs a redraw when the selection moves on.
        if (frameSelection && entry.view == self->selectedView) {
            Send<OperationMethod>(entry.view, kSelDrawSelectionFrame);
            self->frameDrawn = 1;
        }
    }
}

// ---- New operations

intptr_t VCrd_Zero(CardView*) { return 0; }

// Receives the setter that changed and its new value; other setters are ignored. The field is
// stored first, because the code below and the messages it sends read the new mode. Outside the
// paint tool the selection is adapted to the mode; with the paint tool, the canvas of the edited
// layer is selected instead.
intptr_t VCrd_ChangedEditMode(CardView* self, Selector setter, intptr_t value) {
    if (setter == kSelSetEditBkGnd) {
        self->editBackground = value != 0 ? 1 : 0;
    } else if (setter == kSelSetEditTool) {
        self->editTool = int16_t(value);
    } else {
        return 0;
    }
    if (self->editTool != kPaintTool) {
        if (setter == kSelSetEditTool && self->selectedView != nullptr) {
            ObjectHandle part = PartOfView(self->selectedView);
            // Going to the browse tool keeps the selection only if its part accepts data editing
            // in that mode; otherwise the selection is cleared. The other tools keep it and just
            // tell the view that editing is on.
            if (self->editTool == kBrowseTool) {
                if (part != nullptr && Send<PartCanEditMethod>(part, kSelCanEditData, uint8_t(0)) != 0)
                    Send<ChangedSelectedMethod>(self->selectedView, kSelEditModeChanged, uint8_t(0));
                else
                    Send<SetSelectedObjectMethod>(self, kSelSetSelectedObject, static_cast<ObjectHandle>(nullptr),
                                                  uint8_t(0), uint8_t(1));
            } else {
                Send<ChangedSelectedMethod>(self->selectedView, kSelEditModeChanged, uint8_t(1));
            }
        } else if (setter == kSelSetEditBkGnd && self->view.active != 0 && self->selectedView != nullptr) {
            // A card part cannot be the edit target while only the background is being edited. The
            // part stays selected and only the application's target changes, so leaving background
            // editing can give the target back.
            ObjectHandle part = PartOfView(self->selectedView);
            if (part != nullptr && !IsBackgroundPart(part))
                AppSetEditTarget(self->editBackground != 0 ? nullptr : self->selectedView, false);
        }
        return 0;
    }
    // An inactive view only records the mode here. VCrd_SetActive calls this function again on
    // activation when the paint tool is on, and the canvas is selected then.
    if (self->view.active == 0) return 0;
    ObjectHandle canvas = LayerCanvasView(self, -1);
    // The canvas is chosen after editBackground was stored, so switching layers in the paint tool
    // moves the selection to the canvas of the new layer. Without a canvas this clears the
    // selection.
    Send<SetSelectedObjectMethod>(self, kSelSetSelectedObject, canvas, uint8_t(0), uint8_t(1));
    if (canvas != nullptr) {
        // A current paint tool of 0 is replaced by 1; another choice is left alone. It is set
        // after the selection, so the canvas is already selected when the application reacts.
        if (g_application != nullptr && g_application->paintTool != nullptr && g_application->paintTool() == 0 &&
            g_application->setPaintTool != nullptr)
            g_application->setPaintTool(1);
        Release(canvas);
    }
    return 0;
}

// The change goes to the selected view alone, in the form of an update notice with a null sender.
// With nothing selected it is dropped.
intptr_t VCrd_ChangedPaintTool(CardView* self, intptr_t value) {
    if (self->selectedView != nullptr)
        Send<UpdateMethod>(self->selectedView, kSelUpdate, static_cast<ObjectHandle>(nullptr), kSelSetPaintTool, value);
    return 0;
}

// Clears the selection before the card hears about the close, so the selected view can finish
// while the card is still open. The force argument is 1, so the view is not asked whether it may
// close.
intptr_t VCrd_Close(CardView* self, ObjectHandle next) {
    Send<SetSelectedObjectMethod>(self, kSelSetSelectedObject, static_cast<ObjectHandle>(nullptr), uint8_t(0), uint8_t(1));
    ObjectHandle card = CardOf(self);
    if (card != nullptr) Send<CardCloseMethod>(card, kSelClose, next);
    return 0;
}

intptr_t VCrd_Open(CardView* self, ObjectHandle old) {
    ObjectHandle card = CardOf(self);
    if (card != nullptr) Send<CardOpenMethod>(card, kSelOpen, old);
    return 0;
}

// Unlike VCrd_BeginPrint, this asks neither for dontprint nor for the edited layer: shown views
// that overlap the card view get the message, so a view must cope with an end without a begin.
intptr_t VCrd_EndPrint(CardView* self) {
    self->printing = 0;
    for (PartViewList* list : {&self->backgroundList, &self->cardList}) {
        for (int32_t i = 0; i < list->count; ++i) {
            const PartViewEntry entry = PartEntries(*list)[i];
            PortRect overlap;
            if (entry.shown != 0 && SectPortRect(entry.rectangle, self->view.rectangle, &overlap))
                Send<OperationMethod>(entry.view, kSelEndPrint);
        }
    }
    return 0;
}

// Tells the views that will print about the part of them that lies inside the card view, and
// answers the union of those areas. For overlaps 0 to 10 and 20 to 30 on one axis the union spans
// 0 to 30. The result is an empty rectangle if nothing prints, and the caller may pass null if it
// is not wanted.
intptr_t VCrd_BeginPrint(CardView* self, PortRect* united) {
    self->printing = 1;
    PortRect all{0, 0, 0, 0};
    auto walk = [&](PartViewList& list) {
        PartViewEntry* entries = PartEntries(list);
        int32_t first = 0;
        // The bottom entry is skipped only if it is a canvas and the card is marked dontprint. The
        // card's mark counts for both layers, the same rule ChooseEntries applies when drawing.
        if (list.count > 0 && CardDontPrint(self) && IsCanvasPart(PartOfView(entries[0].view))) first = 1;
        for (int32_t i = first; i < list.count; ++i) {
            const PartViewEntry entry = PartEntries(list)[i];
            PortRect overlap;
            if (entry.shown == 0 || !EntryPrintable(entry) ||
                !SectPortRect(entry.rectangle, self->view.rectangle, &overlap))
                continue;
            Send<BeginPrintMethod>(entry.view, kSelBeginPrint, &overlap);
            if (EmptyPortRect(all))
                all = overlap;
            else
                UnionPortRect(all, overlap, &all);
            // Once the union fills the view it cannot grow, so the walk ends. This leaves only the
            // current layer; the card layer is still walked after the background.
            if (EqualPortRects(all, self->view.rectangle)) return;
        }
    };
    walk(self->backgroundList);
    if (self->editBackground == 0) walk(self->cardList);
    if (united != nullptr) *united = all;
    return 0;
}

intptr_t VCrd_GetCapture(CardView* self) { return self->capture; }
// The answer carries an added reference, which the caller has to release. VCrd_GetSelectedObject
// follows the same rule.
intptr_t VCrd_GetClickObject(CardView* self) {
    Retain(self->clickObject);
    return reinterpret_cast<intptr_t>(self->clickObject);
}
// The new object is retained before the old one is released, so dropping the old one cannot take
// the new one with it.
intptr_t VCrd_SetClickObject(CardView* self, ObjectHandle object) {
    if (object == self->clickObject) return 0;
    Retain(object);
    ReleaseField(&self->clickObject);
    self->clickObject = object;
    return 0;
}
intptr_t VCrd_GetEditBkGnd(CardView* self) { return self->editBackground; }
intptr_t VCrd_GetEditTool(CardView* self) { return self->editTool; }
intptr_t VCrd_GetInEditMode(CardView* self) { return self->editTool != kBrowseTool ? 1 : 0; }
intptr_t VCrd_GetPrinting(CardView* self) { return self->printing; }

intptr_t VCrd_GetSelectedObject(CardView* self) {
    Retain(self->selectedView);
    return reinterpret_cast<intptr_t>(self->selectedView);
}

// Judged by the owner of the part, not by the lists, so a part whose view could not be made still
// counts as shown.
intptr_t VCrd_ShowsPart(CardView* self, ObjectHandle part) {
    if (part == nullptr) return 0;
    ObjectHandle owner = AsPersistent(part)->owner;
    return owner != nullptr && (owner == CardOf(self) || owner == self->background) ? 1 : 0;
}

intptr_t VCrd_IsSelectedObject(CardView* self, ObjectHandle view) {
    return view != nullptr && view == self->selectedView ? 1 : 0;
}

// With nothing selected, a null part matches, so a caller can use null to ask whether the
// selection is empty.
intptr_t VCrd_IsSelectedPart(CardView* self, ObjectHandle part) {
    if (self->selectedView == nullptr) return part == nullptr ? 1 : 0;
    return PartOfView(self->selectedView) == part ? 1 : 0;
}

// The new value is stored first; the entry is then taken out of the palette and offered again,
// which gives it the right place or leaves it out. Hiding an entry with flag 2 removes it and the
// insertion is refused, so the application is told. An entry with flag 0 that is shown or hidden
// never touches the palette, and no redraw is asked for here.
void PaletteOrVisibilityChanged(CardView* self, ObjectHandle view, bool palette, uint8_t flag) {
    bool background = false;
    PartViewList* list = nullptr;
    int32_t at = FindEntry(self->cardList, view);
    if (at >= 0) {
        list = &self->cardList;
    } else {
        at = FindEntry(self->backgroundList, view);
        if (at < 0) return;
        list = &self->backgroundList;
        background = true;
    }
    (void)background;
    PartViewEntry& entry = PartEntries(*list)[at];
    if (palette)
        entry.paletteFlag = flag;
    else
        entry.shown = flag != 0 ? 1 : 0;
    const bool removed = PaletteRemove(*list, at);
    const bool inserted = PaletteInsert(*list, at);
    if (removed || inserted) {
        AppPaletteListsChanged();
        SelfRedraw(self);
    }
}

intptr_t VCrd_PaletteFlagChanged(CardView* self, uint8_t flag, ObjectHandle view) {
    PaletteOrVisibilityChanged(self, view, true, flag);
    return 0;
}

intptr_t VCrd_ObjectVisibleChanged(CardView* self, uint8_t flag, ObjectHandle view) {
    PaletteOrVisibilityChanged(self, view, false, flag);
    return 0;
}

// Replaces the view of one part in place, so the entry keeps its position and the stacking order
// stays the same. Undo, selection and mouse state are dropped first, because they may refer to the
// view that is going away.
intptr_t VCrd_RenewPartView(CardView* self, ObjectHandle view) {
    AppDiscardUndo(false);
    Send<SetSelectedObjectMethod>(self, kSelSetSelectedObject, static_cast<ObjectHandle>(nullptr), uint8_t(0), uint8_t(1));
    ReleaseField(&self->selectedView);
    ReleaseField(&self->pressTarget);
    ReleaseField(&self->clickObject);
    ReleaseField(&self->viewUnderMouse);
    ReleaseField(&self->dragTarget);
    PartViewList* list = &self->cardList;
    int32_t at = FindEntry(*list, view);
    if (at < 0) {
        list = &self->backgroundList;
        at = FindEntry(*list, view);
    }
    if (at < 0) return 0;
    PartViewEntry& entry = PartEntries(*list)[at];
    ObjectHandle part = PartOfView(view);
    // Releasing the view can release its part too, and the part is needed afterwards to make the
    // new view.
    Retain(part);
    // A count above one means that someone else still holds the view, so it outlives this entry
    // and must not keep pointing to the card view as its parent.
    if (static_cast<ObjectHeader*>(view)->referenceCount > 1)
        Send<SetParentViewMethod>(view, kSelSetParentView, static_cast<ObjectHandle>(nullptr));
    // The entry is emptied before the release, so the list never names a view that is going away.
    // If no new view can be made it stays empty, and drawing, hit testing and ReleasePartViews
    // skip such an entry.
    entry.view = nullptr;
    Release(view);
    PartViewEntry fresh{};
    if (part != nullptr && AddPartView(self, part, &fresh)) {
        PartEntries(*list)[at] = fresh;
        _GTN_SELFRECALCLATER(fresh.view, false);
    }
    Release(part);
    SelfRedraw(self);
    return 0;
}

// The view from PartViewAt carries its own reference, released here once the selection holds one.
// Force is 0, so the currently selected view can refuse, and the answer is then 0.
intptr_t VCrd_SelectPart(CardView* self, ObjectHandle part) {
    if (part == nullptr) return 0;
    ObjectHandle view = PartViewAt(self, PartPosition(part), IsBackgroundPart(part));
    const intptr_t answer = Send<SetSelectedObjectMethod>(self, kSelSetSelectedObject, view, uint8_t(0), uint8_t(0));
    Release(view);
    return answer;
}

// Answers 0 if the old view refuses to close or the nesting limit is reached. The answer 1 does
// not prove that the view is selected: a part that cannot be edited in the current mode also gives
// 1, with the selection unchanged. Null clears the selection, and force skips the question to the
// old view.
intptr_t VCrd_SetSelectedObject(CardView* self, ObjectHandle view, uint8_t announce, uint8_t force) {
    if (view == self->selectedView) return 1;
    if (view != nullptr) {
        ObjectHandle part = PartOfView(view);
        if (part != nullptr &&
            Send<PartCanEditMethod>(part, kSelCanEditData, uint8_t(self->editTool != kBrowseTool ? 1 : 0)) == 0)
            return 1;
    }
    if (force == 0 && self->selectedView != nullptr &&
        Send<ChangedSelectedMethod>(self->selectedView, kSelCanClose, uint8_t(self->editTool != kBrowseTool ? 1 : 0)) == 0)
        return 0;
    if (g_selectionNesting >= kMaxSelectionNesting) return 0;
    ++g_selectionNesting;
    // The reference held by the field passes to this local, which keeps the old view alive through
    // the notices below. It is released once on each way out.
    ObjectHandle old = self->selectedView;
    Retain(view);
    // Stored before anyone is told, so handlers that ask for the selection see the new view. The
    // test further down relies on this to notice a handler that has changed it again.
    self->selectedView = view;
    self->paintSelection = AppSetEditTarget(view, announce != 0) ? 1 : 0;
    const bool deferred = self->editTool != kBrowseTool;
    if (deferred) DeferRedraws(self, true);
    if (self->selectionShown != 0) {
        // Cleared before the messages go out. A change made by a handler in the meantime then
        // finds 0 and does not send a deselection to a view that was never told it was selected.
        self->selectionShown = 0;
        if (old != nullptr) {
            if (self->view.active != 0) Send<HandlerFlagMethod>(old, kSelSetActive, uint8_t(0));
            Send<ChangedSelectedMethod>(old, kSelChangedSelected, uint8_t(0));
        }
    }
    if (self->frameDrawn != 0) {
        // The old view carries a frame on the screen, and redrawing that view removes it.
        self->frameDrawn = 0;
        if (old != nullptr) Send<OperationMethod>(old, kSelSelfRedraw);
    }
    intptr_t answer = 1;
    if (self->selectedView != view) {
        // A handler selected another view meanwhile: start again.
        Release(old);
        // The restart opens its own pair of deferred redraws, so this one is closed first. The
        // nesting count stays raised during the repeat, so handlers that keep changing the
        // selection run into the limit instead of recursing without end.
        if (deferred) DeferRedraws(self, false);
        answer = VCrd_SetSelectedObject(self, view, announce, force);
        --g_selectionNesting;
        return answer;
    }
    if (view != nullptr) {
        // Set only now that the new view is about to be told, so that the next change knows there
        // is a deselection to send. The view is made active before it hears that it is selected.
        self->selectionShown = 1;
        if (self->view.active != 0) Send<HandlerFlagMethod>(view, kSelSetActive, uint8_t(1));
        Send<ChangedSelectedMethod>(view, kSelChangedSelected, uint8_t(1));
    }
    if (deferred) DeferRedraws(self, false);
    Release(old);
    --g_selectionNesting;
    return answer;
}

intptr_t VCrd_CloseSubObjects(CardView* self) {
    // Part views whose class asks for close notices (a class flag no
    // built-in class sets) are told that their commands went away.
    for (PartViewList* list : {&self->cardList, &self->backgroundList}) {
        for (int32_t i = 0; i < list->count; ++i) {
            ObjectHandle view = PartEntries(*list)[i].view;
            if (view == nullptr) continue;
            auto* data = static_cast<ComponentViewClassData*>(ClassVariables(ClassOf(view)));
            if ((data->flags[0] & 1) != 0) Send<OperationMethod>(view, kSelCmdUnavailable);
        }
    }
    return 0;
}

// A nonzero flag adds one listener and zero takes one away, so calls have to be paired.
// VCrd_SetActive walks the lists for notices only while the count is above zero.
intptr_t VCrd_NeedNotification(CardView* self, uint8_t flag) {
    self->notificationCount = int16_t(self->notificationCount + (flag != 0 ? 1 : -1));
    return 0;
}

// ---- Overrides

intptr_t VCrd_Draw(CardView* self, const PortRect* updateIn) {
    const PortRect update = updateIn != nullptr ? *updateIn : self->view.rectangle;
    if (self->cardList.entries == nullptr || self->backgroundList.entries == nullptr) return 0;
    // ChooseEntries keeps pointers into the blocks while it sends messages, so both are locked in
    // place for the whole draw. The early return comes before this point, which keeps locks and
    // unlocks paired.
    LockHandle(self->cardList.entries);
    LockHandle(self->backgroundList.entries);
    int32_t cardFirst = 0, cardLast = -1, bkgndFirst = 0, bkgndLast = -1;
    bool covered = false;
    if (self->editBackground == 0) covered = ChooseEntries(self, self->cardList, update, &cardFirst, &cardLast);
    if (!covered) {
        const bool bkgndCovered = ChooseEntries(self, self->backgroundList, update, &bkgndFirst, &bkgndLast);
        // Erasing is needed only when no entry covers the update in either layer; otherwise it
        // would be wasted and could flicker. Without a background the colour is white.
        if (!bkgndCovered) {
            uint32_t back = kPaletteWhite;
            if (self->background != nullptr) back = uint32_t(Send<GetBackColorMethod>(self->background, kSelGetBackColor));
            SetPortColors(back, kPaletteBlack);
            DrawRectErase(update);
            SetPortNormalColors();
        }
    }
    // The frame belongs to the editing tools. The browse tool shows none, and neither does a
    // selected view that says it is not selectable.
    const bool frame = self->editTool != kBrowseTool && self->selectedView != nullptr &&
                       Send<intptr_t()>(self->selectedView, kSelIsSelectable) != 0;
    if (!covered) DrawRange(self, self->backgroundList, bkgndFirst, bkgndLast, update, frame);
    DrawRange(self, self->cardList, cardFirst, cardLast, update, frame);
    UnlockHandle(self->backgroundList.entries);
    UnlockHandle(self->cardList.entries);
    return 0;
}

// The background must forget this view before the reference goes, or it would go on sending
// updates to a freed object. The inherited Free comes last, because the fields are still used
// until then.
intptr_t VCrd_Free(CardView* self) {
    ReleasePartViews(self);
    if (self->background != nullptr) {
        Send<DependentMethod>(self->background, kSelRemoveDependent, self);
        ReleaseField(&self->background);
    }
    return SendSuper<OperationMethod>(CardViewClass, self, kSelFree);
}

intptr_t VCrd_Init(CardView* self) {
    SendSuper<OperationMethod>(CardViewClass, self, kSelInit);
    self->background = nullptr;
    self->selectedView = nullptr;
    // Differs from null on purpose: it stands for no view looked at so far. ReleaseField and the
    // marking code both test for it.
    self->viewUnderMouse = kNoViewYet;
    self->dragTarget = self->pressTarget = self->clickObject = nullptr;
    self->clickPoint = self->dragStart = self->dragOrigin = self->dragOffset = PortPoint{0, 0};
    // The lists are cleared before they are allocated, so their fields are defined even if an
    // allocation fails.
    self->backgroundList = PartViewList{};
    self->cardList = PartViewList{};
    AllocateList(self->backgroundList, kPartListStep);
    AllocateList(self->cardList, kPartListStep);
    self->reserved16 = 0;
    self->reserved32 = 0;
    self->dragZone = self->dragAxis = self->pendingDrag = 0;
    self->constrain = self->paintSelection = self->frameDrawn = self->undoPending = 0;
    self->idleToggle = self->capture = self->printing = self->selectionShown = 0;
    self->notificationCount = 0;
    // Starts in the application's current mode. A container that has its own tool or background
    // mode replaces these values in VCrd_SetParentView.
    self->editTool = AppEditTool();
    self->editBackground = AppEditBackground() ? 1 : 0;
    return 0;
}

// An object that is already marked is not visited again. Besides saving work, this ends the cycle
// between the card view and part views that refer back to their parent.
intptr_t VCrd_MarkReferences(CardView* self) {
    SendSuper<OperationMethod>(CardViewClass, self, kSelMarkReferences);
    auto mark = [](ObjectHandle object) {
        if (object != nullptr && object != kNoViewYet && static_cast<ObjectHeader*>(object)->mark == 0)
            Send<OperationMethod>(object, kSelMarkReferences);
    };
    mark(self->selectedView);
    mark(self->viewUnderMouse);
    mark(self->dragTarget);
    for (PartViewList* list : {&self->cardList, &self->backgroundList})
        for (int32_t i = 0; i < list->count; ++i) mark(PartEntries(*list)[i].view);
    return 0;
}

// Updates the cached rectangle that clipping, hit testing and printing use. Without it, a moved
// part would still be drawn and clicked at its old place. The function asks for no redraw.
intptr_t VCrd_RectChanged(CardView* self, ObjectHandle view, const PortRect* rectangle) {
    if (rectangle == nullptr) return 0;
    for (PartViewList* list : {&self->cardList, &self->backgroundList}) {
        const int32_t at = FindEntry(*list, view);
        if (at >= 0) {
            PartEntries(*list)[at].rectangle = *rectangle;
            return 0;
        }
    }
    return 0;
}

// The order mirrors itself: the card view is activated before its selected view and deactivated
// after it. The inherited call must also come first when activating because VCrd_ChangedEditMode
// ignores the paint tool while view.active is 0.
intptr_t VCrd_SetActive(CardView* self, uint8_t flag) {
    const uint8_t on = flag != 0 ? 1 : 0;
    if (on == self->view.active) return 0;
    if (on != 0) {
        SendSuper<HandlerFlagMethod>(CardViewClass, self, kSelSetActive, uint8_t(1));
        if (self->editTool == kPaintTool) {
            VCrd_ChangedEditMode(self, kSelSetEditTool, kPaintTool);
        } else {
            ObjectHandle target = self->selectedView;
            // The same rule as when background editing is switched on: a selected card part is not
            // offered as the edit target, though it remains selected.
            if (target != nullptr && self->editBackground != 0 && !IsBackgroundPart(PartOfView(target))) target = nullptr;
            AppSetEditTarget(target, false);
        }
    }
    if (self->selectedView != nullptr) Send<HandlerFlagMethod>(self->selectedView, kSelSetActive, on);
    if (on == 0) SendSuper<HandlerFlagMethod>(CardViewClass, self, kSelSetActive, uint8_t(0));
    // The count saves walking both lists on each activation. Inside, a class flag picks out the
    // views that want the notice.
    if (self->notificationCount > 0) {
        for (PartViewList* list : {&self->cardList, &self->backgroundList}) {
            for (int32_t i = 0; i < list->count; ++i) {
                ObjectHandle view = PartEntries(*list)[i].view;
                auto* data = static_cast<ComponentViewClassData*>(ClassVariables(ClassOf(view)));
                if ((data->flags[1] & 1) != 0) Send<ChangedSelectedMethod>(view, kSelUpdateNotification, on);
            }
        }
    }
    return 0;
}

// The inherited call stores the card first, because BuildPartViews reads it from view.model. With
// null the part views and the background are let go, and the view is left without lists until a
// card is set again.
intptr_t VCrd_SetModel(CardView* self, ObjectHandle card) {
    SendSuper<SetModelMethod>(CardViewClass, self, kSelSetModel, card);
    if (card != nullptr) {
        ObjectHandle background = reinterpret_cast<ObjectHandle>(Send<intptr_t()>(card, kSelGetBkgndObject));
        if (self->background != nullptr) {
            Send<DependentMethod>(self->background, kSelRemoveDependent, self);
            ReleaseField(&self->background);
        }
        // The reference that came with the answer is kept as it is, without another retain;
        // ReleaseField gives it up later.
        self->background = background;
        if (background != nullptr) {
            // Makes the background send its changes to VCrd_Update, where a sender equal to this
            // field is treated as the background layer. Each place that lets the field go removes
            // the dependency first.
            Send<DependentMethod>(background, kSelAddDependent, self);
            PortRect rect{0, 0, 0, 0};
            Send<RectangleMethod>(background, kSelGetRectangle, &rect);
            Send<SetViewRectMethod>(self, kSelSetRectangle, &rect);
        }
        BuildPartViews(self);
        SelfRedraw(self);
        return 0;
    }
    ReleasePartViews(self);
    if (self->background != nullptr) {
        Send<DependentMethod>(self->background, kSelRemoveDependent, self);
        ReleaseField(&self->background);
    }
    return 0;
}

// A canvas always fills the card view, so the canvas of each layer gets the same rectangle.
// Redraws are held back if there is a canvas, so the resizes appear as one change. An equal
// rectangle is ignored.
intptr_t VCrd_SetRectangle(CardView* self, const PortRect* rectangle) {
    if (rectangle == nullptr || EqualPortRects(*rectangle, self->view.rectangle)) return 0;
    ObjectHandle canvases[2] = {LayerCanvasView(self, 1), LayerCanvasView(self, 0)};
    const bool any = canvases[0] != nullptr || canvases[1] != nullptr;
    if (any) DeferRedraws(self, true);
    SendSuper<SetViewRectMethod>(CardViewClass, self, kSelSetRectangle, rectangle);
    for (ObjectHandle canvas : canvases) {
        if (canvas == nullptr) continue;
        Send<SetViewRectMethod>(canvas, kSelSetRectangle, rectangle);
        Release(canvas);
    }
    if (any) DeferRedraws(self, false);
    return 0;
}

// Mode values are taken from the container before the inherited call, so the view has the right
// tool by the time it is attached. A container that lacks a message leaves that value alone.
// Detaching from a parent discards undo, but asks the application to keep a deleted card.
intptr_t VCrd_SetParentView(CardView* self, ObjectHandle container) {
    if (container != nullptr) {
        if (_GTN_UNDERSTANDS(container, kSelGetEditTool))
            self->editTool = int16_t(Send<intptr_t()>(container, kSelGetEditTool));
        if (_GTN_UNDERSTANDS(container, kSelGetEditBkGnd))
            self->editBackground = Send<intptr_t()>(container, kSelGetEditBkGnd) != 0 ? 1 : 0;
    } else if (self->view.parent != nullptr) {
        AppDiscardUndo(true);
    }
    return SendSuper<SetParentViewMethod>(CardViewClass, self, kSelSetParentView, container);
}

// The type of value depends on the selector: a part for CreateSubObject, a notice for Delete, and
// a plain number elsewhere. The sender is compared first, because the layer is later derived from
// it. Handled notices do not reach the inherited Update; a Delete with value 0 and notices from
// other senders do.
intptr_t VCrd_Update(CardView* self, ObjectHandle sender, Selector selector, intptr_t value) {
    const bool fromCard = sender != nullptr && sender == CardOf(self);
    const bool fromBackground = sender != nullptr && sender == self->background;
    if (fromCard || fromBackground) {
        if (selector == kSelCreateSubObject) {
            PartCreated(self, sender, reinterpret_cast<ObjectHandle>(value));
            return 0;
        }
        if (selector == kSelDelete && value != 0) {
            PartDeleted(self, sender, reinterpret_cast<const PartDeleteNotice*>(value));
            return 0;
        }
        if (selector == kSelSetNumber) {
            PartsRenumbered(self, sender);
            return 0;
        }
        if (selector == kSelSetCantModifyData || selector == kSelSetCantModifyInfo) {
            AppAnnounce(selector, value);
            return 0;
        }
        // A rebuild replaces every part view, so pointers to the old views must not be kept across
        // this notice.
        if (selector == kSelReleaseRecords) {
            RebuildLists(self);
            return 0;
        }
        if (selector == kSelSetLabel) {
            if (self->view.parent != nullptr && _GTN_UNDERSTANDS(self->view.parent, kSelUpdateWindowTitle))
                Send<OperationMethod>(self->view.parent, kSelUpdateWindowTitle);
            return 0;
        }
    }
    return SendSuper<UpdateMethod>(CardViewClass, self, kSelUpdate, sender, selector, value);
}

intptr_t VCrd_Validate(CardView*) { return 0; }

// In method-table order.
const MethodBinding kNewOperations[] = {
    Bind<&VCrd_CardIdle>(SelectorOf("CardIdle")),
    Bind<&VCrd_ChangedEditMode>(kSelChangedEditMode),
    Bind<&VCrd_ChangedPaintTool>(kSelChangedPaintTool),
    Bind<&VCrd_Close>(kSelClose),
    Bind<&VCrd_EndPrint>(kSelEndPrint),
    Bind<&VCrd_GetCapture>(kSelGetCapture),
    Bind<&VCrd_GetClickObject>(kSelGetClickObject),
    Bind<&VCrd_GetClickPoint>(SelectorOf("GetClickPoint")),
    Bind<&VCrd_GetEditBkGnd>(kSelGetEditBkGnd),
    Bind<&VCrd_GetEditTool>(kSelGetEditTool),
    Bind<&VCrd_GetInEditMode>(kSelGetInEditMode),
    Bind<&VCrd_GetPrinting>(kSelGetPrinting),
    Bind<&VCrd_GetSelectedObject>(kSelGetSelectedObject),
    Bind<&VCrd_ShowsPart>(kSelShowsPart),
    Bind<&VCrd_IsSelectedObject>(kSelIsSelectedObject),
    Bind<&VCrd_IsSelectedPart>(kSelIsSelectedPart),
    Bind<&VCrd_PaletteFlagChanged>(kSelPaletteFlagChanged),
    Bind<&VCrd_ObjectVisibleChanged>(kSelObjectVisibleChanged),
    Bind<&VCrd_Open>(kSelOpen),
    Bind<&VCrd_BeginPrint>(kSelBeginPrint),
    Bind<&VCrd_RenewPartView>(kSelRenewPartView),
    Bind<&VCrd_SelectPart>(kSelSelectPart),
    Bind<&VCrd_SetCapture>(kSelSetCapture),
    Bind<&VCrd_SetClickObject>(kSelSetClickObject),
    Bind<&VCrd_Zero>(kSelNoOpSetting),
    Bind<&VCrd_SetFocus>(SelectorOf("SetFocus")),
    Bind<&VCrd_SetSelectedObject>(kSelSetSelectedObject),
    Bind<&VCrd_TabToNextField>(SelectorOf("TabToNextField")),
    Bind<&VCrd_UndoNewPart>(SelectorOf("UndoNewPart")),
    Bind<&VCrd_UndoDeletePart>(SelectorOf("UndoDeletePart")),
    Bind<&VCrd_UndoDeleteCard>(SelectorOf("UndoDeleteCard")),
    Bind<&CardViewUndoPartRect>(SelectorOf("UndoPartRect")),
    Bind<&VCrd_CmdClear>(SelectorOf("CmdClear")),
    Bind<&VCrd_CmdCompactStack>(SelectorOf("CmdCompactStack")),
    Bind<&VCrd_CmdCopy>(SelectorOf("CmdCopy")),
    Bind<&VCrd_CmdCopyCard>(SelectorOf("CmdCopyCard")),
    Bind<&VCrd_CmdCut>(SelectorOf("CmdCut")),
    Bind<&VCrd_CmdCutCard>(SelectorOf("CmdCutCard")),
    Bind<&VCrd_CmdDeleteStack>(SelectorOf("CmdDeleteStack")),
    Bind<&VCrd_CmdDeleteBackground>(SelectorOf("CmdDeleteBackground")),
    Bind<&VCrd_CmdDeleteCard>(SelectorOf("CmdDeleteCard")),
    Bind<&VCrd_CmdDeleteCardComponent>(SelectorOf("CmdDeleteCardComponent")),
    Bind<&VCrd_CmdEditInfo>(SelectorOf("CmdEditInfo")),
    Bind<&VCrd_CmdEditScript>(SelectorOf("CmdEditScript")),
    Bind<&VCrd_CmdFind>(SelectorOf("CmdFind")),
    Bind<&VCrd_CmdFindSame>(SelectorOf("CmdFindSame")),
    Bind<&VCrd_CmdFindSelection>(SelectorOf("CmdFindSelection")),
    Bind<&VCrd_CmdNavigate>(SelectorOf("CmdNavigate")),
    Bind<&VCrd_CmdNewCardComponent>(SelectorOf("CmdNewCardComponent")),
    Bind<&VCrd_CmdNewCard>(SelectorOf("CmdNewCard")),
    Bind<&VCrd_CmdNewBkgnd>(SelectorOf("CmdNewBkgnd")),
    Bind<&VCrd_CmdObjectBack>(SelectorOf("CmdObjectBack")),
    Bind<&VCrd_CmdObjectCloser>(SelectorOf("CmdObjectCloser")),
    Bind<&VCrd_CmdObjectFarther>(SelectorOf("CmdObjectFarther")),
    Bind<&VCrd_CmdObjectFront>(SelectorOf("CmdObjectFront")),
    Bind<&VCrd_CmdPaste>(SelectorOf("CmdPaste")),
    Bind<&VCrd_CmdPasteCard>(SelectorOf("CmdPasteCard")),
    Bind<&VCrd_CmdPrintCard>(SelectorOf("CmdPrintCard")),
    Bind<&VCrd_CmdSave>(SelectorOf("CmdSave")),
    Bind<&VCrd_CmdSaveStackAs>(SelectorOf("CmdSaveStackAs")),
    Bind<&VCrd_CmdSaveStackCopy>(SelectorOf("CmdSaveStackCopy")),
    Bind<&VCrd_CmdUndo>(SelectorOf("CmdUndo")),
    Bind<&VCrd_CloseSubObjects>(kSelCloseSubObjects),
    Bind<&VCrd_NeedNotification>(kSelNeedNotification),
};

intptr_t VCrd_InitClass(ClassRecord*) { return 0; }

// These selectors already exist in the inherited class, so a function here replaces that behaviour
// unless it calls SendSuper itself. Operations the card view introduces belong in the table above.
const MethodBinding kOverrides[] = {
    Bind<&VCrd_CommandKeyPressed>(kSelCommandKeyPressed),
    Bind<&VCrd_Draw>(kSelDraw),
    Bind<&VCrd_Free>(kSelFree),
    Bind<&VCrd_Idle>(kSelIdle),
    Bind<&VCrd_Init>(kSelInit),
    Bind<&VCrd_KeyPressed>(kSelKeyPressed),
    Bind<&VCrd_MarkReferences>(kSelMarkReferences),
    Bind<&VCrd_MouseAdjust>(kSelMouseAdjust),
    Bind<&VCrd_MouseDown>(kSelMouseDown),
    Bind<&VCrd_RMouseDown>(kSelRMouseDown),
    Bind<&VCrd_MouseStillDown>(kSelMouseStillDown),
    Bind<&VCrd_RMouseStillDown>(kSelRMouseStillDown),
    Bind<&VCrd_MouseUp>(kSelMouseUp),
    Bind<&VCrd_RMouseUp>(kSelRMouseUp),
    Bind<&VCrd_RectChanged>(kSelRectChanged),
    Bind<&VCrd_RestoreFocus>(kSelRestoreFocus),
    Bind<&VCrd_SetActive>(kSelSetActive),
    Bind<&VCrd_SetModel>(kSelSetModel),
    Bind<&VCrd_SetRectangle>(kSelSetRectangle),
    Bind<&VCrd_SetParentView>(kSelSetParentView),
    Bind<&VCrd_SpecialKey>(kSelSpecialKey),
    Bind<&VCrd_Update>(kSelUpdate),
    Bind<&VCrd_Validate>(kSelValidate),
    Bind<&VCrd_InitClass>(kSelInitClass),
};

}  // namespace

// The pointer is good only until the list is resized or, while it is unlocked, the block moves.
// Fetch it again after sending messages or inserting entries. It is null for a list that has no
// storage.
PartViewEntry* PartEntries(PartViewList& list) {
    return list.entries != nullptr ? static_cast<PartViewEntry*>(HandleData(list.entries)) : nullptr;
}

void SetCardViewApplication(const CardViewApplication* application) { g_application = application; }
const CardViewApplication* GetCardViewApplication() { return g_application; }

// Answers the topmost view that accepts a click at the point, with a reference the caller must
// release, or null. The card layer is searched first and the background after it. Visibility and
// the rectangle are tested before any message is sent, so most entries cost little.
ObjectHandle HitTestCardParts(CardView* self, PortPoint point, int16_t flags) {
    if (self->cardList.entries == nullptr) return nullptr;
    if ((flags & kHitSkipCanvasUnlessPainting) != 0 && self->editTool != kPaintTool) flags |= kHitSkipCanvas;
    const bool tool = self->editTool != kBrowseTool;
    ClassRecord* onlyClass = nullptr;
    // With a tool active and a selection, the test favours what is being edited. A paint selection
    // answers the canvas of the edited layer wherever the point lies. Otherwise only parts of the
    // selected part's class can be hit, so other kinds lying on top are passed over.
    if ((flags & kHitSelectionAware) != 0 && tool && self->selectedView != nullptr) {
        if (self->paintSelection != 0) return LayerCanvasView(self, -1);
        ObjectHandle part = PartOfView(self->selectedView);
        if (part != nullptr) onlyClass = ClassOf(part);
    }
    auto search = [&](PartViewList& list) -> ObjectHandle {
        PartViewEntry* entries = PartEntries(list);
        for (int32_t i = list.count - 1; i >= 0; --i) {
            const PartViewEntry& entry = entries[i];
            if (entry.shown == 0 || entry.view == nullptr || !PointInRect(point, entry.rectangle)) continue;
            ObjectHandle part = PartOfView(entry.view);
            // Only the bottom entry is treated as the layer's picture. A canvas part placed higher
            // can still be hit.
            if ((flags & kHitSkipCanvas) != 0 && i == 0 && IsCanvasPart(part)) continue;
            if (onlyClass != nullptr && (part == nullptr || !_GTN_ISCLASS(part, onlyClass))) continue;
            if (Send<AcceptsClickMethod>(entry.view, kSelAcceptsClick, point, uint32_t(0),
                                         uint8_t((flags & kHitForceAccept) != 0 ? 1 : 0),
                                         int16_t(tool ? self->editTool : 0)) == 0)
                continue;
            Retain(entry.view);
            return entry.view;
        }
        return nullptr;
    };
    // While a tool edits the background, card parts are not shown and must not catch clicks. The
    // browse tool searches the card layer even if editBackground is set.
    if (!(tool && self->editBackground != 0)) {
        ObjectHandle hit = search(self->cardList);
        if (hit != nullptr) return hit;
    }
    if ((flags & kHitCardLayerOnly) != 0 && self->editBackground == 0) return nullptr;
    return search(self->backgroundList);
}

// Position -1 stands for the topmost entry; any other position outside the list gives null. The
// answer carries a reference, so callers release it.
ObjectHandle PartViewAt(CardView* self, int32_t position, bool background) {
    PartViewList& list = LayerOf(self, background);
    if (position == -1) position = list.count - 1;
    if (position < 0 || position >= list.count) return nullptr;
    ObjectHandle view = PartEntries(list)[position].view;
    Retain(view);
    return view;
}

// Layer -1 means the one being edited, 1 the background, and other values the card. The canvas has
// to be the bottom entry: if position 0 holds another kind of part, its reference is given back
// and the answer is null.
ObjectHandle LayerCanvasView(CardView* self, int layer) {
    const bool background = layer == -1 ? self->editBackground != 0 : layer == 1;
    ObjectHandle view = PartViewAt(self, 0, background);
    if (view != nullptr && !IsCanvasPart(PartOfView(view))) {
        Release(view);
        return nullptr;
    }
    return view;
}

// A view in neither list gives 0 with the card layer's count, the same as the bottom card entry. A
// caller that is not sure the view is listed cannot tell the two apart.
int32_t PartViewIndex(CardView* self, ObjectHandle view, int32_t* count, bool* background) {
    int32_t at = FindEntry(self->cardList, view);
    bool inBackground = false;
    if (at < 0) {
        at = FindEntry(self->backgroundList, view);
        inBackground = at >= 0;
    }
    if (count != nullptr) *count = inBackground ? self->backgroundList.count : self->cardList.count;
    if (background != nullptr) *background = inBackground;
    return at < 0 ? 0 : at;
}

// Appends to what the lists hold, so a rebuild has to release the old entries first, as
// RebuildLists does. The model must be set before the call.
void BuildPartViews(CardView* self) {
    FillLayer(self, false);
    FillLayer(self, true);
}

// Drops the fields that may name a part view and then the views themselves, without any
// deselection notice; a caller that wants one clears the selection beforehand. selectionShown is
// reset so the next selection does not notify a view that is gone.
void ReleasePartViews(CardView* self) {
    ReleaseField(&self->selectedView);
    ReleaseField(&self->pressTarget);
    ReleaseField(&self->clickObject);
    ReleaseField(&self->viewUnderMouse);
    ReleaseField(&self->dragTarget);
    self->selectionShown = 0;
    for (PartViewList* list : {&self->cardList, &self->backgroundList}) {
        for (int32_t i = 0; i < list->count; ++i) {
            ObjectHandle view = PartEntries(*list)[i].view;
            if (view == nullptr) continue;
            // As in VCrd_RenewPartView, only a view that survives this release needs to be cut off
            // from its parent.
            if (static_cast<ObjectHeader*>(view)->referenceCount > 1)
                Send<SetParentViewMethod>(view, kSelSetParentView, static_cast<ObjectHandle>(nullptr));
            // The part view lets go of its part with its last reference.
            Release(view);
        }
        // Leaves entries null and the counts at 0. VCrd_Draw and HitTestCardParts return early in
        // that state, and the next insertion allocates the storage again.
        FreeList(*list);
    }
}

// Passes the address of CardViewClass, the same variable that the SendSuper calls use to find the
// inherited methods. They depend on the class being registered before a card view is used.
const ClassRegistration kCardViewRegistration = {
    &CardViewClass, kCommandHandlerClassDataSize, sizeof(CardView), kNewOperations, kOverrides, &VCrd_InitClass,
    nullptr,
};

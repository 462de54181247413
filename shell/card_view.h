// CardView (VCrd): the content view of a card window. It shows one card
// (its model) with the card's background: one component view per part in
// two lists (background layer, card layer; bottom first), drawn in layer
// order, hit-tested from the top down, with the selected part view. It is
// the first command handler of its window; the part views follow it in the
// command-handler chain.
//
// This file holds the card view's data, its part lists, drawing, printing
// hooks, hit testing and the selection; the mouse, keyboard, idle and menu
// commands are added to the same class by the input files.
#pragma once
#include <cstdint>

#include "platform/util/handles.h"
#include "shell/component_view.h"
#include "shell/views.h"

extern ClassRecord* CardViewClass;
extern const ClassRegistration kCardViewRegistration;

// One part of a layer as the card view keeps it.
struct PartViewEntry {
    ObjectHandle view;    // the part's component view; the list holds one reference
    uint8_t shown;        // the part is visible
    uint8_t paletteFlag;  // a bitmap part that brings its own palette; 0 for others
    PortRect rectangle;   // in card coordinates
};

// One layer's list: entries bottom first, count in use, capacity allocated
// (a multiple of 8), and the positions of shown entries with a palette flag.
struct PartViewList {
    Handle entries;       // PartViewEntry[capacity]
    Handle palette;       // int32_t positions, in palette order
    int32_t count;
    int32_t capacity;
    int32_t paletteCount;
};

struct CardView {
    View view;                       // model: the card
    ObjectHandle background;         // retained; the card view is one of its dependents
    ObjectHandle selectedView;       // retained, or null
    ObjectHandle viewUnderMouse;     // retained; kNoViewYet until the first idle pass
    ObjectHandle dragTarget;         // retained
    ObjectHandle pressTarget;        // retained
    ObjectHandle clickObject;        // retained
    PortPoint clickPoint;
    PortPoint dragStart;
    PortPoint dragOrigin;
    PortPoint dragOffset;
    PartViewList backgroundList;
    PartViewList cardList;
    int16_t reserved16;
    int32_t reserved32;
    int16_t dragZone;
    int16_t dragAxis;
    int16_t pendingDrag;
    int16_t editTool;                // 0 browse, 1 paint, 2 and above a part tool
    uint8_t constrain;
    uint8_t paintSelection;
    uint8_t frameDrawn;
    uint8_t undoPending;
    uint8_t idleToggle;
    uint8_t capture;
    uint8_t printing;
    uint8_t editBackground;
    uint8_t selectionShown;
    int16_t notificationCount;
};

inline CardView* AsCardView(ObjectHandle object) { return static_cast<CardView*>(object); }

// The view under the mouse before the first idle pass.
inline ObjectHandle const kNoViewYet = reinterpret_cast<ObjectHandle>(intptr_t(-1));
// Lists grow and shrink in steps of this many entries.
inline constexpr int32_t kPartListStep = 8;
// Edit tools.
inline constexpr int16_t kBrowseTool = 0;
inline constexpr int16_t kPaintTool = 1;

// HitTestCardParts flags.
inline constexpr int16_t kHitCardLayerOnly = 1;
inline constexpr int16_t kHitSelectionAware = 2;
inline constexpr int16_t kHitSkipCanvas = 4;
inline constexpr int16_t kHitSkipCanvasUnlessPainting = 8;
inline constexpr int16_t kHitForceAccept = 16;

// New operations of CardView this file implements (the input and command
// files add theirs).
inline constexpr Selector kSelChangedEditMode = SelectorOf("ChangedEditMode");
inline constexpr Selector kSelChangedPaintTool = SelectorOf("ChangedPaintTool");
// kSelClose, kSelOpen: objects/card_object.h
inline constexpr Selector kSelGetEditBkGnd = SelectorOf("GetEditBkGnd");
inline constexpr Selector kSelGetEditTool = SelectorOf("GetEditTool");
inline constexpr Selector kSelGetPrinting = SelectorOf("GetPrinting");
inline constexpr Selector kSelGetSelectedObject = SelectorOf("GetSelectedObject");
inline constexpr Selector kSelShowsPart = SelectorOf("ShowsPart");
inline constexpr Selector kSelIsSelectedObject = SelectorOf("IsSelectedObject");
inline constexpr Selector kSelIsSelectedPart = SelectorOf("IsSelectedPart");
inline constexpr Selector kSelPaletteFlagChanged = SelectorOf("PaletteFlagChanged");
inline constexpr Selector kSelSelectPart = SelectorOf("SelectPart");
inline constexpr Selector kSelSetSelectedObject = SelectorOf("SetSelectedObject");
inline constexpr Selector kSelNoOpSetting = SelectorOf("NoOpSetting");
inline constexpr Selector kSelCloseSubObjects = SelectorOf("CloseSubObjects");
inline constexpr Selector kSelNeedNotification = SelectorOf("NeedNotification");
inline constexpr Selector kSelGetCapture = SelectorOf("GetCapture");
inline constexpr Selector kSelSetCapture = SelectorOf("SetCapture");
inline constexpr Selector kSelGetClickObject = SelectorOf("GetClickObject");
inline constexpr Selector kSelSetClickObject = SelectorOf("SetClickObject");

// Application and window changes the card view follows.
inline constexpr Selector kSelSetEditTool = SelectorOf("SetEditTool");
inline constexpr Selector kSelSetEditBkGnd = SelectorOf("SetEditBkGnd");
inline constexpr Selector kSelSetPaintTool = SelectorOf("SetPaintTool");
inline constexpr Selector kSelUpdateWindowTitle = SelectorOf("UpdateWindowTitle");

// Signatures after the receiver.
using CardViewDrawMethod = intptr_t(const PortRect* update);
using SetSelectedObjectMethod = intptr_t(ObjectHandle view, uint8_t announce, uint8_t force);
using ChangedEditModeMethod = intptr_t(Selector setter, intptr_t value);
using PaletteFlagChangedMethod = intptr_t(uint8_t flag, ObjectHandle view);
using BeginPrintMethod = intptr_t(PortRect* united);

// What the card view asks of the application object; the application
// installs it (null entries: browse tool, no background editing, no edit
// target, no HyperCard paint mode).
struct CardViewApplication {
    int16_t (*editTool)();
    bool (*editBackground)();
    // The part view being edited (or null), and whether to announce it;
    // answers whether the selection is a part being painted.
    bool (*setEditTarget)(ObjectHandle view, bool announce);
    // Drops the pending undo action (keep delete-card undo when asked).
    void (*discardUndo)(bool keepDeleteCard);
    // The paint tool (0 none) and its setter.
    int16_t (*paintTool)();
    void (*setPaintTool)(int16_t tool);
    bool (*hcCompatibility)(uint32_t bit);
    // A change the application re-announces (cantmodify), for menus.
    void (*announce)(Selector selector, intptr_t value);
    // The window palettes re-selected (palette lists changed).
    void (*paletteListsChanged)();
};
void SetCardViewApplication(const CardViewApplication* application);
const CardViewApplication* GetCardViewApplication();

// ---- Internal operations shared with the input and command files

// The part view hit at the point (card coordinates), retained, or null.
ObjectHandle HitTestCardParts(CardView* self, PortPoint point, int16_t flags);
// The view at a position (-1: the topmost) of a layer, retained, or null.
ObjectHandle PartViewAt(CardView* self, int32_t position, bool background);
// The layer's canvas (1 background, 0 card, -1 the layer being edited):
// the bottom view when its part is a canvas, retained, or null.
ObjectHandle LayerCanvasView(CardView* self, int layer);
// The view's position in its layer (0 when not found); optionally the
// layer's count and whether it is the background layer.
int32_t PartViewIndex(CardView* self, ObjectHandle view, int32_t* count, bool* background);
void BuildPartViews(CardView* self);
void ReleasePartViews(CardView* self);
// The entry array of a layer (valid until the list changes).
PartViewEntry* PartEntries(PartViewList& list);

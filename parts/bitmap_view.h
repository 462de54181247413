// BitmapObjectView (VBtO): shows a bitmap part and is where painting
// happens. It draws the picture through its mask over what lies below,
// answers hit tests from the mask, turns the card view's mouse calls into
// calls of the current paint tool (parts/paint_tools.h) and keeps the paint
// undo. PaintObjectView (VPnt) adds the paint object's styles, hilites and
// mouse messages.
#pragma once
#include <cstdint>

#include "parts/bitmap_object.h"
#include "shell/component_view.h"
#include "text/text_edit_view.h"

extern ClassRecord* BitmapObjectViewClass;
extern ClassRecord* PaintObjectViewClass;
extern const ClassRegistration kBitmapObjectViewRegistration;
extern const ClassRegistration kPaintObjectViewRegistration;

struct BitmapObjectView {
    ComponentView component;
    uint16_t mouseDownModifiers;   // of the press that began the stroke; Shift may be added later
    PortPoint startPoint;          // of that press, in part coordinates
    PortPoint lastPoint;           // of the latest event given to the tool
    int16_t axisLock;              // 0 undecided, 1 vertical, 2 horizontal
    int16_t paintTool;             // 0-15
    uint8_t selected;
    uint8_t paletteFlag;
};

// The canvas-view flag of a view class (1 for VBtO, 0 for VPnt).
bool IsCanvasView(ObjectHandle view);

// New operations, in method-table order.
inline constexpr Selector kSelClearPixelContents = SelectorOf("ClearPixelContents");
inline constexpr Selector kSelClearPixelRegion = SelectorOf("ClearPixelRegion");
inline constexpr Selector kSelGetPixelContents = SelectorOf("GetPixelContents");
inline constexpr Selector kSelIsOpaque = SelectorOf("IsOpaque");
inline constexpr Selector kSelDropMaskPixels = SelectorOf("DropMaskPixels");
// kSelSetPaintTool: shell/card_view.h; kSelSetPaletteFlag: parts/bitmap_object.h.
inline constexpr Selector kSelSetPixelContents = SelectorOf("SetPixelContents");
inline constexpr Selector kSelSetMaskPort = SelectorOf("SetMaskPort");
inline constexpr Selector kSelSetPictPort = SelectorOf("SetPictPort");
inline constexpr Selector kSelPaintUndoCheckpoint = SelectorOf("PaintUndoCheckpoint");
inline constexpr Selector kSelUndoSelection = SelectorOf("UndoSelection");
inline constexpr Selector kSelCmdChoosePaintTool = SelectorOf("CmdChoosePaintTool");
inline constexpr Selector kSelCmdDrawCentered = SelectorOf("CmdDrawCentered");
inline constexpr Selector kSelCmdDrawFilled = SelectorOf("CmdDrawFilled");
inline constexpr Selector kSelCmdFillEffects = SelectorOf("CmdFillEffects");
inline constexpr Selector kSelCmdGrid = SelectorOf("CmdGrid");
inline constexpr Selector kSelCmdImport = SelectorOf("CmdImport");
// kSelCmdPaste, kSelCmdSelectAll and kSelCmdUndo: text/text_edit_view.h.

// What the paint selection floats: a picture and a one-bit mask (each
// retained, or null) and the rectangle, in part coordinates, where they are
// shown; the images keep rectangles of their own, so a different one
// stretches them. GetPixelContents fills one, SetPixelContents stamps it.
struct SelectionBuffer {
    uint16_t reserved;
    PixelBufferObject* picture;
    PixelBufferObject* mask;
    PortRect rect;
};
using PixelContentsMethod = intptr_t(const PortRect* rect, SelectionBuffer* buffer);
using PixelRegionMethod = intptr_t(PixelBufferObject* region);

// The model's picture (mask) made the current port; its image, or null
// when it has none (then no port was opened). Taking the picture clears
// the fresh snapshot and gives the port the paint colours.
PixelBufferObject* SetPictPort(BitmapObjectView* view);
PixelBufferObject* SetMaskPort(BitmapObjectView* view);
// The part announces a redraw of a rectangle of its own coordinates (null:
// the whole part).
void RedrawPartRect(BitmapObjectView* view, const PortRect* rect);
ObjectHandle BitmapViewModel(BitmapObjectView* view);

// The dialogs of the Settings commands, installed by the dialogs: the
// current value in, the answer out (line size -1, brush and sides 0 cancel).
struct PaintSettingDialogs {
    int16_t (*lineSize)(int16_t current);
    int16_t (*brushShape)(int16_t current);
    int16_t (*polygonSides)(int16_t current);
};
void SetPaintSettingDialogs(const PaintSettingDialogs* dialogs);

// Before every change of a paint selection: its undo becomes the pending
// one unless it already holds the selection's earlier state.
void NoteSelectionUndo(BitmapObjectView* view);

// PaintSelection (PSel): the floating pixels that the select and lasso
// tools lift out of a bitmap part. The selection's buffer floats over the
// part with a marching-ants outline; it is moved, nudged, stretched,
// copied, cut, cleared, changed by the effects (parts/paint_effects.h) and
// pasted from the clipboard, and stamped back into the part when it ends.
// The part owns the selection (BitmapObject::paintSelection); while the
// part's view is active the selection stands in front of it in the
// command-handler chain. Coordinates are the part's own.
#pragma once
#include <cstdint>

#include "parts/bitmap_view.h"
#include "shell/views.h"

extern ClassRecord* PaintSelectionClass;
extern const ClassRegistration kPaintSelectionRegistration;

struct PaintSelection {
    View view;                      // parent: the bitmap view
    uint8_t open;
    uint8_t moving;                 // a drag moves the floating pixels
    uint8_t selectingMode;          // 0 idle or moving, 1 drawing a new outline, 2 stretching
    uint8_t empty;                  // nothing is selected
    uint8_t shown;                  // the floating pixels exist and the ants are drawn
    uint8_t lasso;                  // the outline is the lasso mask's shape
    uint8_t leaveCopy;              // Alt: the first move leaves a copy behind
    uint8_t forcedStep;             // the next drag step counts even without movement
    PortRect rectangle;
    PortRect bounds;                // the bitmap view's rectangle when the drag began
    PortPoint anchor;
    PortPoint corner;
    PortPoint grabOffset;
    SelectionBuffer* buffer;        // owned, or null
    PixelBufferObject* lassoMask;   // owned, or null
};

// New operations, in method-table order.
inline constexpr Selector kSelSelectionClear = SelectorOf("Clear");
inline constexpr Selector kSelCloseSelection = SelectorOf("CloseSelection");
inline constexpr Selector kSelSelectionCopy = SelectorOf("Copy");
inline constexpr Selector kSelSelectionCut = SelectorOf("Cut");
inline constexpr Selector kSelDisposeBuffer = SelectorOf("DisposeBuffer");
inline constexpr Selector kSelDoEffect = SelectorOf("DoEffect");
inline constexpr Selector kSelDrawWithAnts = SelectorOf("DrawWithAnts");
inline constexpr Selector kSelDrawSelectionRect = SelectorOf("DrawSelectionRect");
inline constexpr Selector kSelSelectionDuplicate = SelectorOf("Duplicate");
inline constexpr Selector kSelSelectionEnd = SelectorOf("End");
inline constexpr Selector kSelOpenSelection = SelectorOf("OpenSelection");
inline constexpr Selector kSelSelectionPaste = SelectorOf("Paste");
inline constexpr Selector kSelSetLassoMode = SelectorOf("SetLassoMode");
inline constexpr Selector kSelSetSelectingMode = SelectorOf("SetSelectingMode");
inline constexpr Selector kSelSetLassoMask = SelectorOf("SetLassoMask");
inline constexpr Selector kSelSetSelectionRect = SelectorOf("SetSelectionRect");
inline constexpr Selector kSelSelectionUndo = SelectorOf("Undo");
// Under names of their own: the text views' headers name them too.
inline constexpr Selector kSelSelectionCmdClear = SelectorOf("CmdClear");
inline constexpr Selector kSelSelectionCmdCopy = SelectorOf("CmdCopy");
inline constexpr Selector kSelSelectionCmdCut = SelectorOf("CmdCut");
inline constexpr Selector kSelCmdDoEffect = SelectorOf("CmdDoEffect");

using DrawWithAntsMethod = intptr_t(const PortRect* clip, uint8_t active);
using SelectionRectMethod = intptr_t(const PortRect* rect);
using LassoMaskMethod = intptr_t(PixelBufferObject* mask);
using SelectionFlagMethod = intptr_t(uint8_t flag);
using EffectMethod = intptr_t(int16_t effect);

// The view's side: the model's selection (not retained; null when none),
// opened and installed in front of the view when missing.
PaintSelection* ViewSelection(BitmapObjectView* view);
PaintSelection* OpenViewSelection(BitmapObjectView* view, bool lasso);
// Puts the selection in front of the view in the handler chain (when the
// view is active) and makes the view its parent; takes it out again.
void InstallSelection(BitmapObjectView* view, ObjectHandle selection);
void RemoveSelection(ObjectHandle selection);
// Drops the floating pixels, takes the selection out and closes it in the
// model; the ants stop unless the view's tool is the hand.
void CloseViewSelection(BitmapObjectView* view);

// The select (1) and lasso (2) tools, called by the tool dispatch.
bool SelectTool(BitmapObjectView* view, PortPoint& point, int16_t phase, uint16_t modifiers);
bool LassoTool(BitmapObjectView* view, PortPoint& point, int16_t phase, uint16_t modifiers);
// Off in the program: a select drag step at the same point does nothing.
void SetSelectToolTrackStill(bool on);

// PaintTextView (PTEH): the text the text tool types into a bitmap part. It
// floats over the part in the program's text attributes while it is typed
// and is committed, drawn into the part's picture and mask, when painting
// moves on. Its rectangle is in the part's coordinates.
#pragma once
#include <cstdint>

#include "parts/bitmap_view.h"
#include "text/text_edit_view.h"

extern ClassRecord* PaintTextViewClass;
extern const ClassRegistration kPaintTextViewRegistration;

struct PaintTextView {
    TextEditView text;
    PortPoint startPos;   // the first line's top-left anchor
    ObjectHandle owner;   // the bitmap part; not retained
};

inline constexpr Selector kSelGetStartPos = SelectorOf("GetStartPos");
inline constexpr Selector kSelSetStartPos = SelectorOf("SetStartPos");
using StartPosMethod = intptr_t(PortPoint* point);
using SetStartPosMethod = intptr_t(const PortPoint* point);

// The box from the anchor by the record's alignment: to the right, centred
// 900 pixels each way, or ending at the anchor.
PortRect PaintTextBox(PortPoint anchor, int16_t justification);
// The part's text object, or null; its owner is set by the part.
void SetPaintTextOwner(ObjectHandle text, ObjectHandle part);

// The text tool (9), called by the tool dispatch.
bool TextTool(BitmapObjectView* view, PortPoint& point, int16_t phase, uint16_t modifiers);
// Draws the part's floating text into its picture and mask and closes it;
// nothing when there is none.
void CommitTextObject(BitmapObjectView* view);
// Draws the floating text over the view (card coordinates).
void DrawTextObject(BitmapObjectView* view, uint8_t active);

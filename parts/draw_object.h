// Draw objects: a card part showing one vector shape with a line pattern,
// size and colour, an optional fill (a pattern or a gradient), its name and
// a hilite.
//
//   DrawObject      DROB  a CardPart; every property lives in its info
//   DrawObjectInfo  DOBI  a TextInfo with the shape's properties
//   DrawObjectView  VDOB  draws the shape and tracks the mouse
//
// DrawObjectInfo's stored part, after the TextInfo part (little-endian):
//    0  i16  filleffect      2  i16  pattern (fill)    4  i16  linepattern
//    6  i16  linesize        8  u32  linecolor
//   12  u8   filled         13  u8   noevents         14  u8   autoalign
//   15  u8   autohilite     16  u8   hilite           17  u8   showname
//   18  u16  0
#pragma once
#include <cstdint>

#include "objects/card_part.h"
#include "objects/component_info.h"
#include "parts/button.h"        // the hilite, autohilite and showname selectors
#include "parts/paint_object.h"  // kSelSetRectPattern, kSelGetRectPattern
#include "shell/component_view.h"

extern ClassRecord* DrawObjectClass;
extern ClassRecord* DrawObjectInfoClass;
extern ClassRecord* DrawObjectViewClass;

struct DrawObjectInfo {
    TextInfo text;
    int16_t fillEffect;
    int16_t pattern;
    int16_t linePattern;
    int16_t lineSize;
    uint32_t lineColor;
    uint8_t filled;
    uint8_t noEvents;
    uint8_t autoAlign;
    uint8_t autoHilite;
    uint8_t hilite;
    uint8_t showName;
};

// Shapes (the part's style value).
enum DrawShape : int16_t {
    kDrawRectangle = 0,
    kDrawRoundRect = 1,
    kDrawOval = 2,
    kDrawUpLine = 3,
    kDrawDownLine = 4,
    kDrawHorizontalLine = 5,
    kDrawVerticalLine = 6,
};

// Class values.
inline constexpr int32_t kDrawObjectClassCode = 1002;
inline constexpr uint32_t kDrawObjectToolId = 1300;
inline constexpr int16_t kDrawObjectDefaultSize = 100;
inline constexpr int16_t kDrawDefaultPattern = 12;
inline constexpr uint32_t kDrawDefaultLineColor = 0x010000FF;   // palette entry 255, black
inline constexpr uint32_t kDrawObjectInfoPart = 20;

// Operations of DrawObject and DrawObjectInfo beyond the button's
// (hilite, autohilite, showname) and the paint object's (the fill pattern).
inline constexpr Selector kSelSetAutoAlign = SelectorOf("SetAutoAlign");
inline constexpr Selector kSelGetAutoAlign = SelectorOf("GetAutoAlign");
inline constexpr Selector kSelSetFillEffect = SelectorOf("SetFillEffect");
inline constexpr Selector kSelGetFillEffect = SelectorOf("GetFillEffect");
inline constexpr Selector kSelSetFilled = SelectorOf("SetFilled");
inline constexpr Selector kSelGetFilled = SelectorOf("GetFilled");
inline constexpr Selector kSelSetLineColor = SelectorOf("SetLineColor");
inline constexpr Selector kSelGetLineColor = SelectorOf("GetLineColor");
inline constexpr Selector kSelSetLinePattern = SelectorOf("SetLinePattern");
inline constexpr Selector kSelGetLinePattern = SelectorOf("GetLinePattern");
inline constexpr Selector kSelSetLineSize = SelectorOf("SetLineSize");
inline constexpr Selector kSelGetLineSize = SelectorOf("GetLineSize");
inline constexpr Selector kSelSetNoEvents = SelectorOf("SetNoEvents");
inline constexpr Selector kSelGetNoEvents = SelectorOf("GetNoEvents");

// The view's own commands (the text ones are the button view's selectors).
inline constexpr Selector kSelCmdFillEffects = SelectorOf("CmdFillEffects");

using DrawFlagSetMethod = intptr_t(uint8_t value);
using DrawWordSetMethod = intptr_t(int16_t value);
using DrawColorSetMethod = intptr_t(uint32_t value);
using DrawGetMethod = intptr_t();

// The style words: those a script may set, and the names styles read as.
extern const ValueTableEntry kDrawShapeWords[];
extern const ValueTableEntry kDrawShapeNames[];

// The endpoints of a line shape in R with pen size s, as {v, h} pairs:
// false for the shapes that are not lines.
bool DrawLineEnds(int16_t shape, const PortRect& r, int16_t s, PortPoint* from, PortPoint* to);

// The line-size dialog of the Line Size command: (current size) -> the new
// size or -1 when cancelled. Installed by the dialogs; null: not performed.
using LineSizeAskProc = int32_t (*)(int16_t size);
void SetLineSizeAskProc(LineSizeAskProc proc);

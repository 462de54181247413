// ScrollBarView (VSCL): the scroll bar the program draws itself for the
// scrolling field styles. A child view of its field's view, along the
// field's right edge; vertical when its rectangle is not wider than tall.
// Presses on its arrows and page areas, holds with their repeat, and thumb
// drags become scroll requests that it announces to its dependents as a
// change (Changed with kSelScroll and its kind); the field view scrolls.
#pragma once
#include <cstdint>

#include "shell/views.h"

struct ClassRegistration;

extern ClassRecord* ScrollBarViewClass;
extern const ClassRegistration kScrollBarViewRegistration;

struct ScrollBarView {
    View view;
    int16_t requestType;      // kBarLineBack ... kBarToValue
    int16_t requestAmount;    // lines or pages, or the value
    int16_t minimum;
    int16_t maximum;
    int16_t value;
    uint16_t hilite;          // part drawn pressed; 254 and 255 draw the bar inactive
    uint16_t trackedPart;     // part of the press being tracked
    uint8_t kind;             // handed back with every request; 1 vertical
    uint8_t visible;
    uint8_t inScroll;         // set while a request is announced
    PortRect thumb;           // where the thumb was last placed
    uint32_t firstDelay;      // ticks
    uint32_t currentDelay;
    uint32_t nextTime;
};

inline ScrollBarView* AsScrollBarView(ObjectHandle object) { return static_cast<ScrollBarView*>(object); }

// Part codes.
inline constexpr uint16_t kBarNoPart = 0;
inline constexpr uint16_t kBarFirstArrow = 20;
inline constexpr uint16_t kBarSecondArrow = 21;
inline constexpr uint16_t kBarPageBefore = 22;
inline constexpr uint16_t kBarPageAfter = 23;
inline constexpr uint16_t kBarThumb = 129;
inline constexpr uint16_t kBarInactive = 254;     // as a hilite; as a tracked part: the press hit nothing
inline constexpr uint16_t kBarInactiveAll = 255;

// Request types (the low word of a request; the amount is the high word).
inline constexpr int16_t kBarLineBack = 1;
inline constexpr int16_t kBarLineForward = 2;
inline constexpr int16_t kBarPageBack = 3;
inline constexpr int16_t kBarPageForward = 4;
inline constexpr int16_t kBarToValue = 5;

inline constexpr int16_t kBarWidth = 16;
inline constexpr uint32_t kBarFirstDelay = 7;

// New operations in method-table order (SetVisible: stackdb's info record
// selector), with their signatures after the receiver.
inline constexpr Selector kSelSetScrollKind = SelectorOf("SetScrollKind");
inline constexpr Selector kSelSetScrollValues = SelectorOf("SetScrollValues");

struct ScrollValues {
    int16_t minimum;
    int16_t maximum;
    int16_t value;
};
using SetScrollKindMethod = intptr_t(uint8_t kind);
using SetScrollValuesMethod = intptr_t(const ScrollValues* values);
using BarVisibleMethod = intptr_t(uint8_t visible);
using BarMouseMethod = intptr_t(PortPoint point, uint32_t press);

// The bar's geometry for its rectangle and values: arrow size, track
// length, thumb rectangle; and the part at a point (arrowsOnly: 0 past the
// arrows).
struct ScrollBarGeometry {
    bool vertical;
    int16_t arrow;        // a
    int16_t track;        // t
    PortRect firstArrow;
    PortRect secondArrow;
    PortRect trackArea;   // between the arrows, inset by 1 across
    PortRect thumb;
};
ScrollBarGeometry ComputeScrollBarGeometry(const ScrollBarView* bar);
uint16_t ScrollBarHitTest(const ScrollBarView* bar, PortPoint point, bool arrowsOnly);
// The value a thumb starting at `along` (top or left) stands for.
int16_t ScrollBarValueAt(const ScrollBarView* bar, int32_t along);

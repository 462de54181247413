// Views: the objects that draw a model and receive the mouse for it. They
// form a tree: a window handler holds its content view (the card view), the
// card view holds the part views. A view watches its model as a dependent
// and redraws when it changes; everything that touches the screen travels
// up the tree to the window at the top.
//
// ViewContainer (ViCt) declares the container protocol that windows and
// views share, every operation answering 0; View (View) is the base of every
// view.
#pragma once
#include <cstdint>

#include "objects/component_base.h"   // kSelSetModel, kSelGetParentView, kSelInvalidateViewRect, mouse selectors
#include "stackdb/contracts/info_record.h"      // kSelGetRectangle, kSelSetRectangle, kSelGetVisible
#include "platform/util/rect.h"
#include "shell/command_handler.h"

extern ClassRecord* ViewContainerClass;
extern ClassRecord* ViewClass;
extern const ClassRegistration kViewContainerRegistration;
extern const ClassRegistration kViewRegistration;

struct ViewContainer {
    CommandHandler handler;
};

struct View {
    CommandHandler handler;
    ObjectHandle model;       // retained; the view is one of its dependents
    ObjectHandle parent;      // the container view or window handler; not retained
    PortRect rectangle;       // in the container's view coordinates
    uint8_t active;           // the view belongs to the active window
};

inline View* AsView(ObjectHandle object) { return static_cast<View*>(object); }

// New operations of ViewContainer, in method-table order.
inline constexpr Selector kSelRectChanged = SelectorOf("RectChanged");
inline constexpr Selector kSelScrollInfoChanged = SelectorOf("ScrollInfoChanged");
// kSelInvalidateViewRect: objects/component_base.h
inline constexpr Selector kSelInvalidateViewRects = SelectorOf("InvalidateViewRects");
inline constexpr Selector kSelScrollViewRect = SelectorOf("ScrollViewRect");
inline constexpr Selector kSelDeferRedraw = SelectorOf("DeferRedraw");
inline constexpr Selector kSelMakeRectVisible = SelectorOf("MakeRectVisible");
inline constexpr Selector kSelGetMouseLoc = SelectorOf("GetMouseLoc");
inline constexpr Selector kSelGetVisibleRect = SelectorOf("GetVisibleRect");
inline constexpr Selector kSelScroll = SelectorOf("Scroll");
inline constexpr Selector kSelGetScrollInfo = SelectorOf("GetScrollInfo");

// New operations of View, in method-table order (GetRectangle, SetRectangle
// and the mouse, SetModel and GetParentView selectors come from the headers
// above).
inline constexpr Selector kSelDraw = SelectorOf("Draw");
inline constexpr Selector kSelGetActive = SelectorOf("GetActive");
inline constexpr Selector kSelGetModel = SelectorOf("GetModel");
inline constexpr Selector kSelGetScrollOffset = SelectorOf("GetScrollOffset");
inline constexpr Selector kSelHitTest = SelectorOf("HitTest");
inline constexpr Selector kSelMouseAdjust = SelectorOf("MouseAdjust");
inline constexpr Selector kSelContainsPoint = SelectorOf("ContainsPoint");
inline constexpr Selector kSelSelfRedraw = SelectorOf("SelfRedraw");
inline constexpr Selector kSelSetParentView = SelectorOf("SetParentView");

// Signatures after the receiver.
using RectChangedMethod = intptr_t(ObjectHandle view, const PortRect* rectangle);
using InvalidateRectMethod = intptr_t(const PortRect* rectangle, ObjectHandle view);
using InvalidateRectsMethod = intptr_t(const PortRect* a, const PortRect* b, ObjectHandle view);
using ScrollRectMethod = intptr_t(const PortRect* rectangle, const PortPoint* delta, ObjectHandle view);
using DeferRedrawMethod = intptr_t(uint8_t flag);
using MakeRectVisibleMethod = intptr_t(const PortRect* rectangle, uint8_t flag);
using MouseLocMethod = intptr_t(PortPoint* point);
using VisibleRectMethod = intptr_t(PortRect* destination, ObjectHandle view);
using ScrollMethod = intptr_t(uint8_t vertical, int32_t codeAndCount);
using ScrollInfoMethod = intptr_t(uint8_t vertical, int32_t* minimum, int32_t* maximum, int32_t* position);
using ViewRectMethod = intptr_t(PortRect* destination);         // GetRectangle
using SetViewRectMethod = intptr_t(const PortRect* rectangle);  // SetRectangle
using ScrollOffsetMethod = intptr_t(PortPoint* destination);
// Mouse operations: a point and the press word (modifier bits low, click
// count high).
using MouseMethod = intptr_t(PortPoint point, uint32_t press);
using HitTestMethod = intptr_t(PortPoint point, int16_t flags);
using ContainsPointMethod = intptr_t(PortPoint point);
using SetModelMethod = intptr_t(ObjectHandle model);
using SetParentViewMethod = intptr_t(ObjectHandle container);

// The click count of a press word.
inline int16_t ClickCountOf(uint32_t press) { return int16_t(press >> 16); }

// The view's rectangle through its GetRectangle.
PortRect ViewRectangle(ObjectHandle view);

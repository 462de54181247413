// The frame window as a script object (FrameWindowPeer, OFWH): "the frame
// window", "application window" or "main window". It keeps no state: every
// answer is read from the program's frame window when asked, and every
// change goes straight to it.
#pragma once
#include <cstdint>

#include "runtime/call.h"

struct ClassRegistration;

extern ClassRecord* FrameWindowPeerClass;
extern const ClassRegistration kFrameWindowPeerRegistration;

// The one instance, made on first use; retained. Null without the class.
ObjectHandle FrameWindowObject();
// Lets go of the instance (shutdown).
void ReleaseFrameWindowObject();

// New operations of FrameWindowPeer, in method-table order (the property,
// rectangle, location, name, label, visibility, number and id selectors
// come from the object model's headers).
inline constexpr Selector kSelSetFrameRect = SelectorOf("SetFrameRect");
inline constexpr Selector kSelGetFrameRect = SelectorOf("GetFrameRect");
inline constexpr Selector kSelSetIconic = SelectorOf("SetIconic");
inline constexpr Selector kSelGetIconic = SelectorOf("GetIconic");
inline constexpr Selector kSelSetZoomed = SelectorOf("SetZoomed");

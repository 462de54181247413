// Card (Card): one card of an open stack. A ContainerObject whose
// sub-objects are its own components; linked to its background, which
// gives it its size and its next step on the message path. Opening and
// closing a card opens and closes its background and stack, so that only
// the levels that change send "closecard", "closebackground", "closestack",
// "openstack", "openbackground", "opencard".
#pragma once
#include <cstdint>

#include "objects/persistent_operations.h"

extern ClassRecord* CardClass;
extern const ClassRegistration kCardRegistration;

struct Card {
    PersistentObject base;
    ObjectHandle background;   // retained, or null
    int16_t openCount;
    uint8_t opened;
    uint8_t backgroundClosed;  // guards against closing the background twice
    int16_t componentCounter;
};

inline constexpr int32_t kCardClassCode = 1006;

// Operations of Card, in method-table order (SetBkgndObject: the store's).
inline constexpr Selector kSelClose = SelectorOf("Close");
inline constexpr Selector kSelGetBkgndObject = SelectorOf("GetBkgndObject");
inline constexpr Selector kSelGetBkgndID = SelectorOf("GetBkgndID");
inline constexpr Selector kSelGetColorMode = SelectorOf("GetColorMode");
inline constexpr Selector kSelGetDontSearch = SelectorOf("GetDontSearch");
inline constexpr Selector kSelGetMarked = SelectorOf("GetMarked");
inline constexpr Selector kSelGetMarkNumber = SelectorOf("GetMarkNumber");
inline constexpr Selector kSelGetPict = SelectorOf("GetPict");
inline constexpr Selector kSelGetShowPict = SelectorOf("GetShowPict");
inline constexpr Selector kSelHasPict = SelectorOf("HasPict");
inline constexpr Selector kSelOpen = SelectorOf("Open");
inline constexpr Selector kSelSetColorMode = SelectorOf("SetColorMode");
inline constexpr Selector kSelSetDontSearch = SelectorOf("SetDontSearch");
inline constexpr Selector kSelSetMarked = SelectorOf("SetMarked");
inline constexpr Selector kSelSetShowPict = SelectorOf("SetShowPict");

using CardOpenMethod = intptr_t(ObjectHandle origin);   // the card shown before, or null
using CardCloseMethod = intptr_t(ObjectHandle next);    // the card shown next, or null
// Background: (target card, origin or next background); stack: (target,
// origin stack) to open and (target) to close.
using LevelOpenMethod = intptr_t(ObjectHandle target, ObjectHandle origin);
using LevelCloseMethod = intptr_t(ObjectHandle target, ObjectHandle next);
using FlagGetMethod = intptr_t();
using FlagSetMethod = intptr_t(uint8_t flag);
using ColorModeSetMethod = intptr_t(int16_t mode);
using RectangleMethod = intptr_t(PortRect* rectangle);
using SetRectangleMethod = intptr_t(const PortRect* rectangle);

// The object's open or close message ("opencard"...) to the target, unless
// messages are locked.
void SendOpenCloseMessage(ObjectHandle object, ObjectHandle target, bool open);
// The first Canvas component of a card or background (its own instance), or null.
ObjectHandle FirstPicture(ObjectHandle owner, bool background);

// Compare's last step for cards and backgrounds: when the two hold different
// numbers of parts, adds "number of subobjects" (theirs, then ours) to the
// report, making one when there is none; answers the report.
Handle ReportSubObjectCountChange(Handle report, ObjectHandle self, ObjectHandle other, uint8_t delimiter);
// Colour-mode words: "blackwhite" 0, "256" 1, "gray" 2, "16" 3.
bool ColorModeName(int16_t mode, unsigned char* counted);

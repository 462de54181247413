// "iconselect": a grid of 24 x 24 cells, each showing one image of a
// horizontal strip of 24-pixel images, optionally scrolling vertically; a
// button bar, a radio group of tools or patterns, or a set of toggles by its
// mode. Its parent hears of clicks and double clicks through WM_COMMAND.
#pragma once
#include <cstdint>

#include "platform/win/win.h"
#include "resources/dialog_resource_ids.h"

inline constexpr const char* kIconSelectClass = "iconselect";
inline constexpr int kIconCell = 24;

// Style bits of the low word.
inline constexpr win::DWORD kIconSelectPresetMask = 0x007F;
inline constexpr win::DWORD kIconSelectUsePreset = 0x0080;
inline constexpr win::DWORD kIconSelectModeMask = 0x0F00;
inline constexpr win::DWORD kIconSelectScrolls = 0x1000;
// Modes (style bits 8 to 11).
inline constexpr int kIconSelectPush = 1;
inline constexpr int kIconSelectSelect = 2;
inline constexpr int kIconSelectToggle = 3;
inline constexpr int kIconSelectInert = 4;

// Image flags: what the item's strip holds after its normal image.
inline constexpr uint8_t kImagePressed = 1;
inline constexpr uint8_t kImageDisabled = 2;
inline constexpr uint8_t kImageAlternate = 4;
inline constexpr uint8_t kImagePattern = 8;
// Source flags.
inline constexpr uint8_t kSourceResource = 0x80;
inline constexpr uint8_t kSourceOwned = 0x40;
inline constexpr uint8_t kSourceBorrowed = 0x20;
// Item states.
inline constexpr uint16_t kItemSelected = 1;
inline constexpr uint16_t kItemDisabled = 2;
inline constexpr uint16_t kItemAlternate = 4;
inline constexpr uint16_t kItemPressed = 8;

// Messages (WM_USER + n).
inline constexpr win::UINT kIconSelectAdd = 0x401;
inline constexpr win::UINT kIconSelectDelete = 0x402;
inline constexpr win::UINT kIconSelectSelectItem = 0x403;
inline constexpr win::UINT kIconSelectGetSelection = 0x404;
inline constexpr win::UINT kIconSelectFit = 0x405;
inline constexpr win::UINT kIconSelectSetState = 0x406;
inline constexpr win::UINT kIconSelectGetState = 0x407;
inline constexpr win::UINT kIconSelectTextColor = 0x408;
inline constexpr win::UINT kIconSelectBackColor = 0x409;
inline constexpr win::UINT kIconSelectSetItems = 0x40A;
inline constexpr win::UINT kIconSelectReplace = 0x40B;
inline constexpr win::UINT kIconSelectEnableItem = 0x40C;
// Sent to the parent when no memory DC can be made for painting.
inline constexpr win::UINT kIconSelectNeedPaintDC = 0x601;
// Notification codes (high word of lParam).
inline constexpr int kIconSelectClicked = 1;
inline constexpr int kIconSelectDoubleClicked = 2;

// An item as the messages pass it (the old record with the handle widened).
struct IconSelectDescriptor {
    uint32_t unused;
    win::HBITMAP bitmap;   // null: borrow the first item's
    uint16_t flags;        // low byte image flags, high byte source flags
};

// The presets are resources of the program (resources/dialog_resource_ids.h):
// preset n is id 999 + n.
inline constexpr uint16_t kIconSelectPresetBase = 999;

// Registers the class once; later calls answer true.
bool RegisterIconSelectClass();
// The strip column an item shows (its image flags, its state, whether the
// control is disabled).
int IconImageColumn(uint8_t imageFlags, uint16_t state, bool controlDisabled);

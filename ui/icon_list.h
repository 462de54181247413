// "TN_ICON": a scrolling grid of 32 x 32 icons to pick one from. Its icons
// are icon numbers (turned into the current stack's icon objects when first
// drawn, found as scripts find icons: the stack, the library stacks, the
// resource modules), icon objects, or every icon of resource modules (the
// program, TARNICON, other resource libraries; module 0 stands for the
// system's icons). Clicks that change the selection and double clicks reach
// the parent as WM_COMMAND with the control's id and index | code.
#pragma once
#include <cstdint>

#include "platform/util/errors.h"
#include "platform/util/handles.h"
#include "platform/win/win.h"
#include "runtime/korvin.h"

inline constexpr const char* kIconListClass = "TN_ICON";
inline constexpr int kIconListCell = 32;

// Messages (WM_USER + n).
inline constexpr win::UINT kIconListFill = 0x401;
inline constexpr win::UINT kIconListDelete = 0x402;
inline constexpr win::UINT kIconListSelect = 0x403;
inline constexpr win::UINT kIconListGetSelection = 0x404;
inline constexpr win::UINT kIconListFit = 0x405;
// wParam of kIconListDelete and kIconListSelect.
inline constexpr win::WPARAM kIconListByValue = win::WPARAM(-1);
inline constexpr win::WPARAM kIconListAll = win::WPARAM(-2);
// Notification codes, or-ed with the index in lParam.
inline constexpr win::LPARAM kIconListClicked = 0x1000000;
inline constexpr win::LPARAM kIconListDoubleClicked = 0x2000000;

// A module of kIconListFill's module array (the handle widened).
struct IconListModule {
    uint32_t reserved;
    ModuleHandle module;   // null: the system's icons
};

// What kIconListFill adds: icon numbers (u32 each) and the icons of modules;
// with count -1 the single icon object in `numbers`, inserted at wParam.
struct IconListSource {
    Handle numbers;        // or the icon object, for an insert
    int32_t count;
    Handle modules;        // of IconListModule
    uint32_t moduleCount;
};

// Filled by kIconListGetSelection.
struct IconListChoice {
    uint32_t number;       // the icon's number (an object's id)
    int32_t index;         // -1: nothing selected, nothing else filled
    uint32_t extra;        // 0
    ObjectHandle object;   // the icon object (not retained), or null
    ModuleHandle module;   // a resource icon's module, or null
    char name[31];         // zero-terminated, at most 30 characters
};

// Registers the class once (later calls do nothing and answer true).
bool RegisterIconListClass();

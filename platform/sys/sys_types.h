// The window system's plain types that these services pass along, declared
// exactly as the window system declares them so that either header may come
// first. The services never look inside a window.
#pragma once
#include <cstdint>

#include "platform/gfx/gdi_types.h"

namespace win {

struct WindowObject;
using HWND = WindowObject*;
using HINSTANCE = void*;
using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;

}  // namespace win

// Files dropped on a window from the host.
//
// The window system turns the host's drop into a drop handle (through
// CreateDropHandle) and posts WM_DROPFILES with it as wParam to the first
// window under the point that accepts files; the receiver asks for the names
// and the point and calls DragFinish. Names are host paths given to the
// receiver in the system's character set.
#pragma once
#include <string>
#include <vector>

#include "platform/sys/sys_types.h"

namespace win {

struct DropRecord;
using HDROP = DropRecord*;

// A drop of these host paths (UTF-8) at a point in the target's client
// coordinates; inClient tells whether the point lies in the client area.
HDROP CreateDropHandle(const std::vector<std::string>& utf8Paths, POINT clientPoint, bool inClient);
// index 0xFFFFFFFF: the number of files. Otherwise the index-th name: with a
// null buffer its length, else copied (cut to size - 1, zero-terminated) and
// the characters copied; 0 for an index past the end or an unknown handle.
UINT DragQueryFile(HDROP drop, UINT index, char* buffer, UINT size);
// The drop point; true when it lies in the client area.
BOOL DragQueryPoint(HDROP drop, POINT* point);
// Frees the drop; unknown handles are ignored.
void DragFinish(HDROP drop);
// How many drops are not yet finished (for tests and leak checks).
int CountOpenDrops();

// The drop handle as a message parameter and back; FromDropParam answers
// null for a value that is no live drop.
WPARAM ToDropParam(HDROP drop);
HDROP FromDropParam(WPARAM value);

}  // namespace win

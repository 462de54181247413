// The clipboard, with the old calls.
//
// Data are utility-layer handles (handles.h) that the clipboard owns once
// they are set: callers never free them, and a handle that GetClipboardData
// answers stays valid until the clipboard is emptied. Setting a format with a
// null handle promises the data later (delayed rendering): the owner window
// (the one that emptied the clipboard) is asked for it when someone reads
// that format, and for all promised formats before it is destroyed.
//
// The clipboard lives in memory. Text travels to and from other programs
// through a ClipboardHost (clipboard_host.h): when the clipboard closes after
// a change, CF_TEXT goes to the host; when the host's text changed behind
// our back, the next open or query replaces our contents with it. CF_TEXT
// holds the system's character set with carriage return and line feed
// ending lines and a closing zero byte; the host gets UTF-8 with line feeds.
// A program that knows its text better puts it in Utf8TextFormat() as
// well (UTF-8, line feeds, no zero byte): the host then gets exactly that,
// and host text arrives in both formats.
#pragma once
#include <string>

#include "platform/sys/sys_types.h"
#include "platform/util/handles.h"

namespace win {

BOOL OpenClipboard(HWND owner);
BOOL CloseClipboard();
// Frees every format, tells the old owner (WM_DESTROYCLIPBOARD) and makes the
// window that opened the clipboard the owner. The clipboard must be open.
BOOL EmptyClipboard();
// Sets a format's data, replacing what the format held; null promises it.
// Allowed while the clipboard is open, and to the owner while it renders.
// Answers the handle (null for a promise, or when refused).
Handle SetClipboardData(UINT format, Handle data);
// The format's data, asking the owner for a promised one; null when absent.
// The clipboard must be open.
Handle GetClipboardData(UINT format);
BOOL IsClipboardFormatAvailable(UINT format);
// The format after `format` in the order they were set (0 gives the first);
// 0 after the last. The clipboard must be open.
UINT EnumClipboardFormats(UINT format);
int CountClipboardFormats();
// A format number for a name, the same for every spelling of it (letter case
// aside): from 0xC000 up; 0 for an empty name or when no numbers are left.
UINT RegisterClipboardFormat(const char* name);
// The name of a registered format, cut to size - 1 characters; the
// characters copied, 0 for other formats.
int GetClipboardFormatName(UINT format, char* buffer, int size);
// The registered format of text in UTF-8 with line feeds.
UINT Utf8TextFormat();
HWND GetClipboardOwner();
HWND GetOpenClipboardWindow();

// What the clipboard asks of the window system: messages to the owner, and
// whether a window still exists. Installed with the window system; without
// one no owner can render and promises stay empty.
struct ClipboardWindowLink {
    void (*renderFormat)(HWND owner, UINT format);   // WM_RENDERFORMAT
    void (*renderAllFormats)(HWND owner);            // WM_RENDERALLFORMATS
    void (*destroyClipboard)(HWND owner);            // WM_DESTROYCLIPBOARD
    BOOL (*isWindow)(HWND window);
};
void SetClipboardWindowLink(const ClipboardWindowLink& link);
// Called by the window system when a window is being destroyed: the owner
// renders its promises first; an open clipboard is closed.
void ClipboardWindowDestroyed(HWND window);

// Forgets the contents (freeing them), the owner and the open state, for
// shutdown and tests; registered format names stay.
void ResetClipboard();

// The text conversions at the host boundary: CF_TEXT bytes (system
// character set, up to the first zero) to host text, and back (with the
// closing zero byte).
std::string ClipboardTextToHost(const void* bytes, uint32_t size);
std::string HostTextToClipboard(const std::string& utf8);

}  // namespace win

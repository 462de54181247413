// The system's clipboard formats, named by four-character codes (first
// character in the lowest byte, as class ids are): TEXT is plain text
// shared with other programs, PICT a picture, and every other code a
// private format whose data is a 32-bit length followed by that many bytes.
// Each call opens the clipboard for the focus window and closes it again.
//
// Text goes out in the Windows form (Windows characters, 13 10 line ends,
// a closing zero) and in UTF-8 for the host; it comes back from whichever
// is there, UTF-8 first.
// A picture travels as a packed DIB (header, colour table, rows) in a
// handle, which the clipboard owns once it is put.
#pragma once
#include <cstdint>

#include "platform/util/handles.h"
#include "platform/util/rect.h"

using ClipboardCode = uint32_t;

constexpr ClipboardCode MakeClipboardCode(const char (&name)[5]) {
    return uint32_t(uint8_t(name[0])) | uint32_t(uint8_t(name[1])) << 8 | uint32_t(uint8_t(name[2])) << 16 |
           uint32_t(uint8_t(name[3])) << 24;
}
inline constexpr ClipboardCode kClipText = MakeClipboardCode("TEXT");
inline constexpr ClipboardCode kClipPicture = MakeClipboardCode("PICT");
inline constexpr ClipboardCode kClipPictureRect = MakeClipboardCode("RECT");
inline constexpr ClipboardCode kClipPaintPicture = MakeClipboardCode("MPIC");
inline constexpr ClipboardCode kClipCard = MakeClipboardCode("CARD");
inline constexpr ClipboardCode kClipBackground = MakeClipboardCode("BKGD");

// Answers of the calls below; a read answers the data's length instead.
inline constexpr int32_t kClipboardDone = 0;
inline constexpr int32_t kClipboardFormatAbsent = -1;
inline constexpr int32_t kClipboardBusy = -2;       // can't be opened or emptied; failed text conversion
inline constexpr int32_t kClipboardNoMemory = -3;
inline constexpr int32_t kClipboardDamaged = -4;    // a private block whose stated length is not its size
inline constexpr int32_t kClipboardPictureRead = 2;

// The window layer's format of a code: TEXT and PICT the standard ones,
// others registered under a name made of the whole code, so that no two
// codes share one.
unsigned ClipboardFormatOfCode(ClipboardCode code);

// Puts data in the format without emptying the clipboard first. For PICT
// the data is a packed-DIB handle (length ignored) that the clipboard takes.
int32_t ClipboardPut(uint32_t length, ClipboardCode code, const void* data);
int32_t ClipboardPutHandle(ClipboardCode code, Handle data);
// Empties the clipboard before a set of formats is put.
int32_t ClipboardBeginPut();
// The format's data into the destination (resized to it; may be null): the
// length, or a negative answer. TEXT comes back in the system's own form;
// PICT answers kClipboardPictureRead and the clipboard's handle in *picture.
int32_t ClipboardGet(Handle destination, ClipboardCode code, Handle* picture);
int32_t ClipboardGetToHandle(Handle destination, ClipboardCode code);
// A new handle of the data; null when there is none or it is empty.
Handle ClipboardGetNewHandle(ClipboardCode code);
bool ClipboardHasFormat(ClipboardCode code);
// The clipboard is not part of undo: nothing is saved or restored.
int32_t SaveClipboardForUndo();
void RestoreClipboardForUndo();

// A picture with its rectangle: PICT and RECT (the DIB handle is taken).
int32_t ClipboardPutPicture(Handle packedDib, const PortRect& rect);
// The picture on the clipboard: a copy of its DIB and its rectangle, from
// RECT when there is one, else the bitmap's own size, which refuses a bitmap
// of more than 8 bits per pixel. False without PICT.
bool ClipboardGetPicture(Handle* packedDib, PortRect* rect);
// Width, height and depth of a packed DIB; false when it is too short.
bool GetPackedDibFormat(Handle packedDib, int32_t* width, int32_t* height, int32_t* bitsPerPixel);

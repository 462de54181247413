// Mouse cursors by number and by name, the program's cursor and brush
// resources, and the 16 × 16 brush images that share the cursors' numbers.
#pragma once
#include <cstdint>

#include "platform/util/errors.h"
#include "platform/util/handles.h"
#include "platform/win/win_types.h"
#include "resources/graphics_images.h"

// Cursor numbers; the resource kinds and ids are resources/graphics_images.h's.
inline constexpr int16_t kFirstBrushCursor = 25;          // 25 to 56: resources 2001 to 2032
inline constexpr int16_t kLastBrushCursor = 56;
inline constexpr int16_t kToolCursorOffset = 990;         // 10 to 24: resources 1000 to 1014
inline constexpr int16_t kWaitCursorNumber = 4;
inline constexpr int16_t kArrowCursorNumber = 5;

// The built-in cursor names in table order: {number, name}.
struct CursorNameRow {
    int16_t number;
    const char* name;
};
inline constexpr int kCursorNameCount = 23;
extern const CursorNameRow kCursorNames[kCursorNameCount];

// What a cursor number loads: a program resource id, or a system cursor id.
struct CursorSource {
    bool system;
    uint16_t id;
};
CursorSource CursorSourceOfNumber(int16_t number);

win::HCURSOR LoadCursorByNumber(int16_t number);
// The module searched before the program for every cursor number (0: none);
// answers the argument.
win::HINSTANCE SetCursorModule(win::HINSTANCE module);
// Kind 10: the module's cursor (LoadCursor); kind 1: the module's cursor
// resource of the program's own kind; other kinds: null.
win::HCURSOR LoadCursorResource(uint16_t id, ModuleHandle module, int16_t kind);
// Counted names (256-byte buffers).
bool GetCursorName(int16_t number, unsigned char* name);
int16_t CursorNumberByName(const unsigned char* name);   // 0 when none matches
int CursorIndexOfNumber(int16_t number);                  // -1 when absent
Handle GetCursorNumbers(int16_t* count);
void SetCursorAndShow(win::HCURSOR cursor);
void SetCursorByNumber(int16_t number);
void ShowMouseCursor();
void HideMouseCursor();
void FreeLoadedResource(Handle resource);
int16_t DefaultBusyCursorId();
// The brush's 32 bytes, set bits black; false when the program has no such brush.
bool LoadBrushImage(int16_t number, uint8_t* buffer);
// Records whether pen windows are installed.
void ReadCursorMetrics();
bool PenWindowsInstalled();

// A bitmap resource of the module (null: the program) as a new bitmap;
// only kind 11 is served.
win::HBITMAP LoadBitmapResource(uint16_t id, ModuleHandle module, uint16_t kind);
// A cursor or icon from bytes of the program's cursor kind; null for bytes
// that are not one.
win::HCURSOR CursorFromResourceBytes(const uint8_t* bytes, uint32_t size);

// Installs the loaders of the program's cursors and of the system icons in
// the window layer and the cursor services of the documents; after the
// window system has started.
void StartCursorService();

// Pixel buffers: pictures the program keeps and edits (paint, canvases,
// imported pictures), held either live as a device bitmap or as stored
// pixels in a handle: packed rows while not in use, a HyperCard bitmap until
// first shown, or expanded rows for printing. Buffers that are not in use
// are packed when the memory releasers are asked; a buffer is stored in a
// stack file as a pixel-map record.
#pragma once
#include <cstdint>

#include "graphics/graphics_types.h"

struct GraphicsPort;
#include "platform/util/handles.h"

enum PixelBufferState : uint8_t {
    kBufferLive = 0,         // the picture is the device bitmap, or empty
    kBufferPacked = 1,       // packed rows in the pixel handle
    kBufferHyperCard = 2,    // a HyperCard bitmap in the pixel handle, decoded on first use
    kBufferExpanded = 3,     // expanded rows in the pixel handle
};

enum PixelBufferTarget : uint8_t {
    kTargetNormal = 0,
    kTargetScreen = 1,
    kTargetPrinting = 2,
};

// Mode arguments of SetRectangle besides the colour modes.
inline constexpr int kKeepMode = -3;
inline constexpr int kKeepModeRecomputeEffective = -2;
inline constexpr int kDrawingMode = -1;

// A buffer's rectangle holds at most this many pixels, less the row offset
// of its expanded rows.
inline constexpr int32_t kMaxBufferPixels = 1000000;
// At most this many SetPort levels are open at once.
inline constexpr int kMaxPortLevels = 3;

// The stored record: u32 data length n, i16 colour mode of the data, u16
// flags (bit 0: a HyperCard bitmap), the stored rectangle (top, left,
// bottom, right), n bytes of data, zero bytes to a multiple of 4.
inline constexpr uint32_t kPixelRecordHeaderSize = 16;
inline constexpr uint16_t kPixelRecordHyperCard = 0x0001;

struct PixelBuffer {
    PortRect rect{};          // where the picture lies in its owner's coordinates
    PortRect bounds{};        // the rectangle rounded out horizontally: the device bitmap's size
    PortRect storedRect{};    // what the stored pixels cover after trimming
    Handle pixels = nullptr;
    uint8_t state = kBufferLive;
    uint8_t mode = 0;             // as set
    uint8_t effectiveMode = 0;    // of the device bitmap
    uint8_t target = kTargetNormal;
    uint8_t dataMode = 0;         // colour mode of the stored data
    uint32_t rowOffset = 0;       // where the first expanded row starts in the pixel handle
    int16_t lockCount = 0;
    bool mustRebuild = false;
    BitmapDescriptor bits{};      // the device bitmap
    Handle printHeader = nullptr; // pixel-map header while printing
    void* owner = nullptr;        // the runtime object holding the buffer, if any
};

// Made with the shared default rectangle, no pixels, live; in the list of
// all buffers until freed. Once the pixel image class is registered the
// buffer is that of a new pixel image object (its `owner`), which
// FreePixelBuffer releases.
PixelBuffer* NewPixelBuffer();
void FreePixelBuffer(PixelBuffer* buffer);
int CountPixelBuffers();
// The same for a buffer inside other storage (a runtime object): defaults
// and the list of all buffers; Finish frees what it holds and leaves the list.
void InitPixelBuffer(PixelBuffer* buffer, void* owner);
void FinishPixelBuffer(PixelBuffer* buffer);
// Set by the pixel image class while it is registered: makes the object
// whose buffer NewPixelBuffer answers.
void SetPixelBufferMaker(PixelBuffer* (*maker)());

// Alignment of bounds in pixels for an effective mode: 32 one bit, 8 for
// 256 colours, 16 for 16 greys and colours.
int BoundsAlignment(int mode);
int BitsPerPixelOfMode(int mode);
// The same for callers holding a descriptor: its row bytes go to
// `rowBytes` when asked (0 without a bitmap).
int PixelDepthOfMode(const BitmapDescriptor* descriptor, int mode, int16_t* rowBytes);
// The answer of the pixel code's empty query entry: always 0.
int PixelZeroQuery();
void CalcBoundsRect(PixelBuffer* buffer);
// Row bytes of the expanded rows of the bounds.
int32_t ExpandedRowBytes(const PixelBuffer* buffer);
// Sets the row offset from the bounds; the expanded handle's size.
uint32_t GetExpandedSize(PixelBuffer* buffer);
void SetRectangle(PixelBuffer* buffer, const PortRect* rect, int mode);
void SetMode(PixelBuffer* buffer, int mode);

// Packs the picture (live or expanded) into the pixel handle: state 1, the
// stored rectangle trimmed; nothing stored when every pixel is white.
void Compress(PixelBuffer* buffer);
// Packs when a purge may: not locked, not the shared handle, live, modes equal.
bool TryCompress(PixelBuffer* buffer);
// Makes the picture live and counts a lock; the descriptor of the device
// bitmap goes to `out` when given. False when the bitmap could not be made.
bool LockPixels(PixelBuffer* buffer, BitmapDescriptor* out);
void Unlock(PixelBuffer* buffer);
// The device bitmap's pixels at the effective mode's depth into an expanded
// handle (the given one or a new one); null on failure.
Handle CapturePixels(PixelBuffer* buffer, uint32_t* size, Handle existing);
// A new white device bitmap of the bounds (none for an empty rectangle).
void RebuildBitmap(PixelBuffer* buffer);
void DiscardPixels(PixelBuffer* buffer);
// The stored data decoded into a new expanded handle of the bounds at the
// effective mode's depth (a damaged stream leaves its rows white); null
// when memory is short.
Handle ExpandPacked(PixelBuffer* buffer, Handle stored);
// The device bitmap made anew from stored packed or HyperCard data.
bool BitmapFromStored(PixelBuffer* buffer, Handle stored);

// Printing: the picture is held as expanded rows, handed to bit copies
// through a pixel-map header; EndPrint gives the header up.
void BeginPrint(PixelBuffer* buffer);
void EndPrint(PixelBuffer* buffer);
void SetForScreen(PixelBuffer* buffer, bool flag);
void SetForPrinter(PixelBuffer* buffer, bool flag);
// False only for expanded rows that are all blank.
bool HasPixelsToDraw(const PixelBuffer* buffer);

// Copies of a buffer: the stored pixels, the device bitmap, the rectangles,
// state, modes, target and row offset (lock count and rebuild flag 0).
// False when memory is short (the target is then left empty).
bool DuplicatePixelBuffer(const PixelBuffer* source, PixelBuffer* target);
// The captured rows handed over: the rectangle (8 bytes) and the row offset
// (2 bytes) in the handle's first 10 bytes; the buffer holds no pixels after.
Handle TakePixels(PixelBuffer* buffer);
// Set mode 256 colours shown at 16 (effective mode 3), with no pixels held.
bool IsShownReduced(const PixelBuffer* buffer);

// Drawing into the buffer: the buffer becomes the current port (levels nest
// up to kMaxPortLevels); ResetPort ends the last level.
bool SetPort(PixelBuffer* buffer);
void ResetPort();
void ResetAllPorts();

// Draws the picture into the current port.
void Copy(PixelBuffer* buffer, const PortRect& source, const PortRect& destination, int16_t mode);
// A one-bit picture's set pixels in the colour, the others leaving the port
// alone (the port's colours are kept).
void CopyTransparent(PixelBuffer* buffer, const PortRect& rect, ColorValue color);
// The picture through the pattern (mode 16 with it as the pen pattern for
// the call).
void CopyThroughPattern(PixelBuffer* buffer, const PortRect& rect, const Pattern& pattern);
// The colour of the buffer's pixel at a point of its rectangle.
ColorValue GetPixelColorAt(PixelBuffer* buffer, PortPoint point);
// The buffer open at the level whose cached port this is, or null.
PixelBuffer* FindBufferOfPort(const GraphicsPort* port);

bool Compare(PixelBuffer* a, PixelBuffer* b);

// The stored record at an offset of a record handle; the next offset, 0
// when the record is damaged (the buffer is then left empty).
uint32_t GetRecordSize(PixelBuffer* buffer);
uint32_t WriteRecord(PixelBuffer* buffer, Handle record, uint32_t offset);
uint32_t ReadRecord(PixelBuffer* buffer, Handle record, uint32_t offset);

// Decodes stored data (packed rows, or a HyperCard bitmap) into rows of
// `bounds` at the destination mode's depth, clipped to them.
bool UnpackPictureInto(const uint8_t* data, uint32_t size, uint8_t* rows, int32_t rowBytes, const PortRect& bounds,
                       const PortRect& stored, int combine, int storedMode, int destinationMode, bool hyperCard);
// The same for a destination descriptor: its base is the address of its
// rows (a number of graphics/handle_slots.h), or, with negative row bytes,
// the handle of a pixel-map header.
bool UnpackPicture(Handle data, const BitmapDescriptor* destination, const PortRect& stored, int combine,
                   int storedMode, int destinationMode, bool hyperCard);

// Memory pressure: packs the next buffer that may be packed, going round the
// list of buffers; -1 when one was packed, 0 after a full circle.
int PurgeNextPixelBuffer();
// Frees the cached memory ports above the open levels; when none was
// freed, purges.
int ReleaseCachedPorts();
// Registers the memory releasers (level 1 purges, level 2 frees cached
// ports) and forgets them again.
void StartPixelBuffers();
void StopPixelBuffers();

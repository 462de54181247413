/*
 * Turns cursor numbers, names and resource bytes into cursor handles and puts them on the screen.
 * A number first becomes a source, either a program resource or a system id, which is then looked
 * for in an optional extra module and after that in the system or the program. StartCursorService
 * hooks two loaders into the window layer, and both build their pictures through
 * CursorFromResourceBytes, which checks the bytes before using them. The extra module and the pen
 * flag are shared state that changes what later loads by number give. Brush images go by the same
 * numbers but are read as 1-bit bitmaps.
 */
#include "graphics/cursors.h"

#include <cstring>

#include "graphics/handle_slots.h"
#include "platform/gfx/gdi.h"
#include "platform/gfx/gdi_objects.h"
#include "objects/stack_resources.h"
#include "platform/sys/library.h"
#include "platform/util/owned_memory.h"
#include "platform/util/pstring.h"
#include "platform/util/resources.h"
#include "platform/win/win.h"

namespace {

// System cursor ids.
constexpr uint16_t kSystemArrow = 32512;
constexpr uint16_t kSystemIBeam = 32513;
constexpr uint16_t kSystemWait = 32514;
constexpr uint16_t kSystemSizeNWSE = 32642;
constexpr uint16_t kSystemSizeNESW = 32643;
constexpr uint16_t kSystemSizeWE = 32644;
constexpr uint16_t kSystemSizeNS = 32645;
constexpr uint32_t kCursorHeaderBytes = 8;

// LoadCursorByNumber tries this module before any other source; null skips that step. The handle
// is only stored here, neither loaded nor freed, so it must stay valid while it is set.
win::HINSTANCE g_cursorModule = nullptr;
// Decides whether number 1 is the system's I-beam or the program's own; false until
// ReadCursorMetrics has run.
bool g_penWindows = false;

// Low byte first, whatever the machine's own order: bytes 0x20 0x01 give 0x0120, or 288.
uint16_t Get16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

// The loaders the window layer asks for cursors of an instance and for the
// system's icons: both read the program's own cursor pictures.
win::HCURSOR LoadInstanceCursor(win::HINSTANCE instance, win::LPCSTR name) {
    // Only numeric ids are served. For these the pointer itself carries the id in its low 16 bits
    // and must not be read as text.
    if (!win::IS_INTRESOURCE(name)) return nullptr;
    uint16_t id = uint16_t(reinterpret_cast<uintptr_t>(name));
    ModuleHandle module = win::GetResourceModuleOf(instance);
    // A null module means the program in the load below, so it is accepted only for the program's
    // own instance. Without this test an unknown instance would get the program's cursor of the
    // same id.
    if (module == nullptr && instance != win::GetModuleHandle(nullptr)) return nullptr;
    OwnedHandle bytes(LoadModuleResourceById(module, id, kProgramCursorKind));
    if (!bytes) return nullptr;
    return CursorFromResourceBytes(static_cast<const uint8_t*>(HandleData(bytes.get())), GetHandleSize(bytes.get()));
}

win::HCURSOR LoadSystemIconPicture(win::HINSTANCE, win::LPCSTR name) {
    if (!win::IS_INTRESOURCE(name)) return nullptr;
    OwnedHandle bytes(LoadModuleResourceById(nullptr, uint16_t(reinterpret_cast<uintptr_t>(name)),
                                             kSystemIconPictureKind));
    if (!bytes) return nullptr;
    return CursorFromResourceBytes(static_cast<const uint8_t*>(HandleData(bytes.get())), GetHandleSize(bytes.get()));
}

// The documents' cursor services, over numbered handles.
uint32_t ServiceLoadByNumber(int16_t number) { return HandleSlot(LoadCursorByNumber(number)); }
uint32_t ServiceLoadResource(ModuleHandle module, int16_t number, int16_t kind) {
    return HandleSlot(LoadCursorResource(uint16_t(number), module, kind));
}
void ServiceSetAndShow(uint32_t handle) { SetCursorAndShow(SlotAs<win::HCURSOR>(handle)); }
// Loaded cursors are shared by the window layer: nothing to free.
void ServiceFree(uint32_t) {}

// The entries are matched by position, so their order must follow the members of CursorServices.
const CursorServices kServices = {
    &ServiceLoadByNumber, &CursorNumberByName, &GetCursorName, &ServiceLoadResource,
    &ServiceSetAndShow,   &ServiceFree,        &ReadCursorMetrics,
};

}  // namespace

// The order is what callers see: CursorIndexOfNumber answers positions in it (number 4 is at index
// 1) and GetCursorNumbers lists it as it stands. Numbers 0 and 3 and the brush numbers can be
// loaded but have no name here.
const CursorNameRow kCursorNames[kCursorNameCount] = {
    {5, "Arrow"},     {4, "Wait"},      {1, "IBeam"},     {2, "Cross"},     {6, "SizeNESW"}, {7, "SizeNS"},
    {8, "SizeNWSE"},  {9, "SizeWE"},    {10, "Browse"},   {11, "Cross1"},   {12, "Cross2"},  {13, "Cross3"},
    {14, "Cross4"},   {15, "Cross5"},   {16, "Cross6"},   {17, "Cross7"},   {18, "Cross8"},  {19, "Lasso"},
    {20, "Pencil"},   {21, "Eraser"},   {22, "Spray"},    {23, "Bucket"},   {24, "Hand"},
};

// Any number maps to something: those outside the known ranges, negative ones included, give the
// system arrow. Tool number 12 becomes resource 12 + 990 = 1002, and brush number 25 becomes
// resource 2001.
CursorSource CursorSourceOfNumber(int16_t number) {
    switch (number) {
    case 0: return {false, kBrowseCursorId};
    case 1: return g_penWindows ? CursorSource{true, kSystemIBeam} : CursorSource{false, kIBeamCursorId};
    case 2: return {false, kCrossCursorId};
    case 3: return {false, kPlusCursorId};
    case 4: return {true, kSystemWait};
    case 5: return {true, kSystemArrow};
    case 6: return {true, kSystemSizeNESW};
    case 7: return {true, kSystemSizeNS};
    case 8: return {true, kSystemSizeNWSE};
    case 9: return {true, kSystemSizeWE};
    default: break;
    }
    if (number >= 10 && number <= 24) return {false, uint16_t(number + kToolCursorOffset)};
    if (number >= kFirstBrushCursor && number <= kLastBrushCursor) return {false, uint16_t(number + kBrushResourceOffset)};
    return {true, kSystemArrow};
}

win::HCURSOR LoadCursorByNumber(int16_t number) {
    const CursorSource source = CursorSourceOfNumber(number);
    const win::LPCSTR name = win::MAKEINTRESOURCE(source.id);
    // The module is asked even for system ids, so it can replace the arrow or the wait cursor by
    // holding a cursor with the same id.
    if (g_cursorModule != nullptr)
        if (win::HCURSOR c = win::LoadCursor(g_cursorModule, name)) return c;
    if (source.system) return win::LoadCursor(nullptr, name);
    if (win::HCURSOR c = win::LoadCursor(win::GetModuleHandle(nullptr), name)) return c;
    return win::LoadCursor(nullptr, win::IDC_ARROW);
}

win::HINSTANCE SetCursorModule(win::HINSTANCE module) {
    g_cursorModule = module;
    return module;
}

win::HCURSOR LoadCursorResource(uint16_t id, ModuleHandle module, int16_t kind) {
    // The program's cursors go through the window layer, which shares them;
    // a library's are made from its resource bytes.
    if (kind == kWindowsCursorKind && module == nullptr)
        return win::LoadCursor(win::GetModuleHandle(nullptr), win::MAKEINTRESOURCE(id));
    // Both kinds read the same resource kind from here on; a null module with the program's kind
    // reads the program's own resources.
    if (kind != kWindowsCursorKind && kind != kProgramCursorKind) return nullptr;
    OwnedHandle bytes(LoadModuleResourceById(module, id, kProgramCursorKind));
    if (!bytes) return nullptr;
    return CursorFromResourceBytes(static_cast<const uint8_t*>(HandleData(bytes.get())), GetHandleSize(bytes.get()));
}

// Writes a length byte and then the characters, with no terminating zero: "Wait" becomes 4, W, a,
// i, t. When the number has no name the buffer is left untouched.
bool GetCursorName(int16_t number, unsigned char* name) {
    int index = CursorIndexOfNumber(number);
    if (index < 0) return false;
    size_t n = std::strlen(kCursorNames[index].name);
    name[0] = uint8_t(n);
    std::memcpy(name + 1, kCursorNames[index].name, n);
    return true;
}

// Each table name is turned into a counted string first, because the comparison takes two of
// those. The answer 0 is free to mean no match since no row uses it, yet CursorSourceOfNumber(0)
// still gives a cursor.
int16_t CursorNumberByName(const unsigned char* name) {
    if (name == nullptr) return 0;
    unsigned char counted[256];
    for (const CursorNameRow& row : kCursorNames) {
        size_t n = std::strlen(row.name);
        counted[0] = uint8_t(n);
        std::memcpy(counted + 1, row.name, n);
        if (EqualPStringsByMode(counted, name, kCompareIgnoreCaseAndMarks)) return row.number;
    }
    return 0;
}

int CursorIndexOfNumber(int16_t number) {
    for (int i = 0; i < kCursorNameCount; ++i)
        if (kCursorNames[i].number == number) return i;
    return -1;
}

// The result is 23 numbers of two bytes each, low byte first, 46 bytes in all, and the handle
// passes to the caller. The count is written only on success.
Handle GetCursorNumbers(int16_t* count) {
    Handle h = AllocHandle(2 * kCursorNameCount);
    if (h == nullptr) return nullptr;
    uint8_t* p = static_cast<uint8_t*>(HandleData(h));
    for (int i = 0; i < kCursorNameCount; ++i) {
        p[2 * i] = uint8_t(kCursorNames[i].number);
        p[2 * i + 1] = uint8_t(uint16_t(kCursorNames[i].number) >> 8);
    }
    if (count) *count = kCursorNameCount;
    return h;
}

// A null cursor is ignored, so a failed load leaves the current cursor and its visibility as they
// were. ShowCursor answers the new display count: from -2 the loop calls it twice and stops at 0.
void SetCursorAndShow(win::HCURSOR cursor) {
    if (cursor == nullptr) return;
    win::SetCursor(cursor);
    // A cursor set on purpose is shown even where it was hidden.
    while (win::ShowCursor(win::TRUE) < 0) {
    }
}

void SetCursorByNumber(int16_t number) { SetCursorAndShow(LoadCursorByNumber(number)); }

void ShowMouseCursor() { win::ShowCursor(win::TRUE); }

// Lowers the display count by one. Calls nest, so each needs its own ShowMouseCursor, unless
// SetCursorAndShow brings the count back.
void HideMouseCursor() { win::ShowCursor(win::FALSE); }

void FreeLoadedResource(Handle resource) {
    if (resource) win::FreeResource(resource);
}

int16_t DefaultBusyCursorId() { return kDefaultBusyCursorId; }

// The bytes are width and height as 16-bit values, then 1-bit rows padded to 16 bits. A 16 × 16
// bitmap has 2-byte rows and needs 4 + 32 = 36 bytes; shorter data is refused before the pixels
// are read.
win::HBITMAP LoadBitmapResource(uint16_t id, ModuleHandle module, uint16_t kind) {
    if (kind != kBitmapResourceKind) return nullptr;
    OwnedHandle bytes(LoadModuleResourceById(module, id, kBitmapResourceKind));
    if (!bytes || GetHandleSize(bytes.get()) < 4) return nullptr;
    const uint8_t* p = static_cast<const uint8_t*>(HandleData(bytes.get()));
    const int width = Get16(p), height = Get16(p + 2);
    const uint32_t rowBytes = uint32_t(width + 15) / 16 * 2;
    if (width <= 0 || height <= 0 || 4 + rowBytes * uint32_t(height) > GetHandleSize(bytes.get())) return nullptr;
    return win::CreateBitmap(width, height, 1, 1, p + 4);
}

bool LoadBrushImage(int16_t number, uint8_t* buffer) {
    win::HBITMAP bitmap = LoadBitmapResource(uint16_t(number + kBrushResourceOffset), nullptr, kBitmapResourceKind);
    if (bitmap == nullptr) return false;
    long copied = win::GetBitmapBits(bitmap, kBrushImageBytes, buffer);
    win::DeleteObject(bitmap);
    // Device bits are 1 for white: inverted, set bits are the brush's pixels.
    for (int i = 0; i < kBrushImageBytes; ++i) buffer[i] = uint8_t(~buffer[i]);
    return copied > 0;
}

void ReadCursorMetrics() { g_penWindows = win::GetSystemMetrics(win::SM_PENWINDOWS) != 0; }

bool PenWindowsInstalled() { return g_penWindows; }

// The header holds hot spot x and y, width and height, 16 bits each; the AND mask and then the XOR
// mask follow, with rows padded to 16 bits. For 32 × 32 a row is 4 bytes and a mask 128, so at
// least 8 + 256 = 264 bytes are needed. The limit of 256 on each side also keeps this sum far from
// overflowing.
win::HCURSOR CursorFromResourceBytes(const uint8_t* bytes, uint32_t size) {
    if (bytes == nullptr || size < kCursorHeaderBytes) return nullptr;
    const int hotX = Get16(bytes), hotY = Get16(bytes + 2), width = Get16(bytes + 4), height = Get16(bytes + 6);
    if (width <= 0 || height <= 0 || width > 256 || height > 256) return nullptr;
    const uint32_t mask = uint32_t(width + 15) / 16 * 2 * uint32_t(height);
    if (kCursorHeaderBytes + 2 * mask > size) return nullptr;
    return win::CreateCursor(nullptr, hotX, hotY, width, height, bytes + kCursorHeaderBytes,
                             bytes + kCursorHeaderBytes + mask);
}

void StartCursorService() {
    win::SetCursorLoader(&LoadInstanceCursor);
    win::SetSystemIconLoader(&LoadSystemIconPicture);
    SetCursorServices(&kServices);
    ReadCursorMetrics();
}

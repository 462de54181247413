/*
 * Moves text, pictures and private data between handles and the Windows clipboard. Puts build
 * their blocks before opening the clipboard, then give them to it; gets copy the data out while
 * the clipboard is still open, except for a picture, whose handle is passed on as it is.
 * ClipboardPut and ClipboardGet choose the path by code, and the handle and picture calls are
 * built on them. No put empties the clipboard, so a caller starts a set of formats with
 * ClipboardBeginPut and then puts each one.
 */
#include "services/clipboard_formats.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/sys/clipboard.h"
#include "platform/sys/sys_constants.h"
#include "platform/util/charset.h"
#include "platform/win/win.h"
#include "services/char_translation.h"

namespace {

constexpr uint32_t kLengthPrefix = 4;
constexpr uint32_t kDibHeaderSize = 40;
constexpr int32_t kMaxPictureDepth = 8;
constexpr uint8_t kReturn = 13;
constexpr uint8_t kLineFeed = 10;
constexpr uint8_t kEndOfFileMark = 26;

// Opens the clipboard for the focus window and closes it on every way out.
class OpenClipboardScope {
public:
    // The result of the open is kept, because a scope that failed to open the clipboard must not
    // close it.
    OpenClipboardScope() : open_(win::OpenClipboard(win::GetFocus()) != 0) {}
    ~OpenClipboardScope() {
        if (open_) win::CloseClipboard();
    }
    bool IsOpen() const { return open_; }

private:
    bool open_;
};

// Lowest byte first whatever the machine's own order, and without needing aligned data. Example:
// 44 1 0 0 reads as 300.
uint32_t Read32(const uint8_t* bytes) {
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}
void Write32(uint8_t* bytes, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[i] = uint8_t(value >> (8 * i));
}
// Goes through uint16_t so that negative coordinates keep their bits: -2 is stored as 254 255, and
// Read16 turns that back into -2.
void Write16(uint8_t* bytes, int16_t value) {
    bytes[0] = uint8_t(uint16_t(value) & 0xFF);
    bytes[1] = uint8_t(uint16_t(value) >> 8);
}
int16_t Read16(const uint8_t* bytes) { return int16_t(bytes[0] | bytes[1] << 8); }

// The caller owns the new handle. Null means that the allocation failed; a length of 0 copies
// nothing, so bytes may then be null.
Handle HandleOf(const void* bytes, uint32_t length) {
    Handle h = AllocHandle(length);
    if (h != nullptr && length > 0) std::memcpy(HandleData(h), bytes, length);
    return h;
}

// The system's text (its characters, 13 ending lines) as host UTF-8 with line feeds.
std::string SystemTextToUtf8(const uint8_t* chars, uint32_t length) {
    std::string lines(reinterpret_cast<const char*>(chars), length);
    // Done before the character conversion, which leaves these two codes alone because they are
    // plain ASCII.
    for (char& c : lines)
        if (c == char(kReturn)) c = char(kLineFeed);
    return MacRomanToUtf8(lines);
}

// Host text as the system's: 13 10, a lone 10 or 13 each end a line; a
// final end-of-file mark goes, as it does for Windows text.
std::string Utf8ToSystemText(const char* utf8, uint32_t size) {
    // The block may hold a closing zero or none, so the text ends at whichever comes first, the
    // zero or the block's size.
    const std::string system = Utf8ToMacRoman(std::string_view(utf8, strnlen(utf8, size)));
    std::string out;
    out.reserve(system.size());
    for (size_t i = 0; i < system.size(); ++i) {
        // Looks back at the source, not at the output. With 10 10 the output already ends in 13
        // when the second 10 arrives, and testing that would lose an empty line. Example: 65 13 10
        // 10 66 becomes 65 13 13 66.
        if (system[i] == char(kLineFeed) && i > 0 && system[i - 1] == char(kReturn)) continue;
        out += system[i] == char(kLineFeed) ? char(kReturn) : system[i];
    }
    if (!out.empty() && out.back() == char(kEndOfFileMark)) out.pop_back();
    return out;
}

// Makes both forms of the text, each in its own handle, before the clipboard is opened, so that a
// failure to build either one puts nothing there. Until SetClipboardData is called the handles
// belong to this function, and every early return frees them; afterwards they are the clipboard's
// and must not be freed.
int32_t PutText(uint32_t length, const void* data) {
    Handle windows = HandleOf(data, length);
    if (windows == nullptr) return kClipboardNoMemory;
    int32_t status = kLineEndsConverted;
    ConvertLineEnds(0, windows, false, &status);
    if (status != kLineEndsConverted) {
        FreeHandle(windows);
        return kClipboardBusy;
    }
    const uint32_t n = GetHandleSize(windows);
    const bool grown = ResizeHandle(windows, n + 1);   // the closing zero, already 0
    // Made from the original data, not from the converted handle, which by now holds Windows
    // characters and line ends.
    const std::string utf8 = SystemTextToUtf8(static_cast<const uint8_t*>(data), length);
    Handle host = HandleOf(utf8.data(), uint32_t(utf8.size()));
    if (!grown || host == nullptr) {
        FreeHandle(windows);
        FreeHandle(host);
        return kClipboardNoMemory;
    }
    OpenClipboardScope clipboard;
    if (!clipboard.IsOpen()) {
        FreeHandle(windows);
        FreeHandle(host);
        return kClipboardBusy;
    }
    win::SetClipboardData(win::CF_TEXT, windows);
    win::SetClipboardData(win::Utf8TextFormat(), host);
    return kClipboardDone;
}

int32_t PutPrivate(uint32_t length, ClipboardCode code, const void* data) {
    // Without this test the sum below could wrap: a length of 4294967294 plus 4 would ask for a
    // block of 2 bytes.
    if (length > UINT32_MAX - kLengthPrefix) return kClipboardNoMemory;
    Handle block = AllocHandle(length + kLengthPrefix);
    if (block == nullptr) return kClipboardNoMemory;
    auto* bytes = static_cast<uint8_t*>(HandleData(block));
    // The stated length lets GetPrivate check the block when it comes back. Example: 8 bytes of
    // data make a block of 12 that starts with 8 0 0 0.
    Write32(bytes, length);
    if (length > 0) std::memcpy(bytes + kLengthPrefix, data, length);
    OpenClipboardScope clipboard;
    if (!clipboard.IsOpen()) {
        FreeHandle(block);
        return kClipboardBusy;
    }
    win::SetClipboardData(ClipboardFormatOfCode(code), block);
    return kClipboardDone;
}

// Copies the text into the destination and answers its length.
int32_t DeliverText(Handle destination, const void* chars, uint32_t length) {
    // Without a destination the caller is asking just for the length.
    if (destination == nullptr) return int32_t(length);
    if (!ResizeHandle(destination, length)) return kClipboardNoMemory;
    if (length > 0) std::memcpy(HandleData(destination), chars, length);
    return int32_t(length);
}

int32_t GetText(Handle destination) {
    // The UTF-8 form is tried first. Its text is already in the system's form after the
    // conversion, so it can be delivered without ConvertLineEnds.
    if (Handle utf8 = win::GetClipboardData(win::Utf8TextFormat()); utf8 != nullptr) {
        const std::string text = GetHandleSize(utf8) == 0
                                     ? std::string()
                                     : Utf8ToSystemText(static_cast<const char*>(HandleData(utf8)), GetHandleSize(utf8));
        return DeliverText(destination, text.data(), uint32_t(text.size()));
    }
    Handle windows = win::GetClipboardData(win::CF_TEXT);
    if (windows == nullptr) return kClipboardFormatAbsent;
    // The text ends at its zero byte, or at the block's end when another
    // program left none.
    const uint32_t size = GetHandleSize(windows);
    const char* chars = static_cast<const char*>(HandleData(windows));
    const uint32_t length = size == 0 ? 0 : uint32_t(strnlen(chars, size));
    if (destination == nullptr) return int32_t(length);
    // The raw Windows text goes into the destination first and is converted there, since the
    // clipboard's own block must not be changed. The answer is taken from the handle afterwards
    // because the conversion can shorten it.
    if (!ResizeHandle(destination, length)) return kClipboardNoMemory;
    if (length > 0) std::memcpy(HandleData(destination), chars, length);
    int32_t status = kLineEndsConverted;
    ConvertLineEnds(0, destination, true, &status);
    if (status != kLineEndsConverted) {
        // A failed conversion may have moved bytes already, so the half-converted text is dropped
        // and the caller sees an empty one.
        ResizeHandle(destination, 0);
        return 0;
    }
    return int32_t(GetHandleSize(destination));
}

int32_t GetPrivate(Handle destination, ClipboardCode code) {
    Handle block = win::GetClipboardData(ClipboardFormatOfCode(code));
    if (block == nullptr) return kClipboardFormatAbsent;
    const uint32_t size = GetHandleSize(block);
    // Must come before the length is read, as a shorter block has no complete prefix and size -
    // kLengthPrefix would wrap.
    if (size < kLengthPrefix) return kClipboardDamaged;
    const auto* bytes = static_cast<const uint8_t*>(HandleData(block));
    const uint32_t length = Read32(bytes);
    // Data from another program may claim more (or less) than it holds.
    if (length != size - kLengthPrefix) return kClipboardDamaged;
    // The answer is a signed number whose negative values are errors, so a longer length could not
    // be told from one.
    if (length > INT32_MAX) return kClipboardNoMemory;
    return DeliverText(destination, bytes + kLengthPrefix, length);
}

}  // namespace

unsigned ClipboardFormatOfCode(ClipboardCode code) {
    if (code == kClipText) return win::CF_TEXT;
    if (code == kClipPicture) return win::CF_DIB;
    // Every copy of the program builds the same name from the code, so its
    // private data can be exchanged; hex keeps the name apart from any other
    // code whatever the letter case.
    char name[32];
    // Windows ignores letter case in format names, so codes that differ just in case would share a
    // format if their letters were used. As an example of the hex form, RECT has R in the lowest
    // byte and gives 54434552.
    std::snprintf(name, sizeof name, "Lumbra private %08X", unsigned(code));
    return win::RegisterClipboardFormat(name);
}

int32_t ClipboardPut(uint32_t length, ClipboardCode code, const void* data) {
    if (code == kClipText) return PutText(length, data);
    if (code == kClipPicture) {
        // For a picture, data is the handle itself, not a pointer to bytes. On kClipboardBusy it
        // has not been handed over, and the caller still owns it.
        Handle picture = static_cast<Handle>(const_cast<void*>(data));
        OpenClipboardScope clipboard;
        if (!clipboard.IsOpen()) return kClipboardBusy;
        win::SetClipboardData(win::CF_DIB, picture);
        return kClipboardDone;
    }
    return PutPrivate(length, code, data);
}

int32_t ClipboardPutHandle(ClipboardCode code, Handle data) {
    // A picture handle is passed on whole, because the clipboard takes it. Other data is copied
    // out of the locked handle, which stays with the caller.
    if (code == kClipPicture) return ClipboardPut(0, code, data);
    if (data == nullptr) return ClipboardPut(0, code, nullptr);
    const void* bytes = LockHandle(data);
    const int32_t result = ClipboardPut(GetHandleSize(data), code, bytes);
    UnlockHandle(data);
    return result;
}

int32_t ClipboardBeginPut() {
    if (!win::OpenClipboard(win::GetFocus())) return kClipboardBusy;
    const bool emptied = win::EmptyClipboard() != 0;
    win::CloseClipboard();
    return emptied ? kClipboardDone : kClipboardBusy;
}

int32_t ClipboardGet(Handle destination, ClipboardCode code, Handle* picture) {
    // The scope lasts until the function returns, as GetText and GetPrivate read blocks that
    // belong to the clipboard and can be relied on just while it is open.
    OpenClipboardScope clipboard;
    if (!clipboard.IsOpen()) return kClipboardBusy;
    if (code == kClipText) return GetText(destination);
    if (code == kClipPicture) {
        Handle dib = win::GetClipboardData(win::CF_DIB);
        if (dib == nullptr) return kClipboardFormatAbsent;
        // This is the clipboard's own handle, not a copy: the caller must not free it, and must
        // duplicate it to keep it.
        if (picture != nullptr) *picture = dib;
        return kClipboardPictureRead;
    }
    return GetPrivate(destination, code);
}

int32_t ClipboardGetToHandle(Handle destination, ClipboardCode code) {
    return ClipboardGet(destination, code, nullptr);
}

Handle ClipboardGetNewHandle(ClipboardCode code) {
    Handle h = AllocHandle(0);
    if (h == nullptr) return nullptr;
    // Zero is refused along with the negative answers, so an empty format looks the same as an
    // absent one.
    if (ClipboardGet(h, code, nullptr) <= 0) {
        FreeHandle(h);
        return nullptr;
    }
    return h;
}

bool ClipboardHasFormat(ClipboardCode code) {
    // Text counts as present in either form, matching the two that GetText accepts. The clipboard
    // need not be open for this question.
    if (code == kClipText && win::IsClipboardFormatAvailable(win::Utf8TextFormat())) return true;
    return win::IsClipboardFormatAvailable(ClipboardFormatOfCode(code)) != 0;
}

int32_t SaveClipboardForUndo() { return 0; }
void RestoreClipboardForUndo() {}

// Stores the rectangle as top, left, bottom, right in 8 bytes. The picture goes first, and the
// rectangle is put only if that worked. By then the clipboard owns the DIB, so a failure of the
// second put does not give it back to the caller.
int32_t ClipboardPutPicture(Handle packedDib, const PortRect& rect) {
    uint8_t bytes[8];
    Write16(bytes, rect.top);
    Write16(bytes + 2, rect.left);
    Write16(bytes + 4, rect.bottom);
    Write16(bytes + 6, rect.right);
    const int32_t result = ClipboardPut(0, kClipPicture, packedDib);
    if (result != kClipboardDone) return result;
    return ClipboardPut(sizeof bytes, kClipPictureRect, bytes);
}

bool GetPackedDibFormat(Handle packedDib, int32_t* width, int32_t* height, int32_t* bitsPerPixel) {
    if (packedDib == nullptr || GetHandleSize(packedDib) < kDibHeaderSize) return false;
    const auto* header = static_cast<const uint8_t*>(HandleData(packedDib));
    // The header states its own size first; an older, shorter kind of header has its fields at
    // other offsets and is refused. Width, height and depth are read at 4, 8 and 14.
    if (Read32(header) < kDibHeaderSize) return false;
    const auto w = int32_t(Read32(header + 4));
    // A negative height marks a bitmap stored from the top row down, so the size is its absolute
    // value. The lowest 32-bit number has no positive counterpart and becomes the highest one.
    // Width is passed on with its sign, for the caller to check.
    const auto h = int32_t(Read32(header + 8));
    *width = w;
    *height = h < 0 ? (h == INT32_MIN ? INT32_MAX : -h) : h;
    *bitsPerPixel = Read16(header + 14);
    return true;
}

bool ClipboardGetPicture(Handle* packedDib, PortRect* rect) {
    Handle dib = nullptr;
    // These two reads each open and close the clipboard themselves, so they must finish before the
    // scope below opens it; their closing would end that scope's hold on it.
    if (ClipboardGet(nullptr, kClipPicture, &dib) != kClipboardPictureRead) return false;
    Handle bounds = ClipboardGetNewHandle(kClipPictureRect);
    const bool hasRect = bounds != nullptr && GetHandleSize(bounds) == 8;
    PortRect r{};
    if (hasRect) {
        const auto* bytes = static_cast<const uint8_t*>(HandleData(bounds));
        r = PortRect{Read16(bytes), Read16(bytes + 2), Read16(bytes + 4), Read16(bytes + 6)};
    }
    FreeHandle(bounds);
    // The clipboard's handle may go with the next change: take a copy.
    OpenClipboardScope clipboard;
    if (!clipboard.IsOpen()) return false;
    // Fetched again, because the clipboard was closed in between and the handle from the first
    // read may no longer be valid.
    dib = win::GetClipboardData(win::CF_DIB);
    if (!hasRect) {
        int32_t width = 0, height = 0, depth = 0;
        if (!GetPackedDibFormat(dib, &width, &height, &depth) || depth > kMaxPictureDepth) return false;
        // The rectangle has 16-bit sides, so larger bitmaps are refused rather than cut. Example:
        // 64 wide and 32 high gives top 0, left 0, bottom 32, right 64.
        if (width > INT16_MAX || height > INT16_MAX || width < 0) return false;
        r = PortRect{0, 0, int16_t(height), int16_t(width)};
    }
    Handle copy = DuplicateHandle(dib);
    if (copy == nullptr) return false;
    *packedDib = copy;
    *rect = r;
    return true;
}

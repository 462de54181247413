// The font table and the shared font cache.
#include "graphics/fonts.h"

#include <cstdlib>
#include <cstring>

#include "graphics/drawing_port.h"
#include "graphics/handle_slots.h"
#include "graphics/safe_gdi.h"
#include "platform/util/pstring.h"

namespace {

struct PresetFont {
    const char* name;
    uint8_t charSet;
    uint8_t pitchAndFamily;
};
// The order is the numbering: entered into an empty table, "system" becomes 0, "arial" 1 and so
// on. Entry 0 also serves MakeLogFont for numbers outside the table, so moving a row changes what
// a number held elsewhere means.
constexpr PresetFont kPresetFonts[] = {
    {"system", 0, 0x00},       {"arial", 0, 0x22},   {"times new roman", 0, 0x12},
    {"ms serif", 0, 0x12},     {"ms sans serif", 0, 0x22}, {"terminal", 255, 0x31},
    {"courier new", 0, 0x31},  {"symbol", 2, 0x12},  {"wingdings", 2, 0x02},
};

// The table: a handle of entries and their count.
Handle g_table = nullptr;
int16_t g_count = 0;

// A vacated entry has a null font and number -1. AdjustFontUse keeps useCount, and GetCachedFont
// replaces only fonts whose count is 0.
struct CacheEntry {
    int16_t number = -1;
    int16_t size = 0;
    int16_t style = 0;
    int16_t useCount = 0;
    win::HFONT font = nullptr;
};
CacheEntry g_cache[kFontCacheSize];
int16_t g_cacheCount = 0;
int16_t g_roundRobin = 0;

// Fetched anew at each use, because AppendEntry resizes the block and an address taken before that
// may no longer hold.
FontTableEntry* Entries() { return g_table != nullptr ? static_cast<FontTableEntry*>(HandleData(g_table)) : nullptr; }

const unsigned char* EntryName(const FontTableEntry& e) {
    Handle h = SlotAs<Handle>(e.name);
    return h != nullptr ? static_cast<const unsigned char*>(HandleData(h)) : nullptr;
}

// Gives the new entry's number, or 0 when the table cannot grow, so that callers go on with the
// first family. The block grows by one entry per call and the name is cut to 127 characters.
int16_t AppendEntry(uint8_t charSet, uint8_t pitch, const unsigned char* name) {
    const uint32_t size = uint32_t(g_count + 1) * sizeof(FontTableEntry);
    if (g_table == nullptr) g_table = AllocHandle(size);
    else if (!ResizeHandle(g_table, size)) return 0;
    if (g_table == nullptr) return 0;
    unsigned char counted[256];
    const int length = std::min<int>(name != nullptr ? name[0] : 0, kMaxFontNameLength);
    counted[0] = uint8_t(length);
    if (length > 0) std::memcpy(counted + 1, name + 1, size_t(length));
    Handle nameHandle = NewStringHandle(counted);
    Entries()[g_count] = FontTableEntry{charSet, pitch, HandleSlot(nameHandle)};
    return g_count++;
}

void CountedFrom(const char* text, unsigned char* out) {
    const size_t n = std::min<size_t>(std::strlen(text), 255);
    out[0] = uint8_t(n);
    std::memcpy(out + 1, text, n);
}

}  // namespace

void RegisterPresetFonts() {
    if (g_count != 0) return;
    for (const PresetFont& p : kPresetFonts) {
        unsigned char counted[256];
        CountedFrom(p.name, counted);
        AppendEntry(p.charSet, p.pitchAndFamily, counted);
    }
}

void FreeFontTable() {
    for (int16_t i = 0; i < g_count; ++i) {
        Handle name = SlotAs<Handle>(Entries()[i].name);
        // The number goes before the handle: HandleSlot finds numbers by address, so a later
        // handle at the same address would otherwise inherit this one.
        ReleaseHandleSlot(name);
        FreeHandle(name);
    }
    FreeHandle(g_table);
    g_table = nullptr;
    g_count = 0;
}

int16_t FontTableCount() { return g_count; }

// The wanted name is cut to 127 characters just as AppendEntry stores it, so a 200-character name
// finds its own entry on the next call. The first entry with an equal name wins whatever its
// character set and pitch; these matter only when a new entry is made.
int16_t FontNumberByName(const FontTableEntry& entry) {
    const unsigned char* wanted = EntryName(entry);
    unsigned char name[256] = {0};
    if (wanted != nullptr) {
        const int length = std::min<int>(wanted[0], kMaxFontNameLength);
        name[0] = uint8_t(length);
        std::memcpy(name + 1, wanted + 1, size_t(length));
    }
    for (int16_t i = 0; i < g_count; ++i) {
        const unsigned char* have = EntryName(Entries()[i]);
        if (have != nullptr && EqualPStringsByMode(have, name, kCompareIgnoreCase)) return i;
    }
    return AppendEntry(entry.charSet, entry.pitchAndFamily, name);
}

bool GetFontEntry(int16_t number, FontTableEntry* out) {
    if (number < 0 || number >= g_count) return false;
    const FontTableEntry& e = Entries()[number];
    // The copy gets a slot number of its own, which has to be released with ReleaseHandleSlot
    // before the copy is freed, as FontFromLogFont does with its name.
    Handle copy = NewStringHandle(EntryName(e));
    *out = FontTableEntry{e.charSet, e.pitchAndFamily, HandleSlot(copy)};
    return true;
}

void GetFontName(int16_t number, unsigned char* out) {
    out[0] = 0;
    if (number < 0 || number >= g_count) return;
    const unsigned char* name = EntryName(Entries()[number]);
    if (name != nullptr) std::memcpy(out, name, size_t(name[0]) + 1);
}

void MakeLogFont(int16_t number, int16_t size, int16_t style, win::LOGFONT* out) {
    if (number < 0 || number >= g_count) number = 0;
    *out = win::LOGFONT{};
    // A negative height asks GDI for the character height without internal leading; size 12 gives
    // -12.
    out->lfHeight = -size;
    out->lfWeight = (style & 1) ? 700 : 400;
    out->lfItalic = (style & 2) ? 1 : 0;
    out->lfUnderline = (style & 4) ? 1 : 0;
    if (g_count == 0) return;
    const FontTableEntry& e = Entries()[number];
    out->lfCharSet = e.charSet;
    out->lfPitchAndFamily = e.pitchAndFamily;
    const unsigned char* name = EntryName(e);
    const size_t length = name != nullptr ? std::min<size_t>(name[0], sizeof(out->lfFaceName) - 1) : 0;
    if (length > 0) std::memcpy(out->lfFaceName, name + 1, length);
    out->lfFaceName[length] = 0;
}

// Goes back from a platform description to number, size and style: height -12, weight 700 and
// italic give size 12 and style 3. Weights from 600 count as bold. An empty face name gives number
// -1, and an unknown one is added to the table.
void FontFromLogFont(const win::LOGFONT& logFont, int16_t* number, int16_t* size, int16_t* style) {
    if (logFont.lfFaceName[0] == 0) {
        *number = -1;
    } else {
        unsigned char counted[256];
        CountedFrom(logFont.lfFaceName, counted);
        Handle name = NewStringHandle(counted);
        *number = FontNumberByName(FontTableEntry{logFont.lfCharSet, logFont.lfPitchAndFamily, HandleSlot(name)});
        ReleaseHandleSlot(name);
        FreeHandle(name);
    }
    *size = int16_t(std::abs(logFont.lfHeight));
    *style = int16_t((logFont.lfWeight >= 600 ? 1 : 0) | (logFont.lfItalic ? 2 : 0) | (logFont.lfUnderline ? 4 : 0));
}

// ---- The cache -------------------------------------------------------------------

win::HFONT GetCachedFont(uint32_t numberAndStyle, int16_t size) {
    // 0x00030001 is font 1 in style 3, bold italic.
    const int16_t number = int16_t(numberAndStyle & 0xFFFF), style = int16_t(numberAndStyle >> 16);
    for (int i = 0; i < g_cacheCount; ++i) {
        const CacheEntry& e = g_cache[i];
        if (e.font != nullptr && e.number == number && e.style == style && e.size == size) return e.font;
    }
    CacheEntry* slot = nullptr;
    if (g_cacheCount < kFontCacheSize) {
        slot = &g_cache[g_cacheCount++];
    } else {
        for (int tries = 0; tries < kFontCacheSize; ++tries) {
            if (g_cache[g_roundRobin].useCount == 0) {
                slot = &g_cache[g_roundRobin];
                break;
            }
            g_roundRobin = int16_t((g_roundRobin + 1) % kFontCacheSize);
        }
        // Every font is in use: lend the one at the position rather than make a 17th.
        if (slot == nullptr) return g_cache[g_roundRobin].font;
        if (slot->font != nullptr) win::DeleteObject(slot->font);
    }
    // The new font starts with no uses, so a later miss may replace it until AdjustFontUse counts
    // it.
    win::LOGFONT logFont;
    MakeLogFont(number, size, style, &logFont);
    *slot = CacheEntry{number, size, style, 0, SafeCreateFontIndirect(&logFont)};
    return slot->font;
}

// Clearing released after its first match takes off one use at most.
void AdjustFontUse(win::HFONT released, win::HFONT taken) {
    for (int i = 0; i < g_cacheCount; ++i) {
        if (released != nullptr && g_cache[i].font == released && g_cache[i].useCount > 0) {
            --g_cache[i].useCount;
            released = nullptr;
        }
    }
    for (int i = 0; i < g_cacheCount; ++i) {
        if (taken != nullptr && g_cache[i].font == taken) {
            ++g_cache[i].useCount;
            break;
        }
    }
}

void ReleaseCachedFonts(bool onlyUnused) {
    for (int i = 0; i < g_cacheCount; ++i) {
        CacheEntry& e = g_cache[i];
        if (onlyUnused && e.useCount != 0) continue;
        if (e.font != nullptr) win::DeleteObject(e.font);
        // Entries are emptied in place. If 0 to 4 are filled and only 2 is in use, then 0, 1, 3
        // and 4 are cleared and the loop below trims the count from 5 to 3.
        e = CacheEntry{};
    }
    if (!onlyUnused) {
        g_cacheCount = 0;
        g_roundRobin = 0;
        return;
    }
    while (g_cacheCount > 0 && g_cache[g_cacheCount - 1].font == nullptr) --g_cacheCount;
    if (g_roundRobin >= kFontCacheSize) g_roundRobin = 0;
}

void ReleaseUnusedFonts() { ReleaseCachedFonts(true); }

int FontCacheCount() { return g_cacheCount; }

int FontUseCount(win::HFONT font) {
    for (int i = 0; i < g_cacheCount; ++i)
        if (g_cache[i].font == font) return g_cache[i].useCount;
    return -1;
}

void RealizePortFont() {
    GraphicsPort* port = CurrentPort();
    if (port == nullptr || !port->fontChanged) return;
    port->fontChanged = false;
    if (port->font != nullptr && port->fontKeyValid && port->fontKeyNumber == port->textFont &&
        port->fontKeySize == port->textSize && port->fontKeyFace == port->textFace)
        return;
    port->fontKeyValid = true;
    port->fontKeyNumber = port->textFont;
    port->fontKeySize = port->textSize;
    port->fontKeyFace = port->textFace;
    // The casts to 16 bits keep a negative font number from spreading its sign into the style
    // half. The port's old font is still counted here, so the cache does not delete it while the
    // DC has it selected; AdjustFontUse moves the use afterwards.
    win::HFONT font = GetCachedFont(uint32_t(uint16_t(port->textFont)) | uint32_t(uint16_t(port->textFace)) << 16,
                                    port->textSize);
    AdjustFontUse(port->font, font);
    port->font = font;
    if (port->dc != nullptr && font != nullptr) win::SelectObject(port->dc, font);
}

void GetFontOverhang(int16_t* out) {
    out[0] = 0;
    GraphicsPort* port = CurrentPort();
    if (port == nullptr || port->dc == nullptr) return;
    // Realised first, so that the metrics are those of the port's present font and not of the one
    // selected before.
    RealizePortFont();
    win::TEXTMETRIC metrics{};
    if (win::GetTextMetrics(port->dc, &metrics)) out[0] = int16_t(metrics.tmOverhang);
}

// Fonts by number: the program's font table (nine preset families, growing
// as stacks and dialogs name more) and the cache of at most 16 platform fonts
// that every port shares, keyed by font number, size and style.
#pragma once
#include <cstdint>

#include "platform/gfx/font.h"
#include "platform/util/handles.h"

#pragma pack(push, 2)
// One family of the table; its index is the font number.
struct FontTableEntry {
    uint8_t charSet;
    uint8_t pitchAndFamily;
    uint32_t name;   // handle slot (graphics/handle_slots.h) of a counted-string handle
};
#pragma pack(pop)
static_assert(sizeof(FontTableEntry) == 6);
static_assert(offsetof(FontTableEntry, name) == 2);

inline constexpr int kFontCacheSize = 16;
inline constexpr int kMaxFontNameLength = 127;

// Enters the nine preset families (numbers 0 to 8) into an empty table.
void RegisterPresetFonts();
// Frees every name and the table.
void FreeFontTable();
int16_t FontTableCount();

// The number of the family named in the entry; a new entry is appended when
// no name matches. The entry's name handle stays the caller's.
int16_t FontNumberByName(const FontTableEntry& entry);
// The entry with a new copy of the name handle (the caller frees it); false
// for a number outside the table.
bool GetFontEntry(int16_t number, FontTableEntry* out);
// 256 bytes: the counted name (empty outside the table).
void GetFontName(int16_t number, unsigned char* out);

void MakeLogFont(int16_t number, int16_t size, int16_t style, win::LOGFONT* out);
void FontFromLogFont(const win::LOGFONT& logFont, int16_t* number, int16_t* size, int16_t* style);

// The cache.
win::HFONT GetCachedFont(uint32_t numberAndStyle, int16_t size);
// One use moves from `released` to `taken` (either may be null).
void AdjustFontUse(win::HFONT released, win::HFONT taken);
// onlyUnused false (shutdown): every cached font goes. True: only fonts no
// port has selected.
void ReleaseCachedFonts(bool onlyUnused);
void ReleaseUnusedFonts();
int FontCacheCount();
int FontUseCount(win::HFONT font);

// Installs the font table and the drawing colour mode as the documents'
// graphics entries (objects/document_graphics.h, which also holds the stored
// font descriptions built on them).
void InstallDocumentGraphics();
void RemoveDocumentGraphics();

// Selects the current port's font when its number, size or face changed.
void RealizePortFont();
// The overhang of the current port's realised font into out[0].
void GetFontOverhang(int16_t* out);

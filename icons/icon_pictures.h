// The icon library's data: the pictures of its icons and cursors and its two
// name tables, kept as text (icon_pictures.cpp, cursor_pictures.cpp,
// icon_names.cpp).
#pragma once
#include <cstdint>

struct MonoIconPicture {
    uint16_t id;
    uint32_t rows[32];   // most significant bit leftmost, set for black
};
struct ColorIconPicture {
    uint16_t id;
    const char* rows[32];   // a hexadecimal digit a pixel: an index of the sixteen standard colours
};
struct LibraryCursorPicture {
    uint16_t id;
    const char* rows[32];   // '.' transparent, 'X' black, 'o' white
};
struct IconNameEntry {
    uint16_t id;
    const char* name;   // empty: the entry has no name
};

extern const MonoIconPicture* const kMonoIconPictures;
extern const int kMonoIconPictureCount;
extern const ColorIconPicture* const kColorIconPictures;
extern const int kColorIconPictureCount;
extern const LibraryCursorPicture* const kLibraryCursorPictures;
extern const int kLibraryCursorPictureCount;
extern const IconNameEntry* const kIconNameTable;
extern const int kIconNameTableCount;
extern const IconNameEntry* const kCursorNameTable;
extern const int kCursorNameTableCount;

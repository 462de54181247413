// The program's own pictures, kept as text (resources/cursor_images.cpp,
// brush_images.cpp, system_icons.cpp) and turned into module resources at
// start-up: cursors, brush bitmaps, brush cursors and the system icons.
#pragma once
#include <cstdint>

// Letters of the pictures: '.' transparent (a brush: not painted), 'X'
// black, 'o' white, 'i' inverted. Rows may be shorter than the picture;
// missing pixels are '.'.
struct CursorPicture {
    uint16_t id;
    int16_t hotX;
    int16_t hotY;
    const char* rows[32];
};
struct BrushPicture {
    uint16_t id;
    const char* rows[16];
};
struct IconPicture {
    uint16_t id;
    const char* rows[32];
};

extern const CursorPicture* const kCursorPictures;
extern const int kCursorPictureCount;
extern const BrushPicture* const kBrushPictures;
extern const int kBrushPictureCount;
extern const IconPicture* const kSystemIconPictures;
extern const int kSystemIconPictureCount;

// Adds every picture to the program's resource module in the kinds of
// graphics/cursors.h.
void RegisterGraphicsResources();

// The program's own pictures, kept as text (resources/cursor_images.cpp,
// brush_images.cpp, system_icons.cpp) and turned into module resources at
// start-up: cursors, brush bitmaps, brush cursors and the system icons.
#pragma once
#include <cstdint>

// Resource kinds of the program's own pictures in a module: cursors (and
// the system icons) as {hot x, hot y, width, height (16 bits each), AND
// rows, XOR rows}, rows of ((width + 15) / 16) × 2 bytes, most significant
// bit leftmost; bitmaps as {width, height, mono rows padded to 16 bits, 1
// white}.
inline constexpr uint16_t kProgramCursorKind = 1;
inline constexpr uint16_t kWindowsCursorKind = 10;
inline constexpr uint16_t kBitmapResourceKind = 11;
inline constexpr uint16_t kSystemIconPictureKind = 12;

// Resource ids of the cursors and brushes.
inline constexpr int16_t kBrushResourceOffset = 1976;     // brush n is bitmap and cursor n + 1976
inline constexpr uint16_t kBrowseCursorId = 1000;
inline constexpr uint16_t kIBeamCursorId = 1015;
inline constexpr uint16_t kCrossCursorId = 1016;
inline constexpr uint16_t kPlusCursorId = 1017;
inline constexpr int16_t kDefaultBusyCursorId = 4001;
inline constexpr int kBrushImageBytes = 32;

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

// The fields' scroll bar: each arrow normal, pressed and inactive, and the
// thumb (bitmaps, 16 x 16).
inline constexpr uint16_t kScrollUpArrowPressedId = 501;
inline constexpr uint16_t kScrollUpArrowId = 502;
inline constexpr uint16_t kScrollUpArrowInactiveId = 503;
inline constexpr uint16_t kScrollDownArrowPressedId = 504;
inline constexpr uint16_t kScrollDownArrowId = 505;
inline constexpr uint16_t kScrollDownArrowInactiveId = 506;
inline constexpr uint16_t kScrollLeftArrowPressedId = 507;
inline constexpr uint16_t kScrollLeftArrowId = 508;
inline constexpr uint16_t kScrollLeftArrowInactiveId = 509;
inline constexpr uint16_t kScrollRightArrowPressedId = 510;
inline constexpr uint16_t kScrollRightArrowId = 511;
inline constexpr uint16_t kScrollRightArrowInactiveId = 512;
inline constexpr uint16_t kScrollThumbId = 517;

// Adds every picture to the program's resource module in the kinds above
// (the scroll bar's too).
void RegisterGraphicsResources();
void RegisterScrollBarImages();

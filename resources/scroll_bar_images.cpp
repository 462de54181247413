// The pictures of the fields' own scroll bar: the up arrow in its three
// looks and the thumb, 16 x 16, kept as text ('X' black, '.' white). The
// other arrows are the up arrow turned: down is it upside down, left is it
// mirrored on the diagonal, right is down mirrored on the diagonal. The
// inactive look keeps the box and a dotted outline of the arrow.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/util/resources.h"
#include "resources/graphics_images.h"

namespace {

constexpr int kSide = 16;
using Picture = std::vector<std::string>;

const Picture kUpArrow = {
    "XXXXXXXXXXXXXXXX",
    "X..............X",
    "X......XX......X",
    "X.....X..X.....X",
    "X....X....X....X",
    "X...X......X...X",
    "X..X........X..X",
    "X.XXXX....XXXX.X",
    "X....X....X....X",
    "X....X....X....X",
    "X....X....X....X",
    "X....X....X....X",
    "X....XXXXXX....X",
    "X..............X",
    "X..............X",
    "XXXXXXXXXXXXXXXX",
};

const Picture kUpArrowPressed = {
    "XXXXXXXXXXXXXXXX",
    "X..............X",
    "X......XX......X",
    "X.....XXXX.....X",
    "X....XXXXXX....X",
    "X...XXXXXXXX...X",
    "X..XXXXXXXXXX..X",
    "X.XXXXXXXXXXXX.X",
    "X....XXXXXX....X",
    "X....XXXXXX....X",
    "X....XXXXXX....X",
    "X....XXXXXX....X",
    "X....XXXXXX....X",
    "X..............X",
    "X..............X",
    "XXXXXXXXXXXXXXXX",
};

const Picture kThumb = {
    "XXXXXXXXXXXXXXXX",
    "X..............X",
    "X..............X",
    "X..............X",
    "X..............X",
    "X..............X",
    "X..............X",
    "X..............X",
    "X..............X",
    "X..............X",
    "X..............X",
    "X..............X",
    "X..............X",
    "X..............X",
    "X..............X",
    "XXXXXXXXXXXXXXXX",
};

// Slanted and upright strokes keep every other row, level strokes every
// other column, so that each stroke of the arrow stays dotted.
Picture Inactive(const Picture& p) {
    Picture out = p;
    for (int y = 1; y < kSide - 1; ++y)
        for (int x = 1; x < kSide - 1; ++x) {
            if (p[size_t(y)][size_t(x)] != 'X') continue;
            const bool level = p[size_t(y)][size_t(x - 1)] == 'X' || p[size_t(y)][size_t(x + 1)] == 'X';
            if (level ? x % 2 != 0 : y % 2 != 0) out[size_t(y)][size_t(x)] = '.';
        }
    return out;
}

Picture UpsideDown(const Picture& p) { return Picture(p.rbegin(), p.rend()); }

Picture Diagonal(const Picture& p) {
    Picture out(kSide, std::string(kSide, '.'));
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) out[size_t(x)][size_t(y)] = p[size_t(y)][size_t(x)];
    return out;
}

// {width, height, mono rows of 16 bits, 1 white}.
void AddPicture(uint16_t id, const Picture& p) {
    std::vector<uint8_t> bytes{uint8_t(kSide), 0, uint8_t(kSide), 0};
    for (int y = 0; y < kSide; ++y) {
        uint16_t row = 0xFFFF;
        for (int x = 0; x < kSide; ++x)
            if (p[size_t(y)][size_t(x)] == 'X') row &= uint16_t(~(0x8000 >> x));
        bytes.push_back(uint8_t(row >> 8));
        bytes.push_back(uint8_t(row));
    }
    AddModuleResource(nullptr, kBitmapResourceKind, id, nullptr, bytes.data(), uint32_t(bytes.size()));
}

// Normal, pressed and inactive of one arrow.
void AddArrow(uint16_t normal, uint16_t pressed, uint16_t inactive, Picture (*turn)(const Picture&)) {
    AddPicture(normal, turn(kUpArrow));
    AddPicture(pressed, turn(kUpArrowPressed));
    AddPicture(inactive, turn(Inactive(kUpArrow)));
}

Picture Same(const Picture& p) { return p; }
Picture Right(const Picture& p) { return Diagonal(UpsideDown(p)); }

}  // namespace

void RegisterScrollBarImages() {
    AddArrow(kScrollUpArrowId, kScrollUpArrowPressedId, kScrollUpArrowInactiveId, &Same);
    AddArrow(kScrollDownArrowId, kScrollDownArrowPressedId, kScrollDownArrowInactiveId, &UpsideDown);
    AddArrow(kScrollLeftArrowId, kScrollLeftArrowPressedId, kScrollLeftArrowInactiveId, &Diagonal);
    AddArrow(kScrollRightArrowId, kScrollRightArrowPressedId, kScrollRightArrowInactiveId, &Right);
    AddPicture(kScrollThumbId, kThumb);
}

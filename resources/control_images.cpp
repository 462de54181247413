// The pictures of the icon selector's presets and their preset records:
// strips of 24 x 24 images kept as text ('X' black, '.' white), the line
// sizes and polygon shapes drawn from their numbers, and the brush shapes
// taken from the brush pictures (brush_images.cpp), centred in their cells.
// Registered as bitmaps of the program ({width, height, mono rows padded to
// 16 bits, 1 white}) and presets ({u16 count, i16 mode bits, count x {u16
// bitmap id, u16 flags}}).
#include <cmath>
#include <cstdint>
#include <iterator>
#include <vector>

#include "platform/util/resources.h"
#include "resources/dialog_resource_ids.h"
#include "resources/graphics_images.h"

namespace {

// Draws small black-and-white pictures in memory and registers them, together with the lists that
// put them into presets, as resources of the program. RegisterControlImages runs the Add functions
// in turn. The picture ones fill a Strip pixel by pixel from numbers or text rows, and AddBitmap
// turns it into bytes and registers them. AddPresets then refers to the pictures purely by id, so
// the id arithmetic there has to agree with that of the drawing functions. No state is shared
// between the steps beyond the constant tables and id bases.
constexpr int kCell = 24;

struct StripPicture {
    uint16_t id;
    // Sets the width of the Strip, so it has to equal the row length divided by 24: 1 for rows of
    // 24 characters, 2 for rows of 48. Characters past that width would be dropped by Strip::Set.
    int images;   // 24-pixel images side by side
    // All 24 rows must be given, since AddStripPictures reads each one up to its terminating zero
    // without testing for null.
    const char* rows[kCell];
};

// The ids are repeated as plain numbers in AddPresets (2300 as the start of a run, 2351 alone), so
// renumbering a picture means changing both places. 2300 to 2304 must stay consecutive for those
// runs to work.
const StripPicture kStripPictures[] = {
    {2300, 1, {  // the foreground colour: a filled square
         "........................",
         "........................",
         "........................",
         "........................",
         "........................",
         ".....XXXXXXXXXXXXXX.....",
         ".....XXXXXXXXXXXXXX.....",
         ".....XXXXXXXXXXXXXX.....",
         ".....XXXXXXXXXXXXXX.....",
         ".....XXXXXXXXXXXXXX.....",
         ".....XXXXXXXXXXXXXX.....",
         ".....XXXXXXXXXXXXXX.....",
         ".....XXXXXXXXXXXXXX.....",
         ".....XXXXXXXXXXXXXX.....",
         ".....XXXXXXXXXXXXXX.....",
         ".....XXXXXXXXXXXXXX.....",
         ".....XXXXXXXXXXXXXX.....",
         ".....XXXXXXXXXXXXXX.....",
         ".....XXXXXXXXXXXXXX.....",
         "........................",
         "........................",
         "........................",
         "........................",
         "........................",
     }},
    {2301, 1, {  // the background colour: a filled square before a dotted one
         "........................",
         "........................",
         "........................",
         "...XXXXXXXXXXX..........",
         "...XXXXXXXXXXX..........",
         "...XXXXXXXXXXX..........",
         "...XXXXXXXXXXX..........",
         "...XXXXXXXXXXX..........",
         "...XXXXXXXXXXX..........",
         "...XXXXXXXXXXXXXXXXXX...",
         "...XXXXXXXXXXXX.X.X.X...",
         "...XXXXXXXXXXX.X.X.XX...",
         "...XXXXXXXXXXXX.X.X.X...",
         "...XXXXXXXXXXX.X.X.XX...",
         ".........XX.X.X.X.X.X...",
         ".........X.X.X.X.X.XX...",
         ".........XX.X.X.X.X.X...",
         ".........X.X.X.X.X.XX...",
         ".........XX.X.X.X.X.X...",
         ".........X.X.X.X.X.XX...",
         ".........XXXXXXXXXXXX...",
         "........................",
         "........................",
         "........................",
     }},
    {2302, 1, {  // the text colour: the letter A
         "........................",
         "........................",
         "........................",
         "........................",
         "........................",
         "........................",
         "..........XXXX..........",
         ".........XXXXXX.........",
         ".........XX..XX.........",
         "........XX....XX........",
         "........XX....XX........",
         ".......XX......XX.......",
         ".......XXXXXXXXXX.......",
         ".......XXXXXXXXXX.......",
         "......XX........XX......",
         "......XX........XX......",
         "......XX........XX......",
         "......XX........XX......",
         "........................",
         "........................",
         "........................",
         "........................",
         "........................",
         "........................",
     }},
    {2303, 1, {  // the line colour: a thick diagonal line
         "........................",
         "........................",
         "........................",
         "........................",
         "...................X....",
         "..................XX....",
         ".................XX.....",
         "................XX......",
         "...............XX.......",
         "..............XX........",
         ".............XX.........",
         "............XX..........",
         "...........XX...........",
         "..........XX............",
         ".........XX.............",
         "........XX..............",
         ".......XX...............",
         "......XX................",
         ".....XX.................",
         "....XX..................",
         "....X...................",
         "........................",
         "........................",
         "........................",
     }},
    {2304, 1, {  // the pattern: a checkered square
         "........................",
         "........................",
         "........................",
         "........................",
         "....XXXXXXXXXXXXXXXX....",
         "....XX..XX..XX..XX.X....",
         "....X.XX..XX..XX..XX....",
         "....X.XX..XX..XX..XX....",
         "....XX..XX..XX..XX.X....",
         "....XX..XX..XX..XX.X....",
         "....X.XX..XX..XX..XX....",
         "....X.XX..XX..XX..XX....",
         "....XX..XX..XX..XX.X....",
         "....XX..XX..XX..XX.X....",
         "....X.XX..XX..XX..XX....",
         "....X.XX..XX..XX..XX....",
         "....XX..XX..XX..XX.X....",
         "....XX..XX..XX..XX.X....",
         "....X.XX..XX..XX..XX....",
         "....XXXXXXXXXXXXXXXX....",
         "........................",
         "........................",
         "........................",
         "........................",
     }},
    {2351, 2, {  // the colour mode: 16 colours, then (the alternate look) 256
         "................................................",
         ".XXXXXXXXXXXXXXXXXXXXX..........................",
         ".X....X....X....X....X..........................",
         ".X....X....X....X....X.....XXXXXXXXXXXXXXXXX....",
         ".X....X....X....X....X.....X.X.X.X.X.X.X.X.X....",
         ".X....X....X....X....X.....XXXXXXXXXXXXXXXXX....",
         ".XXXXXXXXXXXXXXXXXXXXX.....X.X.X.X.X.X.X.X.X....",
         ".X....X....X....X....X.....XXXXXXXXXXXXXXXXX....",
         ".X....X....X....X....X.....X.X.X.X.X.X.X.X.X....",
         ".X....X....X....X....X.....XXXXXXXXXXXXXXXXX....",
         ".X....X....X....X....X.....X.X.X.X.X.X.X.X.X....",
         ".XXXXXXXXXXXXXXXXXXXXX.....XXXXXXXXXXXXXXXXX....",
         ".X....X....X....X....X.....X.X.X.X.X.X.X.X.X....",
         ".X....X....X....X....X.....XXXXXXXXXXXXXXXXX....",
         ".X....X....X....X....X.....X.X.X.X.X.X.X.X.X....",
         ".X....X....X....X....X.....XXXXXXXXXXXXXXXXX....",
         ".XXXXXXXXXXXXXXXXXXXXX.....X.X.X.X.X.X.X.X.X....",
         ".X....X....X....X....X.....XXXXXXXXXXXXXXXXX....",
         ".X....X....X....X....X.....X.X.X.X.X.X.X.X.X....",
         ".X....X....X....X....X.....XXXXXXXXXXXXXXXXX....",
         ".X....X....X....X....X..........................",
         ".XXXXXXXXXXXXXXXXXXXXX..........................",
         "................................................",
         "................................................",
     }},
};

// A strip being drawn, one bit a pixel, set for black.
class Strip {
public:
    // Starts all white; the width is always a whole number of cells, and pixels are stored row
    // after row.
    explicit Strip(int images) : width_(images * kCell), pixels_(size_t(width_) * kCell, false) {}
    void Set(int x, int y) {
        // Points outside the strip are ignored. Without the x test, x = 24 in a one-image strip
        // would land on the first pixel of the next row.
        if (x >= 0 && y >= 0 && x < width_ && y < kCell) pixels_[size_t(y) * size_t(width_) + size_t(x)] = true;
    }
    // Integer line stepping with both ends included; equal ends give a single pixel. dy is held
    // negative, so error balances the two directions in one sum. From (0, 0) to (2, 1), dx = 2, dy
    // = -1 and error starts at 1, which sets (0, 0), (1, 1) and (2, 1).
    void Line(int x0, int y0, int x1, int y1) {
        const int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0), sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
        int error = dx + dy;
        for (;;) {
            Set(x0, y0);
            if (x0 == x1 && y0 == y1) return;
            // Taken once before either step, because both tests must judge the same old error;
            // when both pass, the line moves diagonally.
            const int e2 = 2 * error;
            if (e2 >= dy) error += dy, x0 += sx;
            if (e2 <= dx) error += dx, y0 += sy;
        }
    }
    // {width, height, rows of 16-bit words, 1 white}.
    std::vector<uint8_t> Bytes() const {
        // Width and height go out low byte first; a 48-pixel strip starts with the bytes 48, 0,
        // 24, 0.
        std::vector<uint8_t> bytes{uint8_t(width_), uint8_t(width_ >> 8), uint8_t(kCell), 0};
        // Rounds each row up to whole 16-bit words: 24 pixels take 4 bytes and 48 take 6, so a
        // one-image strip comes to 4 + 24 * 4 = 100 bytes.
        const int rowBytes = (width_ + 15) / 16 * 2;
        for (int y = 0; y < kCell; ++y)
            for (int b = 0; b < rowBytes; ++b) {
                // Begins white and has bits cleared for black pixels, so the padding beyond the
                // width stays white.
                uint8_t byte = 0xFF;
                for (int bit = 0; bit < 8; ++bit) {
                    const int x = b * 8 + bit;
                    // The leftmost pixel is the highest bit: x = 9 is bit 1 of byte 1, mask 0x40.
                    // The width test comes first so that padding positions never index pixels_.
                    if (x < width_ && pixels_[size_t(y) * size_t(width_) + size_t(x)]) byte &= uint8_t(~(0x80 >> bit));
                }
                bytes.push_back(byte);
            }
        return bytes;
    }

private:
    int width_;
    std::vector<bool> pixels_;
};

void AddBitmap(uint16_t id, const Strip& strip) {
    const std::vector<uint8_t> bytes = strip.Bytes();
    AddModuleResource(nullptr, kBitmapResourceKind, id, nullptr, bytes.data(), uint32_t(bytes.size()));
}

// Line size n (1 to 6): a bar n pixels high across the cell.
constexpr uint16_t kLineSizeFirstId = 2070;
// A polygon of n sides (3 to 8) is bitmap 2047 + n: a regular outline.
constexpr uint16_t kPolygonBaseId = 2047;
// Used both to draw the bitmaps and to list them in the preset, which keeps the two in step. There
// is no 7, so id 2054 is not made here.
constexpr int kPolygonSides[] = {3, 4, 5, 6, 8};
// Brush n (1 to 32) is bitmap 2099 + n, made from brush picture 2000 + n.
constexpr uint16_t kBrushShapeBaseId = 2099;
constexpr uint16_t kBrushPictureBaseId = 2000;

void AddLineSizes() {
    for (int n = 1; n <= 6; ++n) {
        Strip strip(1);
        // Centres the bar; an odd n leaves one more white row below than above. n = 5 gives top 9
        // and rows 9 to 13, n = 6 gives rows 9 to 14.
        const int top = (kCell - n) / 2;
        for (int y = top; y < top + n; ++y)
            for (int x = 3; x <= 20; ++x) strip.Set(x, y);
        AddBitmap(uint16_t(kLineSizeFirstId + n - 1), strip);
    }
}

void AddPolygons() {
    for (int sides : kPolygonSides) {
        Strip strip(1);
        const double pi = 3.14159265358979323846;
        // Corner 0 points straight up and, as y grows downward, higher k goes clockwise. With 4
        // sides, k = 1 has angle 0 and gives (21, 12). The radius of 9.5 keeps every corner inside
        // the cell.
        auto corner = [&](int k, int* x, int* y) {
            const double angle = -pi / 2 + 2 * pi * k / sides;
            *x = int(std::lround(11.5 + 9.5 * std::cos(angle)));
            *y = int(std::lround(12.0 + 9.5 * std::sin(angle)));
        };
        for (int k = 0; k < sides; ++k) {
            int x0, y0, x1, y1;
            corner(k, &x0, &y0);
            // For the last side k + 1 equals sides, a full turn past corner 0, which brings the
            // outline round to the top again.
            corner(k + 1, &x1, &y1);
            strip.Line(x0, y0, x1, y1);
        }
        AddBitmap(uint16_t(kPolygonBaseId + sides), strip);
    }
}

void AddBrushShapes() {
    for (int i = 0; i < kBrushPictureCount; ++i) {
        const BrushPicture& brush = kBrushPictures[i];
        Strip strip(1);
        // The 16 x 16 picture is moved by (24 - 16) / 2 = 4 each way to sit in the middle of the
        // cell. A null row is left white, and a short row ends at its terminating zero.
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16 && brush.rows[y] && brush.rows[y][x]; ++x)
                if (brush.rows[y][x] == 'X') strip.Set(x + 4, y + 4);
        // Keyed on the brush's own id rather than its place in the table: brush picture 2001
        // becomes bitmap 2100 wherever it stands.
        AddBitmap(uint16_t(kBrushShapeBaseId + (brush.id - kBrushPictureBaseId)), strip);
    }
}

void AddStripPictures() {
    for (const StripPicture& picture : kStripPictures) {
        Strip strip(picture.images);
        for (int y = 0; y < kCell; ++y)
            for (int x = 0; picture.rows[y][x] != 0; ++x)
                if (picture.rows[y][x] == 'X') strip.Set(x, y);
        AddBitmap(picture.id, strip);
    }
}

// The presets. Mode bits: 0x100 push, 0x200 select, 0x300 toggle.
struct PresetItem {
    uint16_t bitmap;
    uint16_t flags;
};
// Writes each 16-bit value low byte first, 4 bytes of header and 4 per item, in the order given.
// The colour-mode preset, one item with bitmap 2351 (0x092F) and flags 4, becomes 01 00 00 03 2F
// 09 04 00.
void AddPreset(uint16_t id, uint16_t modeBits, const std::vector<PresetItem>& items) {
    std::vector<uint8_t> bytes{uint8_t(items.size()), uint8_t(items.size() >> 8), uint8_t(modeBits), uint8_t(modeBits >> 8)};
    for (const PresetItem& item : items) {
        bytes.insert(bytes.end(), {uint8_t(item.bitmap), uint8_t(item.bitmap >> 8), uint8_t(item.flags),
                                   uint8_t(item.flags >> 8)});
    }
    AddModuleResource(nullptr, kIconSelectPresetKind, id, nullptr, bytes.data(), uint32_t(bytes.size()));
}

// Builds items for count consecutive bitmap ids starting at first, all with the same flags; a
// count of zero gives an empty list.
std::vector<PresetItem> Run(uint16_t first, int count, uint16_t flags = 0) {
    std::vector<PresetItem> items;
    for (int i = 0; i < count; ++i) items.push_back({uint16_t(first + i), flags});
    return items;
}

void AddPresets() {
    AddPreset(kPresetLineSizes, 0x200, Run(kLineSizeFirstId, 6));
    // Lists bitmaps 2100 to 2131 whatever kBrushPictureCount is, so the brush table has to supply
    // ids 2001 to 2032 for each item to have its picture.
    AddPreset(kPresetBrushShapes, 0x200, Run(uint16_t(kBrushShapeBaseId + 1), 32));
    std::vector<PresetItem> polygons;
    for (int sides : kPolygonSides) polygons.push_back({uint16_t(kPolygonBaseId + sides), 0});
    AddPreset(kPresetPolygonShapes, 0x200, polygons);
    // The colour slots without the pattern, as a bar of push buttons.
    AddPreset(kPresetColorButtons, 0x100, Run(2300, 4));
    // One longer than the run above, which adds the pattern, 2304.
    AddPreset(kPresetColorSlots, 0x200, Run(2300, 5));
    // A single item covers both looks, since bitmap 2351 is one strip two images wide.
    AddPreset(kPresetColorMode, 0x300, {{2351, 4}});
}

}  // namespace

// The presets store bare ids and nothing here checks them against the bitmaps, so a new preset
// item needs its bitmap added in one of the other steps.
void RegisterControlImages() {
    AddLineSizes();
    AddPolygons();
    AddBrushShapes();
    AddStripPictures();
    AddPresets();
}

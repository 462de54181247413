/*
 * Translates text between the two character sets through 256-entry tables, one byte in and one
 * byte out, and converts line ends along with it. The tables are derived at compile time from
 * kExactUpper, with the near pair laid over it as short lists of changes. The NearPair switch
 * picks the pair in use, and OutMap and BackMap read it anew for each call, so a change takes
 * effect at the next translation. ConvertLineEnds rewrites the handle's line ends first and then
 * passes it to the same table translation.
 */
#include "services/char_translation.h"

#include <cstring>
#include <limits>
#include <utility>

namespace {

// The Windows code of every system code from 128 up; codes below 128 are
// the same in both sets.
constexpr uint8_t kExactUpper[128] = {
    196, 197, 199, 201, 209, 214, 220, 225, 224, 226, 228, 227, 229, 231, 233, 232,   // 128
    234, 235, 237, 236, 238, 239, 241, 243, 242, 244, 246, 245, 250, 249, 251, 252,   // 144
    134, 176, 162, 163, 167, 149, 182, 223, 174, 169, 153, 180, 168, 189, 198, 216,   // 160
    128, 177, 178, 179, 165, 181, 240, 129, 138, 142, 143, 170, 186, 150, 230, 248,   // 176
    191, 161, 172, 185, 131, 188, 208, 171, 187, 133, 160, 192, 195, 213, 140, 156,   // 192
    173, 151, 147, 148, 145, 146, 247, 215, 255, 159, 141, 164, 139, 155, 144, 221,   // 208
    135, 183, 130, 132, 137, 194, 202, 193, 203, 200, 205, 206, 207, 204, 211, 212,   // 224
    190, 210, 218, 219, 217, 166, 136, 152, 175, 154, 222, 253, 184, 157, 158, 254,   // 240
};

// Where pair 2 differs from pair 1: {code, its other image}.
constexpr std::pair<uint8_t, uint8_t> kNearOut[] = {
    {160, 166}, {165, 183}, {170, 185}, {184, 130}, {185, 131}, {186, 132}, {189, 133}, {195, 134},
    {196, 135}, {197, 136}, {201, 137}, {206, 222}, {207, 254}, {209, 138}, {210, 188}, {211, 190},
    {212, 221}, {213, 253}, {214, 139}, {217, 140}, {220, 142}, {221, 143}, {223, 145}, {224, 146},
    {225, 147}, {226, 148}, {227, 149}, {228, 150}, {240, 151}, {245, 152}, {246, 153}, {247, 247},
    {250, 155}, {251, 156}, {255, 159},
};
// Listed by hand rather than derived from kNearOut, because the two are not quite inverses. Code
// 165 goes out as 183, which comes back here as 227; code 227 goes out as 149, which has no entry
// here and so keeps its exact image, 165.
constexpr std::pair<uint8_t, uint8_t> kNearBack[] = {
    {130, 184}, {131, 185}, {132, 186}, {133, 189}, {134, 195}, {135, 196}, {136, 197}, {137, 201},
    {138, 209}, {139, 214}, {140, 217}, {142, 220}, {143, 221}, {145, 223}, {146, 224}, {147, 225},
    {148, 226}, {150, 228}, {151, 240}, {152, 245}, {153, 246}, {155, 250}, {156, 251}, {159, 255},
    {166, 160}, {183, 227}, {185, 170}, {188, 210}, {190, 211}, {221, 212}, {222, 206}, {247, 247},
    {253, 213}, {254, 207},
};

constexpr CharMap MakeExactOut() {
    CharMap map{};
    for (int c = 0; c < 128; ++c) map[c] = uint8_t(c);
    for (int c = 128; c < 256; ++c) map[c] = kExactUpper[c - 128];
    return map;
}

// Gives a true inverse only for a one-to-one map. If two codes shared an image, the later code
// would win and some other entry would stay 0. Example: 128 goes out as 196, so entry 196 becomes
// 128.
constexpr CharMap Invert(const CharMap& map) {
    CharMap inverse{};
    for (int c = 0; c < 256; ++c) inverse[map[c]] = uint8_t(c);
    return inverse;
}

// The map comes by value, so the caller's table stays as it was. Example: 160 is 134 in the exact
// table and becomes 166 in the near one.
template <size_t N>
constexpr CharMap WithChanges(CharMap map, const std::pair<uint8_t, uint8_t> (&changes)[N]) {
    for (const auto& [code, image] : changes) map[code] = image;
    return map;
}

// One switch for both directions. Text must come back under the pair it went out with: 160 leaves
// as 166 under the near pair, but the exact table turns 166 into 245.
bool NearPair = true;

const CharMap& OutMap() { return NearPair ? kToWindowsNear : kToWindowsExact; }
const CharMap& BackMap() { return NearPair ? kFromWindowsNear : kFromWindowsExact; }

// Each byte is read before its place is written, so source and destination may be the same block.
// A destination that starts inside the source would read bytes already translated.
void Translate(const CharMap& map, const void* source, void* destination, uint32_t count) {
    const auto* from = static_cast<const uint8_t*>(source);
    auto* to = static_cast<uint8_t*>(destination);
    for (uint32_t i = 0; i < count; ++i) to[i] = map[from[i]];
}

// The whole handle is translated, a closing zero included. That does no harm, as codes below 128
// map to themselves in all four tables.
void TranslateHandle(const CharMap& map, Handle text) {
    if (text == nullptr) return;
    void* bytes = HandleData(text);
    Translate(map, bytes, bytes, GetHandleSize(text));
}

constexpr uint8_t kReturn = 13;
constexpr uint8_t kLineFeed = 10;
constexpr uint8_t kEndOfFileMark = 26;

// Counts the returns first, grows the handle once and then fills it from the back, so that no byte
// is overwritten before it is read. Example: 65 13 66 grows from 3 to 4 bytes and becomes 65 13 10
// 66.
int32_t LineEndsToWindows(Handle text) {
    const uint32_t n = GetHandleSize(text);
    if (n == 0) return kLineEndsConverted;
    const auto* bytes = static_cast<const uint8_t*>(HandleData(text));
    uint32_t returns = 0;
    for (uint32_t i = 0; i < n; ++i) returns += bytes[i] == kReturn;
    // A text of more than 2^32 bytes cannot be held; say so rather than wrap.
    if (returns > std::numeric_limits<uint32_t>::max() - n) return kLineEndsNoMemory;
    if (!ResizeHandle(text, n + returns)) return kLineEndsNoMemory;
    // Resizing may move the block, so the pointer is fetched again.
    auto* chars = static_cast<uint8_t*>(HandleData(text));
    uint32_t to = n + returns;
    for (uint32_t from = n; from-- > 0;) {
        // The line feed is stored first because the filling runs backwards; it ends up after the
        // return. The gap between the two indexes equals the returns still ahead, so it closes to
        // nothing at the front.
        if (chars[from] == kReturn) chars[--to] = kLineFeed;
        chars[--to] = chars[from];
    }
    HandleTextToWindows(text);
    return kLineEndsConverted;
}

int32_t LineEndsFromWindows(Handle text) {
    const uint32_t n = GetHandleSize(text);
    auto* chars = static_cast<uint8_t*>(HandleData(text));
    uint32_t to = 0;
    for (uint32_t from = 0; from < n; ++from) {
        // Bytes move down within the same block, but the write index does not pass the read index,
        // so chars[from - 1] still holds the source byte. A line feed without a return before it
        // stays, and 13 10 10 becomes 13 10, which undoes the outward conversion.
        if (chars[from] == kLineFeed && from > 0 && chars[from - 1] == kReturn) continue;
        chars[to++] = chars[from];
    }
    if (to > 0 && chars[to - 1] == kEndOfFileMark) --to;
    // Shrinking keeps the contents; should it fail, the handle stays as long
    // as before and the length would be wrong, so the text is cut explicitly.
    if (to != n && !ResizeHandle(text, to)) return kLineEndsNoMemory;
    HandleTextFromWindows(text);
    return kLineEndsConverted;
}

}  // namespace

// All four initialisers are constant expressions, so the tables are filled before any code runs
// and can be used during start-up.
const CharMap kToWindowsExact = MakeExactOut();
const CharMap kFromWindowsExact = Invert(MakeExactOut());
const CharMap kToWindowsNear = WithChanges(MakeExactOut(), kNearOut);
const CharMap kFromWindowsNear = WithChanges(Invert(MakeExactOut()), kNearBack);

void SetCharMapVariant(bool nearPair) { NearPair = nearPair; }
bool GetCharMapVariant() { return NearPair; }

uint8_t CharToWindows(uint8_t c) { return OutMap()[c]; }
uint8_t CharFromWindows(uint8_t c) { return BackMap()[c]; }

void TextToWindows(const void* source, void* destination, uint32_t count) {
    Translate(OutMap(), source, destination, count);
}
void TextFromWindows(const void* source, void* destination, uint32_t count) {
    Translate(BackMap(), source, destination, count);
}

void HandleTextToWindows(Handle text) { TranslateHandle(OutMap(), text); }
void HandleTextFromWindows(Handle text) { TranslateHandle(BackMap(), text); }

// A null text counts as converted, and status may be null when the caller does not need the
// answer.
Handle ConvertLineEnds(int32_t query, Handle text, bool fromWindows, int32_t* status) {
    int32_t answer = kLineEndsConverted;
    if (query != 0)
        answer = kLineEndsQueried;
    else if (text != nullptr)
        answer = fromWindows ? LineEndsFromWindows(text) : LineEndsToWindows(text);
    if (status != nullptr) *status = answer;
    return text;
}

/*
 * Holds the word tables for text styles, colours and effect colour modes, and turns stored numbers
 * back into words. The readers search the same style and colour tables that the writers walk, so a
 * new entry serves both directions. Table order matters: it sets the order of words in a written
 * style list and decides which of several names for one colour is answered.
 */
#include "script/option_words.h"

#include <cstring>
#include <string>

#include "platform/util/pstring.h"

namespace {

const OptionWord kTextStyles[] = {
    {"plain", 0},    {"bold", 1},     {"italic", 2},   {"underline", 4}, {"outline", 8},
    {"shadow", 16},  {"condense", 32}, {"extend", 64}, {"group", 128},
};

const OptionWord kColorNames[] = {
    {"black", 255},     {"white", 0},       {"red", 35},      {"green", 229},  {"blue", 210},
    {"cyan", 180},      {"magenta", 30},    {"yellow", 5},    {"lime", 185},   {"navy", 239},
    {"olive", 89},      {"maroon", 219},    {"lightgray", 247}, {"lightgrey", 247}, {"gray", 249},
    {"grey", 249},      {"teal", 194},      {"purple", 104},  {"aqua", 180},   {"fuschia", 30},
    {"silver", 247},
};

// Indexed by EffectColorMode, so the order must follow that enum: kEffectGray is 2 and gives
// "gray".
const char* const kEffectColorNames[] = {"blackwhite", "256", "gray", "16"};

}  // namespace

const OptionWord* TextStyleTable(uint32_t* count) {
    *count = uint32_t(std::size(kTextStyles));
    return kTextStyles;
}

const OptionWord* ColorNameTable(uint32_t* count) {
    *count = uint32_t(std::size(kColorNames));
    return kColorNames;
}

void FormatTextStyle(int32_t style, unsigned char* counted) {
    if (style == 0) {
        BytesToPString("plain", 5, counted);
        return;
    }
    std::string text;
    for (const OptionWord& w : kTextStyles) {
        // "plain" has no bit and is written only for 0, above. Style 5 becomes "bold,underline".
        if (w.value == 0 || (style & w.value) == 0) continue;
        if (!text.empty()) text += ',';
        text += w.word;
    }
    BytesToPString(text.data(), uint32_t(text.size()), counted);
}

bool GetColorName(uint32_t color, unsigned char* counted) {
    counted[0] = 0;
    // A palette entry, or a bare index as the colour getters answer it.
    if (color > 0xFF && (color & 0xFFFFFF00u) != kPaletteEntryFlag) return false;
    uint32_t index = color & 0xFF;
    // The first name with the index wins: 180 is answered as "cyan", not "aqua".
    for (const OptionWord& w : kColorNames) {
        if (uint32_t(w.value) == index) {
            BytesToPString(w.word, uint32_t(std::strlen(w.word)), counted);
            return true;
        }
    }
    return false;
}

const char* GetEffectColorsName(int16_t mode) {
    if (mode < 0 || mode >= int16_t(std::size(kEffectColorNames))) return "";
    return kEffectColorNames[mode];
}

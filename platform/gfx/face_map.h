// The face map: which host font stands in for each face name the program asks
// for, and where its files are.
//
// The old face names map to free families with the same metrics: the dialog
// faces ("MS Sans Serif", "System", "Small Fonts") to the bitmap strikes of the
// fonts-wine package, with an outline face for the sizes no strike has; the
// common outline faces to the Liberation families; everything else to the
// nearest fonts-wine or DejaVu face. The whole map is the one table in
// face_map.cpp; files are found through fontconfig.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace win {

// What a row of the face map answers for.
enum class FaceKey : uint8_t {
    Name,           // the face name in `name`
    SymbolCharSet,  // an unknown name in SYMBOL_CHARSET
    OemCharSet,     // an unknown name in OEM_CHARSET
    FixedPitch,     // an unknown name, FIXED_PITCH and no family
    Family,         // an unknown name of the family in `family`
};

// One row of the face map.
struct FaceMapRow {
    FaceKey key;
    const char* name;           // face name as the program spells it (compared without case)
    uint8_t family;             // FF_* for FaceKey::Family rows
    const char* reportedName;   // what GetTextFace answers for a font of this row
    const char* bitmapFamily;   // family of bitmap strikes among the fonts-wine faces, or null
    const char* outlineFamily;  // outline family used when no strike fits
    int32_t defaultHeight;      // character height in pixels when the font asks for height 0
};

// The row for a face name. Names outside the table fall back by the character
// set, then by the pitch-and-family byte (FF_ROMAN, FF_SWISS, ...). An empty name
// gives the "System" row.
const FaceMapRow& MapFaceName(std::string_view name, uint8_t charSet, uint8_t pitchAndFamily);

// A font file and face index found by fontconfig.
struct FaceFile {
    std::string path;
    int index = 0;
    std::string family;
    int weight = 400;      // FW_* scale
    bool italic = false;
    bool scalable = false; // has outlines
};

// Every face of a family among the fonts-wine files (bitmap fonts included).
std::vector<FaceFile> ListWineFaces(std::string_view family);

// The face of an outline family nearest to the weight and slant asked for; searched
// among the system fonts, then the fonts-wine files, then by a scan of
// /usr/share/fonts. False when the family is nowhere.
bool FindOutlineFace(std::string_view family, int weight, bool italic, FaceFile* out);

// Last resort when a row's outline family is missing: any regular outline face.
bool FindAnyOutlineFace(FaceFile* out);

// Case-insensitive comparison of ASCII face names.
bool SameFaceName(std::string_view a, std::string_view b);

}  // namespace win

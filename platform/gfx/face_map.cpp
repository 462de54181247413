// The face map table and the fontconfig look-ups behind it.
#include "platform/gfx/face_map.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/gfx/font_constants.h"

namespace win {
namespace {

// Default character heights: the dialog faces default to their 8-point strike
// (the system face to its only one); outline faces to 12 points at 96 dpi.
constexpr int32_t kOutlineDefaultHeight = 16;

// The face map, the one table of substitutes: first the names the program and
// stacks use, then the rows unknown names fall back to.
const FaceMapRow kFaceMap[] = {
    {FaceKey::Name, "MS Sans Serif", 0, "MS Sans Serif", "MS Sans Serif", "Tahoma", 11},
    {FaceKey::Name, "Helv", 0, "MS Sans Serif", "MS Sans Serif", "Tahoma", 11},
    {FaceKey::Name, "System", 0, "System", "System", "Tahoma", 13},
    {FaceKey::Name, "Small Fonts", 0, "Small Fonts", "Small Fonts", "Tahoma", 9},
    {FaceKey::Name, "Arial", 0, "Arial", nullptr, "Liberation Sans", kOutlineDefaultHeight},
    {FaceKey::Name, "Helvetica", 0, "Arial", nullptr, "Liberation Sans", kOutlineDefaultHeight},
    {FaceKey::Name, "Geneva", 0, "Arial", nullptr, "Liberation Sans", kOutlineDefaultHeight},
    {FaceKey::Name, "Times New Roman", 0, "Times New Roman", nullptr, "Liberation Serif", kOutlineDefaultHeight},
    {FaceKey::Name, "Times", 0, "Times New Roman", nullptr, "Liberation Serif", kOutlineDefaultHeight},
    {FaceKey::Name, "Tms Rmn", 0, "Times New Roman", nullptr, "Liberation Serif", kOutlineDefaultHeight},
    {FaceKey::Name, "MS Serif", 0, "Times New Roman", nullptr, "Liberation Serif", kOutlineDefaultHeight},
    {FaceKey::Name, "New York", 0, "Times New Roman", nullptr, "Liberation Serif", kOutlineDefaultHeight},
    {FaceKey::Name, "Courier New", 0, "Courier New", nullptr, "Liberation Mono", kOutlineDefaultHeight},
    {FaceKey::Name, "Courier", 0, "Courier New", nullptr, "Liberation Mono", kOutlineDefaultHeight},
    {FaceKey::Name, "Monaco", 0, "Courier New", nullptr, "Liberation Mono", kOutlineDefaultHeight},
    {FaceKey::Name, "Terminal", 0, "Fixedsys", "Fixedsys", "Liberation Mono", 12},
    {FaceKey::Name, "Fixedsys", 0, "Fixedsys", "Fixedsys", "Liberation Mono", 12},
    {FaceKey::Name, "Chicago", 0, "System", "System", "Tahoma", 13},
    {FaceKey::Name, "Tahoma", 0, "Tahoma", nullptr, "Tahoma", kOutlineDefaultHeight},
    {FaceKey::Name, "Symbol", 0, "Symbol", nullptr, "Symbol", kOutlineDefaultHeight},
    {FaceKey::Name, "Wingdings", 0, "Wingdings", nullptr, "Wingdings", kOutlineDefaultHeight},
    {FaceKey::Name, "Webdings", 0, "Webdings", nullptr, "Webdings", kOutlineDefaultHeight},
    {FaceKey::Name, "Marlett", 0, "Marlett", nullptr, "Marlett", kOutlineDefaultHeight},
    {FaceKey::Name, "DejaVu Sans", 0, "DejaVu Sans", nullptr, "DejaVu Sans", kOutlineDefaultHeight},
    {FaceKey::Name, "DejaVu Serif", 0, "DejaVu Serif", nullptr, "DejaVu Serif", kOutlineDefaultHeight},
    {FaceKey::Name, "DejaVu Sans Mono", 0, "DejaVu Sans Mono", nullptr, "DejaVu Sans Mono", kOutlineDefaultHeight},
    // Unknown names, by character set, then by pitch and family; the
    // FF_DONTCARE row also takes family values beyond FF_DECORATIVE.
    {FaceKey::SymbolCharSet, nullptr, 0, "Symbol", nullptr, "Symbol", kOutlineDefaultHeight},
    {FaceKey::OemCharSet, nullptr, 0, "Fixedsys", "Fixedsys", "Liberation Mono", 12},
    {FaceKey::FixedPitch, nullptr, 0, "Courier New", nullptr, "Liberation Mono", kOutlineDefaultHeight},
    {FaceKey::Family, nullptr, FF_ROMAN, "Times New Roman", nullptr, "Liberation Serif", kOutlineDefaultHeight},
    {FaceKey::Family, nullptr, FF_SWISS, "Arial", nullptr, "Liberation Sans", kOutlineDefaultHeight},
    {FaceKey::Family, nullptr, FF_MODERN, "Courier New", nullptr, "Liberation Mono", kOutlineDefaultHeight},
    {FaceKey::Family, nullptr, FF_SCRIPT, "DejaVu Serif", nullptr, "DejaVu Serif", kOutlineDefaultHeight},
    {FaceKey::Family, nullptr, FF_DECORATIVE, "DejaVu Sans", nullptr, "DejaVu Sans", kOutlineDefaultHeight},
    {FaceKey::Family, nullptr, FF_DONTCARE, "MS Sans Serif", "MS Sans Serif", "Tahoma", 11},
};

// An empty name asks for the system face.
constexpr const char* kEmptyNameFace = "System";

// The fonts-wine package installs its faces outside fontconfig's folders; the
// layer scans that one folder into a configuration of its own, without the
// system rules (which reject bitmap fonts). LUMBRA_WINE_FONTS overrides it.
constexpr const char* kWineFontFolder = "/usr/share/wine/fonts";
// Searched only when the system configuration finds no face of a family.
constexpr const char* kFallbackFontFolder = "/usr/share/fonts";

// Private configurations keep their scan in the user's fontconfig cache.
constexpr const char* kPrivateConfigXml =
    "<?xml version=\"1.0\"?><fontconfig><cachedir prefix=\"xdg\">fontconfig</cachedir></fontconfig>";

// FcConfigCreate starts empty, so look-ups in the result see just the fonts of the given folder.
// The XML goes in first because adding the folder scans it, and the scan uses the cache directory
// named there. The caller owns the result.
FcConfig* MakePrivateConfig(const char* folder) {
    FcConfig* config = FcConfigCreate();
    if (!config) return nullptr;
    FcConfigParseAndLoadFromMemory(config, reinterpret_cast<const FcChar8*>(kPrivateConfigXml), FcFalse);
    FcConfigAppFontAddDir(config, reinterpret_cast<const FcChar8*>(folder));
    return config;
}

// The configurations, made on first use and given back at exit (the private
// ones first: fontconfig's own shutdown insists that no configuration is left).
class Configs {
public:
    // A pointer is null if its configuration was not needed or could not be made. Without the
    // systemReady_ test, a run that looked up no font would still shut fontconfig down.
    ~Configs() {
        if (wine_) FcConfigDestroy(wine_);
        if (fallback_) FcConfigDestroy(fallback_);
        if (systemReady_) FcFini();
    }
    FcConfig* System() {
        if (!systemReady_) {
            FcInit();
            systemReady_ = true;
        }
        // This configuration belongs to fontconfig, so unlike the two private ones it is neither
        // stored nor destroyed here.
        return FcConfigGetCurrent();
    }
    FcConfig* Wine() {
        // The flag records the attempt, not its success: after a failure wine_ stays null and
        // later calls do not try again. ListFamily treats that null as a family with no faces.
        if (!wineTried_) {
            wineTried_ = true;
            // Called for its side effect: it starts fontconfig and sets systemReady_, so the
            // destructor ends with FcFini.
            System();
            const char* folder = std::getenv("LUMBRA_WINE_FONTS");
            // A variable that is set but empty counts as unset.
            wine_ = MakePrivateConfig(folder && *folder ? folder : kWineFontFolder);
        }
        return wine_;
    }
    FcConfig* Fallback() {
        if (!fallbackTried_) {
            fallbackTried_ = true;
            System();
            fallback_ = MakePrivateConfig(kFallbackFontFolder);
        }
        return fallback_;
    }

private:
    bool systemReady_ = false;
    bool wineTried_ = false;
    bool fallbackTried_ = false;
    FcConfig* wine_ = nullptr;
    FcConfig* fallback_ = nullptr;
};

Configs& TheConfigs() {
    static Configs configs;
    return configs;
}
FcConfig* SystemConfig() { return TheConfigs().System(); }
FcConfig* WineConfig() { return TheConfigs().Wine(); }
FcConfig* FallbackConfig() { return TheConfigs().Fallback(); }

// fontconfig weights to the FW_* scale.
int WeightFromFc(int fcWeight) {
    struct Step { int fc; int fw; };
    static const Step kSteps[] = {
        {FC_WEIGHT_THIN, FW_THIN},         {FC_WEIGHT_EXTRALIGHT, FW_EXTRALIGHT},
        {FC_WEIGHT_LIGHT, FW_LIGHT},       {FC_WEIGHT_BOOK, 380},
        {FC_WEIGHT_REGULAR, FW_NORMAL},    {FC_WEIGHT_MEDIUM, FW_MEDIUM},
        {FC_WEIGHT_DEMIBOLD, FW_SEMIBOLD}, {FC_WEIGHT_BOLD, FW_BOLD},
        {FC_WEIGHT_EXTRABOLD, FW_EXTRABOLD}, {FC_WEIGHT_BLACK, FW_HEAVY},
    };
    // The nearest step wins, and the strict less-than lets a tie keep the lighter one.
    // FC_WEIGHT_REGULAR is 80 and FC_WEIGHT_MEDIUM 100, so 90 is 10 from both and gives FW_NORMAL.
    int best = FW_NORMAL;
    int bestDistance = 1 << 30;
    for (const Step& s : kSteps) {
        int d = std::abs(s.fc - fcWeight);
        if (d < bestDistance) { bestDistance = d; best = s.fw; }
    }
    return best;
}

// Returns the bitmap faces along with the outline ones; PickNearest drops the former. A missing
// configuration and an unknown family both give an empty list, so callers need no separate error
// path.
std::vector<FaceFile> ListFamily(FcConfig* config, std::string_view family) {
    std::vector<FaceFile> faces;
    if (!config) return faces;
    // A string_view need not end in a zero byte, but fontconfig expects a C string.
    std::string name(family);
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
    // FcFontList fills in just the properties named here, so one that the loop reads must also be
    // in this list.
    FcObjectSet* objects = FcObjectSetBuild(FC_FILE, FC_INDEX, FC_FAMILY, FC_WEIGHT, FC_SLANT,
                                            FC_OUTLINE, nullptr);
    FcFontSet* set = FcFontList(config, pattern, objects);
    if (set) {
        for (int i = 0; i < set->nfont; ++i) {
            FcPattern* p = set->fonts[i];
            FcChar8* file = nullptr;
            if (FcPatternGetString(p, FC_FILE, 0, &file) != FcResultMatch) continue;
            FaceFile f;
            f.path = reinterpret_cast<const char*>(file);
            // These values stand when a property is absent: the face then counts as upright, of
            // weight 400 and first in its file. A face that does not state that it has outlines
            // counts as not scalable.
            int index = 0, weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN;
            FcBool outline = FcFalse;
            FcPatternGetInteger(p, FC_INDEX, 0, &index);
            FcPatternGetInteger(p, FC_WEIGHT, 0, &weight);
            FcPatternGetInteger(p, FC_SLANT, 0, &slant);
            FcPatternGetBool(p, FC_OUTLINE, 0, &outline);
            FcChar8* fam = nullptr;
            // Value 0 is the first family name, though the face may have matched by a later one.
            // PickNearest relies on this to tell a plain face from a variant.
            if (FcPatternGetString(p, FC_FAMILY, 0, &fam) == FcResultMatch)
                f.family = reinterpret_cast<const char*>(fam);
            f.index = index;
            f.weight = WeightFromFc(weight);
            f.italic = slant != FC_SLANT_ROMAN;
            f.scalable = outline == FcTrue;
            faces.push_back(std::move(f));
        }
        // The strings read above belong to the patterns in this set, so it can go only after they
        // have been copied.
        FcFontSetDestroy(set);
    }
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    // fontconfig lists in no promised order; sort so that choices are repeatable.
    std::sort(faces.begin(), faces.end(), [](const FaceFile& a, const FaceFile& b) {
        // The index orders the faces within one collection file. The order matters because
        // PickNearest keeps the first of equal scores.
        return a.path != b.path ? a.path < b.path : a.index < b.index;
    });
    return faces;
}

bool SameName(std::string_view a, std::string_view b);

// The outline face nearest to the weight and slant; slant counts more than weight,
// and a face whose first family name is the one asked for wins over one that only
// lists it (condensed variants list the plain family too).
bool PickNearest(const std::vector<FaceFile>& faces, std::string_view family, int weight,
                 bool italic, FaceFile* out) {
    const FaceFile* best = nullptr;
    int bestScore = 1 << 30;
    for (const FaceFile& f : faces) {
        if (!f.scalable) continue;
        // The penalties do not overlap: for a request on the FW_* scale the weight difference
        // stays under the 1000 for a different first name, and both together stay under the 10000
        // for the wrong slant. Asked for 400 upright, the plain bold face scores 300, a condensed
        // regular that lists the plain family 1000, and the plain regular italic 10000, so the
        // bold face is taken.
        int score = std::abs(f.weight - weight) + (f.italic != italic ? 10000 : 0) +
                    (SameName(f.family, family) ? 0 : 1000);
        if (score < bestScore) { bestScore = score; best = &f; }
    }
    // The output is left untouched on failure, so FindOutlineFace can pass the same pointer from
    // one search to the next.
    if (!best) return false;
    *out = *best;
    return true;
}

bool SameName(std::string_view a, std::string_view b) { return SameFaceName(a, b); }

}  // namespace

bool SameFaceName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        // Unsigned values keep bytes above 127 from comparing as negative. Only ASCII capitals are
        // folded, 'A' (65) to 'a' (97), whatever the locale; other bytes must match exactly.
        unsigned char x = static_cast<unsigned char>(a[i]);
        unsigned char y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
        if (x != y) return false;
    }
    return true;
}

// The names are tried first, so a known name wins whatever character set or pitch comes with it.
// The fallback rows then follow from top to bottom, which makes their order in kFaceMap part of
// the logic. The reference points into that static table and stays valid for the whole run.
const FaceMapRow& MapFaceName(std::string_view name, uint8_t charSet, uint8_t pitchAndFamily) {
    if (name.empty()) name = kEmptyNameFace;
    for (const FaceMapRow& row : kFaceMap)
        if (row.key == FaceKey::Name && SameFaceName(row.name, name)) return row;
    // The family is in the upper four bits and the pitch in the lowest two: FF_MODERN with
    // FIXED_PITCH is 0x31, which splits into 0x30 and 1.
    const uint8_t family = pitchAndFamily & 0xF0;
    const bool fixedPitch = (pitchAndFamily & 3) == FIXED_PITCH;
    const FaceMapRow* catchAll = nullptr;
    for (const FaceMapRow& row : kFaceMap) {
        switch (row.key) {
        case FaceKey::Name: break;
        case FaceKey::SymbolCharSet:
            if (charSet == SYMBOL_CHARSET) return row;
            break;
        case FaceKey::OemCharSet:
            if (charSet == OEM_CHARSET) return row;
            break;
        case FaceKey::FixedPitch:
            // The pitch counts only when no family is given. An unknown name with FF_ROMAN and
            // FIXED_PITCH gets the Times New Roman row, while FF_DONTCARE with FIXED_PITCH gets
            // Courier New.
            if (family == FF_DONTCARE && fixedPitch) return row;
            break;
        case FaceKey::Family:
            if (row.family == family) return row;
            // Remembered, not returned, so that a row for the exact family can still match. A
            // family value of 0x60 matches none and ends with this row.
            if (row.family == FF_DONTCARE) catchAll = &row;
            break;
        }
    }
    // Never null as long as kFaceMap keeps its FF_DONTCARE row.
    return *catchAll;
}

std::vector<FaceFile> ListWineFaces(std::string_view family) {
    return ListFamily(WineConfig(), family);
}

bool FindOutlineFace(std::string_view family, int weight, bool italic, FaceFile* out) {
    // The first place with any outline face of the family wins, even if a later one has a closer
    // weight: a bold system face is taken before a regular fonts-wine one. The early returns also
    // put off scanning the private folders until they are needed.
    if (PickNearest(ListFamily(SystemConfig(), family), family, weight, italic, out)) return true;
    if (PickNearest(ListFamily(WineConfig(), family), family, weight, italic, out)) return true;
    return PickNearest(ListFamily(FallbackConfig(), family), family, weight, italic, out);
}

bool FindAnyOutlineFace(FaceFile* out) {
    if (FindOutlineFace("DejaVu Sans", FW_NORMAL, false, out)) return true;
    if (FindOutlineFace("Liberation Sans", FW_NORMAL, false, out)) return true;
    // Whatever the fallback folder holds, first by path.
    FcConfig* config = FallbackConfig();
    if (!config) return false;
    // A pattern without properties matches every font, so this lists the family names in the
    // folder.
    FcPattern* pattern = FcPatternCreate();
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
    FcFontSet* set = FcFontList(config, pattern, objects);
    bool found = false;
    if (set) {
        std::vector<std::string> families;
        for (int i = 0; i < set->nfont; ++i) {
            FcChar8* fam = nullptr;
            if (FcPatternGetString(set->fonts[i], FC_FAMILY, 0, &fam) == FcResultMatch)
                families.emplace_back(reinterpret_cast<const char*>(fam));
        }
        FcFontSetDestroy(set);
        // Sorting by name makes the choice repeatable for the same set of fonts.
        std::sort(families.begin(), families.end());
        // A listed family may hold bitmap faces alone, so the loop goes on until PickNearest finds
        // outlines.
        for (const std::string& f : families)
            if (PickNearest(ListFamily(config, f), f, FW_NORMAL, false, out)) { found = true; break; }
    }
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    return found;
}

}  // namespace win

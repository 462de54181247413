// The font engine: a font asked for by face name, size and style, realised at a
// device pixel size through the face map and FreeType, with its metrics and its
// monochrome glyphs.
//
// Glyphs are rendered without anti-aliasing, so every pixel is fully on or off,
// and cached per font and character. Text is code page 1252 bytes; a font
// answers one glyph per byte.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace win {

// A font request in device pixels (a LOGFONT after the mapping mode).
struct FontRequest {
    std::string faceName;
    int32_t height = 0;       // < 0 character height, > 0 cell height, 0 the face's default
    int32_t width = 0;        // average character width; 0 keeps the face's proportions
    int32_t weight = 0;       // FW_*; 0 counts as FW_NORMAL
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    uint8_t charSet = 0;
    uint8_t pitchAndFamily = 0;

    bool operator==(const FontRequest&) const = default;
};

// One glyph as a 1-bit mask: rows top first, `pitch` bytes a row, the most
// significant bit leftmost. `left` and `top` place the mask's top-left corner
// relative to the pen on the baseline (top counts upwards).
struct GlyphBitmap {
    int32_t width = 0;
    int32_t rows = 0;
    int32_t pitch = 0;
    int32_t left = 0;
    int32_t top = 0;
    int32_t advance = 0;
    std::vector<uint8_t> bits;

    bool Pixel(int32_t x, int32_t y) const {
        return x >= 0 && y >= 0 && x < width && y < rows &&
               (bits[static_cast<size_t>(y) * pitch + (x >> 3)] & (0x80 >> (x & 7))) != 0;
    }
};

// The measurements of a realised font, in device pixels (the fields of TEXTMETRIC).
struct FontMetrics {
    int32_t height = 0;
    int32_t ascent = 0;
    int32_t descent = 0;
    int32_t internalLeading = 0;
    int32_t externalLeading = 0;
    int32_t aveCharWidth = 0;
    int32_t maxCharWidth = 0;
    int32_t weight = 0;
    int32_t overhang = 0;
    uint8_t italic = 0;
    uint8_t underlined = 0;
    uint8_t struckOut = 0;
    uint8_t firstChar = 0;
    uint8_t lastChar = 0;
    uint8_t defaultChar = 0;
    uint8_t breakChar = 0;
    uint8_t pitchAndFamily = 0;
    uint8_t charSet = 0;
    // Where the decoration bars go: top of the bar relative to the baseline
    // (positive below it) and thickness.
    int32_t underlinePosition = 0;
    int32_t underlineThickness = 1;
    int32_t strikeOutPosition = 0;  // positive above the baseline
    int32_t strikeOutThickness = 1;
};

class RealizedFont {
public:
    ~RealizedFont();
    RealizedFont(const RealizedFont&) = delete;
    RealizedFont& operator=(const RealizedFont&) = delete;

    // The font for a request, shared with every other user of the same request.
    // Never null: when no file can be opened at all the font has no glyphs but
    // still measures (an empty font of the requested height).
    static std::shared_ptr<RealizedFont> Get(const FontRequest& request);

    const FontMetrics& Metrics() const { return metrics_; }
    // The name GetTextFace answers: the face-map row's name for the face asked for.
    const std::string& FaceName() const { return faceName_; }
    // The glyph for a byte; a byte the face has no glyph for gets the default
    // character's glyph.
    const GlyphBitmap& Glyph(uint8_t byte);
    int32_t Advance(uint8_t byte) { return Glyph(byte).advance; }

    // How the font was made (for tests and diagnostics).
    const std::string& FilePath() const { return filePath_; }
    bool IsBitmapStrike() const { return bitmapStrike_; }
    bool SyntheticBold() const { return syntheticBold_; }
    bool SyntheticItalic() const { return syntheticItalic_; }
    int32_t PixelsPerEm() const { return ppem_; }
    // Bytes of glyph masks rendered so far.
    size_t GlyphBytes() const { return glyphBytes_; }

    // Drops every cached font no one holds (tests use it to measure afresh).
    static void ReleaseUnused();

private:
    struct Impl;
    RealizedFont();
    void Realize(const FontRequest& request);
    bool TryBitmapStrike(const FontRequest& request, const char* family);
    bool OpenOutline(const FontRequest& request, const char* family);
    void SetEmptyFont(int32_t pixelHeight);
    bool LookUp(uint8_t byte, uint32_t* glyphIndex) const;
    void RenderGlyph(uint8_t byte, GlyphBitmap* out);
    void MeasureOutline(const FontRequest& request);
    void MeasureBitmap(const FontRequest& request);
    int32_t WeightedAverageWidth();
    void FinishMetrics(const FontRequest& request);

    std::unique_ptr<Impl> impl_;
    FontMetrics metrics_;
    std::string faceName_;
    std::string filePath_;
    bool bitmapStrike_ = false;
    bool syntheticBold_ = false;
    bool syntheticItalic_ = false;
    int32_t ppem_ = 0;
    size_t glyphBytes_ = 0;
    std::array<std::unique_ptr<GlyphBitmap>, 256> glyphs_{};
};

}  // namespace win

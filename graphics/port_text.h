// Text in the current port: the text state, measuring with tab stops and
// space extra, fitting text to a width, and drawing at the pen. Text is in
// the system's own character set; it is translated to the Windows set in
// chunks of at most 256 characters on its way to the platform.
#pragma once
#include <cstdint>

#include "graphics/graphics_types.h"
#include "objects/text_style.h"

// One tab stop every 18 pixels, counted from the start of each chunk.
inline constexpr int kTabStopWidth = 18;
inline constexpr int kTextChunk = 256;

// TextStyleSpec (objects/text_style.h): MeasureTextStyle reads its
// font, style and size and writes its line height and ascent.

void SetPortTextStyle(const TextStyleRecord& style);
void GetPortTextStyle(TextStyleRecord* out);
void SetPortTextFont(int16_t font);
void SetPortTextFace(int16_t face);
void SetPortTextSize(int16_t size);
void SetPortTextMode(int16_t mode);
int16_t GetPortTextFont();
int16_t GetPortTextFace();
int16_t GetPortTextSize();
int16_t GetPortTextMode();
void SetPortSpaceExtra(int32_t extra);   // 16.16 pixels

// offsetAndCount: offset in the low half, count in the high half.
int32_t MeasureTextRun(const uint8_t* text, uint32_t offsetAndCount);
int32_t MeasureString(const unsigned char* counted);
// The number of whole characters that fit the width; true when the width is
// at least as near the end of the next character as the end of the last one.
bool FitTextToWidth(const uint8_t* text, int32_t count, int32_t width, int32_t* fitting);
void MeasureTextStyle(TextStyleSpec* spec);
// Draws at the pen and moves it past the text.
void DrawTextRun(const uint8_t* text, int32_t offset, int32_t count);
void DrawStringAtPen(const unsigned char* counted);
void GetPortFontMetrics(TextMetricsRecord* out);
bool TextOptionQuery();

// How text reaches the Windows character set; the program installs its
// translation at start-up (a plain copy until then).
using TextTranslator = void (*)(const uint8_t* source, uint8_t* destination, int count);
void SetTextTranslator(TextTranslator translator);
void TranslateTextToWindows(const uint8_t* source, uint8_t* destination, int count);

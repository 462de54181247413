// The program's logo as a text picture: one letter per cell, each letter a
// colour of the table.
#pragma once
#include <cstddef>
#include <cstdint>

struct LogoColor {
    char letter;
    uint32_t color;   // 0x00bbggrr
};

struct LogoPicture {
    int cellSize;   // pixels per cell, both ways
    const LogoColor* colors;
    size_t colorCount;
    const char* const* rows;   // all of one length
    size_t rowCount;
};

// Bitmap 500 of the program: 432 by 336 pixels.
extern const LogoPicture kProgramLogo;

// The drawing layer's error numbers: texts of the program's string table that
// picture, icon and cursor reading and the visual effect parser report. No
// other header of graphics/ defines one; the three it shares with the engine
// and the part filters are theirs, named here as this layer reports them.
#pragma once
#include <cstdint>
#include "objects/property_errors.h"
#include "script/script_constants.h"

inline constexpr int32_t kErrImportOutOfMemory = kErrOutOfMemory;        // 24
inline constexpr int32_t kErrImportFileNotFound = 166;
inline constexpr int32_t kErrImportFormat = kErrUnrecognizedImportFormat;  // 169
inline constexpr int32_t kErrIconFileInvalid = 340;   // "Icon or cursor file format invalid"
// The visual effect parser.
inline constexpr int32_t kErrEffectNameExpected = kErrVisualEffectExpected;   // 125
inline constexpr int32_t kErrImageExpected = 126;                             // "image expected"

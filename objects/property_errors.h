// The object model's error numbers: texts of the program's string table that
// property requests, documents and parts answer or raise. No other header
// of the object model defines one.
#pragma once
#include <cstdint>

// Property requests.
inline constexpr int32_t kErrUnknownChunk = 46;       // "unknown chunk name"
inline constexpr int32_t kErrMayNotHaveScript = 61;   // "object may not have a script"
inline constexpr int32_t kErrBooleanWanted = 63;      // "boolean expected"
inline constexpr int32_t kErrBadModifier = 68;        // "unknown modifier"
inline constexpr int32_t kErrUnknownProperty = 86;    // "unknown property"
inline constexpr int32_t kErrTextAlignExpected = 111; // "'left', 'right', 'center' or 'aligned' expected"
// "specified object does not allow the property to be changed"
inline constexpr int32_t kErrNotChangeable = 144;

// Documents.
inline constexpr int32_t kErrNotRecognizedAsStack = 41;   // "The requested file was not recognized as a stack."
inline constexpr int32_t kErrCompactingStack = 346;       // "Error in compacting stack"
inline constexpr int32_t kErrPasswordNotGiven = 362;      // "The stack could not be deleted because the password was not given."
inline constexpr int32_t kErrCardNotMarked = 205;         // "card is not marked"
// kErrPropertyExpected (93 "property expected"): script/script_constants.h.

// Parts and their content.
inline constexpr int32_t kErrNoSelectedData = 134;        // "object may not have selected data"
inline constexpr int32_t kErrNoDataSelection = 140;       // "object does not allow data to be selected"
inline constexpr int32_t kErrStyleExpected = 114;         // "Style expected"
inline constexpr int32_t kErrOnlyForBackground = 157;     // "property is only for background objects"
inline constexpr int32_t kErrNoExportFilter = 168;        // "no export filter"
inline constexpr int32_t kErrNoImportFilter = 167;             // "no import filter"
inline constexpr int32_t kErrUnrecognizedImportFormat = 169;   // "unrecognized import format"

// The shell's error and message numbers: texts of the program's string table
// that the windows, the card view's commands, the application's properties,
// the extension path and the main loop raise or show. No other file of shell/
// defines one; a number a lower layer already defines is named here as an
// alias of that layer's constant, so each number is written once.
#pragma once
#include <cstdint>

#include "objects/property_errors.h"
#include "script/script_constants.h"
#include "stackdb/keva_constants.h"

// The card view's commands.
inline constexpr int32_t kErrCantCreateCard = 17;
inline constexpr int32_t kErrCantCreateBackground = 18;
inline constexpr int32_t kErrCantCreatePart = 19;
inline constexpr int32_t kErrTextNotFound = 164;
inline constexpr int32_t kErrIllegalFindRestriction = 165;
inline constexpr int32_t kErrSaveToOpenFile = kErrSaveToOpenedFile;   // 173

// Windows and their properties.
inline constexpr int32_t kErrWindowStyleExpected = 102;   // "window style expected"
inline constexpr int32_t kErrHorizontalOrVertical = 104;  // "horizontal or vertical expected"
inline constexpr int32_t kErrIconNameExpected = 124;      // "icon name expected"
inline constexpr int32_t kErrNoActiveWindow = 145;
inline constexpr int32_t kErrWindowTypeExpected = 192;    // "window type (standard, palette, or dialog) expected"
inline constexpr int32_t kErrCantHideDialog = 367;        // "can't hide dialog window"

// The application's properties.
inline constexpr int32_t kErrUnknownHcMode = 177;
inline constexpr int32_t kErrCursorExpected = 180;

// Extension handlers: more than 16 parameters.
inline constexpr int32_t kErrTooManyParameters = 174;

// Messages the shell shows.
inline constexpr uint16_t kMsgSaveFailed = 160;            // "An error occurred while attempting to save stack changes..."
inline constexpr uint16_t kMsgSaveLibrariesFailed = 161;
inline constexpr uint16_t kMsgNotEnoughMemory = 364;

// The command layer's error numbers: texts of the program's string table that
// the commands above the engine core raise (the engine's own are in
// script/script_constants.h). No other header of commands/ defines one.
#pragma once
#include <cstdint>

#include "resources/program_strings.h"
#include "script/script_constants.h"
#include "shell/shell_errors.h"

// Binds names to message numbers at compile time, with no code or state of its own. A number
// selects the text that is shown, so it has to change together with the string table. The list is
// not in numeric order and leaves some numbers to the included headers, so both must be searched
// before a new number is given out.
inline constexpr int32_t kErrReplyExpected = 105;
inline constexpr int32_t kErrWithExpected = 153;
inline constexpr int32_t kErrDefaultExpected = 154;
inline constexpr int32_t kErrChoiceExpected = 155;
inline constexpr int32_t kErrCantPrintObject = 190;
inline constexpr int32_t kErrHyperCardItemNotSupported = 197;
inline constexpr int32_t kErrCardsExpected = 107;
inline constexpr int32_t kErrSystemMenubarMissing = 132;
inline constexpr int32_t kErrIllegalTool = 133;
inline constexpr int32_t kErrWindowExpected = 146;
inline constexpr int32_t kErrLocationCantChange = 150;
// Taken from the existing constant instead of being written as a number, so that both names keep
// selecting the same message.
inline constexpr int32_t kErrResourcesExhausted = kMsgMemoryExhausted;   // 183
inline constexpr int32_t kErrRepairError = 184;
inline constexpr int32_t kErrCantRebuildOpenStack = 185;
inline constexpr int32_t kErrScriptOrInfoExpected = 187;
inline constexpr int32_t kErrStackNotCreated = 189;
inline constexpr int32_t kErrObjectNameExpected = 188;
inline constexpr int32_t kErrStackTypeExpected = 196;
inline constexpr int32_t kErrBackgroundExpected = 202;
inline constexpr int32_t kErrNotSameClass = 204;
inline constexpr int32_t kErrCantCopyObject = 215;
inline constexpr int32_t kErrCantPasteObject = 216;
inline constexpr int32_t kErrUnknownCommandWord = 220;
// The text file errors are not one run: 115 to 118 stand here, and others follow further down with
// 195, 198, 199 and 366.
inline constexpr int32_t kErrTextFileAlreadyOpen = 115;
inline constexpr int32_t kErrCantOpenTextFile = 116;
inline constexpr int32_t kErrTextFileNotOpen = 117;
inline constexpr int32_t kErrWritingTextFile = 118;
// kErrCharacterExpected (120): script/script_constants.h.
inline constexpr int32_t kErrForOrUntilExpected = 121;
inline constexpr int32_t kErrDialogExpected = 195;
inline constexpr int32_t kErrCantSetFilePointer = 198;
inline constexpr int32_t kErrReadingTextFile = 199;
// The one number far from the rest, which lie between 105 and 227.
inline constexpr int32_t kErrOpenFileModeExpected = 366;

// The DDE client's errors (what the DDE calls report, mapped).
inline constexpr int32_t kErrDdeServerBusy = 221;
inline constexpr int32_t kErrDdeTimeOut = 222;
// Shares the general memory message, whose number 223 falls inside the DDE run from 221 to 227.
inline constexpr int32_t kErrDdeMemory = kErrNotEnoughMemory;   // 223
inline constexpr int32_t kErrDdeNoConversation = 224;
inline constexpr int32_t kErrDdeNotInitialized = 225;
inline constexpr int32_t kErrDdeCannotInitialize = 226;
inline constexpr int32_t kErrDdeError = 227;
// kErrWindowStyleExpected (102): shell/shell_errors.h.
inline constexpr int32_t kErrInNewWindowExpected = 108;
inline constexpr int32_t kErrNoSortExpression = 159;

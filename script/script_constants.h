// Numbers of the script engine that scripts and extension libraries see:
// script error ids (texts of the program's string table) and the limits of
// the language. The engine's one header of error ids: what the object model
// answers comes from its own header, some of it under the engine's names.
#pragma once
#include <cstdint>

#include "objects/property_errors.h"
#include "resources/modification_string_ids.h"

// The object model's numbers as the engine's statements name them.
inline constexpr int32_t kErrUnknownChunkName = kErrUnknownChunk;
// These names take their values from the object model's constants instead of repeating digits. An
// error raised under either name therefore carries the same number, and a test against one name
// matches the other. A new number belongs in the object model's definition, not here.
inline constexpr int32_t kErrBooleanExpected = kErrBooleanWanted;
inline constexpr int32_t kErrUnknownModifier = kErrBadModifier;

// Script error ids.
inline constexpr int32_t kErrCantDelete = 11;
// An id identifies a text only together with the extra field of ScriptError: 24 with extra 0 names
// a text of the program, while 24 with a nonzero extra belongs to that module's own table. Code
// that tests for one of these ids has to look at extra too. This id is also distinct from
// kErrNotEnoughMemory, 223, so a test for one does not catch the other.
inline constexpr int32_t kErrOutOfMemory = 24;
// The ids with Silent in their names do not form one range: 42 and 43 stand here, 212 further
// down, and 44 already means something else. Compare them one by one.
inline constexpr int32_t kErrSilentEndAll = 42;
inline constexpr int32_t kErrSilentAbort = 43;
inline constexpr int32_t kErrResultIsMessage = 44;
inline constexpr int32_t kErrCantUnderstandLocation = 45;
inline constexpr int32_t kErrCloseBracketExpected = 48;
inline constexpr int32_t kErrNumberExpected = 49;
inline constexpr int32_t kErrIntegerExpected = 50;
inline constexpr int32_t kErrRealExpected = 51;
inline constexpr int32_t kErrNoOperandFound = 52;
inline constexpr int32_t kErrOfExpected = 53;
inline constexpr int32_t kErrFunctionNotFound = 54;
inline constexpr int32_t kErrWrongChunkDimension = 55;
inline constexpr int32_t kErrNoSelectedObject = 57;
inline constexpr int32_t kErrNoTarget = 58;
inline constexpr int32_t kErrNoMe = 59;
inline constexpr int32_t kErrObjectMayNotHaveData = 60;
inline constexpr int32_t kErrOperandExpected = 62;
inline constexpr int32_t kErrDivideByZero = 64;
// Distinct from kErrIntegerTooLarge, 143; code that handles both cases must test both ids.
inline constexpr int32_t kErrNumberOverflow = 65;
inline constexpr int32_t kErrPointExpected = 66;
inline constexpr int32_t kErrRectangleExpected = 67;
inline constexpr int32_t kErrObjectIdExpected = 69;
inline constexpr int32_t kErrObjectReferenceExpected = 70;
inline constexpr int32_t kErrStackNameExpected = 71;
inline constexpr int32_t kErrObjectExpected = 72;
inline constexpr int32_t kErrTooManyEnds = 73;
inline constexpr int32_t kErrEndRepeatExpected = 74;
inline constexpr int32_t kErrEndIfExpected = 75;
inline constexpr int32_t kErrThenExpected = 76;
inline constexpr int32_t kErrUnexpectedThen = 77;
// Two ids concern a misplaced else: 78 here and kErrElseWithoutIf, 191. They name different texts,
// so they cannot be swapped without changing the message.
inline constexpr int32_t kErrUnexpectedElse = 78;
inline constexpr int32_t kErrEndOfHandlerExpected = 79;
inline constexpr int32_t kErrEndHandlerNameExpected = 80;
inline constexpr int32_t kErrRecursionTooDeep = 81;
inline constexpr int32_t kErrIllegalPassName = 82;
inline constexpr int32_t kErrExitHandlerNameExpected = 83;
inline constexpr int32_t kErrVariableNameExpected = 84;
inline constexpr int32_t kErrUnknownCommand = 85;
inline constexpr int32_t kErrMessageExpected = 87;
inline constexpr int32_t kErrEndOfLineExpected = 88;
inline constexpr int32_t kErrEqualsExpected = 89;
inline constexpr int32_t kErrToExpected = 90;
inline constexpr int32_t kErrFromExpected = 91;
inline constexpr int32_t kErrByExpected = 92;
inline constexpr int32_t kErrPropertyExpected = 93;
inline constexpr int32_t kErrContainerExpected = 94;
// The ids for things that do not exist run from 95 to 101, but the icon's is 211, so a test on
// that range leaves icons out.
inline constexpr int32_t kErrWindowDoesNotExist = 95;
inline constexpr int32_t kErrStackDoesNotExist = 96;
inline constexpr int32_t kErrBackgroundDoesNotExist = 97;
inline constexpr int32_t kErrCardDoesNotExist = 98;
inline constexpr int32_t kErrObjectDoesNotExist = 99;
inline constexpr int32_t kErrMenuItemDoesNotExist = 100;
inline constexpr int32_t kErrMenuDoesNotExist = 101;
// A gap in the numbering, such as 102 just before this, does not show that an id is free: the
// object model's ids are defined in their own header and share the numbering.
inline constexpr int32_t kErrCardOrBackgroundExpected = 103;
inline constexpr int32_t kErrFormatExpected = 106;
inline constexpr int32_t kErrMissingParameter = 109;
inline constexpr int32_t kErrIllegalParameter = 110;
inline constexpr int32_t kErrTextStyleExpected = 112;
inline constexpr int32_t kErrColorNameExpected = 113;
inline constexpr int32_t kErrFileExpected = 119;
inline constexpr int32_t kErrCharacterExpected = 120;
inline constexpr int32_t kErrDirectionExpected = 123;
inline constexpr int32_t kErrVisualEffectExpected = 125;
inline constexpr int32_t kErrFontNameExpected = 139;
// From here on the list is not in numeric order: 143 stands before 127, and 162 comes after 179.
// Search the whole list, not just its end, before giving a number to a new id.
inline constexpr int32_t kErrIntegerTooLarge = 143;
inline constexpr int32_t kErrIllegalNumberFormat = 127;
inline constexpr int32_t kErrNoMenuContext = 128;
inline constexpr int32_t kErrMenuExpected = 129;
inline constexpr int32_t kErrCantLockProperty = 136;
inline constexpr int32_t kErrAtExpected = 137;
inline constexpr int32_t kErrModifierKeyExpected = 138;
inline constexpr int32_t kErrClassNameExpected = 147;
inline constexpr int32_t kErrNameTooLong = 148;
inline constexpr int32_t kErrClassWordExpected = 151;
inline constexpr int32_t kErrClassIdExpected = 156;
inline constexpr int32_t kErrSyntaxError = 175;
inline constexpr int32_t kErrCantDeleteLastCard = 178;
inline constexpr int32_t kErrCantDeleteLastBackground = 179;
inline constexpr int32_t kErrUnknownErrorPrefix = 162;
inline constexpr int32_t kErrElseWithoutIf = 191;
inline constexpr int32_t kErrOpenEditorOnly = 201;
inline constexpr int32_t kErrIconDoesNotExist = 211;
inline constexpr int32_t kErrSilentEndToIdle = 212;
inline constexpr int32_t kErrExitToExpected = 213;
inline constexpr int32_t kErrExtArrowKeyExpected = 217;
inline constexpr int32_t kErrFamilyExpected = 218;
inline constexpr int32_t kErrNoSuchFamily = 219;
inline constexpr int32_t kErrNotEnoughMemory = 223;

// User levels of the application, lowest first.
inline constexpr int16_t kUserLevelBrowsing = 1;
// The levels rise by one, so code can compare them by size: a level of at least
// kUserLevelPainting, 3, includes authoring, 4, and scripting, 5, but not typing, 2. Renumbering a
// level would also move the message id computed from it.
inline constexpr int16_t kUserLevelTyping = 2;
inline constexpr int16_t kUserLevelPainting = 3;
inline constexpr int16_t kUserLevelAuthoring = 4;
inline constexpr int16_t kUserLevelScripting = 5;

// Messages of the modification checks: resources/modification_string_ids.h;
// the level names follow one another from browsing up, kMsgLevelNameBase + level.
static_assert(kMsgLevelNameBase + kUserLevelBrowsing == kMsgBrowsingLevel);
// The two checks pin the message ids to the levels at compile time: base + 1 has to be the
// browsing message and base + 4 the authoring one. If either the levels or the message ids are
// renumbered alone, the build stops here instead of showing the wrong level name.
static_assert(kMsgLevelNameBase + kUserLevelAuthoring == kMsgAuthoringLevel);

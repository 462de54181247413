// Ids of the modification checks' texts in the program's string table.
#pragma once
#include <cstdint>

inline constexpr uint16_t kMsgCantDelete = 11;               // "Can't delete "
inline constexpr uint16_t kMsgNotAllowedInLevel = 12;        // "This operation is not allowed in "
// The names of the user levels, browsing up: kMsgLevelNameBase + the level.
inline constexpr uint16_t kMsgLevelNameBase = 12;
inline constexpr uint16_t kMsgBrowsingLevel = 13;            // "browsing level"
inline constexpr uint16_t kMsgTypingLevel = 14;              // "typing level"
inline constexpr uint16_t kMsgPaintingLevel = 15;            // "painting level"
inline constexpr uint16_t kMsgAuthoringLevel = 16;           // "authoring level"
inline constexpr uint16_t kMsgCantModifyData = 171;          // "can't modify data of "
inline constexpr uint16_t kMsgCantModifyInfo = 172;          // "can't modify info or script of "
inline constexpr uint16_t kMsgStackIsReadOnly = 176;         // "stack is read only"
// The deletion warnings: the title, then what is about to go.
inline constexpr uint16_t kMsgDeleteStackWarning = 351;
inline constexpr uint16_t kMsgDeleteWarningTitle = 352;
inline constexpr uint16_t kMsgDeleteBackgroundWarning = 353;

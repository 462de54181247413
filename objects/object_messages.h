// The script messages the object model sends to objects ("newobject",
// "deletecard", ...). The message path belongs to the script engine's
// handler machinery; it installs its sender here when it starts. Until then
// no handler can take a message, so a send answers false.
#pragma once
#include <cstdint>

#include "runtime/korvin.h"

// Along the whole message path.
inline constexpr int16_t kMessagePathSystem = 2;

// (target, message text ended by a return character, mode) -> true when a
// handler took the message.
using ObjectMessageSender = bool (*)(ObjectHandle target, const unsigned char* message,
                                     uint32_t length, int16_t mode);
void SetObjectMessageSender(ObjectMessageSender sender);
bool SendObjectMessage(ObjectHandle target, const unsigned char* message, uint32_t length,
                       int16_t mode);

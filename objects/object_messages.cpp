// The installed message sender.
#include "objects/object_messages.h"

namespace {
// Keeps one process-wide sender and passes each message to it unchanged; with none installed, a
// send answers false without any call.
ObjectMessageSender g_sender = nullptr;
}

void SetObjectMessageSender(ObjectMessageSender sender) { g_sender = sender; }

bool SendObjectMessage(ObjectHandle target, const unsigned char* message, uint32_t length,
                       int16_t mode) {
    return g_sender != nullptr && g_sender(target, message, length, mode);
}

#include "commands/menu_keys.h"

#include "commands/key_delivery.h"
#include "runtime/call.h"
#include "shell/command_handler.h"
#include "ui/menu_accelerators.h"

namespace {

bool DispatchScriptKey(uint8_t character, uint16_t keyCode, uint16_t modifiers) {
    return DispatchAcceleratorChar(character, modifiers, keyCode);
}
// A handler's key order is its slot word: a palette's (1) lets the
// document's handler see a script-made key first.
int16_t HandlerKeyOrder(ObjectHandle handler) {
    if (handler == nullptr || CommandHandlerClass == nullptr || !_GTN_ISCLASS(handler, CommandHandlerClass)) return 0;
    return int16_t(static_cast<const CommandHandler*>(handler)->slot);
}
const KeyDeliveryHost kKeyDelivery{&DispatchScriptKey, &HandlerKeyOrder};

}  // namespace

void InstallMenuKeys() { SetKeyDeliveryHost(&kKeyDelivery); }

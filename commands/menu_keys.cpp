#include "commands/menu_keys.h"

#include "commands/key_delivery.h"
#include "ui/menu_accelerators.h"

namespace {

bool DispatchScriptKey(uint8_t character, uint16_t keyCode, uint16_t modifiers) {
    return DispatchAcceleratorChar(character, modifiers, keyCode);
}
const KeyDeliveryHost kKeyDelivery{&DispatchScriptKey, nullptr};

}  // namespace

void InstallMenuKeys() { SetKeyDeliveryHost(&kKeyDelivery); }

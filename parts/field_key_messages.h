// The key messages of field views, sent through the script engine's key
// messages ("keypressed", "keydown", "specialkey" to the view's field with
// the key and the selection), and the access to a view's field and
// selection that the engine reads them through.
#pragma once
#include <cstdint>

#include "runtime/korvin.h"

enum class FieldKeyMessage : int16_t { kSpecialKey, kKeyPressed, kKeyDown };

bool SendFieldKeyMessage(ObjectHandle fieldView, uint8_t key, FieldKeyMessage kind);
// Makes the field views the engine's source of key-message parameters.
void InstallFieldViewAccess();

// Values the commands leave for scripts.
#pragma once
#include <cstdint>

struct ScriptValue;

// Puts the value into the running handler's "it" (the value stays the
// caller's); raises the variable layer's error.
void StoreIntoIt(const ScriptValue* value);
// The same for a run of bytes.
void StoreBytesIntoIt(const void* bytes, uint32_t length);

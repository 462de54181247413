// The program's texts of script errors.
#pragma once
#include <cstdint>

struct ErrorTextEntry {
    int32_t id;
    const char* text;
};
// Null for an id without a text.
const char* FindScriptErrorText(int32_t id);
uint32_t ScriptErrorTextCount();

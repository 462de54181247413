// The text of a script value as a test reads it: numbers by the
// numberformat, the value itself left unchanged.
#pragma once
#include <string>

#include "script/script_value.h"

namespace test_support {

inline std::string TextOfValue(const ScriptValue& value) {
    ScriptValue copy{kValueNone, {}, nullptr};
    CopyValue(&copy, &value, false);
    std::string text;
    if (ValueToText(&copy)) {
        uint32_t n = 0;
        const unsigned char* chars = ValueChars(&copy, &n);
        text.assign(reinterpret_cast<const char*>(chars), n);
    }
    DiscardValue(&copy);
    return text;
}

}  // namespace test_support

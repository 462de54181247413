// Sets and reads an object's properties by word, as a script's set and get
// do: the value is scanned from its script text, the answer is the request's
// error number (0 done) or the raised error's, the text comes from the
// result register.
#pragma once
#include <string>
#include <vector>

#include "objects/persistent_operations.h"
#include "objects/property_access.h"
#include "script/chunks.h"
#include "script/registries.h"
#include "script/scanner.h"
#include "script/script_errors.h"
#include "support/counted.h"
#include "support/value_text.h"

namespace test_support {

inline int32_t PropertyRequestOfWords(const std::string& property, const std::string& modifier) {
    return PropertyRequest(LookupObjectProperty(Counted(property)),
                           modifier.empty() ? kNoModifier : LookupModifierWord(Counted(modifier)));
}

// The answer of SetPropertyById with the value's script text, or the number
// of the error it raised.
inline int32_t SetProperty(ObjectHandle object, const std::string& property, const std::string& value,
                           const std::string& modifier = "") {
    std::vector<unsigned char> text(value.begin(), value.end());
    text.push_back(13);
    text.push_back(0);
    int32_t answer = 0;
    try {
        StartScanning(text.data());
        answer = int32_t(Send<PropertyByIdMethod>(object, kSelSetPropertyById,
                                                  PropertyRequestOfWords(property, modifier),
                                                  static_cast<ChunkList*>(nullptr)));
    } catch (const ScriptError& e) {
        answer = e.id;
    }
    ClearScanner();
    return answer;
}

// The property's text, or "error N".
inline std::string GetProperty(ObjectHandle object, const std::string& property, const std::string& modifier = "") {
    try {
        const int32_t answer = int32_t(Send<PropertyByIdMethod>(object, kSelGetPropertyById,
                                                                PropertyRequestOfWords(property, modifier),
                                                                static_cast<ChunkList*>(nullptr)));
        if (answer != 0) return "error " + std::to_string(answer);
    } catch (const ScriptError& e) {
        return "error " + std::to_string(e.id);
    }
    return TextOfValue(ResultRegister);
}

}  // namespace test_support

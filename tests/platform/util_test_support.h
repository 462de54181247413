// Small helpers shared by the utility library's tests.
#pragma once
#include <cstring>
#include <string>
#include <string_view>

#include "support/counted.h"

// A counted string built from text, for passing to the library.
using test_support::Counted;

inline std::string TextOf(const unsigned char* counted) {
    return std::string(reinterpret_cast<const char*>(counted + 1), counted[0]);
}

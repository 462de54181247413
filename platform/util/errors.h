// Error frames and the last-error value.
//
// Script and runtime errors are thrown as ThrownError, caught at the catch points
// of the callers. Library functions that must not throw report through the
// last-error value instead.
#pragma once
#include <cstdint>
#include <exception>

struct ResourceModule;
using ModuleHandle = ResourceModule*;   // null: the program itself

class ThrownError : public std::exception {
public:
    ThrownError(int32_t code, int32_t extra) : code_(code), extra_(extra) {}
    int32_t code() const noexcept { return code_; }
    int32_t extra() const noexcept { return extra_; }
    const char* what() const noexcept override { return "ThrownError"; }
private:
    int32_t code_;
    int32_t extra_;
};

// Never returns: lands at the innermost catch of ThrownError.
[[noreturn]] void ThrowError(int32_t code, int32_t extra);
// The code and extra value of the error thrown last (the one a catch point
// is handling); 0 before any throw.
int32_t GetThrownCode();
int32_t GetThrownExtra();
// Throws the error thrown last once more, for a catch point that cleans up
// and passes the error outward.
[[noreturn]] void RethrowError();

// The last error of file, resource and load operations: an error number of the
// string table of `module`. (0, null) clears it.
void SetUtilityError(int32_t code, ModuleHandle module);
int32_t GetUtilityError();
ModuleHandle GetUtilityErrorModule();
// The text of the last error from its module's string table as a counted string
// (destination holds 256 bytes); false, with an empty string, when there is no text.
bool GetUtilityErrorText(unsigned char* destination);

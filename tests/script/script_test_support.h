// Shared helpers of the script-engine tests: counted strings from text, and
// a fixture with a fresh class registry and a started engine.
#pragma once
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "shell/class_table.h"
#include "objects/dictionary.h"
#include "script/registries.h"
#include "support/counted.h"

namespace script_test {

using test_support::Counted;
using test_support::Text;



// Script text as the scanner reads it: the characters, then a zero byte.
// The buffer is exactly that long, so a read past the end is caught.
struct ScriptText {
    std::vector<unsigned char> bytes;
    explicit ScriptText(const std::string& text) : bytes(text.begin(), text.end()) { bytes.push_back(0); }
    const unsigned char* data() const { return bytes.data(); }
};

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        FreeAllClasses();
        ForgetBuiltinClasses();
        ASSERT_EQ(RegisterBuiltinClasses(), 0);   // starts the engine on the way
        ASSERT_TRUE(IsScriptEngineInitialised());
    }
    void TearDown() override {
        ShutdownScriptEngine();
        FreeAllClasses();
        ForgetBuiltinClasses();
    }
};

}  // namespace script_test

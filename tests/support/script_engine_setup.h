// The script engine as the tests and the test tools start it: the stack
// database's imports filled by the engine with the program's block codec,
// and message-box lines run and read back.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "script/engine_imports.h"
#include "script/message_box.h"
#include "script/script_runtime.h"
#include "script/script_value.h"
#include "stackdb/codec/block_codec.h"
#include "stackdb/keva.h"
#include "stackdb/keva_imports.h"

namespace test_support {

// The imports the program gives the stack database (a test may change
// entries before installing them).
inline KevaImportTable ProgramImports() {
    KevaImportTable imports = KevaImports();
    FillScriptEngineImports(&imports);
    imports.compressBlock = &CompressBlock;
    imports.expandBlock = &ExpandBlock;
    return imports;
}
inline void InstallProgramImports() {
    KevaImportTable imports = ProgramImports();
    _GTN_SETKEVAIMPORTS(&imports);
}

// The message box's text.
inline std::string MessageBoxText() {
    ScriptValue value{kValueNone, {}, nullptr};
    GetMessageBoxContents(&value, nullptr, false);
    std::string text;
    if (ValueToText(&value)) {
        uint32_t n = 0;
        const unsigned char* chars = ValueChars(&value, &n);
        if (chars != nullptr) text.assign(reinterpret_cast<const char*>(chars), n);
    }
    DiscardValue(&value);
    return text;
}

// Runs a message-box line: the message box's text afterwards, or "error N"
// (the error then cleared without a report).
inline std::string MessageBoxLine(const std::string& line) {
    ResetMessageBoxText();
    ExecuteCommandLine(line);
    if (HasPendingError()) {
        const std::string error = "error " + std::to_string(GetPendingErrorId());
        ClearPendingError();
        return error;
    }
    return MessageBoxText();
}

// Runs a line for what it does: "error N" (the error then cleared), or empty.
inline std::string CommandLineError(const std::string& line) {
    ExecuteCommandLine(line);
    if (!HasPendingError()) return "";
    const std::string error = "error " + std::to_string(GetPendingErrorId());
    ClearPendingError();
    return error;
}

// A table of message-box lines with the result each must give.
struct LineCase {
    std::string line;
    std::string expected;
};
inline void ExpectLines(const std::vector<LineCase>& cases) {
    for (const LineCase& c : cases) EXPECT_EQ(MessageBoxLine(c.line), c.expected) << c.line;
}

}  // namespace test_support

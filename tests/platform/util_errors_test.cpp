/*
 * Exercises two separate ways of reporting errors. Thrown errors carry a code and an extra value,
 * readable from the exception and from global getters. The utility error is a stored pair of code
 * and module, and its text is looked up in the string table of that module. Since this pair is
 * shared state, the last test clears it when done.
 */
#include <gtest/gtest.h>

#include "platform/util/errors.h"
#include "platform/util/resources.h"

namespace {

TEST(Errors, ThrowErrorCarriesCodeAndExtra) {
    const std::pair<int32_t, int32_t> cases[] = {{1, 0}, {49, -1}, {200, 7}, {-5, 0x7FFFFFFF}};
    for (auto [code, extra] : cases) {
        try {
            ThrowError(code, extra);
            // Reached only if the call comes back, which callers rely on never happening.
            FAIL() << "ThrowError returned";
        } catch (const ThrownError& e) {
            EXPECT_EQ(e.code(), code);
            EXPECT_EQ(e.extra(), extra);
            // Inside the handler the getters must agree with the exception object.
            EXPECT_EQ(GetThrownCode(), code);
            EXPECT_EQ(GetThrownExtra(), extra);
        }
    }
}

TEST(Errors, RethrowPassesTheSameErrorOutward) {
    try {
        try {
            ThrowError(12, 34);
        } catch (const ThrownError&) {
            // Works on the error being handled, so it belongs inside a catch block.
            RethrowError();
        }
        FAIL() << "RethrowError returned";
    } catch (const ThrownError& e) {
        EXPECT_EQ(e.code(), 12);
        EXPECT_EQ(e.extra(), 34);
    }
}

TEST(Errors, LastErrorKeepsCodeAndModuleAndZeroClears) {
    ModuleHandle stackdb = AddResourceModule("errors-test-module");
    SetUtilityError(203, stackdb);
    EXPECT_EQ(GetUtilityError(), 203);
    EXPECT_EQ(GetUtilityErrorModule(), stackdb);
    // Code 0 clears the module as well, even though one is passed.
    SetUtilityError(0, stackdb);
    EXPECT_EQ(GetUtilityError(), 0);
    EXPECT_EQ(GetUtilityErrorModule(), nullptr);
}

TEST(Errors, ErrorTextComesFromTheErrorsOwnModule) {
    static const StringResource moduleTexts[] = {{200, "no memory"}, {213, "entry not found"}};
    static const StringResource programTexts[] = {{200, "program text 200"}};
    ModuleHandle stackdb = AddResourceModule("errors-test-texts");
    AddStringTable(stackdb, moduleTexts, 2);
    // A null module stands for the program's own texts. Code 200 exists in both tables, so the
    // answer shows which one was searched.
    AddStringTable(nullptr, programTexts, 1);

    struct Case {
        int32_t code;
        ModuleHandle module;
        bool found;
        const char* text;
    };
    const Case cases[] = {
        {200, stackdb, true, "no memory"},
        {213, stackdb, true, "entry not found"},
        {200, nullptr, true, "program text 200"},
        {214, stackdb, false, ""},      // an error without text
        {0, stackdb, false, ""},        // no error
        {70000, stackdb, false, ""},    // beyond the string ids
    };
    for (const auto& c : cases) {
        SetUtilityError(c.code, c.module);
        // The length byte starts at 99, so a failed lookup passes only if it writes an empty
        // string itself.
        unsigned char text[256] = {99};
        EXPECT_EQ(GetUtilityErrorText(text), c.found) << c.code;
        EXPECT_EQ(std::string(reinterpret_cast<char*>(text + 1), text[0]), c.text) << c.code;
    }
    SetUtilityError(0, nullptr);
}

}  // namespace

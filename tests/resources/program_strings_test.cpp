// The program's string table: the texts the runtime shows.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "platform/util/resources.h"
#include "resources/modification_string_ids.h"
#include "resources/program_strings.h"
#include "runtime/call.h"

namespace {

// The resource text is counted: text[0] holds the length and the characters follow, so the string
// is built from that length and not from a terminator. A length byte reaches at most 255, which
// together with the byte itself fills the 256-byte buffer. A missing resource yields a marker text
// that makes the comparisons fail with readable output.
std::string Load(uint16_t id) {
    unsigned char text[256];
    if (!LoadStringResource(text, nullptr, id)) return "<absent>";
    return std::string(reinterpret_cast<char*>(text + 1), text[0]);
}

TEST(ProgramStringsTest, RuntimeErrorTextsAreExact) {
    RegisterProgramStrings();
    const struct {
        uint16_t id;
        const char* text;
    } cases[] = {
        {330, "DataSize must be even in "},
        {331, "ObjectSize must be even in "},
        {332, "NewPtr failed, can't create class "},
        {333, "DataSize smaller than superclass of "},
        {334, "ObjectSize smaller than superclass of "},
        {335, "Unimplemented method called for "},
    };
    for (const auto& c : cases) EXPECT_EQ(Load(c.id), c.text) << c.id;
}

TEST(ProgramStringsTest, TheDeletionWarningsHaveTexts) {
    RegisterProgramStrings();
    // A stack file must never be deleted from a dialog without words.
    EXPECT_EQ(Load(kMsgDeleteWarningTitle), "Delete");
    for (uint16_t id : {kMsgDeleteStackWarning, kMsgDeleteBackgroundWarning}) {
        const std::string text = Load(id);
        EXPECT_NE(text, "<absent>") << id;
        EXPECT_NE(text.find("cannot be undone"), std::string::npos) << id;
    }
    EXPECT_NE(Load(kMsgDeleteStackWarning).find("file"), std::string::npos);
}

std::vector<std::string> messages;
void Capture(const unsigned char* counted) {
    messages.emplace_back(reinterpret_cast<const char*>(counted + 1), counted[0]);
}

// Sends an odd instance size through registration to join two halves: the text is the one
// registered under 331, and the runtime appends the class name Odd1. The error is a report and no
// refusal, so the record still comes back.
TEST(ProgramStringsTest, RegistrationErrorsShowTheProgramsText) {
    RegisterProgramStrings();
    // Starting from an empty registry lets Object be registered anew below.
    FreeAllClasses();
    _GTN_INITRAWOBJ();
    ClassRecord* object = _GTN_INITOBJECT();
    MessageTextHook old = SetMessageTextHook(Capture);
    ClassRecord* odd = _GTN_NEWCLASS2(ClassIdOf("Odd1"), object, kObjectClassDataSize, 0, 0,
                                      sizeof(ObjectHeader) + 1, 0, nullptr, nullptr);
    SetMessageTextHook(old);
    EXPECT_NE(odd, nullptr);
    EXPECT_EQ(messages, std::vector<std::string>{"ObjectSize must be even in Odd1"});
    FreeAllClasses();
}

}  // namespace

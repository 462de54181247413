// The part requests of external commands over a real stack: a routine names
// a part by a reference written as script text and reads its content handle
// (117), sets its content from its own bytes (116) and reads its additional
// data (115); a reference to no part, or to something that is no card
// component, fails with result 1.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "card_fixture.h"
#include "extension_test_support.h"
#include "objects/component_base.h"
#include "objects/part_data.h"
#include "script/object_path.h"
#include "script/scanner.h"
#include "shell/extension_registry.h"
#include "shell/external_commands.h"
#include "support/part_class_double.h"

namespace {

using card_fixture::CardFixture;

ObjectHandle g_card = nullptr;
ObjectHandle ThisCard() {
    Retain(g_card);
    return g_card;
}

intptr_t DataPart_InitClass(ClassRecord* cls) {
    ComponentClassData* data = ComponentClassDataOf(cls);
    data->persistent.parts.partDataClass = PartDataClass;
    data->persistent.parts.addDataClass = AdditionalDataClass;
    SetPersistentClassNames(cls, reinterpret_cast<const unsigned char*>("\x08" "datapart"), nullptr, nullptr, nullptr);
    return 0;
}

std::vector<std::string> g_seen;

// The requests a routine makes, each answer noted as "code result text".
void Ask(LumbraParamBlock* block, uint16_t code, intptr_t a, intptr_t b = 0, intptr_t c = 0) {
    ext_test::Request(block, code, a, b, c);
    std::string text;
    if (code != LUMBRA_SET_PART_TEXT && block->requestOut[0] != 0) {
        auto* handle = reinterpret_cast<Handle>(block->requestOut[0]);
        text = std::string(static_cast<const char*>(HandleData(handle)), GetHandleSize(handle));
        FreeHandle(handle);
    }
    g_seen.push_back(std::to_string(code) + " " + std::to_string(block->requestResult) + " " + text);
}

void PartRequests(LumbraParamBlock* block) {
    static const char kAlpha[] = "card part \"Alpha\"";
    static const char kMissing[] = "card part 7";
    static const char kCard[] = "this card";
    static const char kBytes[] = "new text";
    Ask(block, LUMBRA_GET_PART_HANDLE, reinterpret_cast<intptr_t>(kAlpha));
    Ask(block, LUMBRA_SET_PART_TEXT, reinterpret_cast<intptr_t>(kAlpha), reinterpret_cast<intptr_t>(kBytes), 8);
    Ask(block, LUMBRA_GET_PART_HANDLE, reinterpret_cast<intptr_t>(kAlpha));
    Ask(block, LUMBRA_SET_PART_TEXT, reinterpret_cast<intptr_t>(kAlpha), reinterpret_cast<intptr_t>(kBytes), 40000);
    Ask(block, LUMBRA_GET_PART_HANDLE, reinterpret_cast<intptr_t>(kMissing));
    Ask(block, LUMBRA_GET_PART_HANDLE, reinterpret_cast<intptr_t>(kCard));
    Ask(block, LUMBRA_SET_PART_TEXT, reinterpret_cast<intptr_t>(kMissing), reinterpret_cast<intptr_t>(kBytes), 3);
    Ask(block, LUMBRA_GET_PART_DATA, reinterpret_cast<intptr_t>(kMissing));
}

class ExternalPartsTest : public CardFixture {
protected:
    void SetUp() override {
        CardFixture::SetUp();
        dataClass_ = test_support::NewPartClass<&DataPart_InitClass>(ClassIdOf("tPDt"));
        ASSERT_NE(dataClass_, nullptr);
        part_ = NewPart(false, dataClass_, PortRect{10, 10, 40, 90}, "Alpha");
        ASSERT_NE(part_, nullptr);
        g_card = card_;
        SetCardViewCardSource(&ThisCard);
        ASSERT_NO_FATAL_FAILURE(commands_.Load(EXT_TEST_COMMANDS));
        g_seen.clear();
    }
    void TearDown() override {
        commands_.Free();
        SetCardViewCardSource(nullptr);
        g_card = nullptr;
        CardFixture::TearDown();
    }
    void RunRequests() { commands_.Run(&PartRequests); }
    ClassRecord* dataClass_ = nullptr;
    ObjectHandle part_ = nullptr;
    ext_test::HookedCommands commands_;
};

TEST_F(ExternalPartsTest, ARoutineReadsAndSetsAPartsContentByItsReference) {
    RunRequests();
    const std::vector<std::string> expected = {
        "117 1 ",             // no content yet: no handle
        "116 0 ",             // set from the routine's own 8 bytes
        "117 0 new text",     // and read back
        "116 1 ",             // a length no part can hold
        "117 1 ",             // no such part
        "117 1 ",             // a card is no card component
        "116 1 ",
        "115 1 ",
    };
    EXPECT_EQ(g_seen, expected);
}

}  // namespace

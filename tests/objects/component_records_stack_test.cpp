// The records of a card part in a real stack file: its text info keeps its
// font through the stack's font table (by name, so that a program that
// numbers its fonts differently reads the same font back), its colours and
// its content, across a save and a reopening.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "stackdb/codec/block_codec.h"
#include "objects/card_object.h"
#include "objects/card_part.h"
#include "shell/class_table.h"
#include "objects/component_base.h"
#include "objects/component_info.h"
#include "objects/document_graphics.h"
#include "objects/part_data.h"
#include "objects/stack_info.h"
#include "objects/stack_object.h"
#include "objects/storage_classes.h"
#include "platform/util/handles.h"
#include "platform/util/string_handles.h"
#include "script/engine_imports.h"
#include "script/registries.h"
#include "stackdb/keva.h"
#include "stackdb/keva_constants.h"
#include "stackdb/keva_imports.h"
#include "stackdb/object_store.h"
#include "support/counted.h"
#include "support/font_table_double.h"
#include "support/real_stack_fixture.h"
#include "support/script_engine_setup.h"
#include "support/part_class_double.h"

namespace {

using test_support::Counted;
using test_support::Text;


// The program's font table: run-time number = position + 10.

ClassRecord* g_partClass = nullptr;

// Gives the test class text content by naming PartDataClass as its data class; no additional-data
// class is set. The names are counted strings whose first byte is the length: 4 for "part". The
// escape can run straight into the word here because "p" is not a hexadecimal digit.
intptr_t TestPart_InitClass(ClassRecord* cls) {
    ComponentClassDataOf(cls)->persistent.parts.partDataClass = PartDataClass;
    SetPersistentClassNames(cls, reinterpret_cast<const unsigned char*>("\x04part"), nullptr,
                            nullptr, reinterpret_cast<const unsigned char*>("\x04Part"));
    return 0;
}

class ComponentRecordsStackTest : public real_stack::RealStackTest {
protected:
    // The base set-up has to come first: CardPartClass is checked right after it and the test
    // class is derived from it. After SetNames, Arial is number 10 and Symbol 11.
    void SetUp() override {
        real_stack::RealStackTest::SetUp();
        ASSERT_NE(CardPartClass, nullptr);
        g_partClass = test_support::NewPartClass<&TestPart_InitClass>(ClassIdOf("TPrt"));
        ASSERT_NE(g_partClass, nullptr);
        fonts_.SetNames({"Arial", "Symbol"});
        // The table that was active before is kept so that TearDown can put it back.
        previous_ = SetDocumentGraphics(test_support::FontTableDouble::Entries());
        path_ = Path("records.stk");
    }
    // The base tear-down runs while the test's font table is still installed. Only then is the
    // earlier table put back, since fonts_ goes away with the fixture.
    void TearDown() override {
        real_stack::RealStackTest::TearDown();
        SetDocumentGraphics(previous_);
    }

    std::string path_;
    test_support::FontTableDouble fonts_{false};
    const DocumentGraphics* previous_ = nullptr;
};

TEST_F(ComponentRecordsStackTest, TextInfoAndContentSurviveASaveAndAReopening) {
    {
        // Creating the stack gives back its first card; the stack itself is reached through the
        // card's owner.
        auto* card = Hold<Card>(SendClass<CreateStackRootMethod>(StackClass, kSelCreateStack, 0u,
                                                                 Counted(path_).bytes));
        ASSERT_NE(card, nullptr);
        auto* stack = static_cast<Stack*>(card->base.owner);
        auto* part = Hold<CardPart>(
            Send<intptr_t(ClassRecord*, intptr_t, const unsigned char*, int32_t, uint8_t)>(
                card, kSelCreateSubObject, g_partClass, intptr_t(0), Counted("t").bytes,
                int32_t(-1), uint8_t(0)));
        ASSERT_NE(part, nullptr);
        // Position 1 in the font list plus 10 gives 11.
        Send<TextAttributeSetMethod>(part, kSelSetTextFont, int16_t(11));   // Symbol
        Send<TextAttributeSetMethod>(part, kSelSetTextSize, int16_t(18));
        Send<TextAttributeSetMethod>(part, kSelSetTextStyle, int16_t(1));
        Send<TextAlignSetMethod>(part, kSelSetTextAlign, uint8_t(1));
        Send<SetColorMethod>(part, kSelSetForeColor, 0x00102030u);
        // 5 + 1 + 5 = 11 bytes, with no terminating null. The handle goes to the part with the set
        // call and is not freed here.
        Handle content = AllocHandle(11);
        std::memcpy(HandleData(content), "hello\rworld", 11);
        Send<SetDataHandleMethod>(part, kSelSetDataHandle, content);
        ASSERT_NE(Send<intptr_t(uint16_t, uint16_t)>(stack, kSelSaveObject, uint16_t(0),
                                                     uint16_t(0)),
                  0);
        // The write entered the font in the stack's table.
        EXPECT_EQ(Send<GetFontNumberMethod>(stack, kSelGetFontNumber, int16_t(0)), 11);
        // The stack came from the card's owner field, not from a call that hands out a reference,
        // so one is added before Hold takes the stack on for CloseAll.
        Retain(stack);
        Hold<Stack>(reinterpret_cast<intptr_t>(stack));
        CloseAll();
    }

    // Another run of the program, whose font table numbers Symbol 12.
    fonts_.SetNames({"Courier", "Times", "Symbol"});
    auto* stack =
        Hold<Stack>(SendClass<OpenRootMethod>(StackClass, kSelOpenRoot, 0u, kOpenReadWrite,
                                              Counted(path_).bytes));
    ASSERT_NE(stack, nullptr);
    auto* card = Hold<Card>(Send<SubObjectByNumberMethod>(stack, kSelGetSubObjectByNumber,
                                                          CardClass, intptr_t(0), 0));
    ASSERT_NE(card, nullptr);
    // The number counts from 0 among the card's parts of the given class.
    auto* part = Hold<CardPart>(
        reinterpret_cast<intptr_t>(_GTN_GETCARDCCBYNUMBER(card, g_partClass, 0)));
    ASSERT_NE(part, nullptr);
    // Position 2 plus 10. Had the record kept the bare run-time number 11, the font would now be
    // Times, at position 1.
    EXPECT_EQ(Send<TextAttributeGetMethod>(part, kSelGetTextFont), 12);
    EXPECT_EQ(Send<TextAttributeGetMethod>(part, kSelGetTextSize), 18);
    EXPECT_EQ(Send<TextAttributeGetMethod>(part, kSelGetTextStyle), 1);
    EXPECT_EQ(Send<TextAttributeGetMethod>(part, kSelGetTextAlign), 1);
    // Measured without a graphics measure: 18 gives a line of 24 and an ascent of 18.
    EXPECT_EQ(Send<TextAttributeGetMethod>(part, kSelGetTextHeight), 24);
    EXPECT_EQ(uint32_t(Send<GetColorMethod>(part, kSelGetForeColor)), 0x00102030u);
    // The text colour was not set above, so the default has to come back, not the fore colour
    // stored beside it.
    EXPECT_EQ(uint32_t(Send<GetColorMethod>(part, kSelGetTextColor)), kDefaultTextColor);
    // The argument 1 asks for a copy, which belongs to the test and is freed at the end.
    auto copy = reinterpret_cast<Handle>(Send<GetDataHandleMethod>(part, kSelGetDataHandle,
                                                                   uint8_t(1)));
    ASSERT_NE(copy, nullptr);
    // The string is built with the handle's size because the content has no terminating null; a
    // wrong stored length would fail the comparison as well.
    EXPECT_EQ(std::string(static_cast<const char*>(HandleData(copy)), GetHandleSize(copy)),
              "hello\rworld");
    FreeHandle(copy);
}

}  // namespace

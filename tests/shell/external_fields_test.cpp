// The field requests of external routines over real fields of a real stack:
// a routine reads and sets a card field and a background field by name,
// number and id (20 to 25), takes a copy of a word-processor field's edit
// record (101 to 103) and puts it into another (104 to 106); a field that is
// not there, a plain field asked for as a word-processor field and an edit
// record the program did not hand out all fail with result 1.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "extension_test_support.h"
#include "objects/card_part.h"
#include "parts/field_external_records.h"
#include "parts/field_variants.h"
#include "script/chunks.h"
#include "script/object_path.h"
#include "script/scanner.h"
#include "script/script_value.h"
#include "shell/extension_registry.h"
#include "shell/external_commands.h"
#include "stackdb/contracts/class_ids.h"
#include "support/real_stack_fixture.h"
#include "text/text_edit_record.h"

namespace {

ObjectHandle g_card = nullptr;
ObjectHandle ThisCard() {
    Retain(g_card);
    return g_card;
}

std::vector<std::string> g_seen;
intptr_t g_alphaId = 0;
intptr_t g_gammaId = 0;

// One request from the routine, its answer noted as "code result text"; a
// text handle answered is read and freed, an edit record's text is read.
intptr_t Ask(LumbraParamBlock* block, uint16_t code, intptr_t a, intptr_t b, intptr_t c = 0) {
    ext_test::Request(block, code, a, b, c);
    std::string text;
    const intptr_t out = block->requestOut[0];
    const bool getting = (code >= LUMBRA_GET_FIELD_BY_NAME && code <= LUMBRA_GET_FIELD_BY_ID) ||
                         (code >= LUMBRA_GET_WP_FIELD_BY_NAME && code <= LUMBRA_GET_WP_FIELD_BY_ID);
    if (getting && out != 0) {
        if (code >= LUMBRA_GET_WP_FIELD_BY_NAME) {
            const auto* record = reinterpret_cast<const TextEditRecord*>(out);
            text.assign(reinterpret_cast<const char*>(TextBytes(record)), record->length);
        } else {
            auto* handle = reinterpret_cast<Handle>(out);
            text = static_cast<const char*>(HandleData(handle));   // C text
            FreeHandle(handle);
        }
    }
    g_seen.push_back(std::to_string(code) + " " + std::to_string(block->requestResult) + " " + text);
    return out;
}

intptr_t Name(const char* counted) { return reinterpret_cast<intptr_t>(counted); }
intptr_t CText(Handle* keep, const char* text) {
    *keep = AllocHandle(uint32_t(std::strlen(text) + 1));
    std::memcpy(HandleData(*keep), text, std::strlen(text) + 1);
    return reinterpret_cast<intptr_t>(*keep);
}

void FieldRequests(LumbraParamBlock* block) {
    Handle a = nullptr, b = nullptr;
    Ask(block, LUMBRA_GET_FIELD_BY_NAME, 1, Name("\x05" "alpha"));
    Ask(block, LUMBRA_GET_FIELD_BY_NUM, 1, 0);
    Ask(block, LUMBRA_GET_FIELD_BY_ID, 1, g_alphaId);
    Ask(block, LUMBRA_GET_FIELD_BY_NAME, 0, Name("\x04" "Beta"));
    Ask(block, LUMBRA_GET_FIELD_BY_NAME, 1, Name("\x04" "Nope"));
    Ask(block, LUMBRA_GET_FIELD_BY_NUM, 1, 5);
    Ask(block, LUMBRA_SET_FIELD_BY_NAME, 1, Name("\x05" "Alpha"), CText(&a, "set by name"));
    Ask(block, LUMBRA_SET_FIELD_BY_NUM, 0, 0, CText(&b, "background text"));
    Ask(block, LUMBRA_GET_FIELD_BY_NUM, 0, 0);
    Ask(block, LUMBRA_SET_FIELD_BY_ID, 1, 99999, reinterpret_cast<intptr_t>(a));
    FreeHandle(a);
    FreeHandle(b);

    const intptr_t copy = Ask(block, LUMBRA_GET_WP_FIELD_BY_NAME, 1, Name("\x05" "Gamma"));
    Ask(block, LUMBRA_GET_WP_FIELD_BY_ID, 1, g_gammaId);
    Ask(block, LUMBRA_GET_WP_FIELD_BY_NAME, 1, Name("\x05" "Alpha"));   // a plain field
    Ask(block, LUMBRA_SET_WP_FIELD_BY_NAME, 1, Name("\x05" "Delta"), copy);
    Ask(block, LUMBRA_GET_WP_FIELD_BY_NUM, 1, 1);
    TextEditRecord stranger{};
    Ask(block, LUMBRA_SET_WP_FIELD_BY_NUM, 1, 1, reinterpret_cast<intptr_t>(&stranger));
    Ask(block, LUMBRA_SET_WP_FIELD_BY_NUM, 1, 1, 0);
    Ask(block, LUMBRA_SET_WP_FIELD_BY_ID, 1, 99999, copy);
}

using CreatePartMethod = intptr_t(ClassRecord*, intptr_t, const unsigned char*, int32_t, uint8_t);

class ExternalFieldsTest : public real_stack::RealStackTest {
protected:
    void SetUp() override {
        RealStackTest::SetUp();
        ASSERT_NE(FieldClass, nullptr);
        ASSERT_NE(WPFieldClass, nullptr);
        Card* card = NewStackCardAt(Path("FIELDS.STA"));
        ASSERT_NE(card, nullptr);
        ObjectHandle background = Hold(Send<intptr_t()>(card, kSelGetBkgndObject));
        ASSERT_NE(background, nullptr);
        alpha_ = NewField(card, FieldClass, "Alpha", "card text");
        beta_ = NewField(background, FieldClass, "Beta", "");
        gamma_ = NewField(card, WPFieldClass, "Gamma", "styled words");
        delta_ = NewField(card, WPFieldClass, "Delta", "");
        ASSERT_TRUE(alpha_ && beta_ && gamma_ && delta_);
        g_alphaId = Send<intptr_t()>(alpha_, kSelGetID);
        g_gammaId = Send<intptr_t()>(gamma_, kSelGetID);
        g_card = card;
        SetCardViewCardSource(&ThisCard);
        SetExternalFieldRecords(FieldRecordsForExternals());
        ASSERT_NO_FATAL_FAILURE(commands_.Load(EXT_TEST_COMMANDS));
        g_seen.clear();
    }
    void TearDown() override {
        commands_.Free();
        SetExternalFieldRecords(nullptr);
        SetCardViewCardSource(nullptr);
        g_card = nullptr;
        RealStackTest::TearDown();
    }
    ObjectHandle NewField(ObjectHandle owner, ClassRecord* cls, const char* name, const std::string& text) {
        ObjectHandle field = Hold(Send<CreatePartMethod>(owner, kSelCreateSubObject, cls, intptr_t(0),
                                                         real_stack::Counted(name).bytes, int32_t(-1), uint8_t(0)));
        if (field == nullptr) return nullptr;
        const PortRect rect{10, 10, 60, 200};
        Send<InfoSetRectMethod>(field, kSelSetRectangle, &rect);
        if (!text.empty()) {
            ScriptValue value{};
            SetValueBytes(&value, text.data(), uint32_t(text.size()), false);
            Send<PartSetDataMethod>(field, kSelSetData, &value, static_cast<ChunkList*>(nullptr),
                                    uint16_t(IntoPrepositionId()));
            DiscardValue(&value);
        }
        return field;
    }
    std::string Content(ObjectHandle field) {
        ScriptValue value{};
        SetValueEmpty(&value, false);
        Send<PartGetDataMethod>(field, kSelGetData, &value, static_cast<ChunkList*>(nullptr));
        std::string text;
        if (value.kind == kValueText && value.payload.text.handle != nullptr)
            text.assign(static_cast<const char*>(HandleData(value.payload.text.handle)),
                        GetHandleSize(value.payload.text.handle));
        FreeValue(&value);
        return text;
    }
    void RunRequests() { commands_.Run(&FieldRequests); }
    ObjectHandle alpha_ = nullptr, beta_ = nullptr, gamma_ = nullptr, delta_ = nullptr;
    ext_test::HookedCommands commands_;
};

TEST_F(ExternalFieldsTest, ARoutineReadsAndSetsRealFieldsAndCopiesEditRecords) {
    RunRequests();
    const std::vector<std::string> expected = {
        "20 0 card text",         // by name, case ignored
        "21 0 card text",         // the first plain field of the card
        "22 0 card text",         // by id
        "20 0 ",                  // the background field, empty for this card
        "20 1 ",                  // no such field
        "21 1 ",
        "23 0 ",                  // set by name
        "24 0 ",                  // the background field's text for this card
        "21 0 background text",
        "25 1 ",                  // no such id
        "101 0 styled words",     // a copy of the word-processor field's record
        "103 0 styled words",
        "101 1 ",                 // a plain field is no word-processor field
        "104 0 ",                 // the copy put into the other one
        "102 0 styled words",     // which now holds the text
        "105 1 ",                 // a record the program did not hand out
        "105 1 ",
        "106 1 ",
    };
    EXPECT_EQ(g_seen, expected);
    EXPECT_EQ(Content(alpha_), "set by name");
    EXPECT_EQ(Content(delta_), "styled words");
    EXPECT_EQ(Content(gamma_), "styled words");
}

}  // namespace

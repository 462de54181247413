// User properties of a card's info record survive closing and reopening the
// stack: they are stored by the id of their entry in the stack's named-entry
// table and come back under the run-time index that the next opening hands
// out for that name.
#include <map>

#include "object_store_support.h"
#include "objects/record_services.h"
#include "platform/util/handles.h"
#include "stackdb/named_entries.h"
#include "shell/class_table.h"

// From the info record's interface (its header and the store's both name
// the can't-modify selectors, so the few used here are spelt out).
extern ClassRecord* InfoRecordClass;
inline constexpr Selector kSelSetUserPropertyOp = SelectorOf("SetUserProperty");
inline constexpr Selector kSelGetUserPropertyOp = SelectorOf("GetUserProperty");
using SetUserPropertyMethod = intptr_t(ClassId classId, int16_t propertyId, Handle value);
using GetUserPropertyMethod = intptr_t(int16_t propertyId);

namespace store_test {
namespace {

// The script engine's side: run-time indexes by name, new ones every opening.
struct Engine {
    std::map<std::string, int16_t> indexes;
    int16_t next = 500;
};
Engine g_engine;

int16_t RegisterName(const unsigned char* name, ClassId, uint16_t) {
    const std::string key = S(name);
    auto it = g_engine.indexes.find(key);
    if (it != g_engine.indexes.end()) return it->second;
    return g_engine.indexes[key] = g_engine.next++;
}
void UnregisterName(const unsigned char*, uint16_t, ClassId) {}
bool NameOfIndex(int16_t index, unsigned char* name) {
    for (const auto& [key, value] : g_engine.indexes) {
        if (value != index) continue;
        name[0] = uint8_t(key.size());
        std::memcpy(name + 1, key.data(), key.size());
        return true;
    }
    return false;
}

class UserPropertyTest : public StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        ASSERT_NE(RegisterBuiltinClass(kClassIdInfoRecord), nullptr);
        ASSERT_NE(InfoRecordClass, nullptr);
        PersistentClassOf(g_cardClass)->infoClass = InfoRecordClass;
        KevaImportTable imports = KevaImports();
        imports.registerUserProperty = &RegisterName;
        imports.unregisterUserProperty = &UnregisterName;
        _GTN_SETKEVAIMPORTS(&imports);
        previous_ = SetPropertyNameLookup(&NameOfIndex);
        g_engine = Engine{};
    }
    void TearDown() override {
        SetPropertyNameLookup(previous_);
        StoreTest::TearDown();
    }

    static bool SetUser(ObjectHandle info, int16_t index, const std::string& value) {
        Handle h = AllocHandle(uint32_t(value.size()));
        std::memcpy(HandleData(h), value.data(), value.size());
        const bool changed =
            Send<SetUserPropertyMethod>(info, kSelSetUserPropertyOp, kClassIdCard, index, h) != 0;
        FreeHandle(h);
        return changed;
    }
    static std::string GetUser(ObjectHandle info, int16_t index) {
        auto h = reinterpret_cast<Handle>(Send<GetUserPropertyMethod>(info, kSelGetUserPropertyOp, index));
        if (!h) return "<none>";
        std::string value(static_cast<const char*>(HandleData(h)), GetHandleSize(h));
        FreeHandle(h);
        return value;
    }

    PropertyNameLookupProc previous_ = nullptr;
};

TEST_F(UserPropertyTest, UserPropertiesComeBackThroughTheNamedEntryTable) {
    ObjectHandle stack = Create("props.sta");
    ASSERT_NE(stack, nullptr);
    ObjectHandle bg = _GTN_CREATEBKGND(stack, nullptr, -1);
    ObjectHandle card = _GTN_CREATECARD(stack, nullptr, -1, bg);
    ASSERT_TRUE(bg && card);
    ObjectRecord* header = StoreRecordOf(stack);
    auto colour = P("colour"), weight = P("weight");
    uint32_t colourEntry = 0, weightEntry = 0;
    const int16_t colourIndex = _GTN_NAMETABLEADD(header, kClassIdCard, 0, colour.data(), &colourEntry);
    const int16_t weightIndex = _GTN_NAMETABLEADD(header, kClassIdCard, 0, weight.data(), &weightEntry);
    ASSERT_GE(colourIndex, 0);
    ASSERT_GE(weightIndex, 0);
    ObjectHandle info = InfoOf(card);
    ASSERT_EQ(ClassOf(info), InfoRecordClass);
    EXPECT_TRUE(SetUser(info, colourIndex, "blue"));
    EXPECT_TRUE(SetUser(info, weightIndex, "12 kg"));
    EXPECT_EQ(GetUser(info, colourIndex), "blue");
    Release(card);
    Release(bg);
    ASSERT_TRUE(_GTN_SAVESTACK(stack, 0, 0));
    CloseStack(stack);

    // The next opening hands out other indexes for the same names.
    g_engine = Engine{};
    g_engine.next = 900;
    g_engine.indexes["unrelated"] = g_engine.next++;
    stack = Open("props.sta");
    ASSERT_NE(stack, nullptr);
    ASSERT_EQ(g_engine.indexes.count("colour"), 1u);
    const int16_t colourNow = g_engine.indexes["colour"];
    const int16_t weightNow = g_engine.indexes["weight"];
    EXPECT_NE(colourNow, colourIndex);
    card = _GTN_GETCARDBYNUMBER(stack, 0, nullptr);
    ASSERT_NE(card, nullptr);
    info = InfoOf(card);
    EXPECT_EQ(GetUser(info, colourNow), "blue");
    EXPECT_EQ(GetUser(info, weightNow), "12 kg");
    EXPECT_EQ(GetUser(info, g_engine.indexes["unrelated"]), "<none>");
    Release(card);
    CloseStack(stack);
}

}  // namespace
}  // namespace store_test

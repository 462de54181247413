// A stack the program writes with parts of the classes that compact entries
// name by table index: with info compression on, the card's part directory
// goes to disk in the compact form, each class as its index, and reads back
// with every part of its own class.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "objects/card_part.h"
#include "objects/component_base.h"
#include "objects/part_data.h"
#include "support/real_stack_fixture.h"
#include "stackdb/block_record.h"
#include "stackdb/free_extents.h"

using namespace real_stack;

namespace {

std::vector<uint8_t> FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The blocks of a file, walked by their allocated lengths from the header on.
std::vector<uint32_t> BlocksOfType(const std::vector<uint8_t>& file, uint16_t type) {
    std::vector<uint32_t> found;
    for (uint32_t at = kHeaderFileOffset; at + kDiskBlockHeaderBytes <= file.size();) {
        const uint32_t allocated = GetLE32(file.data() + at + kDiskAllocatedOffset);
        if (allocated == 0 || allocated % kBlockUnit != 0) break;
        if (GetLE16(file.data() + at) == type) found.push_back(at);
        at += allocated;
    }
    return found;
}

// Part classes under two ids of the table, as a program with buttons and
// fields registers them.
intptr_t TablePart_InitClass(ClassRecord* cls) {
    ComponentClassDataOf(cls)->persistent.parts.partDataClass = PartDataClass;
    SetPersistentClassNames(cls, reinterpret_cast<const unsigned char*>("\x04part"), nullptr, nullptr,
                            reinterpret_cast<const unsigned char*>("\x04Part"));
    return 0;
}

class CompactEntriesTest : public RealStackTest {
protected:
    void RegisterTableClasses() {
        MethodBinding overrides[] = {Bind<&TablePart_InitClass>(kSelInitClass)};
        for (ClassId id : {ClassIdOf("Butt"), ClassIdOf("TNTF")}) {
            // The program's own class where it has one.
            if (_GTN_GETCLASSPTR(id) != nullptr) continue;
            ClassRecord* cls = _GTN_NEWCLASS2(id, CardPartClass, kComponentClassDataSize, 0, 1,
                                              sizeof(CardPart), 0, nullptr, overrides);
            ASSERT_NE(cls, nullptr);
            TablePart_InitClass(cls);
        }
    }
};

TEST_F(CompactEntriesTest, PartsOfTableClassesAreWrittenByIndexAndReadBack) {
    RegisterTableClasses();
    ClassRecord* buttonClass = _GTN_GETCLASSPTR(ClassIdOf("Butt"));
    ClassRecord* fieldClass = _GTN_GETCLASSPTR(ClassIdOf("TNTF"));
    ASSERT_NE(buttonClass, nullptr);
    ASSERT_NE(fieldClass, nullptr);
    Stack* stack = NewStack("compact.sta");
    ASSERT_NE(stack, nullptr);
    ASSERT_TRUE(_GTN_SETCOMPRESSIONFLAGS(stack, kCompressInfo, 0));
    Card* card = FirstCard(stack);
    ASSERT_NE(card, nullptr);
    const char* const names[] = {"first button", "second button", "a field", "third button"};
    ClassRecord* const classes[] = {buttonClass, buttonClass, fieldClass, buttonClass};
    for (int i = 0; i < 4; ++i) {
        auto* part = Hold<CardPart>(Send<intptr_t(ClassRecord*, intptr_t, const unsigned char*, int32_t, uint8_t)>(
            card, kSelCreateSubObject, classes[i], intptr_t(0), Counted(names[i]).bytes, int32_t(-1), uint8_t(0)));
        ASSERT_NE(part, nullptr) << names[i];
    }
    ASSERT_TRUE(_GTN_SAVESTACK(stack, 0, 0));
    CloseAll();

    const std::vector<uint8_t> file = FileBytes(Path("compact.sta"));
    const std::vector<uint32_t> directories = BlocksOfType(file, uint16_t(kBlockTypeCard + kKindSubObjects));
    ASSERT_EQ(directories.size(), 1u);
    const uint8_t* block = file.data() + directories[0];
    ASSERT_EQ(block[kDiskFlagsOffset] & kBlockEncoded, kBlockEncoded);
    ASSERT_EQ(GetLE16(block + 22), 4);
    // Compact entries: flag (table index, 2-byte id), id, name length, flags.
    const uint8_t* entry = block + kEntryDiskHeader;
    for (int i = 0; i < 4; ++i, entry += 5) {
        EXPECT_EQ(entry[0], classes[i] == buttonClass ? 1 : 2) << names[i];
        EXPECT_EQ(entry[3], std::strlen(names[i]));
    }

    RestartClasses();
    RegisterTableClasses();
    Stack* back = OpenStack("compact.sta");
    ASSERT_NE(back, nullptr);
    Card* again = FirstCard(back);
    ASSERT_NE(again, nullptr);
    buttonClass = _GTN_GETCLASSPTR(ClassIdOf("Butt"));
    fieldClass = _GTN_GETCLASSPTR(ClassIdOf("TNTF"));
    for (int n = 0; n < 3; ++n) {
        auto* part = Hold<CardPart>(reinterpret_cast<intptr_t>(_GTN_GETCARDCCBYNUMBER(again, buttonClass, n)));
        ASSERT_NE(part, nullptr) << n;
        EXPECT_EQ(ClassOf(part), buttonClass);
    }
    auto* field = Hold<CardPart>(reinterpret_cast<intptr_t>(_GTN_GETCARDCCBYNUMBER(again, fieldClass, 0)));
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(ClassOf(field), fieldClass);
    unsigned char name[256] = {};
    ASSERT_TRUE(_GTN_GETCCNAME(field, name));
    EXPECT_EQ(Text(name), "a field");
}

}  // namespace

// The built-in classes against a table of their own, written out here apart
// from the class table of the program: for every class, its id, superclass,
// the numbers of its new and overriding operations and its export ordinal;
// once registered, its class record's id, superclass and method-table size.
// A typo in either table, or a registration that strays from its row, shows.
#include <set>
#include <string>
#include <vector>

#include "dictionary_test_support.h"
#include "shell/class_table.h"

using objects_test::RegistryTest;

namespace {

struct ExpectedClass {
    const char* id;          // four characters
    const char* superclass;  // empty for a root
    uint16_t newOperations;
    uint16_t overrides;
    uint16_t exportOrdinal;  // 0: not exported
};

// In registration order; the roots' ordinals are the runtime's exports.
const ExpectedClass kExpectedClasses[] = {
    {"OBJ_", "", 19, 0, 42},   // Object
    {"SOBJ", "", 6, 0, 41},   // SimpleObject
    {"PixB", "SOBJ", 34, 4, 105},   // PixelBuffer
    {"Pixl", "PixB", 10, 14, 104},   // PixelImage
    {"DICT", "SOBJ", 16, 2, 69},   // Dictionary
    {"SDCT", "DICT", 3, 9, 117},   // SortedDictionary
    {"NSDC", "SDCT", 0, 1, 87},   // SortedNameDictionary
    {"NIDC", "SDCT", 1, 5, 86},   // NameDictionary
    {"RES_", "SOBJ", 17, 3, 111},   // Resource
    {"ICON", "RES_", 3, 11, 74},   // Icon
    {"CRSR", "RES_", 1, 6, 65},   // Cursor
    {"VEfM", "SOBJ", 14, 2, 151},   // VisualEffectManager
    {"VEff", "SOBJ", 7, 2, 150},   // VisualEffect
    {"VEsc", "VEff", 0, 4, 139},   // ScrollEffect
    {"VEzm", "VEff", 0, 4, 143},   // ZoomEffect
    {"VEir", "VEff", 0, 4, 137},   // IrisEffect
    {"VEbn", "VEff", 0, 4, 135},   // BarnDoorEffect
    {"VEds", "VEff", 0, 4, 136},   // DissolveEffect
    {"VEvt", "VEff", 0, 3, 141},   // VenetianBlindsEffect
    {"VEwp", "VEff", 0, 4, 142},   // WipeEffect
    {"VEpl", "VEff", 0, 2, 138},   // PlainEffect
    {"VEsh", "VEff", 0, 5, 140},   // StretchEffect
    {"CmdH", "OBJ_", 17, 5, 62},   // CommandHandler
    {"ViCt", "CmdH", 11, 0, 147},   // ViewContainer
    {"View", "ViCt", 19, 15, 144},   // View
    {"OWHD", "OBJ_", 64, 6, 96},   // WindowPeer
    {"VMst", "View", 22, 3, 153},   // MenuView
    {"Mbar", "VMst", 9, 9, 80},   // MenuBarView
    {"SyMb", "Mbar", 8, 23, 120},   // SystemMenuBar
    {"VMen", "VMst", 4, 7, 152},   // PopupMenuView
    {"CHNK", "SOBJ", 3, 1, 59},   // Chunk
    {"TCHK", "CHNK", 11, 4, 123},   // TextChunk
    {"VAR_", "SOBJ", 7, 3, 130},   // Variable
    {"CTXT", "SOBJ", 10, 3, 64},   // ScriptContext
    {"TWND", "CmdH", 17, 7, 129},   // ToolWindow
    {"TBAR", "TWND", 9, 8, 0},   // ToolBarWindow
    {"PTBR", "TWND", 1, 6, 103},   // PaintToolBarWindow
    {"OVAR", "OBJ_", 7, 2, 93},   // RecordObject
    {"INFO", "OVAR", 32, 8, 78},   // InfoRecord
    {"CINF", "INFO", 13, 7, 52},   // ComponentInfo
    {"SCRP", "OVAR", 4, 7, 113},   // ScriptObject
    {"CCSC", "SCRP", 0, 3, 53},   // ClassScript
    {"PDAT", "OVAR", 3, 7, 110},   // PartData
    {"ADAT", "OVAR", 7, 3, 37},   // AdditionalData
    {"KEVA", "OBJ_", 103, 7, 90},   // PersistentObject
    {"MSTO", "KEVA", 1, 2, 89},   // ContainerObject
    {"ORES", "MSTO", 0, 13, 91},   // ResourceContainer
    {"ROOT", "MSTO", 9, 12, 112},   // RootObject
    {"MnRT", "ROOT", 6, 3, 84},   // MenuRoot
    {"MINF", "INFO", 6, 6, 81},   // MenuInfo
    {"MIIN", "INFO", 24, 7, 83},   // MenuItemInfo
    {"OSRS", "KEVA", 2, 9, 92},   // ResourceItem
    {"MItm", "OSRS", 36, 10, 82},   // MenuItem
    {"Menu", "ORES", 18, 10, 79},   // Menu
    {"IcoI", "INFO", 2, 7, 76},   // IconInfo
    {"ICOD", "OSRS", 0, 3, 75},   // IconData
    {"IcoL", "ORES", 0, 3, 77},   // IconLibrary
    {"Appl", "CmdH", 11, 3, 38},   // Application
    {"SINF", "INFO", 13, 7, 118},   // StackInfo
    {"CDIN", "INFO", 2, 7, 0},   // CardInfo
    {"Card", "MSTO", 18, 29, 49},   // Card
    {"VCrd", "View", 64, 24, 132},   // CardView
    {"BGIN", "INFO", 2, 7, 40},   // BackgroundInfo
    {"Bkgd", "MSTO", 13, 26, 39},   // Background
    {"CCmp", "KEVA", 85, 25, 50},   // ComponentBase
    {"VCCm", "View", 29, 12, 133},   // ComponentView
    {"STAK", "ROOT", 41, 30, 119},   // Stack
    {"VDef", "VCCm", 0, 1, 134},   // DefaultPartView
    {"defi", "CINF", 3, 8, 68},   // DefaultPartInfo
    {"Defa", "CCmp", 2, 3, 67},   // DefaultPart
    {"VBut", "VCCm", 3, 7, 145},   // ButtonView
    {"ButA", "ADAT", 2, 5, 0},   // ButtonData
    {"CTXI", "CINF", 2, 7, 63},   // TextInfo
    {"ButI", "CTXI", 17, 8, 46},   // ButtonInfo
    {"TCmp", "CCmp", 13, 3, 122},   // CardPart
    {"Butt", "TCmp", 20, 12, 44},   // Button
    {"DOBI", "CTXI", 22, 7, 72},   // DrawObjectInfo
    {"VDOB", "VCCm", 5, 7, 148},   // DrawObjectView
    {"DROB", "TCmp", 22, 5, 70},   // DrawObject
    {"PSel", "View", 22, 12, 101},   // PaintSelection
    {"BitI", "CINF", 1, 6, 43},   // BitmapObjectInfo
    {"BOAD", "ADAT", 7, 11, 41},   // BitmapData
    {"VBtO", "VCCm", 24, 26, 131},   // BitmapObjectView
    {"PntI", "BitI", 8, 7, 100},   // PaintObjectInfo
    {"VPnt", "VBtO", 0, 14, 154},   // PaintObjectView
    {"BitO", "TCmp", 14, 29, 42},   // BitmapObject
    {"PntO", "BitO", 6, 5, 98},   // PaintObject
    {"Canv", "BitO", 0, 9, 47},   // Canvas
    {"WNHD", "ViCt", 99, 19, 158},   // WindowHandler
    {"CWin", "WNHD", 18, 28, 51},   // CardWindow
    {"Tarn", "Appl", 211, 9, 108},   // TarnApplication
    {"OFWH", "OBJ_", 21, 1, 95},   // FrameWindowPeer
    {"MBOX", "TWND", 21, 10, 85},   // MessageBoxWindow
    {"CPWN", "TWND", 2, 8, 61},   // ColorPatternWindow
    {"TEHD", "View", 51, 18, 121},   // TextEditView
    {"PTEH", "TEHD", 2, 5, 102},   // PaintTextView
    {"VSCL", "View", 3, 8, 116},   // ScrollBarView
    {"TFPD", "PDAT", 0, 3, 127},   // TextFieldData
    {"WPAD", "ADAT", 1, 8, 159},   // WPFieldData
    {"TxtI", "CTXI", 35, 11, 126},   // TextFieldInfo
    {"WPFI", "TxtI", 0, 2, 0},   // WPFieldInfo
    {"VTxt", "VCCm", 30, 33, 157},   // TextFieldView
    {"VTnW", "VTxt", 0, 0, 156},   // WPFieldView
    {"TxtF", "TCmp", 54, 38, 124},   // TextField
    {"TNTF", "TxtF", 0, 2, 107},   // Field
    {"TNWP", "TxtF", 0, 4, 109},   // WPField
    {"DBFI", "TxtI", 0, 4, 66},   // DBFieldInfo
    {"VTnD", "VTxt", 0, 1, 155},   // DBFieldView
    {"TNDB", "TxtF", 0, 7, 106},   // DBField
    {"XDIF", "CTXI", 20, 6, 161},   // XDrawInfo
    {"VXDr", "VCCm", 0, 8, 149},   // XDrawView
    {"XDAD", "BOAD", 0, 3, 0},   // XDrawData
    {"XDrw", "TCmp", 26, 11, 160},   // XDraw
};

// The classes this round of work brings into being: each must be registered
// by the start-up driver.
const std::vector<const char*> kClassesThisRoundBuilds = {
    "CINF", "CTXI", "PDAT", "ADAT", "CCmp", "TCmp", "Defa", "defi", "VDef", "VSCL",
    "TFPD", "WPAD", "TxtI", "WPFI", "DBFI", "ButI", "ButA", "Butt", "VBut", "VEfM", "VEff", "VEsc", "VEzm", "VEir", "VEbn", "VEds", "VEvt", "VEwp",
    "VEpl", "VEsh",
    "TxtF", "TNTF", "TNWP", "TNDB", "BitI", "BOAD", "PntI", "BitO", "PntO", "Canv", "DOBI", "VDOB", "DROB",
    "VBtO", "VPnt",
};

ClassId IdOf(const char* text) {
    return ClassIdOf(text);
}

std::string Name(ClassId id) {
    std::string text(4, ' ');
    for (int i = 0; i < 4; ++i) text[size_t(i)] = char((id >> (8 * i)) & 0xFF);   // the first in the lowest byte
    return text;
}

const ExpectedClass* FindExpected(ClassId id) {
    for (const ExpectedClass& row : kExpectedClasses)
        if (IdOf(row.id) == id) return &row;
    return nullptr;
}

// The runtime's rule for the size of a new class's method table: the
// superclass's entries at two thirds load plus the new ones, at two thirds
// load again, rounded up to the next of the runtime's primes.
uint16_t BucketCount(uint16_t superBuckets, uint16_t newOperations) {
    static const uint16_t kPrimes[] = {
        11,  13,  17,  23,  29,  31,  37,  41,  47,  53,  59,  61,  67,  71,  79,  89,  97,  101, 107,
        127, 131, 137, 149, 151, 167, 179, 181, 191, 199, 211, 223, 229, 241, 251, 263, 271, 277, 281,
        311, 317, 337, 347, 349, 353, 367, 379, 397, 409, 419, 431, 443, 457, 467, 479, 491, 499};
    if (newOperations == 0) return superBuckets;
    const uint32_t entries = (2u * superBuckets + 2) / 3 + newOperations;
    const uint32_t wanted = 3 * entries / 2;
    for (uint16_t prime : kPrimes)
        if (prime > wanted) return prime;
    return uint16_t(wanted);
}

// The bucket count a class must have, from the expected table alone.
uint16_t ExpectedBucketCount(const ExpectedClass& row) {
    const uint16_t superBuckets =
        row.superclass[0] == 0 ? 0 : ExpectedBucketCount(*FindExpected(IdOf(row.superclass)));
    return BucketCount(superBuckets, row.newOperations);
}

class ClassTableTest : public RegistryTest {};

TEST(ClassTableRows, TheExpectedTableIsWhole) {
    std::set<ClassId> seen;
    for (const ExpectedClass& row : kExpectedClasses) {
        ASSERT_EQ(std::string(row.id).size(), 4u) << row.id;
        EXPECT_TRUE(seen.insert(IdOf(row.id)).second) << "twice: " << row.id;
        if (row.superclass[0] != 0) {
            EXPECT_TRUE(seen.count(IdOf(row.superclass))) << row.id;
        }
    }
    // Two roots, 107 classes, four classes of externally drawn objects.
    EXPECT_EQ(std::size(kExpectedClasses), 113u);
    EXPECT_EQ(ExpectedBucketCount(*FindExpected(kClassIdObject)), 29);
    EXPECT_EQ(ExpectedBucketCount(*FindExpected(kClassIdSimpleObject)), 11);
    for (const char* id : kClassesThisRoundBuilds) EXPECT_NE(FindExpected(IdOf(id)), nullptr) << id;
}

TEST(ClassTableRows, TheProgramsTableMatchesRowForRow) {
    const auto table = BuiltinClassTable();
    ASSERT_EQ(table.size(), std::size(kExpectedClasses));
    for (size_t i = 0; i < table.size(); ++i) {
        const ExpectedClass& expected = kExpectedClasses[i];
        const BuiltinClass& row = table[i];
        EXPECT_EQ(Name(row.id), expected.id) << "row " << i;
        EXPECT_EQ(row.superclass, expected.superclass[0] == 0 ? 0u : IdOf(expected.superclass)) << expected.id;
        EXPECT_EQ(row.newOperationCount, expected.newOperations) << expected.id;
        EXPECT_EQ(row.overrideCount, expected.overrides) << expected.id;
        EXPECT_EQ(row.exportOrdinal, expected.exportOrdinal) << expected.id;
        if (row.registration != nullptr && row.registration->registerRoot == nullptr) {
            EXPECT_EQ(row.registration->newOperations.size(), expected.newOperations) << expected.id;
            EXPECT_EQ(row.registration->overrides.size(), expected.overrides) << expected.id;
        }
    }
}

TEST_F(ClassTableTest, EveryRegisteredClassHasItsRowsShape) {
    ASSERT_EQ(RegisterBuiltinClasses(), 0);
    RegisterExtensionDrawClasses();
    int registered = 0;
    for (const ExpectedClass& expected : kExpectedClasses) {
        const ClassId id = IdOf(expected.id);
        ClassRecord* record = _GTN_GETCLASSPTR(id);
        const BuiltinClass* row = FindClassRow(BuiltinClassTable(), id);
        ASSERT_NE(row, nullptr) << expected.id;
        // A class the program has built is registered by the driver.
        if (row->registration != nullptr) {
            EXPECT_NE(record, nullptr) << expected.id;
        }
        if (record == nullptr) continue;
        ++registered;
        EXPECT_EQ(record->classId, id) << expected.id;
        if (expected.superclass[0] == 0) {
            EXPECT_EQ(record->superclass, nullptr) << expected.id;
        } else {
            ASSERT_NE(record->superclass, nullptr) << expected.id;
            EXPECT_EQ(Name(record->superclass->classId), expected.superclass) << expected.id;
        }
        EXPECT_EQ(record->bucketCount, ExpectedBucketCount(expected)) << expected.id;
        if (row->registration != nullptr) {
            EXPECT_EQ(record, *row->registration->classVariable) << expected.id;
        }
    }
    // The roots, the dictionaries and the stored-object classes at least.
    EXPECT_GE(registered, 20);
    EXPECT_TRUE(objects_test::Messages().empty());
}

TEST_F(ClassTableTest, TheClassesThisRoundBuildsAreRegistered) {
    ASSERT_EQ(RegisterBuiltinClasses(), 0);
    for (const char* id : kClassesThisRoundBuilds) {
        const BuiltinClass* row = FindClassRow(BuiltinClassTable(), IdOf(id));
        ASSERT_NE(row, nullptr) << id;
        EXPECT_NE(row->registration, nullptr) << id;
        EXPECT_NE(_GTN_GETCLASSPTR(IdOf(id)), nullptr) << id;
    }
}

TEST_F(ClassTableTest, TheExternalDrawClassesRegisterOnlyWhenAsked) {
    ASSERT_EQ(RegisterBuiltinClasses(), 0);
    for (ClassId id : ExtensionDrawClasses()) EXPECT_EQ(_GTN_GETCLASSPTR(id), nullptr) << Name(id);
    ClassRecord* xdraw = RegisterExtensionDrawClasses();
    ASSERT_NE(xdraw, nullptr);
    EXPECT_EQ(xdraw->classId, IdOf("XDrw"));
    for (ClassId id : ExtensionDrawClasses()) {
        const BuiltinClass* row = FindClassRow(BuiltinClassTable(), id);
        ASSERT_NE(row, nullptr) << Name(id);
        EXPECT_NE(row->registration, nullptr) << Name(id);
        EXPECT_NE(_GTN_GETCLASSPTR(id), nullptr) << Name(id);
    }
}

}  // namespace

/*
 * Tests the in-memory and stored behaviour of info records: class defaults, flags, texts,
 * rectangle, user properties, comparison and class registration. A fixture registers the built-in
 * classes, connects the stack database to a small property-name registry and gathers announcements
 * through a listener object. Tests drive a record by sending selectors, then check its fields, its
 * exact stored bytes or the recorded announcements. User properties tie three parts together: a
 * stack's name table gives a stored name id, the registry gives a run-time index, and the record
 * keeps values under that index. The callbacks reach test state through globals, so these are set
 * before a test body runs and cleared afterwards.
 */
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "dictionary_test_support.h"
#include "stackdb/contracts/info_record.h"
#include "stackdb/contracts/persistent_object.h"
#include "objects/record_services.h"
#include "platform/util/handles.h"
#include "stackdb/block_record.h"
#include "stackdb/keva.h"
#include "stackdb/keva_constants.h"
#include "stackdb/keva_imports.h"
#include "stackdb/named_entries.h"
#include "shell/class_table.h"
#include "support/record_bytes.h"

using objects_test::Counted;
using objects_test::RegistryTest;
using objects_test::Text;

namespace {

// The four characters of a class id appear in stored blocks in reading order, so this one is
// written as the bytes 'B', 'u', 't', 't'.
constexpr ClassId kButt = ClassIdOf("Butt");
constexpr ClassId kTxtF = ClassIdOf("TxtF");

// ---- Doubles of the script engine: registrations and property names --------

void CountedCopy(const std::string& text, unsigned char* destination) {
    // One length byte comes first and no terminator is written, so the destination needs size + 1
    // bytes and the text can hold at most 255 characters.
    destination[0] = uint8_t(text.size());
    std::memcpy(destination + 1, text.data(), text.size());
}

// Maps a name to one index for the whole test, whichever stack or class registers it. Indexes
// start at 500 and follow the order of first registration; several tests rely on this, for example
// when 501 means the second name added.
struct Engine {
    std::map<std::string, int16_t> indexes;   // user-property name -> run-time index
    int16_t next = 500;
};
// The import and lookup hooks are plain function pointers with no context argument, so they find
// the current test's registry here.
Engine* g_engine = nullptr;

// Registering is idempotent: a known name gets its old index back and does not advance next. This
// lets two stacks share 501 for "colour" in the portable test.
int16_t RegisterUserProperty(const unsigned char* name, ClassId, uint16_t) {
    const std::string key = Text(name);
    auto it = g_engine->indexes.find(key);
    if (it != g_engine->indexes.end()) return it->second;
    return g_engine->indexes[key] = g_engine->next++;
}

// Keeps the index, so a name deleted from a stack's table still resolves in the registry. Tests
// that delete a name therefore see the effect of the table alone.
void UnregisterUserProperty(const unsigned char*, uint16_t, ClassId) {}

// Reverse lookup from index to counted name. A false answer leaves the buffer untouched; the
// portable test provokes it by erasing "ghost" from the map.
bool PropertyName(int16_t id, unsigned char* name) {
    for (const auto& [key, index] : g_engine->indexes) {
        if (index != id) continue;
        CountedCopy(key, name);
        return true;
    }
    return false;
}

// ---- A dependent that records what the record announces -------------------

struct Announcement {
    // The value is kept raw because its meaning depends on the selector: a flag value, a property
    // index, 0 for texts or the address of the caller's rectangle.
    Selector selector;
    intptr_t value;
};
std::vector<Announcement>* g_announced = nullptr;
ClassRecord* g_listenerClass = nullptr;

intptr_t Listener_Update(ObjectHeader*, ObjectHandle, Selector selector, intptr_t value) {
    // With no target vector the listener ignores the announcement. All listeners of a test append
    // to the same vector, so entries do not tell which record sent them.
    if (g_announced != nullptr) g_announced->push_back({selector, value});
    return 0;
}

// A stack as a record sees it: a persistent object whose store record is the
// stack's header record.
struct TestStack {
    PersistentObject object{};
    BlockRecord* header = nullptr;
    TestStack() {
        // The header block must exist before the object can point to it; name table calls then go
        // through this same header.
        header = _GTN_NEWBLOCKRECORD(kBlockTypeStackHeader, kHeaderRecordSize, 0);
        object.storeRecord = header;
    }
    ~TestStack() {
        // The name table is reached through the header, so it has to be looked up and freed while
        // the header still exists. A stack to which no name was added has no table to free.
        if (BlockRecord* table = NameTableOf(header)) _GTN_FREEBLOCKRECORD(table);
        _GTN_FREEBLOCKRECORD(header);
    }
    // Adds a user-property name; answers its run-time index.
    int16_t Name(ClassId classId, const std::string& name, uint32_t* id = nullptr,
                 uint8_t keep = 0) {
        // Two numbers come out of one call: the return value is the registry's run-time index,
        // while *id receives the entry's id within this stack. The first name in a fresh stack can
        // thus have index 500 and id 0.
        return _GTN_NAMETABLEADD(header, classId, keep, Counted(name), id);
    }
};

class InfoRecordTest : public RegistryTest {
protected:
    void SetUp() override {
        RegistryTest::SetUp();
        // Fatal assertions end SetUp here if registration fails, because the listener class below
        // and the records in the tests build on the registered classes.
        ASSERT_EQ(RegisterBuiltinClasses(), 0);
        ASSERT_NE(InfoRecordClass, nullptr);
        g_engine = &engine_;
        KevaImportTable imports{};
        imports.registerUserProperty = &RegisterUserProperty;
        imports.unregisterUserProperty = &UnregisterUserProperty;
        _GTN_SETKEVAIMPORTS(&imports);
        // The lookup hook is process-wide, so the earlier one is saved and put back in TearDown.
        previousLookup_ = SetPropertyNameLookup(&PropertyName);
        // The listener overrides just the update selector, which is how a dependent receives what
        // a record announces.
        MethodBinding copy[1] = {Bind<&Listener_Update>(kSelUpdate)};
        g_listenerClass = _GTN_NEWCLASS2(ClassIdOf("TLsn"), _CTN_OBJECT, kObjectClassDataSize, 0,
                                         1, sizeof(ObjectHeader), 0, nullptr, copy);
        ASSERT_NE(g_listenerClass, nullptr);
        g_announced = &announced_;
    }
    void TearDown() override {
        // Records go before their dependents, while g_announced and the hooks are still in place,
        // so that anything sent during release finds live targets.
        for (InfoRecord* record : made_) Release(record);
        made_.clear();
        for (ObjectHandle listener : listeners_) Release(listener);
        listeners_.clear();
        g_announced = nullptr;
        SetPropertyNameLookup(previousLookup_);
        _GTN_SETKEVAIMPORTS(nullptr);
        g_engine = nullptr;
        RegistryTest::TearDown();
    }

    InfoRecord* Make(TestStack* stack = nullptr) {
        auto* record = NewObject<InfoRecord>(InfoRecordClass);
        // A non-fatal check is used because fatal gtest assertions work only in functions
        // returning void; the null test below guards the accesses instead.
        EXPECT_NE(record, nullptr);
        if (record != nullptr) {
            // The fixture owns the record from here on and releases it in TearDown, so tests must
            // not release it themselves.
            made_.push_back(record);
            if (stack != nullptr) record->record.stack = &stack->object;
        }
        return record;
    }
    // Attaches a dependent that the fixture owns. Tests clear announced_ after calling this, so
    // that their counts start from zero.
    ObjectHandle Listen(InfoRecord* record) {
        ObjectHandle listener = NewObject(g_listenerClass);
        Send<DependentMethod>(record, kSelAddDependent, listener);
        listeners_.push_back(listener);
        return listener;
    }

    // The stored form through the protocol: size first, then write.
    static std::vector<uint8_t> Stored(InfoRecord* record, bool portable = false) {
        return test_support::StoredRecord(record, portable);
    }
    // Answers the end offset on success, which equals the byte count because reading starts at 0,
    // or kRecordFailed.
    static uint32_t Read(InfoRecord* record, std::vector<uint8_t> bytes, bool portable = false) {
        return test_support::ReadRecordBytes(record, std::move(bytes), portable);
    }
    static bool SetUser(InfoRecord* record, ClassId classId, int16_t id, const std::string& value,
                        bool none = false) {
        // A null handle (none) and a handle of size zero are different inputs to the setter; the
        // growth test sends both.
        Handle h = nullptr;
        if (!none) {
            h = AllocHandle(uint32_t(value.size()));
            // An empty value still gets a handle, but there are no bytes to copy into it.
            if (!value.empty()) std::memcpy(HandleData(h), value.data(), value.size());
        }
        const bool changed = Send<InfoSetUserPropertyMethod>(record, kSelSetUserProperty, classId,
                                                              id, h) != 0;
        // The handle stays the caller's. The record must hold its own copy of the value, since
        // GetUser reads it back after this free.
        FreeHandle(h);
        return changed;
    }
    static std::string GetUser(InfoRecord* record, int16_t id, bool* exists = nullptr) {
        auto h = reinterpret_cast<Handle>(
            Send<InfoGetUserPropertyMethod>(record, kSelGetUserProperty, id));
        // A null answer means there is no such entry, while an empty value comes back as a handle
        // of size zero. The returned string is "" in both cases, so tests that care pass exists.
        if (exists != nullptr) *exists = h != nullptr;
        if (h == nullptr) return {};
        std::string value(static_cast<const char*>(HandleData(h)), GetHandleSize(h));
        FreeHandle(h);
        return value;
    }
    static std::string Label(InfoRecord* record, Selector selector = kSelGetLabel) {
        // 256 bytes hold the length byte and the longest counted text of 255 characters.
        unsigned char text[256] = {};
        Send<InfoGetTextMethod>(record, selector, text);
        return Text(text);
    }
    // Takes ownership: the handle is freed here and must not be used by the caller afterwards. A
    // null handle must be ruled out first.
    static std::string HandleText(Handle h) {
        std::string text(static_cast<const char*>(HandleData(h)), GetHandleSize(h));
        FreeHandle(h);
        return text;
    }

    // gtest builds a new fixture for each test, so indexes start again at 500 every time.
    Engine engine_;
    std::vector<Announcement> announced_;
    std::vector<InfoRecord*> made_;
    std::vector<ObjectHandle> listeners_;
    PropertyNameLookupProc previousLookup_ = nullptr;
};

// ---- Class defaults and the stored form -----------------------------------

TEST_F(InfoRecordTest, NewRecordStoresSixteenBytes) {
    InfoRecord* record = Make();
    EXPECT_EQ(record->flags, kInfoVisible);
    EXPECT_FALSE(RecordGetModified(record));
    // Four flag bytes, eight rectangle bytes and the empty label's length byte, padded from 13 to
    // 16. Numbers are stored low byte first, so the visible flag is the leading 1.
    const std::vector<uint8_t> expected = {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(Stored(record), expected);
    EXPECT_FALSE(RecordGetModified(record));
}

TEST_F(InfoRecordTest, ClassDefaultsShapeNewRecords) {
    SendClass<InfoSetDefaultSizeMethod>(InfoRecordClass, kSelSetDefaultWidth, int16_t(100));
    SendClass<InfoSetDefaultSizeMethod>(InfoRecordClass, kSelSetDefaultHeight, int16_t(-5));
    // 0x14 has the visible bit clear, so the getter below answers 0. Setting visible to 2 then
    // adds bit 0 and no other, giving 0x15: a nonzero argument counts as true.
    SendClass<InfoSetDefaultFlagsMethod>(InfoRecordClass, kSelSetDefaultInfoFlags, 0x14u);
    EXPECT_EQ(SendClass<InfoClassGetMethod>(InfoRecordClass, kSelGetDefaultHeight), -5);
    EXPECT_EQ(SendClass<InfoClassGetMethod>(InfoRecordClass, kSelGetDefaultWidth), 100);
    EXPECT_EQ(SendClass<InfoClassGetMethod>(InfoRecordClass, kSelGetDefaultVisible), 0);
    SendClass<InfoSetDefaultVisibleMethod>(InfoRecordClass, kSelSetDefaultVisible, uint8_t(2));
    EXPECT_EQ(SendClass<InfoClassGetMethod>(InfoRecordClass, kSelGetDefaultInfoFlags), 0x15);
    InfoRecord* record = Make();
    EXPECT_EQ(record->flags, 0x15u);
    EXPECT_EQ(record->rectangle.top, 0);
    EXPECT_EQ(record->rectangle.left, 0);
    // A new rectangle starts at 0,0 and takes the default sizes as bottom and right. A negative
    // height is kept as it is, not clamped to zero.
    EXPECT_EQ(record->rectangle.bottom, -5);
    EXPECT_EQ(record->rectangle.right, 100);
    // SetDefault goes back to the class defaults and unbinds.
    TestStack stack;
    // The record is bound to a stack and changed in label and rectangle first, so that each check
    // after RecordSetDefault proves that something was undone.
    record->record.stack = &stack.object;
    Send<InfoSetTextMethod>(record, kSelSetLabel, Counted("x").bytes);
    PortRect moved{1, 2, 3, 4};
    Send<InfoSetRectMethod>(record, kSelSetRectangle, &moved);
    RecordSetDefault(record);
    EXPECT_EQ(record->label, nullptr);
    EXPECT_EQ(record->record.stack, nullptr);
    EXPECT_FALSE(RecordGetModified(record));
    EXPECT_EQ(record->rectangle.bottom, -5);
}

// The size is 12 bytes for flags and rectangle plus the label with its length byte, rounded up to
// a multiple of 4. "abc" takes 1 + 3 = 4 and gives 16; "abcd" takes 5, rounded to 8, and gives 20;
// 255 characters take 256 and give 268.
TEST_F(InfoRecordTest, LabelSizesFollowTheAlignmentRule) {
    const struct {
        std::string label;
        uint32_t size;
    } rows[] = {{"", 16}, {"abc", 16}, {"abcd", 20}, {"abcdefg", 20}, {"abcdefgh", 24},
                {std::string(255, 'L'), 268}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label.size());
        InfoRecord* record = Make();
        Send<InfoSetTextMethod>(record, kSelSetLabel, Counted(row.label).bytes);
        EXPECT_EQ(RecordGetSize(record, false), row.size);
    }
}

// Pins the complete layout byte by byte. The parts take 4 + 8 + 4 + 8 + 28 = 52 bytes, and any
// change to this order or padding makes existing stored records unreadable.
TEST_F(InfoRecordTest, KnownBytesWithLabelHelpTextAndUserProperty) {
    TestStack stack;
    uint32_t nameId = 0;
    ASSERT_EQ(stack.Name(kButt, "colour", &nameId), 500);
    InfoRecord* record = Make(&stack);
    PortRect rect{10, 20, 31, 41};
    Send<InfoSetRectMethod>(record, kSelSetRectangle, &rect);
    Send<InfoSetTextMethod>(record, kSelSetLabel, Counted("abc").bytes);
    Send<InfoSetTextMethod>(record, kSelSetHelpText, Counted("Help!").bytes);
    ASSERT_TRUE(SetUser(record, kButt, 500, "red"));
    // The last flag byte 0xC0 holds bits 31 and 30. The block size of 28 counts its own 8-byte
    // header, a 16-byte entry header and "red" padded to 4.
    const std::vector<uint8_t> expected = {
        0x01, 0, 0, 0xC0,                       // visible, help text and user properties follow
        10, 0, 20, 0, 31, 0, 41, 0,             // top, left, bottom, right
        3, 'a', 'b', 'c',                       // label
        5, 'H', 'e', 'l', 'p', '!', 0, 0,       // help text
        28, 0, 0, 0, 1, 0, 0, 0,                // block size, count
        0, 0, 0, 0,                             // property id 0 in an ordinary write, keep 0
        'B', 'u', 't', 't',                     // class id
        0, 0, 0, 0,                             // name entry id
        3, 0, 0, 0, 'r', 'e', 'd', 0,           // value length and value
    };
    EXPECT_EQ(Stored(record), expected);
    // The setters above marked the record as modified; a completed write clears that mark.
    EXPECT_FALSE(RecordGetModified(record));

    // The portable form carries the run-time id instead of 0.
    std::vector<uint8_t> portable = expected;
    // The property id sits at offset 32, after 24 bytes of fixed part and texts and the 8-byte
    // block header. 500 is 0x01F4, so the bytes are F4 01.
    portable[32] = 0xF4;
    portable[33] = 0x01;
    EXPECT_EQ(Stored(record, true), portable);
}

TEST_F(InfoRecordTest, WriteAndReadRoundTrip) {
    TestStack stack;
    stack.Name(kButt, "colour");
    stack.Name(kButt, "size");
    InfoRecord* record = Make(&stack);
    Send<InfoSetFlagsMethod>(record, kSelSetInfoFlags, 0x0003001Fu);
    PortRect rect{-3, -4, 300, 400};
    Send<InfoSetRectMethod>(record, kSelSetRectangle, &rect);
    Send<InfoSetTextMethod>(record, kSelSetLabel, Counted("Label text").bytes);
    Send<InfoSetTextMethod>(record, kSelSetHelpText, Counted("").bytes);   // no help text
    SetUser(record, kButt, 500, "blue");
    // Values are not counted strings, so they can exceed 255 bytes; their length is stored in four
    // bytes.
    SetUser(record, kButt, 501, std::string(1000, 'z'));
    const std::vector<uint8_t> bytes = Stored(record);

    InfoRecord* back = Make(&stack);
    EXPECT_EQ(Read(back, bytes), bytes.size());
    EXPECT_FALSE(RecordGetModified(back));
    // Bit 31 joins the flags set above because a user property block was written. Bit 30 stays
    // clear because the empty help text is not stored.
    EXPECT_EQ(back->flags, 0x8003001Fu);
    EXPECT_TRUE(EqualPortRects(back->rectangle, rect));
    EXPECT_EQ(Label(back), "Label text");
    EXPECT_EQ(back->helpText, nullptr);
    EXPECT_EQ(GetUser(back, 500), "blue");
    EXPECT_EQ(GetUser(back, 501), std::string(1000, 'z'));
    // Writing what was read must give identical bytes, which also catches fields that the getters
    // above do not cover.
    EXPECT_EQ(Stored(back), bytes);

    // Read at an offset inside a larger buffer, after another part.
    std::vector<uint8_t> shifted(8, 0x55);
    shifted.insert(shifted.end(), bytes.begin(), bytes.end());
    shifted.resize(shifted.size() + 12, 0x77);
    InfoRecord* again = Make(&stack);
    RecordBuffer buffer{shifted.data(), uint32_t(shifted.size())};
    // The answer is an absolute offset in the buffer, not a length, so a caller can read the next
    // part from there. The length argument keeps the 12 trailing bytes out of the record.
    EXPECT_EQ(RecordRead(again, &buffer, 8, uint32_t(bytes.size()), false), 8 + bytes.size());
    EXPECT_EQ(Label(again), "Label text");
}

// The portable form holds run-time ids but no names, so the reader asks the lookup for the name
// and adds it to its own stack's table. The name entry id in the bytes belongs to the source stack
// and cannot be used in the destination.
TEST_F(InfoRecordTest, PortableRoundTripRenamesThroughTheDestinationTable) {
    TestStack source;
    TestStack destination;
    // This takes index 500 and id 0 in the destination. "colour" then gets index 501 and id 0 in
    // the source, so a reader that trusted the stored id 0 would pick "unrelated".
    destination.Name(kTxtF, "unrelated");   // id 0 in the destination names something else
    ASSERT_EQ(source.Name(kButt, "colour"), 501);
    InfoRecord* record = Make(&source);
    SetUser(record, kButt, 501, "green");
    // A property whose name the engine does not know cannot travel.
    engine_.indexes["ghost"] = 777;
    uint32_t ghostId = 0;
    source.Name(kButt, "ghost", &ghostId);
    SetUser(record, kButt, 777, "boo");
    engine_.indexes.erase("ghost");
    const std::vector<uint8_t> bytes = Stored(record, true);

    InfoRecord* copy = Make(&destination);
    EXPECT_EQ(Read(copy, bytes, true), bytes.size());
    EXPECT_EQ(GetUser(copy, 501), "green");
    uint32_t destinationId = 0;
    EXPECT_EQ(_GTN_NAMETABLEFINDBYNAME(destination.header, kButt, Counted("colour"),
                                       &destinationId, nullptr),
              501);
    // The destination already uses id 0, so the imported name becomes entry 1 while its run-time
    // index remains 501.
    EXPECT_EQ(destinationId, 1u);
    EXPECT_TRUE(RecordGetModified(copy));   // the ghost is dropped at the next save
    bool exists = true;
    GetUser(copy, 777, &exists);
    EXPECT_FALSE(exists);

    // Saved in the destination, the entry carries the destination's id only.
    const std::vector<uint8_t> saved = Stored(copy);
    InfoRecord* reread = Make(&destination);
    ASSERT_EQ(Read(reread, saved), saved.size());
    EXPECT_EQ(GetUser(reread, 501), "green");
    // With an empty label and no help text, the block starts right after the 16 fixed bytes. Its
    // size is 8 + 16 + 8 = 32, "green" being padded from 5 to 8.
    const std::vector<uint8_t> userBlock(saved.begin() + 16, saved.end());
    const std::vector<uint8_t> expectedBlock = {
        32, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 'B', 'u', 't', 't',
        1, 0, 0, 0, 5, 0, 0, 0, 'g', 'r', 'e', 'e', 'n', 0, 0, 0,
    };
    EXPECT_EQ(userBlock, std::vector<uint8_t>(expectedBlock.begin(), expectedBlock.end()));
}

// An ordinary read finds names by their stored entry id in the stack's table. The bytes are made
// first and the name deleted after, so id 1 no longer resolves on reading; this is not an error,
// but it marks the record as modified.
TEST_F(InfoRecordTest, UnknownNameAfterAnOrdinaryReadIsKeptButNotWritten) {
    TestStack stack;
    stack.Name(kButt, "kept");
    stack.Name(kButt, "dropped");
    InfoRecord* record = Make(&stack);
    SetUser(record, kButt, 500, "1");
    SetUser(record, kButt, 501, "2");
    const std::vector<uint8_t> bytes = Stored(record);
    ASSERT_TRUE(_GTN_NAMETABLEDELETE(stack.header, kButt, Counted("dropped")));
    InfoRecord* back = Make(&stack);
    ASSERT_EQ(Read(back, bytes), bytes.size());
    EXPECT_TRUE(RecordGetModified(back));
    bool exists = false;
    EXPECT_EQ(GetUser(back, -1, &exists), "2");   // kept in memory under id -1
    EXPECT_TRUE(exists);
    EXPECT_EQ(HandleText(reinterpret_cast<Handle>(Send<InfoGetUserPropertyNamesMethod>(
                  back, kSelGetUserPropertyNames, ClassId(0), uint8_t(',')))),
              "kept");
    // The lost entry took 16 header bytes plus "2" padded to 4, which is the 20 bytes missing
    // here.
    EXPECT_EQ(RecordGetSize(back, false), bytes.size() - 20);
}

// ---- Damaged and short parts ------------------------------------------------

TEST_F(InfoRecordTest, EveryShortPartFailsAndLeavesTheRecordAsItWas) {
    TestStack stack;
    stack.Name(kButt, "colour");
    InfoRecord* source = Make(&stack);
    Send<InfoSetTextMethod>(source, kSelSetLabel, Counted("abcdef").bytes);
    Send<InfoSetTextMethod>(source, kSelSetHelpText, Counted("help").bytes);
    SetUser(source, kButt, 500, "value");
    const std::vector<uint8_t> bytes = Stored(source);
    for (uint32_t cut = 0; cut < bytes.size(); ++cut) {
        SCOPED_TRACE(cut);
        InfoRecord* record = Make(&stack);
        Send<InfoSetTextMethod>(record, kSelSetLabel, Counted("before").bytes);
        RecordSetModified(record, false);
        // Both a short length and a short buffer.
        RecordBuffer whole{const_cast<uint8_t*>(bytes.data()), uint32_t(bytes.size())};
        // Here the missing bytes do exist in the buffer, so the reader has to respect the given
        // length and not just the buffer's size. The second read uses the same record, which also
        // shows that the first failure left it usable.
        EXPECT_EQ(RecordRead(record, &whole, 0, cut, false), kRecordFailed);
        std::vector<uint8_t> shortBytes(bytes.begin(), bytes.begin() + cut);
        EXPECT_EQ(Read(record, shortBytes), kRecordFailed);
        EXPECT_EQ(Label(record), "before");
        EXPECT_EQ(record->userProperties, nullptr);
    }
}

struct DamagedBlock {
    const char* what;
    std::vector<uint8_t> block;   // what follows the flags, rectangle and empty label
};

// Each row breaks one check. Size 4 is less than the 8-byte header, and 200 exceeds the 8 bytes
// present. Size 8 leaves no room for the one entry counted. Length 0xFFFFFFFF would wrap to a
// small number if rounded up in 32 bits. In the last row 8 + 16 leaves 12 of 36 bytes, too few for
// a second 16-byte entry header.
const DamagedBlock kDamagedBlocks[] = {
    {"block size below its header", {4, 0, 0, 0, 0, 0, 0, 0}},
    {"block size past the part", {200, 0, 0, 0, 0, 0, 0, 0}},
    {"count beyond the entries", {8, 0, 0, 0, 1, 0, 0, 0}},
    {"value length past the block",
     {28, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 'B', 'u', 't', 't', 0, 0, 0, 0,
      0xFF, 0xFF, 0xFF, 0xFF, 'a', 'b', 'c', 'd'}},
    {"second entry cut",
     {36, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 'B', 'u', 't', 't', 0, 0, 0, 0,
      0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
};

TEST_F(InfoRecordTest, DamagedUserPropertyBlocksFail) {
    TestStack stack;
    for (const DamagedBlock& row : kDamagedBlocks) {
        SCOPED_TRACE(row.what);
        // 0x80 in the fourth byte sets bit 31, which makes the reader expect a block after the 16
        // fixed bytes.
        std::vector<uint8_t> bytes = {1, 0, 0, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
        bytes.insert(bytes.end(), row.block.begin(), row.block.end());
        InfoRecord* record = Make(&stack);
        EXPECT_EQ(Read(record, bytes), kRecordFailed);
        EXPECT_EQ(record->userProperties, nullptr);
        // The stored flags carry bit 31, so this shows that they do not reach the record when the
        // block behind them is rejected.
        EXPECT_EQ(record->flags, kInfoVisible);
    }
}

// Running out of memory for user properties is tolerated, unlike running out for the label in the
// next test: the read reaches its normal end and loses just the properties.
TEST_F(InfoRecordTest, NoMemoryForTheBlockReadsOnWithoutUserProperties) {
    TestStack stack;
    stack.Name(kButt, "colour");
    InfoRecord* source = Make(&stack);
    SetUser(source, kButt, 500, std::string(64, 'v'));
    const std::vector<uint8_t> bytes = Stored(source);
    InfoRecord* record = Make(&stack);
    const uint64_t oldLimit = GetHandleMemoryLimit();
    // The block needs 8 + 16 + 64 = 88 bytes, so 16 spare bytes cannot hold it. The limit is
    // process-wide and is restored before the checks.
    SetHandleMemoryLimit(GetHandleMemoryInUse() + 16);
    const uint32_t end = Read(record, bytes);
    SetHandleMemoryLimit(oldLimit);
    EXPECT_EQ(end, bytes.size());
    EXPECT_EQ(record->userProperties, nullptr);
    EXPECT_NE(record->flags & kInfoHasUserProperties, 0u);
    EXPECT_EQ(RecordGetSize(record, false), 16u);   // the size computation clears the bit
    EXPECT_EQ(record->flags & kInfoHasUserProperties, 0u);
}

// The new label has to be obtained before the old one is given up; otherwise a failed allocation
// would leave the record without either.
TEST_F(InfoRecordTest, NoMemoryForTheLabelFailsTheReadAndKeepsTheRecord) {
    InfoRecord* source = Make();
    Send<InfoSetTextMethod>(source, kSelSetLabel, Counted("a label").bytes);
    const std::vector<uint8_t> bytes = Stored(source);
    InfoRecord* record = Make();
    Send<InfoSetTextMethod>(record, kSelSetLabel, Counted("before").bytes);
    const uint64_t oldLimit = GetHandleMemoryLimit();
    // Two spare bytes are too few for the seven characters of "a label".
    SetHandleMemoryLimit(GetHandleMemoryInUse() + 2);
    const uint32_t end = Read(record, bytes);
    SetHandleMemoryLimit(oldLimit);
    EXPECT_EQ(end, kRecordFailed);
    EXPECT_EQ(Label(record), "before");
}

// ---- Presence bits --------------------------------------------------------

TEST_F(InfoRecordTest, SizeComputationBringsThePresenceBitsUpToDate) {
    TestStack stack;
    stack.Name(kButt, "colour");
    InfoRecord* record = Make(&stack);
    Send<InfoSetTextMethod>(record, kSelSetHelpText, Counted("h").bytes);
    SetUser(record, kButt, 500, "x");
    // The help text takes 1 + 1 bytes padded to 4, and the block takes 8 + 16 + 4 = 28.
    EXPECT_EQ(RecordGetSize(record, false), 16u + 4u + 28u);
    EXPECT_EQ(record->flags & (kInfoHasHelpText | kInfoHasUserProperties),
              kInfoHasHelpText | kInfoHasUserProperties);
    Send<InfoSetTextMethod>(record, kSelSetHelpText, Counted("").bytes);
    // The entry is still in the record at this point; its name is what has gone. Computing the
    // size drops such entries, and since none remains the list itself goes too.
    ASSERT_TRUE(_GTN_NAMETABLEDELETE(stack.header, kButt, Counted("colour")));
    EXPECT_EQ(RecordGetSize(record, false), 16u);
    EXPECT_EQ(record->flags & (kInfoHasHelpText | kInfoHasUserProperties), 0u);
    EXPECT_EQ(record->userProperties, nullptr);
}

// Presence bits in memory can be out of date between size computations, so the write has to derive
// them from the actual contents. A stale bit would make a later read look for a text that is not
// there.
TEST_F(InfoRecordTest, WriteWithoutSizeStillWritesMatchingPresenceBits) {
    InfoRecord* record = Make();
    Send<InfoSetTextMethod>(record, kSelSetHelpText, Counted("h").bytes);
    RecordGetSize(record, false);
    Send<InfoSetTextMethod>(record, kSelSetHelpText, Counted("").bytes);
    // Bit 30 is still set in memory; the write must not claim a help text.
    std::vector<uint8_t> bytes(32, 0xEE);
    RecordBuffer buffer{bytes.data(), uint32_t(bytes.size())};
    EXPECT_EQ(RecordWrite(record, &buffer, 0, false), 16u);
    EXPECT_EQ(bytes[3], 0);
    InfoRecord* back = Make();
    EXPECT_EQ(RecordRead(back, &buffer, 0, 16, false), 16u);
    EXPECT_EQ(back->helpText, nullptr);
}

// The pair 0, 1 selects kInfoStoredPartPresent. The answer tells whether the bit changed, and a
// call that changes nothing leaves the modified mark alone.
TEST_F(InfoRecordTest, SetInfoFlagReachesTheStoredPartPresenceBit) {
    InfoRecord* record = Make();
    EXPECT_TRUE(_GTN_SETINFOFLAG(record, 0, 1, true));
    EXPECT_EQ(record->flags, kInfoVisible | kInfoStoredPartPresent);
    EXPECT_TRUE(RecordGetModified(record));
    RecordSetModified(record, false);
    EXPECT_FALSE(_GTN_SETINFOFLAG(record, 0, 1, true));
    EXPECT_FALSE(RecordGetModified(record));
    EXPECT_TRUE(_GTN_SETINFOFLAG(record, 0, 1, false));
    EXPECT_EQ(record->flags, kInfoVisible);
}

// ---- Flags, texts, rectangle ----------------------------------------------

TEST_F(InfoRecordTest, FlagSettersAnnounceAsTheirTableSays) {
    const struct {
        Selector setter;
        Selector getter;
        uint32_t mask;
        bool announced;
    } rows[] = {
        {kSelSetVisible, kSelGetVisible, kInfoVisible, true},
        {kSelSetDontPrint, kSelGetDontPrint, kInfoDontPrint, false},
        {kSelSetCantDelete, kSelGetCantDelete, kInfoCantDelete, false},
        {kSelSetCantModifyData, kSelGetCantModifyData, kInfoCantModifyData, true},
        {kSelSetCantModifyInfo, kSelGetCantModifyInfo, kInfoCantModifyInfo, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.mask);
        InfoRecord* record = Make();
        Listen(record);
        announced_.clear();
        // Picks the opposite of the current state so that the first call is a real change: 0 for
        // visible, which starts set, and 1 for the others.
        const uint8_t value = (record->flags & row.mask) == 0 ? 1 : 0;
        EXPECT_EQ(Send<InfoFlagSetMethod>(record, row.setter, value), 1);
        EXPECT_EQ(Send<InfoFlagGetMethod>(record, row.getter), value);
        EXPECT_TRUE(RecordGetModified(record));
        // Flags without an announcement still change and mark the record as modified; dependents
        // are simply not told.
        ASSERT_EQ(announced_.size(), row.announced ? 1u : 0u);
        if (row.announced) {
            EXPECT_EQ(announced_[0].selector, row.setter);
            EXPECT_EQ(announced_[0].value, value);
        }
        // Clearing the mark first makes the repeated call's lack of effect visible.
        RecordSetModified(record, false);
        EXPECT_EQ(Send<InfoFlagSetMethod>(record, row.setter, value), 0);   // already so
        EXPECT_FALSE(RecordGetModified(record));
    }
}

// The combined setter works through the two separate flags and announces the one it changes under
// that flag's own selector. With the data flag already set, info alone changes, and a repeat
// answers 0.
TEST_F(InfoRecordTest, SetCantModifyWithOnlyDataLockedChangesInfo) {
    InfoRecord* record = Make();
    Send<InfoFlagSetMethod>(record, kSelSetCantModifyData, uint8_t(1));
    Listen(record);
    announced_.clear();
    EXPECT_EQ(Send<InfoFlagSetMethod>(record, kSelSetCantModify, uint8_t(1)), 1);
    EXPECT_EQ(record->flags & (kInfoCantModifyData | kInfoCantModifyInfo),
              kInfoCantModifyData | kInfoCantModifyInfo);
    ASSERT_EQ(announced_.size(), 1u);
    EXPECT_EQ(announced_[0].selector, kSelSetCantModifyInfo);
    EXPECT_EQ(Send<InfoFlagSetMethod>(record, kSelSetCantModify, uint8_t(1)), 0);
}

// Setting the whole word compares before storing: 1 equals a new record's flags and answers 0. A
// real change marks the record as modified, but dependents hear nothing, unlike with the
// single-flag setters.
TEST_F(InfoRecordTest, InfoFlagsWordIsSetWithoutAnnouncing) {
    InfoRecord* record = Make();
    Listen(record);
    announced_.clear();
    EXPECT_EQ(Send<InfoSetFlagsMethod>(record, kSelSetInfoFlags, 1u), 0);
    EXPECT_FALSE(RecordGetModified(record));
    EXPECT_EQ(Send<InfoSetFlagsMethod>(record, kSelSetInfoFlags, 0x00020001u), 1);
    EXPECT_EQ(Send<InfoGetFlagsMethod>(record, kSelGetInfoFlags), 0x00020001);
    EXPECT_TRUE(RecordGetModified(record));
    EXPECT_TRUE(announced_.empty());
}

// Setting compares with case, so "Name" to "name" is a change, whereas RecordCompare treats such
// labels as equal. Of the four calls two change the text, hence two announcements.
TEST_F(InfoRecordTest, LabelAndHelpTextChangeOnlyWhenTheTextDiffers) {
    for (Selector setter : {kSelSetLabel, kSelSetHelpText}) {
        const Selector getter = setter == kSelSetLabel ? kSelGetLabel : kSelGetHelpText;
        InfoRecord* record = Make();
        Listen(record);
        announced_.clear();
        EXPECT_EQ(Label(record, getter), "");
        EXPECT_EQ(Send<InfoSetTextMethod>(record, setter, Counted("").bytes), 0);
        EXPECT_EQ(Send<InfoSetTextMethod>(record, setter, Counted("Name").bytes), 1);
        EXPECT_EQ(Send<InfoSetTextMethod>(record, setter, Counted("Name").bytes), 0);
        EXPECT_EQ(Send<InfoSetTextMethod>(record, setter, Counted("name").bytes), 1);
        EXPECT_EQ(Label(record, getter), "name");
        EXPECT_TRUE(RecordGetModified(record));
        ASSERT_EQ(announced_.size(), 2u);
        EXPECT_EQ(announced_[0].selector, setter);
        EXPECT_EQ(announced_[0].value, 0);
    }
}

TEST_F(InfoRecordTest, RectangleLocationAndTheirAnnouncements) {
    InfoRecord* record = Make();
    Listen(record);
    PortRect rect{10, 20, 31, 41};
    announced_.clear();
    EXPECT_EQ(Send<InfoSetRectMethod>(record, kSelSetRectangle, &rect), 1);
    ASSERT_EQ(announced_.size(), 1u);
    EXPECT_EQ(announced_[0].selector, kSelSetRectangle);
    // The announced value is the address the caller passed in, so a dependent may use it only
    // while the message is being handled.
    EXPECT_EQ(announced_[0].value, reinterpret_cast<intptr_t>(&rect));
    EXPECT_EQ(Send<InfoSetRectMethod>(record, kSelSetRectangle, &rect), 0);
    PortPoint centre{};
    Send<InfoGetPointMethod>(record, kSelGetLocation, &centre);
    // The centre is the halved sum of opposite edges: (10 + 31) >> 1 = 20 and (20 + 41) >> 1 = 30.
    EXPECT_EQ(centre.v, 20);
    EXPECT_EQ(centre.h, 30);

    const PortPoint target{100, 200};
    EXPECT_EQ(Send<InfoSetPointMethod>(record, kSelSetLocation, &target), 1);
    PortRect moved{};
    Send<InfoGetRectMethod>(record, kSelGetRectangle, &moved);
    // Setting the location moves the rectangle without resizing it. With the odd height of 21,
    // edges at 90 and 111 give 201 >> 1 = 100, so the rounding down does not shift the centre and
    // a repeat is no change.
    EXPECT_EQ(RectWidth(moved), 21);
    EXPECT_EQ(RectHeight(moved), 21);
    Send<InfoGetPointMethod>(record, kSelGetLocation, &centre);
    EXPECT_EQ(centre.v, 100);
    EXPECT_EQ(centre.h, 200);
    EXPECT_EQ(Send<InfoSetPointMethod>(record, kSelSetLocation, &target), 0);

    // The centre's sums are taken in 16 bits.
    PortRect wide{30000, -32000, 30000, -32000};
    Send<InfoSetRectMethod>(record, kSelSetRectangle, &wide);
    Send<InfoGetPointMethod>(record, kSelGetLocation, &centre);
    // 30000 + 30000 wraps to -5536 and halves to -2768. The horizontal sum of -64000 wraps to 1536
    // and halves to 768.
    EXPECT_EQ(centre.v, int16_t(int16_t(60000 - 65536) >> 1));
    EXPECT_EQ(centre.h, int16_t(int16_t(-64000 + 65536) >> 1));
}

// ---- User properties --------------------------------------------------------

TEST_F(InfoRecordTest, UserPropertyValuesGrowShrinkAndEmpty) {
    TestStack stack;
    stack.Name(kButt, "a");
    stack.Name(kButt, "b");
    InfoRecord* record = Make(&stack);
    Listen(record);
    announced_.clear();
    // Clearing a property that does not exist must not create an entry, a list or an announcement.
    EXPECT_FALSE(SetUser(record, kButt, 500, "", true));      // absent and empty: nothing
    EXPECT_FALSE(SetUser(record, kButt, 500, ""));
    EXPECT_EQ(record->userProperties, nullptr);
    EXPECT_TRUE(announced_.empty());
    EXPECT_TRUE(SetUser(record, kButt, 500, "one"));
    EXPECT_NE(record->flags & kInfoHasUserProperties, 0u);
    EXPECT_TRUE(SetUser(record, kButt, 501, "second"));
    // Growing the first entry moves the one behind it, and the later shrink moves it back. Reading
    // 501 after both shows that the moves kept it whole.
    EXPECT_TRUE(SetUser(record, kButt, 500, "a much longer first value"));
    EXPECT_EQ(GetUser(record, 500), "a much longer first value");
    EXPECT_EQ(GetUser(record, 501), "second");
    EXPECT_TRUE(SetUser(record, kButt, 500, "1"));
    EXPECT_EQ(GetUser(record, 501), "second");
    EXPECT_TRUE(SetUser(record, kButt, 500, "", true));       // an empty value keeps the entry
    bool exists = false;
    EXPECT_EQ(GetUser(record, 500, &exists), "");
    EXPECT_TRUE(exists);
    // 8 bytes of list header, 16 for the emptied entry and 16 + 8 for "second" padded from 6: the
    // list has shrunk to fit.
    EXPECT_EQ(GetHandleSize(record->userProperties), 8u + 16u + 24u);
    // Five calls changed something, including the one that emptied the value; the two early ones
    // without effect are not counted.
    ASSERT_EQ(announced_.size(), 5u);
    EXPECT_EQ(announced_[0].selector, kSelSetUserProperty);
    EXPECT_EQ(announced_[0].value, 500);
    GetUser(record, 999, &exists);
    EXPECT_FALSE(exists);
}

// The value needs 5 bytes and the list header 8, which fit in 20, but the entry needs another 16 +
// 8. The half-built list must then be removed, leaving the record unmodified.
TEST_F(InfoRecordTest, NoMemoryForTheListAnswersFalse) {
    TestStack stack;
    stack.Name(kButt, "a");
    InfoRecord* record = Make(&stack);
    const uint64_t oldLimit = GetHandleMemoryLimit();
    SetHandleMemoryLimit(GetHandleMemoryInUse() + 20);   // value and list header, not the entry
    const bool changed = SetUser(record, kButt, 500, "value");
    SetHandleMemoryLimit(oldLimit);
    EXPECT_FALSE(changed);
    EXPECT_EQ(record->userProperties, nullptr);
    EXPECT_FALSE(RecordGetModified(record));
}

TEST_F(InfoRecordTest, UserPropertyNamesByClassAndSeparator) {
    TestStack stack;
    stack.Name(kButt, "colour");
    stack.Name(kTxtF, "font");
    stack.Name(kButt, "gone");
    InfoRecord* record = Make(&stack);
    // Keeps a null answer apart from an empty one: without a property list the getter gives no
    // handle, while a list with no matching entry gives an empty text.
    auto names = [&](ClassId classId, uint8_t separator) {
        auto h = reinterpret_cast<Handle>(Send<InfoGetUserPropertyNamesMethod>(
            record, kSelGetUserPropertyNames, classId, separator));
        return h == nullptr ? std::string("<none>") : HandleText(h);
    };
    EXPECT_EQ(names(0, ','), "<none>");
    SetUser(record, kButt, 500, "red");
    SetUser(record, kTxtF, 501, "Arial");
    SetUser(record, kButt, 502, "x");
    ASSERT_TRUE(_GTN_NAMETABLEDELETE(stack.header, kButt, Counted("gone")));
    // Class id 0 accepts every class. The deleted name is left out, and the separator stands
    // between names but not after the last.
    EXPECT_EQ(names(0, '\r'), "colour\rfont");
    EXPECT_EQ(names(kButt, ','), "colour");
    EXPECT_EQ(names(kTxtF, ','), "font");
    EXPECT_EQ(names(ClassIdOf("Card"), ','), "");   // a list whose entries all fail: empty
}

// ---- Compare ----------------------------------------------------------------

TEST_F(InfoRecordTest, CompareReportsEachDifferenceOtherSideFirst) {
    TestStack stack;
    stack.Name(kButt, "colour");
    stack.Name(kButt, "size");
    stack.Name(kButt, "mine");
    InfoRecord* own = Make(&stack);
    InfoRecord* other = Make(&stack);
    SetUser(own, kButt, 500, "red");
    SetUser(other, kButt, 500, "blue");
    SetUser(other, kButt, 501, "big");
    SetUser(own, kButt, 502, "only here");
    Send<InfoFlagSetMethod>(own, kSelSetCantDelete, uint8_t(1));
    Send<InfoFlagSetMethod>(other, kSelSetVisible, uint8_t(0));
    PortRect rect{1, 2, 3, 4};
    Send<InfoSetRectMethod>(own, kSelSetRectangle, &rect);
    Send<InfoSetTextMethod>(own, kSelSetLabel, Counted("Same").bytes);
    Send<InfoSetTextMethod>(other, kSelSetLabel, Counted("sAME").bytes);   // equal, case aside
    Send<InfoSetTextMethod>(other, kSelSetHelpText, Counted("Help").bytes);
    // A delimiter of 0 gives a comma. The rectangle set as top 1, left 2, bottom 3, right 4 is
    // reported as left, top, right, bottom, hence 2,1,4,3.
    Handle report = RecordCompare(own, other, nullptr, nullptr, 0);
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(HandleText(report),
              "UP : mine,does not exist\r"
              "UP : colour,blue,red\r"
              "UP : size,does not exist\r"
              "visible,false,true\r"
              "cantdelete,false,true\r"
              "rect,0,0,0,0,2,1,4,3\r"
              "helptext,Help\r");
}

TEST_F(InfoRecordTest, CompareOfEqualRecordsIsAnEmptyReport) {
    TestStack stack;
    stack.Name(kButt, "colour");
    InfoRecord* own = Make(&stack);
    InfoRecord* other = Make(&stack);
    SetUser(own, kButt, 500, std::string(300, 'v'));
    SetUser(other, kButt, 500, std::string(300, 'v'));
    Handle report = RecordCompare(own, other, nullptr, nullptr, ';');
    // No differences still yields a handle, of size zero, which the caller has to free.
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(GetHandleSize(report), 0u);
    FreeHandle(report);
    // Long values are reported cut at 255 characters, with the given delimiter.
    SetUser(other, kButt, 500, std::string(300, 'w'));
    report = RecordCompare(own, other, nullptr, nullptr, ';');
    EXPECT_EQ(HandleText(report),
              "UP : colour;" + std::string(255, 'w') + ";" + std::string(255, 'v') + "\r");
}

// ---- Class row --------------------------------------------------------------

TEST_F(InfoRecordTest, ClassRowAndTables) {
    EXPECT_EQ(InfoRecordClass->superclass, RecordObjectClass);
    EXPECT_EQ(_GTN_GETCLASSPTR(kClassIdInfoRecord), InfoRecordClass);
    const BuiltinClass* row = FindClassRow(BuiltinClassTable(), kClassIdInfoRecord);
    ASSERT_NE(row, nullptr);
    // The counts in the class row are kept apart from the binding lists and must match them.
    // Adding or removing a method means changing the list, the row and the totals below together.
    EXPECT_EQ(row->registration->newOperations.size(), size_t(row->newOperationCount));
    EXPECT_EQ(row->registration->overrides.size(), size_t(row->overrideCount));
    EXPECT_EQ(row->newOperationCount, 32);
    EXPECT_EQ(row->overrideCount, 8);
    // Looks up each listed override in the finished class, to show that the bindings were
    // installed and not merely declared.
    for (const MethodBinding& binding : row->registration->overrides)
        EXPECT_TRUE(_GTN_CLASSIMPLEMENTSMETHOD(InfoRecordClass, binding.selector));
    EXPECT_EQ(InfoClassVariables(InfoRecordClass).defaultFlags, kInfoVisible);
    EXPECT_EQ(InfoClassVariables(InfoRecordClass).record.objectVariable, 0);
}

}  // namespace

// The placeholder component over real stack files: a part whose class the
// program no longer has opens as a placeholder named "unknown", locked and
// not deletable, keeps its real class id and its number among the parts of
// that class, writes its info record back byte for byte through a save and
// through a stack copy, and draws as a light gray rectangle.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "graphics/drawing_port.h"
#include "objects/card_part.h"
#include "objects/component_base.h"
#include "objects/default_part.h"
#include "objects/property_access.h"
#include "stackdb/contracts/record_object.h"
#include "platform/gfx/surface.h"
#include "support/real_stack_fixture.h"
#include "script/modification_checks.h"
#include "script/script_value.h"
#include "shell/default_part_view.h"
#include "support/part_class_double.h"

namespace {

using real_stack::Counted;
using real_stack::Text;

// The class an extension library would bring: a text-attribute part whose
// info record is a TextInfo, so its stored record has a tail past the
// component info that the placeholder cannot read.
constexpr ClassId kThingId = ClassIdOf("xThg");
// RegisterThing sets this anew after each class restart. Nothing here clears it, so between
// RestartClasses and the next RegisterThing it still holds the pointer from the earlier
// registration.
ClassRecord* g_thingClass = nullptr;

intptr_t Thing_InitClass(ClassRecord* cls) {
    // The name is a counted string: the first byte is the length, 5 for "thing". The hex escape
    // ends at the t because t is not a hex digit; a name starting with a to f would be swallowed
    // into the escape and need a split literal.
    SetPersistentClassNames(cls, reinterpret_cast<const unsigned char*>("\x05thing"), nullptr, nullptr, nullptr);
    return 0;
}

using CreatePartMethod = intptr_t(ClassRecord*, intptr_t, const unsigned char*, int32_t, uint8_t);
using InfoObjectMethod = intptr_t(uint8_t create);
using PartSaveObjectMethod = intptr_t(uint16_t mode, uint16_t argument);

// Tests run in two phases: MakeStoredStack writes a stack while the thing class is registered,
// then OpenAsPlaceholder restarts the classes and opens the same file without it. The members
// carry what the first phase recorded over to the checks of the second.
class DefaultPartTest : public real_stack::RealStackTest {
protected:
    void SetUp() override {
        real_stack::RealStackTest::SetUp();
        RegisterThing();
    }
    void TearDown() override {
        // The flag belongs to no object or stack, so it is cleared here to keep a test that set it
        // from affecting the next one.
        _GTN_SETCOPYINGSTACK(false);
        real_stack::RealStackTest::TearDown();
    }
    void RegisterThing() {
        // Called again by tests that want the class back after RestartClasses; it has to run
        // before the stack is opened for the part to get this class.
        g_thingClass = test_support::NewPartClass<&Thing_InitClass>(kThingId);
        ASSERT_NE(g_thingClass, nullptr);
    }
    ObjectHandle NewPart(Card* card, ClassRecord* cls, const std::string& name) {
        // The Counted temporary lives until the end of this full expression, so its bytes are
        // valid during the send and no longer.
        return Hold(Send<CreatePartMethod>(card, kSelCreateSubObject, cls, intptr_t(0), Counted(name).bytes,
                                           int32_t(-1), uint8_t(0)));
    }
    ObjectHandle PartNumber(Card* card, int32_t number) {
        // A null class counts the parts of all classes, and numbers start at 0: in the stored
        // stack alpha is 0, gamma 1 and beta 2.
        return Hold(reinterpret_cast<intptr_t>(_GTN_GETCARDCCBYNUMBER(card, nullptr, number)));
    }
    // The part's info record as the store writes it.
    static std::vector<uint8_t> InfoBytes(ObjectHandle part) {
        auto* info = reinterpret_cast<ObjectHandle>(Send<InfoObjectMethod>(part, kSelGetInfoObject, uint8_t(1)));
        if (info == nullptr) return {};
        // The 64 spare bytes let a record that writes more than its reported size show up as a
        // longer result, since the vector is cut to the end offset RecordWrite returns. An empty
        // result means there was no info object or the write failed.
        std::vector<uint8_t> bytes(RecordGetSize(info, false) + 64, 0xEE);
        RecordBuffer buffer{bytes.data(), uint32_t(bytes.size())};
        const uint32_t end = RecordWrite(info, &buffer, 0, false);
        // Released before the failure check so that both ways out give the info object back.
        Release(info);
        if (end == kRecordFailed) return {};
        bytes.resize(end);
        return bytes;
    }
    static std::string ClassNameProperty(ObjectHandle part) {
        const int16_t id = LookupObjectProperty(Counted("classname"));
        // A nonzero answer is an error and gets a text of its own, so it can't be confused with
        // the empty string returned when the result is not text or has no handle. On success the
        // value is left in ResultRegister.
        if (Send<PropertyByIdMethod>(part, kSelGetPropertyById, PropertyRequest(id), static_cast<ChunkList*>(nullptr)) != 0)
            return "<error>";
        std::string text;
        if (ResultRegister.kind == kValueText && ResultRegister.payload.text.handle != nullptr) {
            Handle h = ResultRegister.payload.text.handle;
            // The length comes from the handle's size, as the text is not taken to end in a zero
            // byte. The pointer is used only between the lock and the unlock.
            text.assign(static_cast<const char*>(LockHandle(h)), GetHandleSize(h));
            UnlockHandle(h);
        }
        return text;
    }

    // A stack whose first card holds, in order, a thing "alpha", a plain
    // text part "gamma" and a thing "beta" with attributes of its own.
    void MakeStoredStack(const std::string& name) {
        // A fatal assertion in this helper ends the helper and not the calling test, which goes on
        // and meets its own check that the part was found.
        Stack* stack = NewStack(name);
        ASSERT_NE(stack, nullptr);
        Card* card = FirstCard(stack);
        ASSERT_NE(card, nullptr);
        ASSERT_NE(NewPart(card, g_thingClass, "alpha"), nullptr);
        ASSERT_NE(NewPart(card, CardPartClass, "gamma"), nullptr);
        ObjectHandle beta = NewPart(card, g_thingClass, "beta");
        ASSERT_NE(beta, nullptr);
        // Beta gets a text size of its own so that its record differs from a fresh thing's. The
        // size is stored in the tail the placeholder cannot read, which makes it the value to look
        // for when the class is back.
        Send<TextAttributeSetMethod>(beta, kSelSetTextSize, int16_t(18));
        // The order is top, left, bottom, right, so this is 40 wide and 20 high.
        const PortRect rect{10, 20, 30, 60};
        Send<InfoSetRectMethod>(beta, kSelSetRectangle, &rect);
        ASSERT_TRUE(_GTN_SAVESTACK(stack, 0, 0));
        // Taken while the thing class still writes the record, so these bytes are the reference
        // for all later comparisons. The check that they are not empty matters because InfoBytes
        // also answers empty on failure, and two failures would compare equal.
        betaBytes_ = InfoBytes(beta);
        ASSERT_FALSE(betaBytes_.empty());
        // With false the count covers parts of the same class alone: alpha is 0, gamma is skipped
        // and beta is 1.
        betaNumber_ = _GTN_GETCCNUMBER(beta, false);
        EXPECT_EQ(betaNumber_, 1);
    }
    // Opens the stack without the thing class and answers its beta part.
    ObjectHandle OpenAsPlaceholder(const std::string& name) {
        // The restart has to come before the open, because the class of each part is looked up
        // among the classes registered at that time. The next line confirms that the thing class
        // is really gone.
        RestartClasses();
        EXPECT_EQ(_GTN_GETCLASSPTR(kThingId), nullptr);
        Stack* stack = OpenStack(name);
        // EXPECT with an explicit return is used because the fatal ASSERT macros need a function
        // returning void.
        EXPECT_NE(stack, nullptr);
        if (stack == nullptr) return nullptr;
        // Kept for tests that go on to save or copy the stack; a second call replaces it with the
        // stack opened last.
        stack_ = stack;
        Card* card = FirstCard(stack);
        EXPECT_NE(card, nullptr);
        return card != nullptr ? PartNumber(card, 2) : nullptr;
    }

    // Beta's info record as its own class wrote it, filled by MakeStoredStack.
    std::vector<uint8_t> betaBytes_;
    // Beta's number among the things; -1 until MakeStoredStack has run.
    int32_t betaNumber_ = -1;
    Stack* stack_ = nullptr;
};

TEST_F(DefaultPartTest, AStoredPartOfAnUnknownClassOpensAsAPlaceholder) {
    MakeStoredStack("UNKNOWN.STA");
    ObjectHandle part = OpenAsPlaceholder("UNKNOWN.STA");
    ASSERT_NE(part, nullptr);
    ASSERT_NE(DefaultPartClass, nullptr);
    EXPECT_EQ(ClassOf(part), DefaultPartClass);
    EXPECT_EQ(uint32_t(Send<GetRealClassIdMethod>(part, kSelGetRealClassID)), kThingId);
    EXPECT_EQ(ClassNameProperty(part), "unknown");
    EXPECT_EQ(PersistentClassDataOf(DefaultPartClass)->classCode, kDefaultPartClassCode);
    // Its known parts read as they were stored.
    PortRect rect{0, 0, 0, 0};
    // The rectangle starts as all zeros, so the comparison passes only if the placeholder fills it
    // from the stored record.
    Send<InfoGetRectMethod>(part, kSelGetRectangle, &rect);
    EXPECT_TRUE(EqualPortRects(rect, PortRect{10, 20, 30, 60}));
    // Room for the longest counted string: one length byte and 255 characters.
    unsigned char name[256] = {0};
    Send<CountedTextMethod>(part, kSelGetName, name);
    EXPECT_EQ(Text(name), "beta");
    // Its number among the parts of its stored class is unchanged.
    EXPECT_EQ(_GTN_GETCCNUMBER(part, false), betaNumber_);
    // With true all parts are counted, so gamma is included and beta moves from 1 to 2.
    EXPECT_EQ(_GTN_GETCCNUMBER(part, true), 2);
}

TEST_F(DefaultPartTest, APlaceholderIsLockedAndCannotBeDeleted) {
    MakeStoredStack("LOCKED.STA");
    ObjectHandle part = OpenAsPlaceholder("LOCKED.STA");
    ASSERT_NE(part, nullptr);
    // The part itself answers the placeholder lock level, while its info object below answers
    // plain 1.
    EXPECT_EQ(Send<LevelMethod>(part, kSelGetCantModifyData), kPlaceholderLockLevel);
    EXPECT_EQ(Send<LevelMethod>(part, kSelGetCantModifyInfo), kPlaceholderLockLevel);
    // Even while a stack is copied, when other parts answer 0.
    _GTN_SETCOPYINGSTACK(true);
    EXPECT_EQ(Send<LevelMethod>(part, kSelGetCantModifyData), kPlaceholderLockLevel);
    _GTN_SETCOPYINGSTACK(false);
    auto* info = reinterpret_cast<ObjectHandle>(Send<InfoObjectMethod>(part, kSelGetInfoObject, uint8_t(1)));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(ClassOf(info), DefaultPartInfoClass);
    EXPECT_EQ(Send<LevelMethod>(info, kSelGetCantDelete), 1);
    EXPECT_EQ(Send<LevelMethod>(info, kSelGetCantModifyData), 1);
    EXPECT_EQ(Send<LevelMethod>(info, kSelGetCantModifyInfo), 1);
    Release(info);
    // The general checks used by scripts must reach the same verdict as the single answers above.
    EXPECT_FALSE(CanDeleteObject(part, false));
    EXPECT_FALSE(CanModifyData(part, false));
    EXPECT_FALSE(CanModifyInfo(part, false));
}

TEST_F(DefaultPartTest, ItsInfoRecordIsWrittenBackAsItWasRead) {
    MakeStoredStack("BYTES.STA");
    ObjectHandle part = OpenAsPlaceholder("BYTES.STA");
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(InfoBytes(part), betaBytes_);
    auto* info = reinterpret_cast<ObjectHandle>(Send<InfoObjectMethod>(part, kSelGetInfoObject, uint8_t(1)));
    ASSERT_NE(info, nullptr);
    // The stored size whatever the portable flag.
    EXPECT_EQ(RecordGetSize(info, false), betaBytes_.size());
    EXPECT_EQ(RecordGetSize(info, true), betaBytes_.size());
    // A buffer too short for the kept tail is refused, not overrun.
    std::vector<uint8_t> shortBuffer(betaBytes_.size() - 4);
    RecordBuffer buffer{shortBuffer.data(), uint32_t(shortBuffer.size())};
    EXPECT_EQ(RecordWrite(info, &buffer, 0, false), kRecordFailed);
    Release(info);
}

TEST_F(DefaultPartTest, ASavedPlaceholderGivesThePartBackToItsClass) {
    MakeStoredStack("SAVED.STA");
    ObjectHandle part = OpenAsPlaceholder("SAVED.STA");
    ASSERT_NE(part, nullptr);
    // The info written even though the placeholder answers that it is
    // locked: marked modified, so the store writes it through its record.
    auto* info = reinterpret_cast<ObjectHandle>(Send<InfoObjectMethod>(part, kSelGetInfoObject, uint8_t(1)));
    ASSERT_NE(info, nullptr);
    // Without the mark there would be nothing to show that the info was written: the test relies
    // on the save clearing it again.
    Send<SetModifiedMethod>(info, kSelSetModified, uint8_t(1));
    Release(info);
    EXPECT_TRUE(Send<PartSaveObjectMethod>(part, kSelSaveObject, uint16_t(kSaveInfoPart), uint16_t(0)) != 0);
    // The info object is fetched anew, since the earlier reference was released before the save.
    info = reinterpret_cast<ObjectHandle>(Send<InfoObjectMethod>(part, kSelGetInfoObject, uint8_t(1)));
    ASSERT_NE(info, nullptr);
    EXPECT_FALSE(RecordGetModified(info));
    Release(info);
    ASSERT_TRUE(_GTN_SAVESTACK(stack_, 0, 0));
    RestartClasses();
    // Registered before the open, otherwise beta would come back as a placeholder once more.
    RegisterThing();
    Stack* stack = OpenStack("SAVED.STA");
    ASSERT_NE(stack, nullptr);
    Card* card = FirstCard(stack);
    ASSERT_NE(card, nullptr);
    ObjectHandle beta = PartNumber(card, 2);
    ASSERT_NE(beta, nullptr);
    EXPECT_EQ(ClassOf(beta), g_thingClass);
    // The placeholder could not read this value, so finding 18 here shows that the tail went
    // through the save untouched.
    EXPECT_EQ(Send<TextAttributeGetMethod>(beta, kSelGetTextSize), 18);
    EXPECT_EQ(InfoBytes(beta), betaBytes_);
}

TEST_F(DefaultPartTest, ACopiedStackKeepsThePlaceholdersRecord) {
    MakeStoredStack("ORIGINAL.STA");
    ObjectHandle part = OpenAsPlaceholder("ORIGINAL.STA");
    ASSERT_NE(part, nullptr);
    Counted copyPath(Path("COPY.STA"));
    // The copy is made while the thing class is unregistered, so the record passes through the
    // placeholder and not through its own class. The copy call takes a full path, while the open
    // below takes the bare file name.
    ASSERT_TRUE(_GTN_SAVESTACKCOPY(stack_, kBuiltinFormatTypeId, copyPath.bytes, nullptr));
    // Still a placeholder in the copy, with the same bytes and number.
    ObjectHandle copied = OpenAsPlaceholder("COPY.STA");
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(ClassOf(copied), DefaultPartClass);
    EXPECT_EQ(uint32_t(Send<GetRealClassIdMethod>(copied, kSelGetRealClassID)), kThingId);
    EXPECT_EQ(InfoBytes(copied), betaBytes_);
    EXPECT_EQ(_GTN_GETCCNUMBER(copied, false), betaNumber_);
    // And its class reads it when it is back.
    RestartClasses();
    RegisterThing();
    Stack* stack = OpenStack("COPY.STA");
    ASSERT_NE(stack, nullptr);
    Card* card = FirstCard(stack);
    ASSERT_NE(card, nullptr);
    ObjectHandle beta = PartNumber(card, 2);
    ASSERT_NE(beta, nullptr);
    EXPECT_EQ(ClassOf(beta), g_thingClass);
    EXPECT_EQ(Send<TextAttributeGetMethod>(beta, kSelGetTextSize), 18);
}

TEST_F(DefaultPartTest, ABackgroundPartOfAnUnknownClassOpensAsAPlaceholder) {
    // Declared outside the block because it is the one thing carried from the first session to the
    // second; the stack, card and part pointers of the first end with the block.
    std::vector<uint8_t> bytes;
    {
        Stack* stack = NewStack("BKGND.STA");
        ASSERT_NE(stack, nullptr);
        Card* card = FirstCard(stack);
        ASSERT_NE(card, nullptr);
        auto* background = Hold<ObjectHandle>(Send<intptr_t()>(card, kSelGetBkgndObject));
        ASSERT_NE(background, nullptr);
        // A background's create method takes the card as its second argument, where the card's own
        // method in NewPart is given 0.
        ObjectHandle part = Hold(Send<intptr_t(ClassRecord*, ObjectHandle, const unsigned char*, int32_t, uint8_t)>(
            background, kSelCreateSubObject, g_thingClass, static_cast<ObjectHandle>(card), Counted("shared").bytes,
            int32_t(-1), uint8_t(0)));
        ASSERT_NE(part, nullptr);
        Send<TextAttributeSetMethod>(part, kSelSetTextSize, int16_t(24));
        ASSERT_TRUE(_GTN_SAVESTACK(stack, 0, 0));
        bytes = InfoBytes(part);
    }
    RestartClasses();
    Stack* stack = OpenStack("BKGND.STA");
    ASSERT_NE(stack, nullptr);
    Card* card = FirstCard(stack);
    ASSERT_NE(card, nullptr);
    auto* background = Hold<ObjectHandle>(Send<intptr_t()>(card, kSelGetBkgndObject));
    ASSERT_NE(background, nullptr);
    // The part made above is the background's first, hence number 0, again with a null class to
    // count all classes.
    ObjectHandle part = Hold(reinterpret_cast<intptr_t>(_GTN_GETBKGNDCCBYNUMBER(background, card, nullptr, 0)));
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(ClassOf(part), DefaultPartClass);
    EXPECT_EQ(uint32_t(Send<GetRealClassIdMethod>(part, kSelGetRealClassID)), kThingId);
    EXPECT_EQ(Send<LevelMethod>(part, kSelGetCantModifyData), kPlaceholderLockLevel);
    EXPECT_EQ(InfoBytes(part), bytes);
}

// ---- Drawing

class DefaultPartViewTest : public DefaultPartTest {
protected:
    // Adds a memory bitmap as the current port, so that drawing can be checked pixel by pixel
    // without a window.
    void SetUp() override {
        DefaultPartTest::SetUp();
        dc_ = win::CreateCompatibleDC(nullptr);
        bitmap_ = win::CreateBitmap(kWidth, kHeight, 1, 32, nullptr);
        // A new memory DC holds only a one-pixel bitmap, so ours must be selected before anything
        // is drawn. The old one is kept because a bitmap can't be deleted while it is selected.
        old_ = win::SelectObject(dc_, bitmap_);
        gfx::DCSurface(dc_)->fill(kWhite);
        before_ = SetCurrentPortDC(dc_);
    }
    void TearDown() override {
        // Undone in reverse: the port leaves the DC first, then the old bitmap goes back in, and
        // only then are the DC and the bitmap deleted.
        SetCurrentPortDC(before_);
        win::SelectObject(dc_, old_);
        win::DeleteDC(dc_);
        win::DeleteObject(bitmap_);
        DefaultPartTest::TearDown();
    }
    uint32_t Pixel(int x, int y) const { return gfx::DCSurface(dc_)->pixel(x, y); }

    // Larger than the rectangle the drawing test uses, whose right is 60 and bottom 30, so that
    // ink outside it would be seen.
    static constexpr int kWidth = 80;
    static constexpr int kHeight = 40;
    static constexpr uint32_t kWhite = 0x00ffffff;
    win::HDC dc_ = nullptr;
    win::HBITMAP bitmap_ = nullptr;
    win::HGDIOBJ old_ = nullptr;
    win::HDC before_ = nullptr;
};

TEST_F(DefaultPartViewTest, ThePlaceholderDrawsALightGrayRectangle) {
    MakeStoredStack("DRAW.STA");
    ObjectHandle part = OpenAsPlaceholder("DRAW.STA");
    ASSERT_NE(part, nullptr);
    // The placeholder's own view class makes its view.
    auto* view = reinterpret_cast<ObjectHandle>(Send<intptr_t()>(part, kSelNewDefaultView));
    ASSERT_NE(view, nullptr);
    Send<OperationMethod>(view, kSelCloseChanges);
    EXPECT_EQ(ClassOf(view), DefaultPartViewClass);
    const PortRect rect{10, 20, 30, 60};
    Send<SetViewRectMethod>(view, kSelSetViewRect, &rect);
    // Cleared again so that only the draw below can have left ink.
    gfx::DCSurface(dc_)->fill(kWhite);
    Send<OperationMethod>(view, kSelDraw);
    // Read back from a corner outside the rectangle, so pixels are compared with white as the
    // surface returns it.
    const uint32_t white = Pixel(0, 0);
    int ink = 0;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const bool inside = y >= rect.top && y < rect.bottom && x >= rect.left && x < rect.right;
            // The pattern repeats every 8 pixels from the surface's origin, not from the
            // rectangle's corner, with the high bit leftmost. On row 16 the pattern byte is 0x88,
            // bits 0 and 4 from the left, so x = 20 is inked (20 % 8 is 4) and x = 21 is not.
            const bool set = inside && (LightGrayPattern[y % 8] & (0x80 >> (x % 8))) != 0;
            if (set) {
                ++ink;
                EXPECT_NE(Pixel(x, y), white) << x << "," << y;
            } else {
                EXPECT_EQ(Pixel(x, y), white) << x << "," << y;
            }
        }
    }
    // Two pixels in eight on every row of the 40 x 20 rectangle.
    EXPECT_EQ(ink, 40 * 20 / 4);
    // The loop takes its expectation from the same table the pattern comes from, so two rows are
    // pinned to fixed values here.
    EXPECT_EQ(LightGrayPattern[0], 0x88);
    EXPECT_EQ(LightGrayPattern[1], 0x22);
    Send<SetModelMethod>(view, kSelSetModel, static_cast<ObjectHandle>(nullptr));
    Release(view);
}

TEST_F(DefaultPartViewTest, NothingIsDrawnWithoutAPort) {
    ASSERT_NE(DefaultPartViewClass, nullptr);
    auto* view = NewObject(DefaultPartViewClass);
    ASSERT_NE(view, nullptr);
    const PortRect rect{0, 0, 10, 10};
    Send<SetViewRectMethod>(view, kSelSetViewRect, &rect);
    // The fixture's bitmap stays selected in dc_, so it can still be read afterwards to show that
    // the draw did not touch it.
    SetCurrentPortDC(nullptr);
    Send<OperationMethod>(view, kSelDraw);
    SetCurrentPortDC(dc_);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) EXPECT_EQ(Pixel(x, y), kWhite);
    Release(view);
}

}  // namespace

namespace {

// ---- The kept record, byte by byte

class DefaultPartInfoBytesTest : public real_stack::RealStackTest {
protected:
    // What a component info record with this label writes.
    static std::vector<uint8_t> ComponentInfoBytes(const std::string& label) {
        auto* info = NewObject(ComponentInfoClass);
        EXPECT_NE(info, nullptr);
        Send<InfoSetTextMethod>(info, kSelSetLabel, Counted(label).bytes);
        // Exactly the reported size, so the check below holds only if size and write agree to the
        // byte.
        std::vector<uint8_t> bytes(RecordGetSize(info, false));
        RecordBuffer buffer{bytes.data(), uint32_t(bytes.size())};
        EXPECT_EQ(RecordWrite(info, &buffer, 0, false), bytes.size());
        Release(info);
        return bytes;
    }
    static std::vector<uint8_t> Write(ObjectHandle info, uint32_t offset = 0) {
        std::vector<uint8_t> bytes(offset + RecordGetSize(info, false), 0xEE);
        RecordBuffer buffer{bytes.data(), uint32_t(bytes.size())};
        // The end is an offset into the whole buffer, not a length: a record of n bytes written at
        // 20 ends at 20 + n. The slice returned below drops the filler before the offset.
        const uint32_t end = RecordWrite(info, &buffer, offset, false);
        if (end == kRecordFailed) return {};
        EXPECT_EQ(end, bytes.size());
        return std::vector<uint8_t>(bytes.begin() + offset, bytes.begin() + end);
    }
    // Eight different values, none equal to the 0xEE filler or the zero padding, so a lost, moved
    // or reordered byte shows.
    const std::vector<uint8_t> tail_ = {1, 2, 3, 4, 5, 6, 7, 8};
};

TEST_F(DefaultPartInfoBytesTest, KeepsTheTailOfARecordItCannotRead) {
    std::vector<uint8_t> stored = ComponentInfoBytes("abc");
    const size_t known = stored.size();
    stored.insert(stored.end(), tail_.begin(), tail_.end());
    // Read at an offset inside a larger block, as the store does.
    std::vector<uint8_t> block(12, 0);
    block.insert(block.end(), stored.begin(), stored.end());
    auto* info = NewObject(DefaultPartInfoClass);
    ASSERT_NE(info, nullptr);
    // The stored size is set before the read; together with the known fields it tells how many
    // bytes belong to the tail, here 8.
    Send<SetRecordSizeMethod>(info, kSelSetRecordSize, uint32_t(stored.size()));
    RecordBuffer buffer{block.data(), uint32_t(block.size())};
    // The read answers the offset just past the record, 12 plus its size, which is the end of the
    // block.
    EXPECT_EQ(RecordRead(info, &buffer, 12, uint32_t(stored.size()), false), block.size());
    EXPECT_EQ(RecordGetSize(info, false), stored.size());
    EXPECT_EQ(Write(info), stored);
    EXPECT_EQ(Write(info, 20), stored);
    // A known part that changes length keeps the same tail after it.
    Send<InfoSetTextMethod>(info, kSelSetLabel, Counted("a much longer label").bytes);
    std::vector<uint8_t> expected = ComponentInfoBytes("a much longer label");
    // Guards the test itself: with labels of equal stored length, the checks below would not show
    // the tail moving.
    ASSERT_NE(expected.size(), known);
    expected.insert(expected.end(), tail_.begin(), tail_.end());
    EXPECT_EQ(RecordGetSize(info, false), expected.size());
    EXPECT_EQ(Write(info), expected);
    Release(info);
}

TEST_F(DefaultPartInfoBytesTest, ADamagedRecordIsRefused) {
    std::vector<uint8_t> stored = ComponentInfoBytes("abc");
    stored.insert(stored.end(), tail_.begin(), tail_.end());
    auto* info = NewObject(DefaultPartInfoClass);
    ASSERT_NE(info, nullptr);
    // A stored size past the bytes there are.
    Send<SetRecordSizeMethod>(info, kSelSetRecordSize, uint32_t(stored.size() + 100));
    RecordBuffer buffer{stored.data(), uint32_t(stored.size())};
    EXPECT_EQ(RecordRead(info, &buffer, 0, uint32_t(stored.size()), false), kRecordFailed);
    // A stored size shorter than the parts it names.
    Send<SetRecordSizeMethod>(info, kSelSetRecordSize, uint32_t(4));
    EXPECT_EQ(RecordRead(info, &buffer, 0, 4, false), kRecordFailed);
    Release(info);
}

TEST_F(DefaultPartInfoBytesTest, ARecordNeverReadIsItsKnownParts) {
    auto* info = NewObject(DefaultPartInfoClass);
    ASSERT_NE(info, nullptr);
    Send<InfoSetTextMethod>(info, kSelSetLabel, Counted("abc").bytes);
    // With no record read there is no tail, and the output equals that of a plain component info.
    EXPECT_EQ(Write(info), ComponentInfoBytes("abc"));
    EXPECT_EQ(Send<SetRealClassIdMethod>(info, kSelSetRealClassID, kThingId), 0);
    EXPECT_EQ(uint32_t(Send<GetRealClassIdMethod>(info, kSelGetRealClassID)), kThingId);
    Release(info);
}

}  // namespace

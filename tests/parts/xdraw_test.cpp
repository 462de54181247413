// External draw objects over a real stack with the test drawing library
// loaded: defaults and script properties, the info record's stored part in
// known bytes, the procedure found by its name in any case, pixels of each
// frame style with a procedure drawing inside, the kept picture and when it
// is drawn again, the hilite, the mouse rules, and what a missing library
// or procedure leaves.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "objects/part_data.h"
#include "parts/xdraw.h"
#include "parts/xdraw_classes.h"
#include "parts_fixture.h"
#include "platform/sys/library.h"
#include "shell/class_table.h"
#include "shell/extension_registry.h"
#include "support/script_engine_setup.h"

namespace {

using test_support::LineCase;

// Runs external draw parts against a live stack, with a small drawing library that counts its own
// calls. The fixture loads the library after the stack fixture is up and frees it before that goes
// down, and does the same around a reopen. Tests then make a part, change it by messages or script
// lines, and read back its info record, pixels or call counters. The counters live in the library,
// so they start afresh when it is loaded again, and tests within one load compare against an
// earlier reading. This constant is the module name used to find the counters.
const char kLibraryName[] = "ext_test_xdraw_fill.so";

// The fixture's helpers share the state of the base fixture: the current card, the held handles
// and the drawing surface. A failed ASSERT in LoadLibrary leaves only that helper, but gtest then
// skips the test body because SetUp has recorded a fatal failure.
class XDrawTest : public parts_test::PartsFixture {
protected:
    void SetUp() override {
        parts_test::PartsFixture::SetUp();
        LoadLibrary();
    }
    void TearDown() override {
        // The extensions go first, while the stack fixture they were loaded on top of is still up,
        // in the reverse order of SetUp.
        FreeExtensions();
        parts_test::PartsFixture::TearDown();
    }
    // The test drawing library loaded as at start-up, and the classes it
    // brings into being.
    void LoadLibrary() {
        // The steps depend on each other: the registry has to exist before a library is loaded
        // into it, and the procedure dictionary and draw classes are only looked for once
        // InitExtensions has run.
        ASSERT_EQ(CreateExtensionRegistry(), 0);
        ASSERT_EQ(LoadXDrawLibrary(EXT_TEST_XDRAW_FILL), kExtensionOk);
        ASSERT_EQ(InitExtensions(), 0);
        ASSERT_NE(GetXDrawProcDictionary(), nullptr);
        ASSERT_NE(RegisterExtensionDrawClasses(), nullptr);
        ASSERT_NE(XDrawClass, nullptr);
    }
    // Quitting and starting again: the library is freed with the program and
    // loaded again at start-up.
    void BeforeRestart() override { FreeExtensions(); }
    // Reopen goes through this pair, so after it the library's counters are at zero and procedures
    // have to be found again by name.
    void AfterRestart() override { LoadLibrary(); }
    // Reads an int exported by the loaded library through its data symbol. A symbol that isn't
    // found gives -1, so it can't be taken for a count of zero calls.
    int Calls(const char* counter) {
        const int* n = static_cast<const int*>(win::GetProcData(win::GetModuleHandle(kLibraryName), counter));
        return n != nullptr ? *n : -1;
    }
    int FillCalls() { return Calls("ext_test_fill_calls"); }
    int CrossCalls() { return Calls("ext_test_cross_calls"); }
    // Makes a part in the given frame style and sets its procedure by name. With an empty function
    // no message is sent at all, so the part keeps the name state it was created with.
    ObjectHandle XDrawPart(PortRect rect, int16_t style, const std::string& function, const std::string& name = "") {
        ObjectHandle part = StyledPart(XDrawClass, rect, name, style);
        if (part != nullptr && !function.empty())
            Send<XDrawNameSetMethod>(part, kSelSetXDrawProcName, test_support::Counted(function).bytes);
        return part;
    }
    // Fetches the part's info record and enters the handle in held_, so callers don't release it
    // themselves. Contrast the data object in the drawing tests, which is fetched by a direct send
    // and released by hand.
    ObjectHandle Info(ObjectHandle part) {
        auto* info = reinterpret_cast<ObjectHandle>(Send<intptr_t(uint8_t)>(part, kSelGetInfoObject, uint8_t(1)));
        if (info != nullptr) held_.push_back(info);
        return info;
    }
    // For setters sent with a full-width argument. Tests that care about the narrower argument
    // type or the reply send the message directly.
    void Set(ObjectHandle part, Selector selector, int v) { Send<intptr_t(intptr_t)>(part, selector, intptr_t(v)); }
    XDraw* AsXDraw(ObjectHandle part) { return static_cast<XDraw*>(part); }
};

// ---- Classes, defaults and script properties ---------------------------------

TEST_F(XDrawTest, TheClassesAndANewPartsDefaults) {
    EXPECT_NE(XDrawInfoClass, nullptr);
    EXPECT_NE(XDrawDataClass, nullptr);
    EXPECT_NE(XDrawViewClass, nullptr);
    EXPECT_EQ(InfoClassVariables(XDrawInfoClass).defaultWidth, 100);
    EXPECT_EQ(InfoClassVariables(XDrawInfoClass).defaultHeight, 100);
    EXPECT_EQ(ComponentClassDataOf(XDrawClass)->persistent.classCode, kXDrawClassCode);
    uint32_t tool = 0;
    // Only the tool id is wanted, so the other two outputs are passed as null.
    SendClass<ClassToolInfoMethod>(XDrawClass, kSelGetToolInfo, &tool, static_cast<uintptr_t*>(nullptr),
                                   static_cast<int16_t*>(nullptr));
    EXPECT_EQ(tool, kXDrawToolId);
    ASSERT_EQ(Line("create xdraw"), "");
    test_support::ExpectLines({
        {"put the number of card xdraws", "1"},
        {"put the style of xdraw 1", "rectangle"},
        {"put the noevents of xdraw 1", "true"},
        {"put the autohilite of xdraw 1", "false"},
        {"put the filled of xdraw 1", "true"},
        {"put the savegraphics of xdraw 1", "false"},
        {"put the showname of xdraw 1", "false"},
        {"put the linesize of xdraw 1", "1"},
        {"put the displayfunction of xdraw 1", ""},
        {"put the width of xdraw 1", "100"},
    });
    // The message counts from 0 where scripts count from 1: number 0 here is the part the lines
    // above call xdraw 1.
    ObjectHandle part = Hold(Send<SubObjectByNumberMethod>(card_, kSelGetSubObjectByNumber, XDrawClass, intptr_t(0), 0));
    ASSERT_NE(part, nullptr);
    // Nothing has asked for the procedure yet. This marker means the name has not been looked up,
    // whereas 0 means it was looked up and not found.
    EXPECT_EQ(AsXDraw(part)->procedure, kXDrawUnresolved);
    auto* info = static_cast<XDrawInfo*>(Info(part));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->displaySize.h, 100);
    EXPECT_EQ(info->displaySize.v, 100);
    EXPECT_EQ(info->lineColor, kXDrawDefaultLineColor);
    // The reserved bytes have defaults of their own that go into the stored record, so they must
    // be kept even though no script property reaches them.
    EXPECT_EQ(info->reservedA[0], 1);
    EXPECT_EQ(info->reservedB[1], 12);
}

// The lines run in order on one part, so each "put" reads what the "set" before it left. The word
// none clears the function in any case and with or without quotes, and reads back as empty. A
// number given for a true/false property and a word given for a number fail with different error
// codes.
TEST_F(XDrawTest, PropertyLinesAndTheirErrors) {
    ASSERT_NE(XDrawPart(PortRect{0, 0, 100, 100}, kXDrawRectangle, ""), nullptr);
    test_support::ExpectLines({
        {"set the displayfunction of xdraw 1 to \"FillInset\"", ""},
        {"put the displayfunction of xdraw 1", "FillInset"},
        {"set the displayfunction of xdraw 1 to \"NoNe\"", ""},
        {"put the displayfunction of xdraw 1", ""},
        {"set the displayfunction of xdraw 1 to \"Cross\"", ""},
        {"set the displayfunction of xdraw 1 to none", ""},
        {"put the displayfunction of xdraw 1", ""},
        {"set the savegraphics of xdraw 1 to true", ""},
        {"put the savegraphics of xdraw 1", "true"},
        {"set the autohilite of xdraw 1 to true", ""},
        {"set the noevents of xdraw 1 to false", ""},
        {"set the filled of xdraw 1 to false", ""},
        {"put the filled of xdraw 1", "false"},
        {"set the linesize of xdraw 1 to 3", ""},
        {"put the linesize of xdraw 1", "3"},
        {"set the filled of xdraw 1 to 3", "error 63"},
        {"set the linesize of xdraw 1 to \"thick\"", "error 50"},
        {"set the style of xdraw 1 to \"shadow\"", ""},
        {"put the style of xdraw 1", "shadow"},
        {"set the style of xdraw 1 to \"roundrect\"", ""},
        {"put the style of xdraw 1", "roundRect"},
        {"set the style of xdraw 1 to \"noframe\"", ""},
        {"put the style of xdraw 1", "noFrame"},
        {"put \"hello\" into xdraw 1", ""},
        {"put xdraw 1", "hello"},
        {"put \" world\" after xdraw 1", ""},
        {"put word 2 of xdraw 1", "world"},
    });
    // Matches only the start of the reply: the line has to fail, but the error's number is left
    // open.
    EXPECT_EQ(Line("set the style of xdraw 1 to \"oval\"").rfind("error", 0), 0u);
}

// Follows one property from the script line to its field in the record, and checks that the change
// marks the record as modified.
TEST_F(XDrawTest, ShowNameIsStoredInTheInfoRecord) {
    ObjectHandle part = XDrawPart(PortRect{0, 0, 100, 100}, kXDrawRectangle, "");
    ASSERT_EQ(Line("set the showname of xdraw 1 to true"), "");
    EXPECT_EQ(static_cast<XDrawInfo*>(Info(part))->showName, 1);
    EXPECT_TRUE(RecordGetModified(Info(part)));
}

TEST_F(XDrawTest, PropertiesAndContentsSurviveASavedStack) {
    // PortRect lists top, left, bottom, right, while a script's rect lists left, top, right,
    // bottom. So {10, 20, 60, 120} reads back below as "20,10,120,60". The sides differ so that a
    // swap of the axes would show.
    ASSERT_NE(XDrawPart(PortRect{10, 20, 60, 120}, kXDrawShadow, "", "Gauge"), nullptr);
    test_support::ExpectLines({
        {"set the displayfunction of xdraw 1 to \"Cross\"", ""},
        {"set the autohilite of xdraw 1 to true", ""},
        {"set the noevents of xdraw 1 to false", ""},
        {"set the filled of xdraw 1 to false", ""},
        {"set the showname of xdraw 1 to true", ""},
        {"set the linesize of xdraw 1 to 4", ""},
        {"put \"42\" into xdraw 1", ""},
    });
    // Handles taken before this belong to the closed stack, so the lines after it name the part
    // anew. Every property but savegraphics was moved off its default, so a value that was not
    // stored would show.
    Reopen();
    test_support::ExpectLines({
        {"put the style of xdraw \"Gauge\"", "shadow"},
        {"put the displayfunction of xdraw 1", "Cross"},
        {"put the autohilite of xdraw 1", "true"},
        {"put the noevents of xdraw 1", "false"},
        {"put the filled of xdraw 1", "false"},
        {"put the showname of xdraw 1", "true"},
        {"put the linesize of xdraw 1", "4"},
        {"put the savegraphics of xdraw 1", "false"},
        {"put xdraw 1", "42"},
        {"put the rect of xdraw 1", "20,10,120,60"},
    });
}

// ---- The stored part ---------------------------------------------------------

TEST_F(XDrawTest, TheStoredPartInKnownBytes) {
    ObjectHandle info = NewHeld(XDrawInfoClass);
    ASSERT_NE(info, nullptr);
    // Finds where this class's own bytes begin behind those written by its parent: with an empty
    // name they are the last 32, made of 28 fixed bytes and 4 for the name.
    const size_t start = parts_test::RecordBytes(info).size() - 32;   // an empty name takes 4 bytes
    auto* x = static_cast<XDrawInfo*>(info);
    // Multi-byte values are chosen with differing bytes so that the order shows: 0x04030201 has to
    // come out as 01 02 03 04, low byte first. The negative values below check two's complement,
    // with -2 stored as FE FF.
    x->reserved = 0x04030201;
    x->displaySize = PortPoint{0x0102, 0x0304};
    x->displayOrigin = PortPoint{-1, 5};
    x->lineColor = 0x00336699;
    x->lineSize = -2;
    x->saveGraphics = 1;
    x->autoHilite = 1;
    x->noEvents = 0;
    x->filled = 1;
    x->reservedA[0] = 7;
    x->showName = 1;
    x->reservedB[1] = 9;
    // The name goes in as a counted string, its length in the first byte. The reply 1 says that
    // the record changed.
    ASSERT_EQ(Send<XDrawNameSetMethod>(info, kSelSetXDrawProcName, test_support::Counted("Dials").bytes), 1);
    const std::vector<uint8_t> bytes = parts_test::RecordBytes(info);
    // 28 fixed bytes and the name padded to 8: 32 + 4 * (5 / 4).
    ASSERT_EQ(bytes.size(), start + 36);
    const std::vector<uint8_t> part(bytes.begin() + long(start), bytes.end());
    // The 12 is reservedB[0], which the test leaves at its default. The name field is the length
    // byte 5, five letters and two zeros to reach a multiple of four, so the whole is 28 + 8 = 36
    // bytes.
    const std::vector<uint8_t> expected = {
        0x01, 0x02, 0x03, 0x04,   // reserved
        0x02, 0x01, 0x04, 0x03,   // display size (v, h)
        0xFF, 0xFF, 0x05, 0x00,   // display origin
        0x99, 0x66, 0x33, 0x00,   // linecolor
        0xFE, 0xFF,               // linesize
        1, 1, 0, 1,               // savegraphics, autohilite, noevents, filled
        7, 0, 1, 12, 9, 0,        // reserved, showname, reserved, padding
        5, 'D', 'i', 'a', 'l', 's', 0, 0};
    EXPECT_EQ(part, expected);
    // Read back into a fresh record, byte for byte.
    ObjectHandle copy = NewHeld(XDrawInfoClass);
    // A successful read answers the number of bytes consumed, so equality means that nothing was
    // left over.
    ASSERT_EQ(parts_test::ReadBytes(copy, bytes), bytes.size());
    EXPECT_EQ(parts_test::RecordBytes(copy), bytes);
    // Matching bytes alone could hide two fields swapped in both reading and writing, so a signed
    // field and a reserved one are also checked in memory.
    EXPECT_EQ(static_cast<XDrawInfo*>(copy)->displayOrigin.v, -1);
    EXPECT_EQ(static_cast<XDrawInfo*>(copy)->reservedA[0], 7);
}

// The length byte shares the first group of four with up to three letters. "abc" therefore still
// fits in 32 bytes, "abcd" needs 36, "abcdefgh" 40, and the longest name of 31 letters 60. Any
// change to this rounding changes the stored format.
TEST_F(XDrawTest, ANameSizesTheRecordInStepsOfFour) {
    ObjectHandle info = NewHeld(XDrawInfoClass);
    const size_t base = parts_test::RecordBytes(info).size() - 32;
    for (const std::string& name : std::vector<std::string>{"", "abc", "abcd", "abcdefgh", std::string(31, 'x')}) {
        Send<XDrawNameSetMethod>(info, kSelSetXDrawProcName, test_support::Counted(name).bytes);
        EXPECT_EQ(parts_test::RecordBytes(info).size(), base + 32 + 4 * (name.size() / 4)) << name;
    }
    // A longer name is cut to the 31 characters a part keeps.
    Send<XDrawNameSetMethod>(info, kSelSetXDrawProcName, test_support::Counted(std::string(40, 'y')).bytes);
    // Room for the longest counted string there can be: a length byte and 255 characters.
    unsigned char kept[256] = {};
    Send<XDrawNameGetMethod>(info, kSelGetXDrawProcName, kept);
    EXPECT_EQ(kept[0], kXDrawNameLimit);
}

// A read must either take the whole part or leave the target as it was. That rules out filling the
// fields one by one while the bytes are still being checked.
TEST_F(XDrawTest, ACutPartIsRefusedAndChangesNothing) {
    ObjectHandle info = NewHeld(XDrawInfoClass);
    Send<XDrawNameSetMethod>(info, kSelSetXDrawProcName, test_support::Counted("FillInset").bytes);
    std::vector<uint8_t> bytes = parts_test::RecordBytes(info);
    // "FillInset" has 9 letters, so the part takes 32 + 4 * (9 / 4) = 40 bytes.
    const size_t start = bytes.size() - 40;
    // Offset 16 follows four fields of 4 bytes each and is the low byte of linesize. The value 9
    // differs from the default 1, so a partial read would be seen.
    bytes[start + 16] = 9;   // linesize 9 in what is there
    // The cuts leave 39, 32, 28, 20 and 1 of the 40 bytes: the name short by a byte, the name
    // broken off after its first group, no name at all, the fixed bytes incomplete but linesize
    // present, and almost nothing. In the first four the 9 is there to be read, yet must not reach
    // the target.
    for (size_t cut : {size_t(1), size_t(8), size_t(12), size_t(20), size_t(39)}) {
        ObjectHandle target = NewHeld(XDrawInfoClass);
        std::vector<uint8_t> shorter(bytes.begin(), bytes.end() - long(cut));
        EXPECT_EQ(parts_test::ReadBytes(target, shorter), kRecordFailed) << cut;
        EXPECT_EQ(static_cast<XDrawInfo*>(target)->lineSize, 1) << cut;
        EXPECT_EQ(static_cast<XDrawInfo*>(target)->procName[0], 0) << cut;
    }
}

// A setter answers 1 when it changed the record and 0 when the value was already there. Line size
// starts at 1, so setting 1 answers 0 and setting 3 answers 1.
TEST_F(XDrawTest, SettersMarkTheRecordOnlyWhenTheyChangeIt) {
    ObjectHandle part = XDrawPart(PortRect{0, 0, 100, 100}, kXDrawRectangle, "");
    EXPECT_EQ(Send<intptr_t(int16_t)>(part, kSelSetLineSize, int16_t(1)), 0);
    EXPECT_EQ(Send<intptr_t(int16_t)>(part, kSelSetLineSize, int16_t(3)), 1);
    // Compared as true or false, not as a number: noevents is already on, so 7 changes nothing.
    EXPECT_EQ(Send<intptr_t(uint8_t)>(part, kSelSetNoEvents, uint8_t(7)), 0);   // still true
    EXPECT_EQ(Send<XDrawPointSetMethod>(part, kSelSetDisplayOrigin, PortPoint{4, 6}), 1);
    PortPoint origin{};
    Send<XDrawPointGetMethod>(part, kSelGetDisplayOrigin, &origin);
    EXPECT_EQ(origin.v, 4);
    EXPECT_EQ(origin.h, 6);
    // Clearing the name is always announced.
    EXPECT_EQ(Send<XDrawNameSetMethod>(part, kSelSetXDrawProcName, static_cast<const unsigned char*>(nullptr)), 1);
}

// ---- The procedure -----------------------------------------------------------

TEST_F(XDrawTest, NamesInAnyCaseFindTheSameProcedure) {
    ObjectHandle a = XDrawPart(PortRect{0, 0, 50, 50}, kXDrawRectangle, "FillInset");
    ObjectHandle b = XDrawPart(PortRect{0, 60, 50, 110}, kXDrawRectangle, "FILLINSET");
    ObjectHandle c = XDrawPart(PortRect{0, 120, 50, 170}, kXDrawRectangle, "cross");
    // Asking for the procedure is what looks the name up. The reply is comparable as a number, so
    // two parts with the same procedure give equal values.
    const intptr_t pa = Send<XDrawProcGetMethod>(a, kSelGetXDrawProc);
    EXPECT_NE(pa, 0);
    EXPECT_EQ(Send<XDrawProcGetMethod>(b, kSelGetXDrawProc), pa);
    EXPECT_NE(Send<XDrawProcGetMethod>(c, kSelGetXDrawProc), 0);
    EXPECT_NE(Send<XDrawProcGetMethod>(c, kSelGetXDrawProc), pa);
}

// A name that can't be found is no error: the part still draws its frame and its erased inside,
// and the surroundings stay untouched.
TEST_F(XDrawTest, AMissingProcedureDrawsTheFrameAndFillOnly) {
    MakeSurface(140, 140, kMarker);
    ObjectHandle part = XDrawPart(PortRect{10, 10, 110, 110}, kXDrawRectangle, "NoSuchProcedure");
    EXPECT_EQ(Send<XDrawProcGetMethod>(part, kSelGetXDrawProc), 0);
    DrawView(part);
    EXPECT_EQ(Pixel(10, 10), kBlack);
    EXPECT_EQ(Pixel(60, 60), kWhite);   // filled: erased, nothing drawn inside
    EXPECT_EQ(Pixel(5, 5), kMarker);
    // A name that did not resolve stays so until it is set again.
    EXPECT_EQ(AsXDraw(part)->procedure, 0);
    // Setting the name drops the remembered 0, which is why the field is checked right after the
    // line and without another draw.
    ASSERT_EQ(Line("set the displayfunction of xdraw 1 to \"fillinset\""), "");
    EXPECT_NE(AsXDraw(part)->procedure, 0);
}

// A failed load must not disturb what is already loaded, so "fillinset" is still found after two
// refusals. The second half takes the library away.
TEST_F(XDrawTest, AMissingLibraryIsRefusedAndLeavesNoProcedures) {
    EXPECT_EQ(LoadXDrawLibrary("/no/such/folder/draw.xdt"), kExtensionLoadFailed);
    EXPECT_EQ(LoadXDrawLibrary("relative.xdt"), kExtensionLoadFailed);
    EXPECT_EQ(FindXDrawProcedure(test_support::Counted("nosuch").bytes), nullptr);
    EXPECT_NE(FindXDrawProcedure(test_support::Counted("fillinset").bytes), nullptr);
    // Without any library the procedures are gone and a part draws none.
    FreeExtensions();
    // The dictionary goes with the extensions. TearDown calls FreeExtensions again after this
    // test, so that function has to accept a call with nothing loaded.
    EXPECT_EQ(GetXDrawProcDictionary(), nullptr);
    EXPECT_EQ(FindXDrawProcedure(test_support::Counted("fillinset").bytes), nullptr);
    // XDrawClass is still there without the library: a part can be made and given a name, and the
    // name simply finds no procedure.
    ObjectHandle part = XDrawPart(PortRect{10, 10, 60, 60}, kXDrawRectangle, "FillInset");
    EXPECT_EQ(Send<XDrawProcGetMethod>(part, kSelGetXDrawProc), 0);
}

// ---- Drawing -----------------------------------------------------------------

// One part drawn in its frame style by a procedure, then pixels checked.
struct FramePixel {
    int x, y;
    uint32_t color;
};
// The text in "what" appears in failure messages, and the pixels are in surface coordinates, not
// relative to the part.
struct FrameCase {
    const char* what;
    int16_t style;
    const char* function;
    bool filled;
    std::vector<FramePixel> pixels;
};

// The rectangle runs from 10 up to but not including 110, so its last row and column are 109.
// Marker colour means not touched, white means erased and black means drawn. In the shadow case
// the frame's edge moves in to 108 to leave 109 for the shadow, which starts two pixels down:
// (109, 11) is still marker and (109, 12) is black.
TEST_F(XDrawTest, EachFrameStyleWithAProcedureDrawingInside) {
    constexpr uint32_t kBlack = XDrawTest::kBlack, kWhite = XDrawTest::kWhite, kMarker = XDrawTest::kMarker;
    const FrameCase cases[] = {
        {"a rectangle round the inset fill", kXDrawRectangle, "FillInset", true,
         {{10, 10, kBlack}, {109, 109, kBlack}, {12, 12, kWhite}, {14, 14, kBlack}, {60, 60, kBlack},
          {105, 60, kBlack}, {106, 60, kWhite}, {9, 9, kMarker}, {110, 110, kMarker}}},
        {"no frame: the fill alone", kXDrawNoFrame, "FillInset", true,
         {{10, 10, kWhite}, {13, 13, kWhite}, {60, 60, kBlack}, {9, 60, kMarker}}},
        {"not filled: what was there stays inside the frame", kXDrawRectangle, "FillInset", false,
         {{10, 10, kBlack}, {12, 12, kMarker}, {60, 60, kBlack}}},
        {"a rounded frame leaves its corners to the erase", kXDrawRoundRect, "FillInset", true,
         {{60, 10, kBlack}, {10, 60, kBlack}, {11, 11, kWhite}, {60, 60, kBlack}, {9, 9, kMarker}}},
        {"a shadow along the right and bottom", kXDrawShadow, "FillInset", true,
         {{10, 10, kBlack}, {108, 108, kBlack}, {109, 60, kBlack}, {60, 109, kBlack}, {109, 11, kMarker},
          {11, 109, kMarker}, {109, 12, kBlack}, {60, 60, kBlack}}},
        {"a line past the edges is clipped to the inside of the frame", kXDrawRectangle, "Cross", true,
         {{5, 5, kMarker}, {11, 11, kBlack}, {12, 11, kWhite}, {108, 108, kBlack}, {112, 112, kMarker}}},
        {"a line without a frame is clipped to the rectangle", kXDrawNoFrame, "Cross", true,
         {{9, 9, kMarker}, {10, 10, kBlack}, {109, 109, kBlack}, {110, 110, kMarker}}},
    };
    for (const FrameCase& c : cases) {
        // Every case adds another part at the same place on the same card. A fresh surface and
        // drawing just this part's view keep the earlier cases out of the pixels.
        MakeSurface(140, 140, kMarker);
        ObjectHandle part = XDrawPart(PortRect{10, 10, 110, 110}, c.style, c.function);
        ASSERT_NE(part, nullptr) << c.what;
        Set(part, kSelSetFilled, c.filled ? 1 : 0);
        DrawView(part);
        for (const FramePixel& p : c.pixels)
            EXPECT_EQ(Pixel(p.x, p.y), p.color) << c.what << " at " << p.x << "," << p.y;
    }
}

TEST_F(XDrawTest, TheProcedureGetsTheViewAndDrawsInThePartsColours) {
    MakeSurface(140, 140, kMarker);
    ObjectHandle part = XDrawPart(PortRect{10, 10, 110, 110}, kXDrawRectangle, "FillInset");
    Send<PartColorSetMethod>(part, kSelSetForeColor, uint32_t(0x00ff0000));   // blue, as 0x00bbggrr
    DrawView(part);
    // The library notes the view of its latest call as an integer. Comparing it with the part's
    // own view shows that the procedure is given the view and not the part.
    const intptr_t* last = static_cast<const intptr_t*>(
        win::GetProcData(win::GetModuleHandle(kLibraryName), "ext_test_last_view"));
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(reinterpret_cast<ObjectHandle>(*last), ViewOf(part));
    EXPECT_EQ(Pixel(60, 60), 0x00ff0000u);   // blue, as 0x00bbggrr
    EXPECT_EQ(Pixel(10, 10), 0x00ff0000u);   // the frame in the fore colour too
}

TEST_F(XDrawTest, WithoutSaveGraphicsTheProcedureDrawsAtEveryRedrawAndNothingIsStored) {
    MakeSurface(140, 140, kMarker);
    ObjectHandle part = XDrawPart(PortRect{10, 10, 110, 110}, kXDrawRectangle, "FillInset");
    // Read after the part is made, so that only the draws below are counted.
    const int before = FillCalls();
    DrawView(part);
    DrawView(part);
    DrawView(part);
    EXPECT_EQ(FillCalls(), before + 3);
    auto* data = reinterpret_cast<ObjectHandle>(Send<PartRecordGetMethod>(part, kSelGetAddDataObject, uint8_t(1)));
    ASSERT_NE(data, nullptr);
    // The data object exists even though no picture is kept. It must stay unmodified, or merely
    // showing a card would mark it for saving.
    EXPECT_FALSE(RecordGetModified(data));
    Release(data);
}

// The first draw runs the procedure and keeps the result, and later draws copy it until a change
// makes it stale.
TEST_F(XDrawTest, WithSaveGraphicsThePictureIsKeptUntilSomethingChanges) {
    MakeSurface(140, 140, kMarker);
    ObjectHandle part = XDrawPart(PortRect{10, 10, 110, 110}, kXDrawRectangle, "FillInset");
    ASSERT_EQ(Line("set the savegraphics of xdraw 1 to true"), "");
    const int before = FillCalls();
    DrawView(part);
    EXPECT_EQ(FillCalls(), before + 1);
    EXPECT_EQ(Pixel(60, 60), kBlack);
    EXPECT_EQ(Pixel(10, 10), kBlack);
    // Later redraws copy the kept picture.
    MakeSurface(140, 140, kMarker);
    DrawView(part);
    DrawView(part);
    EXPECT_EQ(FillCalls(), before + 1);
    EXPECT_EQ(Pixel(60, 60), kBlack);
    EXPECT_EQ(Pixel(10, 10), kBlack);
    EXPECT_EQ(Pixel(5, 5), kMarker);
    auto* data = reinterpret_cast<ObjectHandle>(Send<PartRecordGetMethod>(part, kSelGetAddDataObject, uint8_t(1)));
    ASSERT_NE(data, nullptr);
    // Keeping the picture marks the data object as modified, which is what lets it be written with
    // the stack.
    EXPECT_TRUE(RecordGetModified(data));
    Release(data);
    // The contents, the rectangle, the display function and savegraphics
    // each make the procedure draw again.
    const struct {
        const char* line;
        int fills, crosses;
    } changes[] = {
        {"put \"7\" into xdraw 1", 1, 0},
        {"set the rect of xdraw 1 to 10,10,100,100", 1, 0},
        {"set the displayfunction of xdraw 1 to \"Cross\"", 0, 1},
        {"set the savegraphics of xdraw 1 to false", 0, 1},
    };
    for (const auto& change : changes) {
        // Taken before the script line runs, so a draw caused by the line itself would be counted
        // too and break the exact numbers.
        const int fills = FillCalls(), crosses = CrossCalls();
        ASSERT_EQ(Line(change.line), "") << change.line;
        DrawView(part);
        EXPECT_EQ(FillCalls() - fills, change.fills) << change.line;
        EXPECT_EQ(CrossCalls() - crosses, change.crosses) << change.line;
    }
}

TEST_F(XDrawTest, AKeptPictureIsStoredAndDrawnAfterReopeningWithoutTheProcedure) {
    MakeSurface(140, 140, kMarker);
    ObjectHandle part = XDrawPart(PortRect{10, 10, 110, 110}, kXDrawRectangle, "FillInset");
    ASSERT_EQ(Line("set the savegraphics of xdraw 1 to true"), "");
    DrawView(part);
    Reopen();
    // The old handle belonged to the stack before the reopen, so the part has to be looked up
    // again.
    part = Hold(Send<SubObjectByNumberMethod>(card_, kSelGetSubObjectByNumber, XDrawClass, intptr_t(0), 0));
    ASSERT_NE(part, nullptr);
    MakeSurface(140, 140, kMarker);
    DrawView(part);
    // Zero can be compared directly, without an earlier reading, because the count began again
    // with the reload. The procedure is available here, so the zero shows that the stored picture
    // was preferred to it.
    EXPECT_EQ(FillCalls(), 0);   // the library was loaded afresh: never called
    EXPECT_EQ(Pixel(60, 60), kBlack);
    EXPECT_EQ(Pixel(10, 10), kBlack);
}

TEST_F(XDrawTest, AHilitedPartIsInvertedAfterDrawingAlsoFromTheKeptPicture) {
    ObjectHandle part = XDrawPart(PortRect{10, 10, 110, 110}, kXDrawRectangle, "FillInset");
    for (bool save : {false, true}) {
        Set(part, kSelSetSaveGraphics, save ? 1 : 0);
        // The hilite is turned off first so that with savegraphics the kept picture is the plain
        // one. The second draw then has to copy it and invert the copy.
        Set(part, kSelSetHilite, 0);
        MakeSurface(140, 140, kMarker);
        DrawView(part);   // with savegraphics, the picture is kept here
        Set(part, kSelSetHilite, 1);
        MakeSurface(140, 140, kMarker);
        DrawView(part);
        // Inverting turns the black fill and frame white, and the white gap between them at (12,
        // 12) into something else, so the whole rectangle is covered and not just the drawn parts.
        EXPECT_EQ(Pixel(60, 60), kWhite) << save;
        EXPECT_EQ(Pixel(10, 10), kWhite) << save;
        EXPECT_NE(Pixel(12, 12), kWhite) << save;
    }
    // The hilite is never stored.
    EXPECT_EQ(Send<intptr_t()>(part, kSelGetHilite), 1);
}

// ---- The mouse ----------------------------------------------------------------

TEST_F(XDrawTest, ANewPartIsNotHitAndRefusesClicksWithoutAutoHilite) {
    ObjectHandle part = XDrawPart(PortRect{10, 10, 110, 110}, kXDrawRectangle, "FillInset");
    ObjectHandle view = ViewOf(part);
    ASSERT_NE(view, nullptr);
    const PortPoint inside{50, 50};
    // The last argument separates an ordinary hit test (0) from one made for editing (1). A part
    // that ignores the mouse must still be found for editing.
    EXPECT_EQ(Send<HitTestMethod>(view, kSelHitTest, inside, int16_t(0)), 0);
    EXPECT_NE(Send<HitTestMethod>(view, kSelHitTest, inside, int16_t(1)), 0);   // asked for editing
    const struct {
        // The table amounts to two rules: a part is hit when noevents is off or autohilite is on,
        // and it accepts the click only when autohilite is on.
        int noEvents, autoHilite;
        bool hit, accepts;
    } cases[] = {{1, 0, false, false}, {0, 0, true, false}, {1, 1, true, true}, {0, 1, true, true}};
    for (const auto& c : cases) {
        Set(part, kSelSetNoEvents, c.noEvents);
        Set(part, kSelSetAutoHilite, c.autoHilite);
        EXPECT_EQ(Send<HitTestMethod>(view, kSelHitTest, inside, int16_t(0)) != 0, c.hit) << c.noEvents << c.autoHilite;
        EXPECT_EQ(Send<AcceptsClickMethod>(view, kSelAcceptsClick, inside, 0u, uint8_t(0), int16_t(0)) != 0, c.accepts)
            << c.noEvents << c.autoHilite;
    }
}

TEST_F(XDrawTest, AutoHiliteTracksThePressAndEventsReachTheScript) {
    ObjectHandle part = XDrawPart(PortRect{10, 10, 110, 110}, kXDrawRectangle, "FillInset");
    ObjectHandle view = ViewOf(part);
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(Line("global trace"), "");
    // Each handler adds one letter to a global, so the final text gives both which messages
    // arrived and their order.
    real_stack::SetScriptText(part, "on mousedown\rglobal trace\rput trace & \"d\" into trace\rend mousedown\r"
                                    "on mouseup\rglobal trace\rput trace & \"u\" into trace\rend mouseup\r");
    Set(part, kSelSetAutoHilite, 1);
    // noevents on: the hilite follows the mouse, no message goes.
    Send<MouseMethod>(view, kSelMouseDown, PortPoint{50, 50}, uint32_t(1) << 16);
    EXPECT_EQ(Send<intptr_t()>(part, kSelGetHilite), 1);
    // With the button still down, leaving the part takes the hilite off, and coming back at the
    // next step puts it on again. Releasing clears it even inside.
    Send<MouseMethod>(view, kSelMouseStillDown, PortPoint{200, 200}, 0u);
    EXPECT_EQ(Send<intptr_t()>(part, kSelGetHilite), 0);
    Send<MouseMethod>(view, kSelMouseStillDown, PortPoint{50, 50}, 0u);
    EXPECT_EQ(Send<intptr_t()>(part, kSelGetHilite), 1);
    Send<MouseMethod>(view, kSelMouseUp, PortPoint{50, 50}, 0u);
    EXPECT_EQ(Send<intptr_t()>(part, kSelGetHilite), 0);
    // Still empty after a whole press and release: tracking the hilite does not depend on any
    // message being sent.
    EXPECT_EQ(Line("put trace"), "");
    // noevents off: mousedown, and mouseup only when released inside.
    Set(part, kSelSetNoEvents, 0);
    Send<MouseMethod>(view, kSelMouseDown, PortPoint{50, 50}, uint32_t(1) << 16);
    Send<MouseMethod>(view, kSelMouseUp, PortPoint{50, 50}, 0u);
    Send<MouseMethod>(view, kSelMouseDown, PortPoint{50, 50}, uint32_t(1) << 16);
    // PortPoint is v then h, so this release lies below the part, whose bottom is 110.
    Send<MouseMethod>(view, kSelMouseUp, PortPoint{200, 50}, 0u);
    // The first click gives "d" and "u". The second gives only "d", as its release was outside.
    EXPECT_EQ(Line("put trace"), "dud");
}

}  // namespace

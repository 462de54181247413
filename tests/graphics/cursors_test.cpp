/*
 * Checks how cursor numbers turn into cursor handles, brush pictures and names. A number first
 * resolves to a resource id and to either the program or the system as its source, and the load
 * then goes through the current cursor module if one is set. That module is shared state, so the
 * fixture clears it before and after each test. Expected handles are loaded directly from the
 * window system and compared with those the service returns.
 */
#include "graphics/cursors.h"

#include <gtest/gtest.h>
#include <cstring>
#include <string>

#include "platform/sys/library.h"
#include "platform/util/resources.h"
#include "platform/win/win.h"
#include "resources/graphics_images.h"

namespace {

std::string Text(const unsigned char* counted) { return std::string(reinterpret_cast<const char*>(counted + 1), counted[0]); }

// Writes a counted string: a length byte, then the characters with no terminator. The text may be
// at most 255 characters, and out needs one byte more than its length.
void Counted(unsigned char* out, const char* text) {
    out[0] = uint8_t(std::strlen(text));
    std::memcpy(out + 1, text, out[0]);
}

// Brings up the window system, the resources and the cursor service for each test. The cursor
// module is cleared while the window system is still running.
class Cursors : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(win::InitWindowSystem(320, 240));
        RegisterGraphicsResources();
        StartCursorService();
        SetCursorModule(nullptr);
    }
    void TearDown() override {
        SetCursorModule(nullptr);
        win::ShutdownWindowSystem();
        FreeResourceModules();
    }
    // Loads straight from the program's own module, past the cursor service, to give an
    // independent handle to compare with. System does the same for the system's cursors through a
    // null instance.
    static win::HCURSOR Program(uint16_t id) { return win::LoadCursor(win::GetModuleHandle(nullptr), win::MAKEINTRESOURCE(id)); }
    static win::HCURSOR System(win::LPCSTR id) { return win::LoadCursor(nullptr, id); }
};

TEST_F(Cursors, NumberMapToResourcesAndSystemCursors) {
    struct Row {
        int16_t number;
        bool system;
        uint16_t id;
    };
    // The rows take both ends of each range. Numbers 11 to 24 map to the number plus 990 and the
    // brushes 25 to 56 to the number plus 1976, so 56 gives 2032. Numbers outside 0 to 56 fall
    // back to the system arrow, 32512.
    const Row rows[] = {
        {0, false, 1000},  {10, false, 1000}, {1, false, 1015},   {2, false, 1016},  {3, false, 1017},
        {4, true, 32514},  {5, true, 32512},  {6, true, 32643},   {7, true, 32645},  {8, true, 32642},
        {9, true, 32644},  {11, false, 1001}, {24, false, 1014},  {25, false, 2001}, {56, false, 2032},
        {57, true, 32512}, {-1, true, 32512}, {400, true, 32512},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.number);
        CursorSource s = CursorSourceOfNumber(r.number);
        EXPECT_EQ(s.system, r.system);
        EXPECT_EQ(s.id, r.id);
        win::HCURSOR c = LoadCursorByNumber(r.number);
        ASSERT_NE(c, nullptr);
        // Comparing handles works because LoadCursor returns the same shared handle each time for
        // one cursor.
        EXPECT_EQ(c, r.system ? System(win::MAKEINTRESOURCE(r.id)) : Program(r.id));
    }
    EXPECT_EQ(LoadCursorByNumber(0), LoadCursorByNumber(10));
    EXPECT_NE(LoadCursorByNumber(0), LoadCursorByNumber(5));
}

TEST_F(Cursors, EveryProgramCursorAndBrushExists) {
    for (int16_t n = 0; n <= 56; ++n) {
        if (!CursorSourceOfNumber(n).system) {
            EXPECT_NE(Program(CursorSourceOfNumber(n).id), nullptr) << n;
        }
    }
    // A brush picture is 16 by 16 pixels of one bit: 16 rows of 2 bytes.
    uint8_t brush[32];
    for (int16_t n = kFirstBrushCursor; n <= kLastBrushCursor; ++n) {
        ASSERT_TRUE(LoadBrushImage(n, brush)) << n;
        int set = 0;
        for (uint8_t b : brush) set += __builtin_popcount(b);
        EXPECT_GT(set, 0) << n;
        // The bound is 257 because a brush may have all 256 pixels set, as the square of side 16
        // does.
        EXPECT_LT(set, 256 + 1) << n;
    }
    // 24 and 57 lie just outside the brush numbers on either side, and both are refused.
    EXPECT_FALSE(LoadBrushImage(24, brush));
    EXPECT_FALSE(LoadBrushImage(57, brush));
}

TEST_F(Cursors, SmallestBrushIsOnePixelAndSquaresFillTheirBox) {
    uint8_t brush[32];
    ASSERT_TRUE(LoadBrushImage(kFirstBrushCursor + 8, brush));   // the square of side 1
    int set = 0;
    for (uint8_t b : brush) set += __builtin_popcount(b);
    EXPECT_EQ(set, 1);
    ASSERT_TRUE(LoadBrushImage(kFirstBrushCursor + 15, brush));  // the square of side 16
    for (uint8_t b : brush) EXPECT_EQ(b, 0xFF);
}

TEST_F(Cursors, NamesAndNumbers) {
    unsigned char name[256];
    ASSERT_TRUE(GetCursorName(5, name));
    EXPECT_EQ(Text(name), "Arrow");
    ASSERT_TRUE(GetCursorName(15, name));
    EXPECT_EQ(Text(name), "Cross5");
    EXPECT_FALSE(GetCursorName(3, name));   // resource 1017 has no name
    EXPECT_FALSE(GetCursorName(0, name));
    Counted(name, "bucket");
    EXPECT_EQ(CursorNumberByName(name), 23);
    Counted(name, "Cross8");
    EXPECT_EQ(CursorNumberByName(name), 18);
    Counted(name, "nothing");
    // An unknown name gives 0 rather than an error value, so a caller cannot tell it from cursor 0
    // by the number alone.
    EXPECT_EQ(CursorNumberByName(name), 0);   // the number of resource 1000
    // The index is the position among the named cursors, starting with the arrow. Number 3 has no
    // name and therefore no index.
    EXPECT_EQ(CursorIndexOfNumber(5), 0);
    EXPECT_EQ(CursorIndexOfNumber(24), 22);
    EXPECT_EQ(CursorIndexOfNumber(3), -1);
    int16_t count = 0;
    Handle numbers = GetCursorNumbers(&count);
    ASSERT_NE(numbers, nullptr);
    EXPECT_EQ(count, 23);
    // The list holds 16-bit numbers, low byte first, so byte 44 starts entry 22. That entry is 24,
    // in agreement with CursorIndexOfNumber(24).
    const uint8_t* p = static_cast<const uint8_t*>(HandleData(numbers));
    EXPECT_EQ(p[0], 5);
    EXPECT_EQ(p[2], 4);
    EXPECT_EQ(p[44], 24);
    // The list belongs to the caller, who frees it.
    FreeHandle(numbers);
    EXPECT_EQ(DefaultBusyCursorId(), 4001);
}

TEST_F(Cursors, SettingACursorShowsIt) {
    // Hiding first makes the check below count: ShowCursor adds one to the display count and
    // returns it, so a result of at least 1 means the cursor was already visible again.
    HideMouseCursor();
    SetCursorByNumber(10);
    EXPECT_EQ(win::GetCursor(), Program(1000));
    EXPECT_GE(win::ShowCursor(win::TRUE), 1);
    // A null cursor leaves the current one in place.
    SetCursorAndShow(nullptr);
    EXPECT_EQ(win::GetCursor(), Program(1000));
}

// A library module searched first can replace program and system cursors by
// holding cursor resources under their ids.
TEST_F(Cursors, CursorModuleOverridesProgramAndSystemCursors) {
    win::HINSTANCE library = win::LoadLibrary(LUMBRA_TEST_EXTENSION);
    ASSERT_FALSE(win::IsLoadError(library));
    ModuleHandle module = win::GetResourceModuleOf(library);
    ASSERT_NE(module, nullptr);
    Handle bytes = LoadModuleResourceById(nullptr, 1016, kProgramCursorKind);   // any cursor picture
    ASSERT_NE(bytes, nullptr);
    // The same picture goes in under the arrow's system id and under program id 1000, so one
    // module covers both kinds of lookup.
    AddModuleResource(module, kProgramCursorKind, 32512, nullptr, HandleData(bytes), GetHandleSize(bytes));
    AddModuleResource(module, kProgramCursorKind, 1000, nullptr, HandleData(bytes), GetHandleSize(bytes));
    FreeHandle(bytes);
    EXPECT_EQ(SetCursorModule(library), library);
    win::HCURSOR arrow = LoadCursorByNumber(5);
    EXPECT_NE(arrow, System(win::IDC_ARROW));
    EXPECT_EQ(arrow, win::LoadCursor(library, win::MAKEINTRESOURCE(32512)));
    EXPECT_EQ(LoadCursorByNumber(0), win::LoadCursor(library, win::MAKEINTRESOURCE(1000)));
    EXPECT_EQ(LoadCursorByNumber(4), System(win::IDC_WAIT));   // the module has none of that id
    // The module is cleared before the library is freed, so the service no longer refers to it,
    // and number 5 is the system arrow again.
    SetCursorModule(nullptr);
    EXPECT_EQ(LoadCursorByNumber(5), System(win::IDC_ARROW));
    win::FreeLibrary(library);
}

TEST_F(Cursors, ProgramCursorResourcesByKind) {
    EXPECT_EQ(LoadCursorResource(1000, nullptr, kWindowsCursorKind), Program(1000));
    // This kind builds a separate cursor that the caller must destroy, whereas kWindowsCursorKind
    // returns the shared handle. An unknown kind or a missing id gives null.
    win::HCURSOR own = LoadCursorResource(1000, nullptr, kProgramCursorKind);
    EXPECT_NE(own, nullptr);
    win::DestroyCursor(own);
    EXPECT_EQ(LoadCursorResource(1000, nullptr, 3), nullptr);
    EXPECT_EQ(LoadCursorResource(999, nullptr, kProgramCursorKind), nullptr);
}

TEST_F(Cursors, SystemIconsAreTheProgramsPictures) {
    win::HICON app = win::LoadIcon(nullptr, win::MAKEINTRESOURCE(32512));
    win::HICON hand = win::LoadIcon(nullptr, win::MAKEINTRESOURCE(32513));
    ASSERT_NE(app, nullptr);
    ASSERT_NE(hand, nullptr);
    EXPECT_NE(app, hand);
    // A second load returns the same handle, so system icons are shared and not created anew.
    EXPECT_EQ(app, win::LoadIcon(nullptr, win::MAKEINTRESOURCE(32512)));
}

}  // namespace

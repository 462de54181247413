/*
 * Checks that icon resources load, convert and draw, along with the system icon lookups and the
 * change of a file name to an icon file. The resource tests build records byte by byte, register
 * them in the fixture's module and load them back by id. Drawing is judged by plotting on a 32 ×
 * 32 port and reading single pixels. The fixture starts the window system before the graphics and
 * ends them in the opposite order.
 */
#include "graphics/icons.h"

#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>

#include "graphics/bit_copies.h"
#include "graphics/cursors.h"
#include "graphics/port_test_support.h"
#include "platform/util/owned_memory.h"
#include "platform/util/resources.h"
#include "platform/win/win.h"
#include "resources/graphics_images.h"

namespace {

// Low byte first, the order of Windows structures: Put16(b, 14, 4) leaves 04 00. The vector must
// already reach past the offset.
void Put16(std::vector<uint8_t>& b, size_t at, uint32_t v) { b[at] = uint8_t(v), b[at + 1] = uint8_t(v >> 8); }
void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
}
// High byte first, the order of the colour icon records before LoadColorIconData swaps them:
// 0x8004 is stored as 80 04.
void PutBe16(std::vector<uint8_t>& b, size_t at, uint32_t v) { b[at] = uint8_t(v >> 8), b[at + 1] = uint8_t(v); }

class Icons : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(win::InitWindowSystem(320, 240));
        ASSERT_EQ(GraphicsInit(), 0);
        RegisterGraphicsResources();
        StartCursorService();
        module = AddResourceModule("ICONTEST");
    }
    void TearDown() override {
        GraphicsTerm();
        win::ShutdownWindowSystem();
        FreeResourceModules();
    }
    void Add(uint16_t kind, uint16_t id, const std::vector<uint8_t>& bytes) {
        // Tests pass temporary vectors, so this pointer is good only during the call.
        AddModuleResource(module, kind, id, nullptr, bytes.data(), uint32_t(bytes.size()));
    }
    ModuleHandle module = nullptr;
};

// A colour icon record of 32 × 32 with one-bit rows of 4 bytes: the mask
// covers rows 8 to 23, the image is black on row 10.
std::vector<uint8_t> ColorRecord(bool withImage) {
    // 82 header bytes, 128 of mask, 128 of image if wanted and 8 of table: 346 bytes with the
    // image, 218 without.
    std::vector<uint8_t> r(82, 0);
    PutBe16(r, 4, 0x8004);
    PutBe16(r, 6, 0), PutBe16(r, 8, 0), PutBe16(r, 10, 32), PutBe16(r, 12, 32);
    PutBe16(r, 32, 4);
    PutBe16(r, 54, 4);
    PutBe16(r, 68, withImage ? 4 : 0);
    for (int y = 0; y < 32; ++y)
        for (int i = 0; i < 4; ++i) r.push_back(y >= 8 && y < 24 ? 0xFF : 0x00);   // mask, 1 opaque
    if (withImage)
        for (int y = 0; y < 32; ++y)
            for (int i = 0; i < 4; ++i) r.push_back(y == 10 ? 0xFF : 0x00);   // image, 1 black
    std::vector<uint8_t> table = {0, 0, 0, 1, 0x80, 0x00, 0x00, 0x01};   // seed, flags, size
    r.insert(r.end(), table.begin(), table.end());
    return r;
}

TEST_F(Icons, MonoDataMustBeExactly128Bytes) {
    Add(kMonoIconResourceKind, 1, std::vector<uint8_t>(128, 0x0F));
    // 32 rows of 4 bytes are 128. One byte less is refused, and so is id 3, which no resource has.
    Add(kMonoIconResourceKind, 2, std::vector<uint8_t>(127, 0x0F));
    OwnedHandle data(LoadMonoIconData(module, 1));
    ASSERT_TRUE(data);
    EXPECT_EQ(static_cast<uint8_t*>(HandleData(data.get()))[0], 0xF0);   // kept inverted
    EXPECT_EQ(LoadMonoIconData(module, 2), nullptr);
    EXPECT_EQ(LoadMonoIconData(module, 3), nullptr);
}

TEST_F(Icons, ColourRecordsAreConvertedAndGiveTheirOneBitIcon) {
    Add(kColorIconResourceKind, 5, ColorRecord(true));
    Add(kColorIconResourceKind, 6, ColorRecord(false));
    std::vector<uint8_t> cut = ColorRecord(true);
    // Header and mask are whole, but only 10 of the 128 image bytes are left, so a length check
    // that stops at the mask would miss it.
    cut.resize(82 + 128 + 10);
    Add(kColorIconResourceKind, 7, cut);
    OwnedHandle record(LoadColorIconData(module, 5));
    ASSERT_TRUE(record);
    const uint8_t* p = static_cast<const uint8_t*>(HandleData(record.get()));
    EXPECT_EQ(p[10] | p[11] << 8, 32);      // bounds bottom, swapped
    EXPECT_EQ(p[82 + 8 * 4], 0x00);         // mask row 8 inverted: 0 opaque
    EXPECT_EQ(p[82], 0xFF);
    EXPECT_EQ(LoadColorIconData(module, 7), nullptr);
    win::HICON icon = CreateIconFromColorIcon(record.get());
    ASSERT_NE(icon, nullptr);
    OwnedHandle noImage(LoadColorIconData(module, 6));
    EXPECT_EQ(CreateIconFromColorIcon(noImage.get()), nullptr);
    porttest::TestPort port(32, 32, 32);
    // A blue ground tells a kept pixel from one painted white.
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) win::SetPixel(port.dc, x, y, win::RGB(0, 0, 255));
    PlotIcon(icon, PortPoint{0, 0}, false);
    // Row 10 is black in the image, row 12 is white but inside the mask, and row 2 is outside it
    // and stays blue.
    EXPECT_EQ(win::GetPixel(port.dc, 5, 10), win::RGB(0, 0, 0));
    EXPECT_EQ(win::GetPixel(port.dc, 5, 12), win::RGB(255, 255, 255));
    EXPECT_EQ(win::GetPixel(port.dc, 5, 2), win::RGB(0, 0, 255));
    win::DestroyIcon(icon);
}

// A 32 × 32 4-bit Windows icon image: colour 9 (red) everywhere, its mask
// opaque on the top 16 rows only.
std::vector<uint8_t> WindowsImage() {
    // 40 bytes of header, 64 of palette, 32 × 16 = 512 of colour and 32 × 4 = 128 of mask make
    // 744.
    std::vector<uint8_t> b(40, 0);
    // The height is 64 because the header counts colour rows and mask rows together.
    Put32(b, 0, 40), Put32(b, 4, 32), Put32(b, 8, 64);
    Put16(b, 12, 1), Put16(b, 14, 4);
    for (int i = 0; i < 16; ++i) {
        uint8_t e[4] = {0, 0, uint8_t(i == 9 ? 255 : 0), 0};   // blue, green, red
        b.insert(b.end(), e, e + 4);
    }
    // Red where the mask is opaque (the top rows, stored last), black where it keeps the screen.
    for (int i = 0; i < 32 * 16; ++i) b.push_back(i < 16 * 16 ? 0x00 : 0x99);
    for (int y = 0; y < 32; ++y)   // bottom-up: the first 16 rows are the bottom ones
        for (int i = 0; i < 4; ++i) b.push_back(y < 16 ? 0xFF : 0x00);
    return b;
}

TEST_F(Icons, WindowsIconImagesBecomeIcons) {
    std::vector<uint8_t> group(20, 0);
    // The image id follows a 6-byte group header and the first 12 bytes of the entry.
    Put16(group, 18, 77);
    Add(kIconGroupResourceKind, 3, group);
    Add(kIconImageResourceKind, 77, WindowsImage());
    win::HICON icon = MakeIconFromResource(3, module, kIconWindowsImage);
    ASSERT_NE(icon, nullptr);
    porttest::TestPort port(32, 32, 32);
    PlotIcon(icon, PortPoint{0, 0}, false);
    EXPECT_EQ(win::GetPixel(port.dc, 4, 4), win::RGB(255, 0, 0));
    EXPECT_EQ(win::GetPixel(port.dc, 4, 28), win::RGB(255, 255, 255));
    win::DestroyIcon(icon);
    std::vector<uint8_t> cut = WindowsImage();
    // 743 bytes leave the last mask row incomplete. The handle stays the test's own after the
    // refusal, so it is freed below.
    cut.resize(cut.size() - 1);
    Handle h = AllocHandle(uint32_t(cut.size()));
    std::memcpy(HandleData(h), cut.data(), cut.size());
    EXPECT_EQ(IconFromDib(h), nullptr);
    FreeHandle(h);
}

TEST_F(Icons, MonoIconsGetTheirMaskAndDraw) {
    std::vector<uint8_t> stored(128, 0);   // 1 black as stored
    for (int i = 8; i < 24; ++i) stored[i * 4 + 1] = 0xFF;   // columns 8..15 of rows 8..23
    Add(kMonoIconResourceKind, 9, stored);
    win::HICON icon = MakeIconFromResource(9, module, kIconMono);
    ASSERT_NE(icon, nullptr);
    porttest::TestPort port(32, 32, 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) win::SetPixel(port.dc, x, y, win::RGB(0, 0, 255));
    PlotIcon(icon, PortPoint{0, 0}, false);
    // The data has no mask of its own: the one made from it must cover the block and leave out the
    // white corner.
    EXPECT_EQ(win::GetPixel(port.dc, 10, 10), win::RGB(0, 0, 0));
    EXPECT_EQ(win::GetPixel(port.dc, 2, 2), win::RGB(0, 0, 255));
    win::DestroyIcon(icon);
    EXPECT_EQ(MakeIconFromResource(9, module, 4), nullptr);
}

TEST_F(Icons, SystemIconsByNumberIdAndName) {
    for (int i = 0; i < kSystemIconCount; ++i) {
        // An index and an id both work as the argument and must give the very same handle.
        win::HICON byNumber = LoadSystemIcon(i);
        ASSERT_NE(byNumber, nullptr);
        EXPECT_EQ(byNumber, LoadSystemIcon(kSystemIcons[i].id));
    }
    EXPECT_NE(LoadSystemIcon(0), LoadSystemIcon(3));
    EXPECT_EQ(LoadSystemIcon(5), nullptr);
    EXPECT_EQ(LoadSystemIcon(32517), nullptr);
    // Index order is not id order: 32515 comes at 2. An unknown id gives -1.
    EXPECT_EQ(SystemIconIndex(32515), 2);
    EXPECT_EQ(SystemIconIndex(1), -1);
    unsigned char name[256];
    ASSERT_TRUE(GetSystemIconName(32513, name));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(name + 1), name[0]), "Hand");
    EXPECT_FALSE(GetSystemIconName(7, name));
    const unsigned char question[] = {8, 'q', 'u', 'e', 's', 't', 'i', 'o', 'n'};
    EXPECT_EQ(SystemIconIdByName(question), 32514);
    const unsigned char other[] = {3, 'f', 'o', 'o'};
    EXPECT_EQ(SystemIconIdByName(other), 0);
    int16_t count = 0;
    OwnedHandle ids(GetSystemIconIds(&count));
    EXPECT_EQ(count, 5);
    // Each id takes two bytes, low byte first, so these are the second id in the list.
    EXPECT_EQ(static_cast<uint8_t*>(HandleData(ids.get()))[2] | static_cast<uint8_t*>(HandleData(ids.get()))[3] << 8,
              32516);
}

TEST_F(Icons, IconFileExtension) {
    const unsigned char name[] = {8, 'c', 'a', 'r', 'd', '.', 't', 'x', 't'};
    unsigned char out[256];
    ASSERT_TRUE(SetIconFileExtension(name, out));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out + 1), out[0]), "card.ico");
}

}  // namespace

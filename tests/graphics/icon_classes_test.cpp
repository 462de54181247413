/*
 * Exercises the icon classes from loading through drawing to storage, each test starting from a
 * fresh window system, graphics setup and class registry. Icons get their content from resource
 * modules, system icons, Windows icon files, info records or a stack's icon library, and are then
 * driven by messages. Drawing is checked by capturing a small port as rows of characters and
 * comparing it with a computed outline or a second drawing. One-bit data has two forms that must
 * not be mixed: stored with 1 as black, and kept in memory inverted, with 1 as white.
 */
#include "graphics/icon_classes.h"

#include <gtest/gtest.h>
#include <cstring>
#include <fstream>
#include <functional>
#include <algorithm>
#include <string>
#include <vector>

#include "graphics/bit_copies.h"
#include "graphics/cursors.h"
#include "graphics/drawing_port.h"
#include "graphics/device_bitmaps.h"
#include "graphics/icon_files.h"
#include "graphics/shapes.h"
#include "graphics/port_test_support.h"
#include "objects/storage_classes.h"
#include "platform/util/owned_memory.h"
#include "platform/util/resources.h"
#include "platform/win/win.h"
#include "support/real_stack_fixture.h"

namespace {

using test_support::Counted;
using test_support::Text;

// A one-bit icon as stored (1 black): the outline of the square 4..27.
std::vector<uint8_t> SquareIcon() {
    // 32 rows of four bytes. The leftmost pixel is the highest bit, so (27, 4) is bit 0x10 of byte
    // 4 * 4 + 3 = 19.
    std::vector<uint8_t> b(128, 0);
    auto set = [&](int x, int y) { b[size_t(y * 4 + x / 8)] |= uint8_t(0x80 >> (x % 8)); };
    for (int i = 4; i < 28; ++i) set(i, 4), set(i, 27), set(4, i), set(27, i);
    return b;
}
// States the same outline as SquareIcon by coordinates alone, so drawn pixels can be checked
// without going through the bit layout again.
bool OnSquare(int x, int y) {
    const bool inX = x >= 4 && x < 28, inY = y >= 4 && y < 28;
    return (inX && (y == 4 || y == 27)) || (inY && (x == 4 || x == 27));
}

// Makes a new handle that the caller has to free. An empty vector may have a null data pointer,
// which must not reach memcpy even for zero bytes.
Handle ToHandle(const std::vector<uint8_t>& bytes) {
    Handle h = AllocHandle(uint32_t(bytes.size()));
    if (!bytes.empty()) std::memcpy(HandleData(h), bytes.data(), bytes.size());
    return h;
}
std::vector<uint8_t> Bytes(Handle h) {
    const auto* p = static_cast<const uint8_t*>(HandleData(h));
    return std::vector<uint8_t>(p, p + GetHandleSize(h));
}

// Both writers store the low byte first, as Windows files do, and need the vector to be long
// enough already.
void Put16(std::vector<uint8_t>& b, size_t at, uint32_t v) { b[at] = uint8_t(v), b[at + 1] = uint8_t(v >> 8); }
void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i));
}

// A 32 × 32 one-bit Windows icon image: white, with a black left half, the
// mask opaque except for the top eight rows.
std::vector<uint8_t> WindowsImage() {
    // The 40-byte header and two four-byte colours. The pixel rows and the mask rows are appended
    // after them.
    std::vector<uint8_t> b(40 + 8, 0);
    Put32(b, 0, 40);
    Put32(b, 4, 32);
    // The height counts the colour rows and the mask rows together: 32 + 32.
    Put32(b, 8, 64);
    Put16(b, 12, 1);
    Put16(b, 14, 1);
    Put32(b, 40, 0x000000);   // colour 0 black
    Put32(b, 44, 0xFFFFFF);   // colour 1 white
    for (int row = 0; row < 32; ++row)   // bottom-up; bit 1 white
        for (int i = 0; i < 4; ++i) b.push_back(i < 2 ? 0x00 : 0xFF);
    for (int row = 0; row < 32; ++row)   // bottom-up; 1 transparent
        for (int i = 0; i < 4; ++i) b.push_back(row >= 24 ? 0xFF : 0x00);
    return b;
}

// Runs the drawing while a new 40 × 40 port exists and returns its picture, in which a black pixel
// is '#'. Every call starts from its own port, so two results can be compared directly.
std::vector<std::string> Drawn(const std::function<void()>& draw) {
    porttest::TestPort port(40, 40, 32);
    draw();
    return port.picture();
}

// Brings up what icons need and owns the objects made through NewIcon and NewInfo. A test that
// gets an object another way adds it to made or releases it itself.
class IconClasses : public real_stack::RealStackTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(win::InitWindowSystem(320, 240));
        ASSERT_EQ(GraphicsInit(), 0);
        RealStackTest::SetUp();
        // Modules are cleared before the graphics resources are registered, so the system icons
        // are looked up among known pictures.
        FreeResourceModules();
        // The system icons are the program's own pictures.
        RegisterGraphicsResources();
        StartCursorService();
        ASSERT_NE(IconClass, nullptr);
        ASSERT_NE(IconInfoClass, nullptr);
    }
    void TearDown() override {
        // Objects go first, while their classes, the graphics and the window system still exist.
        // The rest is then shut down in roughly the reverse order of SetUp.
        for (void* o : made) Release(o);
        made.clear();
        RealStackTest::TearDown();
        FreeResourceModules();
        GraphicsTerm();
        win::ShutdownWindowSystem();
    }
    IconObject* NewIcon() {
        auto* icon = NewObject<IconObject>(IconClass);
        made.push_back(icon);
        return icon;
    }
    IconInfo* NewInfo() {
        auto* info = NewObject<IconInfo>(IconInfoClass);
        made.push_back(info);
        return info;
    }
    // Takes the horizontal position first, while PortPoint holds the vertical one first.
    static void Draw(IconObject* icon, int16_t h, int16_t v) {
        const PortPoint at{v, h};
        Send<IconDrawMethod>(icon, kSelIconDraw, &at, uint8_t(0));
    }
    // Untyped, so icons and info records can share one list; Release takes either.
    std::vector<void*> made;
};

TEST_F(IconClasses, RegisteredWithTheirSuperclassesAndHooks) {
    EXPECT_TRUE(_GTN_ISSUPERCLASS(IconClass, ResourceClass));
    EXPECT_TRUE(_GTN_ISSUPERCLASS(IconInfoClass, InfoRecordClass));
    EXPECT_TRUE(_GTN_ISSUPERCLASS(IconDataClass, ResourceItemClass));
    EXPECT_TRUE(_GTN_ISSUPERCLASS(IconLibraryClass, ResourceContainerClass));
    // The data class names the record class that holds its content, and the library class names
    // the data class of its items.
    EXPECT_EQ(PersistentClassDataOf(IconDataClass)->parts.infoClass, IconInfoClass);
    EXPECT_EQ(Text(PersistentClassDataOf(IconDataClass)->className), "icon");
    EXPECT_EQ(ResourceClassDataOf(IconLibraryClass)->itemClass, IconDataClass);
    const int before = CountIconObjects();
    IconObject* icon = NewIcon();
    EXPECT_EQ(CountIconObjects(), before + 1);
    EXPECT_EQ(icon->resource.kind, kIconNone);
}

// The stored part after the info-record part, byte for byte.
TEST_F(IconClasses, StoredIconPartKnownBytesAndRoundTrip) {
    IconInfo* info = NewInfo();
    // An empty record still stores the icon part's header, so taking that header off leaves the
    // offset at which the icon part begins.
    const uint32_t baseSize = RecordGetSize(info, false) - kIconPartHeaderSize;
    OwnedHandle five(ToHandle({1, 2, 3, 4, 5}));
    EXPECT_EQ(Send<SetResDataMethod>(info, kSelSetResData, five.get(), int16_t(kIconMono)), 1);
    EXPECT_TRUE(RecordGetModified(info));
    // 8 + 5 = 13 bytes, stored in 16.
    const uint32_t size = RecordGetSize(info, false);
    ASSERT_EQ(size, baseSize + 16);
    // Filled with 0xEE so that the three padding bytes are seen to be written as 0 and not merely
    // left alone.
    std::vector<uint8_t> bytes(size, 0xEE);
    RecordBuffer buffer{bytes.data(), size};
    ASSERT_EQ(RecordWrite(info, &buffer, 0, false), size);
    const std::vector<uint8_t> part(bytes.begin() + baseSize, bytes.end());
    // Version 1 and kind 0 in two bytes each, length 5 in four, the five data bytes, then zeros up
    // to a multiple of four.
    EXPECT_EQ(part, (std::vector<uint8_t>{1, 0, 0, 0, 5, 0, 0, 0, 1, 2, 3, 4, 5, 0, 0, 0}));

    IconInfo* copy = NewInfo();
    ASSERT_EQ(RecordRead(copy, &buffer, 0, size, false), size);
    // A value that is no kind in this test, so the check below proves that the call filled it in.
    int16_t kind = -7;
    // The returned handle belongs to the caller, here to the OwnedHandle.
    OwnedHandle back(reinterpret_cast<Handle>(Send<GetResDataMethod>(copy, kSelGetResData, &kind)));
    EXPECT_EQ(kind, kIconMono);
    ASSERT_TRUE(back);
    EXPECT_EQ(Bytes(back.get()), (std::vector<uint8_t>{1, 2, 3, 4, 5}));
    // Equal records report nothing of the icon; different data does.
    OwnedHandle same(RecordCompare(copy, info, nullptr, nullptr, ','));
    ASSERT_TRUE(same);
    // The report's length comes from its handle, since the text is not taken to end in a zero
    // byte.
    EXPECT_EQ(std::string(static_cast<const char*>(HandleData(same.get())), GetHandleSize(same.get())).find("Info: Icon"),
              std::string::npos);
    OwnedHandle other(ToHandle({9}));
    Send<SetResDataMethod>(copy, kSelSetResData, other.get(), int16_t(kIconColorRecord));
    OwnedHandle report(RecordCompare(copy, info, nullptr, nullptr, ','));
    ASSERT_TRUE(report);
    const std::string text(static_cast<const char*>(HandleData(report.get())), GetHandleSize(report.get()));
    EXPECT_NE(text.find("Info: IconDataType"), std::string::npos) << text;
    // The return character matters: without it the search would already succeed on the
    // IconDataType line.
    EXPECT_NE(text.find("Info: IconData\r"), std::string::npos) << text;

    // No data: kind -1 and no bytes.
    IconInfo* empty = NewInfo();
    const uint32_t emptySize = RecordGetSize(empty, false);
    std::vector<uint8_t> none(emptySize, 0xEE);
    RecordBuffer noneBuffer{none.data(), emptySize};
    ASSERT_EQ(RecordWrite(empty, &noneBuffer, 0, false), emptySize);
    EXPECT_EQ(std::vector<uint8_t>(none.begin() + baseSize, none.end()),
              (std::vector<uint8_t>{1, 0, 0xFF, 0xFF, 0, 0, 0, 0}));
}

TEST_F(IconClasses, DamagedIconPartsAreRefused) {
    IconInfo* info = NewInfo();
    OwnedHandle data(ToHandle({1, 2, 3, 4, 5, 6, 7, 8}));
    Send<SetResDataMethod>(info, kSelSetResData, data.get(), int16_t(kIconMono));
    // Eight data bytes need no padding, so the icon part is 8 + 8 = 16 bytes at the end of the
    // record.
    const uint32_t size = RecordGetSize(info, false), at = size - 16;
    std::vector<uint8_t> good(size, 0);
    RecordBuffer buffer{good.data(), size};
    ASSERT_EQ(RecordWrite(info, &buffer, 0, false), size);
    // A case either overwrites one byte or, when cut is not 0, leaves the bytes alone and offers
    // the reader a shorter length.
    struct Case {
        const char* what;
        uint32_t offset;
        uint8_t value;
        uint32_t cut;
    } cases[] = {
        {"another version", at, 2, 0},
        {"a length past the part", at + 4, 200, 0},
        {"a length past 32 bits of room", at + 7, 0xFF, 0},
        {"the data cut short", 0, 0, 4},
        {"the header cut short", 0, 0, 12},
    };
    // The length field is at + 4 to at + 7, low byte first. A cut of 4 leaves half of the data,
    // and a cut of 12 leaves four of the eight header bytes.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bad = good;
        if (c.cut == 0) bad[c.offset] = c.value;
        RecordBuffer b{bad.data(), size};
        IconInfo* reader = NewInfo();
        // A refused read must also leave the record without data, not half filled.
        EXPECT_EQ(RecordRead(reader, &b, 0, size - c.cut, false), kRecordFailed);
        EXPECT_EQ(reader->data, nullptr);
    }
}

TEST_F(IconClasses, AModuleWithOnlyAOneBitIconKeepsItsDataAndKind) {
    ModuleHandle module = AddResourceModule("icons");
    const auto square = SquareIcon();
    AddModuleResource(module, kMonoIconResourceKind, 300, nullptr, square.data(), uint32_t(square.size()));
    // One byte short of the 32 × 4 bytes that a one-bit icon takes.
    const std::vector<uint8_t> wrong(127, 0);
    AddModuleResource(module, kMonoIconResourceKind, 301, nullptr, wrong.data(), uint32_t(wrong.size()));
    IconObject* icon = NewIcon();
    // No kind is asked for; the load itself settles on kIconMono.
    EXPECT_EQ(Send<LoadFromModuleMethod>(icon, kSelLoadFromModule, int16_t(300), module, int16_t(kNoResourceKind)), 1);
    EXPECT_EQ(icon->resource.kind, kIconMono);
    // A one-bit icon is drawn from its data and has no system handle.
    EXPECT_EQ(IconHandleOf(icon), nullptr);
    ASSERT_NE(icon->data, nullptr);
    EXPECT_EQ(GetHandleSize(icon->data), 128u);
    // Byte 16 starts row 4, where pixels 4 to 7 are black: 0x0F as stored, 0xF0 as kept.
    EXPECT_EQ(static_cast<const uint8_t*>(HandleData(icon->data))[16], uint8_t(~square[16]));   // kept inverted
    // A resource of another size than 128 bytes is no icon.
    IconObject* other = NewIcon();
    EXPECT_EQ(Send<LoadFromModuleMethod>(other, kSelLoadFromModule, int16_t(301), module, int16_t(kNoResourceKind)), 0);

    // Drawn: the outline in black, the rest left white.
    const auto picture = Drawn([&] { Draw(icon, 4, 4); });
    // The icon is drawn at (4, 4), so picture pixel (8, 8) is icon pixel (4, 4), the outline's
    // corner. Pixels above or left of the icon must stay white.
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            ASSERT_EQ(picture[size_t(y)][size_t(x)] == '#', x >= 4 && y >= 4 && OnSquare(x - 4, y - 4)) << x << "," << y;
    EXPECT_NE(icon->mask, nullptr);   // computed once and kept
}

TEST_F(IconClasses, SystemIconsByNumberAndName) {
    IconObject* icon = NewIcon();
    EXPECT_EQ(Send<LoadByIDMethod>(icon, kSelLoadByID, int16_t(3)), 1);
    // Loading the same system icon again gives the same handle, so handles can be compared to tell
    // whether two icons are the same.
    EXPECT_EQ(IconHandleOf(icon), LoadSystemIcon(3));
    unsigned char name[256] = {};
    // An icon loaded by the number 3 has no name to give, while the one loaded as "Hand" has.
    EXPECT_EQ(Send<ResourceNameMethod>(icon, kSelResourceGetName, name), 0);
    IconObject* hand = NewIcon();
    EXPECT_EQ(Send<LoadByNameMethod>(hand, kSelLoadByName, Counted("Hand").bytes), 1);
    // The name leads to number 32513, yet the handle is the one that number 3 gives.
    EXPECT_EQ(hand->resource.number, 32513);
    EXPECT_EQ(Send<ResourceNameMethod>(hand, kSelResourceGetName, name), 1);
    EXPECT_EQ(Text(name), "Hand");
    EXPECT_EQ(IconHandleOf(hand), IconHandleOf(icon));
    EXPECT_EQ(Send<GetOSHandleMethod>(hand, kSelGetOSHandle, uint8_t(0)), reinterpret_cast<intptr_t>(IconHandleOf(hand)));
    IconObject* none = NewIcon();
    EXPECT_EQ(Send<LoadByIDMethod>(none, kSelLoadByID, int16_t(1234)), 0);
    EXPECT_EQ(Send<LoadByNameMethod>(none, kSelLoadByName, Counted("Nothing").bytes), 0);
    // Drawn through the class by id: as the plotter draws the system icon.
    const PortPoint at{2, 2};
    const auto byClass =
        Drawn([&] { EXPECT_EQ(SendClass<DrawIconMethod>(IconClass, kSelDrawIcon, int16_t(32513), &at, uint8_t(0)), 1); });
    const auto direct = Drawn([&] { PlotIcon(LoadSystemIcon(3), at, false); });
    EXPECT_EQ(byClass, direct);
    // Two blank pictures would also be equal, so some black is required in rows 10 and 18.
    EXPECT_GT(std::count(direct[18].begin(), direct[18].end(), '#') +
                  std::count(direct[10].begin(), direct[10].end(), '#'), 0);
}

TEST_F(IconClasses, IconsThatCannotBeShownFillAGreySquare) {
    IconObject* icon = NewIcon();
    // A kind set without any data gives an icon that has nothing to draw.
    icon->resource.kind = kIconColorRecord;
    const auto picture = Drawn([&] { Draw(icon, 0, 0); });
    const auto grey = Drawn([&] { DrawRectFill(PortRect{0, 0, 32, 32}, StandardPattern(LightGrayPattern)); });
    EXPECT_EQ(picture, grey);
    int black = 0;
    for (const auto& row : picture) black += int(std::count(row.begin(), row.end(), '#'));
    EXPECT_GT(black, 0);
    // Neither blank nor solid: the black pixels must number between 1 and 1023 for the square to
    // be grey.
    EXPECT_LT(black, 32 * 32);
    // A missing id drawn through the class: the same grey square.
    const PortPoint origin{0, 0};
    const auto missing = Drawn([&] { SendClass<DrawIconMethod>(IconClass, kSelDrawIcon, int16_t(999), &origin, uint8_t(0)); });
    EXPECT_EQ(missing, grey);
}

// A Windows image read from a file is split when drawn without a handle,
// saved split with the mask first, and loaded back as the same kind.
TEST_F(IconClasses, ASplitImageIsSavedWithItsMaskAndLoadsBack) {
    std::vector<uint8_t> image = WindowsImage();
    // The 6-byte file header and one 16-byte directory entry.
    std::vector<uint8_t> file(6 + 16, 0);
    Put16(file, 2, 1);
    Put16(file, 4, 1);
    file[6] = 32, file[7] = 32;
    Put32(file, 6 + 8, uint32_t(image.size()));
    // The image starts right after the directory, at 6 + 16 = 22.
    Put32(file, 6 + 12, 22);
    file.insert(file.end(), image.begin(), image.end());
    const std::string path = Path("test.ico");
    // The stream is a temporary, so the file is written out and closed when this statement ends,
    // before the icon loads it.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));

    IconObject* icon = NewIcon();
    ASSERT_EQ(Send<IconLoadFromFileMethod>(icon, kSelLoadFromFile, Counted(path).bytes), 1);
    EXPECT_EQ(icon->resource.kind, kIconWindowsImage);
    // Loading keeps the image whole; the first drawing is what splits it.
    EXPECT_EQ(icon->mask, nullptr);
    const auto first = Drawn([&] { Draw(icon, 0, 0); });
    ASSERT_NE(icon->mask, nullptr);   // kept split
    // The left half black below the eight transparent rows.
    EXPECT_EQ(first[20][3], '#');
    EXPECT_NE(first[20][20], '#');
    EXPECT_NE(first[3][3], '#');

    IconInfo* record = NewInfo();
    ASSERT_EQ(Send<ResourceObjectMethod>(icon, kSelSaveToObject, record), 1);
    // The split flag exists in the record only; the icon's own kind stays kIconWindowsImage before
    // saving and after loading.
    EXPECT_EQ(record->kind, int16_t(kIconWindowsImage | kIconSplitFlag));
    const uint8_t* stored = static_cast<const uint8_t*>(HandleData(record->data));
    const uint32_t maskLength = GetHandleSize(icon->mask);
    // The saved data opens with the mask's length in four bytes, low byte first, then the mask,
    // then the colour image. A reader needs that length to find where the image begins.
    EXPECT_EQ(uint32_t(stored[0] | stored[1] << 8 | stored[2] << 16 | stored[3] << 24), maskLength);
    EXPECT_EQ(std::memcmp(stored + 4, HandleData(icon->mask), maskLength), 0);
    EXPECT_EQ(GetHandleSize(record->data), 4 + maskLength + GetHandleSize(icon->data));

    IconObject* loaded = NewIcon();
    ASSERT_EQ(Send<ResourceObjectMethod>(loaded, kSelLoadFromObject, record), 1);
    EXPECT_EQ(loaded->resource.kind, kIconWindowsImage);
    ASSERT_NE(loaded->mask, nullptr);
    EXPECT_EQ(Bytes(loaded->mask), Bytes(icon->mask));
    EXPECT_EQ(Bytes(loaded->data), Bytes(icon->data));
    // The loaded icon has its mask from the start, and must still give the picture that the
    // unsplit image gave.
    EXPECT_EQ(Drawn([&] { Draw(loaded, 0, 0); }), first);

    // A split record whose mask length runs past its data loads nothing.
    OwnedHandle bad(ToHandle({200, 0, 0, 0, 1, 2}));
    Send<SetResDataMethod>(record, kSelSetResData, bad.get(), int16_t(kIconWindowsImage | kIconSplitFlag));
    IconObject* refused = NewIcon();
    EXPECT_EQ(Send<ResourceObjectMethod>(refused, kSelLoadFromObject, record), 0);
    EXPECT_EQ(refused->data, nullptr);
    // No data saves kind -1.
    IconObject* empty = NewIcon();
    // The record still holds the damaged data, so saving an empty icon has to clear it as well as
    // set the kind.
    Send<ResourceObjectMethod>(empty, kSelSaveToObject, record);
    EXPECT_EQ(record->kind, kIconNone);
    EXPECT_EQ(record->data, nullptr);
}

// Through a stack file: an icon stored in the stack's icon library is found
// by id after the stack is saved and opened again, and draws.
TEST_F(IconClasses, StackIconsAreStoredInTheIconLibraryAndFoundById) {
    Stack* stack = NewStack("icons.stk");
    ASSERT_NE(stack, nullptr);
    auto* library = reinterpret_cast<PersistentObject*>(
        Send<intptr_t(intptr_t, uint8_t)>(stack, kSelGetResourceMaster, kOwnIconLibrary, uint8_t(1)));
    ASSERT_NE(library, nullptr);
    EXPECT_EQ(ClassOf(library), IconLibraryClass);
    auto* item = reinterpret_cast<PersistentObject*>(Send<CreateSubObjectMethod>(
        library, kSelCreateSubObject, IconDataClass, intptr_t(0), Counted("square").bytes, 0));
    ASSERT_NE(item, nullptr);
    // The id is read now because the item is released before the stack is saved.
    const uint32_t id = item->objectId;
    OwnedHandle data(ToHandle(SquareIcon()));
    // The data goes straight into the item's record, so the inversion that loading from a module
    // does has to be done here.
    InvertBytes(static_cast<uint8_t*>(HandleData(data.get())), 128);   // the kept form
    EXPECT_EQ(Send<SetResDataMethod>(item, kSelSetResData, data.get(), int16_t(kIconMono)), 1);
    Release(item);
    Release(library);
    ASSERT_TRUE(_GTN_SAVESTACK(stack, 0, 0));
    // Starting the classes again makes the icon come from the saved file, not from objects still
    // in memory.
    RestartClasses();
    Stack* again = OpenStack("icons.stk");
    ASSERT_NE(again, nullptr);
    auto* icon = reinterpret_cast<IconObject*>(GetResourceByID(IconClass, int16_t(id), again));
    ASSERT_NE(icon, nullptr);
    // The lookup hands over a reference, which TearDown releases with the others.
    made.push_back(icon);
    EXPECT_EQ(icon->resource.kind, kIconNone);   // loaded from its item when drawn
    const auto picture = Drawn([&] { Draw(icon, 0, 0); });
    EXPECT_EQ(icon->resource.kind, kIconMono);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) ASSERT_EQ(picture[size_t(y)][size_t(x)] == '#', OnSquare(x, y)) << x << "," << y;
    auto* byName = reinterpret_cast<IconObject*>(GetResourceByName(IconClass, Counted("square").bytes, again));
    ASSERT_NE(byName, nullptr);
    made.push_back(byName);
    // Lookup by name returns an icon that can give its name again, even after the stack was
    // reopened.
    unsigned char name[256] = {};
    Send<ResourceNameMethod>(byName, kSelResourceGetName, name);
    EXPECT_EQ(Text(name), "square");
    // The library's long name is its stack's.
    auto* reopened = reinterpret_cast<PersistentObject*>(
        Send<intptr_t(intptr_t, uint8_t)>(again, kSelGetResourceMaster, kOwnIconLibrary, uint8_t(0)));
    ASSERT_NE(reopened, nullptr);
    unsigned char mine[256] = {}, owners[256] = {};
    Send<GetLongNameMethod>(reopened, kSelGetLongName, uint8_t(1), int16_t(0), mine);
    Send<GetLongNameMethod>(again, kSelGetLongName, uint8_t(1), int16_t(0), owners);
    EXPECT_EQ(Text(mine), Text(owners));
    Release(reopened);
}

}  // namespace

// The clipboard formats: text in both host forms, private blocks checked
// against their size, pictures with and without their rectangle.
#include "services/clipboard_formats.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/sys/clipboard.h"
#include "platform/sys/clipboard_host.h"
#include "platform/sys/sys_constants.h"
#include "platform/util/handles.h"
#include "services/char_translation.h"

namespace {

// Runs the clipboard formats over the win clipboard, with FakeHost in the place of the desktop's
// text clipboard. Text that is put ends up in the host as UTF-8, and text set in the host can be
// read back without any put. Raw and SetRaw go beneath the formats to see or plant the stored
// bytes, which is how layouts and damaged blocks are tested. Puts follow ClipboardBeginPut, which
// empties what was there. The fixture resets the clipboard around each case because its contents
// are shared state.
class FakeHost : public win::ClipboardHost {
public:
    bool GetText(std::string* utf8) override {
        *utf8 = text;
        return true;
    }
    bool SetText(const std::string& utf8) override {
        text = utf8;
        ++sets;
        return true;
    }
    std::string text;
    int sets = 0;
};

std::string Bytes(Handle h) { return std::string(static_cast<const char*>(HandleData(h)), GetHandleSize(h)); }

Handle MakeHandle(const std::string& bytes) {
    Handle h = AllocHandle(uint32_t(bytes.size()));
    if (!bytes.empty()) std::memcpy(HandleData(h), bytes.data(), bytes.size());
    return h;
}

// What another program left under a format.
void SetRaw(unsigned format, const std::string& bytes) {
    // Emptying first removes the other formats, so a read can't pick one of them instead. After
    // SetClipboardData the handle belongs to the clipboard, as in Win32, and is not freed here.
    ASSERT_TRUE(win::OpenClipboard(nullptr));
    win::EmptyClipboard();
    win::SetClipboardData(format, MakeHandle(bytes));
    win::CloseClipboard();
}

std::string Raw(unsigned format) {
    // "absent" and "busy" keep a missing format and a clipboard that won't open apart from real
    // contents. The bytes are copied before closing because the handle still belongs to the
    // clipboard.
    std::string out = "absent";
    if (!win::OpenClipboard(nullptr)) return "busy";
    if (Handle h = win::GetClipboardData(format)) out = Bytes(h);
    win::CloseClipboard();
    return out;
}

// A packed DIB header of the size and depth (rows left empty).
Handle MakeDib(int32_t width, int32_t height, int16_t depth) {
    // The 40 bytes are a Windows bitmap header: its own size at 0, width at 4, height at 8, planes
    // at 12 and bits per pixel at 14.
    Handle h = AllocHandle(40);
    auto* b = static_cast<uint8_t*>(HandleData(h));
    auto put32 = [&](int at, uint32_t v) {
        // Low byte first, whatever the machine's byte order. A height of -20 arrives as its two's
        // complement and is read back as negative.
        for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
    };
    put32(0, 40);
    put32(4, uint32_t(width));
    put32(8, uint32_t(height));
    b[12] = 1;
    b[14] = uint8_t(depth);
    return h;
}

class ClipboardFormatsTest : public ::testing::Test {
protected:
    void SetUp() override {
        win::ResetClipboard();
        win::SetClipboardHost(&host_);
    }
    void TearDown() override {
        // The host is detached first because host_ dies with the fixture, and the clipboard must
        // not keep a pointer to it.
        win::SetClipboardHost(nullptr);
        win::ResetClipboard();
        SetHandleMemoryLimit(0);
    }
    FakeHost host_;
};

TEST_F(ClipboardFormatsTest, TextGoesOutInBothForms) {
    ASSERT_EQ(ClipboardBeginPut(), kClipboardDone);
    ASSERT_EQ(ClipboardPut(3, kClipText, "a\rb"), kClipboardDone);
    // The Windows form takes five bytes: a, return, line feed, b and a closing zero. The UTF-8
    // form has a bare line feed and no zero.
    EXPECT_EQ(Raw(win::CF_TEXT), std::string("a\r\nb\0", 5));
    EXPECT_EQ(Raw(win::Utf8TextFormat()), "a\nb");
    EXPECT_EQ(host_.text, "a\nb");
    Handle back = ClipboardGetNewHandle(kClipText);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(Bytes(back), "a\rb");
    FreeHandle(back);
}

TEST_F(ClipboardFormatsTest, SystemCharactersReachTheHostAsUnicode) {
    const std::string system = "caf\x8e \xa5";   // é and the bullet of the system's set
    ClipboardBeginPut();
    ASSERT_EQ(ClipboardPut(uint32_t(system.size()), kClipText, system.data()), kClipboardDone);
    EXPECT_EQ(host_.text, "caf\xc3\xa9 \xe2\x80\xa2");
    // 0xa5 is 165, which the near pair sends to 183, 0xb7. Read back from this form it would
    // become 227, so getting 165 again shows that the UTF-8 form was used.
    EXPECT_EQ(Raw(win::CF_TEXT), std::string("caf\xe9 \xb7\0", 7));
    Handle back = ClipboardGetNewHandle(kClipText);
    EXPECT_EQ(Bytes(back), system);   // through UTF-8, not the lossy Windows pair
    FreeHandle(back);
}

TEST_F(ClipboardFormatsTest, TextFromAnotherProgram) {
    // Nothing was put, so the format can only be present because the host has text. The return and
    // line feed pairs shrink to returns and the final \x1a goes.
    host_.text = "from the host\r\nline 2\nend\x1a";
    ASSERT_TRUE(ClipboardHasFormat(kClipText));
    Handle back = ClipboardGetNewHandle(kClipText);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(Bytes(back), "from the host\rline 2\rend");
    FreeHandle(back);
}

TEST_F(ClipboardFormatsTest, WindowsTextWithoutUtf8) {
    // Windows characters, a final end-of-file mark, and no zero byte at all.
    SetRaw(win::CF_TEXT, "x\xe9\r\ny\x1a");
    Handle back = AllocHandle(0);
    // The four bytes are those left after conversion: the line feed and the end mark are gone from
    // the six stored.
    EXPECT_EQ(ClipboardGetToHandle(back, kClipText), 4);
    EXPECT_EQ(Bytes(back), "x\x8e\ry");
    // With no destination the call reports the stored length, here six, before any conversion.
    EXPECT_EQ(ClipboardGet(nullptr, kClipText, nullptr), 6);
    FreeHandle(back);
    // The text ends at its zero byte when there is one.
    SetRaw(win::CF_TEXT, std::string("ab\0cd", 5));
    EXPECT_EQ(ClipboardGet(nullptr, kClipText, nullptr), 2);
}

TEST_F(ClipboardFormatsTest, PrivateBlocks) {
    ASSERT_EQ(ClipboardBeginPut(), kClipboardDone);
    ASSERT_EQ(ClipboardPut(3, kClipCard, "crd"), kClipboardDone);
    ASSERT_EQ(ClipboardPut(2, kClipBackground, "bg"), kClipboardDone);
    EXPECT_TRUE(ClipboardHasFormat(kClipCard));
    EXPECT_TRUE(ClipboardHasFormat(kClipBackground));
    // A private block is stored as a 32-bit length, low byte first, followed by the data, so three
    // bytes take up seven.
    EXPECT_EQ(Raw(ClipboardFormatOfCode(kClipCard)), std::string("\x03\0\0\0crd", 7));
    Handle card = ClipboardGetNewHandle(kClipCard);
    Handle background = ClipboardGetNewHandle(kClipBackground);
    ASSERT_NE(card, nullptr);
    ASSERT_NE(background, nullptr);
    EXPECT_EQ(Bytes(card), "crd");
    EXPECT_EQ(Bytes(background), "bg");
    FreeHandle(card);
    FreeHandle(background);
    // A new begin empties both.
    ClipboardBeginPut();
    EXPECT_FALSE(ClipboardHasFormat(kClipCard));
    EXPECT_EQ(ClipboardGetNewHandle(kClipCard), nullptr);
    EXPECT_EQ(ClipboardGet(nullptr, kClipCard, nullptr), kClipboardFormatAbsent);
}

TEST_F(ClipboardFormatsTest, EmptyPrivateBlockGivesNothing) {
    ClipboardBeginPut();
    ASSERT_EQ(ClipboardPut(0, kClipCard, nullptr), kClipboardDone);
    // An empty block still counts as present: its length is 0 and not kClipboardFormatAbsent. The
    // null handle alone does not tell the two apart.
    EXPECT_TRUE(ClipboardHasFormat(kClipCard));
    EXPECT_EQ(ClipboardGet(nullptr, kClipCard, nullptr), 0);
    EXPECT_EQ(ClipboardGetNewHandle(kClipCard), nullptr);
}

TEST_F(ClipboardFormatsTest, PrivateBlocksThatLieAboutTheirLength) {
    const unsigned format = ClipboardFormatOfCode(kClipCard);
    // The lengths claim 16 bytes where 3 follow, 1 where 3 follow, and 0xffffffff where none
    // follow, which would wrap if 4 were added in 32 bits. The last block is too short to hold a
    // length. Explicit sizes keep the zero bytes in the strings.
    const std::string blocks[] = {std::string("\x10\0\0\0abc", 7), std::string("\x01\0\0\0abc", 7),
                                  std::string("\xff\xff\xff\xff", 4), std::string("\x01\0", 2)};
    for (const std::string& block : blocks) {
        SetRaw(format, block);
        Handle h = AllocHandle(0);
        EXPECT_EQ(ClipboardGetToHandle(h, kClipCard), kClipboardDamaged);
        // A damaged block must leave the destination handle as empty as it was.
        EXPECT_EQ(GetHandleSize(h), 0u);
        FreeHandle(h);
        EXPECT_EQ(ClipboardGetNewHandle(kClipCard), nullptr);
    }
}

TEST_F(ClipboardFormatsTest, PrivateFormatNamesUseTheWholeCode) {
    // The old names (the second character three times, then the first) made
    // these pairs collide; letter case alone must not join two codes either.
    const std::pair<ClipboardCode, ClipboardCode> pairs[] = {
        {MakeClipboardCode("Butt"), MakeClipboardCode("Buzz")},
        {MakeClipboardCode("CARD"), MakeClipboardCode("CAXY")},
        {MakeClipboardCode("Butt"), MakeClipboardCode("BUTT")},
    };
    for (const auto& [a, b] : pairs) EXPECT_NE(ClipboardFormatOfCode(a), ClipboardFormatOfCode(b));
    EXPECT_EQ(ClipboardFormatOfCode(kClipCard), ClipboardFormatOfCode(MakeClipboardCode("CARD")));
    EXPECT_EQ(ClipboardFormatOfCode(kClipText), win::CF_TEXT);
    char name[64];
    ASSERT_GT(win::GetClipboardFormatName(ClipboardFormatOfCode(kClipCard), name, sizeof name), 0);
    // The digits are the bytes of CARD, 43 41 52 44, read as a number with the first character
    // lowest. Hex digits also keep Butt and BUTT apart, though Windows ignores case in format
    // names.
    EXPECT_STREQ(name, "Lumbra private 44524143");
}

TEST_F(ClipboardFormatsTest, BusyClipboard) {
    // Holding the clipboard open here makes the calls below find it taken, and each has to report
    // that.
    ASSERT_TRUE(win::OpenClipboard(nullptr));
    EXPECT_EQ(ClipboardBeginPut(), kClipboardBusy);
    EXPECT_EQ(ClipboardPut(1, kClipText, "a"), kClipboardBusy);
    EXPECT_EQ(ClipboardPut(1, kClipCard, "a"), kClipboardBusy);
    EXPECT_EQ(ClipboardGet(nullptr, kClipCard, nullptr), kClipboardBusy);
    win::CloseClipboard();
}

TEST_F(ClipboardFormatsTest, NoMemoryForTheBlock) {
    ClipboardBeginPut();
    const std::string big(4096, 'x');
    // Only 100 bytes are left for a block of 4096, so both the private put and the text put must
    // fail.
    SetHandleMemoryLimit(GetHandleMemoryInUse() + 100);
    EXPECT_EQ(ClipboardPut(uint32_t(big.size()), kClipCard, big.data()), kClipboardNoMemory);
    EXPECT_EQ(ClipboardPut(uint32_t(big.size()), kClipText, big.data()), kClipboardNoMemory);
    SetHandleMemoryLimit(0);
    // The failed put must not leave the format behind, not even as an empty block.
    EXPECT_FALSE(ClipboardHasFormat(kClipCard));
}

TEST_F(ClipboardFormatsTest, Pictures) {
    ClipboardBeginPut();
    // The rectangle is given as top, left, bottom, right, so it is 20 high and 30 wide like the
    // bitmap. The bitmap handle is handed over and not freed here.
    ASSERT_EQ(ClipboardPutPicture(MakeDib(30, 20, 8), PortRect{5, 6, 25, 36}), kClipboardDone);
    Handle dib = nullptr;
    PortRect rect{};
    ASSERT_TRUE(ClipboardGetPicture(&dib, &rect));
    EXPECT_EQ(rect.top, 5);
    EXPECT_EQ(rect.left, 6);
    EXPECT_EQ(rect.bottom, 25);
    EXPECT_EQ(rect.right, 36);
    FreeHandle(dib);
    // A length of 8, then four 16-bit numbers, low byte first: 5, 6, 25 (0x19) and 36 (0x24).
    EXPECT_EQ(Raw(ClipboardFormatOfCode(kClipPictureRect)), std::string("\x08\0\0\0\x05\0\x06\0\x19\0\x24\0", 12));

    // Without RECT the bitmap's own size, bottom-up or top-down.
    ClipboardBeginPut();
    // For a picture the data argument is the bitmap handle itself and the size is passed as 0. The
    // negative height marks a top-down bitmap and must come out as 20.
    ASSERT_EQ(ClipboardPut(0, kClipPicture, MakeDib(30, -20, 1)), kClipboardDone);
    ASSERT_TRUE(ClipboardGetPicture(&dib, &rect));
    EXPECT_EQ(rect.bottom, 20);
    EXPECT_EQ(rect.right, 30);
    FreeHandle(dib);

    // A 24-bit picture without RECT is refused.
    ClipboardBeginPut();
    ASSERT_EQ(ClipboardPut(0, kClipPicture, MakeDib(30, 20, 24)), kClipboardDone);
    EXPECT_FALSE(ClipboardGetPicture(&dib, &rect));
    Handle held = nullptr;
    // The picture itself was stored: ClipboardGet still hands it out through its third argument,
    // and only ClipboardGetPicture, which needs a rectangle, refuses.
    EXPECT_EQ(ClipboardGet(nullptr, kClipPicture, &held), kClipboardPictureRead);
    EXPECT_NE(held, nullptr);

    ClipboardBeginPut();
    EXPECT_FALSE(ClipboardGetPicture(&dib, &rect));
}

TEST_F(ClipboardFormatsTest, UndoHooksKeepNothing) {
    EXPECT_EQ(SaveClipboardForUndo(), 0);
    RestoreClipboardForUndo();
}

}  // namespace

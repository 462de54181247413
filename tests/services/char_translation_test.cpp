// The four translation tables and the line-end conversion.
#include <gtest/gtest.h>

#include <string>

#include "platform/util/handles.h"
#include "services/char_translation.h"

namespace {

// Checks the tables as data first, then through the calls that choose a pair by the current
// variant, and last through ConvertLineEnds working on handles. MakeText and TextOf carry bytes
// between strings and handles, and a case frees the handles it makes. The variant and the handle
// memory limit outlive a case, so TearDown puts both back even when an expectation fails halfway.
class CharTranslationTest : public ::testing::Test {
protected:
    void TearDown() override {
        SetCharMapVariant(true);
        SetHandleMemoryLimit(0);
    }
};

Handle MakeText(const std::string& bytes) {
    Handle h = AllocHandle(uint32_t(bytes.size()));
    if (!bytes.empty()) CopyBytes(bytes.data(), HandleData(h), uint32_t(bytes.size()));
    return h;
}

// The length comes from the handle and not from a zero byte, so a wrong size shows up as a
// mismatch.
std::string TextOf(Handle h) {
    return std::string(static_cast<const char*>(HandleData(h)), GetHandleSize(h));
}

// 256 entries without a repeated value must hit each byte value exactly once, so looking for
// duplicates is enough.
bool IsPermutation(const CharMap& map) {
    bool seen[256] = {};
    for (uint8_t image : map) {
        if (seen[image]) return false;
        seen[image] = true;
    }
    return true;
}

TEST_F(CharTranslationTest, KnownRowsOfTheExactTable) {
    const std::pair<int, int> rows[] = {{128, 196}, {142, 233}, {165, 149}, {176, 128}, {202, 160},
                                        {208, 173}, {219, 164}, {240, 190}, {255, 254}};
    for (const auto& [code, windows] : rows) EXPECT_EQ(kToWindowsExact[code], windows) << code;
}

TEST_F(CharTranslationTest, TablesArePermutationsAndInverse) {
    for (const CharMap* map : {&kToWindowsExact, &kFromWindowsExact, &kToWindowsNear, &kFromWindowsNear})
        EXPECT_TRUE(IsPermutation(*map));
    for (int c = 0; c < 256; ++c) {
        EXPECT_EQ(kFromWindowsExact[kToWindowsExact[c]], c) << c;
        if (c < 128) {
            for (const CharMap* map : {&kToWindowsExact, &kFromWindowsExact, &kToWindowsNear, &kFromWindowsNear})
                EXPECT_EQ((*map)[c], c);
        }
    }
}

// Files and stacks written through the near pair rely on exactly this loss.
TEST_F(CharTranslationTest, NearPairLosesOnly165And227) {
    // The two codes swap instead of merging: 165 goes to 183, which comes back as 227, and 227
    // goes to 149, which comes back as 165.
    for (int c = 0; c < 256; ++c) {
        const int back = kFromWindowsNear[kToWindowsNear[c]];
        if (c == 165) EXPECT_EQ(back, 227);
        else if (c == 227) EXPECT_EQ(back, 165);
        else EXPECT_EQ(back, c) << c;
    }
    EXPECT_EQ(kToWindowsNear[165], 183);
    EXPECT_EQ(kToWindowsNear[227], 149);
}

TEST_F(CharTranslationTest, VariantChoosesThePair) {
    EXPECT_TRUE(GetCharMapVariant());
    EXPECT_EQ(CharToWindows(165), 183);
    EXPECT_EQ(CharFromWindows(CharToWindows(165)), 227);
    // False selects the exact pair, where 165 goes to 149 and returns as 165.
    SetCharMapVariant(false);
    EXPECT_EQ(CharToWindows(165), 149);
    EXPECT_EQ(CharFromWindows(149), 165);
    unsigned char run[] = {'a', 142, 'b'};
    // Source and destination are the same buffer, so translating in place has to work.
    TextToWindows(run, run, 3);
    EXPECT_EQ(run[1], 233);
    TextFromWindows(run, run, 3);
    EXPECT_EQ(run[1], 142);
}

TEST_F(CharTranslationTest, LineEnds) {
    struct Case {
        std::string from;
        bool fromWindows;
        std::string to;
    };
    // Towards Windows each return gains a line feed; back, a pair loses one line feed and only a
    // final \x1a is dropped. The literal holding \x1a before b is split because \x1ab would be
    // read as one escape.
    const Case cases[] = {
        {"a\rb", false, "a\r\nb"},
        {"a\r\nb", false, "a\r\n\nb"},   // an existing pair gains a second line feed
        {"\r\r", false, "\r\n\r\n"},
        {"", false, ""},
        {"plain", false, "plain"},
        {"a\r\nb\x1a", true, "a\rb"},
        {"a\r\n\nb", true, "a\r\nb"},
        {"a\nb\rc", true, "a\nb\rc"},   // lone line feeds and returns stay
        {"\x1a", true, ""},
        {"a\x1a" "b", true, "a\x1a" "b"},
        {"", true, ""},
    };
    for (const Case& c : cases) {
        Handle h = MakeText(c.from);
        // Starting at -1 makes a status that was never written fail the check.
        int32_t status = -1;
        EXPECT_EQ(ConvertLineEnds(0, h, c.fromWindows, &status), h);
        EXPECT_EQ(status, kLineEndsConverted);
        EXPECT_EQ(TextOf(h), c.to) << c.from;
        FreeHandle(h);
    }
}

TEST_F(CharTranslationTest, LineEndsTranslateCharacters) {
    // 0x8e is 142 and 0xe9 is 233, a known row of the table. The null status pointer must be
    // accepted.
    Handle h = MakeText("\x8e\r");
    ConvertLineEnds(0, h, false, nullptr);
    EXPECT_EQ(TextOf(h), "\xe9\r\n");
    ConvertLineEnds(0, h, true, nullptr);
    EXPECT_EQ(TextOf(h), "\x8e\r");
    FreeHandle(h);
}

TEST_F(CharTranslationTest, QueryDoesNothing) {
    Handle h = MakeText("a\rb");
    int32_t status = -1;
    ConvertLineEnds(1, h, false, &status);
    EXPECT_EQ(status, kLineEndsQueried);
    EXPECT_EQ(TextOf(h), "a\rb");
    FreeHandle(h);
}

TEST_F(CharTranslationTest, GrowthThatFailsReportsAndLeavesTheText) {
    Handle h = MakeText(std::string(64, '\r'));
    // Converting 64 returns needs 128 bytes, 64 more than the handle has, while the limit leaves
    // room for only 16.
    SetHandleMemoryLimit(GetHandleMemoryInUse() + 16);
    int32_t status = -1;
    ConvertLineEnds(0, h, false, &status);
    SetHandleMemoryLimit(0);
    EXPECT_EQ(status, kLineEndsNoMemory);
    EXPECT_EQ(TextOf(h), std::string(64, '\r'));
    FreeHandle(h);
}

}  // namespace

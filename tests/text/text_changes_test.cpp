// Text changes and the scrap: the 32,767-character limit, backspace and
// forward delete at the ends, typing over a selection, copy, cut and paste
// through the scrap and the clipboard, and blocks that cannot grow.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/sys/clipboard.h"
#include "platform/util/errors.h"
#include "text/text_test_support.h"

namespace {

using texttest::Bytes;
using texttest::TextOf;

class TextChangesTest : public texttest::TextEngineTest {
protected:
    void SetUp() override {
        // The base fixture is set up first and torn down last, so the clipboard and memory limit
        // are handled while it is in place.
        TextEngineTest::SetUp();
        win::ResetClipboard();
    }
    void TearDown() override {
        // Zero lifts the limit. A test that stops at a failed assertion may still have one set,
        // and it must not reach the cleanup or the next test.
        SetHandleMemoryLimit(0);
        win::ResetClipboard();
        TextEngineTest::TearDown();
    }
};

TEST_F(TextChangesTest, InsertingPastTheLimitKeepsWhatFits) {
    auto record = Plain(std::string(32760, 'a'), 200);
    TextEditSetSelection(100, 100, record.get(), false);
    TextEditInsert(Bytes("0123456789"), 10, record.get());
    // 32760 characters leave room for seven of the ten digits. "0123456" goes in at 100, and the
    // caret ends at 107, after what was really inserted rather than after all ten.
    EXPECT_EQ(record->length, 32767);
    EXPECT_EQ(TextOf(record.get()).substr(100, 8), "0123456a");
    EXPECT_EQ(record->selectionStart, 107);
}

TEST_F(TextChangesTest, APasteOverASelectionKeepsWhatFits) {
    auto record = Plain(std::string(32000, 'a'), 200);
    // The scrap is filled by hand. Its length is kept apart from the size of its handle, so both
    // have to be set.
    ASSERT_TRUE(ResizeHandle(TextEditScrapHandle(), 2000));
    std::memset(HandleData(TextEditScrapHandle()), 'p', 2000);
    TextEditSetScrapLength(2000);
    TextEditSetSelection(5000, 6000, record.get(), false);
    TextEditPaste(record.get());
    EXPECT_EQ(record->length, 32767);
    const std::string text = TextOf(record.get());
    EXPECT_EQ(text.find_first_of('p'), 5000u);
    // Replacing 1000 of the 32000 characters leaves 31000, so 1767 of the 2000 fit and the last
    // lands at 6766. The space freed by the selection must be counted before the paste is cut
    // short.
    EXPECT_EQ(text.find_last_of('p'), 5000u + 1767 - 1);
}

// One row holds the text, the selection before the key, the key itself, and the text and caret
// expected after it.
struct KeyCase {
    const char* name;
    const char* text;
    uint16_t start, end;
    uint8_t key;
    const char* after;
    uint16_t caret;
};

TEST_F(TextChangesTest, KeysTypeAndDelete) {
    const KeyCase cases[] = {
        {"backspace at the start", "abc", 0, 0, kKeyBackspace, "abc", 0},
        {"forward delete at the end", "abc", 3, 3, kKeyForwardDelete, "abc", 3},
        {"backspace", "abc", 2, 2, kKeyBackspace, "ac", 1},
        {"forward delete", "abc", 1, 1, kKeyForwardDelete, "ac", 1},
        {"backspace over a selection", "abcdef", 1, 4, kKeyBackspace, "aef", 1},
        {"typing over five characters", "0123456789", 2, 7, 'x', "01x789", 3},
        {"a return", "ab", 1, 1, 13, "a\rb", 2},
    };
    for (const KeyCase& c : cases) {
        // Each row gets a fresh record, so no row depends on what an earlier key left behind.
        auto record = Plain(c.text);
        TextEditSetSelection(c.start, c.end, record.get(), false);
        // The key reports success even when there is nothing to delete, as with a backspace at
        // offset 0.
        EXPECT_TRUE(TextEditKey(c.key, record.get()));
        EXPECT_EQ(TextOf(record.get()), c.after) << c.name;
        EXPECT_EQ(record->selectionStart, c.caret) << c.name;
        EXPECT_EQ(record->selectionEnd, c.caret) << c.name;
    }
}

TEST_F(TextChangesTest, SetTextOnAStyledRecordKeepsTheFirstStyle) {
    auto record = Styled("abcdef");
    TextEditSetSelection(0, 3, record.get(), false);
    RunStyle bold{};
    bold.face = kFaceBold;
    TextEditSetStyle(record.get(), kStyleFace, bold, false);
    // This is a copy by value, taken before the new text replaces the table it came from.
    const RunStyle first = record->styles->table[0].style;
    TextEditSetText(Bytes("new text"), 8, record.get());
    ASSERT_EQ(record->styles->runs.size(), 2u);
    // Eight new characters put the closing entry at 9. The old boundary at 3 is gone, so the whole
    // text has one style.
    EXPECT_EQ(record->styles->runs[1].start, 9);
    ASSERT_EQ(record->styles->table.size(), 1u);
    EXPECT_TRUE(EqualRunStyles(record->styles->table[0].style, first));
    EXPECT_EQ(record->selectionStart, 8);
    // The old line breaks no longer fit the new text, so the count goes back to -1 until lines are
    // asked for.
    EXPECT_EQ(record->lineCount, -1);
}

TEST_F(TextChangesTest, CutOfAStyledSelectionPutsStylesAndText) {
    auto record = Styled("hello world");
    TextEditSetSelection(0, 5, record.get(), false);
    ASSERT_TRUE(TextEditCut(record.get()));
    EXPECT_EQ(TextOf(record.get()), " world");
    EXPECT_TRUE(ClipboardHasFormat(kClipStyles));
    // The handle is a new one that the test owns and must free. Its text has no closing zero, so
    // the string is built from the handle's size.
    Handle text = ClipboardGetNewHandle(kClipText);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::string(static_cast<const char*>(HandleData(text)), GetHandleSize(text)), "hello");
    FreeHandle(text);
    // The styled paste brings both back.
    TextEditSetSelection(6, 6, record.get(), false);
    ASSERT_TRUE(TextEditStylePaste(record.get()));
    EXPECT_EQ(TextOf(record.get()), " worldhello");
}

TEST_F(TextChangesTest, CopyOfAnEmptyStyledSelectionPutsOnlyEmptyText) {
    auto record = Styled("abc");
    ClipboardBeginPut();
    // Stale styles are put on the clipboard first. Copying an empty selection has to remove them,
    // or a later styled paste could bring back runs that belong to other text.
    ClipboardPut(5, kClipStyles, "12345");
    TextEditSetSelection(1, 1, record.get(), false);
    ASSERT_TRUE(TextEditCopy(record.get()));
    EXPECT_FALSE(ClipboardHasFormat(kClipStyles));
    EXPECT_EQ(ClipboardGetNewHandle(kClipText), nullptr);
    EXPECT_EQ(TextEditScrapLength(), 0);
}

TEST_F(TextChangesTest, APlainPasteComesFromTheScrapAndTheScrapFromTheClipboard) {
    ClipboardBeginPut();
    ClipboardPut(3, kClipText, "xyz");
    // This moves the clipboard's text into the engine's own scrap, which is where a plain record
    // pastes from. The second half goes the other way, with copy filling the scrap and
    // TextEditToScrap passing it on.
    ASSERT_TRUE(TextEditFromScrap());
    EXPECT_EQ(TextEditScrapLength(), 3);
    auto record = Plain("ab");
    TextEditSetSelection(1, 1, record.get(), false);
    TextEditPaste(record.get());
    EXPECT_EQ(TextOf(record.get()), "axyzb");
    TextEditSetSelection(0, 2, record.get(), false);
    ASSERT_TRUE(TextEditCopy(record.get()));
    ASSERT_TRUE(TextEditToScrap());
    Handle text = ClipboardGetNewHandle(kClipText);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::string(static_cast<const char*>(HandleData(text)), GetHandleSize(text)), "ax");
    FreeHandle(text);
}

TEST_F(TextChangesTest, AStyledPasteWithoutClipboardTextDoesNothing) {
    auto record = Styled("abc");
    TextEditSetSelection(0, 3, record.get(), false);
    // The clipboard was emptied in SetUp. The paste still reports success, but it must not delete
    // the selection when there is nothing to put in its place.
    EXPECT_TRUE(TextEditPaste(record.get()));
    EXPECT_EQ(TextOf(record.get()), "abc");
}

TEST_F(TextChangesTest, ATextBlockThatCannotGrowLeavesTheTextAsItWas) {
    auto record = Plain("hello");
    TextEditSetSelection(5, 5, record.get(), false);
    // Any earlier error is cleared, so the code checked below was set by this insert.
    SetUtilityError(0, nullptr);
    // A limit equal to the memory already in use makes any growth of a handle fail, while the
    // blocks that exist stay valid.
    SetHandleMemoryLimit(GetHandleMemoryInUse());
    const std::string big(4000, 'x');
    EXPECT_FALSE(TextEditInsert(Bytes(big), uint16_t(big.size()), record.get()));
    EXPECT_EQ(GetUtilityError(), kTextErrorNoMemory);
    EXPECT_FALSE(TextEditSetText(Bytes(big), uint16_t(big.size()), record.get()));
    SetHandleMemoryLimit(0);
    EXPECT_EQ(TextOf(record.get()), "hello");
    EXPECT_EQ(record->selectionStart, 5);
    // Asking for the line count shows that the record can still be laid out after both failures.
    EXPECT_EQ(TextEditGetLineCount(record.get()), 1);
}

TEST_F(TextChangesTest, AScrapThatCannotGrowIsLeftAsItWas) {
    auto record = Plain(std::string(3000, 'c'));
    TextEditSetSelection(0, 2, record.get(), false);
    ASSERT_TRUE(TextEditCopy(record.get()));
    TextEditSetSelection(0, 3000, record.get(), false);
    SetHandleMemoryLimit(GetHandleMemoryInUse());
    // The scrap holds two characters and cannot grow to 3000. The cut has to fill the scrap before
    // it deletes, so a failure leaves both the scrap and the text whole.
    EXPECT_FALSE(TextEditCut(record.get()));
    SetHandleMemoryLimit(0);
    EXPECT_EQ(TextEditScrapLength(), 2);
    EXPECT_EQ(record->length, 3000);
}

TEST_F(TextChangesTest, RangesCopyAndReplaceAsHandles) {
    auto record = Styled("one two three");
    Handle part = nullptr;
    StyleScrap scrap;
    TextEditCopyRange(record.get(), 4, 7, &part, &scrap);
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(GetHandleSize(part), 3u);
    EXPECT_EQ(scrap.size(), 1u);
    // The result is the offset after the new text, 0 + 3. The handle is read but not taken over,
    // so the test uses it again and frees it at the end.
    EXPECT_EQ(TextEditReplaceText(record.get(), 0, 3, part, &scrap), 3);
    EXPECT_EQ(TextOf(record.get()), "two two three");
    EXPECT_EQ(TextEditReplaceText(record.get(), 5, 2, part, nullptr), 5);
    Handle none = nullptr;
    // An end before the start copies nothing and creates no handle. The scrap may be null when the
    // styles are not wanted.
    TextEditCopyRange(record.get(), 3, -1, &none, nullptr);
    EXPECT_EQ(none, nullptr);
    FreeHandle(part);
}

}  // namespace

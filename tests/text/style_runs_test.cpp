// Style runs: run invariants after random style edits, the insertion style,
// toggles and common styles, scraps, and the stored style block byte for
// byte with and without a font mapper.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "objects/document_graphics.h"
#include "text/text_test_support.h"

namespace {

using texttest::Bytes;
using texttest::TextEngineTest;

// Runs cover the text, never name a free entry, no neighbours share one,
// and use counts are the runs' own.
void ExpectRunInvariants(TextEditRecord* record) {
    const StyleRecord* styles = record->styles;
    ASSERT_NE(styles, nullptr);
    // Even a single style takes two entries, the run itself and a closing entry that only marks
    // the end. The assertion comes before front() and back(), which need a non-empty vector.
    ASSERT_GE(styles->runs.size(), 2u);
    EXPECT_EQ(styles->runs.front().start, 0);
    // The closing entry starts one past the end of the text, so "hello" with five characters
    // closes at 6, and its index of -1 names no style.
    EXPECT_EQ(styles->runs.back().start, record->length + 1);
    EXPECT_EQ(styles->runs.back().styleIndex, -1);
    std::vector<int> uses(styles->table.size(), 0);
    // The bound k + 1 leaves the closing entry out, since its -1 cannot index the table. Strictly
    // rising starts also rule out empty runs.
    for (size_t k = 0; k + 1 < styles->runs.size(); ++k) {
        EXPECT_LT(styles->runs[k].start, styles->runs[k + 1].start) << k;
        ASSERT_GE(styles->runs[k].styleIndex, 0);
        // Both bounds are asserted, not just expected, because the next line uses the index to
        // write into uses.
        ASSERT_LT(size_t(styles->runs[k].styleIndex), styles->table.size());
        ++uses[size_t(styles->runs[k].styleIndex)];
        if (k > 0) {
            EXPECT_NE(styles->runs[k].styleIndex, styles->runs[k - 1].styleIndex) << k;
        }
    }
    // An entry that no run names counts zero here, so a stored count left too high shows up as
    // well as one left too low.
    for (size_t i = 0; i < uses.size(); ++i) EXPECT_EQ(styles->table[i].useCount, uses[i]) << i;
}

// Only the size is filled in and the rest stays zero. Callers pair it with kStyleSize, so the
// zeros in the other fields are not applied.
RunStyle Sized(int16_t size) {
    RunStyle style{};
    style.size = size;
    return style;
}

RunStyle Faced(int16_t face) {
    RunStyle style{};
    style.face = face;
    return style;
}

TEST_F(TextEngineTest, ANewStyleRecordHasOneRunOneStyleAndOneLineHeight) {
    auto record = Styled("hello");
    const StyleRecord* styles = record->styles;
    ASSERT_EQ(styles->runs.size(), 2u);
    EXPECT_EQ(styles->runs[1].start, 6);
    EXPECT_EQ(styles->table.size(), 1u);
    EXPECT_EQ(styles->table[0].useCount, 1);
    EXPECT_EQ(styles->table[0].style.font, texttest::kFixedFont);
    // The 28 bytes are 20 of counts and handles plus two runs of 4 bytes each, the second being
    // the closing entry.
    EXPECT_EQ(StyleRecordBytes(styles).size(), 28u);
}

TEST_F(TextEngineTest, RandomStyleEditsKeepTheRunTableWhole) {
    // A fixed seed makes the generator repeat the same 400 edits each time, so a failure can be
    // reproduced.
    std::mt19937 random(99);
    auto record = Styled("The quick brown fox jumps over the lazy dog, again and again.\r");
    for (int i = 0; i < 400; ++i) {
        const uint16_t length = record->length;
        // The start falls in 0..length and the end in start..length. The + 1 keeps both divisors
        // above zero even when the text has become empty, and it lets a equal b, so edits at a
        // bare caret are covered too.
        const uint16_t a = uint16_t(random() % (length + 1));
        const uint16_t b = uint16_t(a + random() % (length - a + 1));
        TextEditSetSelection(a, b, record.get(), false);
        switch (random() % 5) {
        // The shift picks one of the face bits 1, 2 and 4. With so few faces, and only the sizes 9
        // to 12 below, equal styles often meet again, which exercises merging of runs and reuse of
        // table entries.
        case 0: TextEditSetStyle(record.get(), kStyleFace | kStyleToggleFace, Faced(int16_t(1 << (random() % 3))), false); break;
        case 1: TextEditSetStyle(record.get(), kStyleSize, Sized(int16_t(9 + random() % 4)), false); break;
        case 2: TextEditDelete(record.get()); break;
        case 3: TextEditInsert(Bytes("xy z"), 4, record.get()); break;
        default: TextEditSetStyle(record.get(), kStyleFace, Faced(0), false); break;
        }
        ExpectRunInvariants(record.get());
        // A failed ASSERT inside the helper only leaves the helper, so the loop has to stop itself
        // before it edits a record whose runs are already broken.
        if (HasFailure()) return;
    }
}

TEST_F(TextEngineTest, TypingAfterAStyleChangeAtTheCaretUsesTheNewStyle) {
    auto record = Styled("abcd");
    TextEditSetSelection(2, 2, record.get(), false);
    // With an empty selection there are no characters to restyle, so the style is held back as the
    // insertion style and the runs stay as they are until the insert below uses it.
    TextEditSetStyle(record.get(), kStyleFace, Faced(kFaceBold), false);
    EXPECT_EQ(record->styles->runs.size(), 2u) << "no run before a character is typed";
    TextEditInsert(Bytes("X"), 1, record.get());
    // "abXcd" has plain text from 0, bold from 2, plain again from 3, and the closing entry at 6.
    ASSERT_EQ(record->styles->runs.size(), 4u);
    EXPECT_EQ(record->styles->runs[1].start, 2);
    RunStyle style{};
    TextEditStyleAtOffset(&style, record.get(), 2, 3);
    EXPECT_EQ(style.face, kFaceBold);
    ExpectRunInvariants(record.get());
}

TEST_F(TextEngineTest, AParagraphStartTakesTheStyleOfItsFirstCharacter) {
    auto record = Styled("ab\rcd");
    TextEditSetSelection(3, 5, record.get(), false);
    TextEditSetStyle(record.get(), kStyleFace, Faced(kFaceItalic), false);
    // A pending insertion style could answer for the caret instead of the runs, so it is cleared
    // to make the lookups below depend on the runs alone.
    record->styles->hasInsertionStyle = false;
    RunStyle style{};
    // Offset 3 lies between the return and "c". The preceding character is plain, so an italic
    // answer shows that the lookup took the character after the caret.
    TextEditStyleAtOffset(&style, record.get(), 3, 3);
    EXPECT_EQ(style.face, kFaceItalic);
    TextEditStyleAtOffset(&style, record.get(), 2, 2);
    EXPECT_EQ(style.face, 0);
}

TEST_F(TextEngineTest, ToggleRemovesABoldThatIsEverywhereAndAddsOneThatIsNot) {
    auto record = Styled("one two");
    TextEditSetSelection(0, 7, record.get(), false);
    TextEditSetStyle(record.get(), kStyleFace, Faced(kFaceBold), false);
    // Every selected character is bold at this point, so the toggle takes the bold away. Below
    // only "one" is bold, and the same call spreads bold over the whole selection instead.
    TextEditSetStyle(record.get(), kStyleFace | kStyleToggleFace, Faced(kFaceBold), false);
    RunStyle style{};
    TextEditStyleAtOffset(&style, record.get(), 0, 7);
    EXPECT_EQ(style.face, 0);
    TextEditSetSelection(0, 3, record.get(), false);
    TextEditSetStyle(record.get(), kStyleFace, Faced(kFaceBold), false);
    TextEditSetSelection(0, 7, record.get(), false);
    TextEditSetStyle(record.get(), kStyleFace | kStyleToggleFace, Faced(kFaceBold), false);
    // One offset lies in the part that was bold before the toggle and one in the part that was
    // plain, so neither half can hide a wrong result in the other.
    for (uint16_t at : {0, 4}) {
        TextEditStyleAtOffset(&style, record.get(), at, uint16_t(at + 1));
        EXPECT_EQ(style.face, kFaceBold) << at;
    }
    ExpectRunInvariants(record.get());
}

TEST_F(TextEngineTest, CommonStylesDropWhatDiffers) {
    auto record = Styled("small LARGE");
    TextEditSetSelection(6, 11, record.get(), false);
    TextEditSetStyle(record.get(), kStyleSize | kStyleFace, RunStyle{0, 0, 0, kFaceBold | kFaceItalic, 18, {}}, false);
    TextEditSetSelection(0, 6, record.get(), false);
    // The selections meet at 6, so "small " is bold only while "LARGE" is bold and italic at size
    // 18. The faces overlap in bold, and the sizes have nothing in common.
    TextEditSetStyle(record.get(), kStyleFace, Faced(kFaceBold), false);
    TextEditSetSelection(0, 11, record.get(), false);
    uint16_t mode = kStyleFont | kStyleFace | kStyleSize;
    RunStyle common{};
    // The mode goes in as the attributes asked about and comes back as those shared by the whole
    // selection. The size bit is dropped, which makes the result false, while the face is reduced
    // to the bits found in both runs.
    EXPECT_FALSE(TextEditContinuousStyle(record.get(), &mode, &common));
    EXPECT_EQ(mode, kStyleFont | kStyleFace);
    EXPECT_EQ(common.face, kFaceBold);
}

TEST_F(TextEngineTest, RemovingABoldWordBetweenPlainWordsLeavesOneRun) {
    auto record = Styled("aa bb cc");
    TextEditSetSelection(3, 5, record.get(), false);
    TextEditSetStyle(record.get(), kStyleFace, Faced(kFaceBold), false);
    // Plain from 0, bold from 3, plain from 5 and the closing entry at 9. Once the bold run is
    // deleted, two runs of the same style touch and must become one.
    ASSERT_EQ(record->styles->runs.size(), 4u);
    TextEditDeleteRange(record.get(), 3, 5);
    EXPECT_EQ(record->styles->runs.size(), 2u);
    ExpectRunInvariants(record.get());
}

TEST_F(TextEngineTest, AddingToASizeOfZeroStartsFromTwelve) {
    auto record = Styled("ab");
    // The size is written straight into the table entry that the only run uses, so the addition
    // below meets a stored zero. It counts as 12, and adding 2 gives 14.
    record->styles->table[0].style.size = 0;
    TextEditSetSelection(0, 2, record.get(), false);
    TextEditSetStyle(record.get(), kStyleSize | kStyleAdd, Sized(2), false);
    RunStyle style{};
    TextEditStyleAtOffset(&style, record.get(), 0, 2);
    EXPECT_EQ(style.size, 14);
}

TEST_F(TextEngineTest, ScrapsDescribeTheRunsOfARange) {
    auto record = Styled("abcdef");
    TextEditSetSelection(2, 4, record.get(), false);
    TextEditSetStyle(record.get(), kStyleFace, Faced(kFaceUnderline), false);
    // The range "bcde" crosses three runs. Starts count from the beginning of the range, so the
    // runs at 1, 2 and 4 in the text become 0, 1 and 3, and unlike the record's own table there is
    // no closing entry.
    const StyleScrap scrap = TextEditBuildStyleScrap(record.get(), 1, 5);
    ASSERT_EQ(scrap.size(), 3u);
    EXPECT_EQ(scrap[0].start, 0u);
    EXPECT_EQ(scrap[1].start, 1u);
    EXPECT_EQ(scrap[1].style.face, kFaceUnderline);
    EXPECT_EQ(scrap[2].start, 3u);
    const std::vector<uint8_t> bytes = StyleScrapBytes(scrap);
    // Two bytes come ahead of the runs, and each run then takes 20, which makes 62 here.
    EXPECT_EQ(bytes.size(), 2u + 3 * 20);
    StyleScrap back;
    ASSERT_TRUE(StyleScrapFromBytes(bytes.data(), uint32_t(bytes.size()), &back));
    ASSERT_EQ(back.size(), 3u);
    EXPECT_EQ(back[1].style.face, kFaceUnderline);
    // Ten bytes cannot hold three runs of 20, so the reader has to check the given length against
    // what the data calls for.
    EXPECT_FALSE(StyleScrapFromBytes(bytes.data(), 10, &back));
    // Inserting with the scrap gives the new characters the same runs.
    TextEditSetSelection(0, 0, record.get(), false);
    TextEditStyleInsert(Bytes("WXYZ"), 4, &scrap, record.get());
    RunStyle style{};
    // The scrap's underlined run covers its offsets 1 to 3, so with the insert at 0 it falls on
    // "X" and "Y".
    TextEditStyleAtOffset(&style, record.get(), 1, 2);
    EXPECT_EQ(style.face, kFaceUnderline);
    ExpectRunInvariants(record.get());
}

// A font table of our own: indexes are the font numbers plus 100.
struct PlusHundred : StyleFontMapper {
    // The shift makes a mapped value easy to tell from the raw number: font 3 is stored as 103,
    // and reading has to subtract the hundred again.
    int16_t GetFontIndex(int16_t n) override { return int16_t(n + 100); }
    int16_t GetFontNumber(int16_t i) override { return int16_t(i - 100); }
};

TEST_F(TextEngineTest, TheStoredStyleBlockHasKnownBytesWithAFontMapper) {
    auto record = Styled("ab");
    StyleRecord* styles = record->styles;
    styles->table[0].style = RunStyle{16, 12, 3, 1, 12, {0x1111, 0x2222, 0x3333}};
    // The block starts with two bytes of its own and the style data is written behind them, which
    // checks that the offset is honoured and the earlier bytes survive.
    Handle block = AllocHandle(2);
    PlusHundred mapper;
    const uint32_t end = TextEditWriteStyleData(block, 2, styles, &mapper);
    // The result is the offset just past the data: 2 bytes already there, 10 of sizes and version,
    // 28 for the style record and 18 for its one table entry. TextEditStyleDataSize leaves out the
    // starting offset, hence the 2 added below.
    EXPECT_EQ(end, 2u + 10 + 28 + 18);
    EXPECT_EQ(end, 2 + TextEditStyleDataSize(styles, false));
    // Numbers are stored low byte first. The closing run starts at 3, one past the two characters,
    // and its index of -1 appears as 0xFF 0xFF. The 103 is font 3 after the mapper.
    const uint8_t expected[] = {
        0, 0,                                       // what was there before
        28, 0, 0, 0, 18, 0, 0, 0, 1, 0,             // sizes and version
        1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,   // counts, handles as zeros
        0, 0, 0, 0, 3, 0, 0xFF, 0xFF,               // runs
        1, 0, 16, 0, 12, 0, 103, 0, 1, 0, 12, 0, 0x11, 0x11, 0x22, 0x22, 0x33, 0x33,
    };
    // The size is asserted first because memcmp below reads that many bytes from the block.
    ASSERT_EQ(GetHandleSize(block), sizeof(expected));
    EXPECT_EQ(std::memcmp(HandleData(block), expected, sizeof(expected)), 0);

    StyleRecord read = *styles;
    // Emptying the copied table and runs means that what is compared below can only have come from
    // the block.
    read.table.clear();
    read.runs.clear();
    EXPECT_EQ(TextEditReadStyleData(block, 2, &read, &mapper), end);
    EXPECT_EQ(read.table.size(), 1u);
    EXPECT_TRUE(EqualRunStyles(read.table[0].style, styles->table[0].style));
    Handle again = AllocHandle(2);
    EXPECT_EQ(TextEditWriteStyleData(again, 2, &read, &mapper), end);
    // Writing what was read must give the same bytes again, which also covers fields that are not
    // compared one by one.
    EXPECT_EQ(std::memcmp(HandleData(again), HandleData(block), end), 0);
    FreeHandle(again);
    FreeHandle(block);
}

TEST_F(TextEngineTest, TheStoredStyleBlockRoundTripsWithFontDescriptions) {
    auto record = Styled("abcdef");
    TextEditSetSelection(2, 4, record.get(), false);
    TextEditSetStyle(record.get(), kStyleFace, Faced(kFaceBold), false);
    TextEditSetSelection(4, 6, record.get(), false);
    RunStyle font{};
    font.font = 3;
    TextEditSetStyle(record.get(), kStyleFont, font, false);
    StyleRecord* styles = record->styles;
    ExpectRunInvariants(record.get());
    Handle block = AllocHandle(0);
    // Without a mapper each table entry is accompanied by a font description, so the block is
    // larger than with one.
    const uint32_t end = TextEditWriteStyleData(block, 0, styles, nullptr);
    EXPECT_EQ(end, TextEditStyleDataSize(styles, true));
    // Plain, bold and font 3 make three runs and a closing entry, so the record takes 20 + 16
    // bytes. Three table entries of 18 and three descriptions of 34 follow the 10 leading bytes,
    // 202 in all.
    EXPECT_EQ(end, 10 + (20 + 4 * 4) + 18 * 3 + 34 * 3u);
    StyleRecord read;
    EXPECT_EQ(TextEditReadStyleData(block, 0, &read, nullptr), end);
    Handle again = AllocHandle(0);
    EXPECT_EQ(TextEditWriteStyleData(again, 0, &read, nullptr), end);
    EXPECT_EQ(std::memcmp(HandleData(again), HandleData(block), end), 0);
    FreeHandle(again);
    FreeHandle(block);
}

TEST_F(TextEngineTest, ADamagedStyleBlockIsRefused) {
    auto record = Styled("abc");
    Handle block = AllocHandle(0);
    const uint32_t end = TextEditWriteStyleData(block, 0, record->styles, nullptr);
    ASSERT_GT(end, 0u);
    StyleRecord read;
    uint8_t* bytes = static_cast<uint8_t*>(HandleData(block));
    // Byte 22 of the record lies past the 20 bytes of counts and handles and the run's two-byte
    // start, so it is the low byte of the style index.
    bytes[10 + 22] = 7;   // run 0 names entry 7 of a table of one
    EXPECT_EQ(TextEditReadStyleData(block, 0, &read, nullptr), 0u);
    // The index is put right first, so the next refusal can come only from the size field.
    bytes[10 + 22] = 0;
    bytes[0] = 200;       // a record size larger than the block
    EXPECT_EQ(TextEditReadStyleData(block, 0, &read, nullptr), 0u);
    // Five bytes are fewer than the ten of sizes and version, so the reader must refuse before it
    // reads them all.
    ResizeHandle(block, 5);
    EXPECT_EQ(TextEditReadStyleData(block, 0, &read, nullptr), 0u);
    FreeHandle(block);
}

TEST_F(TextEngineTest, PlainRecordsChangeTheirOneStyle) {
    auto record = Plain("abc");
    TextStyleSpec spec{};
    spec.style = kFaceBold;
    spec.flags = kStyleFace;
    EXPECT_TRUE(TextEditSetPlainStyle(record.get(), spec));
    // The result tells whether anything changed, so setting the same bold a second time returns
    // false.
    EXPECT_FALSE(TextEditSetPlainStyle(record.get(), spec));
    spec.flags = kStyleFace | kStyleToggleFace;
    EXPECT_TRUE(TextEditSetPlainStyle(record.get(), spec));
    EXPECT_EQ(record->face, 0);
    spec.flags = kStyleLineHeight;
    spec.lineHeight = 30;
    EXPECT_TRUE(TextEditSetPlainStyle(record.get(), spec));
    EXPECT_EQ(record->lineHeight, 30);
    // Setting a line height by hand also moves the ascent, which becomes equal to the font size.
    EXPECT_EQ(record->ascent, record->size);
    spec.flags = kStyleSize;
    spec.size = -4;
    // A negative size is refused and reported as no change.
    EXPECT_FALSE(TextEditSetPlainStyle(record.get(), spec));
}

TEST_F(TextEngineTest, CopiesOfStylesAndRecordsAreIndependent) {
    auto record = Styled("abcd");
    TextEditSetSelection(1, 2, record.get(), false);
    TextEditSetStyle(record.get(), kStyleFace, Faced(kFaceBold), false);
    // The duplicate belongs to the caller, and the RecordPtr releases it. The bare style clone
    // further down has no such owner and is disposed by hand.
    texttest::RecordPtr copy(TextEditDuplicate(record.get()));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(texttest::TextOf(copy.get()), "abcd");
    // A count of -1 means the lines have not been worked out, so the copy does not take over the
    // original's line breaks.
    EXPECT_EQ(copy->lineCount, -1);
    EXPECT_EQ(copy->styles->runs.size(), record->styles->runs.size());
    // The two records must not share one style record, or restyling one would change the other.
    EXPECT_NE(copy->styles, record->styles);
    StyleRecord* clone = TextEditCloneStyle(record->styles);
    EXPECT_EQ(StyleRecordBytes(clone), StyleRecordBytes(record->styles));
    TextEditDisposeStyle(clone);
}

}  // namespace

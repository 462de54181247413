// The paint text tool on a canvas: the editor opened at the click with the
// click on its first baseline, a second click committing the first text
// into picture and mask, the baseline kept through a size change, the box
// by alignment, the modified mark of keys, and undo; picture import of BMP
// and PCX files with an all-opaque mask.
#include "parts/paint_text.h"

#include <cstring>
#include <string>

#include "paint_fixture.h"
#include "objects/component_filters.h"
#include "parts/picture_import.h"
#include "script/script_value.h"
#include "stackdb/contracts/record_object.h"
#include "support/shared_testdata.h"
#include "text/style_runs.h"

namespace {

using paint_test::Pixels;

class PaintTextTest : public paint_test::PaintFixture {
protected:
    void SetUp() override {
        // The base class goes first, since the canvas and view used in the next two calls belong
        // to it.
        paint_test::PaintFixture::SetUp();
        Send<intptr_t(int16_t)>(canvas_, kSelSetColorMode, int16_t(0));
        Tool(kToolText);
    }
    // Null while no text is being edited, so a test checks it after a click or a tool change. Type
    // and Ascent below follow it without a check and need an open editor.
    PaintTextView* Text() { return static_cast<PaintTextView*>(static_cast<BitmapObject*>(canvas_)->textObject); }
    void Click(int h, int v) {
        Down(h, v);
        Up(h, v);
    }
    void Type(const std::string& keys) {
        // Sends one key message a byte, straight to the editor and not through the part's view.
        for (char c : keys) Send<KeyMethod>(Text(), kSelKeyPressed, uint8_t(c), uint16_t(0), uint8_t(0));
    }
    int16_t Ascent() { return Text()->text.record->ascent; }
    bool Modified() {
        BitmapData* record = BitmapRecordOf(canvas_);
        // A part without a record counts as unmodified, so a false answer alone proves little; the
        // arrow key test therefore also checks for a true one.
        return record != nullptr && RecordGetModified(record);
    }
    void ClearModified() {
        if (BitmapData* record = BitmapRecordOf(canvas_)) RecordSetModified(record, false);
    }
};

TEST_F(PaintTextTest, AClickOpensTheEditorWithTheClickOnItsFirstBaseline) {
    Click(10, 30);
    ASSERT_NE(Text(), nullptr);
    EXPECT_GT(Ascent(), 0);
    EXPECT_EQ(Text()->startPos.h, 10);
    // startPos is the top left corner of the text, so its row is the click's row less the ascent:
    // the click marks the baseline and not the top.
    EXPECT_EQ(Text()->startPos.v + Ascent(), 30);
    EXPECT_EQ(Text()->owner, canvas_);
    // Nothing is in the pixels while the text floats.
    Type("Hi");
    EXPECT_TRUE(BlackIn(Picture(), kArea).empty());
}

TEST_F(PaintTextTest, ASecondClickCommitsTheFirstTextIntoPictureAndMask) {
    Click(5, 20);
    Type("Hi");
    // Kept just to compare addresses. The second click ends this editor, so the pointer must not
    // be followed afterwards.
    PaintTextView* first = Text();
    Click(5, 38);
    ASSERT_NE(Text(), nullptr);
    EXPECT_NE(Text(), first);
    const Pixels drawn = BlackIn(Picture(), kArea);
    ASSERT_FALSE(drawn.empty());
    for (auto [h, v] : drawn) {
        EXPECT_GE(h, 5);
        // The baseline is at row 20, so only descenders may lie below it, and those stay within
        // one ascent. Ascent() reads the new editor here, as the first is gone.
        EXPECT_LT(v, 20 + Ascent());
    }
    // The text is opaque where it was drawn.
    EXPECT_EQ(BlackIn(Mask(), kArea), drawn);
}

TEST_F(PaintTextTest, AChangeOfSizeKeepsTheFirstBaseline) {
    Click(10, 40);
    Type("Ab");
    const int16_t before = Ascent();
    // Only the size is filled in, and kStyleSize names it as the attribute that changes.
    TextStyleSpec spec{};
    spec.size = 24;
    Send<ChangedTextAttributesMethod>(Text(), kSelChangedTextAttributes, kStyleSize, &spec);
    EXPECT_GT(Ascent(), before);
    // The larger ascent has to be balanced by moving the top up by the same amount, so the sum
    // stays at the clicked row 40. The change to size 9 checks the opposite direction.
    EXPECT_EQ(Text()->startPos.v + Ascent(), 40);
    spec.size = 9;
    Send<ChangedTextAttributesMethod>(Text(), kSelChangedTextAttributes, kStyleSize, &spec);
    EXPECT_EQ(Text()->startPos.v + Ascent(), 40);
}

TEST_F(PaintTextTest, TheBoxGrowsFromTheAnchorByAlignment) {
    struct Case {
        int16_t justification;
        PortRect box;
    };
    // The anchor is at v = 30, h = 100. Left and full run from 100 to the fixed edge 1800, right
    // from -1800 to 100, and centre takes 900 to either side: 100 - 900 = -800 and 100 + 900 =
    // 1000. Top is the anchor's row in each case.
    const Case cases[] = {
        {kJustLeft, PortRect{30, 100, 1800, 1800}},
        {kJustCenter, PortRect{30, -800, 1800, 1000}},
        {kJustRight, PortRect{30, -1800, 1800, 100}},
        {kJustFull, PortRect{30, 100, 1800, 1800}},
    };
    for (const Case& c : cases) {
        const PortRect box = PaintTextBox(PortPoint{30, 100}, c.justification);
        EXPECT_TRUE(EqualPortRects(box, c.box)) << c.justification;
    }
    Click(10, 30);
    const PortRect& r = Text()->text.view.rectangle;
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.top, Text()->startPos.v);
}

TEST_F(PaintTextTest, ArrowKeysDoNotMarkThePartModifiedWithoutTextArrows) {
    Click(10, 30);
    Type("x");
    // Typing x has set the mark, so it is cleared to see the effect of the arrow key alone. The y
    // at the end shows that an ordinary key sets it again.
    ClearModified();
    Send<KeyMethod>(Text(), kSelSpecialKey, uint8_t(28), uint16_t(0), uint8_t(0x25));
    EXPECT_FALSE(Modified());
    Send<KeyMethod>(Text(), kSelKeyPressed, uint8_t('y'), uint16_t(0), uint8_t(0));
    EXPECT_TRUE(Modified());
}

TEST_F(PaintTextTest, ChangingTheToolCommitsTheText) {
    Click(5, 20);
    Type("Hi");
    Send<UpdateMethod>(view_of_, kSelUpdate, static_cast<ObjectHandle>(nullptr), kSelSetPaintTool, intptr_t(kToolPencil));
    // The editor is gone as soon as the tool changes, and its text has moved into the pixels.
    EXPECT_EQ(Text(), nullptr);
    EXPECT_FALSE(BlackIn(Picture(), kArea).empty());
}

TEST_F(PaintTextTest, UndoAndRedoOfTypedTextAreBitIdentical) {
    const std::vector<ColorValue> before = Snapshot();
    Click(5, 20);
    Type("Hi");
    ASSERT_TRUE(IsUndoTarget(view_of_));
    UndoRedo();   // commits the text, then takes it away again
    EXPECT_EQ(Text(), nullptr);
    EXPECT_EQ(Snapshot(), before);
    UndoRedo();
    // The picture with the text can first be taken here, after a redo: the undo above committed
    // the text and removed it in one call. The second round then compares against this state.
    const std::vector<ColorValue> typed = Snapshot();
    EXPECT_NE(typed, before);
    UndoRedo();
    EXPECT_EQ(Snapshot(), before);
    UndoRedo();
    EXPECT_EQ(Snapshot(), typed);
}

// ---- Picture import -------------------------------------------------------------------

struct ImportCase {
    const char* file;
    int width, height;
};

TEST_F(PaintTextTest, ImportingABmpOrPcxFileGivesAPictureWhoseMaskIsAllBlack) {
    // A width of 33 is one more than a multiple of 32, so a row does not end on a byte or word
    // boundary. Counting 33 * 17 = 561 black mask pixels would show up a lost last column.
    const ImportCase cases[] = {
        {"bmp1-strokes-33x17.bmp", 33, 17},
        {"pcx8-strokes-33x17.pcx", 33, 17},
        {"bmp8-gradient-64x64.bmp", 64, 64},
    };
    for (const ImportCase& c : cases) {
        SCOPED_TRACE(c.file);
        const auto path = testdata::Folder("pictures") / c.file;
        // A missing file skips the whole test and not just this case, because the macro returns
        // from the function.
        if (!std::filesystem::exists(path)) GTEST_SKIP() << "no shared test data: " << path;
        EXPECT_EQ(Line("import paint from file \"" + path.string() + "\""), "");
        // An empty result means that the filter reported no error; the import line itself
        // returning nothing is not enough.
        EXPECT_EQ(Line("put the result"), "");
        PixelBufferObject* mask = Mask();
        ASSERT_NE(mask, nullptr);
        const PortRect picture{0, 0, int16_t(c.height), int16_t(c.width)};
        EXPECT_EQ(BlackIn(mask, picture).size(), size_t(c.width * c.height));
        // Two pixels beyond the picture's corner the mask must be clear: it covers the picture's
        // size and not the entire canvas.
        EXPECT_FALSE(IsBlack(mask, c.width + 2, c.height + 2));
        // Black pixels are demanded just of the file whose fourth character is not 8, the bmp1
        // one. The other two may import without any pure black.
        EXPECT_FALSE(BlackIn(Picture(), picture).empty() && c.file[3] != '8');
    }
}

TEST_F(PaintTextTest, AFileThatIsNoPictureLeavesTheFiltersErrorInTheResult) {
    const auto path = testdata::Folder("pictures") / "bmp-refuse-signature.bmp";
    if (!std::filesystem::exists(path)) GTEST_SKIP() << "no shared test data: " << path;
    const std::vector<ColorValue> before = Snapshot();
    // The filter's error text is the result, which the message box shows
    // as its message (44), not a script error of its own.
    EXPECT_EQ(Line("import paint from file \"" + path.string() + "\""), "error 44");
    // A refused file must not have touched the canvas, not even by clearing it first.
    EXPECT_EQ(Snapshot(), before);
}

TEST_F(PaintTextTest, TheImportCommandOfTheViewIsAvailableAndItsValueKeepsOnlyTheStoredForm) {
    EXPECT_EQ(Send<CommandMethod>(view_of_, kSelCmdImport, kCommandQuery, 0u, nullptr), 1);
    PixelBufferObject* picture = NewPixelImage();
    const PortRect r{0, 0, 4, 6};
    SetRectangle(&picture->buffer, &r, 0);
    ScriptValue content{};
    ASSERT_TRUE(ImportPictureAsBitmap(picture, &content));
    // The bitmap travels as a handle in the additional data of a text value, hence the cast.
    // IsBitmapValue has to confirm it before the data is read as a BitmapValue.
    auto value = reinterpret_cast<Handle>(content.payload.text.additionalData);
    ASSERT_TRUE(IsBitmapValue(value));
    const auto* v = static_cast<const BitmapValue*>(HandleData(value));
    EXPECT_EQ(v->picture, nullptr);
    EXPECT_EQ(v->mask, nullptr);
    EXPECT_NE(v->stored, nullptr);
    FreeValue(&content);
}

}  // namespace

namespace {

// The hooks are plain function pointers and cannot carry a test's state, so the count and the
// chosen path live in globals.
int g_reports = 0;
void CountReport() { ++g_reports; }
std::string g_chosen;
int32_t ChooseTestFile(ClassRecord*, const FilterRegistries*, uint8_t, unsigned char* fileName, int32_t) {
    // The name is a length byte followed by the characters, without a closing zero. The path must
    // therefore be at most 255 bytes long.
    fileName[0] = uint8_t(g_chosen.size());
    std::memcpy(fileName + 1, g_chosen.data(), g_chosen.size());
    return 0;
}
// Swallows the filter's message, so that the test does not wait at a box for somebody to dismiss
// it.
void ShowNothing(const unsigned char*) {}
const FilterDialogs kTestDialogs = {&ChooseTestFile, &ShowNothing};

TEST_F(PaintTextTest, TheViewsImportCommandAsksForAFileAndShowsTheErrorWhenItFails) {
    const auto good = testdata::Folder("pictures") / "bmp1-strokes-33x17.bmp";
    const auto bad = testdata::Folder("pictures") / "bmp-refuse-signature.bmp";
    if (!std::filesystem::exists(good) || !std::filesystem::exists(bad)) GTEST_SKIP() << "no shared test data";
    // The previous dialogs are kept and put back at the end, since the replacement applies beyond
    // this test's own objects.
    const FilterDialogs* before = SetFilterDialogs(&kTestDialogs);
    SetImportErrorReport(&CountReport);
    g_reports = 0;
    const std::vector<ColorValue> blank = Snapshot();
    g_chosen = bad.string();
    Send<CommandMethod>(view_of_, kSelCmdImport, kCommandPerform, 0u, nullptr);
    EXPECT_EQ(g_reports, 1);
    EXPECT_EQ(Snapshot(), blank);
    g_chosen = good.string();
    Send<CommandMethod>(view_of_, kSelCmdImport, kCommandPerform, 0u, nullptr);
    // Still 1: the successful import must not report anything, and the count is deliberately not
    // reset in between.
    EXPECT_EQ(g_reports, 1);
    const std::vector<ColorValue> imported = Snapshot();
    EXPECT_NE(imported, blank);
    // The import is one paint undo.
    ASSERT_TRUE(IsUndoTarget(view_of_));
    UndoRedo();
    EXPECT_EQ(Snapshot(), blank);
    UndoRedo();
    EXPECT_EQ(Snapshot(), imported);
    SetImportErrorReport(nullptr);
    SetFilterDialogs(before);
}

}  // namespace

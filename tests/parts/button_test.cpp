// Buttons on a real stack: the stored parts of ButI and ButA in known bytes,
// round trips, older versions and damaged parts; every script property of a
// button with its errors; the per-card hilite of background buttons; the
// contents, popup lines and selected line; the family rule.
#include "parts/button.h"

#include <cstring>

#include "parts_fixture.h"

namespace {

// Checks buttons at two levels. Some tests fill or read the stored records directly and compare
// bytes. Others run one script line at a time through Line, which gives back what the line put, an
// empty string for a plain success, or "error N". The fixture puts one card button named "Go" on
// the stack before each test, so it is button 1 in the script lines and button_ in direct sends.
// State builds up within a test, so the order of its lines matters.
class ButtonTest : public parts_test::PartsFixture {
protected:
    // The base fixture must come first, since NewPart needs what it sets up. A failed ASSERT here
    // keeps the test body from running, so the tests may use button_ without checking it.
    void SetUp() override {
        parts_test::PartsFixture::SetUp();
        ASSERT_NE(ButtonClass, nullptr);
        // The first argument chooses the layer: false makes a card button, true a background
        // button. The rectangle is top, left, bottom, right, so this one is 22 high and 100 wide.
        button_ = NewPart(false, ButtonClass, PortRect{10, 10, 32, 110}, "Go");
        ASSERT_NE(button_, nullptr);
    }
    // The test that calls this releases the record it gets. The records from NewInfo and NewData
    // are not released by the tests.
    ObjectHandle Info(ObjectHandle part) {
        return reinterpret_cast<ObjectHandle>(Send<intptr_t(uint8_t)>(part, kSelGetInfoObject, uint8_t(1)));
    }
    ObjectHandle NewInfo() { return NewHeld(ButtonInfoClass); }
    ObjectHandle NewData() { return NewHeld(ButtonDataClass); }
    // Where the button's own part starts in a record that has no contents.
    size_t PartStart(ObjectHandle info) {
        // Counts back from the end of the record, so it holds only while contents is null. With
        // contents, the result would be too large by their padded length.
        return parts_test::RecordBytes(info).size() - kButtonInfoPart;
    }
    ObjectHandle button_ = nullptr;
};

// Takes ints so that numbers and character literals can stand in one list without narrowing
// errors; each is cut to its low byte.
std::vector<uint8_t> Bytes(std::initializer_list<int> list) {
    std::vector<uint8_t> out;
    for (int b : list) out.push_back(uint8_t(b));
    return out;
}

// ---- Stored parts -----------------------------------------------------------

TEST_F(ButtonTest, ANewButtonHasItsDefaults) {
    EXPECT_EQ(Line("put the style of button 1"), "gray");
    EXPECT_EQ(Line("put the autohilite of button 1"), "true");
    EXPECT_EQ(Line("put the showname of button 1"), "true");
    EXPECT_EQ(Line("put the hilite of button 1"), "false");
    EXPECT_EQ(Line("put the family of button 1"), "0");
    EXPECT_EQ(Line("put the icon of button 1"), "0");
    EXPECT_EQ(Line("put the titlewidth of button 1"), "0");
    EXPECT_EQ(Line("put the textalign of button 1"), "center");
    ObjectHandle info = Info(button_);
    ASSERT_NE(info, nullptr);
    // The stored line counts from 0, so -1 rather than 0 stands for no selection.
    EXPECT_EQ(static_cast<ButtonInfo*>(info)->selectedLine, -1);
    Release(info);
}

TEST_F(ButtonTest, TheStoredPartInKnownBytes) {
    ObjectHandle info = NewInfo();
    auto* b = static_cast<ButtonInfo*>(info);
    b->hilite = 1;
    b->autoHilite = 0;
    b->showName = 1;
    b->iconId = 0x01020304;
    b->family = 7;
    b->titleWidth = 40;
    b->selectedLine = 2;
    // Measured before the contents are attached, because PartStart counts back from the end of the
    // record.
    const size_t start = PartStart(info);
    b->contents = AllocHandle(5);
    std::memcpy(HandleData(b->contents), "ab\rcd", 5);
    const std::vector<uint8_t> bytes = parts_test::RecordBytes(info);
    // Five bytes of contents take eight.
    ASSERT_EQ(bytes.size(), start + 20 + 8);
    const std::vector<uint8_t> part(bytes.begin() + long(start), bytes.end());
    // Numbers are little-endian. Bytes 0 to 2 are hilite, autoHilite and showName, byte 3 is the
    // version, 2. The icon is at 4, the family at 8, the contents length at 12, the title width at
    // 16 and the selected line at 18. The contents start at 20. The length holds the true 5, not
    // the padded 8, so a reader can drop the three zeros.
    EXPECT_EQ(part, Bytes({1, 0, 1, 2, 4, 3, 2, 1, 7, 0, 0, 0, 5, 0, 0, 0, 40, 0, 2, 0, 'a', 'b', '\r', 'c',
                           'd', 0, 0, 0}));
    // And back.
    ObjectHandle copy = NewInfo();
    // The count includes the padding after the contents; a reader that stopped after the fifth
    // byte would leave whatever follows out of step.
    EXPECT_EQ(parts_test::ReadBytes(copy, bytes), bytes.size());
    auto* c = static_cast<ButtonInfo*>(copy);
    EXPECT_EQ(c->hilite, 1);
    EXPECT_EQ(c->autoHilite, 0);
    EXPECT_EQ(c->iconId, 0x01020304u);
    EXPECT_EQ(c->family, 7);
    EXPECT_EQ(c->titleWidth, 40);
    EXPECT_EQ(c->selectedLine, 2);
    ASSERT_NE(c->contents, nullptr);
    EXPECT_EQ(std::string(static_cast<const char*>(HandleData(c->contents)), GetHandleSize(c->contents)), "ab\rcd");
    // Writing the copy again catches a field that is read wrongly but not compared above, such as
    // showName.
    EXPECT_EQ(parts_test::RecordBytes(copy), bytes);
}

TEST_F(ButtonTest, WithoutContentsNothingFollowsOffsetTwenty) {
    ObjectHandle info = NewInfo();
    const std::vector<uint8_t> bytes = parts_test::RecordBytes(info);
    const std::vector<uint8_t> part(bytes.end() - 20, bytes.end());
    // The two 0xFF bytes are the selected line -1 as a 16-bit number. The ones at offsets 1 and 2
    // are the defaults of autoHilite and showName, and the 2 after them is the version.
    EXPECT_EQ(part, Bytes({0, 1, 1, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF}));
}

TEST_F(ButtonTest, OlderVersionsRead) {
    ObjectHandle info = NewInfo();
    std::vector<uint8_t> prefix = parts_test::RecordBytes(info);
    // Cuts off the button's own 20 bytes and keeps what comes before them, so that each case can
    // append a part written by hand.
    prefix.resize(prefix.size() - 20);
    struct Case {
        const char* what;
        std::vector<uint8_t> part;
        uint8_t family;
        int16_t titleWidth;
        int16_t selectedLine;
        const char* contents;   // null: none
        size_t taken;           // bytes of the part read; 0: all
    };
    // The version byte at offset 3 and the length together choose the form. Version 1 has 16 bytes
    // with the contents right after them, so title width and selected line keep their defaults, 0
    // and -1. The short form ends after the icon: in the last case the 3 at offset 8 is not taken
    // as the family, which stays 0. "hi" is padded to four bytes, and those are counted as read.
    const Case cases[] = {
        {"version 1: 16 bytes and the contents", Bytes({1, 1, 0, 1, 9, 0, 0, 0, 3, 0, 0, 0, 2, 0, 0, 0, 'h', 'i', 0, 0}),
         3, 0, -1, "hi", 0},
        {"version 1 without contents", Bytes({0, 1, 1, 1, 9, 0, 0, 0, 5, 0, 0, 0, 0, 0, 0, 0}), 5, 0, -1, nullptr, 0},
        {"version 0: only the first 8 bytes", Bytes({1, 0, 0, 0, 9, 0, 0, 0}), 0, 0, -1, nullptr, 0},
        {"version 7: only the first 8 bytes", Bytes({1, 0, 0, 7, 9, 0, 0, 0, 3, 3, 3, 3}), 0, 0, -1, nullptr, 8},
        {"version 2 with 16 bytes reads as the short form", Bytes({1, 0, 0, 2, 9, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0}),
         0, 0, -1, nullptr, 8},
    };
    for (const Case& c : cases) {
        // A new record for each case, so a field the old form lacks shows its default and not a
        // value from the case before.
        ObjectHandle copy = NewInfo();
        std::vector<uint8_t> bytes = prefix;
        bytes.insert(bytes.end(), c.part.begin(), c.part.end());
        // Where a form ignores the tail, the count stops early: for version 7 it is the prefix
        // plus 8, though 12 bytes were given.
        const size_t expected = c.taken == 0 ? bytes.size() : prefix.size() + c.taken;
        EXPECT_EQ(parts_test::ReadBytes(copy, bytes), expected) << c.what;
        auto* b = static_cast<ButtonInfo*>(copy);
        EXPECT_EQ(b->family, c.family) << c.what;
        EXPECT_EQ(b->titleWidth, c.titleWidth) << c.what;
        EXPECT_EQ(b->selectedLine, c.selectedLine) << c.what;
        // The icon lies within the first 8 bytes, which all the forms share, so each case must
        // read it.
        EXPECT_EQ(b->iconId, 9u) << c.what;
        if (c.contents == nullptr) {
            EXPECT_EQ(b->contents, nullptr) << c.what;
        } else {
            ASSERT_NE(b->contents, nullptr) << c.what;
            EXPECT_EQ(std::string(static_cast<const char*>(HandleData(b->contents)), GetHandleSize(b->contents)),
                      c.contents);
        }
    }
}

TEST_F(ButtonTest, DamagedPartsAreRefused) {
    ObjectHandle info = NewInfo();
    std::vector<uint8_t> prefix = parts_test::RecordBytes(info);
    prefix.resize(prefix.size() - 20);
    struct Case {
        const char* what;
        std::vector<uint8_t> part;
    };
    // The lengths fall between the valid forms: version 2 may have 16 bytes (short form) or 20,
    // but not 17 or 19. The other cases claim more contents than follow. The length 0xFFFFFFFF
    // also guards the arithmetic: rounded up to a multiple of four in 32 bits it would wrap to 0
    // and seem to fit.
    const Case cases[] = {
        {"nothing at all", {}},
        {"7 bytes", Bytes({1, 1, 1, 2, 0, 0, 0})},
        {"version 2 with 17 bytes", Bytes({1, 1, 1, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0})},
        {"version 2 with 19 bytes", Bytes({1, 1, 1, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0})},
        {"version 1 with 9 bytes", Bytes({1, 1, 1, 1, 0, 0, 0, 0, 0})},
        {"version 1 with 15 bytes", Bytes({1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0})},
        {"contents beyond the record", Bytes({1, 1, 1, 2, 0, 0, 0, 0, 0, 0, 0, 0, 9, 0, 0, 0, 0, 0, 0, 0, 'a'})},
        {"a huge contents length", Bytes({1, 1, 1, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0})},
        {"version 1 contents beyond the record", Bytes({1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 4, 0, 0, 0, 'a'})},
    };
    for (const Case& c : cases) {
        ObjectHandle copy = NewInfo();
        auto* b = static_cast<ButtonInfo*>(copy);
        // A value that is neither the default 0 nor in the damaged bytes, so both a reset and a
        // partial read would show.
        b->family = 42;
        std::vector<uint8_t> bytes = prefix;
        bytes.insert(bytes.end(), c.part.begin(), c.part.end());
        EXPECT_EQ(parts_test::ReadBytes(copy, bytes), kRecordFailed) << c.what;
        // Nothing of the damaged part was taken.
        EXPECT_EQ(b->family, 42) << c.what;
        EXPECT_EQ(b->contents, nullptr) << c.what;
    }
}

TEST_F(ButtonTest, TheHiliteRecordStoresNothingUnlessHilited) {
    ObjectHandle data = NewData();
    EXPECT_TRUE(parts_test::RecordBytes(data).empty());
    EXPECT_EQ(Send<intptr_t()>(data, kSelGetHilite), 0);
    // The setter answers whether the hilite changed: 1 the first time, 0 when the same value is
    // set again.
    EXPECT_EQ(Send<intptr_t(uint8_t)>(data, kSelSetHilite, uint8_t(1)), 1);
    EXPECT_EQ(Send<intptr_t(uint8_t)>(data, kSelSetHilite, uint8_t(1)), 0);   // unchanged
    const std::vector<uint8_t> bytes = parts_test::RecordBytes(data);
    // Four bytes of tag, then the hilite and three zeros that fill it up to 8.
    EXPECT_EQ(bytes, Bytes({'B', 'u', 't', 'A', 1, 0, 0, 0}));
    // Read back: 8 bytes, and nothing at all.
    ObjectHandle copy = NewData();
    EXPECT_EQ(parts_test::ReadBytes(copy, bytes), 8u);
    EXPECT_EQ(Send<intptr_t()>(copy, kSelGetHilite), 1);
    // The copy is still hilited from the read above, so this shows that an empty record clears the
    // hilite and does not just leave it alone. It has to, because an unhilited record is written
    // as no bytes.
    EXPECT_EQ(parts_test::ReadBytes(copy, {}), 0u);
    EXPECT_EQ(Send<intptr_t()>(copy, kSelGetHilite), 0);
    // Too short to hold the hilite: damaged.
    for (size_t n = 1; n < 5; ++n) {
        std::vector<uint8_t> shortPart(bytes.begin(), bytes.begin() + long(n));
        EXPECT_EQ(parts_test::ReadBytes(copy, shortPart), kRecordFailed) << n;
    }
}

TEST_F(ButtonTest, AButtonSurvivesTheStackFile) {
    ASSERT_EQ(Line("set the style of button 1 to popup"), "");
    ASSERT_EQ(Line("set the family of button 1 to 3"), "");
    ASSERT_EQ(Line("set the titlewidth of button 1 to 30"), "");
    ASSERT_EQ(Line("put \"one\" & return & \"two\" into button 1"), "");
    ASSERT_EQ(Line("select line 2 of button 1"), "");
    // From here on the checks use script lines and not button_, which was set before the stack was
    // reopened.
    Reopen();
    EXPECT_EQ(Line("put the style of button 1"), "popup");
    EXPECT_EQ(Line("put the family of button 1"), "3");
    EXPECT_EQ(Line("put the titlewidth of button 1"), "30");
    EXPECT_EQ(Line("put button 1"), "one\rtwo");
    EXPECT_EQ(Line("put the selectedtext of button 1"), "two");
}

// ---- Script properties ------------------------------------------------------

TEST_F(ButtonTest, EveryPropertyBySetAndGet) {
    struct Case {
        const char* line;
        const char* expected;
    };
    // The rows run in order on one button, and many read what an earlier row set. The family keeps
    // only the low byte: 260 - 256 = 4. A negative title width becomes 0. A failed set must leave
    // the old value, so the icon is still 1004 after error 124. Error 144 answers a set of
    // iconname, sharedtext or shareddata.
    const Case cases[] = {
        {"set the autohilite of button 1 to false", ""},
        {"put the autohilite of button 1", "false"},
        {"set the autohilite of button 1 to 7", "error 63"},
        {"set the showname of button 1 to false", ""},
        {"put the showname of button 1", "false"},
        {"set the hilite of button 1 to true", ""},
        {"put the hilite of button 1", "true"},
        {"put the highlight of button 1", "true"},
        {"set the hilight of button 1 to false", ""},
        {"put the highlite of button 1", "false"},
        {"set the family of button 1 to 260", ""},
        {"put the family of button 1", "4"},
        {"set the family of button 1 to \"x\"", "error 50"},
        {"set the titlewidth of button 1 to -5", ""},
        {"put the titlewidth of button 1", "0"},
        {"set the titlewidth of button 1 to 25", ""},
        {"put the titlewidth of button 1", "25"},
        {"set the icon of button 1 to 1004", ""},
        {"put the icon of button 1", "1004"},
        {"set the icon of button 1 to \"no such icon here\"", "error 124"},
        {"put the icon of button 1", "1004"},
        {"set the icon of button 1 to 0", ""},
        {"put the iconname of button 1", ""},
        {"set the iconname of button 1 to \"x\"", "error 144"},
        {"put the sharedtext of button 1", "true"},
        {"set the sharedtext of button 1 to false", "error 144"},
        {"set the shareddata of button 1 to false", "error 144"},
        {"set the textalign of button 1 to aligned", ""},
        {"put the textalign of button 1", "center"},
        {"set the textalign of button 1 to right", ""},
        {"put the textalign of button 1", "right"},
        {"put the name of btn 1", "card button \"Go\""},
    };
    // EXPECT lets the later rows run after a failure, so one wrong set can also fail the rows that
    // read it; look at the first one reported.
    for (const Case& c : cases) EXPECT_EQ(Line(c.line), c.expected) << c.line;
}

TEST_F(ButtonTest, StyleWordsRoundTrip) {
    struct Case {
        const char* set;
        const char* reads;
    };
    // Several words may set one style, but it reads back as a single spelling: "radio" gives
    // "radioButton", "grey" gives "gray" and "graydefault" gives "default". Letter case can change
    // as well, as in "roundRect".
    const Case cases[] = {
        {"transparent", "transparent"}, {"opaque", "opaque"},         {"rectangle", "rectangle"},
        {"roundrect", "roundRect"},     {"shadow", "shadow"},         {"checkbox", "checkBox"},
        {"radiobutton", "radioButton"}, {"radio", "radioButton"},     {"gray", "gray"},
        {"grey", "gray"},               {"raised", "raised"},         {"graydefault", "default"},
        {"default", "default"},         {"checkbox3d", "checkBox3D"}, {"radio3d", "radio3D"},
        {"popup", "popup"},             {"standard", "standard"},     {"oval", "oval"},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(Line(std::string("set the style of button 1 to ") + c.set), "") << c.set;
        EXPECT_EQ(Line("put the style of button 1"), c.reads) << c.set;
    }
    EXPECT_EQ(Line("set the style of button 1 to wobbly"), "error 114");
}

TEST_F(ButtonTest, AnIconByName) {
    // The program's system icons have names; a stack without icons finds none.
    const std::string byName = Line("set the icon of button 1 to \"no such icon\"");
    EXPECT_EQ(byName, "error 124");
    EXPECT_EQ(Line("put the iconname of button 1"), "");
}

// ---- Per-card hilite --------------------------------------------------------

TEST_F(ButtonTest, SharedHiliteOffCopiesTheHiliteToTheCurrentCardOnly) {
    ObjectHandle shared = NewPart(true, ButtonClass, PortRect{40, 10, 62, 110}, "B");
    ASSERT_NE(shared, nullptr);
    // The first card stays the current one, so a line without "of card 2" speaks of card 1.
    Card* second = NewCard();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(Line("put the sharedhilite of bkgnd button 1"), "true");
    ASSERT_EQ(Line("set the hilite of bkgnd button 1 to true"), "");
    // The hilite is true and shared at this point. Turning sharing off must carry that true over
    // to card 1, or the button would change its look on the card in view.
    ASSERT_EQ(Line("set the sharedhilite of bkgnd button 1 to false"), "");
    EXPECT_EQ(Line("put the sharedhilite of bkgnd button 1"), "false");
    EXPECT_EQ(Line("put the hilite of bkgnd button 1"), "true");
    // The other card keeps its own: none, so false.
    EXPECT_EQ(Line("put the hilite of bkgnd button 1 of card 2"), "false");
    // Opposite values on the two cards prove that neither write reaches the other card.
    ASSERT_EQ(Line("set the hilite of bkgnd button 1 of card 2 to true"), "");
    ASSERT_EQ(Line("set the hilite of bkgnd button 1 to false"), "");
    EXPECT_EQ(Line("put the hilite of bkgnd button 1 of card 2"), "true");
    EXPECT_EQ(Line("put the hilite of bkgnd button 1"), "false");
    // Sharing again takes this card's.
    ASSERT_EQ(Line("set the sharedhilite of bkgnd button 1 to true"), "");
    EXPECT_EQ(Line("put the hilite of bkgnd button 1 of card 2"), "false");
    // A card button has no sharedhilite of its own: the word goes on.
    EXPECT_NE(Line("put the sharedhilite of button 1"), "true");
}

// ---- Contents and lines -----------------------------------------------------

TEST_F(ButtonTest, ContentsLinesAndTheSelectedLine) {
    ASSERT_EQ(Line("put \"red\" & return & \"green\" & return & \"blue\" into button 1"), "");
    EXPECT_EQ(Line("put line 2 of button 1"), "green");
    ASSERT_EQ(Line("put \"GREEN\" into line 2 of button 1"), "");
    EXPECT_EQ(Line("put button 1"), "red\rGREEN\rblue");
    EXPECT_EQ(Line("put the selectedtext of button 1"), "");   // 134: nothing selected
    ASSERT_EQ(Line("select line 2 of button 1"), "");
    EXPECT_EQ(Send<intptr_t()>(button_, kSelGetSelectedLine), 1);
    EXPECT_EQ(Line("put the selectedtext of button 1"), "GREEN");
    // Index 2 is the third line, "blue". The answer is a handle of its own that the caller must
    // free; an index past the last line, such as 3, gives 0.
    Handle third = reinterpret_cast<Handle>(Send<ButtonLineDataMethod>(button_, kSelGetLineData, int16_t(2)));
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(std::string(static_cast<const char*>(HandleData(third)), GetHandleSize(third)), "blue");
    FreeHandle(third);
    EXPECT_EQ(Send<ButtonLineDataMethod>(button_, kSelGetLineData, int16_t(3)), 0);
    ASSERT_EQ(Line("delete line 1 of button 1"), "");
    EXPECT_EQ(Line("put button 1"), "GREEN\rblue");
    // A selected line beyond the contents selects nothing.
    ASSERT_EQ(Line("select line 9 of button 1"), "");
    EXPECT_EQ(Line("put the selectedtext of button 1"), "");
    EXPECT_EQ(Send<ButtonFlagSetMethod>(button_, kSelSetSelectedLine, uint8_t(0)), 1);
    // Negative numbers do not stay as given: -7 reads back as -1, the value for no selection.
    Send<ButtonWordSetMethod>(button_, kSelSetSelectedLine, int16_t(-7));
    EXPECT_EQ(Send<intptr_t()>(button_, kSelGetSelectedLine), -1);
}

// ---- Family -----------------------------------------------------------------

TEST_F(ButtonTest, TheFamilyRuleLeavesOnlyTheClickedOne) {
    ObjectHandle second = NewPart(false, ButtonClass, PortRect{40, 10, 62, 110}, "Two");
    ObjectHandle third = NewPart(false, ButtonClass, PortRect{70, 10, 92, 110}, "Three");
    ASSERT_NE(third, nullptr);
    // Buttons are numbered in the order they were made here: "Go" is 1, "Two" is 2 and "Three" is
    // 3.
    for (int i = 1; i <= 2; ++i) ASSERT_EQ(Line("set the family of button " + std::to_string(i) + " to 2"), "");
    ASSERT_EQ(Line("set the family of button 3 to 5"), "");
    // All three start hilited, so a button that is wrongly switched off or wrongly left on shows
    // in the checks below.
    for (int i = 1; i <= 3; ++i) ASSERT_EQ(Line("set the hilite of button " + std::to_string(i) + " to true"), "");
    // Sent to button 2 with its own family. Button 1 shares family 2 and goes off, the receiver is
    // passed over, and button 3 in family 5 is left as it is.
    Send<ButtonFamilyMethod>(second, kSelUpdateFamilyHilite, uint8_t(2));
    EXPECT_EQ(Line("put the hilite of button 1"), "false");
    EXPECT_EQ(Line("put the hilite of button 2"), "true");   // not touched
    EXPECT_EQ(Line("put the hilite of button 3"), "true");   // another family
}

}  // namespace

namespace {

// the selectedbutton reads the real buttons of this card or its background;
// the answer names the button by its number.
TEST_F(ButtonTest, TheSelectedButtonOfAFamily) {
    ASSERT_NE(NewPart(false, ButtonClass, PortRect{40, 10, 62, 110}, "Two"), nullptr);
    ASSERT_NE(NewPart(true, ButtonClass, PortRect{70, 10, 92, 110}, "Back"), nullptr);
    // The rows run in order and build on each other. A family without buttons is error 219, while
    // a family with buttons but none hilited gives an empty answer. 259 finds family 3 because 259
    // - 256 = 3. Card and background families are apart even under the same number. Leaving out
    // the word "family" gives error 218, and a family that is not a number gives error 50.
    const struct {
        const char* line;
        const char* expected;
    } kLines[] = {
        {"put the selectedbutton of family 3", "error 219"},   // no button of that family
        {"set the family of button 1 to 3", ""},
        {"set the family of button 2 to 3", ""},
        {"put the selectedbutton of family 3", ""},   // none hilited
        {"set the hilite of button 2 to true", ""},
        {"put the selectedbutton of family 3", "card button 2"},
        {"put the selectedbutton of card family 259", "card button 2"},   // the low byte
        {"set the hilite of button 1 to true", ""},
        {"put the selectedbutton of family 3", "card button 1"},   // the first in order
        {"put the selectedbutton of bkgnd family 3", "error 219"},   // card buttons are not the background's
        {"set the family of bkgnd button 1 to 3", ""},
        {"put the selectedbutton of bkgnd family 3", ""},
        {"set the hilite of bkgnd button 1 to true", ""},
        {"put the selectedbutton of bkgnd family 3", "bkgnd button 1"},
        {"put the selectedbutton of bkgnd 3", "error 218"},
        {"put the selectedbutton of family \"x\"", "error 50"},
    };
    for (const auto& row : kLines) EXPECT_EQ(Line(row.line), row.expected) << row.line;
}

}  // namespace

// Password digests, the check value, header scrambling and the two password
// dialogs played through the dialog double.
#include <gtest/gtest.h>

#include "stackdb/keva_constants.h"
#include "stackdb/password_dialogs.h"
#include "stackdb/passwords.h"
#include "stackdb/dialog_double.h"
#include "stackdb/keva_test_support.h"

using namespace keva_test;

namespace {

// Holds the digest, check value and scrambling functions to fixed numbers, then plays the two
// password dialogs with scripted answers and compares the digests they hand back. The parts build
// on each other: the check value is the digest of a digest's own bytes, and a digest is the key
// that scrambles a header. The dialog tests read what was shown from the double, while two tests
// without a double set the import table themselves. With fold false and lower-case text, the
// helper gives the value that folding a mixed-case password must reach.
uint32_t Digest(const std::string& text, bool fold) { return PasswordDigest(P(text).data(), fold); }

// One step multiplies the state by 16807 and takes the rest modulo 2^31 - 1, so from seed 1 the
// second number is 16807 squared, 282475249.
TEST(Passwords, GeneratorIsTheMinimalStandard) {
    PasswordGenerator g(1);
    EXPECT_EQ(g.Next(), 16807u);
    EXPECT_EQ(g.Next(), 282475249u);
    EXPECT_EQ(g.Next(), 1622650073u);
    // Every 32-bit seed is allowed, the modulus and above included.
    PasswordGenerator m(0x7FFFFFFF);
    // The modulus as seed is zero modulo itself, so the step gives zero.
    EXPECT_EQ(m.Next(), 0u);
    PasswordGenerator high(0xFFFFFFFF);
    // The product needs 64 bits. The largest seed is twice the modulus plus 1, so it acts like
    // seed 1 and gives 16807.
    EXPECT_EQ(high.Next(), uint32_t(16807ull * 0xFFFFFFFFull % 0x7FFFFFFFull));
}

TEST(Passwords, KnownDigests) {
    // Worked through the algorithm independently: seed n + c1, one step per
    // bit from bit 7 down, the state added for each set bit.
    struct Case {
        std::string text;
        uint32_t folded;
        uint32_t plain;
    };
    // Equal numbers in the folded column show which texts are one password: "abc" and "ABC" share
    // 0x68d99cec, while unfolded "ABC" gives 0x929e0e27. The empty text gives zero, the same as no
    // password.
    const Case cases[] = {
        {"", 0, 0},
        {"a", 0xbc008f28, 0xbc008f28},
        {"A", 0xbc008f28, 0xbe47c5d2},
        {"abc", 0x68d99cec, 0x68d99cec},
        {"ABC", 0x68d99cec, 0x929e0e27},
        {"e", 0x88878215, 0x88878215},
        {"\x8e", 0x88878215, 0x9cd92eb8},   // code 142 folds to e
        {"\xe5", 0xbe47c5d2, 0xc5a8c703},   // code 229 folds to upper-case A, not a
        {"\xff", 0x6660bdd0, 0x6660bdd0},   // no folding above 244
        {"secret", 0x4e0ce0f7, 0x4e0ce0f7},
        {"Lumbra", 0xbec6582f, 0x3fcb447a},
        {"The Password 12", 0x96fa3cd1, 0x4479b23f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Digest(c.text, true), c.folded);
        EXPECT_EQ(Digest(c.text, false), c.plain);
    }
}

// The mapping is not plain lower-casing and must be applied once: 229 becomes 65, an upper-case A,
// which a second pass would turn into 97. The characters next to the letters, '@' and '[', stay as
// they are.
TEST(Passwords, FoldingTable) {
    struct Case {
        unsigned char from;
        unsigned char to;
    };
    const Case cases[] = {
        {'A', 'a'}, {'Z', 'z'}, {'a', 'a'}, {'@', '@'}, {'[', '['}, {127, 127},
        {128, 138}, {129, 140}, {130, 99},  {133, 133}, {134, 121}, {142, 101}, {154, 154}, {159, 121},
        {160, 160}, {203, 97},  {204, 97},  {205, 111}, {216, 121}, {217, 121}, {228, 228},
        {229, 65},  {230, 69},  {231, 231}, {240, 240}, {244, 117}, {245, 245}, {255, 255},
    };
    for (const Case& c : cases) EXPECT_EQ(FoldPasswordCharacter(c.from), c.to) << int(c.from);
}

// The digest goes in as a counted string of four bytes, lowest byte first, without folding.
// Folding would change the result: byte 0xd9 is 217, which the table turns into 121.
TEST(Passwords, CheckValueIsTheDigestOfTheDigestsBytes) {
    EXPECT_EQ(PasswordCheckValue(0x4e0ce0f7), 0xd4b15c0du);   // "secret"
    EXPECT_EQ(PasswordCheckValue(0x68d99cec), 0x4bc339d1u);   // "abc"
    const unsigned char bytes[5] = {4, 0xec, 0x9c, 0xd9, 0x68};
    EXPECT_EQ(PasswordCheckValue(0x68d99cec), PasswordDigest(bytes, false));
}

TEST(Passwords, ScramblingKnownBytesAndRoundTrip) {
    // On a zeroed record the bytes that appear depend on the key alone, here the digest of "abc".
    // The array ends at byte 168, where the last expected bytes end too.
    uint8_t record[168] = {};
    ScrambleHeaderTail(record + kScrambleStart, 0x68d99cec);
    const uint8_t first16[16] = {0xe3, 0xe1, 0x0e, 0x43, 0x50, 0xa6, 0xd4, 0xba,
                                 0xab, 0xf6, 0xdd, 0x41, 0x2b, 0x9b, 0xbe, 0xd3};
    const uint8_t last8[8] = {0x1c, 0xc4, 0x67, 0xae, 0xc2, 0xbb, 0xf4, 0xd7};
    EXPECT_EQ(std::vector<uint8_t>(record + 80, record + 96), std::vector<uint8_t>(first16, first16 + 16));
    EXPECT_EQ(std::vector<uint8_t>(record + 160, record + 168), std::vector<uint8_t>(last8, last8 + 8));
    for (int i = 0; i < 80; ++i) ASSERT_EQ(record[i], 0) << i;   // nothing before the tail

    // The pattern is longer than the scrambled range, so bytes after it are checked as well as
    // those before it.
    std::vector<uint8_t> header = Pattern(200);
    std::vector<uint8_t> original = header;
    ScrambleHeaderTail(header.data() + kScrambleStart, 0x12345678);
    EXPECT_NE(header, original);
    for (size_t i = 0; i < header.size(); ++i) {
        if (i < kScrambleStart || i >= kScrambleEnd) {
            ASSERT_EQ(header[i], original[i]) << i;
        }
    }
    ScrambleHeaderTail(header.data() + kScrambleStart, 0x12345678);
    EXPECT_EQ(header, original);
}

class PasswordDialogs : public ::testing::Test {
protected:
    DialogDouble dialogs;
};

TEST_F(PasswordDialogs, AskingShowsThePromptAndAnswersTheFoldedDigest) {
    dialogs.Script({Type("SeCret")});
    // A starting value that is not the expected digest shows that the call wrote its result.
    uint32_t digest = 1;
    EXPECT_TRUE(AskPassword(kStrPromptUserPassword, &digest));
    EXPECT_EQ(digest, Digest("secret", false));
    ASSERT_EQ(dialogs.runs.size(), 1u);
    const DialogRun& run = dialogs.runs[0];
    EXPECT_EQ(run.templateId, kDialogPassword);
    EXPECT_EQ(run.owner, dialogs.ownerWindow);
    EXPECT_EQ(run.module, KevaModule());
    EXPECT_EQ(run.texts.at(kItemPrompt), "Please type the current user password:");
    EXPECT_EQ(run.limits.at(kItemPassword), 32);
}

// Typing nothing is an answer with digest zero, which a caller can tell from a cancel by the
// result. AskPassword does not judge the password, so no message box appears in any row.
TEST_F(PasswordDialogs, AskingAnswers) {
    struct Case {
        const char* name;
        ScriptedAnswer answer;
        bool answered;
        uint32_t digest;
    };
    const Case cases[] = {
        {"typed", Type("abc"), true, 0x68d99cec},
        {"nothing typed", Type(""), true, 0},
        {"cancelled", Press(kDialogItemCancel), false, 0},
        {"closed from the system menu", Press(0), false, 0},
        {"cut at 32 characters", Type(std::string(40, 'x')), true, Digest(std::string(32, 'x'), true)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs.Script({c.answer});
        uint32_t digest = 0;
        EXPECT_EQ(AskPassword(kStrPromptAuthorPassword, &digest), c.answered);
        if (c.answered) {
            EXPECT_EQ(digest, c.digest);
        }
        EXPECT_EQ(dialogs.runs.back().texts.at(kItemPrompt), "Please type current author's password:");
    }
    EXPECT_TRUE(dialogs.boxes.empty());
}

TEST_F(PasswordDialogs, NewPasswordMustBeTypedTwice) {
    // Differing only in case counts as the same; a real difference shows the
    // message owned by the dialog and asks again.
    dialogs.Script({TypeTwo("one", "two"), TypeTwo("Same", "sAME")});
    uint32_t digest = 0;
    EXPECT_TRUE(AskNewPassword(kStrPromptNewUserPassword, &digest));
    EXPECT_EQ(digest, Digest("same", false));
    ASSERT_EQ(dialogs.runs.size(), 1u);
    const DialogRun& run = dialogs.runs[0];
    EXPECT_EQ(run.templateId, kDialogChangePassword);
    EXPECT_EQ(run.texts.at(kItemPrompt), "Type new user password:");
    EXPECT_EQ(run.texts.at(kItemConfirmLabel), "Confirm new password:");
    EXPECT_EQ(run.limits.at(kItemPassword), 32);
    EXPECT_EQ(run.limits.at(kItemConfirm), 32);
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    const MessageBoxShown& box = dialogs.boxes[0];
    EXPECT_EQ(box.text, "Password invalid, please try again.");
    EXPECT_NE(box.owner, dialogs.ownerWindow);          // the dialog's own window
    EXPECT_EQ(box.globalOwner, box.owner);              // swapped in for the message
    EXPECT_EQ(dialogs.ownerWindow, reinterpret_cast<KevaWindow>(0x1000));   // and restored
    EXPECT_FALSE(box.hadCaption);
    EXPECT_EQ(box.style, 0);
}

TEST_F(PasswordDialogs, NewPasswordAnswers) {
    struct Case {
        const char* name;
        ScriptedAnswer answer;
        bool answered;
        uint32_t digest;
    };
    // None wins over the fields: "typed" and "ignored" do not match, yet the answer is accepted
    // with digest zero. Two empty fields do match and give the same zero.
    const Case cases[] = {
        {"None clears", {"typed", "ignored", kItemNone}, true, 0},
        {"cancelled", Press(kDialogItemCancel), false, 0},
        {"closed", Press(0), false, 0},
        {"both empty", Type(""), true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs.Script({c.answer});
        uint32_t digest = 7;
        EXPECT_EQ(AskNewPassword(kStrPromptNewAuthorPassword, &digest), c.answered);
        if (c.answered) {
            EXPECT_EQ(digest, c.digest);
        }
    }
}

TEST_F(PasswordDialogs, WrongPasswordMessage) {
    SayPasswordWrong();
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text, "Password invalid, please try again.");
    EXPECT_EQ(dialogs.boxes[0].owner, dialogs.ownerWindow);
    EXPECT_FALSE(dialogs.boxes[0].hadCaption);
}

// The import table takes a plain function pointer, which cannot carry a capture, so the alerts are
// gathered in a variable outside the test.
std::vector<std::string> alerts;
void RecordAlert(const unsigned char* text) { alerts.push_back(S(text)); }

TEST(PasswordAlert, PasswordsNotTransferred) {
    KevaImportTable table{};
    table.scriptAlert = &RecordAlert;
    _GTN_SETKEVAIMPORTS(&table);
    AlertPasswordsNotTransferred();
    _GTN_SETKEVAIMPORTS(nullptr);
    AlertPasswordsNotTransferred();   // no alert service: nothing shown
    EXPECT_EQ(alerts, (std::vector<std::string>{
                          "Passwords cannot be transferred between stack types.  Please retype password(s)."}));
}

// Without the program's imports no dialog can run, so both questions answer false and leave the
// caller's value at 5.
TEST(PasswordDialogsWithoutProgram, CountAsCancelled) {
    _GTN_SETKEVAIMPORTS(nullptr);
    uint32_t digest = 5;
    EXPECT_FALSE(AskPassword(kStrPromptUserPassword, &digest));
    EXPECT_FALSE(AskNewPassword(kStrPromptNewUserPassword, &digest));
    SayPasswordWrong();   // shows nothing and does not crash
    EXPECT_EQ(digest, 5u);
}

TEST(PasswordDialogTemplates, ControlsAndSizes) {
    const DialogTemplate* password = FindKevaDialogTemplate(1000);
    ASSERT_NE(password, nullptr);
    EXPECT_STREQ(password->caption, "Password");
    EXPECT_EQ(password->width, 144);
    EXPECT_EQ(password->height, 44);
    EXPECT_EQ(password->itemCount, 4);
    const DialogTemplate* change = FindKevaDialogTemplate(1001);
    ASSERT_NE(change, nullptr);
    EXPECT_STREQ(change->caption, "Change Password");
    EXPECT_EQ(change->height, 77);
    // The buttons are gathered in template order, so the comparison below fixes their order as
    // well as their texts.
    std::vector<std::string> buttons;
    for (uint16_t i = 0; i < change->itemCount; ++i) {
        const DialogItemTemplate& item = change->items[i];
        if (item.kind == DialogItemKind::Button || item.kind == DialogItemKind::DefaultButton) {
            buttons.push_back(item.text);
        }
    }
    EXPECT_EQ(buttons, (std::vector<std::string>{"&OK", "&Cancel", "&None"}));
    EXPECT_EQ(FindKevaDialogTemplate(999), nullptr);
}

}  // namespace

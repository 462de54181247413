// The driver's password slots, played with the dialog double: right, wrong
// and cancelled passwords, setting and clearing, and a stack protected by a
// user password written, scrambled and opened again.
#include <gtest/gtest.h>

#include "stackdb/dialog_double.h"
#include "stackdb/format/blocks.h"
#include "stackdb/format/header.h"
#include "stackdb/format/password_slots.h"
#include "stackdb/keva.h"
#include "stackdb/keva_constants.h"
#include "stackdb/keva_test_support.h"
#include "stackdb/passwords.h"
#include "stackdb/stack_format.h"

using namespace keva_test;

namespace {

// Sets, checks and clears the two password slots of a stack header, first on a record in memory
// and then through a stack file that is closed and opened again. The dialog double gets its
// answers in advance and records the dialogs and message boxes shown, so a result can be checked
// together with how often the user was asked. The fixture gives a test its own header and double.
// The file test depends on its order: the opens rely on the password written first, and the last
// open on its having been cleared. Digest folds case, so expected values may be spelled in either
// case.
uint32_t Digest(const std::string& text) { return PasswordDigest(P(text).data(), true); }

class PasswordSlots : public ::testing::Test {
protected:
    void SetUp() override {
        header_ = _GTN_NEWBLOCKRECORD(kBlockTypeStackHeader, kHeaderRecordSize, 0);
        // The flag is cleared here so that a dirty header later in a test can only come from what
        // the test did.
        _GTN_SETBLOCKDIRTY(header_, false);
    }
    void TearDown() override { _GTN_FREEBLOCKRECORD(header_); }
    DialogDouble dialogs_;
    BlockRecord* header_ = nullptr;
};

TEST_F(PasswordSlots, CheckingAStackWithoutThePasswordAsksNothing) {
    EXPECT_TRUE(DriverCheckPassword(header_, kPasswordUser));
    EXPECT_TRUE(DriverCheckPassword(header_, kPasswordAuthor));
    EXPECT_TRUE(dialogs_.runs.empty());
}

TEST_F(PasswordSlots, CheckingAsksUntilRightOrCancelled) {
    // The two slots hold different passwords, so an answer that fits the other slot still counts
    // as wrong: "user" typed for the author gives a message and a second dialog.
    SetRecordU32(header_, kHeaderAuthorPassword, Digest("author"));
    SetRecordU32(header_, kHeaderUserPassword, Digest("user"));
    struct Case {
        const char* name;
        uint16_t which;
        std::vector<ScriptedAnswer> answers;
        bool result;
        // Counts a cancelled dialog too, while wrongMessages does not: "x" and then Cancel make
        // two dialogs and one message.
        size_t dialogs;
        size_t wrongMessages;
        const char* prompt;
    };
    const Case cases[] = {
        {"right at once", kPasswordAuthor, {Type("AUTHOR")}, true, 1, 0, "Please type current author's password:"},
        {"wrong, then right", kPasswordAuthor, {Type("user"), Type("author")}, true, 2, 1,
         "Please type current author's password:"},
        {"nothing typed counts as wrong", kPasswordUser, {Type(""), Type("User")}, true, 2, 1,
         "Please type the current user password:"},
        {"cancelled", kPasswordUser, {Type("x"), Press(kDialogItemCancel)}, false, 2, 1,
         "Please type the current user password:"},
        {"any other which is the author", 7, {Type("author")}, true, 1, 0, "Please type current author's password:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The double keeps collecting from one row to the next, so both lists are emptied to make
        // the counts belong to this row.
        dialogs_.runs.clear();
        dialogs_.boxes.clear();
        dialogs_.Script(c.answers);
        EXPECT_EQ(DriverCheckPassword(header_, c.which), c.result);
        EXPECT_EQ(dialogs_.runs.size(), c.dialogs);
        EXPECT_EQ(dialogs_.boxes.size(), c.wrongMessages);
        EXPECT_EQ(dialogs_.runs.at(0).texts.at(kItemPrompt), c.prompt);
        EXPECT_EQ(dialogs_.AnswersLeft(), 0u);
    }
    EXPECT_FALSE(_GTN_ISBLOCKDIRTY(header_));
}

// A given text is used without a dialog; a null text asks the user. The result is true even when
// the slot keeps its value, and false when the user cancels.
TEST_F(PasswordSlots, SettingFromATextOrTheDialog) {
    // A counted string begins with its length byte, so a single zero byte is the empty text that
    // clears a slot.
    const unsigned char empty[1] = {0};
    EXPECT_TRUE(DriverSetPassword(header_, kPasswordAuthor, P("Secret").data()));
    EXPECT_EQ(RecordU32(header_, kHeaderAuthorPassword), Digest("secret"));
    EXPECT_TRUE(_GTN_ISBLOCKDIRTY(header_));
    _GTN_SETBLOCKDIRTY(header_, false);
    EXPECT_TRUE(DriverSetPassword(header_, kPasswordAuthor, P("SECRET").data()));   // the same digest
    EXPECT_FALSE(_GTN_ISBLOCKDIRTY(header_));
    EXPECT_TRUE(DriverSetPassword(header_, kPasswordAuthor, empty));                 // cleared
    EXPECT_EQ(RecordU32(header_, kHeaderAuthorPassword), 0u);
    EXPECT_TRUE(_GTN_ISBLOCKDIRTY(header_));
    EXPECT_TRUE(dialogs_.runs.empty());

    dialogs_.Script({TypeTwo("new", "NEW")});
    EXPECT_TRUE(DriverSetPassword(header_, kPasswordUser, nullptr));
    EXPECT_EQ(RecordU32(header_, kHeaderUserPassword), Digest("new"));
    EXPECT_EQ(dialogs_.runs.back().templateId, kDialogChangePassword);
    EXPECT_EQ(dialogs_.runs.back().texts.at(kItemPrompt), "Type new user password:");

    dialogs_.Script({Press(kDialogItemCancel)});
    EXPECT_FALSE(DriverSetPassword(header_, kPasswordUser, nullptr));
    EXPECT_EQ(RecordU32(header_, kHeaderUserPassword), Digest("new"));   // unchanged

    // None is an answer, not a cancel: the call succeeds and the slot holds zero, the value for no
    // password.
    dialogs_.Script({Press(kItemNone)});
    EXPECT_TRUE(DriverSetPassword(header_, kPasswordAuthor, nullptr));
    EXPECT_EQ(dialogs_.runs.back().texts.at(kItemPrompt), "Type new author's password:");
    EXPECT_EQ(RecordU32(header_, kHeaderAuthorPassword), 0u);
}

// In the file the check value stands in place of the user digest, and zero there means no
// password. A digest whose check value is zero would read back as no password, so it is not
// storable; digest zero is, because it already means that.
TEST(PasswordSlotsStorable, UserDigests) {
    EXPECT_TRUE(UserDigestIsStorable(0));
    for (const char* text : {"a", "secret", "Lumbra", "The Password 12"}) {
        uint32_t digest = PasswordDigest(P(text).data(), true);
        EXPECT_EQ(UserDigestIsStorable(digest), PasswordCheckValue(digest) != 0) << text;
        EXPECT_TRUE(UserDigestIsStorable(digest)) << text;
    }
}

// The type, version, format numbers and the two block readers are filled in; the braces leave the
// other members zero. That is as much as creating the file and reading its header need here.
StackFormatDriver BuiltinLike() {
    StackFormatDriver d{};
    d.typeId = kBuiltinFormatTypeId;
    d.version = kBuiltinFormatVersion;
    d.formatNumber1 = kFormatNumber1;
    d.formatNumber2 = kFormatNumber2;
    d.DriverReadBlock = DriverReadBlock;
    d.DriverLoadBlock = DriverLoadBlock;
    return d;
}

TEST(UserPasswordStack, WrittenScrambledAndOpenedAgain) {
    TempFolder folder;
    StackFormatDriver driver = BuiltinLike();
    Counted path = P(folder / "locked.sta");
    BlockRecord* header = CreateStackFile(&driver, path.data());
    ASSERT_NE(header, nullptr);
    _GTN_INITSTACKRECORD(header, 0);
    SetRecordU32(header, kHeaderCardCount, 7);
    SetRecordU32(header, kHeaderHighestObjectId, 0x1234);
    ASSERT_TRUE(DriverSetPassword(header, kPasswordUser, P("Open Sesame").data()));
    ASSERT_TRUE(WriteStackHeader(header));
    // The handle is read from the record, so the file is closed before the record is freed.
    _GTN_FILECLOSE(header->fileHandle);
    _GTN_FREESTACKRECORD(header);

    // On disk: the check value in place of the digest, the tail scrambled.
    std::vector<uint8_t> file = ReadFile(folder / "locked.sta");
    // Lower-case text without folding must give the same digest as the mixed-case text set above.
    uint32_t digest = PasswordDigest(P("open sesame").data(), false);
    EXPECT_EQ(GetLE32(&file[72]), PasswordCheckValue(digest));
    EXPECT_NE(GetLE32(&file[100]), 7u);

    struct Case {
        const char* name;
        std::vector<ScriptedAnswer> answers;
        bool opens;
        size_t wrongMessages;
    };
    // Opening treats empty input differently from DriverCheckPassword: three answers in the second
    // row give one message, since typing nothing asks again without one.
    const Case cases[] = {
        {"right password", {Type("OPEN SESAME")}, true, 0},
        {"wrong, nothing, then right", {Type("open"), Type(""), Type("open sesame")}, true, 1},
        {"cancelled", {Type("nope"), Press(kDialogItemCancel)}, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DialogDouble dialogs;
        dialogs.Script(c.answers);
        ClearError();
        int16_t fh = _GTN_FILEOPEN(path.data(), kOpenReadWrite);
        ASSERT_NE(fh, -1);
        BlockRecord* opened = ReadStackHeader(&driver, fh);
        EXPECT_EQ(opened != nullptr, c.opens);
        EXPECT_EQ(dialogs.boxes.size(), c.wrongMessages);
        if (opened != nullptr) {
            EXPECT_EQ(RecordU32(opened, kHeaderCardCount), 7u);
            EXPECT_EQ(RecordU32(opened, kHeaderHighestObjectId), 0x1234u);
            EXPECT_EQ(RecordU32(opened, kHeaderUserPassword), digest);   // the digest while open
            _GTN_FREESTACKRECORD(opened);
        } else {
            EXPECT_EQ(GetUtilityError(), kErrPasswordCancelled);
            unsigned char text[256];
            EXPECT_FALSE(GetUtilityErrorText(text));   // no text: the program shows nothing
        }
        _GTN_FILECLOSE(fh);
    }

    // Cleared, the header is written plain and opens without a dialog.
    DialogDouble dialogs;
    // The file is still protected at this point, so one right answer is needed before the password
    // can be cleared.
    dialogs.Script({Type("open sesame")});
    int16_t fh = _GTN_FILEOPEN(path.data(), kOpenReadWrite);
    BlockRecord* opened = ReadStackHeader(&driver, fh);
    ASSERT_NE(opened, nullptr);
    const unsigned char empty[1] = {0};
    ASSERT_TRUE(DriverSetPassword(opened, kPasswordUser, empty));
    ASSERT_TRUE(WriteStackHeader(opened));
    _GTN_FREESTACKRECORD(opened);
    _GTN_FILECLOSE(fh);
    file = ReadFile(folder / "locked.sta");
    EXPECT_EQ(GetLE32(&file[72]), 0u);
    EXPECT_EQ(GetLE32(&file[100]), 7u);
    fh = _GTN_FILEOPEN(path.data(), kOpenReadWrite);
    // This double has already recorded the dialog of the first open, so the check compares with
    // the count before the second.
    size_t before = dialogs.runs.size();
    opened = ReadStackHeader(&driver, fh);
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(dialogs.runs.size(), before);
    _GTN_FREESTACKRECORD(opened);
    _GTN_FILECLOSE(fh);
}

}  // namespace

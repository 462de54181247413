// The object store on real stack files: ids, names and part bytes survive a
// save, close and reopen; placeholders keep what they cannot read.
#include <algorithm>
#include <list>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "object_store_support.h"
#include "stackdb/file_faults.h"
#include "stackdb/format/save.h"
#include "stackdb/save_groups.h"

namespace store_test {
namespace {

// The ids in creation order, so that a test can compare them after reopening the stack.
struct Built {
    std::vector<uint32_t> cardIds;
};

// A stack with one background, three cards (one with a requested id) and a
// field with text on the first card.
Built BuildStack(ObjectHandle stack) {
    // Nothing is saved here: a test that needs the stack in its file saves it itself. The handles
    // made on the way are released, so only the stack's own stays with the caller.
    Built b;
    auto bgName = P("Main");
    ObjectHandle bg = NewBackground(stack, bgName.data(), -1, 0);
    EXPECT_NE(bg, nullptr);
    EXPECT_EQ(P_(bg)->objectId, 2560u);
    // Zero lets the store choose the id; 10 asks for that very number.
    const uint32_t requested[] = {0, 10, 0};
    const char* names[] = {"one", "two", "three"};
    for (int i = 0; i < 3; ++i) {
        auto n = P(names[i]);
        ObjectHandle card = NewCard(stack, n.data(), -1, bg, requested[i]);
        EXPECT_NE(card, nullptr);
        // The fatal assertions need a function that returns nothing, so this helper records the
        // failure and goes on without the card.
        if (!card) continue;
        b.cardIds.push_back(P_(card)->objectId);
        // The first byte is the card's number, which lets a test tell the cards' contents apart.
        SetBytes(InfoOf(card), {uint8_t(i), 1, 2, 3});
        if (i == 0) {
            auto f = P("field 1");
            ObjectHandle field = CreateComponent(card, g_fieldClass, f.data(), -1, false, 0);
            EXPECT_NE(field, nullptr);
            if (field) {
                // Ids of a card's own parts start at 1 on the card and do not come from the
                // counter that numbers cards and backgrounds.
                EXPECT_EQ(P_(field)->objectId, 1u);
                SetBytes(InfoOf(field), {9, 9, 9, 9, 9, 9, 9, 9});
                SetBytes(TextOf(field), {'h', 'e', 'l', 'l', 'o'});
                Release(field);
            }
        }
        Release(card);
    }
    Release(bg);
    return b;
}

// Cards saved one by one inside a save group leave their background's save
// (its card count changes with every new card) to the group's end, which
// writes it with the header: the file the group's end leaves lists every card
// and the background counts them.
TEST_F(StoreTest, AGroupSavesTheBackgroundOfItsCardsWithTheHeader) {
    ObjectHandle stack = Create("group.sta");
    ASSERT_NE(stack, nullptr);
    ObjectHandle bg = NewBackground(stack, nullptr, -1, 0);
    ASSERT_NE(bg, nullptr);
    // Saved once, so that a background waiting for its save later can only be due to the new
    // cards.
    ASSERT_TRUE(_GTN_SAVESTACK(stack, 0, 0));
    BlockRecord* bgRecord = StoreRecordOf(bg);
    ASSERT_NE(bgRecord, nullptr);
    BeginSaveGroup();
    for (int i = 0; i < 5; ++i) {
        ObjectHandle card = NewCard(stack, nullptr, -1, bg, 0);
        ASSERT_NE(card, nullptr);
        BlockRecord* record = StoreRecordOf(card);
        ASSERT_NE(record, nullptr);
        // Saves just this card's record through its owner, which is the path that has to leave the
        // background for later.
        EXPECT_TRUE(record->owner->DriverSave(record));
        Release(card);
    }
    // Five cards are written by now and the background is still waiting; ending the group is what
    // clears it.
    EXPECT_TRUE(RecordNeedsSave(bgRecord));
    EXPECT_TRUE(EndSaveGroup());
    EXPECT_FALSE(RecordNeedsSave(bgRecord));
    // Copies the bytes on disk while the stack is still open. Opening the copy shows what the
    // group's end really wrote, without help from the records held in memory.
    keva_test::WriteFile(Path("copy.sta"), keva_test::ReadFile(Path("group.sta")));
    ObjectHandle copy = Open("copy.sta");
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(_GTN_GETCARDCOUNT(copy), 5u);
    ObjectHandle copyBg = _GTN_GETBKGNDBYNUMBER(copy, 0);
    ASSERT_NE(copyBg, nullptr);
    // In a background's record this field holds the number of its cards, here 5.
    EXPECT_EQ(RecordU32(StoreRecordOf(copyBg), kRecBackgroundLink), 5u);
    Release(copyBg);
    CloseStack(copy);
    Release(bg);
    CloseStack(stack);
}

// Backgrounds and cards draw on one counter that moves in steps of 256: 2560 for the background,
// 2816 for the first card, then 3072. The card that asked for 10 gets it and takes no step.
TEST_F(StoreTest, IdsFollowTheSharedCounter) {
    ObjectHandle stack = Create("ids.sta");
    ASSERT_NE(stack, nullptr);
    Built b = BuildStack(stack);
    // First background 2560, first card 2816; a requested 10 leaves the counter.
    EXPECT_EQ(b.cardIds, (std::vector<uint32_t>{2816, 10, 3072}));
    EXPECT_EQ(RecordU32(StoreRecordOf(stack), kHeaderHighestObjectId), 3072u);
    CloseStack(stack);
}

// Traced row by row: 0 gets 1; 5 is free and granted; 5 again is taken, so the next above the
// highest, 6, is given. The uncounted id is granted as asked and does not raise the highest, so
// the last request gets 7.
TEST_F(StoreTest, ComponentIdsAvoidUsedOnesAndGrantTheUncountedOne) {
    ObjectHandle stack = Create("cc.sta");
    ASSERT_NE(stack, nullptr);
    auto n = P("c");
    ObjectHandle bg = NewBackground(stack, nullptr, -1, 0);
    ObjectHandle card = NewCard(stack, n.data(), -1, bg, 0);
    ASSERT_NE(card, nullptr);
    const struct { uint32_t requested; uint32_t expected; } rows[] = {
        {0, 1}, {5, 5}, {5, 6}, {kUncountedObjectId, kUncountedObjectId}, {0, 7}};
    for (const auto& row : rows) {
        ObjectHandle c = CreateComponent(card, g_fieldClass, nullptr, -1, false, row.requested);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(P_(c)->objectId, row.expected) << row.requested;
        // Only the handle is given up. The part stays on the card and its id stays in use, which
        // the later rows depend on.
        Release(c);
    }
    Release(card);
    Release(bg);
    CloseStack(stack);
}

TEST_F(StoreTest, SavedStackReopensWithSameIdsNamesAndBytes) {
    ObjectHandle stack = Create("round.sta");
    ASSERT_NE(stack, nullptr);
    Built b = BuildStack(stack);
    ASSERT_TRUE(_GTN_SAVESTACK(stack, 0, 0));
    CloseStack(stack);
    // No stack open and no card cached: all that is checked from here on has to come from the
    // file.
    EXPECT_EQ(_GTN_GETOPENSTACKCOUNT(), 0u);
    EXPECT_EQ(_GTN_CACHEGETCOUNT(), 0u);

    stack = Open("round.sta");
    ASSERT_NE(stack, nullptr);
    EXPECT_EQ(_GTN_GETCARDCOUNT(stack), 3u);
    EXPECT_EQ(_GTN_GETBKGNDCOUNT(stack), 1u);
    const char* names[] = {"one", "two", "three"};
    for (int i = 0; i < 3; ++i) {
        ObjectHandle card = _GTN_GETCARDBYNUMBER(stack, i, nullptr);
        ASSERT_NE(card, nullptr);
        EXPECT_EQ(P_(card)->objectId, b.cardIds[size_t(i)]);
        EXPECT_EQ(BytesOf(InfoOf(card)), (std::vector<uint8_t>{uint8_t(i), 1, 2, 3}));
        auto n = P(names[i]);
        ObjectHandle byName = _GTN_GETCARDBYNAME(stack, n.data(), nullptr);
        // Number, name and id all lead to the same object in memory, not to copies. Each lookup
        // gives a reference of its own, so each is released.
        EXPECT_EQ(byName, card);
        Release(byName);
        ObjectHandle byId = _GTN_GETCARDBYID(stack, b.cardIds[size_t(i)], nullptr);
        EXPECT_EQ(byId, card);
        Release(byId);
        Release(card);
    }
    ObjectHandle first = _GTN_GETCARDBYNUMBER(stack, 0, nullptr);
    // Numbers count from 0, so this is the field made on the first card.
    ObjectHandle field = GetCardComponent(first, nullptr, {LookupKind::ByNumber, 0, 0, nullptr}, false);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(ClassOf(field), g_fieldClass);
    EXPECT_EQ(P_(field)->objectId, 1u);
    EXPECT_EQ(BytesOf(InfoOf(field)), std::vector<uint8_t>(8, 9));
    EXPECT_EQ(BytesOf(TextOf(field)), (std::vector<uint8_t>{'h', 'e', 'l', 'l', 'o'}));
    // Part names are matched without regard to case, and the match is the object already loaded.
    auto f = P("FIELD 1");
    ObjectHandle again = GetCardComponent(first, nullptr, {LookupKind::ByName, 0, 0, f.data()}, false);
    EXPECT_EQ(again, field);
    Release(again);
    Release(field);
    Release(first);
    ObjectHandle missing = _GTN_GETCARDBYID(stack, 999, nullptr);
    EXPECT_EQ(missing, nullptr);
    // The helper gives the code back negated when another module set the error, so this also
    // checks that the database reported it.
    EXPECT_EQ(keva_test::KevaError(), kErrEntryNotFound);
    CloseStack(stack);
}

// A saved record reads as not modified: a save clears what it wrote, and
// reading cards back changes nothing.
TEST_F(StoreTest, ASavedRecordIsModifiedOnlyUntilItIsSaved) {
    ObjectHandle stack = Create("modified.sta");
    ASSERT_NE(stack, nullptr);
    BuildStack(stack);
    // Fetches the card afresh for each question and gives it back, so no card is held between the
    // saves.
    auto modified = [stack](uint32_t number) {
        ObjectHandle card = _GTN_GETCARDBYNUMBER(stack, number, nullptr);
        EXPECT_NE(card, nullptr);
        const bool answer = card != nullptr && _GTN_ISCARDMODIFIED(card);
        Release(card);
        return answer;
    };
    ObjectHandle bg = _GTN_GETBKGNDBYNUMBER(stack, 0);
    ASSERT_NE(bg, nullptr);
    // The card is new and has not been saved, so it counts as modified. This shows that the later
    // answers of false are due to the save.
    EXPECT_TRUE(modified(0));
    ASSERT_TRUE(_GTN_SAVESTACK(stack, 0, 0));
    for (uint32_t i = 0; i < 3; ++i) EXPECT_FALSE(modified(i)) << i;
    EXPECT_FALSE(_GTN_ISBKGNDMODIFIED(bg));
    EXPECT_FALSE(_GTN_ISSTACKMODIFIED(stack));
    ObjectHandle second = _GTN_GETCARDBYNUMBER(stack, 1, nullptr);
    ASSERT_NE(second, nullptr);
    SetBytes(InfoOf(second), {7, 7});
    // Saves this card alone. Its mark goes, and the first card, which was clean before, must not
    // gain one.
    ASSERT_TRUE(_GTN_SAVECARD(second, 0, 0));
    EXPECT_FALSE(modified(0));
    EXPECT_FALSE(_GTN_ISCARDMODIFIED(second));
    Release(second);
    Release(bg);
    CloseStack(stack);
    stack = Open("modified.sta");
    ASSERT_NE(stack, nullptr);
    for (uint32_t i = 0; i < 3; ++i) {
        ObjectHandle card = _GTN_GETCARDBYNUMBER(stack, i, nullptr);
        ASSERT_NE(card, nullptr);
        // The contents are read before the question is asked: loading the info bytes must not mark
        // the card.
        EXPECT_EQ(BytesOf(InfoOf(card)).empty(), false);
        EXPECT_FALSE(_GTN_ISCARDMODIFIED(card)) << i;
        Release(card);
    }
    CloseStack(stack);
}

TEST_F(StoreTest, OpeningLeavesTheCurrentFolderAndFindsBareNamesBesideTheStack) {
    // Compared after both opens below, since finding a file by its bare name must not be done by
    // moving the program to another folder.
    const auto before = std::filesystem::current_path();
    ObjectHandle stack = Create("here.sta");
    ASSERT_NE(stack, nullptr);
    BuildStack(stack);
    CloseStack(stack);
    stack = Open("here.sta");
    ASSERT_NE(stack, nullptr);
    EXPECT_EQ(std::filesystem::current_path(), before);
    CloseStack(stack);
    // A bare name is looked for in the folder of the stack opened last.
    auto bare = P("here.sta");
    stack = _GTN_OPENSTACKFILE(BuiltinStackFormat(), g_stackClass, kOpenReadWrite, bare.data());
    ASSERT_NE(stack, nullptr);
    // The stack object gets the full path, although only the bare name was passed.
    EXPECT_EQ(S(static_cast<TestStack*>(stack)->path), Path("here.sta"));
    EXPECT_EQ(std::filesystem::current_path(), before);
    CloseStack(stack);
}

TEST_F(StoreTest, WriteProtectedFileOpensReadOnlyAndSavingLeavesItAlone) {
    ObjectHandle stack = Create("locked.sta");
    ASSERT_NE(stack, nullptr);
    BuildStack(stack);
    CloseStack(stack);
    // Leaves the file without any write permission, so that asking for read and write cannot be
    // granted.
    std::filesystem::permissions(Path("locked.sta"), std::filesystem::perms::owner_read |
                                                         std::filesystem::perms::group_read);
    const std::vector<uint8_t> bytes = keva_test::ReadFile(Path("locked.sta"));
    stack = Open("locked.sta", kOpenReadWrite);
    ASSERT_NE(stack, nullptr);
    // The mode in force is read-only, while the mode asked for is kept beside it, and the stack is
    // marked locked.
    EXPECT_EQ(AsStack(stack)->root.openMode, kOpenReadOnly);
    EXPECT_EQ(AsStack(stack)->root.requestedMode, kOpenReadWrite);
    EXPECT_EQ(AsStack(stack)->locked, 1);
    ObjectHandle card = _GTN_GETCARDBYNUMBER(stack, 0, nullptr);
    ASSERT_NE(card, nullptr);
    // Twelve bytes in place of four: a real change that would alter the file if it were written.
    SetBytes(InfoOf(card), {7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7});
    Release(card);
    // Saving a read-only stack answers true without writing; the comparison of the whole file
    // below proves the second part.
    EXPECT_TRUE(_GTN_SAVESTACK(stack, 0, 0));
    CloseStack(stack);
    EXPECT_EQ(keva_test::ReadFile(Path("locked.sta")), bytes);
}

TEST_F(StoreTest, UnknownComponentClassBecomesPlaceholderAndIsWrittenBackUnchanged) {
    constexpr ClassId kGone = ClassIdOf("Gone");
    ObjectHandle stack = Create("ph.sta");
    ASSERT_NE(stack, nullptr);
    BuildStack(stack);
    ASSERT_TRUE(_GTN_SAVESTACK(stack, 0, 0));
    // Make the field's stored class one that no class is registered under.
    ObjectHandle card = _GTN_GETCARDBYNUMBER(stack, 0, nullptr);
    ObjectRecord* record = StoreRecordOf(card);
    // The class of a part is the key of an entry in three directories: parts, info and text. All
    // three are changed alike, because the part's record and its contents are looked up
    // separately.
    for (BlockRecord* dir : {GetSubObjectDirectory(record, false), _GTN_GETINFODIR(record, false),
                             _GTN_GETTEXTDATADIR(record, false, false, kLoadWhole)}) {
        ASSERT_NE(dir, nullptr);
        SetRecordU32(dir, kEntryFirst + kDirEntryKey, kGone);
        _GTN_SETBLOCKDIRTY(dir, true);
    }
    // The records were edited directly, so the card must be told which directories changed before
    // the next save.
    SetRecordChanged(record, kRecChangedSub | kRecChangedInfoDir | kRecChangedTextDir);
    Release(card);
    ASSERT_TRUE(_GTN_SAVESTACK(stack, 0, 0));
    CloseStack(stack);
    // Kept for its length: writing a placeholder back must not make the file grow.
    const std::vector<uint8_t> before = keva_test::ReadFile(Path("ph.sta"));

    stack = Open("ph.sta");
    ASSERT_NE(stack, nullptr);
    card = _GTN_GETCARDBYNUMBER(stack, 0, nullptr);
    ObjectHandle part = GetCardComponent(card, nullptr, {LookupKind::ByNumber, 0, 0, nullptr}, false);
    ASSERT_NE(part, nullptr);
    // The part gets the placeholder's class, but remembers the class id found in the file. That id
    // is what lets it be written back under its own class.
    EXPECT_EQ(ClassOf(part), g_placeholderClass);
    EXPECT_EQ(static_cast<TestObject*>(part)->realClassId, kGone);
    ObjectHandle info = InfoOf(part);
    EXPECT_EQ(ClassOf(info), g_placeholderInfoClass);
    EXPECT_EQ(static_cast<ByteRecord*>(info)->storedSize, 8u);
    EXPECT_EQ(BytesOf(info), std::vector<uint8_t>(8, 9));
    // Written back even though it is locked: the same bytes under the same class.
    RecordSetModified(info, true);
    EXPECT_TRUE(_GTN_SAVECCPARTS(part, 15, 0x18, 0));
    Release(part);
    Release(card);
    ASSERT_TRUE(_GTN_SAVESTACK(stack, 0, 0));
    CloseStack(stack);
    stack = Open("ph.sta");
    card = _GTN_GETCARDBYNUMBER(stack, 0, nullptr);
    // Looks at the stored directory itself and not at the object made from it, to see the class id
    // as it is in the file.
    BlockRecord* infoDir = _GTN_GETINFODIR(StoreRecordOf(card), false);
    ASSERT_NE(infoDir, nullptr);
    EXPECT_EQ(RecordU32(infoDir, kEntryFirst + kDirEntryKey), kGone);
    DirectoryPosition pos;
    ASSERT_NE(_GTN_DIRFINDREF(infoDir, 0, 1, &pos), nullptr);
    // The lookup answers a block and an index within it; this turns them into the offset of the
    // entry's bytes. Those must still be the eight 9s that the field was given.
    const uint32_t at = _GTN_DIRDATAOFFSET(pos.block, pos.index);
    EXPECT_EQ(std::vector<uint8_t>(RecordBytes(pos.block, at), RecordBytes(pos.block, at) + 8),
              std::vector<uint8_t>(8, 9));
    Release(card);
    CloseStack(stack);
    EXPECT_EQ(keva_test::ReadFile(Path("ph.sta")).size(), before.size());
}

TEST_F(StoreTest, RenameDeleteAndCompact) {
    ObjectHandle stack = Create("Old.sta");
    ASSERT_NE(stack, nullptr);
    BuildStack(stack);
    ASSERT_TRUE(_GTN_SAVESTACK(stack, 0, 0));
    // Neither of the two possible answers, so each call has to write it.
    uint8_t renamed = 9;
    auto same = P("OLD.STA");
    // The new name differs only in case, which counts as the same name: the call succeeds and
    // reports that nothing was renamed.
    EXPECT_TRUE(_GTN_RENAMESTACK(stack, same.data(), &renamed));
    EXPECT_EQ(renamed, 0);
    auto other = P("New.sta");
    EXPECT_TRUE(_GTN_RENAMESTACK(stack, other.data(), &renamed));
    EXPECT_EQ(renamed, 1);
    EXPECT_TRUE(std::filesystem::exists(Path("New.sta")));
    auto newPath = P(Path("New.sta"));
    // The object's own path is set here by the test, so that it agrees with the file's new name.
    Stack_SetPath(static_cast<TestStack*>(stack), newPath.data());
    // Compaction with a safety copy leaves no copy behind and keeps the cards.
    ObjectHandle card = _GTN_GETCARDBYNUMBER(stack, 1, nullptr);
    // Saving 600 bytes and then a single one leaves a hole in the file. Without it there would be
    // nothing for the compaction to remove.
    SetBytes(InfoOf(card), std::vector<uint8_t>(600, 5));
    Release(card);
    ASSERT_TRUE(_GTN_SAVESTACK(stack, 0, 0));
    card = _GTN_GETCARDBYNUMBER(stack, 1, nullptr);
    SetBytes(InfoOf(card), {1});
    Release(card);
    ASSERT_TRUE(_GTN_SAVESTACK(stack, 0, 0));
    EXPECT_GT(_GTN_GETSTACKFREESIZE(stack), 0u);
    EXPECT_TRUE(_GTN_COMPACTSTACK(stack, true));
    EXPECT_EQ(_GTN_GETSTACKFREESIZE(stack), 0u);
    size_t files = 0;
    // Counts the files in the folder; the loop needs no use of the entry itself. A forgotten
    // safety copy would make it two.
    for (auto& entry : std::filesystem::directory_iterator(folder.path())) (void)entry, ++files;
    EXPECT_EQ(files, 1u);
    CloseStack(stack);
    stack = Open("New.sta");
    ASSERT_NE(stack, nullptr);
    card = _GTN_GETCARDBYNUMBER(stack, 1, nullptr);
    ASSERT_NE(card, nullptr);
    // The contents are checked after a reopen, since compaction moves blocks and every reference
    // to them has to follow.
    EXPECT_EQ(BytesOf(InfoOf(card)), std::vector<uint8_t>{1});
    Release(card);
    // Takes the place of closing: the stack is shut and its file removed, so no close follows.
    EXPECT_TRUE(_GTN_DELETESTACK(stack));
    EXPECT_FALSE(std::filesystem::exists(Path("New.sta")));
}

TEST_F(StoreTest, ASaveAfterAFailedSaveWritesAndNeverAnswersSuccessWithoutWriting) {
    ObjectHandle stack = Create("fail.sta");
    ASSERT_NE(stack, nullptr);
    BuildStack(stack);
    ASSERT_TRUE(_GTN_SAVESTACK(stack, 0, 0));
    ObjectHandle card = _GTN_GETCARDBYNUMBER(stack, 0, nullptr);
    SetBytes(InfoOf(card), std::vector<uint8_t>(300, 4));
    Release(card);
    // Two failing saves: both answer false; the mark says it was reported.
    for (int i = 0; i < 2; ++i) {
        // Resets the faults and the write count, so that "first write" means the first one of this
        // round.
        ClearFileFaults();
        FailNthFileWrite(1, 0, true);
        // The second round changes nothing in the stack. It must fail again instead of finding
        // nothing to do and answering success.
        EXPECT_FALSE(_GTN_SAVESTACK(stack, 0, 0));
        EXPECT_TRUE(_GTN_STACKSAVEFAILED(stack));
    }
    ClearFileFaults();
    EXPECT_TRUE(_GTN_SAVESTACK(stack, 0, 0));
    // With the fault gone and still no new change, the save has to reach the file. Success with a
    // count of zero would mean that the failed saves had lost the marks of what remains to be
    // written.
    EXPECT_GT(FileWriteCount(), 0u);
    EXPECT_FALSE(_GTN_STACKSAVEFAILED(stack));
    EXPECT_FALSE(_GTN_ISSTACKMODIFIED(stack));
    CloseStack(stack);
    stack = Open("fail.sta");
    ASSERT_NE(stack, nullptr);
    card = _GTN_GETCARDBYNUMBER(stack, 0, nullptr);
    ASSERT_NE(card, nullptr);
    // The change made before the failures is in the file, complete.
    EXPECT_EQ(BytesOf(InfoOf(card)), std::vector<uint8_t>(300, 4));
    Release(card);
    CloseStack(stack);
}

TEST_F(StoreTest, UnstoredLevelAndDriverOperationTwo) {
    ObjectHandle stack = Create("level.sta");
    ASSERT_NE(stack, nullptr);
    ObjectHandle bg = NewBackground(stack, nullptr, -1, 0);
    ObjectHandle card = NewCard(stack, nullptr, -1, bg, 0);
    ASSERT_NE(card, nullptr);
    // The card is already in the store, so no level above or at it is missing.
    EXPECT_EQ(_GTN_FINDUNSTOREDLEVEL(card), 0u);
    ObjectHandle loose = NewObject(g_fieldClass);
    // The field is tied to the card in memory but was not created through the store, which makes
    // it the one level that is not stored.
    Obj_SetMasterObject(loose, card);
    EXPECT_EQ(_GTN_FINDUNSTOREDLEVEL(loose), 1u);
    Release(loose);
    EXPECT_TRUE(_GTN_CALLFORMATMISC2(stack));
    Release(card);
    Release(bg);
    CloseStack(stack);
}

TEST_F(StoreTest, CreatingOverAnOpenStackDeletesTheOpenOneFirst) {
    ObjectHandle first = Create("twice.sta");
    ASSERT_NE(first, nullptr);
    BuildStack(first);
    ASSERT_TRUE(_GTN_SAVESTACK(first, 0, 0));
    Retain(first);   // held elsewhere: the delete must unbind it, not free it
    // Drops the first stack's cached cards ahead of the delete that the next create brings.
    _GTN_CACHEREMOVESTACKCARDS(first);
    ObjectHandle second = Create("twice.sta");
    ASSERT_NE(second, nullptr);
    // The object is still alive through the extra reference, but has no record any more. It must
    // not be used as an open stack.
    EXPECT_EQ(StoreRecordOf(first), nullptr);
    EXPECT_EQ(_GTN_GETCARDCOUNT(second), 0u);
    EXPECT_EQ(_GTN_GETOPENSTACKCOUNT(), 1u);
    // Only the extra reference is given up. The first stack is no longer open, so it is not
    // closed.
    Release(first);
    CloseStack(second);
    ObjectHandle reopened = Open("twice.sta");
    ASSERT_NE(reopened, nullptr);
    // The first stack had three cards. Finding none after a reopen shows that the file was made
    // anew and not merely hidden behind the new object.
    EXPECT_EQ(_GTN_GETCARDCOUNT(reopened), 0u);
    CloseStack(reopened);
}

TEST_F(StoreTest, MissingOrForeignFilesGiveNoStack) {
    auto missing = P(Path("none.sta"));
    EXPECT_EQ(_GTN_OPENSTACKFILE(BuiltinStackFormat(), g_stackClass, kOpenReadWrite, missing.data()),
              nullptr);
    // A file that exists and is long enough to read from, but whose bytes are a plain counting
    // pattern. The failure must be "not a stack" and not "file not found".
    keva_test::WriteFile(Path("text.sta"), keva_test::Pattern(700));
    EXPECT_EQ(Open("text.sta"), nullptr);
    EXPECT_EQ(keva_test::KevaError(), kErrNotAStack);
    // A failed open must leave no half-open stack in the list.
    EXPECT_EQ(_GTN_GETOPENSTACKCOUNT(), 0u);
}

TEST_F(StoreTest, PerCardBackgroundFieldIsOneObjectPerCardWithItsOwnText) {
    ObjectHandle stack = Create("percard.sta");
    ASSERT_NE(stack, nullptr);
    ObjectHandle bg = NewBackground(stack, nullptr, -1, 0);
    ObjectHandle one = NewCard(stack, nullptr, -1, bg, 0);
    ObjectHandle two = NewCard(stack, nullptr, -1, bg, 0);
    auto name = P("shared");
    // The field is made on the background, but the object returned is the one seen through the
    // first card.
    ObjectHandle onOne = CreateBackgroundComponent(bg, one, g_fieldClass, name.data(), -1, false, 0);
    ASSERT_NE(onOne, nullptr);
    EXPECT_EQ(AsComponent(onOne)->perCard, 1);
    const Lookup first{LookupKind::ByNumber, 0, 0, nullptr};
    ObjectHandle onTwo = GetBackgroundComponent(bg, two, nullptr, first, false);
    // Seen through the second card, the same field is a second object: the ids are equal, the
    // handles are not. Each object holds its own card's text.
    ASSERT_NE(onTwo, nullptr);
    EXPECT_NE(onTwo, onOne);
    EXPECT_EQ(P_(onTwo)->objectId, P_(onOne)->objectId);
    const int32_t count = static_cast<SimpleObjectHeader*>(onOne)->referenceCount;
    ObjectHandle again = GetBackgroundComponent(bg, one, nullptr, first, false);
    EXPECT_EQ(again, onOne);
    // Asking again through the same card gives the object already there, with exactly one more
    // reference.
    EXPECT_EQ(static_cast<SimpleObjectHeader*>(onOne)->referenceCount, count + 1);
    Release(again);
    SetBytes(TextOf(onOne), {'o', 'n', 'e'});
    SetBytes(TextOf(onTwo), {'t', 'w', 'o'});
    const uint32_t ids[] = {P_(one)->objectId, P_(two)->objectId};
    // All handles go before the save, so the two texts must be kept by the store and not by the
    // callers.
    for (ObjectHandle o : {onOne, onTwo, one, two, bg}) Release(o);
    ASSERT_TRUE(_GTN_SAVESTACK(stack, 0, 0));
    CloseStack(stack);

    stack = Open("percard.sta");
    ASSERT_NE(stack, nullptr);
    const char* texts[] = {"one", "two"};
    for (int i = 0; i < 2; ++i) {
        ObjectHandle card = _GTN_GETCARDBYID(stack, ids[i], nullptr);
        ASSERT_NE(card, nullptr);
        // Read from the card and not fetched, so it carries no reference of its own and is not
        // released. It can be used while the card is held.
        ObjectHandle background = static_cast<TestObject*>(card)->background;
        ObjectHandle field = GetBackgroundComponent(background, card, nullptr, first, false);
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(AsComponent(field)->perCard, 1);
        const std::vector<uint8_t>& text = BytesOf(TextOf(field));
        EXPECT_EQ(std::string(text.begin(), text.end()), texts[i]);
        Release(field);
        Release(card);
    }
    CloseStack(stack);
}

TEST_F(StoreTest, CompressionFlagsOpenModesAndRoots) {
    ObjectHandle stack = Create("modes.sta");
    ASSERT_NE(stack, nullptr);
    // The answer tells whether something changed. A new stack already has zeros, so setting zeros
    // gives false, and setting the same values a second time further down does too.
    EXPECT_FALSE(_GTN_SETCOMPRESSIONFLAGS(stack, 0, 0));
    EXPECT_TRUE(_GTN_SETCOMPRESSIONFLAGS(stack, kCompressInfo | kCompressText, 7));
    // Both settings come back in one number, the flags in the low half and the second value above
    // bit 16: 7 adds 0x70000.
    EXPECT_EQ(_GTN_GETCOMPRESSIONFLAGS(stack), uint32_t(kCompressInfo | kCompressText) | 7u << 16);
    EXPECT_FALSE(_GTN_SETCOMPRESSIONFLAGS(stack, kCompressInfo | kCompressText, 7));
    ASSERT_TRUE(_GTN_SAVESTACK(stack, 0, 0));
    // Changing the mode of an open stack also changes its lock mark, in both directions.
    EXPECT_TRUE(_GTN_SETSTACKOPENMODE(stack, kOpenReadOnly));
    EXPECT_EQ(AsStack(stack)->locked, 1);
    EXPECT_TRUE(_GTN_SETSTACKOPENMODE(stack, kOpenReadWrite));
    EXPECT_EQ(AsStack(stack)->locked, 0);
    EXPECT_TRUE(_GTN_SAVESTACK(stack, 0x10, 0));
    CloseStack(stack);
    stack = Open("modes.sta");
    ASSERT_NE(stack, nullptr);
    // The settings are stored with the stack, since this one was read from the file.
    EXPECT_EQ(_GTN_GETCOMPRESSIONFLAGS(stack), uint32_t(kCompressInfo | kCompressText) | 7u << 16);
    CloseStack(stack);

    auto name = P("Menus");
    ObjectHandle root = _GTN_CREATEROOT(g_stackClass, name.data());
    ASSERT_NE(root, nullptr);
    auto other = P("MENUS");
    // Roots are found by name without regard to case. The find adds a reference, so the result is
    // released apart from the root.
    ObjectHandle found = _GTN_FINDROOT(nullptr, other.data());
    EXPECT_EQ(found, root);
    Release(found);
    EXPECT_EQ(_GTN_COUNTOPENROOTS(nullptr), 1u);
    EXPECT_TRUE(_GTN_CLOSEROOT(root));
    // Closing a second time answers false instead of failing. The handle may still be used here
    // because the reference from its creation is held until the last line.
    EXPECT_FALSE(_GTN_CLOSEROOT(root));
    EXPECT_EQ(_GTN_COUNTOPENROOTS(nullptr), 0u);
    Release(root);
}

TEST_F(StoreTest, FailedCompactionIsUndoneFromTheSafetyCopy) {
    ObjectHandle stack = Create("undo.sta");
    ASSERT_NE(stack, nullptr);
    BuildStack(stack);
    ObjectHandle card = _GTN_GETCARDBYNUMBER(stack, 1, nullptr);
    // A large block saved and then replaced by a tiny one leaves free space. The compaction
    // therefore has something to move, and a write that can be made to fail.
    SetBytes(InfoOf(card), std::vector<uint8_t>(900, 6));
    Release(card);
    ASSERT_TRUE(_GTN_SAVESTACK(stack, 0, 0));
    card = _GTN_GETCARDBYNUMBER(stack, 1, nullptr);
    SetBytes(InfoOf(card), {3, 3});
    Release(card);
    ASSERT_TRUE(_GTN_SAVESTACK(stack, 0, 0));
    ASSERT_GT(_GTN_GETSTACKFREESIZE(stack), 0u);
    // The file just before the attempt; afterwards it must match byte for byte.
    const std::vector<uint8_t> good = keva_test::ReadFile(Path("undo.sta"));
    // The writes of the safety copy, counted on a copy of the same file.
    ClearFileFaults();
    auto probe = P(Path("probe.sta"));
    ASSERT_TRUE(_GTN_FILECOPYTO(StoreRecordOf(stack)->fileHandle, probe.data()));
    // How many writes the copy takes depends on the file, so it is measured and not assumed.
    const uint32_t copyWrites = FileWriteCount();
    // Removed so that the count of files at the end sees only what the compaction leaves.
    std::filesystem::remove(Path("probe.sta"));
    ClearFileFaults();
    // If the copy took 3 writes, the 4th would fail. One fewer would break the safety copy itself,
    // and there would be nothing to restore from.
    FailNthFileWrite(copyWrites + 1);   // the compaction's first move fails
    EXPECT_FALSE(_GTN_COMPACTSTACK(stack, true));
    ClearFileFaults();
    // Closed without saving, the file as it was, and no copy left behind.
    EXPECT_EQ(StoreRecordOf(stack), nullptr);
    EXPECT_EQ(keva_test::ReadFile(Path("undo.sta")), good);
    size_t files = 0;
    for (auto& entry : std::filesystem::directory_iterator(folder.path())) (void)entry, ++files;
    EXPECT_EQ(files, 1u);
    CloseStack(stack);
    stack = Open("undo.sta");
    ASSERT_NE(stack, nullptr);
    card = _GTN_GETCARDBYNUMBER(stack, 1, nullptr);
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(BytesOf(InfoOf(card)), (std::vector<uint8_t>{3, 3}));
    Release(card);
    CloseStack(stack);
}

TEST_F(StoreTest, ResettingTheHighestIdNeverHandsOutAnIdWithOrphanedPerCardText) {
    ObjectHandle stack = Create("orphan.sta");
    ASSERT_NE(stack, nullptr);
    ObjectHandle bg = NewBackground(stack, nullptr, -1, 0);
    ObjectHandle one = NewCard(stack, nullptr, -1, bg, 0);
    ObjectHandle two = NewCard(stack, nullptr, -1, bg, 0);
    const Lookup first{LookupKind::ByNumber, 0, 0, nullptr};
    ObjectHandle onOne = CreateBackgroundComponent(bg, one, g_fieldClass, nullptr, -1, false, 0);
    ASSERT_NE(onOne, nullptr);
    const uint32_t oldId = P_(onOne)->objectId;
    ObjectHandle onTwo = GetBackgroundComponent(bg, two, nullptr, first, false);
    ASSERT_NE(onTwo, nullptr);
    // The text belongs to the second card and is saved there, apart from the first card's object
    // of the same field.
    SetBytes(TextOf(onTwo), {'o', 'l', 'd'});
    ASSERT_TRUE(_GTN_SAVECCPARTS(onTwo, 15, 0, 0));
    Release(onTwo);
    // Deleted through the first card only: the second card keeps its text.
    ASSERT_TRUE(_GTN_DELETECC(onOne, false));
    // Lowers the highest used id to what is really in use. Text still lying on a card under the
    // old id has to count as use.
    _GTN_RESETMAXUSEDID(bg);
    ObjectHandle fresh = CreateBackgroundComponent(bg, one, g_fieldClass, nullptr, -1, false, 0);
    ASSERT_NE(fresh, nullptr);
    // If the old id were handed out again, the second card would show its leftover "old" in a
    // field that has just been made. The check on the empty text below looks for exactly that.
    EXPECT_GT(P_(fresh)->objectId, oldId);
    Release(fresh);
    ObjectHandle seen = GetBackgroundComponent(bg, two, nullptr, first, false);
    ASSERT_NE(seen, nullptr);
    EXPECT_TRUE(BytesOf(TextOf(seen)).empty());
    // A card's own parts leave nothing behind: its counter follows its entries.
    ObjectHandle c1 = CreateComponent(one, g_fieldClass, nullptr, -1, false, 0);
    ObjectHandle c2 = CreateComponent(one, g_fieldClass, nullptr, -1, false, 0);
    ASSERT_TRUE(_GTN_DELETECC(c2, false));
    _GTN_RESETMAXUSEDID(one);
    // With the second part gone, the counter drops back to the id of the first one that is left.
    EXPECT_EQ(RecordU32(StoreRecordOf(one), kRecHighestSubId), P_(c1)->objectId);
    for (ObjectHandle o : {c1, seen, one, two, bg}) Release(o);
    CloseStack(stack);
}

// A stack of `count` cards with info bytes of the given size, saved and
// reopened with an empty cache.
class CacheTest : public StoreTest {
public:
    // The fixture's own function is protected; this makes it reachable for the free function
    // below.
    ObjectHandle CreateStack(const std::string& name) { return Create(name); }
};

// Card number i is filled with the value i + 1, so a test can tell from any byte which card it
// holds, and no card is filled with zeros. The stack itself is not closed, only its cards leave
// the cache.
ObjectHandle StackOfCards(CacheTest* t, uint32_t count, uint32_t infoSize) {
    ObjectHandle stack = t->CreateStack("cache.sta");
    if (!stack) return nullptr;
    ObjectHandle bg = NewBackground(stack, nullptr, -1, 0);
    for (uint32_t i = 0; i < count; ++i) {
        ObjectHandle card = NewCard(stack, nullptr, -1, bg, 0);
        SetBytes(InfoOf(card), std::vector<uint8_t>(infoSize, uint8_t(i + 1)));
        Release(card);
    }
    Release(bg);
    EXPECT_TRUE(_GTN_SAVESTACK(stack, 0, 0));
    // Empties the cache, so the first fetch of each card reads it from the file.
    EXPECT_TRUE(_GTN_CACHEFLUSH(true));
    return stack;
}

TEST_F(CacheTest, EvictsTheLeastRecentlyUsedCardWithinTheBudgetAndReloadsOnDemand) {
    ObjectHandle stack = StackOfCards(this, 6, 64);
    ASSERT_NE(stack, nullptr);
    ASSERT_EQ(_GTN_CACHEGETCOUNT(), 0u);
    // The budget of three cards of this stack.
    ObjectHandle probe = _GTN_GETCARDBYNUMBER(stack, 0, nullptr);
    // The cards all carry the same amount of data, so the size of one serves as the measure for
    // the budget.
    const uint32_t size = _GTN_ESTIMATECARDSIZE(probe);
    Release(probe);
    // The probe card is in the cache by now. It is removed before the new limits are set, so that
    // counting starts from none.
    _GTN_CACHEPURGE(0);
    // A card count of 0 sets no small limit of its own, which leaves the bytes to decide.
    _GTN_INITCARDCACHE(0, size * 3);
    std::vector<uint32_t> ids;
    for (int i = 0; i < 3; ++i) {
        ObjectHandle card = _GTN_GETCARDBYNUMBER(stack, i, nullptr);
        ids.push_back(P_(card)->objectId);
        Release(card);
    }
    EXPECT_EQ(_GTN_CACHEGETCOUNT(), 3u);
    // Using the oldest card makes the second one the least recently used.
    EXPECT_NE(_GTN_CACHEFINDCARD(0, 0, ids[0]), nullptr);
    ObjectHandle fourth = _GTN_GETCARDBYNUMBER(stack, 3, nullptr);
    Release(fourth);
    EXPECT_EQ(_GTN_CACHEGETCOUNT(), 3u);
    EXPECT_NE(_GTN_CACHEFINDCARD(0, 0, ids[0]), nullptr);
    // The second card went, not the oldest one to arrive: lookups decide, not arrival.
    EXPECT_EQ(_GTN_CACHEFINDCARD(0, 0, ids[1]), nullptr);
    EXPECT_NE(_GTN_CACHEFINDCARD(0, 0, ids[2]), nullptr);
    uint32_t total = 0;
    for (uint32_t i = 0; i < _GTN_CACHEGETCOUNT(); ++i) total += _GTN_ESTIMATECARDSIZE(_GTN_CACHEGETCARD(i));
    EXPECT_LE(total, size * 3);
    // The evicted card was released and comes back from the file.
    ObjectHandle second = _GTN_GETCARDBYNUMBER(stack, 1, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(P_(second)->objectId, ids[1]);
    // The second card's bytes are all 2, so this is that card and it is complete.
    EXPECT_EQ(BytesOf(InfoOf(second)), std::vector<uint8_t>(64, 2));
    Release(second);
    CloseStack(stack);
}

TEST_F(CacheTest, TheMemoryReleaserGivesUpCachedCards) {
    ObjectHandle stack = StackOfCards(this, 4, 32);
    ASSERT_NE(stack, nullptr);
    EXPECT_EQ(_GTN_FREEMEMORYCALLBACK(0), 0u);   // nothing cached, nothing released
    for (int i = 0; i < 4; ++i) Release(_GTN_GETCARDBYNUMBER(stack, i, nullptr));
    ASSERT_EQ(_GTN_CACHEGETCOUNT(), 4u);
    // An argument of 1 gives up a single card and 0 gives up all of them. The answer is the same
    // for both: all bits set when something was released, zero when there was nothing.
    EXPECT_EQ(_GTN_FREEMEMORYCALLBACK(1), 0xFFFFFFFFu);
    EXPECT_EQ(_GTN_CACHEGETCOUNT(), 3u);
    EXPECT_EQ(_GTN_FREEMEMORYCALLBACK(0), 0xFFFFFFFFu);
    EXPECT_EQ(_GTN_CACHEGETCOUNT(), 0u);
    CloseStack(stack);
}

TEST_F(CacheTest, CardBiggerThanTheBudgetIsNotCachedAndEvictsNothing) {
    ObjectHandle stack = StackOfCards(this, 3, 4000);
    ASSERT_NE(stack, nullptr);
    ObjectHandle small = _GTN_GETCARDBYNUMBER(stack, 0, nullptr);
    const uint32_t size = _GTN_ESTIMATECARDSIZE(small);
    Release(small);
    _GTN_CACHEPURGE(0);
    // One byte less than a card needs. The card must still be handed to the caller, only without
    // being cached.
    _GTN_INITCARDCACHE(0, size - 1);
    ObjectHandle card = _GTN_GETCARDBYNUMBER(stack, 1, nullptr);
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(_GTN_CACHEGETCOUNT(), 0u);
    // Adding it by hand is refused as well, with null for an answer.
    EXPECT_EQ(_GTN_CACHEADDCARD(card), nullptr);
    // The caller's reference is the only one: the card is still whole.
    EXPECT_EQ(BytesOf(InfoOf(card)), std::vector<uint8_t>(4000, 2));
    Release(card);
    CloseStack(stack);
}

TEST_F(CacheTest, CapacityZeroMeansTheMostAndDiscardedCardsReload) {
    // Both limits at their widest, so no card leaves the cache unless the test removes it.
    _GTN_INITCARDCACHE(0, 0xFFFFFFFF);
    ObjectHandle stack = StackOfCards(this, 3, 16);
    ASSERT_NE(stack, nullptr);
    ObjectHandle card = _GTN_GETCARDBYNUMBER(stack, 2, nullptr);
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(BytesOf(InfoOf(card)), std::vector<uint8_t>(16, 3));
    _GTN_DISCARDCARD(card);
    // Discarding does not take the card out of the cache's list; it is still found under its id.
    EXPECT_NE(_GTN_CACHEFINDCARD(0, 0, P_(card)->objectId), nullptr);
    Release(card);
    // 2816 + 2 * 256 is 3328, the id of the third card. The caller's reference has been released
    // just before, so removing the card from the cache lets it go.
    EXPECT_TRUE(_GTN_CACHEREMOVECARD(_GTN_CACHEFINDCARD(0, 0, 2816 + 2 * 256), true));
    card = _GTN_GETCARDBYNUMBER(stack, 2, nullptr);
    ASSERT_NE(card, nullptr);
    // Fetched again, the card has its bytes back: they are read from the file once more.
    EXPECT_EQ(BytesOf(InfoOf(card)), std::vector<uint8_t>(16, 3));
    Release(card);
    CloseStack(stack);
}

// A walk through more cards than the cache holds lets one go for each that
// comes, again and again: the cache holds the last ones in the order they
// came, each card let go gives up the parts held with it, and each card read
// again is whole.
TEST_F(CacheTest, CardsLetGoAndTakenInTurnKeepTheirOrderAndGiveUpTheirParts) {
    ObjectHandle stack = StackOfCards(this, 12, 24);
    ASSERT_NE(stack, nullptr);
    _GTN_CACHEPURGE(0);
    // Three cards at most and no limit on bytes, so the parts added below cannot force a card out
    // early.
    _GTN_INITCARDCACHE(3, 0xFFFFFFFF);
    std::vector<ObjectHandle> held;   // one part held with each card, and its card's number
    std::vector<int> heldCard;
    for (int pass = 0; pass < 3; ++pass) {
        for (int i = 0; i < 12; ++i) {
            SCOPED_TRACE("pass " + std::to_string(pass) + " card " + std::to_string(i));
            ObjectHandle card = _GTN_GETCARDBYNUMBER(stack, i, nullptr);
            ASSERT_NE(card, nullptr);
            EXPECT_EQ(BytesOf(InfoOf(card)), std::vector<uint8_t>(24, uint8_t(i + 1)));
            ObjectHandle part = CreateComponent(card, g_fieldClass, nullptr, -1, false, 0);
            ASSERT_NE(part, nullptr);
            // The cache takes a reference of its own to the part and ties it to the card, so the
            // part now has two.
            _GTN_CACHEADDCC(card, part);
            held.push_back(part);
            heldCard.push_back(i);
            Release(card);
            // The cache fills up during the first three steps and stays at three through all later
            // ones.
            ASSERT_EQ(_GTN_CACHEGETCOUNT(), std::min(3u, uint32_t(pass * 12 + i + 1)));
            for (uint32_t k = 0; k < _GTN_CACHEGETCOUNT(); ++k) {
                // The cards held are the last ones fetched, oldest first, and the walk wraps
                // around. In the second pass at card 0, position 0 gives (0 - 3 + 1 + 0 + 12) % 12
                // = 10, followed by 11 and 0.
                const int expected = (i - int(_GTN_CACHEGETCOUNT()) + 1 + int(k) + 12) % 12;
                EXPECT_EQ(P_(_GTN_CACHEGETCARD(k))->objectId, uint32_t(2816 + 256 * expected)) << k;
            }
            // Parts of cards still held keep the cache's reference besides ours;
            // the part of the card just let go has ours only, and goes.
            for (size_t h = 0; h < held.size(); ++h) {
                // Age 0 is the newest part. The ages 0 to 2 belong to the three cards held; age 3
                // belongs to the card that has just gone.
                const int age = int(held.size() - 1 - h);
                const int32_t references = static_cast<SimpleObjectHeader*>(held[h])->referenceCount;
                EXPECT_EQ(references, age < 3 ? 2 : 1) << "part of card " << heldCard[h] << " age " << age;
            }
            // One part is dropped in each step once more than three are held, so the list stays at
            // four or fewer. Its reference count has been checked just before.
            if (held.size() > 3) {
                Release(held.front());
                held.erase(held.begin());
                heldCard.erase(heldCard.begin());
            }
        }
    }
    for (ObjectHandle part : held) Release(part);
    CloseStack(stack);
}

// Cards taken, used and dropped in many orders, in a cache that counts cards
// and in one that counts bytes: after each step the cache holds the cards a
// plain model says, in the order they came, the least recently used going
// first, and only the cards it holds keep their parts. Dropping cards from
// anywhere in the order leaves entries and places that the next cards take:
// none may bring back an old card, its parts, its size or its place.
struct CacheStep {
    char op;    // 'g': take the card, 'u': use it (look it up), 'd': drop it
    int card;
};

// Each word is one letter and a card number: "g3" becomes take card 3. A word without a number
// would make the conversion throw.
std::vector<CacheStep> ParseSteps(const std::string& text) {
    std::vector<CacheStep> steps;
    std::istringstream in(text);
    std::string word;
    while (in >> word) steps.push_back({word[0], std::stoi(word.substr(1))});
    return steps;
}

// The generator's sequence is fixed by the language standard, so a seed gives the same steps
// everywhere and a failure can be repeated. Of ten outcomes six take a card, two use one and two
// drop one; taking most often keeps the cache full.
std::vector<CacheStep> RandomSteps(uint32_t seed, int count, int cards) {
    std::mt19937 random(seed);
    std::vector<CacheStep> steps;
    for (int i = 0; i < count; ++i) {
        const uint32_t pick = random() % 10;
        steps.push_back({pick < 6 ? 'g' : pick < 8 ? 'u' : 'd', int(random() % uint32_t(cards))});
    }
    return steps;
}

// Walks the cache by position because the lookup by id counts as a use and would upset the order
// under test. The handle returned carries no reference of its own; null means that the card is not
// held.
ObjectHandle CachedCardWithId(uint32_t id) {
    for (uint32_t k = 0; k < _GTN_CACHEGETCOUNT(); ++k)
        if (P_(_GTN_CACHEGETCARD(k))->objectId == id) return _GTN_CACHEGETCARD(k);
    return nullptr;
}

TEST_F(CacheTest, CardsTakenUsedAndDroppedInAnyOrderFollowTheModel) {
    constexpr int kCards = 8;
    constexpr size_t kHeld = 3;
    ObjectHandle stack = StackOfCards(this, kCards, 24);
    ASSERT_NE(stack, nullptr);
    ObjectHandle first = _GTN_GETCARDBYNUMBER(stack, 0, nullptr);
    ASSERT_NE(first, nullptr);
    const uint32_t size = _GTN_ESTIMATECARDSIZE(first);
    Release(first);
    auto idOf = [](int card) { return uint32_t(2816 + 256 * card); };
    // The start, traced: after g0 g1 g2 u0 the order of use is 1, 2, 0, so g3 pushes out card 1
    // and the cache lists 0, 2, 3. Then d3 and g4 give 0, 2, 4, and u2 d0 g5 give 2, 4, 5.
    const std::string fixed =
        "g0 g1 g2 u0 g3 d3 g4 u2 d0 g5 g6 g1 u5 d1 d6 g7 g0 g2 u7 g3 g4 d2 d4 d3 g5 g6 g7 "
        "u6 g0 d7 g1 g2 u1 g3 d1 d2 d3 g4 g5 g6 u4 u5 g7 g0 g1";
    // The same three-card limit is set in two ways, by count and by bytes. The budget of three and
    // a half cards has room for three and not for four. Parts are left out there, since they would
    // change the sizes.
    struct Case {
        const char* name;
        int16_t capacity;   // 0: the most
        uint32_t budget;
        bool parts;         // a part held with each card (parts count towards a card's bytes)
        std::vector<CacheStep> steps;
    } cases[] = {
        {"three cards, fixed", int16_t(kHeld), 0xFFFFFFFF, true, ParseSteps(fixed)},
        {"three cards' bytes, fixed", 0, uint32_t(kHeld) * size + size / 2, false, ParseSteps(fixed)},
        {"three cards, seed 1", int16_t(kHeld), 0xFFFFFFFF, true, RandomSteps(1, 300, kCards)},
        {"three cards, seed 2", int16_t(kHeld), 0xFFFFFFFF, true, RandomSteps(2, 300, kCards)},
        {"three cards' bytes, seed 3", 0, uint32_t(kHeld) * size + size / 2, false, RandomSteps(3, 300, kCards)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        _GTN_CACHEPURGE(0);
        _GTN_INITCARDCACHE(c.capacity, c.budget);
        // The model needs two orders: a use moves a card to the end of the second list but leaves
        // its place in the first.
        std::vector<int> came;   // in the order they came
        std::list<int> uses;     // least recently used first
        std::map<int, ObjectHandle> parts;
        auto drop = [&](int card) {
            came.erase(std::find(came.begin(), came.end(), card));
            uses.remove(card);
        };
        for (size_t s = 0; s < c.steps.size(); ++s) {
            const CacheStep step = c.steps[s];
            SCOPED_TRACE("step " + std::to_string(s) + ": " + step.op + std::to_string(step.card));
            // Worked out from the model before the step, so the cache's answer is compared with
            // what should be true and not with itself.
            const bool held = std::find(came.begin(), came.end(), step.card) != came.end();
            if (step.op == 'g') {
                ObjectHandle card = _GTN_GETCARDBYNUMBER(stack, step.card, nullptr);
                ASSERT_NE(card, nullptr);
                EXPECT_EQ(P_(card)->objectId, idOf(step.card));
                EXPECT_EQ(BytesOf(InfoOf(card)), std::vector<uint8_t>(24, uint8_t(step.card + 1)));
                // Taking a card that is already held changes neither list: in this model only a
                // lookup by id renews a card's use.
                if (!held) {
                    // Room is made before the new card is listed. The card at the front of the
                    // uses is the one the cache has to let go.
                    if (came.size() == kHeld) drop(uses.front());
                    came.push_back(step.card);
                    uses.push_back(step.card);
                    if (c.parts) {
                        ObjectHandle part = CreateComponent(card, g_fieldClass, nullptr, -1, false, 0);
                        ASSERT_NE(part, nullptr);
                        _GTN_CACHEADDCC(card, part);
                        parts[step.card] = part;
                    }
                }
                Release(card);
            } else if (step.op == 'u') {
                // The lookup must succeed exactly when the model holds the card, so a stale entry
                // for a dropped card would be caught here.
                EXPECT_EQ(_GTN_CACHEFINDCARD(0, 0, idOf(step.card)) != nullptr, held);
                if (held) {
                    uses.remove(step.card);
                    uses.push_back(step.card);
                }
            } else if (held) {
                // Dropping a card that is not held is no step at all. For one that is held, the
                // handle is fetched without renewing its use.
                ObjectHandle card = CachedCardWithId(idOf(step.card));
                ASSERT_NE(card, nullptr);
                EXPECT_TRUE(_GTN_CACHEREMOVECARD(card, false));
                drop(step.card);
            }
            std::vector<uint32_t> want, got;
            for (int card : came) want.push_back(idOf(card));
            for (uint32_t k = 0; k < _GTN_CACHEGETCOUNT(); ++k) got.push_back(P_(_GTN_CACHEGETCARD(k))->objectId);
            // Compares the order as well as the members, so a card put into a freed place in the
            // middle would fail. This stops the test, since the model and the cache would disagree
            // from then on.
            ASSERT_EQ(got, want);
            // A part whose card is held has the cache's reference besides ours;
            // once its card goes it has ours only.
            for (auto it = parts.begin(); it != parts.end();) {
                const bool cardHeld = std::find(came.begin(), came.end(), it->first) != came.end();
                // Two references mean that the cache still holds the part; one means that it let
                // go together with the card.
                EXPECT_EQ(static_cast<SimpleObjectHeader*>(it->second)->referenceCount, cardHeld ? 2 : 1)
                    << "part of card " << it->first;
                if (cardHeld) {
                    ++it;
                } else {
                    // Gives up the last reference and forgets the part. When the card is taken
                    // again it gets a new one, so each card has at most one entry here.
                    Release(it->second);
                    it = parts.erase(it);
                }
            }
        }
        // Releases our references to the parts of cards still held. The cache's own references go
        // with the purge that starts the next case or follows the loop.
        for (auto& p : parts) Release(p.second);
    }
    _GTN_CACHEPURGE(0);
    CloseStack(stack);
}

}  // namespace
}  // namespace store_test

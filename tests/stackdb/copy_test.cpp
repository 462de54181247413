// Copying on real stack files: a stack saved as a copy reopens with the same
// ids, names and parts; a card copied into a transfer handle is pasted into
// another stack with its components and per-card texts, keeping its id where
// it is free; a background pasted where an equal one exists is reused;
// damaged transfer handles are refused without creating anything.
#include <cstring>

#include "dialog_double.h"
#include "object_store_support.h"
#include "platform/util/errors.h"
#include "platform/util/handles.h"
#include "stackdb/file_faults.h"
#include <filesystem>
#include <fstream>
#include <iterator>

namespace store_test {
namespace {

std::vector<uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

// The bytes are copied into the returned string before the reference goes out of use, so a result
// stays good after the component is released or its text is changed.
std::string TextBytes(ObjectHandle component) {
    const std::vector<uint8_t>& b = BytesOf(TextOf(component));
    return {b.begin(), b.end()};
}

// The ids outlast the handles: tests release `card` and `background` and later look the objects up
// by id, in this stack or in one copied from it. After such a release those two handles must not
// be used again. Whoever calls Build owns them and lets them go before closing the stack.
struct Source {
    ObjectHandle stack, background, card;
    uint32_t perCardId, sharedId, ownId;
};

// A background with a shared field and a per-card one, a card with its own field.
Source Build(ObjectHandle stack) {
    // The handles are filled in as the objects are made and the ids once all three fields exist,
    // so a failed creation leaves null or zero here.
    Source s{stack, nullptr, nullptr, 0, 0, 0};
    auto bg = P("bg"), cd = P("card one"), shared = P("title"), note = P("note"), own = P("own");
    s.background = _GTN_CREATEBKGND(stack, bg.data(), -1);
    s.card = _GTN_CREATECARD(stack, cd.data(), -1, s.background);
    EXPECT_TRUE(s.background && s.card);
    // A null card makes a field whose text is the same on every card. The next call differs, apart
    // from the name, only in passing the card, which makes a per-card field and ties the handle to
    // that card's text.
    ObjectHandle t = _GTN_CREATEBKGNDCC(s.background, nullptr, g_fieldClass, shared.data(), -1, false);
    ObjectHandle n = _GTN_CREATEBKGNDCC(s.background, s.card, g_fieldClass, note.data(), -1, false);
    ObjectHandle o = _GTN_CREATECARDCC(s.card, g_fieldClass, own.data(), -1, false);
    EXPECT_TRUE(t && n && o);
    SetBytes(TextOf(t), Bytes("shared title"));
    SetBytes(TextOf(n), Bytes("note here"));
    SetBytes(TextOf(o), Bytes("own text"));
    // The two info blocks differ in content and length, 3 bytes here and 5 on the card. Neither
    // length is a multiple of four, so a size rounded up to whole words in a copy would fail the
    // comparisons made later.
    SetBytes(InfoOf(o), {9, 8, 7});
    SetBytes(InfoOf(s.card), {1, 2, 3, 4, 5});
    s.sharedId = P_(t)->objectId;
    s.perCardId = P_(n)->objectId;
    s.ownId = P_(o)->objectId;
    // Only the handles are given up: the fields stay in the stack and are found again through the
    // ids stored above.
    for (ObjectHandle h : {t, n, o}) Release(h);
    return s;
}

// The source built in a stack given the user password "usr", not yet saved;
// its card and background let go, their ids kept.
struct Protected {
    Source source;
    uint32_t cardId, backgroundId;
};

Protected BuildUnderUserPassword(ObjectHandle stack) {
    Protected p{Build(stack), 0, 0};
    // The ids have to be read while the handles are still held. After the two releases below,
    // `source.card` and `source.background` are stale and only the ids in `source` may be used.
    p.cardId = P_(p.source.card)->objectId;
    p.backgroundId = P_(p.source.background)->objectId;
    Release(p.source.card);
    Release(p.source.background);
    auto user = P("usr");
    EXPECT_TRUE(_GTN_CHANGESTACKPASSWORD(stack, kPasswordUser, user.data()));
    return p;
}

TEST_F(StoreTest, SavedCopyReopensWithIdsNamesAndParts) {
    ObjectHandle stack = Create("orig.sta");
    ASSERT_NE(stack, nullptr);
    Source s = Build(stack);
    const uint32_t cardId = P_(s.card)->objectId;
    Release(s.card);
    Release(s.background);
    std::vector<uint16_t> codes;
    // The callback is a plain function pointer, so the lambda below cannot capture `codes`. It
    // reaches the vector through this static pointer, which is set again on each run because the
    // vector is local.
    static std::vector<uint16_t>* seen;
    seen = &codes;
    auto path = P(Path("copy.sta"));
    // Format 0 keeps the stack's own format. The callback returns false and the copy goes on to
    // its end.
    ASSERT_TRUE(_GTN_SAVESTACKCOPY(stack, 0, path.data(), [](uint16_t code, uintptr_t) {
        seen->push_back(code);
        return false;
    }));
    // Only the start and the end are reported, since a copy in the same format does not go through
    // the objects one by one. CopyIntoAnotherFormatGoesObjectByObject gets seven codes for the
    // same content.
    EXPECT_EQ(codes, (std::vector<uint16_t>{kCopyStarted, kCopyEnded}));
    // The stack's own path and an unknown format are refused.
    auto own = P(Path("orig.sta"));
    EXPECT_FALSE(_GTN_SAVESTACKCOPY(stack, 0, own.data(), nullptr));
    EXPECT_EQ(GetUtilityError(), kErrSaveToOpenedFile);
    auto other = P(Path("other.sta"));
    EXPECT_FALSE(_GTN_SAVESTACKCOPY(stack, 0x58585858, other.data(), nullptr));
    // The original is closed before the copy is opened, so everything checked below has to come
    // from the copy's own file.
    CloseStack(stack);

    ObjectHandle copy = Open("copy.sta");
    ASSERT_NE(copy, nullptr);
    ObjectHandle card = _GTN_GETCARDBYNUMBER(copy, 0, nullptr);
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(P_(card)->objectId, cardId);
    unsigned char name[256];
    ASSERT_TRUE(_GTN_GETCARDNAME(card, name));
    EXPECT_EQ(S(name), "card one");
    // The comparison covers the length too: exactly 5 bytes, with no padding added by the copy.
    EXPECT_EQ(BytesOf(InfoOf(card)), (std::vector<uint8_t>{1, 2, 3, 4, 5}));
    ObjectHandle o = _GTN_GETCARDCCBYID(card, nullptr, s.ownId);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(TextBytes(o), "own text");
    Release(o);
    Release(card);
    CloseStack(copy);
}

TEST_F(StoreTest, CardPastedIntoAnotherStackKeepsIdsComponentsAndPerCardText) {
    ObjectHandle from = Create("from.sta");
    ObjectHandle to = Create("to.sta");
    ASSERT_TRUE(from && to);
    Source s = Build(from);
    Handle card = _GTN_COPYCARD(s.card);
    Handle background = _GTN_COPYBKGND(s.background);
    ASSERT_TRUE(card && background);
    // Only the per-card background part has a block after the card's own one.
    EXPECT_EQ(GetLE32(static_cast<uint8_t*>(HandleData(card)) + kXferWord24), 1u);
    // Both background fields are counted, the shared and the per-card one, although only one of
    // them brings a block. The count describes the background the card came from, not the data
    // that follows.
    EXPECT_EQ(GetLE32(static_cast<uint8_t*>(HandleData(card)) + kXferBackgroundCount), 2u);

    // The background goes first because the card paste below needs one in the target stack to
    // attach the card to.
    ObjectHandle bg = _GTN_PASTEBKGND(to, background, -1);
    ASSERT_NE(bg, nullptr);
    EXPECT_EQ(P_(bg)->objectId, P_(s.background)->objectId);
    // The source background had a card, but copying a background takes only its own parts, so the
    // pasted one starts with none.
    EXPECT_EQ(_GTN_GETBKGNDCARDCOUNT(bg), 0u);
    EXPECT_EQ(_GTN_GETSUBOBJECTCOUNT(bg, nullptr), 2);
    ObjectHandle pasted = _GTN_PASTECARD(to, bg, card, -1);
    ASSERT_NE(pasted, nullptr);
    // Its background is now equal to the copied one: pasted again, it is reused.
    ObjectHandle again = _GTN_PASTEBKGND(to, background, -1);
    EXPECT_EQ(again, bg);
    // Reuse returns the same handle with a reference of its own. It is released here, and the one
    // held as `bg` is released separately further down.
    Release(again);
    EXPECT_EQ(_GTN_GETBKGNDCOUNT(to), 1u);
    // The target stack had no object with this id yet, so the card could keep it. The second paste
    // below shows the other case.
    EXPECT_EQ(P_(pasted)->objectId, P_(s.card)->objectId);
    EXPECT_EQ(BytesOf(InfoOf(pasted)), (std::vector<uint8_t>{1, 2, 3, 4, 5}));
    ObjectHandle o = _GTN_GETCARDCCBYID(pasted, nullptr, s.ownId);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(TextBytes(o), "own text");
    EXPECT_EQ(BytesOf(InfoOf(o)), (std::vector<uint8_t>{9, 8, 7}));
    // The pasted card is passed along with the background because the text of a per-card field
    // depends on the card it is read for. The shared field below gives the same text for any card.
    ObjectHandle n = _GTN_GETBKGNDCCBYID(bg, pasted, nullptr, s.perCardId);
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(TextBytes(n), "note here");
    ObjectHandle t = _GTN_GETBKGNDCCBYID(bg, pasted, nullptr, s.sharedId);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(TextBytes(t), "shared title");

    // Pasted again into the same stack while the first copy exists: a new id.
    ObjectHandle second = _GTN_PASTECARD(to, bg, card, 0);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(P_(second)->objectId, P_(s.card)->objectId);
    EXPECT_EQ(_GTN_GETCARDCOUNT(to), 2u);

    // The contents survive a save and reopen.
    const uint32_t pastedId = P_(pasted)->objectId;
    // All object handles go before their stacks are closed, those of the source stack included.
    // The transfer handles are separate memory and are freed on their own.
    for (ObjectHandle h : {o, n, t, second, pasted, bg, s.card, s.background}) Release(h);
    FreeHandle(card);
    FreeHandle(background);
    ASSERT_TRUE(_GTN_SAVESTACK(to, 0, 0));
    CloseStack(to);
    CloseStack(from);
    to = Open("to.sta");
    ASSERT_NE(to, nullptr);
    // The stack now holds two cards, so the first pasted one is found by its id and not by its
    // position.
    ObjectHandle c = _GTN_GETCARDBYID(to, pastedId, nullptr);
    ASSERT_NE(c, nullptr);
    ObjectHandle b = _GTN_GETBKGNDBYNUMBER(to, 0);
    ObjectHandle note = _GTN_GETBKGNDCCBYID(b, c, nullptr, s.perCardId);
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(TextBytes(note), "note here");
    for (ObjectHandle h : {note, b, c}) Release(h);
    CloseStack(to);
}

TEST_F(StoreTest, ComponentPastedKeepsItsIdWhereFreeAndTakesANewOneOtherwise) {
    ObjectHandle stack = Create("cc.sta");
    ASSERT_NE(stack, nullptr);
    Source s = Build(stack);
    ObjectHandle o = _GTN_GETCARDCCBYID(s.card, nullptr, s.ownId);
    ASSERT_NE(o, nullptr);
    Handle h = _GTN_COPYCC(o);
    ASSERT_NE(h, nullptr);
    // The class is read from the transfer handle alone, without the component it was copied from.
    EXPECT_EQ(_GTN_GETCOPYCLASS(h), g_fieldClass);
    // The original field is still on this card and holds the id, so the paste has to give the copy
    // another one.
    ObjectHandle copy = _GTN_PASTECARDCC(s.card, h, -1);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(P_(copy)->objectId, s.ownId);
    EXPECT_EQ(TextBytes(copy), "own text");
    // The second card shares the background but has no field of its own. Ids of card fields need
    // to be unique only within their card, so the same transfer handle pasted here keeps `ownId`,
    // though the first card uses it too.
    ObjectHandle other = _GTN_CREATECARD(stack, nullptr, -1, s.background);
    ObjectHandle there = _GTN_PASTECARDCC(other, h, -1);
    ASSERT_NE(there, nullptr);
    EXPECT_EQ(P_(there)->objectId, s.ownId);
    for (ObjectHandle x : {there, other, copy, o, s.card, s.background}) Release(x);
    // Pasting does not use the handle up: it served twice and is still the test's to free.
    FreeHandle(h);
    CloseStack(stack);
}

// Damaged transfer handles: each edit of a good card handle is refused.
TEST_F(StoreTest, DamagedTransferHandlesAreRefused) {
    ObjectHandle stack = Create("bad.sta");
    ASSERT_NE(stack, nullptr);
    Source s = Build(stack);
    Handle good = _GTN_COPYCARD(s.card);
    ASSERT_NE(good, nullptr);
    const uint32_t size = GetHandleSize(good);
    std::vector<uint8_t> bytes(static_cast<uint8_t*>(HandleData(good)),
                               static_cast<uint8_t*>(HandleData(good)) + size);
    FreeHandle(good);
    // The first component block starts after the fixed header and the card's name, info and
    // script, whose sizes the header gives. The offset is computed from the good bytes, so the
    // rows below can aim at a given word of that block.
    const uint32_t firstComponent = kXferHeaderSize + GetLE32(bytes.data() + kXferNameLength) +
                                    GetLE32(bytes.data() + kXferInfoSize) +
                                    GetLE32(bytes.data() + kXferScriptSize);
    // A row either cuts the handle short or overwrites one word, never both. When `keep` is less
    // than the full size, `at` and `value` are ignored.
    struct Damage {
        const char* what;
        uint32_t keep;      // bytes kept (truncation)
        uint32_t at;        // u32 overwritten
        uint32_t value;
    };
    // The sizes are chosen to defeat careless checks. Adding 0xFFFFFFFF to a 32-bit offset of 100
    // gives 99, so a script size tested by plain addition would seem to fit. A name length of 9 is
    // small enough to fit but is not a multiple of four.
    const Damage rows[] = {
        {"too short for a header", 20, 0, 0},
        {"cut inside the parts", firstComponent - 1, 0, 0},
        {"cut inside a component block", firstComponent + 30, 0, 0},
        {"wrong class", size, kXferClassId, 0x4a554e4b},
        {"name longer than the block", size, kXferNameLength, 0xFFFFFFF0},
        {"name field not whole words", size, kXferNameLength, 9},
        {"info size past the end", size, kXferInfoSize, 0x7FFFFFFF},
        {"script size wraps", size, kXferScriptSize, 0xFFFFFFFF},
        {"more own components than blocks", size, kXferWord24, 1000},
        {"component size past the end", size, firstComponent, 0xFFFFFF00},
        {"component per-card word not 0 or 1", size, firstComponent + 4, 7},
        {"component block too small", size, firstComponent, 8},
    };
    const uint32_t cardsBefore = _GTN_GETCARDCOUNT(stack);
    for (const Damage& d : rows) {
        // Each row starts from the good bytes again, so damage does not add up. The handle is
        // allocated at exactly the kept size, so a paste that trusted the header would read past
        // its end.
        std::vector<uint8_t> b(bytes.begin(), bytes.begin() + d.keep);
        if (d.keep == size) PutLE32(b.data() + d.at, d.value);
        Handle h = AllocHandle(uint32_t(b.size()));
        ASSERT_NE(h, nullptr);
        std::memcpy(HandleData(h), b.data(), b.size());
        // Every damaged handle goes through all three paste calls, since each of them has to check
        // the data by itself.
        EXPECT_EQ(_GTN_PASTECARD(stack, s.background, h, -1), nullptr) << d.what;
        EXPECT_EQ(_GTN_PASTECARDCC(s.card, h, -1), nullptr) << d.what;
        EXPECT_EQ(_GTN_PASTEBKGND(stack, h, -1), nullptr) << d.what;
        FreeHandle(h);
    }
    // A null result alone would not show that nothing was left half made. The counts prove that no
    // card or background was added before the damage was noticed.
    EXPECT_EQ(_GTN_GETCARDCOUNT(stack), cardsBefore);
    EXPECT_EQ(_GTN_GETBKGNDCOUNT(stack), 1u);
    EXPECT_EQ(_GTN_PASTECARD(stack, s.background, nullptr, -1), nullptr);
    Release(s.card);
    Release(s.background);
    CloseStack(stack);
}


// Binary mode keeps the bytes as they are on disk, which the byte-for-byte comparisons need. A
// file that cannot be opened gives an empty vector, not an error.
std::vector<char> FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Subfolders are neither counted nor entered. The tests compare this number to find temporary
// files left behind by a copy.
size_t FilesIn(const std::string& folder) {
    size_t n = 0;
    for (auto& e : std::filesystem::directory_iterator(folder)) n += e.is_regular_file() ? 1 : 0;
    return n;
}

// What a rewritten stack must still hold.
void ExpectContent(ObjectHandle stack, const Source& s, uint32_t cardId, uint32_t backgroundId) {
    ASSERT_EQ(_GTN_GETCARDCOUNT(stack), 1u);
    ASSERT_EQ(_GTN_GETBKGNDCOUNT(stack), 1u);
    ObjectHandle card = _GTN_GETCARDBYNUMBER(stack, 0, nullptr);
    ObjectHandle bg = _GTN_GETBKGNDBYNUMBER(stack, 0);
    ASSERT_TRUE(card && bg);
    EXPECT_EQ(P_(card)->objectId, cardId);
    EXPECT_EQ(P_(bg)->objectId, backgroundId);
    unsigned char name[256];
    ASSERT_TRUE(_GTN_GETCARDNAME(card, name));
    EXPECT_EQ(S(name), "card one");
    ASSERT_TRUE(_GTN_GETBKGNDNAME(bg, name));
    EXPECT_EQ(S(name), "bg");
    EXPECT_EQ(BytesOf(InfoOf(card)), (std::vector<uint8_t>{1, 2, 3, 4, 5}));
    ObjectHandle o = _GTN_GETCARDCCBYID(card, nullptr, s.ownId);
    ObjectHandle n = _GTN_GETBKGNDCCBYID(bg, card, nullptr, s.perCardId);
    ObjectHandle t = _GTN_GETBKGNDCCBYID(bg, card, nullptr, s.sharedId);
    ASSERT_TRUE(o && n && t);
    EXPECT_EQ(TextBytes(o), "own text");
    EXPECT_EQ(BytesOf(InfoOf(o)), (std::vector<uint8_t>{9, 8, 7}));
    EXPECT_EQ(TextBytes(n), "note here");
    EXPECT_EQ(TextBytes(t), "shared title");
    // With a single card, a field turned into a shared one would still read "note here", so the
    // text alone does not show that it stayed per-card.
    EXPECT_TRUE(AsComponent(n)->perCard);
    for (ObjectHandle h : {o, n, t, bg, card}) Release(h);
}

// Record has no context argument, so it finds its vector here. Each test that passes Record must
// first point this at its own local vector, because the one from an earlier test is gone.
std::vector<std::pair<uint16_t, uintptr_t>>* g_progress = nullptr;
bool Record(uint16_t code, uintptr_t value) {
    // The value that comes with kCopyStarted is replaced by 0, so an expected list can be written
    // without knowing it. All other values are kept as given.
    g_progress->push_back({code, code == kCopyStarted ? 0 : value});
    return false;
}

TEST_F(StoreTest, RecopiedStackKeepsItsContentIdsAndPath) {
    ObjectHandle stack = Create("re.sta");
    ASSERT_NE(stack, nullptr);
    Source s = Build(stack);
    const uint32_t cardId = P_(s.card)->objectId, backgroundId = P_(s.background)->objectId;
    Release(s.card);
    Release(s.background);
    std::vector<std::pair<uint16_t, uintptr_t>> codes;
    g_progress = &codes;
    // On success the returned handle takes the place of the one passed in, which must not be used
    // or closed afterwards; only `fresh` is closed below.
    ObjectHandle fresh = _GTN_RECOPYSTACK(stack, &Record);
    ASSERT_NE(fresh, nullptr);
    // For one background, one card and no resources the three "Next" codes carry 1, 1 and 0, and
    // each "Done" code carries 0 for the first object. The end carries 1 for a copy that
    // succeeded.
    EXPECT_EQ((std::vector<std::pair<uint16_t, uintptr_t>>{{kCopyStarted, 0},
                                                           {kCopyBackgroundsNext, 1},
                                                           {kCopyBackgroundDone, 0},
                                                           {kCopyCardsNext, 1},
                                                           {kCopyCardDone, 0},
                                                           {kCopyResourcesNext, 0},
                                                           {kCopyEnded, 1}}),
              codes);
    EXPECT_FALSE(_GTN_ISCOPYINGSTACK());
    unsigned char path[256];
    // The path is asked of the stack itself: it has to be the original one, not that of a
    // temporary file used while copying.
    Send<CountedTextMethod>(fresh, kSelGetPath, path);
    EXPECT_EQ(S(path), Path("re.sta"));
    EXPECT_EQ(FilesIn(Path("")), 1u);   // no temporary file left
    ExpectContent(fresh, s, cardId, backgroundId);
    CloseStack(fresh);
    fresh = Open("re.sta");
    ASSERT_NE(fresh, nullptr);
    ExpectContent(fresh, s, cardId, backgroundId);

    // Rebuilding follows the same rule as recopying: the result replaces the handle passed in and
    // keeps content, ids and the single file.
    ObjectHandle rebuilt = _GTN_REBUILDSTACK(fresh, nullptr);
    ASSERT_NE(rebuilt, nullptr);
    ExpectContent(rebuilt, s, cardId, backgroundId);
    EXPECT_EQ(FilesIn(Path("")), 1u);
    CloseStack(rebuilt);
}

// A write failure anywhere in the copy leaves the stack open and its file
// byte for byte as it was, with no temporary file behind.
TEST_F(StoreTest, FailedRecopyLeavesTheStackAndItsFileUntouched) {
    ObjectHandle stack = Create("keep.sta");
    ASSERT_NE(stack, nullptr);
    Source s = Build(stack);
    const uint32_t cardId = P_(s.card)->objectId, backgroundId = P_(s.background)->objectId;
    Release(s.card);
    Release(s.background);
    ASSERT_TRUE(_GTN_SAVESTACK(stack, 0, 0));
    const std::vector<char> before = FileBytes(Path("keep.sta"));
    ClearFileFaults();
    // Count the writes of a good recopy on a scratch copy of the file.
    auto scratchPath = P(Path("scratch.sta"));
    // The writes are counted on a twin, so the stack under test is still in its saved state when
    // the first failure is set up.
    ASSERT_TRUE(_GTN_SAVESTACKCOPY(stack, 0, scratchPath.data(), nullptr));
    ObjectHandle scratch = Open("scratch.sta");
    ASSERT_NE(scratch, nullptr);
    // Clearing also starts the write count afresh, so `writes` covers the recopy alone and not the
    // saving and opening of the twin.
    ClearFileFaults();
    ObjectHandle redone = _GTN_RECOPYSTACK(scratch, nullptr);
    ASSERT_NE(redone, nullptr);
    const uint32_t writes = FileWriteCount();
    ASSERT_GT(writes, 0u);
    CloseStack(redone);
    // The twin's file stays in the folder, so the number to hold is taken now and not assumed to
    // be 1.
    const size_t files = FilesIn(Path(""));
    // A failure that hits only the closing of the old file lets the recopy
    // succeed: then the rewritten stack carries on.
    int failures = 0;
    // The step limits the loop to at most 16 rounds spread over the whole copy. With 100 writes it
    // is 1 + 6 = 7, giving n = 1, 8, 15 and so on up to 99; with fewer than 16 writes each one is
    // tried.
    for (uint32_t n = 1; n <= writes; n += 1 + writes / 16) {
        // The file is read again in each round because an earlier round may have succeeded and
        // replaced it.
        const std::vector<char> was = FileBytes(Path("keep.sta"));
        ClearFileFaults();
        // Write n fails with none of its bytes let through, and the writes after it work again, so
        // the cleanup after the failure can reach the disk.
        FailNthFileWrite(n, 0, false);
        ObjectHandle result = _GTN_RECOPYSTACK(stack, nullptr);
        ClearFileFaults();
        EXPECT_FALSE(_GTN_ISCOPYINGSTACK());
        EXPECT_EQ(FilesIn(Path("")), files) << n;
        // A null result means the old handle is still open and valid. Otherwise that handle is
        // gone and `stack` has to follow the new one, or the next round would use a stale handle.
        if (!result) {
            ++failures;
            EXPECT_EQ(FileBytes(Path("keep.sta")), was) << n;
        } else {
            stack = result;
        }
        SCOPED_TRACE(testing::Message() << "n=" << n << " of " << writes << (result ? " replaced" : " refused"));
        ExpectContent(stack, s, cardId, backgroundId);
    }
    // Without at least one refused copy the loop would have proved nothing about failures.
    EXPECT_GT(failures, 0);
    EXPECT_EQ(before.size() > 0, true);
    CloseStack(stack);
    stack = Open("keep.sta");
    ASSERT_NE(stack, nullptr);
    ExpectContent(stack, s, cardId, backgroundId);
    CloseStack(stack);
}

TEST_F(StoreTest, CopyIntoAnotherFormatGoesObjectByObject) {
    // A second format made of the built-in one's slots; it outlives the test,
    // since closing the database shuts every registered format down.
    static StackFormatDriver other;
    // Everything but the type id stays as in the built-in format, so only the differing id can
    // make the copy go object by object. The id has to be set before the format is registered.
    other = *BuiltinStackFormat();
    other.typeId = ClassIdOf("TST2");
    ASSERT_NE(_GTN_REGISTERSTACKFORMAT(&other), nullptr);
    ObjectHandle stack = Create("conv.sta");
    ASSERT_NE(stack, nullptr);
    Source s = Build(stack);
    const uint32_t cardId = P_(s.card)->objectId, backgroundId = P_(s.background)->objectId;
    Release(s.card);
    Release(s.background);
    std::vector<std::pair<uint16_t, uintptr_t>> codes;
    g_progress = &codes;
    auto path = P(Path("conv2.sta"));
    ASSERT_TRUE(_GTN_SAVESTACKCOPY(stack, other.typeId, path.data(), &Record));
    // The seven codes are the start, backgrounds next, one background done, cards next, one card
    // done, resources next and the end.
    EXPECT_EQ(codes.size(), 7u);
    EXPECT_EQ(codes.back(), (std::pair<uint16_t, uintptr_t>{kCopyEnded, 1}));
    CloseStack(stack);
    // The file names its format: it opens through that driver only.
    stack = _GTN_OPENSTACKFILE(&other, g_stackClass, kOpenReadWrite, path.data());
    ASSERT_NE(stack, nullptr) << GetUtilityError();
    ExpectContent(stack, s, cardId, backgroundId);
    CloseStack(stack);
}

// Both passwords go with a copy in the same format; reopening asks the
// user password of the original.
TEST_F(StoreTest, RecopiedStackKeepsItsPasswords) {
    keva_test::DialogDouble dialogs;
    ObjectHandle stack = Create("pw.sta");
    ASSERT_NE(stack, nullptr);
    const Protected p = BuildUnderUserPassword(stack);
    const Source& s = p.source;
    const uint32_t cardId = p.cardId, backgroundId = p.backgroundId;
    auto author = P("auth");
    ASSERT_TRUE(_GTN_CHANGESTACKPASSWORD(stack, kPasswordAuthor, author.data()));
    ASSERT_TRUE(_GTN_SAVESTACK(stack, 0, 0));
    dialogs.Script({keva_test::Type("usr")});
    ObjectHandle fresh = _GTN_RECOPYSTACK(stack, nullptr);
    ASSERT_NE(fresh, nullptr);
    // These two calls tell only that a password is set. Whether it is still the right one is
    // tested further down, by opening the file and verifying the author password.
    EXPECT_TRUE(_GTN_HASSTACKPASSWORD(fresh, kPasswordUser));
    EXPECT_TRUE(_GTN_HASSTACKPASSWORD(fresh, kPasswordAuthor));
    ExpectContent(fresh, s, cardId, backgroundId);
    CloseStack(fresh);
    // A wrong password followed by Cancel must give no stack at all, which shows that the password
    // is really checked against the file.
    dialogs.Script({keva_test::Type("wrong"), keva_test::Press(kDialogItemCancel)});
    EXPECT_EQ(Open("pw.sta"), nullptr);
    dialogs.Script({keva_test::Type("usr")});
    fresh = Open("pw.sta");
    ASSERT_NE(fresh, nullptr);
    dialogs.Script({keva_test::Type("auth")});
    EXPECT_TRUE(_GTN_VERIFYSTACKPASSWORD(fresh, kPasswordAuthor));
    ExpectContent(fresh, s, cardId, backgroundId);
    CloseStack(fresh);
}

// The stack being rebuilt is open, its user password known: the rebuild and
// the reopening of the rebuilt file ask for it once in all.
TEST_F(StoreTest, RebuildingAStackWithAUserPasswordAsksForItOnce) {
    keva_test::DialogDouble dialogs;
    ObjectHandle stack = Create("rebuild.sta");
    ASSERT_NE(stack, nullptr);
    const Protected p = BuildUnderUserPassword(stack);
    const Source& s = p.source;
    const uint32_t cardId = p.cardId, backgroundId = p.backgroundId;
    ASSERT_TRUE(_GTN_SAVESTACK(stack, 0, 0));
    // Three answers are ready though one should be enough. A needless second question would then
    // be answered and show up in the count of runs, instead of failing in some less clear way.
    dialogs.Script({keva_test::Type("usr"), keva_test::Type("usr"), keva_test::Type("usr")});
    ObjectHandle rebuilt = _GTN_REBUILDSTACK(stack, nullptr);
    ASSERT_NE(rebuilt, nullptr);
    EXPECT_EQ(dialogs.runs.size(), 1u);
    EXPECT_TRUE(dialogs.boxes.empty());
    EXPECT_TRUE(_GTN_HASSTACKPASSWORD(rebuilt, kPasswordUser));
    ExpectContent(rebuilt, s, cardId, backgroundId);
    CloseStack(rebuilt);
    // The rebuilt file still asks whoever opens it.
    dialogs.runs.clear();
    dialogs.Script({keva_test::Type("usr")});
    ObjectHandle again = Open("rebuild.sta");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(dialogs.runs.size(), 1u);
    CloseStack(again);
}

// Compacting an open stack whose user password was given reads its header
// from the file again without asking for the password a second time.
TEST_F(StoreTest, CompactingAStackWithAUserPasswordAsksNothing) {
    keva_test::DialogDouble dialogs;
    ObjectHandle stack = Create("compact.sta");
    ASSERT_NE(stack, nullptr);
    const Protected p = BuildUnderUserPassword(stack);
    const Source& s = p.source;
    const uint32_t cardId = p.cardId, backgroundId = p.backgroundId;
    ASSERT_TRUE(_GTN_SAVESTACK(stack, 0, 0));
    // The answer is there to be left over: if compacting asked, a run would be recorded and no
    // answer would remain.
    dialogs.Script({keva_test::Type("usr")});
    EXPECT_TRUE(_GTN_COMPACTSTACK(stack, true));
    EXPECT_TRUE(dialogs.runs.empty());
    EXPECT_EQ(dialogs.AnswersLeft(), 1u);
    // Compacting works on the stack in place, so the same handle stays in use, unlike after a
    // recopy or rebuild.
    ExpectContent(stack, s, cardId, backgroundId);
    CloseStack(stack);
}

// A copy onto the path of another open stack that stays open is refused.
TEST_F(StoreTest, SavingACopyOntoAnOpenStackFails) {
    ObjectHandle stack = Create("one.sta");
    ObjectHandle other = Create("two.sta");
    ASSERT_TRUE(stack && other);
    const std::vector<char> before = FileBytes(Path("two.sta"));
    auto path = P(Path("two.sta"));
    // The error is cleared first, so the code read below can only come from this call.
    SetUtilityError(0, nullptr);
    EXPECT_FALSE(_GTN_SAVESTACKCOPY(stack, 0, path.data(), nullptr));
    EXPECT_EQ(GetUtilityError(), kErrSaveToOpenedFile);
    EXPECT_EQ(FileBytes(Path("two.sta")), before);
    // Once the other stack is closed, the same call on the same path succeeds. The refusal was
    // about the file being open, not about its existing already.
    CloseStack(other);
    EXPECT_TRUE(_GTN_SAVESTACKCOPY(stack, 0, path.data(), nullptr));
    CloseStack(stack);
}

}  // namespace
}  // namespace store_test

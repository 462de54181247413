// Cards, backgrounds and components through their exports, on real stack
// files: ids, names, order, marks and contents survive a reopen; deletions
// cascade; card order arrays follow their traces; a background field moves
// between shared and per-card text without keeping a second copy.
#include <algorithm>
#include <numeric>
#include <random>

#include "dialog_double.h"
#include "object_store_support.h"
#include "platform/util/handles.h"
#include "stackdb/file_faults.h"

namespace store_test {
namespace {

using keva_test::DialogDouble;
using keva_test::Press;
using keva_test::Type;

// Builds a small stack, acts on it through the exported calls and mostly compares the result after
// saving, closing and opening the file again, so that the answers come from disk and not from live
// objects. BuildStack supplies the same seven objects with fixed ids to nearly every test, and
// CardIds reads the order back. Objects are counted references: what a lookup or creation returns
// is released by the test, except where a delete call takes the reference over. Changed bits in
// the records are cleared or read directly where a test must tell a real change from a call that
// did nothing.
std::vector<uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

std::string NameOfCard(ObjectHandle card) {
    unsigned char name[256];
    // The helpers that return a value use EXPECT throughout, since GoogleTest's ASSERT macros can
    // only leave a function returning void.
    EXPECT_TRUE(_GTN_GETCARDNAME(card, name));
    return S(name);
}

// Entries with the object id in a directory (every block of its chain).
int CountEntries(BlockRecord* directory, uint32_t objectId) {
    int n = 0;
    // The number runs on across the blocks of the chain, and the first null entry ends the count.
    // A null directory counts as 0, so a record that never stored such data needs no special case.
    for (int32_t i = 0; directory; ++i) {
        DirectoryPosition pos;
        uint8_t* e = _GTN_DIRGETREFBYNUMBER(directory, 0, i, &pos);
        if (!e) break;
        if (GetLE32(e + kDirEntryObjectId) == objectId) ++n;
    }
    return n;
}

// Ids of all cards in stack order.
std::vector<uint32_t> CardIds(ObjectHandle stack) {
    std::vector<uint32_t> ids;
    for (uint32_t i = 0; i < _GTN_GETCARDCOUNT(stack); ++i) {
        ObjectHandle card = _GTN_GETCARDBYNUMBER(stack, int32_t(i), nullptr);
        EXPECT_NE(card, nullptr);
        // The expectation above does not stop the function, so the loop must end here before the
        // null card is used.
        if (!card) break;
        ids.push_back(P_(card)->objectId);
        Release(card);
    }
    return ids;
}

// Two backgrounds, five cards, components on both layers:
//   A (2560): cards "a1" 2816, "a2" 3072 (marked), "a3" 3584; shared field "title", per-card field "note"
//   B (3328): cards "b1" 3840 (marked), "b2" 4096 (don't search); a field on b1
struct Layout {
    // Ids of the two fields on A and of the one on b1. They are taken from the live objects, so
    // the tests do not fix their values.
    uint32_t title = 0, note = 0, own = 0;
};

// Makes the stack but does not save it. Backgrounds and cards draw ids from one sequence in steps
// of 256, so the order of creation decides them: A, a1, a2, B, a3, b1, b2 get 2560 to 4096. Moving
// one of these calls changes the ids that the tests spell out.
Layout BuildStack(ObjectHandle stack) {
    Layout l;
    auto nA = P("A"), nB = P("B");
    ObjectHandle a = _GTN_CREATEBKGND(stack, nA.data(), -1);
    EXPECT_NE(a, nullptr);
    auto n1 = P("a1"), n2 = P("a2"), n3 = P("a3"), m1 = P("b1"), m2 = P("b2");
    ObjectHandle a1 = _GTN_CREATECARD(stack, n1.data(), -1, a);
    ObjectHandle a2 = _GTN_CREATECARD(stack, n2.data(), -1, a);
    ObjectHandle b = _GTN_CREATEBKGND(stack, nB.data(), -1);
    // Created after B, hence id 3584, but placed at number 2, directly behind a2. Order in the
    // stack and order of ids are thus independent.
    ObjectHandle a3 = _GTN_CREATECARD(stack, n3.data(), 2, a);
    ObjectHandle b1 = _GTN_CREATECARD(stack, m1.data(), -1, b);
    ObjectHandle b2 = _GTN_CREATECARD(stack, m2.data(), -1, b);
    EXPECT_TRUE(a1 && a2 && b && a3 && b1 && b2);

    auto title = P("title"), note = P("note"), own = P("own");
    // The second argument decides the kind of field: without a card the text belongs to the
    // background, while with one, as for "note" below, each card has its own.
    ObjectHandle t = _GTN_CREATEBKGNDCC(a, nullptr, g_fieldClass, title.data(), -1, false);
    EXPECT_NE(t, nullptr);
    l.title = P_(t)->objectId;
    SetBytes(TextOf(t), Bytes("shared title"));
    ObjectHandle n = _GTN_CREATEBKGNDCC(a, a1, g_fieldClass, note.data(), -1, false);
    EXPECT_NE(n, nullptr);
    l.note = P_(n)->objectId;
    SetBytes(TextOf(n), Bytes("note on a1"));
    // Looking the field up through another card makes a second object with the same id, whose text
    // starts apart from the first.
    ObjectHandle n2seen = _GTN_GETBKGNDCCBYID(a, a2, g_fieldClass, l.note);
    EXPECT_NE(n2seen, nullptr);
    EXPECT_NE(n2seen, n);   // one live instance per card
    SetBytes(TextOf(n2seen), Bytes("note on a2"));
    ObjectHandle o = _GTN_CREATECARDCC(b1, g_fieldClass, own.data(), -1, false);
    EXPECT_NE(o, nullptr);
    l.own = P_(o)->objectId;
    SetBytes(TextOf(o), Bytes("own text"));
    // This is the only info stored in the whole stack, and the rewrite test relies on that.
    SetBytes(InfoOf(o), {1, 2, 3, 4});

    EXPECT_TRUE(_GTN_SETCARDMARKED(a2, 1));
    EXPECT_TRUE(_GTN_SETCARDMARKED(b1, 1));
    EXPECT_TRUE(_GTN_SETCARDDONTSEARCH(b2, 1));
    // The objects are let go but the stack stays open, so callers look them up again by id or
    // number.
    for (ObjectHandle h : {t, n, n2seen, o, a1, a2, a3, b1, b2, a, b}) Release(h);
    return l;
}

TEST_F(StoreTest, StackReopensWithIdsNamesOrderMarksAndContents) {
    ObjectHandle stack = Create("whole.sta");
    ASSERT_NE(stack, nullptr);
    const Layout l = BuildStack(stack);
    ASSERT_TRUE(_GTN_SAVESTACK(stack, 0, 0));
    CloseStack(stack);

    stack = Open("whole.sta");
    ASSERT_NE(stack, nullptr);
    EXPECT_EQ(_GTN_GETBKGNDCOUNT(stack), 2u);
    EXPECT_EQ(CardIds(stack), (std::vector<uint32_t>{2816, 3072, 3584, 3840, 4096}));
    // The last two columns are the background's id and the card's number within it.
    // _GTN_GETCARDNUMBER counts through the whole stack for id 0 and within one background
    // otherwise, so b1 is 3 in the first count and 0 in the second.
    const struct { const char* name; bool marked; bool dontSearch; uint32_t bg; int32_t inBg; } rows[] = {
        {"a1", false, false, 2560, 0}, {"a2", true, false, 2560, 1}, {"a3", false, false, 2560, 2},
        {"b1", true, false, 3328, 0}, {"b2", false, true, 3328, 1}};
    for (int i = 0; i < 5; ++i) {
        ObjectHandle card = _GTN_GETCARDBYNUMBER(stack, i, nullptr);
        ASSERT_NE(card, nullptr);
        EXPECT_EQ(NameOfCard(card), rows[i].name);
        EXPECT_EQ(_GTN_GETCARDMARKED(card), rows[i].marked) << i;
        EXPECT_EQ(_GTN_GETCARDDONTSEARCH(card), rows[i].dontSearch) << i;
        EXPECT_EQ(_GTN_GETCARDNUMBER(card, 0), i);
        EXPECT_EQ(_GTN_GETCARDNUMBER(card, rows[i].bg), rows[i].inBg);
        Release(card);
    }
    ObjectHandle a = _GTN_GETBKGNDBYNUMBER(stack, 0);
    ObjectHandle b = _GTN_GETBKGNDBYNUMBER(stack, 1);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(P_(a)->objectId, 2560u);
    EXPECT_EQ(P_(b)->objectId, 3328u);
    unsigned char name[256];
    EXPECT_TRUE(_GTN_GETBKGNDNAME(b, name));
    EXPECT_EQ(S(name), "B");
    EXPECT_EQ(_GTN_GETBKGNDCARDCOUNT(a), 3u);
    EXPECT_EQ(_GTN_GETBKGNDCARDCOUNT(b), 2u);
    EXPECT_EQ(_GTN_GETSUBOBJECTCOUNT(a, nullptr), 2);
    EXPECT_EQ(_GTN_GETSUBOBJECTCOUNT(a, g_fieldClass), 2);
    // A class with no component counts as 0, while null in the call above counts every class.
    EXPECT_EQ(_GTN_GETSUBOBJECTCOUNT(a, g_placeholderClass), 0);

    ObjectHandle a1 = _GTN_GETCARDBYNUMBER(stack, 0, nullptr);
    ObjectHandle a2 = _GTN_GETCARDBYNUMBER(stack, 1, nullptr);
    ObjectHandle b1 = _GTN_GETCARDBYNUMBER(stack, 3, nullptr);
    // Stored as "title": a search by name ignores case.
    auto title = P("TITLE");
    ObjectHandle t1 = _GTN_GETBKGNDCCBYNAME(a, a1, nullptr, title.data());
    ObjectHandle t2 = _GTN_GETBKGNDCCBYNAME(a, a2, nullptr, title.data());
    ASSERT_TRUE(t1 && t2);
    EXPECT_EQ(t1, t2);   // shared: one object whatever the card
    EXPECT_EQ(BytesOf(TextOf(t1)), Bytes("shared title"));
    ObjectHandle n1 = _GTN_GETBKGNDCCBYID(a, a1, g_fieldClass, l.note);
    ObjectHandle n2 = _GTN_GETBKGNDCCBYID(a, a2, g_fieldClass, l.note);
    ASSERT_TRUE(n1 && n2);
    EXPECT_EQ(BytesOf(TextOf(n1)), Bytes("note on a1"));
    EXPECT_EQ(BytesOf(TextOf(n2)), Bytes("note on a2"));
    // True counts among all components of the layer. "title" was created first and is number 0.
    EXPECT_EQ(_GTN_GETCCNUMBER(n1, true), 1);
    EXPECT_TRUE(_GTN_GETCCNAME(n2, name));
    EXPECT_EQ(S(name), "note");
    ObjectHandle o = _GTN_GETCARDCCBYNUMBER(b1, g_fieldClass, 0);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(P_(o)->objectId, l.own);
    EXPECT_EQ(BytesOf(TextOf(o)), Bytes("own text"));
    EXPECT_EQ(BytesOf(InfoOf(o)), (std::vector<uint8_t>{1, 2, 3, 4}));
    // t1 and t2 are the same object, but each lookup gave a reference, so both are released.
    for (ObjectHandle h : {t1, t2, n1, n2, o, a1, a2, b1, a, b}) Release(h);
    CloseStack(stack);
}

TEST_F(StoreTest, ReorderCardsFollowsTheMoveTrace) {
    ObjectHandle stack = Create("order.sta");
    ASSERT_NE(stack, nullptr);
    BuildStack(stack);
    ASSERT_TRUE(_GTN_SAVESTACK(stack, 0, 0));
    ObjectRecord* header = StoreRecordOf(stack);
    struct Row {
        // A card's element sits at index k + 1; the element at index 0 is not filled in by the
        // tests.
        std::vector<uint32_t> present;    // element for new number k: present number
        std::vector<uint32_t> after;      // the elements once applied
        std::vector<uint32_t> ids;        // card ids in the new order
        bool moves;
    };
    // The rows build on one another. The last one reverses the order left by the second, which is
    // why 2816 stays in the middle and 3584 goes from first to last.
    const Row rows[] = {
        {{0, 1, 2, 3, 4}, {0, 1, 2, 3, 4}, {2816, 3072, 3584, 3840, 4096}, false},
        // Reversing the first three: 2 to 0, the rest become 2 and 1; 2 to 1; the last is 2.
        {{2, 1, 0, 3, 4}, {2, 2, 2, 3, 4}, {3584, 3072, 2816, 3840, 4096}, true},
        {{4, 3, 2, 1, 0}, {4, 4, 4, 4, 4}, {4096, 3840, 2816, 3072, 3584}, true},
    };
    for (const Row& row : rows) {
        ASSERT_TRUE(_GTN_SAVESTACK(stack, 0, 0));
        // Saving and clearing the bits before each row makes the check at its end speak of this
        // reorder alone. The first row moves nothing and must leave them clear.
        SetRecordU8(header, kHeaderChangedBits, 0);
        Handle order = AllocHandle(kCardOrderElementSize * 6);
        ASSERT_NE(order, nullptr);
        uint8_t* e = static_cast<uint8_t*>(HandleData(order));
        for (uint32_t k = 0; k < 5; ++k) {
            PutLE32(e + kCardOrderElementSize * (k + 1), row.present[k]);
            e[kCardOrderElementSize * (k + 1) + 4] = uint8_t(0xA0 + k);   // the caller's key stays
        }
        _GTN_REORDERCARDS(stack, order);
        // The call writes the adjusted numbers into the caller's array, so the data is fetched
        // again from the handle.
        e = static_cast<uint8_t*>(HandleData(order));
        for (uint32_t k = 0; k < 5; ++k) {
            EXPECT_EQ(GetLE32(e + kCardOrderElementSize * (k + 1)), row.after[k]) << k;
            EXPECT_EQ(e[kCardOrderElementSize * (k + 1) + 4], 0xA0 + k);
        }
        FreeHandle(order);
        EXPECT_EQ(CardIds(stack), row.ids);
        EXPECT_EQ((RecordU8(header, kHeaderChangedBits) & kChangedCards) != 0, row.moves);
    }
    ASSERT_TRUE(_GTN_SAVESTACK(stack, 0, 0));
    CloseStack(stack);
    stack = Open("order.sta");
    ASSERT_NE(stack, nullptr);
    EXPECT_EQ(CardIds(stack), rows[2].ids);
    CloseStack(stack);
}

// The cards' new order and the elements written back, as moving the cards
// one at a time and adjusting the later elements step by step leaves them.
struct ReorderModel {
    std::vector<uint32_t> ids;
    std::vector<uint32_t> after;
};
// Taking a card from p and putting it in at i shifts the cards from i to p - 1 up by one, so
// pending numbers below p are raised. With cards A, B, C and elements 1, 2, 0: B moves to the
// front and the 0 becomes 1; C moves to place 1 and that 1 becomes 2; the last is in place. The
// result is B, C, A with elements 1, 2, 2.
ReorderModel ModelReorder(std::vector<uint32_t> ids, std::vector<uint32_t> elements) {
    for (size_t i = 0; i < elements.size(); ++i) {
        const uint32_t p = elements[i];
        // An element that already names its own place needs no move and shifts nothing.
        if (p == i) continue;
        const uint32_t moved = ids[p];
        ids.erase(ids.begin() + long(p));
        ids.insert(ids.begin() + long(i), moved);
        for (size_t k = i + 1; k < elements.size(); ++k)
            if (elements[k] < p) ++elements[k];
    }
    return {ids, elements};
}

TEST_F(StoreTest, ReorderOfManyCardsMatchesMovingThemOneAtATime) {
    ObjectHandle stack = Create("many.sta");
    ASSERT_NE(stack, nullptr);
    BuildStack(stack);
    auto name = P("bg");
    ObjectHandle background = _GTN_CREATEBKGND(stack, name.data(), -1);
    ASSERT_NE(background, nullptr);
    // Enough cards for the card directory to span many blocks.
    for (int i = 0; i < 600; ++i) Release(_GTN_CREATECARD(stack, nullptr, -1, background));
    Release(background);
    ASSERT_TRUE(_GTN_SAVESTACK(stack, 0, 0));
    const uint32_t count = _GTN_GETCARDCOUNT(stack);
    // The fixed seed repeats the same random sequence on each run. The expected order comes from
    // the model, so the exact permutation does not matter.
    std::mt19937 random(30);
    // A permutation, and one with a number twice (adjusted step by step as
    // before).
    std::vector<uint32_t> permutation(count);
    std::iota(permutation.begin(), permutation.end(), 0u);
    std::shuffle(permutation.begin(), permutation.end(), random);
    std::vector<uint32_t> duplicates = permutation;
    // One number now occurs twice and another is missing. After the first use of p, the second is
    // not raised, since only smaller numbers are, and so names whichever card has come to lie at
    // p.
    duplicates[7] = duplicates[3];
    for (const std::vector<uint32_t>* rows : {&permutation, &duplicates}) {
        const std::vector<uint32_t>& elements = *rows;
        // Read anew for each round, because the second starts from the order that the first one
        // left.
        const std::vector<uint32_t> before = CardIds(stack);
        const ReorderModel expected = ModelReorder(before, elements);
        Handle order = AllocHandle(kCardOrderElementSize * (count + 1));
        ASSERT_NE(order, nullptr);
        uint8_t* e = static_cast<uint8_t*>(HandleData(order));
        for (uint32_t k = 0; k < count; ++k) PutLE32(e + kCardOrderElementSize * (k + 1), elements[k]);
        _GTN_REORDERCARDS(stack, order);
        e = static_cast<uint8_t*>(HandleData(order));
        std::vector<uint32_t> after(count);
        for (uint32_t k = 0; k < count; ++k) after[k] = GetLE32(e + kCardOrderElementSize * (k + 1));
        FreeHandle(order);
        EXPECT_EQ(CardIds(stack), expected.ids);
        EXPECT_EQ(after, expected.after);
        // Checks the way back from card to number on a sample, every 97th card, which spreads over
        // the length of the directory.
        for (uint32_t k = 0; k < count; k += 97) {
            ObjectHandle card = _GTN_GETCARDBYNUMBER(stack, int32_t(k), nullptr);
            ASSERT_NE(card, nullptr);
            EXPECT_EQ(_GTN_GETCARDNUMBER(card, 0), int32_t(k));
            Release(card);
        }
    }
    const std::vector<uint32_t> final = CardIds(stack);
    ASSERT_TRUE(_GTN_SAVESTACK(stack, 0, 0));
    CloseStack(stack);
    stack = Open("many.sta");
    ASSERT_NE(stack, nullptr);
    // The order must hold on disk too, where it is read from the saved directory and not from
    // blocks changed in memory.
    EXPECT_EQ(CardIds(stack), final);
    CloseStack(stack);
}

TEST_F(StoreTest, ReorderRefusesAnArrayShorterThanTheCards) {
    ObjectHandle stack = Create("short.sta");
    ASSERT_NE(stack, nullptr);
    BuildStack(stack);
    // Room for two cards in a stack of five, and the two elements ask for a swap. The order
    // afterwards shows that the call does not carry out even the part it was given.
    Handle order = AllocHandle(kCardOrderElementSize * 3);
    uint8_t* e = static_cast<uint8_t*>(HandleData(order));
    PutLE32(e + kCardOrderElementSize, 1);
    PutLE32(e + 2 * kCardOrderElementSize, 0);
    _GTN_REORDERCARDS(stack, order);
    FreeHandle(order);
    EXPECT_EQ(CardIds(stack), (std::vector<uint32_t>{2816, 3072, 3584, 3840, 4096}));
    CloseStack(stack);
}

TEST_F(StoreTest, NamesNumbersAndFlagsAnswerWhetherTheyChanged) {
    ObjectHandle stack = Create("flags.sta");
    ASSERT_NE(stack, nullptr);
    BuildStack(stack);
    ASSERT_TRUE(_GTN_SAVESTACK(stack, 0, 0));
    ObjectRecord* header = StoreRecordOf(stack);
    ObjectHandle last = _GTN_GETCARDBYNUMBER(stack, 4, nullptr);
    ObjectHandle first = _GTN_GETCARDBYNUMBER(stack, 0, nullptr);
    ASSERT_TRUE(last && first);
    // From here to the check for 0, every call asks for what is already so. It must answer false
    // and must not mark the stack as changed.
    SetRecordU8(header, kHeaderChangedBits, 0);
    auto same = P("b2"), other = P("renamed");
    EXPECT_FALSE(_GTN_SETCARDNAME(last, same.data()));
    // -1 stands for the last place, which this card already has; number 4 names the same place
    // outright.
    EXPECT_FALSE(_GTN_SETCARDNUMBER(last, -1));
    EXPECT_FALSE(_GTN_SETCARDNUMBER(last, 4));
    ObjectHandle marked = _GTN_GETCARDBYNUMBER(stack, 1, nullptr);
    // The low byte of 0x0101 is 1, so this asks to mark a card that is marked.
    EXPECT_FALSE(_GTN_SETCARDMARKED(marked, 0x0101));   // already marked
    Release(marked);
    EXPECT_FALSE(_GTN_SETCARDMARKED(first, 0x0100));   // only the low byte counts
    EXPECT_EQ(RecordU8(header, kHeaderChangedBits), 0);
    EXPECT_TRUE(_GTN_SETCARDNAME(last, other.data()));
    EXPECT_EQ(NameOfCard(last), "renamed");
    EXPECT_TRUE(_GTN_SETCARDNUMBER(last, 0));
    EXPECT_EQ(_GTN_GETCARDNUMBER(last, 0), 0);
    // Moving the last card to the front pushes the former first one to number 1.
    EXPECT_EQ(_GTN_GETCARDNUMBER(first, 0), 1);
    EXPECT_TRUE(_GTN_SETCARDNUMBER(last, -1));
    EXPECT_EQ(_GTN_GETCARDNUMBER(last, 0), 4);
    EXPECT_NE(RecordU8(header, kHeaderChangedBits) & kChangedCards, 0);
    ObjectHandle b = _GTN_GETBKGNDBYNUMBER(stack, 1);
    EXPECT_TRUE(_GTN_SETBKGNDNUMBER(b, 0));
    EXPECT_EQ(_GTN_GETBKGNDNUMBER(b), 0);
    EXPECT_FALSE(_GTN_GETBKGNDDONTSEARCH(b));
    EXPECT_TRUE(_GTN_SETBKGNDDONTSEARCH(b, 1));
    EXPECT_TRUE(_GTN_GETBKGNDDONTSEARCH(b));
    Release(b);
    Release(first);
    Release(last);
    CloseStack(stack);
}

TEST_F(StoreTest, UnboundObjectsAnswerTheirFixedValues) {
    // The object belongs to no stack and has no record behind it. Callers still get a definite
    // answer from each export instead of a failure.
    ObjectHandle card = NewObject(g_cardClass);
    // Filled beforehand with a name of length 3, so the length 0 found afterwards must have been
    // written by the call.
    unsigned char name[256] = {3, 'x', 'y', 'z'};
    auto n = P("n");
    EXPECT_TRUE(_GTN_GETCARDNAME(card, name));
    EXPECT_EQ(name[0], 0);
    EXPECT_TRUE(_GTN_SETCARDNAME(card, n.data()));
    EXPECT_TRUE(_GTN_SETCARDNUMBER(card, 3));
    EXPECT_EQ(_GTN_GETCARDNUMBER(card, 0), 0);
    EXPECT_FALSE(_GTN_GETCARDMARKED(card));
    // The defaults differ: without a record a card counts as not marked but also as not to be
    // searched.
    EXPECT_TRUE(_GTN_GETCARDDONTSEARCH(card));
    EXPECT_EQ(_GTN_GETSUBOBJECTCOUNT(card, nullptr), 0);
    EXPECT_EQ(_GTN_CREATECARDCC(card, g_fieldClass, nullptr, -1, false), nullptr);
    bool owns = false;
    EXPECT_EQ(_GTN_GETCARDCCLIST(card, 1, &owns), nullptr);
    // The background exports are given the same card. They answer false and -1, where the card
    // exports above answered true for a setter and 0 for the number.
    EXPECT_FALSE(_GTN_SETBKGNDNAME(card, n.data()));
    EXPECT_EQ(_GTN_GETBKGNDNUMBER(card), -1);
    EXPECT_TRUE(_GTN_DELETECARD(card));   // releases it
}

TEST_F(StoreTest, DeletingTheLastCardOfABackgroundDeletesTheBackground) {
    ObjectHandle stack = Create("cascade.sta");
    ASSERT_NE(stack, nullptr);
    BuildStack(stack);
    ASSERT_TRUE(_GTN_SAVESTACK(stack, 0, 0));
    // This reference is held through both deletions, so the test can look at the object after its
    // background is gone from the stack.
    ObjectHandle b = _GTN_GETBKGNDBYID(stack, 3328);
    ASSERT_NE(b, nullptr);
    ObjectHandle b2 = _GTN_GETCARDBYID(stack, 4096, nullptr);
    // The deletion takes over the reference from the lookup, so b2 must not be released or used
    // after this.
    ASSERT_TRUE(_GTN_DELETECARD(b2));
    EXPECT_EQ(_GTN_GETBKGNDCOUNT(stack), 2u);
    EXPECT_EQ(_GTN_GETBKGNDCARDCOUNT(b), 1u);
    ObjectHandle b1 = _GTN_GETCARDBYID(stack, 3840, nullptr);
    ASSERT_TRUE(_GTN_DELETECARD(b1));
    EXPECT_EQ(_GTN_GETBKGNDCOUNT(stack), 1u);
    EXPECT_EQ(StoreRecordOf(b), nullptr);   // unbound by the deletion
    // Losing its record does not free the object; our reference still has to be given back.
    Release(b);
    EXPECT_EQ(CardIds(stack), (std::vector<uint32_t>{2816, 3072, 3584}));
    ASSERT_TRUE(_GTN_SAVESTACK(stack, 0, 0));
    CloseStack(stack);

    stack = Open("cascade.sta");
    ASSERT_NE(stack, nullptr);
    EXPECT_EQ(_GTN_GETBKGNDCOUNT(stack), 1u);
    EXPECT_EQ(_GTN_GETBKGNDBYID(stack, 3328), nullptr);
    EXPECT_EQ(CardIds(stack), (std::vector<uint32_t>{2816, 3072, 3584}));
    CloseStack(stack);
}

TEST_F(StoreTest, DeletingABackgroundDeletesAllItsCards) {
    ObjectHandle stack = Create("bgdel.sta");
    ASSERT_NE(stack, nullptr);
    BuildStack(stack);
    ASSERT_TRUE(_GTN_SAVESTACK(stack, 0, 0));
    // Measured after a save, as the figure it is compared with below, so pending writes do not
    // blur the difference.
    const uint32_t sizeBefore = _GTN_GETSTACKFREESIZE(stack);
    ObjectHandle a = _GTN_GETBKGNDBYID(stack, 2560);
    ASSERT_NE(a, nullptr);
    Retain(a);   // ours, beyond the one the deletion takes over
    ASSERT_TRUE(_GTN_DELETEBKGND(a));
    EXPECT_EQ(StoreRecordOf(a), nullptr);
    Release(a);
    EXPECT_EQ(_GTN_GETCARDCOUNT(stack), 2u);
    EXPECT_EQ(_GTN_GETBKGNDCOUNT(stack), 1u);
    // The cards of B keep their ids and close up to numbers 0 and 1.
    EXPECT_EQ(CardIds(stack), (std::vector<uint32_t>{3840, 4096}));
    ASSERT_TRUE(_GTN_SAVESTACK(stack, 0, 0));
    EXPECT_GT(_GTN_GETSTACKFREESIZE(stack), sizeBefore);   // the deleted blocks' space came back
    CloseStack(stack);
    stack = Open("bgdel.sta");
    ASSERT_NE(stack, nullptr);
    EXPECT_EQ(CardIds(stack), (std::vector<uint32_t>{3840, 4096}));
    ObjectHandle b = _GTN_GETBKGNDBYNUMBER(stack, 0);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(P_(b)->objectId, 3328u);
    EXPECT_EQ(_GTN_GETBKGNDCARDCOUNT(b), 2u);
    Release(b);
    CloseStack(stack);
}

// Decides the answer of the method below. It stays false while the stack is built and first saved,
// because the background must still be writable then.
bool g_backgroundLocked = false;
intptr_t LockedBackground(ObjectHandle) { return g_backgroundLocked ? 1 : 0; }

TEST_F(StoreTest, LockedBackgroundKeepsItsRecordButItsCardCountFollows) {
    _GTN_ADDMETHOD(g_backgroundClass, kSelGetCantModifyInfo,
                   Bind<&LockedBackground>(kSelGetCantModifyInfo).function);
    ObjectHandle stack = Create("locked.sta");
    ASSERT_NE(stack, nullptr);
    BuildStack(stack);
    ASSERT_TRUE(_GTN_SAVESTACK(stack, 0, 0));
    ObjectHandle a = _GTN_GETBKGNDBYID(stack, 2560);
    ASSERT_NE(a, nullptr);
    // Kept to compare with the value on disk after reopening, which must not have moved with the
    // change made in memory.
    const uint32_t highest = RecordU32(StoreRecordOf(a), kRecHighestSubId);
    g_backgroundLocked = true;
    // The reference goes straight from the lookup into the deletion, which takes it over.
    ASSERT_TRUE(_GTN_DELETECARD(_GTN_GETCARDBYID(stack, 3584, nullptr)));
    EXPECT_EQ(_GTN_GETBKGNDCARDCOUNT(a), 2u);
    auto name = P("a4");
    ObjectHandle a4 = _GTN_CREATECARD(stack, name.data(), -1, a);
    ASSERT_NE(a4, nullptr);
    // The next id after 4096. The deleted card's 3584 is not given out again.
    EXPECT_EQ(P_(a4)->objectId, 4352u);
    Release(a4);
    EXPECT_EQ(_GTN_GETBKGNDCARDCOUNT(a), 3u);
    // A change of the record itself stays in memory only.
    SetRecordU32(StoreRecordOf(a), kRecHighestSubId, highest + 40);
    // The field was set directly in the record, so the record is marked by hand; the saves below
    // then have a change they must keep from the file.
    _GTN_SETBLOCKDIRTY(StoreRecordOf(a), true);
    // A failing read or write of the stored copy is reported.
    FailNthFileRead(1, 0, false);
    // Saving a locked background reads the stored record and writes it back with the new card
    // count. The fault hits the first read, then in the second attempt the first write, and
    // neither failure may pass as success.
    EXPECT_FALSE(_GTN_SAVEBKGND(a, 0, 0));
    ClearFileFaults();
    FailNthFileWrite(1, 0, false);
    EXPECT_FALSE(_GTN_SAVEBKGND(a, 0, 0));
    ClearFileFaults();
    // With the faults cleared the same save succeeds, so the failed attempts have not lost the
    // pending count.
    ASSERT_TRUE(_GTN_SAVEBKGND(a, 0, 0));
    ASSERT_TRUE(_GTN_SAVESTACK(stack, 0, 0));
    Release(a);
    CloseStack(stack);
    g_backgroundLocked = false;

    stack = Open("locked.sta");
    ASSERT_NE(stack, nullptr);
    a = _GTN_GETBKGNDBYID(stack, 2560);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(_GTN_GETBKGNDCARDCOUNT(a), 3u);
    EXPECT_EQ(RecordU32(StoreRecordOf(a), kRecHighestSubId), highest);
    // a4 belongs to A but was created with position -1, so it stands behind B's cards at the end
    // of the stack.
    EXPECT_EQ(CardIds(stack), (std::vector<uint32_t>{2816, 3072, 3840, 4096, 4352}));
    Release(a);
    CloseStack(stack);
}

TEST_F(StoreTest, SharedFieldSwitchedToPerCardAndBackKeepsItsTextOnce) {
    ObjectHandle stack = Create("switch.sta");
    ASSERT_NE(stack, nullptr);
    const Layout l = BuildStack(stack);
    ASSERT_TRUE(_GTN_SAVESTACK(stack, 0, 0));
    ObjectHandle a = _GTN_GETBKGNDBYID(stack, 2560);
    ObjectHandle a1 = _GTN_GETCARDBYID(stack, 2816, nullptr);
    ObjectHandle a2 = _GTN_GETCARDBYID(stack, 3072, nullptr);
    ASSERT_TRUE(a && a1 && a2);
    ObjectRecord* bg = StoreRecordOf(a);
    // Counts where the field's text is stored: with the background, on a1 or on a2. For the cards
    // the second argument is true, which picks the texts they keep for background fields and not
    // those of their own components.
    auto textCopies = [&]() {
        struct { int shared, onA1, onA2; } c{};
        c.shared = CountEntries(_GTN_GETTEXTDATADIR(bg, false, false, 0), l.title);
        c.onA1 = CountEntries(_GTN_GETTEXTDATADIR(StoreRecordOf(a1), true, false, 0), l.title);
        c.onA2 = CountEntries(_GTN_GETTEXTDATADIR(StoreRecordOf(a2), true, false, 0), l.title);
        return c;
    };
    auto c = textCopies();
    EXPECT_EQ(c.shared, 1);
    EXPECT_EQ(c.onA1 + c.onA2, 0);

    ObjectHandle t = _GTN_GETBKGNDCCBYID(a, a1, g_fieldClass, l.title);
    ASSERT_NE(t, nullptr);
    ASSERT_TRUE(_GTN_SETCCSHAREDDATA(t, false, a1, false));
    // The live object is kept and bound to the card's record, so references to it stay valid
    // across the switch.
    EXPECT_EQ(StoreRecordOf(t), StoreRecordOf(a1));
    EXPECT_TRUE(_GTN_SETCCSHAREDDATA(t, false, a1, false));   // already per-card: nothing to do
    ASSERT_TRUE(_GTN_SAVESTACK(stack, 0, 0));
    c = textCopies();
    // The text moved with the object: the background gives up its entry in the same save that
    // gives a1 one. A count of 1 in both places would be the second copy this test guards against.
    EXPECT_EQ(c.shared, 0);
    EXPECT_EQ(c.onA1, 1);
    EXPECT_EQ(c.onA2, 0);

    // Seen through a2 it is a second per-card instance with text of its own.
    ObjectHandle t2 = _GTN_GETBKGNDCCBYID(a, a2, g_fieldClass, l.title);
    ASSERT_NE(t2, nullptr);
    EXPECT_NE(t2, t);
    // Gives a2 stored text as well, so that switching back has an entry to remove on a card other
    // than the current one.
    SetBytes(TextOf(t2), Bytes("a2's own"));
    ASSERT_TRUE(_GTN_SAVESTACK(stack, 0, 0));
    c = textCopies();
    EXPECT_EQ(c.onA1 + c.onA2, 2);

    ASSERT_TRUE(_GTN_SETCCSHAREDDATA(t, true, a1, true));
    EXPECT_EQ(StoreRecordOf(t), bg);
    // The instance on a2 stands for nothing now: a change to it writes nothing.
    EXPECT_EQ(StoreRecordOf(t2), nullptr);
    SetBytes(static_cast<TestObject*>(t2)->c.partData, Bytes("late edit"));
    // Letting go of the changed object is the last moment at which its text could be stored. The
    // counts after the next save show that it was not.
    Release(t2);
    ObjectHandle seen = _GTN_GETBKGNDCCBYID(a, a2, g_fieldClass, l.title);
    EXPECT_EQ(seen, t);   // through any card: the shared one
    Release(seen);
    ASSERT_TRUE(_GTN_SAVESTACK(stack, 0, 0));
    c = textCopies();
    EXPECT_EQ(c.shared, 1);
    EXPECT_EQ(c.onA1 + c.onA2, 0);
    for (ObjectHandle h : {t, a1, a2, a}) Release(h);
    CloseStack(stack);

    stack = Open("switch.sta");
    ASSERT_NE(stack, nullptr);
    a = _GTN_GETBKGNDBYID(stack, 2560);
    a2 = _GTN_GETCARDBYID(stack, 3072, nullptr);
    t = _GTN_GETBKGNDCCBYID(a, a2, g_fieldClass, l.title);
    ASSERT_NE(t, nullptr);
    // The text that went from the background to a1 and back. Neither "a2's own" nor the late edit
    // has taken its place.
    EXPECT_EQ(BytesOf(TextOf(t)), Bytes("shared title"));
    for (ObjectHandle h : {t, a2, a}) Release(h);
    CloseStack(stack);
}

TEST_F(StoreTest, ComponentNamesNumbersSwitchesAndDeletion) {
    ObjectHandle stack = Create("cc.sta");
    ASSERT_NE(stack, nullptr);
    const Layout l = BuildStack(stack);
    ObjectHandle b1 = _GTN_GETCARDBYID(stack, 3840, nullptr);
    ASSERT_NE(b1, nullptr);
    auto second = P("second"), other = P("other");
    ObjectHandle f2 = _GTN_CREATECARDCC(b1, g_fieldClass, second.data(), 7, false);   // past the end: appended
    ObjectHandle p = _GTN_CREATECARDCC(b1, g_placeholderClass, other.data(), -1, true);
    ASSERT_TRUE(f2 && p);
    // Components are numbered in steps of one, apart from the ids of cards and backgrounds.
    EXPECT_EQ(P_(f2)->objectId, l.own + 1);
    // False counts within the component's class, where the field from BuildStack is 0. True, in
    // the next line, counts all three components and puts the placeholder last.
    EXPECT_EQ(_GTN_GETCCNUMBER(f2, false), 1);
    EXPECT_EQ(_GTN_GETCCNUMBER(p, true), 2);
    // The last of its class, though a component of another class follows.
    EXPECT_FALSE(_GTN_SETCCNUMBER(f2, -1, false));
    // The order on the card is now f2, the older field, then the placeholder; the directory index
    // and the list below depend on it.
    EXPECT_TRUE(_GTN_SETCCNUMBER(f2, 0, false));
    EXPECT_EQ(_GTN_GETCCNUMBER(f2, false), 0);
    EXPECT_FALSE(_GTN_SETCCNAME(f2, second.data()));
    auto renamed = P("Second");
    // A change of case alone counts as a new name, although searches by name ignore case.
    EXPECT_TRUE(_GTN_SETCCNAME(f2, renamed.data()));
    unsigned char name[256];
    EXPECT_TRUE(_GTN_GETCCNAME(f2, name));
    EXPECT_EQ(S(name), "Second");
    EXPECT_FALSE(_GTN_GETCCDONTSEARCH(f2));
    EXPECT_TRUE(_GTN_SETCCDONTSEARCH(f2, true));
    EXPECT_TRUE(_GTN_GETCCDONTSEARCH(f2));
    EXPECT_TRUE(_GTN_SETCCDONTSAVEDATA(f2, true));
    EXPECT_EQ(AsComponent(f2)->dontSaveData, 1);
    EXPECT_FALSE(_GTN_SETCCDONTSAVEDATA(f2, false));
    // A placeholder is numbered among the components of its stored class.
    EXPECT_EQ(_GTN_GETCCNUMBER(p, false), 0);
    // The class is stored in two places, the object and the key of its directory entry. Both are
    // changed, the entry at index 2 being the placeholder's. Counted among the fields it comes
    // after the two real ones, hence number 2.
    static_cast<TestObject*>(p)->realClassId = g_fieldClass->classId;
    SetRecordU32(BlockFromId(RecordU32(StoreRecordOf(b1), kRecSubDirectory)),
                 kEntryFirst + 2 * kEntrySize + kDirEntryKey, g_fieldClass->classId);
    EXPECT_EQ(_GTN_GETCCNUMBER(p, false), 2);

    bool owns = false;
    Handle list = _GTN_GETCARDCCLIST(b1, kPartMaskInfo, &owns);
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(owns);
    // Three object ids of 4 bytes each, in the order of the card. The list owns references to its
    // objects, so it is released together with them and needs their count.
    ASSERT_EQ(GetHandleSize(list), 12u);
    EXPECT_EQ(ObjectFromHandleId(GetLE32(static_cast<uint8_t*>(HandleData(list)))), f2);
    _GTN_RELEASEOBJECTLIST(list, 3);

    EXPECT_EQ(_GTN_GETSUBOBJECTCOUNT(b1, nullptr), 3);
    SetBytes(TextOf(f2), Bytes("gone soon"));
    // The text must be stored before the deletion, or there would be no entry whose removal the
    // count below could show.
    ASSERT_TRUE(_GTN_SAVESTACK(stack, 0, 0));
    const uint32_t f2Id = P_(f2)->objectId;
    // The deletion takes one reference. The extra one keeps f2 usable for the check that it lost
    // its record.
    Retain(f2);
    ASSERT_TRUE(_GTN_DELETECC(f2, false));
    EXPECT_EQ(StoreRecordOf(f2), nullptr);
    Release(f2);
    EXPECT_EQ(_GTN_GETSUBOBJECTCOUNT(b1, nullptr), 2);
    EXPECT_EQ(CountEntries(_GTN_GETTEXTDATADIR(StoreRecordOf(b1), false, false, 0), f2Id), 0);
    // Ids are never given twice, until the highest is reset on purpose.
    ObjectHandle f3 = _GTN_CREATECARDCC(b1, g_fieldClass, nullptr, -1, false);
    EXPECT_EQ(P_(f3)->objectId, P_(p)->objectId + 1);
    Retain(f3);
    ASSERT_TRUE(_GTN_DELETECC(f3, false));
    Release(f3);
    // With f3 deleted the highest id still in use is the placeholder's, and the mark goes back to
    // it. The next component would then get the id that f3 had.
    _GTN_RESETMAXUSEDID(b1);
    EXPECT_EQ(RecordU32(StoreRecordOf(b1), kRecHighestSubId), P_(p)->objectId);
    Release(p);
    Release(b1);
    CloseStack(stack);
}

TEST_F(StoreTest, RewriteWalkInDirectoryModeMarksDirectoriesOnly) {
    ObjectHandle stack = Create("rewrite.sta");
    ASSERT_NE(stack, nullptr);
    const Layout l = BuildStack(stack);
    ASSERT_TRUE(_GTN_SAVESTACK(stack, 0, 0));
    CloseStack(stack);
    stack = Open("rewrite.sta");
    ASSERT_NE(stack, nullptr);
    // A lambda that captures nothing can serve as a plain function pointer, and a static vector
    // can be reached without a capture. It outlives the test body, so it is cleared for a repeated
    // run.
    static std::vector<uint32_t> s_seen;
    s_seen.clear();
    RewriteProc record = [](ObjectHandle o, uint16_t mask, uint16_t extra) -> intptr_t {
        EXPECT_EQ(mask, kPartMaskInfo);
        EXPECT_EQ(extra, 7);
        s_seen.push_back(P_(o)->objectId);
        return 0;
    };
    // Held here, so that the walk's release does not save it at once.
    ObjectHandle b1 = _GTN_GETCARDBYID(stack, 3840, nullptr);
    ASSERT_NE(b1, nullptr);
    ObjectRecord* r = StoreRecordOf(b1);
    EXPECT_EQ(RecordU8(r, kRecChangedBits), 0);
    // Directory mode marks the directories that lead to stored info as changed, so that the next
    // save writes them anew. It neither visits objects nor loads parts, and the callback must stay
    // silent.
    _GTN_REWRITESTACKOBJECTS(stack, kRewriteInfoDirs, 7, record);
    EXPECT_TRUE(s_seen.empty());
    ObjectRecord* header = StoreRecordOf(stack);
    EXPECT_EQ(RecordU8(header, kHeaderChangedBits) & (kChangedBackgrounds | kChangedCards),
              kChangedBackgrounds | kChangedCards);
    // The header's bit alone is not enough: a save also needs to find a dirty block in the
    // directory itself.
    EXPECT_NE(_GTN_DIRFIRSTDIRTYBLOCK(GetCardDirectory(stack, false)), nullptr);
    EXPECT_EQ(RecordU8(r, kRecChangedBits) & (kRecChangedInfoDir | kRecChangedSub),
              kRecChangedInfoDir | kRecChangedSub);
    EXPECT_NE(_GTN_DIRFIRSTDIRTYBLOCK(GetSubObjectDirectory(r, false)), nullptr);
    EXPECT_EQ(AsPersistent(b1)->infoRecord, nullptr);   // no part was loaded
    // Part mode: every object with stored info, once; only the field has any.
    _GTN_REWRITESTACKOBJECTS(stack, kPartMaskInfo, 7, record);
    // One entry means one visit: backgrounds, cards and fields without info are passed over.
    EXPECT_EQ(s_seen, (std::vector<uint32_t>{l.own}));
    Release(b1);
    ASSERT_TRUE(_GTN_SAVESTACK(stack, 0, 0));
    CloseStack(stack);
    stack = Open("rewrite.sta");
    ASSERT_NE(stack, nullptr);
    EXPECT_EQ(CardIds(stack), (std::vector<uint32_t>{2816, 3072, 3584, 3840, 4096}));
    b1 = _GTN_GETCARDBYID(stack, 3840, nullptr);
    ObjectHandle o = _GTN_GETCARDCCBYID(b1, nullptr, l.own);
    ASSERT_NE(o, nullptr);
    // The info has gone through both walks and another save, and its bytes must be unchanged.
    EXPECT_EQ(BytesOf(InfoOf(o)), (std::vector<uint8_t>{1, 2, 3, 4}));
    Release(o);
    Release(b1);
    CloseStack(stack);
}

TEST_F(StoreTest, PasswordsAreAskedOncePerOpening) {
    DialogDouble dialogs;
    ObjectHandle stack = Create("pw.sta");
    ASSERT_NE(stack, nullptr);
    BuildStack(stack);
    EXPECT_FALSE(_GTN_HASSTACKPASSWORD(stack, kPasswordAuthor));
    EXPECT_TRUE(_GTN_VERIFYSTACKPASSWORD(stack, kPasswordAuthor));   // none set: given
    auto secret = P("secret");
    ASSERT_TRUE(_GTN_CHANGESTACKPASSWORD(stack, kPasswordAuthor, secret.data()));
    EXPECT_TRUE(_GTN_HASSTACKPASSWORD(stack, kPasswordAuthor));
    EXPECT_FALSE(_GTN_HASSTACKPASSWORD(stack, kPasswordUser));
    // Whoever set the password in this opening is not asked for it, which the empty list of
    // dialogs confirms.
    EXPECT_TRUE(_GTN_VERIFYSTACKPASSWORD(stack, kPasswordAuthor));
    EXPECT_TRUE(dialogs.runs.empty());
    ASSERT_TRUE(_GTN_SAVESTACK(stack, 0, 0));
    CloseStack(stack);

    stack = Open("pw.sta");
    ASSERT_NE(stack, nullptr);
    EXPECT_TRUE(_GTN_HASSTACKPASSWORD(stack, kPasswordAuthor));
    dialogs.Script({Press(kDialogItemCancel)});
    // Cancelling refuses access for this call only. The next call asks again and can still
    // succeed.
    EXPECT_FALSE(_GTN_VERIFYSTACKPASSWORD(stack, kPasswordAuthor));
    dialogs.Script({Type("secret")});
    EXPECT_TRUE(_GTN_VERIFYSTACKPASSWORD(stack, kPasswordAuthor));
    // A right answer is remembered while the stack is open, so a further check must not add a
    // dialog to this number.
    const size_t asked = dialogs.runs.size();
    EXPECT_TRUE(_GTN_VERIFYSTACKPASSWORD(stack, kPasswordAuthor));
    EXPECT_EQ(dialogs.runs.size(), asked);
    CloseStack(stack);
}

}  // namespace
}  // namespace store_test

namespace store_test {
namespace {

TEST_F(StoreTest, BackgroundComponentListsAreSeenThroughTheCard) {
    ObjectHandle stack = Create("lists.sta");
    ASSERT_NE(stack, nullptr);
    const Layout l = BuildStack(stack);
    ObjectHandle a = _GTN_GETBKGNDBYID(stack, 2560);
    ObjectHandle a2 = _GTN_GETCARDBYID(stack, 3072, nullptr);
    ASSERT_TRUE(a && a2);
    bool owns = false;
    EXPECT_EQ(_GTN_GETBKGNDCCLIST(a, nullptr, kPartMaskInfo, &owns), nullptr);   // needs a card
    // The mask names the parts to load along with the objects, here info and text. Two components
    // make 8 bytes, in layer order: "title", then "note".
    Handle list = _GTN_GETBKGNDCCLIST(a, a2, kPartMaskInfo | kPartMaskText, &owns);
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(owns);
    ASSERT_EQ(GetHandleSize(list), 8u);
    const uint8_t* ids = static_cast<const uint8_t*>(HandleData(list));
    ObjectHandle title = ObjectFromHandleId(GetLE32(ids));
    ObjectHandle note = ObjectFromHandleId(GetLE32(ids + 4));
    ASSERT_TRUE(title && note);
    EXPECT_EQ(P_(title)->objectId, l.title);
    EXPECT_EQ(P_(note)->objectId, l.note);
    // The per-card field through a2 carries a2's text, loaded by the mask.
    ASSERT_NE(AsComponent(note)->partData, nullptr);
    EXPECT_EQ(BytesOf(AsComponent(note)->partData), Bytes("note on a2"));
    // Turning don't-save-info on writes the info once more first.
    SetBytes(InfoOf(note), {7, 7});
    EXPECT_TRUE(_GTN_SETCCDONTSAVEINFO(note, true));
    EXPECT_EQ(AsComponent(note)->dontSaveInfo, 1);
    // No longer modified means that the bytes were stored before saving was turned off; a write
    // afterwards would be suppressed and the edit lost.
    EXPECT_FALSE(RecordGetModified(InfoOf(note)));
    _GTN_RELEASEOBJECTLIST(list, 2);
    Release(a2);
    Release(a);
    CloseStack(stack);
}

}  // namespace
}  // namespace store_test

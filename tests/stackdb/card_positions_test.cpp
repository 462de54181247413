// Cards by position among all cards, one background's cards and the marked
// cards, with wrapping; mark numbers and marking every card.
#include "object_store_support.h"

namespace store_test {
namespace {

// Backgrounds A (cards 0..3) and B (cards 4..8): four and five cards.
struct Stack4And5 {
    // Build copies the stack handle, which the test closes itself, but a and b are references each
    // test must release before CloseStack.
    ObjectHandle stack = nullptr, a = nullptr, b = nullptr;
    std::vector<uint32_t> ids;   // card ids by number among all
};

// Adds nine cards, the first four on A and the rest on B. ids follows creation order and the tests
// index it by card number, so each new card has to land behind the earlier ones. Card references
// are dropped at once and only the ids are kept.
Stack4And5 Build(ObjectHandle stack) {
    Stack4And5 s;
    s.stack = stack;
    s.a = _GTN_CREATEBKGND(stack, nullptr, -1);
    s.b = _GTN_CREATEBKGND(stack, nullptr, -1);
    for (int i = 0; i < 9; ++i) {
        ObjectHandle card = _GTN_CREATECARD(stack, nullptr, -1, i < 4 ? s.a : s.b);
        EXPECT_NE(card, nullptr);
        s.ids.push_back(P_(card)->objectId);
        Release(card);
    }
    return s;
}

// Consumes the reference passed in, so a getter's result can be handed over directly. The id is
// read before the release, and a null handle gives 0, which makes a failed lookup show up as an id
// mismatch.
uint32_t IdOf(ObjectHandle card) {
    const uint32_t id = card ? P_(card)->objectId : 0;
    Release(card);
    return id;
}

// Null background means numbering among all cards. The caller owns the returned reference.
ObjectHandle Card(const Stack4And5& s, int number) {
    return _GTN_GETCARDBYNUMBER(s.stack, number, nullptr);
}

TEST_F(StoreTest, PositionsAmongAllCardsAndAmongABackgroundsCards) {
    ObjectHandle stack = Create("pos.sta");
    ASSERT_NE(stack, nullptr);
    Stack4And5 s = Build(stack);
    struct Row {
        int current;          // number among all cards
        bool inB;             // restrict to background B
        bool inA;             // restrict to background A
        uint16_t word;
        int expected;         // number among all cards
    };
    // Numbers count from 0 and the middle rounds down: four cards give (4 + 1) / 2 - 1 = 1. With a
    // background set, next and previous skip the other background's cards.
    const Row rows[] = {
        {0, false, false, kPositionFirst, 0},  {0, false, false, kPositionLast, 8},
        {0, false, false, kPositionMiddle, 4},  // (9 + 1) / 2 - 1
        {0, true, false, kPositionMiddle, 6},   // 5 cards: number 2 of B
        {0, false, true, kPositionMiddle, 1},   // 4 cards: number 1 of A
        {8, false, false, kPositionNext, 0},    {0, false, false, kPositionPrevious, 8},
        {3, false, false, kPositionNext, 4},    {5, false, false, kPositionPrevious, 4},
        {8, true, false, kPositionNext, 4},     // last of B wraps to B's first
        {4, true, false, kPositionPrevious, 8}, // first of B wraps to B's last
        {3, false, true, kPositionNext, 0},     {2, false, false, 99, 3},   // other words: next
        {6, false, false, kPositionGiven, 6},
    };
    for (const Row& row : rows) {
        ObjectHandle current = Card(s, row.current);
        ObjectHandle background = row.inB ? s.b : row.inA ? s.a : nullptr;
        EXPECT_EQ(IdOf(_GTN_GETCARDBYPOSITION(stack, current, background, row.word)),
                  s.ids[size_t(row.expected)])
            << row.current << " word " << row.word;
        Release(current);
    }
    // The pick may differ on each call, so the test checks only that all 20 picks stay within A's
    // cards 0 to 3, here without a current card.
    for (int i = 0; i < 20; ++i) {
        const uint32_t id = IdOf(_GTN_GETCARDBYPOSITION(stack, nullptr, s.a, kPositionAny));
        EXPECT_TRUE(id == s.ids[0] || id == s.ids[1] || id == s.ids[2] || id == s.ids[3]) << id;
    }
    Release(s.a);
    Release(s.b);
    CloseStack(stack);
}

TEST_F(StoreTest, MarkedCardsByNumberPlaceAndPosition) {
    ObjectHandle stack = Create("marks.sta");
    ASSERT_NE(stack, nullptr);
    Stack4And5 s = Build(stack);
    // Marks two cards of A (1 and 3) and one of B (6), so the counts and places below differ by
    // background.
    for (int n : {1, 3, 6}) {
        ObjectHandle c = Card(s, n);
        EXPECT_TRUE(_GTN_SETCARDMARKED(c, 1));
        Release(c);
    }
    EXPECT_EQ(_GTN_GETMARKEDCARDCOUNT(stack, nullptr), 3u);
    EXPECT_EQ(_GTN_GETMARKEDCARDCOUNT(stack, s.a), 2u);
    EXPECT_EQ(_GTN_GETMARKEDCARDCOUNT(stack, s.b), 1u);
    EXPECT_EQ(IdOf(_GTN_GETMARKEDCARDBYNUMBER(stack, 0, nullptr)), s.ids[1]);
    EXPECT_EQ(IdOf(_GTN_GETMARKEDCARDBYNUMBER(stack, 2, nullptr)), s.ids[6]);
    // -1 asks for the last marked card: 6 in the whole stack, 3 within A. Number 3 is one past the
    // end of three marked cards and gives null instead of wrapping.
    EXPECT_EQ(IdOf(_GTN_GETMARKEDCARDBYNUMBER(stack, -1, nullptr)), s.ids[6]);
    EXPECT_EQ(IdOf(_GTN_GETMARKEDCARDBYNUMBER(stack, -1, s.a)), s.ids[3]);
    EXPECT_EQ(_GTN_GETMARKEDCARDBYNUMBER(stack, 3, nullptr), nullptr);
    // A card's mark number is the count of marked cards up to and including it, less one. Card 5
    // has cards 1 and 3 marked at or before it, so 2 - 1 = 1; card 0 has none and gets -1.
    const int marknumbers[] = {-1, 0, 0, 1, 1, 1, 2, 2, 2};
    for (int n = 0; n < 9; ++n) {
        ObjectHandle c = Card(s, n);
        EXPECT_EQ(_GTN_GETMARKNUMBER(c), marknumbers[n]) << n;
        Release(c);
    }
    struct Row { int current; uint16_t word; int expected; };
    // The current card need not be marked: next from 2 is 3, and next from 8 wraps to 1. The
    // middle of three is number (3 + 1) / 2 - 1 = 1, card 3. Word 99 does not act as next here,
    // which would give 6 from card 4.
    const Row rows[] = {
        {0, kPositionFirst, 1}, {0, kPositionLast, 6}, {0, kPositionMiddle, 3},
        {1, kPositionNext, 3},  {2, kPositionNext, 3}, {6, kPositionNext, 1}, {8, kPositionNext, 1},
        {3, kPositionPrevious, 1}, {4, kPositionPrevious, 3}, {1, kPositionPrevious, 6},
        {0, kPositionPrevious, 6}, {4, 99, 3},
    };
    for (const Row& row : rows) {
        ObjectHandle current = Card(s, row.current);
        EXPECT_EQ(IdOf(_GTN_GETMARKEDCARDBYPOSITION(stack, current, nullptr, row.word)),
                  s.ids[size_t(row.expected)])
            << row.current << " word " << row.word;
        Release(current);
    }
    ASSERT_TRUE(_GTN_SAVESTACK(stack, 0, 0));
    ObjectRecord* header = StoreRecordOf(stack);
    _GTN_MARKALLCARDS(stack, true);
    EXPECT_NE(RecordU8(header, kHeaderChangedBits) & kChangedCards, 0);
    EXPECT_EQ(_GTN_GETMARKEDCARDCOUNT(stack, nullptr), 9u);
    ASSERT_TRUE(_GTN_SAVESTACK(stack, 0, 0));
    // Zeroed by hand so that a bit set by the repeated call cannot be missed; the check compares
    // the whole byte, not just kChangedCards.
    SetRecordU8(header, kHeaderChangedBits, 0);
    _GTN_MARKALLCARDS(stack, true);   // nothing changes
    EXPECT_EQ(RecordU8(header, kHeaderChangedBits), 0);
    // Saved before closing, so the count of 0 after reopening comes from the file.
    _GTN_MARKALLCARDS(stack, false);
    ASSERT_TRUE(_GTN_SAVESTACK(stack, 0, 0));
    Release(s.a);
    Release(s.b);
    CloseStack(stack);
    stack = Open("marks.sta");
    ASSERT_NE(stack, nullptr);
    EXPECT_EQ(_GTN_GETMARKEDCARDCOUNT(stack, nullptr), 0u);
    // With no marked cards there is nothing to wrap to, so the answer is null.
    EXPECT_EQ(_GTN_GETMARKEDCARDBYPOSITION(stack, nullptr, nullptr, kPositionFirst), nullptr);
    CloseStack(stack);
}

}  // namespace
}  // namespace store_test

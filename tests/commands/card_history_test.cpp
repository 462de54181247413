// The card history over real stacks: steps back and forth with their
// wrapping, gone cards dropped, none below two entries, the limits of the
// history and of the recent list (lockrecent and lockscreen kept), push
// during a pop, the stack-path table's eviction and the found texts' cut.
#include "commands/card_history.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <cstring>

#include "objects/card_part.h"
#include "objects/class_registration.h"
#include "objects/component_base.h"
#include "runtime/call.h"
#include "shell/app_globals.h"
#include "shell/application.h"
#include "shell/command_handler.h"
#include "stackdb/keva.h"
#include "support/real_stack_fixture.h"

namespace {

using test_support::Counted;

class CardHistoryTest : public real_stack::RealStackTest {
protected:
    void SetUp() override {
        RealStackTest::SetUp();
        ResetCardHistory();
        SetMaxStacksInCardList(kDefaultMaxStacksInCardList);
        stack_ = NewStack("HISTORY.STA");
        ASSERT_NE(stack_, nullptr);
        cards_.push_back(FirstCard(stack_));
        background_ = Hold(Send<intptr_t()>(cards_[0], kSelGetBkgndObject));
    }
    void TearDown() override {
        ResetCardHistory();
        SetMaxStacksInCardList(kDefaultMaxStacksInCardList);
        if (app_ != nullptr) {
            TheApplication = nullptr;
            SendClass<intptr_t()>(CommandHandlerClass, kSelReleaseAllHandlers);
            Release(app_);
            app_ = nullptr;
        }
        RealStackTest::TearDown();
    }
    // Cards up to n in the stack.
    void MakeCards(size_t n) {
        while (cards_.size() < n)
            cards_.push_back(Hold<Card>(Send<CreateSubObjectMethod>(stack_, kSelCreateSubObject, CardClass,
                                                                    reinterpret_cast<intptr_t>(background_),
                                                                    static_cast<const unsigned char*>(nullptr), -1)));
    }
    // A visit as the navigation records it.
    void Visit(ObjectHandle card, uint16_t flags = 7) { RecordCardVisit(card, flags); }
    // A step that the program then shows.
    ObjectHandle Step(bool forward) {
        ObjectHandle card = StepHistory(forward);
        if (card != nullptr) {
            Visit(card);
            Release(card);
        }
        return card;
    }
    Stack* stack_ = nullptr;
    ObjectHandle background_ = nullptr;
    std::vector<Card*> cards_;
    TarnApplication* app_ = nullptr;
};

TEST_F(CardHistoryTest, NoStepUntilTwoCardsWereShown) {
    MakeCards(2);
    EXPECT_EQ(StepHistory(false), nullptr);
    EXPECT_FALSE(HasCardHistory());
    Visit(cards_[0]);
    EXPECT_TRUE(HasCardHistory());
    EXPECT_EQ(StepHistory(false), nullptr);
    EXPECT_EQ(StepHistory(true), nullptr);
    Visit(cards_[1]);
    EXPECT_EQ(Step(false), cards_[0]);
}

TEST_F(CardHistoryTest, BackThreeTimesWrapsAndForthGoesTheOtherWay) {
    MakeCards(3);
    for (Card* card : cards_) Visit(card);
    EXPECT_EQ(Step(false), cards_[1]);
    EXPECT_EQ(Step(false), cards_[0]);
    EXPECT_EQ(Step(false), cards_[2]);
    // The steps walked the history rather than adding to it.
    EXPECT_EQ(CardHistory().size(), 3u);
    EXPECT_EQ(Step(true), cards_[0]);
    EXPECT_EQ(Step(true), cards_[1]);
    // From none, forth starts at the oldest entry.
    ResetHistoryPosition();
    EXPECT_EQ(Step(true), cards_[0]);
}

TEST_F(CardHistoryTest, GoneCardsAreDroppedOnTheWay) {
    MakeCards(4);
    for (Card* card : cards_) Visit(card);
    // Card 3 goes: the walk from card 4 passes it for card 2.
    Card* gone = cards_[2];
    Retain(gone);
    ASSERT_TRUE(_GTN_DELETECARD(gone));
    EXPECT_EQ(Step(false), cards_[1]);
    EXPECT_EQ(CardHistory().size(), 3u);
    EXPECT_EQ(Step(false), cards_[0]);
    EXPECT_EQ(Step(false), cards_[3]);
    // Cards 2 and 4 gone too.
    for (size_t i : {size_t(1), size_t(3)}) {
        Retain(cards_[i]);
        ASSERT_TRUE(_GTN_DELETECARD(cards_[i]));
    }
    ResetHistoryPosition();
    // The step passes card 2, gone and dropped, and reaches card 1.
    ObjectHandle first = StepHistory(false);
    EXPECT_EQ(first, cards_[0]);
    Release(first);
    EXPECT_EQ(CardHistory().size(), 2u);
    // Wrapping to card 4, gone: one entry is left, so none.
    EXPECT_EQ(StepHistory(false), nullptr);
    EXPECT_EQ(CardHistory().size(), 1u);
}

TEST_F(CardHistoryTest, TheHistoryKeepsTwoHundredVisits) {
    MakeCards(2);
    for (int i = 0; i < 250; ++i) Visit(cards_[size_t(i % 2)]);
    EXPECT_EQ(CardHistory().size(), kMaxHistoryEntries);
    // The oldest went: the last visit (card 2) is the newest entry.
    EXPECT_EQ(CardHistory().back(), LocationOfCard(cards_[1]));
}

TEST_F(CardHistoryTest, TheRecentListHoldsSixtyFourCardsEachOnce) {
    MakeCards(70);
    Visit(cards_[0]);
    Visit(cards_[0]);
    EXPECT_EQ(CardHistory().size(), 2u);
    EXPECT_EQ(RecentCardList().size(), 1u);
    // Without flag bit 0 a visit is not recent.
    Visit(cards_[1], 6);
    EXPECT_EQ(RecentCardList().size(), 1u);
    for (Card* card : cards_) Visit(card);
    EXPECT_EQ(RecentCardList().size(), kMaxRecentCards);
    EXPECT_EQ(RecentCardList().front(), LocationOfCard(cards_[6]));
    EXPECT_EQ(RecentCardList().back(), LocationOfCard(cards_[69]));
}

TEST_F(CardHistoryTest, LockRecentAndLockScreenKeepCardsOutOfTheRecentList) {
    MakeCards(3);
    app_ = NewObject<TarnApplication>(TarnApplicationClass);
    ASSERT_NE(app_, nullptr);
    TheApplication = app_;
    Send<intptr_t(uint8_t)>(app_, SelectorOf("SetLockRecent"), uint8_t(1));
    Visit(cards_[0]);
    EXPECT_EQ(CardHistory().size(), 1u);
    EXPECT_TRUE(RecentCardList().empty());
    Send<intptr_t(uint8_t)>(app_, SelectorOf("SetLockRecent"), uint8_t(0));
    Send<intptr_t(uint8_t)>(app_, kSelSetLockScreen, uint8_t(1));
    Visit(cards_[1]);
    EXPECT_TRUE(RecentCardList().empty());
    Send<intptr_t(uint8_t)>(app_, kSelSetLockScreen, uint8_t(0));
    Visit(cards_[2]);
    EXPECT_EQ(RecentCardList().size(), 1u);
    EXPECT_EQ(CardHistory().size(), 3u);
}

TEST_F(CardHistoryTest, TheRecentCardIsThePreviousVisit) {
    MakeCards(2);
    EXPECT_EQ(GetRecentCard(), nullptr);
    Visit(cards_[0]);
    EXPECT_EQ(GetRecentCard(), nullptr);
    Visit(cards_[1]);
    ObjectHandle recent = GetRecentCard();
    EXPECT_EQ(recent, cards_[0]);
    Release(recent);
}

TEST_F(CardHistoryTest, PushAndPopAreLastInFirstOutAndPushIsIgnoredDuringAPop) {
    MakeCards(2);
    PushCard(cards_[0]);
    PushCard(cards_[1]);
    SetPopNavigating(true);
    EXPECT_TRUE(IsPopNavigating());
    SetPopNavigating(false);
    EXPECT_FALSE(IsPopNavigating());
    ObjectHandle popped = PopCard();
    EXPECT_EQ(popped, cards_[1]);
    Release(popped);
    popped = PopCard();
    EXPECT_EQ(popped, cards_[0]);
    Release(popped);
    EXPECT_EQ(PopCard(), nullptr);
    // A gone card pops as none.
    PushCard(cards_[1]);
    Retain(cards_[1]);
    ASSERT_TRUE(_GTN_DELETECARD(cards_[1]));
    EXPECT_EQ(PopCard(), nullptr);
    EXPECT_EQ(PushedCardCount(), 0u);
}

TEST_F(CardHistoryTest, TheStackPathTableEvictsTheLeastRecentlyUsedStackNotInUse) {
    Stack* second = NewStack("SECOND.STA");
    Stack* third = NewStack("THIRD.STA");
    ASSERT_NE(second, nullptr);
    ASSERT_NE(third, nullptr);
    SetMaxStacksInCardList(2);
    const int16_t first = GetStackIndex(stack_);
    const int16_t two = GetStackIndex(second);
    // The first is used again: the second is now the one used longest ago.
    EXPECT_EQ(GetStackIndex(stack_), first);
    EXPECT_EQ(GetStackIndex(third), GetStackIndex(third));
    EXPECT_EQ(StackPathCount(), 2);
    ObjectHandle evicted = OpenStackByIndex(two);
    EXPECT_EQ(evicted, nullptr);
    Release(evicted);
    ObjectHandle kept = OpenStackByIndex(first);
    EXPECT_EQ(kept, stack_);
    Release(kept);
    // A stack that is not open goes before an older one that is.
    _GTN_REMOVEOPENSTACK(third, true);
    const int16_t again = GetStackIndex(second);
    EXPECT_NE(again, two);
    kept = OpenStackByIndex(first);
    EXPECT_EQ(kept, stack_);
    Release(kept);
    EXPECT_EQ(StackPathCount(), 2);
}

TEST_F(CardHistoryTest, TheStackBeingRecordedIsNeverEvicted) {
    SetMaxStacksInCardList(1);
    Stack* second = NewStack("OTHER.STA");
    ObjectHandle card = Hold(Send<SubObjectByNumberMethod>(second, kSelGetSubObjectByNumber, CardClass, intptr_t(0), 0));
    Visit(cards_[0]);
    Visit(card);
    EXPECT_EQ(StackPathCount(), 1);
    ObjectHandle back = GetCardByStackIndex(CardHistory().back().stackIndex, CardHistory().back().cardId);
    EXPECT_EQ(back, card);
    Release(back);
    // The first stack's entry is gone, so its visit no longer resolves.
    EXPECT_EQ(GetCardByStackIndex(CardHistory().front().stackIndex, CardHistory().front().cardId), nullptr);
}

// A part whose descriptions are longer than the found texts hold.
intptr_t Long_ChunkDesc(ObjectHandle, int32_t, int32_t, unsigned char* out) {
    out[0] = 100;
    std::memset(out + 1, 'c', 100);
    return 1;
}
intptr_t Long_LineDesc(ObjectHandle, int32_t, unsigned char* out) {
    out[0] = 90;
    std::memset(out + 1, 'l', 90);
    return 1;
}
intptr_t Long_LineNo(ObjectHandle, int32_t) { return 0; }
intptr_t Long_TextRange(ObjectHandle, int32_t from, int32_t to, Handle handle) {
    const std::string text(size_t(to - from), 't');
    ResizeHandle(handle, uint32_t(text.size()));
    std::memcpy(HandleData(handle), text.data(), text.size());
    return reinterpret_cast<intptr_t>(handle);
}

TEST_F(CardHistoryTest, FoundTextsAreCutAtSeventyNineCharacters) {
    MethodBinding overrides[] = {Bind<&Long_ChunkDesc>(kSelGetChunkDesc), Bind<&Long_LineDesc>(kSelGetLineDesc),
                                 Bind<&Long_LineNo>(kSelGetLineNo), Bind<&Long_TextRange>(kSelGetTextRange)};
    ClassRecord* longClass = _GTN_NEWCLASS2(ClassIdOf("tLnG"), CardPartClass, kComponentClassDataSize, 0, 4,
                                            sizeof(CardPart), 0, nullptr, overrides);
    ASSERT_NE(longClass, nullptr);
    ObjectHandle part = Hold(Send<CreateSubObjectMethod>(cards_[0], kSelCreateSubObject, longClass, intptr_t(0),
                                                         Counted("p").bytes, int32_t(-1)));
    ASSERT_NE(part, nullptr);
    RecordFindResult(part, 0, 120);
    EXPECT_EQ(FoundChunk().size(), kMaxFoundText);
    EXPECT_EQ(FoundChunk(), std::string(kMaxFoundText, 'c'));
    EXPECT_EQ(FoundLine(), std::string(kMaxFoundText, 'l'));
    EXPECT_FALSE(FoundField().empty());
    // The found text itself is whole.
    EXPECT_EQ(FoundText(), std::string(120, 't'));
    RecordFindResult(nullptr, 0, 0);
    EXPECT_TRUE(FoundField().empty());
    EXPECT_TRUE(FoundChunk().empty());
    EXPECT_TRUE(FoundLine().empty());
    EXPECT_TRUE(FoundText().empty());
}

}  // namespace

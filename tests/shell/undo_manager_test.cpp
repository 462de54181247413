// The undo manager: the codes an action's method receives over its life,
// continuation, discarding by window and by object, extra records.
#include <gtest/gtest.h>

#include <vector>

#include "shell/undo_manager.h"

namespace {

// Observes the undo manager from the receiving end: actors stand in for targets and windows, and
// their two undo methods log each code they are sent in g_steps. RememberUndo leads to begin or
// continue, UndoRedo to undo or redo, and dropping an action to discard, so the sequence of codes
// tells what the manager decided. Reference counts show which objects a record holds. The logs and
// the active window are file-wide variables that SetUp resets for each test.
struct Actor {
    ObjectHeader header;
};

// The actor is a bare handle that is only compared. Retaining it would upset the reference counts
// the tests check.
struct Step {
    ObjectHandle actor;
    Selector selector;
    int16_t code;
};
std::vector<Step> g_steps;

constexpr Selector kSelUndoTyping = SelectorOf("UndoTyping");
constexpr Selector kSelUndoMove = SelectorOf("UndoMove");

// The answer depends on the code, so a test can tell that it came back through RememberUndo: 10
// for begin (code 0) and 14 for continue (code 4).
intptr_t Actor_UndoTyping(Actor* self, int16_t code, Handle data) {
    g_steps.push_back({self, kSelUndoTyping, code});
    // Begin stores something, so that discard can be seen to empty it.
    if (code == kUndoBegin) ResizeHandle(data, 8);
    return 10 + code;
}
intptr_t Actor_UndoMove(Actor* self, int16_t code, Handle) {
    g_steps.push_back({self, kSelUndoMove, code});
    return 1;
}

ObjectHandle g_activeWindow = nullptr;
std::vector<ObjectHandle> g_activated;
ObjectHandle ActiveWindow() { return g_activeWindow; }
void Activate(ObjectHandle window) { g_activated.push_back(window); }

std::vector<int16_t> Codes() {
    std::vector<int16_t> codes;
    for (const Step& step : g_steps) codes.push_back(step.code);
    return codes;
}

class UndoManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        FreeAllClasses();
        ASSERT_NE(_GTN_INITOBJECT(), nullptr);
        MethodBinding ops[] = {Bind<&Actor_UndoTyping>(kSelUndoTyping), Bind<&Actor_UndoMove>(kSelUndoMove)};
        actorClass_ = _GTN_NEWCLASS2(ClassIdOf("tAct"), _CTN_OBJECT, kObjectClassDataSize, 2, 0,
                                     sizeof(Actor), 0, ops, nullptr);
        ASSERT_NE(actorClass_, nullptr);
        a_ = NewObject<Actor>(actorClass_);
        b_ = NewObject<Actor>(actorClass_);
        window1_ = NewObject<Actor>(actorClass_);
        window2_ = NewObject<Actor>(actorClass_);
        g_steps.clear();
        g_activated.clear();
        g_activeWindow = nullptr;
        SetUndoWindowServices({&ActiveWindow, &Activate});
    }
    void TearDown() override {
        // This comes first because a pending action is still sent its discard and its target is
        // released, which needs the actors and their class alive. The classes go last, after the
        // last object.
        FreeUndoRecords();
        SetUndoWindowServices({nullptr, nullptr});
        for (Actor* actor : {a_, b_, window1_, window2_}) Release(actor);
        FreeAllClasses();
    }
    ClassRecord* actorClass_ = nullptr;
    Actor* a_ = nullptr;
    Actor* b_ = nullptr;
    Actor* window1_ = nullptr;
    Actor* window2_ = nullptr;
};

TEST_F(UndoManagerTest, UndoRedoWithNothingRememberedDoesNothing) {
    UndoRedo();
    EXPECT_TRUE(g_steps.empty());
    EXPECT_EQ(GetUndoTarget(), nullptr);
}

// There is one level of undo: each UndoRedo reverses the state of the same action, so a third call
// undoes again instead of reaching further back.
TEST_F(UndoManagerTest, ThreeUndoRedosAfterOneActionUndoRedoUndo) {
    EXPECT_EQ(RememberUndo(a_, kSelUndoTyping), 10);   // the method's answer to begin
    EXPECT_EQ(a_->header.referenceCount, 2);          // the record holds its target
    UndoRedo();
    EXPECT_TRUE(IsUndoUndone());
    UndoRedo();
    EXPECT_FALSE(IsUndoUndone());
    UndoRedo();
    EXPECT_EQ(Codes(), (std::vector<int16_t>{kUndoBegin, kUndoUndo, kUndoRedo, kUndoUndo}));
}

// The same target and selector are not enough to continue. The count is 2 and not 3 because the
// discard gives up the first hold on the target before the second action takes its own.
TEST_F(UndoManagerTest, ASecondActionWithoutContinuationDiscardsTheFirstThenBegins) {
    RememberUndo(a_, kSelUndoTyping);
    RememberUndo(a_, kSelUndoTyping);
    EXPECT_EQ(Codes(), (std::vector<int16_t>{kUndoBegin, kUndoDiscard, kUndoBegin}));
    EXPECT_EQ(a_->header.referenceCount, 2);
}

TEST_F(UndoManagerTest, ContinuationExtendsTheSameMethodOnlyAndKeepsTheUndoneState) {
    RememberUndo(a_, kSelUndoTyping);
    UndoRedo();
    // Without this call the next RememberUndo would discard and begin again, even for the same
    // method.
    MarkUndoContinuable();
    EXPECT_EQ(RememberUndo(a_, kSelUndoTyping), 14);   // continue answers through
    EXPECT_TRUE(IsUndoUndone());
    EXPECT_EQ(Codes(), (std::vector<int16_t>{kUndoBegin, kUndoUndo, kUndoContinue}));
    // Another selector of the same target starts a new action.
    g_steps.clear();
    RememberUndo(a_, kSelUndoMove);
    ASSERT_EQ(g_steps.size(), 2u);
    EXPECT_EQ(g_steps[0].selector, kSelUndoTyping);
    EXPECT_EQ(g_steps[0].code, kUndoDiscard);
    EXPECT_EQ(g_steps[1].selector, kSelUndoMove);
    EXPECT_EQ(g_steps[1].code, kUndoBegin);
    // Continuing kept the undone state, but a new action starts as done.
    EXPECT_FALSE(IsUndoUndone());
    // And another target too, even after MarkUndoContinuable.
    MarkUndoContinuable();
    g_steps.clear();
    RememberUndo(b_, kSelUndoMove);
    ASSERT_EQ(g_steps.size(), 2u);
    EXPECT_EQ(g_steps[0].actor, a_);
    EXPECT_EQ(g_steps[0].code, kUndoDiscard);
    EXPECT_EQ(g_steps[1].actor, b_);
    EXPECT_EQ(g_steps[1].code, kUndoBegin);
}

TEST_F(UndoManagerTest, DiscardReleasesTheTargetAndEmptiesTheData) {
    RememberUndo(a_, kSelUndoTyping);
    DiscardCurrentUndo();
    EXPECT_EQ(Codes(), (std::vector<int16_t>{kUndoBegin, kUndoDiscard}));
    // Down from 2 to 1: only the test's own reference is left.
    EXPECT_EQ(a_->header.referenceCount, 1);
    EXPECT_EQ(GetUndoTarget(), nullptr);
    // The next action begins afresh with an empty handle.
    RememberUndo(b_, kSelUndoTyping);
    EXPECT_EQ(Codes().back(), kUndoBegin);
    UndoRedo();
    EXPECT_EQ(Codes().back(), kUndoUndo);
}

TEST_F(UndoManagerTest, ANullTargetOnlyClearsTheRecord) {
    RememberUndo(a_, kSelUndoTyping);
    // With no target there is no method to call, so the old action is discarded, no begin follows
    // and the answer is 0. The UndoRedo below then adds no step.
    EXPECT_EQ(RememberUndo(nullptr, kSelUndoTyping), 0);
    EXPECT_EQ(Codes(), (std::vector<int16_t>{kUndoBegin, kUndoDiscard}));
    UndoRedo();
    EXPECT_EQ(g_steps.size(), 2u);
}

TEST_F(UndoManagerTest, DiscardByWindowKeepsTheActionOfAnotherWindow) {
    // The active window is noted at the time of RememberUndo, so it must be set before that call.
    g_activeWindow = window1_;
    RememberUndo(a_, kSelUndoTyping);
    DiscardUndoOfWindow(window2_);
    EXPECT_EQ(Codes(), (std::vector<int16_t>{kUndoBegin}));
    EXPECT_EQ(window1_->header.referenceCount, 1);   // the window is not retained
    // Undo activates the window the action was remembered in.
    g_activeWindow = window2_;
    UndoRedo();
    EXPECT_EQ(g_activated, (std::vector<ObjectHandle>{window1_}));
    DiscardUndoOfWindow(window1_);
    EXPECT_EQ(Codes().back(), kUndoDiscard);
}

TEST_F(UndoManagerTest, DiscardByObjectReachesEveryRecord) {
    RememberUndo(a_, kSelUndoTyping);
    UndoRecord* extra = AddUndoRecord();
    ASSERT_NE(extra, nullptr);
    // The answer is the record now in use; RememberUndo works on that one from here on.
    EXPECT_EQ(SetCurrentUndoRecord(extra), extra);
    // This goes into the extra record, so the typing in the default record is not discarded. Both
    // records now hold a_, which brings its count to 3.
    RememberUndo(a_, kSelUndoMove);
    RememberUndo(b_, kSelUndoMove);   // in the extra record: discards a's move
    g_steps.clear();
    DiscardUndoOfObject(a_);
    ASSERT_EQ(g_steps.size(), 1u);   // only the default record's typing remained
    EXPECT_EQ(g_steps[0].selector, kSelUndoTyping);
    // The count fell from 3 to 2 when b_ replaced the move, and to 1 here, although the default
    // record was not the current one.
    EXPECT_EQ(a_->header.referenceCount, 1);
    EXPECT_TRUE(IsUndoTarget(b_));
}

TEST_F(UndoManagerTest, DeletingTheCurrentExtraRecordMakesTheDefaultCurrent) {
    RememberUndo(a_, kSelUndoTyping);
    UndoRecord* extra = AddUndoRecord();
    SetCurrentUndoRecord(extra);
    // The new record is empty, and an empty record answers true for a null target.
    EXPECT_TRUE(IsUndoTarget(nullptr));
    RememberUndo(b_, kSelUndoMove);
    // Deleting a record that still holds an action discards it first, so b_ is told and released
    // before the default record takes over.
    DeleteUndoRecord(extra);
    EXPECT_EQ(g_steps.back().actor, b_);
    EXPECT_EQ(g_steps.back().code, kUndoDiscard);
    EXPECT_EQ(b_->header.referenceCount, 1);
    EXPECT_TRUE(IsUndoTarget(a_));
    // The default record cannot be deleted.
    DeleteUndoRecord(SetCurrentUndoRecord(nullptr));
    EXPECT_TRUE(IsUndoTarget(a_));
}

TEST_F(UndoManagerTest, QueriesBeforeFirstUseAndWhilePending) {
    // Takes the manager back to having no records, where the queries must still answer as for an
    // empty one: null target, selector 0.
    FreeUndoRecords();
    EXPECT_TRUE(IsUndoTarget(nullptr));
    EXPECT_FALSE(IsUndoTarget(a_));
    EXPECT_TRUE(IsUndoSelector(0));
    RememberUndo(a_, kSelUndoMove);
    EXPECT_FALSE(IsUndoTarget(nullptr));
    EXPECT_TRUE(IsUndoTarget(a_));
    EXPECT_TRUE(IsUndoSelector(kSelUndoMove));
    ObjectHandle target = GetUndoTarget();
    EXPECT_EQ(target, a_);
    // GetUndoTarget hands out a reference of its own, which the caller has to release.
    Release(target);
}

TEST_F(UndoManagerTest, ShutdownDiscardsThePendingActionAndReleasesItsTarget) {
    RememberUndo(a_, kSelUndoTyping);
    FreeUndoRecords();
    EXPECT_EQ(Codes(), (std::vector<int16_t>{kUndoBegin, kUndoDiscard}));
    EXPECT_EQ(a_->header.referenceCount, 1);
    FreeUndoRecords();   // twice is harmless
}

TEST_F(UndoManagerTest, MarkingReachesTargetsAndWindows) {
    g_activeWindow = window1_;
    RememberUndo(a_, kSelUndoTyping);
    MarkUndoReferences();
    EXPECT_NE(a_->header.mark, 0);
    // The record does not retain the window, yet marking must reach it just like the target. b_ is
    // in no record and stays unmarked.
    EXPECT_NE(window1_->header.mark, 0);
    EXPECT_EQ(b_->header.mark, 0);
}

}  // namespace

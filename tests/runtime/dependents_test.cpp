// Dependents and change notification: the slots and the overflow array,
// direct and copying delivery, change batches and recalculation requests.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>
#include "platform/util/errors.h"
#include "runtime_test_support.h"

namespace {

using runtime_test::Event;
using runtime_test::Events;
using runtime_test::Recorder;
using runtime_test::RuntimeTest;
using runtime_test::UpdateActions;

const Selector kSetName = SelectorOf("SetName");
const Selector kSetRect = SelectorOf("SetRect");
const Selector kSetText = SelectorOf("SetText");

// The model has tag 0 and the six views have tags 1 to 6, so views_[i] shows up as i + 1 in the
// expected lists. SetUp registers none of them; a test adds what it needs. Three dependents fit
// into the slots of the model's header, so the fourth is the first to use the overflow array.
class DependentsTest : public RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        model_ = NewRecorder(0);
        for (int i = 0; i < 6; ++i) views_.push_back(NewRecorder(i + 1));
        Events().clear();
    }
    void TearDown() override {
        for (Recorder* v : views_) Release(v);
        Release(model_);
        RuntimeTest::TearDown();
    }
    void Add(Recorder* view) { Send<DependentMethod>(model_, kSelAddDependent, view); }
    void Remove(Recorder* view) { Send<DependentMethod>(model_, kSelRemoveDependent, view); }
    void Changed(Selector s, intptr_t v) { Send<ChangedMethod>(model_, kSelChanged, s, v); }
    void SafeChanged(Selector s, intptr_t v) { Send<ChangedMethod>(model_, kSelSafeChanged, s, v); }
    void Open() { Send<OperationMethod>(model_, kSelOpenChanges); }
    void Close() { Send<OperationMethod>(model_, kSelCloseChanges); }

    // The registered dependents: the three slots, then the overflow array.
    std::vector<int> Registered() {
        // A free slot counts as 0, which no view has as its tag, and the three slots are listed
        // even when empty. A model without dependents therefore reads 0, 0, 0.
        std::vector<int> tags;
        for (ObjectHandle d : model_->header.dependents)
            tags.push_back(d == nullptr ? 0 : static_cast<Recorder*>(d)->tag);
        for (int i = 0; i < model_->header.overflowCount; ++i)
            tags.push_back(static_cast<Recorder*>(model_->header.overflowDependents[i])->tag);
        return tags;
    }
    std::vector<int> UpdatedTags() {
        std::vector<int> tags;
        for (const auto& e : Events()) {
            if (e.what == "Update") tags.push_back(e.tag);
        }
        return tags;
    }
    Event Update(int tag, Selector s, intptr_t v) { return {"Update", tag, model_, intptr_t(s), v}; }

    Recorder* model_ = nullptr;
    std::vector<Recorder*> views_;
};

TEST_F(DependentsTest, AddingTwiceRegistersOnceAndOneRemoveLeavesNone) {
    for (int count : {1, 4}) {   // in a slot and in the overflow array
        for (int i = 0; i < count; ++i) Add(views_[i]);
        Add(views_[count - 1]);
        std::vector<int> expected = {1, 0, 0};
        if (count == 4) expected = {1, 2, 3, 4};
        EXPECT_EQ(Registered(), expected);
        for (int i = 0; i < count; ++i) Remove(views_[i]);
        EXPECT_EQ(Registered(), (std::vector<int>{0, 0, 0}));
        EXPECT_EQ(model_->header.overflowDependents, nullptr);
    }
    Remove(views_[0]);   // absent: nothing changes
    Add(nullptr);
    EXPECT_EQ(Registered(), (std::vector<int>{0, 0, 0}));
}

TEST_F(DependentsTest, RemovingFromFiveDependents) {
    struct Case {
        int removed;               // tag
        std::vector<int> after;    // slots, then overflow
    };
    // Later dependents close the gap and keep their order, and the first of the overflow array
    // moves into the third slot. Removing tag 1 makes the slots 2, 3, 4 and leaves 5 in the array.
    // Tag 6 was not added, so its removal changes nothing.
    const Case cases[] = {
        {1, {2, 3, 4, 5}}, {2, {1, 3, 4, 5}}, {3, {1, 2, 4, 5}},
        {4, {1, 2, 3, 5}}, {5, {1, 2, 3, 4}}, {6, {1, 2, 3, 4, 5}},
    };
    for (const auto& c : cases) {
        for (int i = 0; i < 5; ++i) Add(views_[i]);
        ASSERT_EQ(Registered(), (std::vector<int>{1, 2, 3, 4, 5}));
        Remove(views_[c.removed - 1]);
        EXPECT_EQ(Registered(), c.after) << c.removed;
        for (Recorder* v : views_) Remove(v);
        EXPECT_EQ(model_->header.overflowCount, 0);
        EXPECT_EQ(model_->header.overflowDependents, nullptr);
    }
}

TEST_F(DependentsTest, RemovingTheFirstTwiceFreesTheOverflowArray) {
    for (int i = 0; i < 5; ++i) Add(views_[i]);
    Remove(views_[0]);
    EXPECT_EQ(Registered(), (std::vector<int>{2, 3, 4, 5}));
    EXPECT_EQ(model_->header.overflowCount, 1);
    Remove(views_[1]);
    EXPECT_EQ(Registered(), (std::vector<int>{3, 4, 5}));
    // The last overflow entry has moved into the third slot and the array is released at once, so
    // the array may be read only while overflowCount is above 0.
    EXPECT_EQ(model_->header.overflowCount, 0);
    EXPECT_EQ(model_->header.overflowDependents, nullptr);
    Remove(views_[3]);   // slot 2 with an empty overflow array
    EXPECT_EQ(Registered(), (std::vector<int>{3, 5, 0}));
    Remove(views_[2]);
    EXPECT_EQ(Registered(), (std::vector<int>{5, 0, 0}));
}

TEST_F(DependentsTest, ChangedReachesDependentsAtOnceInOrder) {
    for (Recorder* v : views_) Add(v);
    Changed(kSetName, 77);
    std::vector<Event> expected;
    for (int tag = 1; tag <= 6; ++tag) expected.push_back(Update(tag, kSetName, 77));
    EXPECT_EQ(Events(), expected);
    Events().clear();
    SafeChanged(kSetRect, 5);
    EXPECT_EQ(UpdatedTags(), (std::vector<int>{1, 2, 3, 4, 5, 6}));
}

TEST_F(DependentsTest, ADependentRemovingItselfSkipsTheNextOnlyInDirectDelivery) {
    struct Case {
        bool copying;
        int selfRemover;   // tag
        std::vector<int> updated;
    };
    // Direct delivery walks the live places. When 1 removes itself, the rest moves up one place
    // and the walk goes on at the second, which now holds 3. When 4 does so, 5 takes a place
    // already passed. Copying delivery walks a snapshot, so moves in the model do not affect it.
    const Case cases[] = {
        {false, 1, {1, 3, 4, 5}},   // 2 moved into slot 1, which was already served
        {false, 4, {1, 2, 3, 4}},   // 5 moved into slot 3: the overflow array is empty
        {true, 1, {1, 2, 3, 4, 5}},
        {true, 4, {1, 2, 3, 4, 5}},
    };
    for (const auto& c : cases) {
        for (int i = 0; i < 5; ++i) Add(views_[i]);
        Recorder* remover = views_[c.selfRemover - 1];
        UpdateActions()[remover] = [this, remover] { Remove(remover); };
        Events().clear();
        if (c.copying)
            SafeChanged(kSetName, 1);
        else
            Changed(kSetName, 1);
        EXPECT_EQ(UpdatedTags(), c.updated) << c.copying << " " << c.selfRemover;
        // The actions go before the next case, whose deliveries would otherwise still run them.
        UpdateActions().clear();
        for (Recorder* v : views_) Remove(v);
    }
}

TEST_F(DependentsTest, CopyingDeliveryAllowsAddingDependents) {
    for (int i = 0; i < 4; ++i) Add(views_[i]);
    // These additions lengthen the overflow array in the middle of the delivery. The new
    // dependents are registered but do not hear of the change that was being delivered.
    UpdateActions()[views_[0]] = [this] { Add(views_[4]); Add(views_[5]); };
    SafeChanged(kSetName, 1);
    EXPECT_EQ(UpdatedTags(), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(Registered(), (std::vector<int>{1, 2, 3, 4, 5, 6}));
}

void* FailingAllocate(size_t) { return nullptr; }
void PlainRelease(void* block) { std::free(block); }

TEST_F(DependentsTest, WithoutMemoryForTheCopyTheLiveArrayIsWalked) {
    for (int i = 0; i < 6; ++i) Add(views_[i]);
    // Dependent 1 removes dependent 5 from the overflow array meanwhile.
    UpdateActions()[views_[0]] = [this] { Remove(views_[4]); };
    // With no room for the copy, SafeChanged still delivers instead of dropping the change. 5 is
    // removed while the slots are served, before the walk gets to the overflow array; 6 moves into
    // its place and is still reached. The removal runs under the failing allocator and so must not
    // need memory.
    RuntimeMemory old = SetRuntimeMemory({FailingAllocate, PlainRelease});
    SafeChanged(kSetName, 1);
    SetRuntimeMemory(old);
    EXPECT_EQ(UpdatedTags(), (std::vector<int>{1, 2, 3, 4, 6}));
}

TEST_F(DependentsTest, ManyDependentsKeepTheirOrderAsTheyComeAndGo) {
    // Past several growths of the overflow array, with removals from its
    // front and middle between adds.
    std::vector<Recorder*> many;
    for (int i = 0; i < 300; ++i) many.push_back(NewRecorder(100 + i));
    std::vector<int> expected;
    for (int i = 0; i < 200; ++i) {
        Add(many[size_t(i)]);
        expected.push_back(100 + i);
    }
    // These are indexes into many, not places in the model, so earlier removals do not shift them.
    // 3 is the first entry of the overflow array and 199 the last.
    for (int i : {3, 4, 10, 64, 65, 150, 199}) {
        Remove(many[size_t(i)]);
        expected.erase(std::find(expected.begin(), expected.end(), 100 + i));
    }
    for (int i = 200; i < 300; ++i) {
        Add(many[size_t(i)]);
        expected.push_back(100 + i);
    }
    Add(many[20]);   // already there: stays where it is
    EXPECT_EQ(Registered(), expected);
    Changed(kSetName, 7);
    EXPECT_EQ(UpdatedTags(), expected);
    for (Recorder* r : many) Remove(r);
    EXPECT_EQ(Registered(), (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(model_->header.overflowDependents, nullptr);
    for (Recorder* r : many) Release(r);
}

TEST_F(DependentsTest, WithoutMemoryADependentIsNotAdded) {
    for (int i = 0; i < 3; ++i) Add(views_[i]);
    RuntimeMemory old = SetRuntimeMemory({FailingAllocate, PlainRelease});
    // Three dependents need no memory beyond the header; the fourth needs the overflow array. The
    // failure is silent: nothing is thrown and the registered ones stay.
    Add(views_[3]);
    SetRuntimeMemory(old);
    EXPECT_EQ(Registered(), (std::vector<int>{1, 2, 3}));
}

TEST_F(DependentsTest, BatchesDeliverNothingOneUpdateOrOneChangedList) {
    Add(views_[0]);
    Add(views_[1]);
    Open();
    Close();
    EXPECT_TRUE(Events().empty());

    // A batch that holds a single change delivers it as a plain Update, without a ChangedList.
    // From two changes on the list comes first, and its event carries the number of changes.
    Open();
    Changed(kSetName, 10);
    EXPECT_TRUE(Events().empty());
    Close();
    EXPECT_EQ(Events(), (std::vector<Event>{Update(1, kSetName, 10), Update(2, kSetName, 10)}));

    Events().clear();
    Open();
    Changed(kSetName, 1);
    Changed(kSetRect, 2);
    Changed(kSetText, 3);
    Close();
    // Each dependent receives the whole list, which Object turns into its
    // Updates in order, before the next dependent hears anything.
    const std::vector<Event> expected = {
        {"ChangedList", 1, model_, 3, 0}, Update(1, kSetName, 1), Update(1, kSetRect, 2),
        Update(1, kSetText, 3),           {"ChangedList", 2, model_, 3, 0},
        Update(2, kSetName, 1),           Update(2, kSetRect, 2), Update(2, kSetText, 3)};
    EXPECT_EQ(Events(), expected);
    // The batch block stays with the model after delivery and is just emptied, so that a later
    // empty batch has nothing to repeat.
    EXPECT_EQ(model_->header.heldChanges->count, 0u);

    Events().clear();   // the emptied batch delivers nothing again
    Open();
    Close();
    EXPECT_TRUE(Events().empty());
}

TEST_F(DependentsTest, NestedBatchesDeliverWhenTheOutermostCloses) {
    Add(views_[0]);
    Open();
    Changed(kSetName, 1);
    Open();
    Changed(kSetRect, 2);
    Close();
    EXPECT_TRUE(Events().empty());
    EXPECT_EQ(model_->header.batchDepth, 1);
    Close();
    EXPECT_EQ(model_->header.batchDepth, 0);
    EXPECT_EQ(Events(), (std::vector<Event>{{"ChangedList", 1, model_, 2, 0},
                                            Update(1, kSetName, 1), Update(1, kSetRect, 2)}));
    Events().clear();
    // The depth must not fall below 0. At -1 the next Open would merely bring it back to 0, and
    // changes meant to be held would go out at once.
    Close();   // unmatched: ignored
    EXPECT_EQ(model_->header.batchDepth, 0);
    Changed(kSetText, 3);   // no batch open: at once
    EXPECT_EQ(Events(), (std::vector<Event>{Update(1, kSetText, 3)}));
}

TEST_F(DependentsTest, HeldChangesGrowBeyondTheirInitialRoom) {
    Add(views_[0]);
    Open();
    // Selectors and values both rise with i, so an entry lost, repeated or out of place when the
    // array grows shows up in the comparison.
    for (int i = 0; i < 9; ++i) Changed(kSetName + Selector(i), i);
    EXPECT_EQ(model_->header.heldChanges->count, 9u);
    Close();
    std::vector<Event> expected = {{"ChangedList", 1, model_, 9, 0}};
    for (int i = 0; i < 9; ++i) expected.push_back(Update(1, kSetName + Selector(i), i));
    EXPECT_EQ(Events(), expected);
}

TEST_F(DependentsTest, ASafeChangeInTheBatchMakesItsDeliveryCopying) {
    struct Case {
        bool safe;
        int changes;
        std::vector<int> updated;
    };
    // Dependent 1 removes itself at its first Update. Delivered directly, 2 moves into its place
    // and is skipped. With two changes 1 still gets both, since it has the whole list before the
    // walk moves on. One safe change makes the delivery of the entire batch copying, even when a
    // plain change follows it.
    const Case cases[] = {
        {false, 1, {1, 3}}, {true, 1, {1, 2, 3}}, {false, 2, {1, 1, 3, 3}},
        {true, 2, {1, 1, 2, 2, 3, 3}},
    };
    for (const auto& c : cases) {
        for (int i = 0; i < 3; ++i) Add(views_[i]);
        UpdateActions()[views_[0]] = [this] { Remove(views_[0]); };
        Events().clear();
        Open();
        if (c.safe)
            SafeChanged(kSetName, 1);
        else
            Changed(kSetName, 1);
        if (c.changes == 2) Changed(kSetRect, 2);
        EXPECT_EQ((model_->header.flags & kObjectFlagSafeChange) != 0, c.safe);
        Close();
        EXPECT_EQ(model_->header.flags & kObjectFlagSafeChange, 0);
        EXPECT_EQ(UpdatedTags(), c.updated) << c.safe << " " << c.changes;
        UpdateActions().clear();
        for (Recorder* v : views_) Remove(v);
    }
}

TEST_F(DependentsTest, ChangesAnnouncedWhileABatchIsDeliveredAreKept) {
    Add(views_[0]);
    Add(views_[1]);
    bool once = true;
    // While the batch's list is delivered, dependent 1 opens a batch of its own on the model.
    UpdateActions()[views_[0]] = [this, &once] {
        // The inner batch sends Updates to dependent 1 as well, which would run this action again
        // without end.
        if (!once) return;
        once = false;
        Open();
        Changed(kSetText, 9);
        Changed(kSetText, 10);
        Close();
    };
    Open();
    Changed(kSetName, 1);
    Changed(kSetRect, 2);
    Close();
    // The outer list has to be set apart from the held changes before delivery starts, so that the
    // inner batch fills a list of its own. The inner Close delivers in full in the middle of
    // dependent 1's outer list. Dependent 2 thus hears 9 and 10 before 1 and 2: nested deliveries
    // do not keep the order of announcement.
    const std::vector<Event> expected = {
        {"ChangedList", 1, model_, 2, 0},
        Update(1, kSetName, 1),
        {"ChangedList", 1, model_, 2, 0},   // the inner batch
        Update(1, kSetText, 9),
        Update(1, kSetText, 10),
        {"ChangedList", 2, model_, 2, 0},
        Update(2, kSetText, 9),
        Update(2, kSetText, 10),
        Update(1, kSetRect, 2),
        {"ChangedList", 2, model_, 2, 0},
        Update(2, kSetName, 1),
        Update(2, kSetRect, 2),
    };
    EXPECT_EQ(Events(), expected);
}

TEST_F(DependentsTest, RecalculationRequestsGatherWhileHeld) {
    struct Step {
        enum { kRecalc, kRedraw, kHold, kRelease } kind;
        uint32_t flags;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        std::vector<intptr_t> delivered;
    };
    // Flags asked for while held are joined bit by bit and delivered once: 8 and 0x40 give 0x48.
    // Holds are counted, so with two of them the first release delivers nothing and the second
    // delivers 1 and 4 as 5. A release with nothing pending sends no DoRecalc, whereas an unheld
    // request with flags 0 does.
    const Case cases[] = {
        {"unheld", {{Step::kRecalc, 8}}, {8}},
        {"zero flags", {{Step::kRecalc, 0}}, {0}},
        {"redraw", {{Step::kRedraw, 0}}, {3}},
        {"held union",
         {{Step::kHold, 0}, {Step::kRecalc, 8}, {Step::kRecalc, 0x40}, {Step::kRelease, 0}},
         {0x48}},
        {"held redraw", {{Step::kHold, 0}, {Step::kRedraw, 0}, {Step::kRelease, 0}}, {3}},
        {"nothing pending", {{Step::kHold, 0}, {Step::kRelease, 0}}, {}},
        {"two holds",
         {{Step::kHold, 0}, {Step::kHold, 0}, {Step::kRecalc, 1}, {Step::kRelease, 0},
          {Step::kRecalc, 4}, {Step::kRelease, 0}},
         {5}},
    };
    for (const auto& c : cases) {
        Events().clear();
        for (const auto& s : c.steps) {
            switch (s.kind) {
            case Step::kRecalc: _GTN_SELFRECALC(model_, s.flags); break;
            case Step::kRedraw: _GTN_SELFREDRAW(model_); break;
            case Step::kHold: _GTN_SELFRECALCLATER(model_, true); break;
            case Step::kRelease: _GTN_SELFRECALCLATER(model_, false); break;
            }
        }
        std::vector<intptr_t> delivered;
        for (const auto& e : Events()) {
            EXPECT_EQ(e.what, "DoRecalc");
            delivered.push_back(e.a);
        }
        EXPECT_EQ(delivered, c.delivered) << c.name;
        EXPECT_EQ(model_->header.pendingFlags, 0u) << c.name;
        EXPECT_EQ(model_->header.holdCount, 0) << c.name;
    }
    Events().clear();
    _GTN_SELFRECALC(nullptr, 1);
    _GTN_SELFREDRAW(nullptr);
    _GTN_SELFRECALCLATER(nullptr, true);
    _GTN_SELFRECALCLATER(nullptr, false);
    EXPECT_TRUE(Events().empty());
}

TEST_F(DependentsTest, AnErrorThrownByADependentLeavesTheBatchUsable) {
    for (int i = 0; i < 4; ++i) Add(views_[i]);
    UpdateActions()[views_[1]] = [] { ThrowError(17, 0); };
    Open();
    Changed(kSetName, 1);
    Changed(kSetRect, 2);
    // The error leaves through Close and is not swallowed. The depth still has to return to 0, or
    // the model would go on holding its changes.
    EXPECT_THROW(Close(), ThrownError);
    EXPECT_THROW(SafeChanged(kSetText, 3), ThrownError);
    UpdateActions().clear();
    Events().clear();
    EXPECT_EQ(model_->header.batchDepth, 0);
    Open();
    Changed(kSetText, 4);
    Close();
    // One Update for each dependent shows that the changes of the failed batch were dropped and do
    // not come again with this one.
    EXPECT_EQ(UpdatedTags(), (std::vector<int>{1, 2, 3, 4}));
}

int liveBlocks = 0;
void* CountingAllocate(size_t size) {
    ++liveBlocks;
    return std::calloc(1, size);
}
void CountingRelease(void* block) {
    --liveBlocks;
    std::free(block);
}

TEST_F(DependentsTest, RequestsMadeDuringDoRecalcAreKept) {
    bool first = true;
    // DoRecalc holds recalculation and asks for more: the request waits for the release.
    runtime_test::RecalcActions()[model_] = [this, &first] {
        if (!first) return;
        first = false;
        _GTN_SELFRECALCLATER(model_, true);
        _GTN_SELFRECALC(model_, 0x20);
    };
    // This request goes out at once with 1. The pending flags must be emptied before DoRecalc is
    // sent; emptied afterwards, the 0x20 asked for inside would be lost. The release then delivers
    // it by itself.
    _GTN_SELFRECALC(model_, 1);
    EXPECT_EQ(model_->header.pendingFlags, 0x20u);
    _GTN_SELFRECALCLATER(model_, false);
    std::vector<intptr_t> delivered;
    for (const auto& e : Events()) delivered.push_back(e.a);
    EXPECT_EQ(delivered, (std::vector<intptr_t>{1, 0x20}));
}

TEST_F(DependentsTest, FreeingAModelReleasesItsArrays) {
    liveBlocks = 0;
    RuntimeMemory old = SetRuntimeMemory({CountingAllocate, CountingRelease});
    // Created under the counting allocator, while the views came from SetUp and are not counted.
    // The batch stays open, so the model is freed with a change still held, and the batch and the
    // overflow array have to go with it.
    auto* model = NewRecorder(9);
    for (int i = 0; i < 5; ++i) Send<DependentMethod>(model, kSelAddDependent, views_[i]);
    Send<OperationMethod>(model, kSelOpenChanges);
    Send<ChangedMethod>(model, kSelChanged, kSetName, 1);
    ASSERT_NE(model->header.overflowDependents, nullptr);
    ASSERT_NE(model->header.heldChanges, nullptr);
    EXPECT_EQ(liveBlocks, 4);   // the object, the overflow array, the batch and its entries
    Release(model);
    SetRuntimeMemory(old);
    EXPECT_EQ(liveBlocks, 0);
    // Compares the address alone, without reading through it: the freed model must no longer head
    // the list of objects.
    EXPECT_NE(_GTN_GETFIRSTOBJECT(), model);
}

}  // namespace

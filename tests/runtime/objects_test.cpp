// Objects: New and NewHoldingChanges, raw objects, reference counts, the
// object list, the roots' own operations and the collector entry points.
#include <cstdlib>
#include <string>
#include <vector>
#include "runtime_test_support.h"

namespace {

using runtime_test::Event;
using runtime_test::Events;
using runtime_test::Messages;
using runtime_test::Recorder;
using runtime_test::RecorderClass;
using runtime_test::RuntimeTest;

// The pending flags that the root's Init leaves behind, hence also what a plain New delivers to
// DoRecalc.
constexpr uint32_t kAllFlags = 0xffffffffu;

// An Object class whose Init makes its own recalculation requests.
ClassRecord* requestingClass = nullptr;
// Zero means that Init makes no request at all, neither recalculation nor redraw.
uint32_t initRequest = 0;
bool initClearsFlags = false;

// The superclass Init must run first because it sets all pending flags. Clearing them before it
// would have no effect, and requests made before it would be lost among the full set.
intptr_t Requesting_Init(Recorder* self) {
    SendSuper<OperationMethod>(requestingClass, self, kSelInit);
    if (initClearsFlags) self->header.pendingFlags = 0;
    if (initRequest != 0) _GTN_SELFRECALC(self, initRequest);
    if (initRequest != 0) _GTN_SELFREDRAW(self);
    return 0;
}

// A class that counts its Free calls.
ClassRecord* countingClass = nullptr;
int freeCalls = 0;
// Counts before passing the call on, because the superclass's Free ends the object's life and self
// must not be used afterwards.
intptr_t Counting_Free(ObjectHeader* self) {
    ++freeCalls;
    return SendSuper<OperationMethod>(countingClass, self, kSelFree);
}

class ObjectsTest : public RuntimeTest {
protected:
    // The recorder is registered before the tests ask for RecorderClass. The globals are reset
    // here because the bound functions read them and they outlive a single test.
    void SetUp() override {
        RuntimeTest::SetUp();
        RegisterRecorder();
        MethodBinding overrides[] = {Bind<&Requesting_Init>(kSelInit),
                                     Bind<&runtime_test::Recorder_DoRecalc>(kSelDoRecalc)};
        // The instance size is that of Recorder, not of the bare header, since both overrides
        // treat the object as a Recorder. The 2 matches the length of the overrides array.
        requestingClass = _GTN_NEWCLASS2(ClassIdOf("TReq"), _CTN_OBJECT, kObjectClassDataSize, 0,
                                         2, sizeof(Recorder), 0, nullptr, overrides);
        MethodBinding freeOverride[] = {Bind<&Counting_Free>(kSelFree)};
        countingClass = _GTN_NEWCLASS2(ClassIdOf("TCnt"), _CTN_OBJECT, kObjectClassDataSize, 0, 1,
                                       sizeof(ObjectHeader), 0, nullptr, freeOverride);
        initRequest = 0;
        initClearsFlags = false;
        freeCalls = 0;
    }
};

TEST_F(ObjectsTest, ANewObjectIsInitialisedAndHeadsTheObjectList) {
    auto* object = NewObject<ObjectHeader>(_CTN_OBJECT);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->classRecord, _CTN_OBJECT);
    EXPECT_EQ(object->referenceCount, 1);
    for (ObjectHandle d : object->dependents) EXPECT_EQ(d, nullptr);
    EXPECT_EQ(object->overflowDependents, nullptr);
    EXPECT_EQ(object->overflowCount, 0);
    EXPECT_EQ(object->batchDepth, 0);
    EXPECT_EQ(object->holdCount, 0);
    EXPECT_EQ(object->heldChanges, nullptr);
    EXPECT_EQ(object->flags, 0);
    EXPECT_EQ(object->mark, 0);
    EXPECT_EQ(object->pendingFlags, 0u);   // delivered by New
    EXPECT_EQ(_GTN_GETFIRSTOBJECT(), object);
    EXPECT_EQ(object->previousObject, nullptr);
    Release(object);
    EXPECT_EQ(_GTN_GETFIRSTOBJECT(), nullptr);
}

TEST_F(ObjectsTest, NewDeliversDoRecalcOnceWithAllFlags) {
    // Drops earlier events so that the comparison covers just what this New delivers.
    Events().clear();
    auto* r = NewObject<Recorder>(RecorderClass());
    const std::vector<Event> expected = {{"DoRecalc", 0, nullptr, intptr_t(kAllFlags), 0}};
    EXPECT_EQ(Events(), expected);
    Release(r);
}

TEST_F(ObjectsTest, RequestsDuringInitArriveInTheSameDoRecalc) {
    struct Case {
        bool clears;
        uint32_t request;
        std::vector<Event> expected;
    };
    // In the first case all flags are already pending, so 0x10 adds nothing visible. In the second
    // they start from 0, and the request together with the redraw gives 0x13. In the third nothing
    // is pending, so DoRecalc is not called.
    const Case cases[] = {
        {false, 0x10, {{"DoRecalc", 0, nullptr, intptr_t(kAllFlags), 0}}},
        {true, 0x10, {{"DoRecalc", 0, nullptr, 0x13, 0}}},
        {true, 0, {}},   // Init cleared the flags and asked for nothing
    };
    for (const auto& c : cases) {
        initClearsFlags = c.clears;
        initRequest = c.request;
        Events().clear();
        auto* r = NewObject<Recorder>(requestingClass);
        EXPECT_EQ(Events(), c.expected) << c.request;
        // New must not leave a hold behind, or later requests on the object would stay
        // undelivered.
        EXPECT_EQ(r->header.holdCount, 0);
        Release(r);
    }
}

TEST_F(ObjectsTest, NewHoldingChangesDeliversWhenTheHoldIsReleased) {
    Events().clear();
    // A class-level operation answers an integer, so the new object's address has to be cast back.
    auto* r = reinterpret_cast<Recorder*>(
        SendClass<ClassOperationMethod>(RecorderClass(), kSelNewHoldingChanges));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->header.holdCount, 1);
    EXPECT_EQ(r->header.referenceCount, 1);
    EXPECT_EQ(_GTN_GETFIRSTOBJECT(), r);
    EXPECT_TRUE(Events().empty());
    // While the hold lasts, the request is merely added to the pending flags. Flag 4 is already
    // among them, so releasing the hold gives one DoRecalc with all flags, not two calls.
    _GTN_SELFRECALC(r, 4);
    EXPECT_TRUE(Events().empty());
    _GTN_SELFRECALCLATER(r, false);
    const std::vector<Event> expected = {{"DoRecalc", 0, nullptr, intptr_t(kAllFlags), 0}};
    EXPECT_EQ(Events(), expected);
    EXPECT_EQ(r->header.holdCount, 0);
    _GTN_SELFRECALCLATER(r, false);   // no hold left: ignored
    EXPECT_EQ(r->header.holdCount, 0);
    EXPECT_EQ(Events().size(), 1u);
    Release(r);
}

TEST_F(ObjectsTest, ReferenceCountsReachFreeExactlyOnce) {
    auto* object = NewObject<ObjectHeader>(countingClass);
    // The count goes from 1 to 3. Two releases bring it back to 1 with the object still listed,
    // and the third reaches 0 and calls Free.
    Retain(object);
    Retain(object);
    EXPECT_EQ(object->referenceCount, 3);
    Release(object);
    Release(object);
    EXPECT_EQ(freeCalls, 0);
    EXPECT_EQ(_GTN_GETFIRSTOBJECT(), object);
    Release(object);
    EXPECT_EQ(freeCalls, 1);
    EXPECT_EQ(_GTN_GETFIRSTOBJECT(), nullptr);
    Release(nullptr);
    EXPECT_EQ(freeCalls, 1);
}

// Walks the forward links from the head and checks at each step that the neighbour points back, so
// a removal that repairs one direction only is caught by every caller.
std::vector<ObjectHandle> ObjectList() {
    std::vector<ObjectHandle> list;
    for (auto* o = static_cast<ObjectHeader*>(_GTN_GETFIRSTOBJECT()); o != nullptr;
         o = o->nextObject) {
        list.push_back(o);
        if (o->nextObject != nullptr) {
            EXPECT_EQ(o->nextObject->previousObject, o);
        }
    }
    return list;
}

TEST_F(ObjectsTest, TheObjectListKeepsTheNewestFirst) {
    ObjectHeader* objects[4];
    for (auto*& o : objects) o = NewObject<ObjectHeader>(_CTN_OBJECT);
    EXPECT_EQ(ObjectList(), (std::vector<ObjectHandle>{objects[3], objects[2], objects[1],
                                                       objects[0]}));
    // Both ends of the list are marked by null links. The walk above checks backward links between
    // neighbours but not the one before the head.
    EXPECT_EQ(objects[3]->previousObject, nullptr);
    EXPECT_EQ(objects[0]->nextObject, nullptr);

    // Removal cases: the middle, the head, the tail, the only one.
    Release(objects[1]);
    EXPECT_EQ(ObjectList(), (std::vector<ObjectHandle>{objects[3], objects[2], objects[0]}));
    Release(objects[3]);
    EXPECT_EQ(ObjectList(), (std::vector<ObjectHandle>{objects[2], objects[0]}));
    // Removing the head must also clear the backward link of its successor, which now leads the
    // list.
    EXPECT_EQ(objects[2]->previousObject, nullptr);
    Release(objects[0]);
    EXPECT_EQ(ObjectList(), (std::vector<ObjectHandle>{objects[2]}));
    EXPECT_EQ(objects[2]->nextObject, nullptr);
    Release(objects[2]);
    EXPECT_EQ(_GTN_GETFIRSTOBJECT(), nullptr);
}

TEST_F(ObjectsTest, ObjectListLinksCanBeHandledDirectly) {
    auto* a = static_cast<ObjectHeader*>(_GTN_NEWRAWOBJECT(_CTN_OBJECT));
    auto* b = static_cast<ObjectHeader*>(_GTN_NEWRAWOBJECT(_CTN_OBJECT));
    EXPECT_EQ(_GTN_GETFIRSTOBJECT(), nullptr);   // raw objects are not listed
    // Linking is a step of its own for raw objects, and each newly linked one becomes the head.
    _GTN_GCNEWOBJECT(a);
    _GTN_GCNEWOBJECT(b);
    EXPECT_EQ(ObjectList(), (std::vector<ObjectHandle>{b, a}));
    _GTN_GCFREEOBJECT(b);
    EXPECT_EQ(ObjectList(), (std::vector<ObjectHandle>{a}));
    EXPECT_EQ(b->nextObject, a);   // its own links stay as they were
    _GTN_GCFREEOBJECT(b);          // not on the list any more: nothing changes
    EXPECT_EQ(ObjectList(), (std::vector<ObjectHandle>{a}));
    // The second removal of b found b's leftover link to a, yet a must remain the head, with
    // nothing before it.
    EXPECT_EQ(a->previousObject, nullptr);
    _GTN_GCFREEOBJECT(a);
    EXPECT_EQ(_GTN_GETFIRSTOBJECT(), nullptr);
    // Both objects are off the list by now. Freeing the memory of a listed one would leave the
    // list pointing at a released block.
    _GTN_FREERAWOBJECT(a);
    _GTN_FREERAWOBJECT(b);
}

TEST_F(ObjectsTest, RawObjectsHoldTheirClassAndNothingElse) {
    auto* raw = static_cast<unsigned char*>(_GTN_NEWRAWOBJECT(RecorderClass()));
    ASSERT_NE(raw, nullptr);
    EXPECT_EQ(ClassOf(raw), RecorderClass());
    // Starts after the class pointer, which occupies the first bytes; the remaining bytes up to
    // the instance size must be zero.
    for (size_t i = sizeof(ClassRecord*); i < sizeof(Recorder); ++i) EXPECT_EQ(raw[i], 0) << i;
    _GTN_FREERAWOBJECT(raw);
    _GTN_FREERAWOBJECT(nullptr);
    EXPECT_EQ(_GTN_NEWRAWOBJECT(nullptr), nullptr);
}

void* FailingAllocate(size_t) { return nullptr; }
void PlainRelease(void* block) { std::free(block); }

TEST_F(ObjectsTest, NoMemoryAnswersNullAndReportsNothing) {
    // The previous functions are kept and put back before the final checks, so later allocations,
    // including those of other tests, work again.
    RuntimeMemory old = SetRuntimeMemory({FailingAllocate, PlainRelease});
    EXPECT_EQ(_GTN_NEWRAWOBJECT(_CTN_OBJECT), nullptr);
    EXPECT_EQ(NewObject(_CTN_OBJECT), nullptr);
    // The class-level call shows the failure as the integer 0, where the other calls give a null
    // pointer.
    EXPECT_EQ(SendClass<ClassOperationMethod>(_CTN_OBJECT, kSelNewHoldingChanges), 0);
    EXPECT_EQ(NewObject(_CTN_SIMPLEOBJECT), nullptr);
    SetRuntimeMemory(old);
    EXPECT_TRUE(Messages().empty());
    EXPECT_EQ(_GTN_GETFIRSTOBJECT(), nullptr);
}

TEST_F(ObjectsTest, SimpleObjectsHaveAClassAndACountOnly) {
    auto* simple = NewObject<SimpleObjectHeader>(_CTN_SIMPLEOBJECT);
    ASSERT_NE(simple, nullptr);
    EXPECT_EQ(simple->classRecord, _CTN_SIMPLEOBJECT);
    EXPECT_EQ(simple->referenceCount, 1);
    // Simple objects have no list links, so creating one leaves the object list empty.
    EXPECT_EQ(_GTN_GETFIRSTOBJECT(), nullptr);
    EXPECT_FALSE(_GTN_UNDERSTANDS(simple, kSelAddDependent));
    EXPECT_TRUE(_GTN_UNDERSTANDS(simple, kSelFree));
    Release(simple);
}

TEST_F(ObjectsTest, RootsAreRegisteredOnce) {
    ClassRecord* object = _CTN_OBJECT;
    ClassRecord* simple = _CTN_SIMPLEOBJECT;
    // Taken before the roots are initialised again, to show that the repeated calls answer the
    // existing records and leave this lookup unchanged.
    const ClassRecord* head = _GTN_GETCLASSPTR(0);
    EXPECT_EQ(_GTN_INITOBJECT(), object);
    EXPECT_EQ(_GTN_INITSIMPLEOBJECT(), simple);
    EXPECT_EQ(_GTN_GETCLASSPTR(0), head);
    EXPECT_EQ(_GTN_GETCLASSPTR(kClassIdObject), object);
    EXPECT_EQ(_GTN_GETCLASSPTR(kClassIdSimpleObject), simple);
}

TEST_F(ObjectsTest, RootOperationsAnswerZero) {
    // Holds instance and class operations together, because the class must report that it
    // understands both kinds.
    const Selector objectOperations[] = {
        kSelAddDependent, kSelChanged,       kSelCloseChanges,   kSelDoRecalc,
        kSelFree,         kSelReserved,      kSelInit,           kSelMarkReferences,
        kSelChangedList,  kSelOpenChanges,   kSelRemoveDependent, kSelSafeChanged,
        kSelDoesNotUnderstand, kSelUpdate,   kSelValidate,       kSelInitClass,
        kSelExitClass,    kSelNew,           kSelNewHoldingChanges};
    for (Selector s : objectOperations) EXPECT_TRUE(_GTN_CLASSUNDERSTANDS(_CTN_OBJECT, s)) << s;
    const Selector simpleOperations[] = {kSelDoesNotUnderstand, kSelInit, kSelFree,
                                         kSelInitClass, kSelExitClass, kSelNew};
    for (Selector s : simpleOperations)
        EXPECT_TRUE(_GTN_CLASSUNDERSTANDS(_CTN_SIMPLEOBJECT, s)) << s;
    // Change notification belongs to the Object root alone.
    EXPECT_FALSE(_GTN_CLASSUNDERSTANDS(_CTN_SIMPLEOBJECT, kSelChanged));

    auto* object = NewObject<ObjectHeader>(_CTN_OBJECT);
    EXPECT_EQ(Send<OperationMethod>(object, kSelReserved), 0);
    EXPECT_EQ(Send<OperationMethod>(object, kSelValidate), 0);
    EXPECT_EQ(Send<DoRecalcMethod>(object, kSelDoRecalc, 5u), 0);
    EXPECT_EQ(Send<UpdateMethod>(object, kSelUpdate, nullptr, kSelInit, 3), 0);
    EXPECT_EQ(Send<DoesNotUnderstandMethod>(object, kSelDoesNotUnderstand, 3), 0);
    EXPECT_EQ(SendClass<ClassOperationMethod>(_CTN_OBJECT, kSelInitClass), 0);
    EXPECT_EQ(SendClass<ClassOperationMethod>(_CTN_SIMPLEOBJECT, kSelExitClass), 0);
    EXPECT_EQ(object->mark, 0);
    // The answer is 0 like the others, but this operation has an effect: it sets the mark from 0
    // to 1.
    EXPECT_EQ(Send<OperationMethod>(object, kSelMarkReferences), 0);
    EXPECT_EQ(object->mark, 1);
    EXPECT_TRUE(Messages().empty());
    Release(object);
}

TEST_F(ObjectsTest, InitResetsTheStateButKeepsListLinksAndHold) {
    auto* a = NewObject<ObjectHeader>(_CTN_OBJECT);
    auto* b = NewObject<ObjectHeader>(_CTN_OBJECT);
    // The following lines move b away from its initial state on purpose, with a dependent, an open
    // batch, a hold, a count of 5 and a flag, so that each reset by Init can be seen.
    Send<DependentMethod>(b, kSelAddDependent, a);
    Send<OperationMethod>(b, kSelOpenChanges);
    _GTN_SELFRECALCLATER(b, true);
    b->referenceCount = 5;
    b->flags = kObjectFlagSafeChange;
    Send<OperationMethod>(b, kSelInit);
    EXPECT_EQ(b->referenceCount, 1);
    EXPECT_EQ(b->dependents[0], nullptr);
    EXPECT_EQ(b->batchDepth, 0);
    EXPECT_EQ(b->flags, 0);
    // All flags stay pending instead of being delivered, because the hold taken above survives
    // Init.
    EXPECT_EQ(b->pendingFlags, kAllFlags);
    EXPECT_EQ(b->holdCount, 1);
    // If Init cleared the links, b would still head the list but a could no longer be reached from
    // it.
    EXPECT_EQ(b->nextObject, a);
    EXPECT_EQ(_GTN_GETFIRSTOBJECT(), b);
    // One release is enough, since Init put the count back from 5 to 1.
    Release(b);
    Release(a);
}

TEST_F(ObjectsTest, CollectorEntryPointsCollectNothing) {
    auto* object = NewObject<ObjectHeader>(_CTN_OBJECT);
    _GTN_INITGARBAGECOLLECTOR();
    _GTN_GARBAGECOLLECTION();
    EXPECT_EQ(_GTN_GETFIRSTOBJECT(), object);
    EXPECT_EQ(object->referenceCount, 1);
    EXPECT_EQ(_GTN_GETREGVARS(), nullptr);
    int local = 0;
    const auto sp = reinterpret_cast<uintptr_t>(_GTN_GETSP());
    const auto here = reinterpret_cast<uintptr_t>(&local);
    // The larger address comes first so that the unsigned difference cannot wrap. The stack grows
    // by an unknown amount between the two readings, so the test asks only for a distance below 1
    // MiB (1 << 20 bytes).
    EXPECT_LT(sp > here ? sp - here : here - sp, uintptr_t(1) << 20);
    EXPECT_EQ(WEP(0), 1);
    Release(object);
}

}  // namespace

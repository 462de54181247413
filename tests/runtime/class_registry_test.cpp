// The class registry: bucket counts, method tables, lookup, predicates,
// the class list, versions, registration errors and FreeAllClasses.
#include <string>
#include <vector>
#include "runtime_test_support.h"

namespace {

using runtime_test::Events;
using runtime_test::Messages;
using runtime_test::RuntimeTest;

// The four bodies differ by their return value, so a linker that merges identical functions cannot
// give two of them one address. The tests bind them and compare function pointers.
intptr_t Op1(void*) { return 1; }
intptr_t Op2(void*) { return 2; }
intptr_t Op3(void*) { return 3; }
intptr_t Op4(void*) { return 4; }
intptr_t Validate7(ObjectHeader*) { return 7; }
intptr_t Frob5(ObjectHeader*) { return 5; }

template <intptr_t (*f)(void*)>
MethodFunction Fn() { return Bind<f>(0).function; }

// Makes bindings with consecutive selectors, for example 1000, 1001 and 1002 for a count of 3.
// They share one function because the callers test table size and presence, not which function is
// found.
std::vector<MethodBinding> Bindings(Selector first, int count) {
    std::vector<MethodBinding> bindings;
    for (int i = 0; i < count; ++i) bindings.push_back({first + Selector(i), Fn<&Op1>()});
    return bindings;
}

// Takes both sizes from the superclass, so a registration through this helper raises no size
// error. The superclass is read here and must not be null. A refused version comes back as null.
ClassRecord* Subclass(const char* id, ClassRecord* superclass, int32_t version = 0) {
    return _GTN_NEWCLASS2(ClassIdOf(id), superclass, superclass->classDataSize, 0, 0,
                          superclass->instanceSize, version, nullptr, nullptr);
}

std::vector<ClassRecord*> ClassList() {
    std::vector<ClassRecord*> list;
    for (ClassRecord* c = _GTN_GETCLASSPTR(0); c != nullptr; c = c->nextClass) list.push_back(c);
    return list;
}

TEST_F(RuntimeTest, RootsHaveTheirBucketCountsAndFields) {
    struct Case {
        ClassRecord* record;
        ClassId id;
        uint16_t buckets;
        uint16_t dataSize;
        uint16_t instanceSize;
    };
    const Case cases[] = {
        {_CTN_OBJECT, kClassIdObject, 29, kObjectClassDataSize, sizeof(ObjectHeader)},
        {_CTN_SIMPLEOBJECT, kClassIdSimpleObject, 11, kSimpleObjectClassDataSize,
         sizeof(SimpleObjectHeader)},
    };
    for (const auto& c : cases) {
        ASSERT_NE(c.record, nullptr);
        EXPECT_EQ(c.record->classId, c.id);
        EXPECT_EQ(c.record->bucketCount, c.buckets);
        EXPECT_EQ(c.record->classDataSize, c.dataSize);
        EXPECT_EQ(c.record->instanceSize, c.instanceSize);
        EXPECT_EQ(c.record->marker1, 0x4712);
        EXPECT_EQ(c.record->marker2, 0x4711);
        EXPECT_EQ(c.record->superclass, nullptr);
        EXPECT_EQ(c.record->reserved, 0u);
        EXPECT_EQ(c.record->version, 0);
        // The default entry is what a failed lookup ends in. That is why asking a class for an
        // unknown selector gives a callable function and not null.
        EXPECT_EQ(ClassDefaultEntry(c.record)->selector, 0u);
        EXPECT_EQ(ClassDefaultEntry(c.record)->link, kEndOfChain);
        EXPECT_EQ(ClassDefaultEntry(c.record)->function,
                  reinterpret_cast<MethodFunction>(&KorvinNotUnderstood));
    }
    EXPECT_EQ(ClassVariable32(_CTN_OBJECT, 0), 0);
}

TEST_F(RuntimeTest, BucketCountFollowsSuperclassAndNewOperations) {
    struct Case {
        bool withObjectSuperclass;
        int newOperations;
        uint16_t expected;
    };
    // Without a superclass the figures follow one and a half times the operations, rounded down,
    // then the next larger prime, with 11 as the least: 8 gives 12 and so 13, 19 gives 28 and so
    // 29. From 333 operations on the product itself is used: 499, 600, 601. Below Object, 20 is
    // added first: 1 gives 21, then 31, then 37, and 10 gives 30, 45 and 47. With no new
    // operations the 29 of Object stay.
    const Case cases[] = {
        {false, 1, 11},    {false, 6, 11},   {false, 7, 11},   {false, 8, 13},  {false, 19, 29},
        {true, 0, 29},     {true, 1, 37},    {true, 10, 47},   {false, 332, 499},
        {false, 333, 499}, {false, 400, 600}, {false, 401, 601},
    };
    int n = 0;
    for (const auto& c : cases) {
        std::vector<MethodBinding> ops = Bindings(1000, c.newOperations);
        // Each case registers under an id of its own, B100 to B111, because a repeated id with
        // version 0 would be refused.
        std::string id = "B" + std::to_string(100 + n++);
        ClassRecord* super = c.withObjectSuperclass ? _CTN_OBJECT : nullptr;
        ClassRecord* record = _GTN_NEWCLASS2(
            ClassIdOf(id), super, kObjectClassDataSize, uint16_t(c.newOperations), 0,
            sizeof(ObjectHeader), 0, ops.empty() ? nullptr : ops.data(), nullptr);
        ASSERT_NE(record, nullptr) << id;
        EXPECT_EQ(record->bucketCount, c.expected) << c.newOperations;
        for (const auto& b : ops) EXPECT_TRUE(_GTN_CLASSUNDERSTANDS(record, b.selector));
    }
    EXPECT_TRUE(Messages().empty());
}

TEST_F(RuntimeTest, ClassWithoutNewOperationsHasItsSuperclassTable) {
    ClassRecord* sub = Subclass("Sub0", _CTN_OBJECT);
    ASSERT_NE(sub, nullptr);
    ASSERT_EQ(sub->bucketCount, _CTN_OBJECT->bucketCount);
    const MethodEntry* a = ClassMethodTable(_CTN_OBJECT);
    const MethodEntry* b = ClassMethodTable(sub);
    // Homes depend on the bucket count. As both tables have 29 entries, the superclass's links are
    // right for the subclass too, and even the chains must agree entry by entry.
    for (int i = 0; i < sub->bucketCount; ++i) {
        EXPECT_EQ(a[i].selector, b[i].selector) << i;
        EXPECT_EQ(a[i].function, b[i].function) << i;
        EXPECT_EQ(a[i].link, b[i].link) << i;
    }
    // _GTN_NEWCLASS with no new operations does the same.
    ClassRecord* scripted = _GTN_NEWCLASS(ClassIdOf("Scr0"), sub, sub->classDataSize, 0,
                                          sub->instanceSize, 0);
    ASSERT_NE(scripted, nullptr);
    EXPECT_EQ(scripted->bucketCount, 29);
    EXPECT_EQ(std::memcmp(ClassMethodTable(scripted), b, sizeof(MethodEntry) * 29), 0);
}

TEST_F(RuntimeTest, NewClassSizesTheTableAndKeepsEveryInheritedBinding) {
    // Three new operations are announced but no functions are passed: the call just makes room for
    // them. In 37 entries an inherited selector can have another home than in 29, so the table
    // cannot be taken over as it stands.
    ClassRecord* scripted = _GTN_NEWCLASS(ClassIdOf("Scr1"), _CTN_OBJECT, kObjectClassDataSize,
                                          3, sizeof(ObjectHeader), 0);
    ASSERT_NE(scripted, nullptr);
    EXPECT_EQ(scripted->bucketCount, 37);   // e = 20 + 3, m = 34
    const MethodEntry* table = ClassMethodTable(_CTN_OBJECT);
    int bindings = 0;
    for (int i = 0; i < 29; ++i) {
        if (table[i].selector == 0) continue;
        ++bindings;
        EXPECT_EQ(_GTN_GETMETHODFUNCTION(scripted, table[i].selector), table[i].function);
    }
    // Guards against a loop that passes because it met nothing. The number changes when Object
    // gains or loses a method, and the bucket counts expected in this file can move with it.
    EXPECT_EQ(bindings, 19);
}

TEST_F(RuntimeTest, LookupFindsInheritedOverriddenAndNewOperations) {
    const Selector kFrob = SelectorOf("Frob");
    MethodBinding ops[] = {Bind<&Frob5>(kFrob)};
    // This array is read and written: registration takes the new function from an element and
    // leaves the replaced one there, which lets an override call on to its superclass. It
    // therefore cannot be const, and passing it a second time would bind the old functions.
    MethodBinding overrides[] = {Bind<&Validate7>(kSelValidate),
                                 {SelectorOf("NotInherited"), Fn<&Op3>()}};
    ClassRecord* sub = _GTN_NEWCLASS2(ClassIdOf("Sub1"), _CTN_OBJECT, kObjectClassDataSize, 1, 2,
                                      sizeof(ObjectHeader), 0, ops, overrides);
    ASSERT_NE(sub, nullptr);
    ClassRecord* subsub = Subclass("Sub2", sub);
    ASSERT_NE(subsub, nullptr);
    // The override's element received the function it replaced; the one
    // the table did not hold kept its own.
    EXPECT_EQ(overrides[0].function, _GTN_GETMETHODFUNCTION(_CTN_OBJECT, kSelValidate));
    EXPECT_EQ(overrides[1].function, Fn<&Op3>());
    EXPECT_FALSE(_GTN_CLASSUNDERSTANDS(sub, SelectorOf("NotInherited")));

    auto* object = NewObject<ObjectHeader>(subsub);
    ASSERT_NE(object, nullptr);
    auto* plain = NewObject<ObjectHeader>(_CTN_OBJECT);
    struct Case {
        void* receiver;
        Selector selector;
        intptr_t expected;
    };
    const Case cases[] = {
        {object, kSelValidate, 7}, {object, kFrob, 5}, {object, kSelReserved, 0},
        {plain, kSelValidate, 0},  {plain, kFrob, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(Send<intptr_t()>(c.receiver, c.selector), c.expected);
    EXPECT_EQ(_GTN_GETMETHODFUNCTION(subsub, kSelReserved),
              _GTN_GETMETHODFUNCTION(_CTN_OBJECT, kSelReserved));
    EXPECT_EQ(_GTN_GETMETHODFUNCTION(subsub, kSelValidate), Bind<&Validate7>(kSelValidate).function);
    // The superclass's function from an override's point of view.
    EXPECT_EQ(SendSuper<intptr_t()>(sub, object, kSelValidate), 0);
    EXPECT_EQ(SendSuper<intptr_t()>(subsub, object, kSelValidate), 7);
    EXPECT_EQ(_GTN_GETMETHODFUNCTION(_CTN_OBJECT, kFrob),
              reinterpret_cast<MethodFunction>(&KorvinNotUnderstood));
    Release(object);
    Release(plain);
}

TEST_F(RuntimeTest, PredicatesAnswerAsTheTableSays) {
    const Selector kFrob = SelectorOf("Frob");
    MethodBinding ops[] = {Bind<&Frob5>(kFrob)};
    MethodBinding overrides[] = {Bind<&Validate7>(kSelValidate)};
    ClassRecord* sub = _GTN_NEWCLASS2(ClassIdOf("Sub1"), _CTN_OBJECT, kObjectClassDataSize, 1, 1,
                                      sizeof(ObjectHeader), 0, ops, overrides);
    ClassRecord* subsub = Subclass("Sub2", sub);
    auto* object = NewObject<ObjectHeader>(subsub);

    struct ImplementsCase {
        ClassRecord* record;
        Selector selector;
        bool implements;
        bool understands;
    };
    // Implementing means that the class introduced or replaced the method itself; understanding
    // also counts what it inherited. So subsub understands kSelValidate without implementing it,
    // while Object, with nothing above it, implements kSelReserved. Selector 0 and a null class
    // answer false to both questions.
    const ImplementsCase implementsCases[] = {
        {sub, kSelValidate, true, true},        {sub, kFrob, true, true},
        {sub, kSelReserved, false, true},       {subsub, kSelValidate, false, true},
        {_CTN_OBJECT, kSelReserved, true, true}, {sub, SelectorOf("Nothing"), false, false},
        {sub, 0, false, false},                 {nullptr, kSelInit, false, false},
    };
    for (const auto& c : implementsCases) {
        EXPECT_EQ(_GTN_CLASSIMPLEMENTSMETHOD(c.record, c.selector), c.implements) << c.selector;
        EXPECT_EQ(_GTN_CLASSUNDERSTANDS(c.record, c.selector), c.understands) << c.selector;
    }

    EXPECT_TRUE(_GTN_UNDERSTANDS(object, kFrob));
    EXPECT_TRUE(_GTN_UNDERSTANDS(object, kSelInit));
    EXPECT_FALSE(_GTN_UNDERSTANDS(object, SelectorOf("Nothing")));
    EXPECT_FALSE(_GTN_UNDERSTANDS(nullptr, kSelInit));

    struct IsClassCase {
        ClassRecord* record;
        bool expected;
    };
    const IsClassCase isClassCases[] = {
        {subsub, true}, {sub, true}, {_CTN_OBJECT, true}, {_CTN_SIMPLEOBJECT, false},
        {nullptr, false},
    };
    for (const auto& c : isClassCases) EXPECT_EQ(_GTN_ISCLASS(object, c.record), c.expected);
    EXPECT_FALSE(_GTN_ISCLASS(nullptr, sub));

    struct SuperCase {
        ClassRecord* a;
        ClassRecord* b;
        bool expected;
    };
    // The lower class comes first and the supposed ancestor second. A class counts as its own
    // superclass here, and null on either side gives false.
    const SuperCase superCases[] = {
        {subsub, _CTN_OBJECT, true}, {subsub, sub, true},         {sub, sub, true},
        {_CTN_OBJECT, sub, false},   {sub, _CTN_SIMPLEOBJECT, false}, {sub, nullptr, false},
        {nullptr, sub, false},
    };
    for (const auto& c : superCases) EXPECT_EQ(_GTN_ISSUPERCLASS(c.a, c.b), c.expected);
    Release(object);
}

TEST_F(RuntimeTest, CollisionsInsertByMovingTheOccupant) {
    // Selectors below 65536 have their own value as home sum: 3, 14 and 25
    // share entry 3 of an 11-entry table, 10 has entry 10.
    MethodBinding ops[] = {{3, Fn<&Op1>()}, {14, Fn<&Op2>()}, {25, Fn<&Op3>()}, {10, Fn<&Op4>()}};
    ClassRecord* root = _GTN_NEWCLASS2(ClassIdOf("Col1"), nullptr, kSimpleObjectClassDataSize, 4,
                                       0, sizeof(SimpleObjectHeader), 0, ops, nullptr);
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(root->bucketCount, 11);
    struct Slot {
        int index;
        Selector selector;
        int16_t link;
    };
    // 3 and 10 take their homes first; 14 moves 3 to the last empty entry 9
    // and heads the chain; 25 moves 14 to entry 8 and heads it in turn.
    const Slot expected[] = {{3, 25, 8}, {8, 14, 9}, {9, 3, kEndOfChain}, {10, 10, kEndOfChain}};
    const MethodEntry* table = ClassMethodTable(root);
    int occupied = 0;
    // Counts the used entries to catch an occupant that was moved but also left behind in its old
    // place, which the lookups at the end would not notice.
    for (int i = 0; i < 11; ++i) occupied += table[i].selector != 0;
    EXPECT_EQ(occupied, 4);
    // A lookup of 3 starts at its home entry 3, finds 25, follows link 8 to 14 and then link 9 to
    // 3. Links are entry numbers, not distances.
    for (const auto& s : expected) {
        EXPECT_EQ(table[s.index].selector, s.selector) << s.index;
        EXPECT_EQ(table[s.index].link, s.link) << s.index;
    }
    for (const auto& op : ops) EXPECT_EQ(_GTN_GETMETHODFUNCTION(root, op.selector), op.function);
}

TEST_F(RuntimeTest, InheritedCollisionsMoveAForeignOccupantBehindItsPredecessor) {
    // In the superclass's 11 entries 5 and 22 have different homes; in the
    // subclass's 17 both have home 5, and new operation 16 finds entry 16
    // taken by 22, whose predecessor is entry 5.
    MethodBinding superOps[] = {{5, Fn<&Op1>()}, {22, Fn<&Op2>()}};
    ClassRecord* super = _GTN_NEWCLASS2(ClassIdOf("Col2"), nullptr, kSimpleObjectClassDataSize, 2,
                                        0, sizeof(SimpleObjectHeader), 0, superOps, nullptr);
    ASSERT_EQ(super->bucketCount, 11);
    MethodBinding subOps[] = {{16, Fn<&Op3>()}};
    ClassRecord* sub = _GTN_NEWCLASS2(ClassIdOf("Col3"), super, kSimpleObjectClassDataSize, 1, 0,
                                      sizeof(SimpleObjectHeader), 0, subOps, nullptr);
    ASSERT_NE(sub, nullptr);
    ASSERT_EQ(sub->bucketCount, 17);
    const MethodEntry* table = ClassMethodTable(sub);
    struct Slot {
        int index;
        Selector selector;
        int16_t link;
    };
    // 22 has left entry 16 for 4, and the link of entry 5 has followed. Were it still 16, a search
    // for 22 would run into selector 16 at the end of its own chain and report 22 as not
    // understood.
    const Slot expected[] = {{4, 22, kEndOfChain}, {5, 5, 4}, {16, 16, kEndOfChain}};
    int occupied = 0;
    for (int i = 0; i < 17; ++i) occupied += table[i].selector != 0;
    EXPECT_EQ(occupied, 3);
    for (const auto& s : expected) {
        EXPECT_EQ(table[s.index].selector, s.selector) << s.index;
        EXPECT_EQ(table[s.index].link, s.link) << s.index;
    }
    EXPECT_EQ(_GTN_GETMETHODFUNCTION(sub, 5), Fn<&Op1>());
    EXPECT_EQ(_GTN_GETMETHODFUNCTION(sub, 22), Fn<&Op2>());
    EXPECT_EQ(_GTN_GETMETHODFUNCTION(sub, 16), Fn<&Op3>());
}

TEST_F(RuntimeTest, AddMethodBindsReplacesAndMovesToTheLastEmptyEntry) {
    MethodBinding ops[] = {{3, Fn<&Op1>()}};
    ClassRecord* root = _GTN_NEWCLASS2(ClassIdOf("Add1"), nullptr, kSimpleObjectClassDataSize, 1,
                                       0, sizeof(SimpleObjectHeader), 0, ops, nullptr);
    ASSERT_EQ(root->bucketCount, 11);
    // The pointer is taken once and read after several additions, so _GTN_ADDMETHOD has to change
    // the table in place.
    const MethodEntry* table = ClassMethodTable(root);

    EXPECT_EQ(_GTN_ADDMETHOD(root, 14, Fn<&Op2>()), nullptr);   // 3 moves to entry 10
    EXPECT_EQ(table[3].selector, 14u);
    EXPECT_EQ(table[3].link, 10);
    EXPECT_EQ(table[10].selector, 3u);
    EXPECT_EQ(_GTN_ADDMETHOD(root, 14, Fn<&Op3>()), Fn<&Op2>());   // replaced
    EXPECT_EQ(_GTN_ADDMETHOD(root, 7, Fn<&Op4>()), nullptr);     // home empty
    EXPECT_EQ(table[7].selector, 7u);
    EXPECT_EQ(table[7].link, kEndOfChain);
    // Home 10 holds 3 of chain 3: 3 moves to the last empty entry, 9, and
    // its predecessor 14 links there.
    EXPECT_EQ(_GTN_ADDMETHOD(root, 10, Fn<&Op4>()), nullptr);
    EXPECT_EQ(table[10].selector, 10u);
    EXPECT_EQ(table[10].link, kEndOfChain);
    EXPECT_EQ(table[9].selector, 3u);
    // Entry 3 still holds 14 at the head of its chain. With its old link 10, a search for 3 would
    // end at selector 10 and miss it.
    EXPECT_EQ(table[3].link, 9);

    const struct {
        Selector selector;
        MethodFunction function;
    } expected[] = {{3, Fn<&Op1>()}, {14, Fn<&Op3>()}, {7, Fn<&Op4>()}, {10, Fn<&Op4>()}};
    for (const auto& e : expected) EXPECT_EQ(_GTN_GETMETHODFUNCTION(root, e.selector), e.function);
    // Null is also the answer for a null class and for selector 0, where nothing is bound, so it
    // does not prove that a method was added.
    EXPECT_EQ(_GTN_ADDMETHOD(nullptr, 5, Fn<&Op1>()), nullptr);
    EXPECT_EQ(_GTN_ADDMETHOD(root, 0, Fn<&Op1>()), nullptr);
    EXPECT_FALSE(_GTN_CLASSUNDERSTANDS(root, 0));
}

TEST_F(RuntimeTest, AddMethodOnAFullTableAddsNothing) {
    std::vector<MethodBinding> ops = Bindings(1, 1);
    ClassRecord* root = _GTN_NEWCLASS2(ClassIdOf("Ful1"), nullptr, kSimpleObjectClassDataSize, 1,
                                       0, sizeof(SimpleObjectHeader), 0, ops.data(), nullptr);
    ASSERT_EQ(root->bucketCount, 11);
    // One entry is filled at registration and these ten additions take the rest. Selector 11 has
    // home 0, since 11 modulo 11 is 0, so each of the eleven finds its home free.
    for (Selector s = 2; s <= 11; ++s) EXPECT_EQ(_GTN_ADDMETHOD(root, s, Fn<&Op2>()), nullptr);
    for (Selector s = 1; s <= 11; ++s) EXPECT_TRUE(_GTN_CLASSUNDERSTANDS(root, s)) << s;
    // 12 shares home 1 with selector 1 and finds no empty entry to move anything to. The answer is
    // null, the same as for a successful addition, so a caller has to ask _GTN_CLASSUNDERSTANDS to
    // know.
    EXPECT_EQ(_GTN_ADDMETHOD(root, 12, Fn<&Op3>()), nullptr);
    EXPECT_FALSE(_GTN_CLASSUNDERSTANDS(root, 12));
    for (Selector s = 1; s <= 11; ++s) EXPECT_TRUE(_GTN_CLASSUNDERSTANDS(root, s)) << s;
}

TEST_F(RuntimeTest, ANewOperationHidesTheInheritedOne) {
    MethodBinding ops[] = {{kSelValidate, Fn<&Op4>()}};
    ClassRecord* sub = _GTN_NEWCLASS2(ClassIdOf("Hid1"), _CTN_OBJECT, kObjectClassDataSize, 1, 0,
                                      sizeof(ObjectHeader), 0, ops, nullptr);
    EXPECT_EQ(_GTN_GETMETHODFUNCTION(sub, kSelValidate), Fn<&Op4>());
    EXPECT_TRUE(_GTN_CLASSIMPLEMENTSMETHOD(sub, kSelValidate));
}

TEST_F(RuntimeTest, ClassListKeepsSubclassesAfterTheRunOfTheirSuperclass) {
    ClassRecord* b = Subclass("B___", _CTN_OBJECT);
    ClassRecord* c = Subclass("C___", b);
    ClassRecord* d = Subclass("D___", _CTN_OBJECT);
    ClassRecord* e = Subclass("E___", c);
    ClassRecord* f = Subclass("F___", b);
    MethodBinding ops[] = {{77, Fn<&Op1>()}};
    ClassRecord* root = _GTN_NEWCLASS2(ClassIdOf("R___"), nullptr, kSimpleObjectClassDataSize, 1,
                                       0, sizeof(SimpleObjectHeader), 0, ops, nullptr);
    // A class goes behind its superclass and those descendants that already follow it. D goes
    // behind Object, B and C; E goes right behind C, before D; F goes behind B, C and E. A root
    // goes to the head, so R comes first.
    const std::vector<ClassRecord*> expected = {root, _CTN_SIMPLEOBJECT, _CTN_OBJECT, b, c, e,
                                                f,    d};
    EXPECT_EQ(ClassList(), expected);
    EXPECT_EQ(_GTN_GETCLASSPTR(0), root);
    EXPECT_EQ(_GTN_GETCLASSPTR(ClassIdOf("E___")), e);
    EXPECT_EQ(_GTN_GETCLASSPTR(ClassIdOf("None")), nullptr);
    // Walking from the head meets every class after all its ancestors.
    std::vector<ClassRecord*> seen;
    for (ClassRecord* k : ClassList()) {
        for (ClassRecord* a = k->superclass; a != nullptr; a = a->superclass)
            EXPECT_NE(std::find(seen.begin(), seen.end(), a), seen.end());
        seen.push_back(k);
    }
}

TEST_F(RuntimeTest, InitRawObjEmptiesTheClassList) {
    Subclass("B___", _CTN_OBJECT);
    _GTN_INITRAWOBJ();
    EXPECT_EQ(_GTN_GETCLASSPTR(0), nullptr);
    EXPECT_EQ(_GTN_GETCLASSPTR(ClassIdOf("B___")), nullptr);
}

TEST_F(RuntimeTest, AHigherVersionReplacesTheClassAndOldInstancesKeepTheirs) {
    ClassRecord* b = Subclass("B___", _CTN_OBJECT);
    ClassRecord* c = Subclass("C___", b);
    auto* old = NewObject<ObjectHeader>(b);

    struct Case {
        int32_t version;
        bool replaces;
    };
    const Case refused[] = {{0, false}, {-1, false}};
    // An equal or lower version is refused with null and without a message, as the check of the
    // messages at the end confirms. Null from a registration thus does not have to mean a lack of
    // memory.
    for (const auto& r : refused) EXPECT_EQ(Subclass("B___", _CTN_OBJECT, r.version), nullptr);
    EXPECT_EQ(_GTN_GETCLASSPTR(ClassIdOf("B___")), b);
    EXPECT_EQ(b->nextClass, c);

    // The new record takes the old one's place in the list, but existing pointers are not
    // redirected: c keeps b as its superclass and the old instance keeps b as its class. The old
    // record therefore has to stay allocated after it has left the list.
    ClassRecord* b1 = Subclass("B___", _CTN_OBJECT, 1);
    ASSERT_NE(b1, nullptr);
    EXPECT_EQ(b1->version, 1);
    EXPECT_EQ(_GTN_GETCLASSPTR(ClassIdOf("B___")), b1);
    EXPECT_EQ(b->nextClass, c);   // the old record is unchanged
    EXPECT_EQ(c->superclass, b);
    EXPECT_EQ(ClassOf(old), b);
    const std::vector<ClassRecord*> expected = {_CTN_SIMPLEOBJECT, _CTN_OBJECT, b1, c};
    EXPECT_EQ(ClassList(), expected);
    // A subclass of the new version stands right after it: c descends from the old one.
    ClassRecord* g = Subclass("G___", b1);
    const std::vector<ClassRecord*> expected2 = {_CTN_SIMPLEOBJECT, _CTN_OBJECT, b1, g, c};
    EXPECT_EQ(ClassList(), expected2);
    EXPECT_EQ(Subclass("B___", _CTN_OBJECT, 1), nullptr);
    EXPECT_TRUE(Messages().empty());
    Release(old);
}

TEST_F(RuntimeTest, ClassVariablesAreCopiedFromTheSuperclassAtRegistration) {
    // Two variables of four bytes are added behind that of Object, at offsets 4 and 8; offset 0 is
    // inherited. The subclass adds one more at offset 12, which starts as zero.
    const uint16_t dataSize = kObjectClassDataSize + 8;
    ClassRecord* b = _GTN_NEWCLASS2(ClassIdOf("CV_b"), _CTN_OBJECT, dataSize, 0, 0,
                                    sizeof(ObjectHeader), 0, nullptr, nullptr);
    ClassVariable32(b, 0) = 11;
    ClassVariable32(b, 4) = 22;
    ClassVariable32(b, 8) = 33;
    ClassRecord* c = _GTN_NEWCLASS2(ClassIdOf("CV_c"), b, dataSize + 4, 0, 0,
                                    sizeof(ObjectHeader), 0, nullptr, nullptr);
    // Changed after c was registered. c must still read 22 there, which shows that it holds its
    // own copy and does not look through to b.
    ClassVariable32(b, 4) = 99;   // later changes stay with b
    const int32_t expected[] = {11, 22, 33, 0};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(ClassVariable32(c, 4 * i), expected[i]) << i;
    EXPECT_EQ(c->classDataSize, dataSize + 4);
}

struct ErrorCase {
    const char* name;
    int dataDelta;       // against Object's sizes
    int objectDelta;
    std::vector<std::string> messages;
    int dataSizeAfter;   // delta of the record's sizes
    int objectSizeAfter;
};

TEST_F(RuntimeTest, RegistrationErrorsAreShownAndTheClassIsCreated) {
    // An odd size is rounded up to the next even one, 3 to 4 and 5 to 6; a size below the
    // superclass's is raised to it. For -3 both messages appear although the final size is even,
    // so the check for evenness speaks of the size as passed. The order of the messages is fixed
    // too: data before object, and too small before odd.
    const ErrorCase cases[] = {
        {"even", 0, 0, {}, 0, 0},
        {"odd data", 3, 0, {"DataSize must be even in TErr"}, 4, 0},
        {"odd object", 0, 5, {"ObjectSize must be even in TErr"}, 0, 6},
        {"both odd", 1, 1, {"DataSize must be even in TErr", "ObjectSize must be even in TErr"}, 2, 2},
        {"data below", -4, 0, {"DataSize smaller than superclass of TErr"}, 0, 0},
        {"object below", 0, -8, {"ObjectSize smaller than superclass of TErr"}, 0, 0},
        {"both below",
         -4,
         -8,
         {"DataSize smaller than superclass of TErr", "ObjectSize smaller than superclass of TErr"},
         0,
         0},
        {"below and odd",
         -3,
         0,
         {"DataSize smaller than superclass of TErr", "DataSize must be even in TErr"},
         0,
         0},
    };
    // The same id is registered for each case, so the version has to rise every time; otherwise
    // the second registration would be refused with null.
    int32_t version = 0;
    for (const auto& c : cases) {
        Messages().clear();
        ClassRecord* record = _GTN_NEWCLASS2(
            ClassIdOf("TErr"), _CTN_OBJECT, uint16_t(kObjectClassDataSize + c.dataDelta), 0, 0,
            uint16_t(sizeof(ObjectHeader) + c.objectDelta), version++, nullptr, nullptr);
        ASSERT_NE(record, nullptr) << c.name;
        EXPECT_EQ(Messages(), c.messages) << c.name;
        EXPECT_EQ(record->classDataSize, kObjectClassDataSize + c.dataSizeAfter) << c.name;
        EXPECT_EQ(record->instanceSize, sizeof(ObjectHeader) + c.objectSizeAfter) << c.name;
        EXPECT_EQ(_GTN_GETCLASSPTR(ClassIdOf("TErr")), record) << c.name;
        // Instances work with the superclass's operations.
        auto* object = NewObject<ObjectHeader>(record);
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(object->referenceCount, 1);
        Release(object);
    }
}

TEST_F(RuntimeTest, MissingErrorTextIsReplacedByInitError) {
    // With this table added, the error text is not found and the fixed words stand in for it. The
    // class name is still appended and the class still created, so a missing text costs nothing
    // but the wording.
    AddStringTable(nullptr, runtime_test::kNoErrorTexts, std::size(runtime_test::kNoErrorTexts));
    ClassRecord* record = _GTN_NEWCLASS2(ClassIdOf("TErr"), _CTN_OBJECT, kObjectClassDataSize + 1,
                                         0, 0, sizeof(ObjectHeader), 0, nullptr, nullptr);
    ASSERT_NE(record, nullptr);
    const std::vector<std::string> expected = {"Init Error TErr"};
    EXPECT_EQ(Messages(), expected);
}

void* FailingAllocate(size_t) { return nullptr; }
void PlainRelease(void* block) { std::free(block); }

TEST_F(RuntimeTest, NoMemoryForTheRecordShows332AndLinksNothing) {
    const std::vector<ClassRecord*> before = ClassList();
    // The failing allocator is in place for this one registration and is taken out before the
    // checks. The class list must not be touched until the record exists, or it would lead to a
    // class without memory.
    RuntimeMemory old = SetRuntimeMemory({FailingAllocate, PlainRelease});
    ClassRecord* record = _GTN_NEWCLASS2(ClassIdOf("TMem"), _CTN_OBJECT, kObjectClassDataSize, 0,
                                         0, sizeof(ObjectHeader), 0, nullptr, nullptr);
    SetRuntimeMemory(old);
    EXPECT_EQ(record, nullptr);
    const std::vector<std::string> expected = {"NewPtr failed, can't create class TMem"};
    EXPECT_EQ(Messages(), expected);
    EXPECT_EQ(ClassList(), before);
    EXPECT_EQ(_GTN_GETCLASSPTR(ClassIdOf("TMem")), nullptr);
}

TEST_F(RuntimeTest, ShortNameAndHashCode) {
    unsigned char name[8] = {};
    _GTN_GETCLASSSHORTNAME(ClassIdOf("STAK"), name);
    EXPECT_EQ(name[0], 4);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(name + 1), 4), "STAK");
    _GTN_GETCLASSSHORTNAME(kClassIdObject, name);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(name + 1), 4), "OBJ_");
    // The run-time hash must agree with SelectorOf for the same text, including the empty one, or
    // methods asked for by name would not be found. A null name gives 0, the selector that stands
    // for no method.
    const char* names[] = {"Init", "Free", "New", "Changed", "", "MarkReferences"};
    for (const char* n : names) EXPECT_EQ(_GTN_GETHASHCODE(n), SelectorOf(n)) << n;
    EXPECT_EQ(_GTN_GETHASHCODE(nullptr), 0u);
}

// Classes that note their ExitClass.
intptr_t NoteExitClass(ClassRecord* record) {
    unsigned char name[5];
    _GTN_GETCLASSSHORTNAME(record->classId, name);
    // ExitClass is sent to the class record itself and not to an instance, so the event carries
    // the class name in place of an object. The order of these events is the order of the calls.
    Events().push_back({std::string(reinterpret_cast<char*>(name + 1), 4), 0, nullptr, 0, 0});
    return 0;
}

size_t allocations = 0;
size_t releases = 0;
void* CountingAllocate(size_t size) {
    ++allocations;
    return std::calloc(1, size);
}
void CountingRelease(void* block) {
    ++releases;
    std::free(block);
}

TEST_F(RuntimeTest, FreeAllClassesSendsExitClassInListOrderAndFreesEveryRecord) {
    // Hands the existing records back through the memory functions that made them. From here until
    // the last FreeAllClasses the counting pair is installed, so that the two counts cover the
    // same blocks and can be compared.
    FreeAllClasses();
    allocations = releases = 0;
    RuntimeMemory old = SetRuntimeMemory({CountingAllocate, CountingRelease});
    _GTN_INITRAWOBJ();
    _GTN_INITOBJECT();
    _GTN_INITSIMPLEOBJECT();
    auto withExit = [](const char* id, ClassRecord* super, int32_t version) {
        // This array is gone when the lambda returns, yet ExitClass is sent much later;
        // registration thus has to copy the function into the class's table.
        MethodBinding overrides[] = {Bind<&NoteExitClass>(kSelExitClass)};
        return _GTN_NEWCLASS2(ClassIdOf(id), super, super->classDataSize, 0, 1,
                              super->instanceSize, version, nullptr, overrides);
    };
    ClassRecord* b = withExit("B___", _CTN_OBJECT, 0);
    withExit("D___", _CTN_OBJECT, 0);
    withExit("C___", b, 0);
    withExit("S___", _CTN_SIMPLEOBJECT, 0);
    withExit("B___", _CTN_OBJECT, 1);   // replaces b in the list; both records are freed
    // A root without operations has no table and takes no ExitClass.
    _GTN_NEWCLASS(ClassIdOf("Bare"), nullptr, kSimpleObjectClassDataSize, 0, 8, 0);
    const size_t records = allocations;
    // Two roots, five classes with an exit method and Bare. B accounts for two of the five, as its
    // second version gets a record of its own.
    EXPECT_EQ(records, 8u);
    FreeAllClasses();
    SetRuntimeMemory(old);
    std::vector<std::string> order;
    for (const auto& e : Events()) order.push_back(e.what);
    // The list runs Bare, the simple root with S, then Object with B, C and D. B appears once, so
    // the replaced record gets no ExitClass although its memory is freed.
    const std::vector<std::string> expected = {"S___", "B___", "C___", "D___"};
    EXPECT_EQ(order, expected);
    EXPECT_EQ(releases, records);
    EXPECT_EQ(_GTN_GETCLASSPTR(0), nullptr);
    EXPECT_EQ(_CTN_OBJECT, nullptr);
    EXPECT_EQ(_CTN_SIMPLEOBJECT, nullptr);
    EXPECT_TRUE(Messages().empty());
    // Start-up works again afterwards.
    EXPECT_NE(_GTN_INITOBJECT(), nullptr);
}

}  // namespace

/*
 * Checks how class records are built from table rows, first with a small hand-made table and then
 * with the program's own. A registration request climbs from the wanted row to its superclasses,
 * builds the missing ones from the top down, stores each record in its class variable and runs the
 * class's initialisation. The tests watch three kinds of shared state: the class variables, the
 * runtime's class list and a log of initialisation runs. The fixture resets the test ones before
 * each case, because they are globals that outlive a test. The last tests compare the program's
 * table with the driver's lists, the registrations and the runtime's bucket sizes.
 */
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "dictionary_test_support.h"
#include "stackdb/contracts/class_ids.h"

using objects_test::RegistryTest;

namespace {

// ---- A small table of test classes, for the registration routine ------------

constexpr uint16_t kTestClassDataSize = kSimpleObjectClassDataSize + sizeof(int32_t);

// The registration routine writes the finished record here, one variable for each test
// registration. A null pointer after a call therefore means that the class was not built.
ClassRecord* testA = nullptr;
ClassRecord* testB = nullptr;
ClassRecord* testC = nullptr;
ClassRecord* testObject = nullptr;
ClassRecord* testLoop = nullptr;
// Holds one entry for each initialisation run, in order, so a test can tell both that a class was
// initialised once and that its superclass came first.
std::vector<std::string> initRuns;

intptr_t TestA_InitClass(ClassRecord* cls) {
    initRuns.push_back("TstA");
    // B's log entry prints this slot in decimal, so a copied 0x41 shows up there as 65.
    ClassVariable32(cls, 0) = 0x41;
    return 0;
}
intptr_t TestB_InitClass(ClassRecord* cls) {
    // Reads the slot without writing it first: the logged number can only be what the new record
    // held before B's own initialisation.
    initRuns.push_back("TstB:" + std::to_string(ClassVariable32(cls, 0)));
    return 0;
}

// The same function is bound to the selector here and named again as the registration's
// initialiser. RegistrationsMatchTheirRows demands this pairing of the program's classes too.
const MethodBinding kTestAOverrides[] = {Bind<&TestA_InitClass>(kSelInitClass)};
const MethodBinding kTestBOverrides[] = {Bind<&TestB_InitClass>(kSelInitClass)};

// A root carries a function of its own in the last field and empty operation lists, although its
// table row counts 19 new operations. Code that compares lists with row counts must therefore
// leave roots out.
const ClassRegistration kTestObjectRoot = {&_CTN_OBJECT, kObjectClassDataSize,
                                           sizeof(ObjectHeader), {}, {}, nullptr,
                                           &_GTN_INITOBJECT};
const ClassRegistration kTestSimpleRoot = {&_CTN_SIMPLEOBJECT, kSimpleObjectClassDataSize,
                                           sizeof(SimpleObjectHeader), {}, {}, nullptr,
                                           &_GTN_INITSIMPLEOBJECT};
const ClassRegistration kTestA = {&testA, kTestClassDataSize, sizeof(SimpleObjectHeader), {},
                                  kTestAOverrides, &TestA_InitClass, nullptr};
const ClassRegistration kTestB = {&testB, kTestClassDataSize, sizeof(SimpleObjectHeader), {},
                                  kTestBOverrides, &TestB_InitClass, nullptr};
// Neither overrides nor an initialiser, so whatever C holds in its class variable was inherited.
const ClassRegistration kTestC = {&testC, kTestClassDataSize, sizeof(SimpleObjectHeader), {},
                                  {}, nullptr, nullptr};
const ClassRegistration kTestO = {&testObject, kObjectClassDataSize, sizeof(ObjectHeader), {},
                                  {}, nullptr, nullptr};
const ClassRegistration kTestLoop = {&testLoop, kTestClassDataSize,
                                     sizeof(SimpleObjectHeader), {}, {}, nullptr, nullptr};

// These ids must stay above kTestTable: variables of one source file are initialised from top to
// bottom, and the table copies their values.
const ClassId kIdA = ClassIdOf("TstA");
const ClassId kIdB = ClassIdOf("TstB");
const ClassId kIdC = ClassIdOf("TstC");
const ClassId kIdO = ClassIdOf("TstO");
const ClassId kIdMissing = ClassIdOf("TstM");
const ClassId kIdUnder = ClassIdOf("TstU");
const ClassId kIdLoop = ClassIdOf("TstL");
const ClassId kIdLater = ClassIdOf("TstZ");

// The columns are id, superclass id, number of new operations, number of overrides, export ordinal
// and registration. A superclass id of 0 marks a root, and a null registration marks a class that
// is listed but cannot be built. Rows must follow their superclass; the rows from kIdMissing on
// exist to exercise the failures.
const BuiltinClass kTestTable[] = {
    {kClassIdObject, 0, 19, 0, 42, &kTestObjectRoot},
    {kClassIdSimpleObject, 0, 6, 0, 41, &kTestSimpleRoot},
    {kIdA, kClassIdSimpleObject, 0, 1, 0, &kTestA},
    {kIdB, kIdA, 0, 1, 0, &kTestB},
    {kIdC, kIdB, 0, 0, 0, &kTestC},
    {kIdO, kClassIdObject, 0, 0, 0, &kTestO},
    {kIdMissing, kClassIdSimpleObject, 0, 0, 0, nullptr},
    {kIdUnder, kIdMissing, 0, 0, 0, &kTestC},
    // A damaged row: its superclass stands after it.
    {kIdLoop, kIdLater, 0, 0, 0, &kTestLoop},
    {kIdLater, kClassIdSimpleObject, 0, 0, 0, &kTestLoop},
};

class RegistrationTest : public RegistryTest {
protected:
    void SetUp() override {
        RegistryTest::SetUp();
        // Without this, a pointer from an earlier test could pass for a class registered in this
        // one.
        testA = testB = testC = testObject = testLoop = nullptr;
        initRuns.clear();
        _GTN_INITRAWOBJ();
    }
};

// Id 0 asks for the head of the runtime's list rather than for a class. The order is kept, since
// the driver test compares it.
std::vector<ClassRecord*> ClassList() {
    std::vector<ClassRecord*> list;
    for (ClassRecord* c = _GTN_GETCLASSPTR(0); c != nullptr; c = c->nextClass) list.push_back(c);
    return list;
}

// The runtime's rule for the size of a new class's method table.
uint16_t ExpectedBucketCount(uint16_t superBuckets, uint16_t newOperations) {
    // The sizes are the runtime's own selection and 43 is not among them, so a wanted size of 42
    // gives 47. Filling the gap would break the expected count for SortedDictionary.
    static const uint16_t kBucketCounts[] = {
        11,  13,  17,  23,  29,  31,  37,  41,  47,  53,  59,  61,  67,  71,  79,  89,
        97,  101, 107, 127, 131, 137, 149, 151, 167, 179, 181, 191, 199, 211, 223, 229,
        241, 251, 263, 271, 277, 281, 311, 317, 337, 347, 349, 353, 367, 379, 397, 409,
        419, 431, 443, 457, 467, 479, 491, 499};
    // A class without new operations takes its superclass's size unchanged. The formula below
    // would enlarge it: from 47 buckets it gives 32 entries, then 48, then a size of 53.
    if (newOperations == 0) return superBuckets;
    // Adding 2 before dividing rounds two thirds of the superclass's buckets up. For Dictionary,
    // 11 buckets give 24 / 3 = 8 entries, and its 16 new operations make 24.
    const uint32_t e = (2u * superBuckets + 2) / 3 + newOperations;
    // Allows half as many buckets again as entries, rounded down: 24 entries give 36, and the
    // first larger size is 37.
    const uint32_t m = 3 * e / 2;
    // The comparison is strict, so a wanted size that is itself in the list moves on to the next
    // one.
    for (uint16_t count : kBucketCounts)
        if (count > m) return count;
    // Reached only when the wanted size is 499 or more; it is then used as it stands.
    return uint16_t(m);
}

}  // namespace

// ---- The registration routine ----------------------------------------------

TEST_F(RegistrationTest, CallingTwiceRegistersOnce) {
    // SimpleObject may be built along with A, so the list is measured after this first call. The
    // second call must then add nothing.
    ClassRecord* first = RegisterClassFromTable(kTestTable, kIdA);
    ASSERT_NE(first, nullptr);
    const size_t classes = ClassList().size();
    EXPECT_EQ(RegisterClassFromTable(kTestTable, kIdA), first);
    EXPECT_EQ(ClassList().size(), classes);
    EXPECT_EQ(_GTN_GETCLASSPTR(kIdA), first);
    EXPECT_EQ(testA, first);
    EXPECT_EQ(initRuns, (std::vector<std::string>{"TstA"}));
}

// Asking for C alone makes the routine climb through B and A to SimpleObject before it can build
// anything. The log proves the downward order, because B could not have seen 65 if A had been
// initialised later.
TEST_F(RegistrationTest, SubclassFirstRegistersItsAncestorsOnce) {
    ClassRecord* c = RegisterClassFromTable(kTestTable, kIdC);
    ASSERT_NE(c, nullptr);
    ASSERT_NE(testA, nullptr);
    ASSERT_NE(testB, nullptr);
    EXPECT_EQ(c->superclass, testB);
    EXPECT_EQ(testB->superclass, testA);
    EXPECT_EQ(testA->superclass, _CTN_SIMPLEOBJECT);
    // B's initialisation saw the value A's had set: class data is copied.
    EXPECT_EQ(initRuns, (std::vector<std::string>{"TstA", "TstB:65"}));
    // Asking for ancestors that already exist returns their records and runs no initialiser again.
    EXPECT_EQ(RegisterClassFromTable(kTestTable, kIdB), testB);
    EXPECT_EQ(RegisterClassFromTable(kTestTable, kIdA), testA);
    EXPECT_EQ(initRuns.size(), 2u);
    // SimpleObject's descendants keep what they inherit.
    EXPECT_EQ(ClassVariable32(c, 0), 0x41);
}

TEST_F(RegistrationTest, RootsAreRegisteredWhenMissing) {
    FreeAllClasses();
    ASSERT_EQ(_CTN_SIMPLEOBJECT, nullptr);
    ASSERT_NE(RegisterClassFromTable(kTestTable, kIdA), nullptr);
    EXPECT_NE(_CTN_SIMPLEOBJECT, nullptr);
    EXPECT_EQ(testA->superclass, _CTN_SIMPLEOBJECT);
    // SimpleObject has no superclass, so A's chain never touches Object. That root appears only
    // when O, which descends from it, is requested.
    EXPECT_EQ(_CTN_OBJECT, nullptr);
    ASSERT_NE(RegisterClassFromTable(kTestTable, kIdO), nullptr);
    EXPECT_EQ(testObject->superclass, _CTN_OBJECT);
}

// Object's descendants differ from SimpleObject's: the new class starts with 0 in the slot where
// Object holds 7, and Object keeps its own value.
TEST_F(RegistrationTest, ObjectsClassVariableIsNotInherited) {
    ClassRecord* object = _GTN_INITOBJECT();
    ClassVariable32(object, 0) = 7;
    ClassRecord* sub = RegisterClassFromTable(kTestTable, kIdO);
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(ClassVariable32(sub, 0), 0);
    EXPECT_EQ(ClassVariable32(object, 0), 7);
}

TEST_F(RegistrationTest, ARefusedClassLeavesItsDescendantsNull) {
    _GTN_INITSIMPLEOBJECT();
    // Takes A's id before the table can. The routine is asked for C, so the refusal has to travel
    // from A through B to C, leaving all three variables null and running no initialiser.
    ClassRecord* squatter = _GTN_NEWCLASS2(kIdA, _CTN_SIMPLEOBJECT, kTestClassDataSize, 0, 0,
                                           sizeof(SimpleObjectHeader), 0, nullptr, nullptr);
    ASSERT_NE(squatter, nullptr);
    EXPECT_EQ(RegisterClassFromTable(kTestTable, kIdC), nullptr);
    EXPECT_EQ(testA, nullptr);
    EXPECT_EQ(testB, nullptr);
    EXPECT_EQ(testC, nullptr);
    EXPECT_TRUE(initRuns.empty());
    EXPECT_EQ(_GTN_GETCLASSPTR(kIdA), squatter);
    EXPECT_EQ(_GTN_GETCLASSPTR(kIdC), nullptr);
}

TEST_F(RegistrationTest, ClassesThatCannotBeBuiltAnswerNull) {
    // Four ways to fail: a row without a registration, a row whose superclass has none, a row
    // whose superclass comes later, and an id with no row. kIdUnder has a usable registration
    // itself, so only its superclass can stop it.
    const ClassId ids[] = {kIdMissing, kIdUnder, kIdLoop, ClassIdOf("None")};
    for (ClassId id : ids) EXPECT_EQ(RegisterClassFromTable(kTestTable, id), nullptr);
    EXPECT_EQ(_GTN_GETCLASSPTR(kIdUnder), nullptr);
    EXPECT_EQ(_GTN_GETCLASSPTR(kIdLoop), nullptr);
}

TEST_F(RegistrationTest, NoMemoryForTheRecordLeavesTheClassNull) {
    // The root is built while memory is still available, so the failure falls on A's own record.
    _GTN_INITSIMPLEOBJECT();
    auto failing = [](size_t) -> void* { return nullptr; };
    // This first call serves to learn the current functions, which the setter returns. The second
    // keeps the failing allocator but puts the real release function back, so that blocks obtained
    // earlier can still be released.
    RuntimeMemory old = SetRuntimeMemory({failing, nullptr});
    SetRuntimeMemory({failing, old.release});
    ClassRecord* record = RegisterClassFromTable(kTestTable, kIdA);
    // Restored before the checks, so that they and the tear-down run with working memory.
    SetRuntimeMemory(old);
    EXPECT_EQ(record, nullptr);
    EXPECT_EQ(testA, nullptr);
    EXPECT_TRUE(initRuns.empty());
    EXPECT_EQ(objects_test::Messages().size(), 1u);
}

// ---- The start-up driver over the class table --------------------------------

TEST_F(RegistrationTest, DriverRegistersTheExistingClasses) {
    EXPECT_EQ(RegisterBuiltinClasses(), 0);
    EXPECT_NE(_CTN_OBJECT, nullptr);
    EXPECT_NE(_CTN_SIMPLEOBJECT, nullptr);
    const struct {
        ClassRecord** variable;
        ClassId id;
        ClassId superclass;
    } cases[] = {
        {&DictionaryClass, kClassIdDictionary, kClassIdSimpleObject},
        {&SortedDictionaryClass, kClassIdSortedDictionary, kClassIdDictionary},
        {&SortedNameDictionaryClass, kClassIdSortedNameDictionary, kClassIdSortedDictionary},
        {&NameDictionaryClass, kClassIdNameDictionary, kClassIdSortedDictionary},
    };
    for (const auto& c : cases) {
        ASSERT_NE(*c.variable, nullptr);
        EXPECT_EQ(_GTN_GETCLASSPTR(c.id), *c.variable);
        EXPECT_EQ((*c.variable)->classId, c.id);
        EXPECT_EQ((*c.variable)->superclass->classId, c.superclass);
    }
    // The class list: the dictionaries in the driver's order, each after its superclass.
    std::vector<ClassId> dictionaries;
    // Picks out Dictionary, its direct subclasses and those of SortedDictionary, which covers the
    // four classes. The roots have a null superclass and must not match a class variable that is
    // null.
    for (ClassRecord* c : ClassList())
        if (c->superclass == DictionaryClass || c == DictionaryClass ||
            (c->superclass != nullptr && c->superclass == SortedDictionaryClass))
            dictionaries.push_back(c->classId);
    EXPECT_EQ(dictionaries, (std::vector<ClassId>{kClassIdDictionary, kClassIdSortedDictionary,
                                                   kClassIdSortedNameDictionary,
                                                   kClassIdNameDictionary}));
    // No messages: nothing was refused.
    EXPECT_TRUE(objects_test::Messages().empty());
}

TEST_F(RegistrationTest, SortedDictionarysClassVariableReachesItsSubclasses) {
    ASSERT_EQ(RegisterBuiltinClasses(), 0);
    EXPECT_EQ(LazySortFlag(SortedDictionaryClass), 1);
    EXPECT_EQ(LazySortFlag(NameDictionaryClass), 1);
    EXPECT_EQ(LazySortFlag(SortedNameDictionaryClass), 1);
}

TEST_F(RegistrationTest, NameDictionaryFirstRegistersItsAncestors) {
    ClassRecord* names = RegisterBuiltinClass(kClassIdNameDictionary);
    ASSERT_NE(names, nullptr);
    EXPECT_NE(DictionaryClass, nullptr);
    EXPECT_NE(SortedDictionaryClass, nullptr);
    // Only the ancestors of the requested class are built; a sibling below SortedDictionary stays
    // null.
    EXPECT_EQ(SortedNameDictionaryClass, nullptr);
    EXPECT_EQ(LazySortFlag(names), 1);
    void* d = NewDictionary(names, 16, 2, 1);
    ASSERT_NE(d, nullptr);
    // The key is a length byte, 2, followed by its two characters.
    const unsigned char key[] = {2, 'o', 'k'};
    EXPECT_EQ(DictAdd(d, key, nullptr), 0);
    // Starts at -1 so that the 0 expected below can only have been written by the lookup.
    int16_t id = -1;
    EXPECT_EQ(DictFind(d, key, nullptr, &id), 0);
    EXPECT_EQ(id, 0);
    FreeDictionary(d);
}

TEST_F(RegistrationTest, ARefusedDictionaryClassLeavesTheOthersNull) {
    // SimpleObject must exist first, because its class variable is passed as the superclass in the
    // next call.
    _GTN_INITSIMPLEOBJECT();
    ASSERT_NE(_GTN_NEWCLASS2(kClassIdDictionary, _CTN_SIMPLEOBJECT, kSimpleObjectClassDataSize,
                             0, 0, sizeof(SimpleObjectHeader), 0, nullptr, nullptr),
              nullptr);
    // An existing class with the same id and version refuses the registration.
    RegisterBuiltinClass(kClassIdDictionary);
    EXPECT_EQ(DictionaryClass, nullptr);
    EXPECT_EQ(RegisterBuiltinClass(kClassIdNameDictionary), nullptr);
    EXPECT_EQ(SortedDictionaryClass, nullptr);
    EXPECT_EQ(NameDictionaryClass, nullptr);
    EXPECT_EQ(RegisterBuiltinClass(kClassIdSortedNameDictionary), nullptr);
    EXPECT_EQ(SortedNameDictionaryClass, nullptr);
}

TEST_F(RegistrationTest, ClassesNotBuiltStayUnregistered) {
    ASSERT_EQ(RegisterBuiltinClasses(), 0);
    // The classes of externally drawn objects wait for a drawing library.
    for (ClassId id : ExtensionDrawClasses()) EXPECT_EQ(_GTN_GETCLASSPTR(id), nullptr);
    // Called before the loop, so the loop shows that even with these classes added, a row without
    // a registration has no record.
    EXPECT_NE(RegisterExtensionDrawClasses(), nullptr);
    for (const BuiltinClass& row : BuiltinClassTable()) {
        if (row.registration != nullptr) continue;
        EXPECT_EQ(_GTN_GETCLASSPTR(row.id), nullptr);
    }
}

TEST_F(RegistrationTest, ForgettingClearsTheClassVariables) {
    ASSERT_EQ(RegisterBuiltinClasses(), 0);
    ShutdownScriptEngine();
    FreeAllClasses();
    ForgetBuiltinClasses();
    // The list copies the variables when the loop begins, so it has to stand after the forgetting
    // call to see the cleared values.
    for (ClassRecord* variable : {DictionaryClass, SortedDictionaryClass, NameDictionaryClass,
                                  SortedNameDictionaryClass})
        EXPECT_EQ(variable, nullptr);
    // A second start must succeed after the shutdown, which shows that no state left behind blocks
    // registration.
    ASSERT_EQ(RegisterBuiltinClasses(), 0);
    EXPECT_NE(NameDictionaryClass, nullptr);
}

TEST_F(RegistrationTest, CardCacheSize) {
    EXPECT_EQ(CardCacheSize, kDefaultCardCacheSize);
    // Zero and a negative number are included because the setter is expected to store them
    // unchanged.
    const int16_t values[] = {1024, 0, -1, 512};
    for (int16_t v : values) {
        SetCardCacheSize(v);
        EXPECT_EQ(CardCacheSize, v);
    }
}

// ---- The class table itself ----------------------------------------------------

TEST(ClassTable, HoldsEveryClassOnceWithItsSuperclassInAnEarlierRow) {
    const auto table = BuiltinClassTable();
    EXPECT_EQ(table.size(), 113u);   // two roots, 107 classes, four external-draw classes
    std::set<ClassId> seen;
    // The set holds the rows read so far, so one pass finds both a repeated id and a superclass
    // that comes too late.
    for (const BuiltinClass& row : table) {
        EXPECT_TRUE(seen.insert(row.id).second) << "twice: " << row.id;
        if (row.id == kClassIdObject || row.id == kClassIdSimpleObject) {
            EXPECT_EQ(row.superclass, 0u);
            continue;
        }
        EXPECT_TRUE(seen.count(row.superclass)) << "superclass not earlier for " << row.id;
    }
    EXPECT_EQ(FindClassRow(table, kClassIdObject)->exportOrdinal, 42);
    EXPECT_EQ(FindClassRow(table, kClassIdSimpleObject)->exportOrdinal, 41);
    // The two roots are skipped because their ordinals belong to the runtime's exports: 41 and 42
    // occur again among the program's classes. Ordinal 0 means not exported and may repeat.
    std::set<uint16_t> ordinals;
    for (const BuiltinClass& row : table.subspan(2))
        if (row.exportOrdinal != 0) { EXPECT_TRUE(ordinals.insert(row.exportOrdinal).second); }
}

TEST(ClassTable, RowsFollowTheDriversOrder) {
    // Walking the driver's lists, placing each missing superclass first, gives
    // the rows in table order.
    const auto table = BuiltinClassTable();
    std::vector<ClassId> order;
    std::set<ClassId> placed;
    // A std::function because the lambda has to call itself by name. It places the superclass
    // before the class, and ids already placed return at once. Resource, for example, is in no
    // list, so it enters just ahead of Icon, its first subclass in the table.
    std::function<void(ClassId)> place = [&](ClassId id) {
        if (placed.count(id)) return;
        const BuiltinClass* row = FindClassRow(table, id);
        ASSERT_NE(row, nullptr) << id;
        if (row->superclass != 0) place(row->superclass);
        placed.insert(id);
        order.push_back(id);
    };
    place(kClassIdObject);
    place(kClassIdSimpleObject);
    for (ClassId id : ClassesBeforeScriptEngine()) place(id);
    for (ClassId id : ClassesAfterScriptEngine()) place(id);
    for (ClassId id : ExtensionDrawClasses()) place(id);
    std::vector<ClassId> rows;
    for (const BuiltinClass& row : table) rows.push_back(row.id);
    EXPECT_EQ(order, rows);
    // The superclass-only classes are in no list.
    std::set<ClassId> listed(ClassesBeforeScriptEngine().begin(), ClassesBeforeScriptEngine().end());
    listed.insert(ClassesAfterScriptEngine().begin(), ClassesAfterScriptEngine().end());
    for (ClassId id : {kClassIdResource, kClassIdResourceItem, kClassIdTextInfo, kClassIdCardPart,
                       kClassIdWindowHandler})
        EXPECT_EQ(listed.count(id), 0u);
    // The set counts a class once even if both lists name it. Two roots, five superclass-only
    // classes and four external-draw classes leave 102 listed classes out of 113 rows.
    EXPECT_EQ(listed.size() + 2 + 5 + 4, table.size());
}

TEST(ClassTable, RegistrationsMatchTheirRows) {
    for (const BuiltinClass& row : BuiltinClassTable()) {
        // Rows without a registration have nothing to compare, and roots are registered by their
        // own function.
        if (row.registration == nullptr || row.registration->registerRoot != nullptr) continue;
        const ClassRegistration& r = *row.registration;
        EXPECT_EQ(r.newOperations.size(), row.newOperationCount) << row.id;
        EXPECT_EQ(r.overrides.size(), row.overrideCount) << row.id;
        EXPECT_EQ(r.classDataSize % 2, 0) << row.id;
        EXPECT_EQ(r.instanceSize % 2, 0) << row.id;
        const ClassRegistration* super = FindClassRow(BuiltinClassTable(), row.superclass)->registration;
        ASSERT_NE(super, nullptr);
        // A subclass's class data and instances begin with those of its superclass, so neither
        // size may shrink on the way down.
        EXPECT_GE(r.classDataSize, super->classDataSize) << row.id;
        EXPECT_GE(r.instanceSize, super->instanceSize) << row.id;
        // An initialiser must also be reachable through the method table, whether its class
        // introduces the selector or overrides it.
        if (r.initClass != nullptr) {
            bool bound = false;
            for (auto tableOf : {r.newOperations, r.overrides})
                for (const MethodBinding& b : tableOf)
                    bound |= b.selector == kSelInitClass;
            EXPECT_TRUE(bound) << row.id;
        }
    }
}

TEST_F(RegistrationTest, BucketCountsFollowTheRuntimesRule) {
    ASSERT_EQ(RegisterBuiltinClasses(), 0);
    RegisterExtensionDrawClasses();
    const auto table = BuiltinClassTable();
    int checked = 0;
    for (const BuiltinClass& row : table) {
        ClassRecord* record = _GTN_GETCLASSPTR(row.id);
        if (row.registration == nullptr) continue;
        ASSERT_NE(record, nullptr) << row.id;
        EXPECT_EQ(record, *row.registration->classVariable);
        // The superclass's size is read from its live record, and a root counts as having 0
        // buckets. Object then gets 19 entries, a wanted size of 28 and 29 buckets.
        const uint16_t superBuckets = record->superclass ? record->superclass->bucketCount : 0;
        if (row.superclass != 0) { EXPECT_EQ(record->superclass->classId, row.superclass); }
        EXPECT_EQ(record->bucketCount, ExpectedBucketCount(superBuckets, row.newOperationCount))
            << row.id;
        ++checked;
    }
    // The roots and the dictionaries at least; more classes join as they are built.
    EXPECT_GE(checked, 6);
    // Fixed numbers, so that an error shared by the runtime and the formula above would still
    // show. NameDictionary, for example, goes from 47 buckets to 32 + 1 entries, a wanted size of
    // 49 and 53 buckets.
    const struct {
        ClassId id;
        uint16_t buckets;
    } known[] = {
        {kClassIdObject, 29},           {kClassIdSimpleObject, 11},
        {kClassIdDictionary, 37},       {kClassIdSortedDictionary, 47},
        {kClassIdNameDictionary, 53},   {kClassIdSortedNameDictionary, 47},
    };
    for (const auto& k : known) EXPECT_EQ(_GTN_GETCLASSPTR(k.id)->bucketCount, k.buckets);
}

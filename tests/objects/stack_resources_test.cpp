/*
 * Checks how resource objects are found by number or by name, and how they take, share and give
 * back what they refer to. Small doubles play the stack, its stored item, the list of library
 * stacks and the cursor services, and some of them count their calls. The tests run a lookup or
 * send a selector, then read the object's fields, those counters and the reference counts. Handles
 * differ from place to place, so a handle shows which place answered. The counters and class
 * pointers are globals, so SetUp resets the counters before registration, and TearDown releases
 * objects before it clears the class pointers.
 */
#include <cstring>
#include <string>
#include <vector>
#include "dictionary_test_support.h"
#include "stackdb/contracts/class_ids.h"
#include "objects/persistent_operations.h"
#include "objects/stack_object.h"
#include "objects/stack_resources.h"
#include "platform/util/resources.h"
#include "stackdb/object_store.h"
#include "shell/class_table.h"

using objects_test::Counted;
using objects_test::Text;

namespace {

// ---- Test doubles: a stack, its stored items and a resource class with stored items ----

constexpr intptr_t kTestStoredClass = 5;
// The kind under which the test class's module resources are filed. It is separate from
// kTestStoredClass, which is what the stack double is asked for.
constexpr uint16_t kTestKind = 3;

// The name is a counted string: the first byte holds the length and the characters follow, so 256
// bytes fit the longest one.
struct FakeItem {
    SimpleObjectHeader header;
    uint32_t id;
    unsigned char name[256];
};

// Owns one reference to item and owns the library handle. Stack_FreeDouble gives both back, so a
// test that sets item hands its reference over.
struct FakeStack {
    SimpleObjectHeader header;
    FakeItem* item;     // the stored item GetResource finds (held), or null
    Handle library;     // stack library record: the module first
    int lookups;        // calls of GetResource
};

// Filled in through the registrations below. NewObject and the SendSuper call in Stack_FreeDouble
// read them, so they must stay set until the last object is released.
ClassRecord* g_itemClass = nullptr;
ClassRecord* g_stackClass = nullptr;
ClassRecord* g_testResourceClass = nullptr;

intptr_t Item_GetID(FakeItem* self) { return self->id; }
// Copies the length byte as well as the characters: "logo" has length 4, so 5 bytes are written.
// The caller's buffer needs room for up to 256.
intptr_t Item_GetName(FakeItem* self, unsigned char* name) {
    std::memcpy(name, self->name, self->name[0] + 1u);
    return 0;
}

// A name, when given, decides alone and the id is ignored; the id counts only when name is null. A
// match is returned with an extra reference that the caller must release.
intptr_t Stack_GetResourceDouble(FakeStack* self, intptr_t kind, uint32_t id, const unsigned char* name) {
    // Counted before any check, so even a refused request shows that the stack was asked. Tests
    // that expect no search compare this with 0.
    ++self->lookups;
    if (kind != kTestStoredClass || self->item == nullptr) return 0;
    const bool match = name != nullptr ? Text(name) == Text(self->item->name) : id == self->item->id;
    if (!match) return 0;
    Retain(self->item);
    return reinterpret_cast<intptr_t>(self->item);
}
// Lends the handle without copying it. It still belongs to the stack, so the receiver must not
// free it.
intptr_t Stack_GetDLLDouble(FakeStack* self) { return reinterpret_cast<intptr_t>(self->library); }
// The new item is not put into the stack's item field. Its first reference goes to the caller, and
// the id 900 lets a test recognise it later.
intptr_t Stack_AddResourceDouble(FakeStack*, intptr_t kind, const unsigned char* name) {
    if (kind != kTestStoredClass) return 0;
    auto* item = NewObject<FakeItem>(g_itemClass);
    item->id = 900;
    std::memcpy(item->name, name, name[0] + 1u);
    return reinterpret_cast<intptr_t>(item);
}
// The item and the library record are let go first, because both are read from the object that the
// superclass's Free then disposes of.
intptr_t Stack_FreeDouble(FakeStack* self) {
    Release(self->item);
    if (self->library != nullptr) FreeHandle(self->library);
    return SendSuper<intptr_t()>(g_stackClass, self, kSelFree);
}

// A resource class whose data is the first byte of a module resource of kind 3,
// whose built-in set is number 7 (handle 70) named "seven", and whose items
// are stored in the stack.
const ResourceKind kTestKinds[] = {{kTestKind, 0}, {kNoResourceKind, 0}};
// Accepts its own kind, or kNoResourceKind when the caller leaves the choice open. The fields are
// written only after the data is found, so a failed load leaves the object as it was. The result
// is the handle itself, so a data byte of 0 would look like a failure; the tests use values such
// as 21 or 41.
intptr_t TestRes_LoadFromModule(Resource* self, int16_t number, ModuleHandle module, int16_t kind) {
    if (kind != kNoResourceKind && kind != int16_t(kTestKind)) return 0;
    Handle data = LoadModuleResourceById(module, uint16_t(number), kTestKind);
    if (data == nullptr) return 0;
    // The byte is copied out before the data is freed; nothing in the object points at the module
    // data afterwards.
    self->handle = *static_cast<unsigned char*>(HandleData(data));
    FreeHandle(data);
    self->module = module;
    self->kind = int16_t(kTestKind);
    self->number = number;
    return self->handle;
}
// Leaves module untouched, so for a new object it stays null. Numbers other than 7 find nothing,
// which is how the order test switches this level off.
intptr_t TestRes_LoadByID(Resource* self, int16_t number) {
    if (number != 7) return 0;
    self->handle = 70;
    self->number = 7;
    self->kind = int16_t(kTestKind);
    return 70;
}
intptr_t TestRes_LoadByName(Resource* self, const unsigned char* name) {
    return Text(name) == "seven" ? TestRes_LoadByID(self, 7) : 0;
}
// Counts the copies into stored items. Returning the raised count makes the result nonzero on each
// call.
int g_savedToObject = 0;
intptr_t TestRes_SaveToObject(Resource*, ObjectHandle) { return ++g_savedToObject; }
// Gives the class its own lookup settings: a stored class of 5 makes the stack worth asking, and
// the kinds list names what to try in modules. The list is a file-level constant, so the pointer
// kept in the class stays valid.
intptr_t TestRes_InitClass(ClassRecord* cls) {
    ResourceVariables(cls) = ResourceClassVariables{kTestStoredClass, kTestKinds};
    return 0;
}

// Operations that the test classes add themselves are listed apart from overrides of inherited
// ones. Free stands in the override list because Stack_FreeDouble passes on to the superclass.
const MethodBinding kItemOps[] = {Bind<&Item_GetID>(kSelGetID), Bind<&Item_GetName>(kSelGetName)};
const MethodBinding kStackOps[] = {Bind<&Stack_GetResourceDouble>(kSelGetResource),
                                   Bind<&Stack_GetDLLDouble>(kSelGetDLL),
                                   Bind<&Stack_AddResourceDouble>(kSelAddResource)};
const MethodBinding kStackOverrides[] = {Bind<&Stack_FreeDouble>(kSelFree)};
const MethodBinding kTestResOverrides[] = {
    Bind<&TestRes_LoadFromModule>(kSelLoadFromModule), Bind<&TestRes_LoadByID>(kSelLoadByID),
    Bind<&TestRes_LoadByName>(kSelLoadByName), Bind<&TestRes_SaveToObject>(kSelSaveToObject),
    Bind<&TestRes_InitClass>(kSelInitClass)};

// Each registration names the global that receives the class record, so these rows and the
// pointers above belong together. The instance size must match the struct given to NewObject.
const ClassRegistration kItemReg = {&g_itemClass, kSimpleObjectClassDataSize, sizeof(FakeItem), kItemOps, {}, nullptr, nullptr};
const ClassRegistration kStackReg = {&g_stackClass, kSimpleObjectClassDataSize, sizeof(FakeStack), kStackOps, kStackOverrides, nullptr, nullptr};
// Adds no operations and no fields, so its objects are plain Resource objects. InitClass appears
// both as an override and as the class initialiser.
const ClassRegistration kTestResReg = {&g_testResourceClass, kResourceObjectClassDataSize, sizeof(Resource), {}, kTestResOverrides, &TestRes_InitClass, nullptr};

// Library stacks: last in the vector is the one added last.
std::vector<FakeStack*> g_libraries;
// Counts GetLibrary calls, which shows how far a search went before it stopped.
int g_librariesHandedOut = 0;
int CountLibraries() { return int(g_libraries.size()); }
// Hands out an extra reference that the caller must release. The test's own reference stays with
// the vector, so a count above 1 after a lookup means one was kept.
ObjectHandle GetLibrary(int index) {
    Retain(g_libraries[size_t(index)]);
    ++g_librariesHandedOut;
    return g_libraries[size_t(index)];
}
const LibraryStackList kLibraryList = {&CountLibraries, &GetLibrary};

// Cursors: module cursors come from module resources of the asked kind (the
// handle is the data's first byte); built-in cursors 1 "arrow" and 4 "busy".
int g_shown = 0;
// Holds the handles passed to FreeCursor in order, so a test can check both how many were freed
// and which ones.
std::vector<uint32_t> g_freed;
uint32_t BuiltinCursor(int16_t number) { return number == 1 ? 11u : number == 4 ? 44u : 0u; }
// Unknown names give 0, which is no built-in number here, so 0 can serve as "not found".
int16_t BuiltinCursorNumber(const unsigned char* name) {
    return Text(name) == "arrow" ? 1 : Text(name) == "busy" ? 4 : 0;
}
// Builds a counted string: "arrow" gives the length byte 5 and then five characters, without a
// closing zero. For an unknown number the buffer is left untouched.
bool BuiltinCursorName(int16_t number, unsigned char* name) {
    const char* text = number == 1 ? "arrow" : number == 4 ? "busy" : nullptr;
    if (text == nullptr) return false;
    name[0] = uint8_t(std::strlen(text));
    std::memcpy(name + 1, text, name[0]);
    return true;
}
// Looks up exactly the kind it is given and tries no other. Any order among kinds seen in the
// tests therefore comes from the caller.
uint32_t ModuleCursor(ModuleHandle module, int16_t number, int16_t kind) {
    Handle data = LoadModuleResourceById(module, uint16_t(number), uint16_t(kind));
    if (data == nullptr) return 0;
    const uint32_t handle = *static_cast<unsigned char*>(HandleData(data));
    FreeHandle(data);
    return handle;
}
void Show(uint32_t) { ++g_shown; }
void FreeCursor(uint32_t handle) { g_freed.push_back(handle); }
int g_metricsRead = 0;
void ReadMetrics() { ++g_metricsRead; }
const CursorServices kCursorDoubles = {&BuiltinCursor, &BuiltinCursorNumber, &BuiltinCursorName,
                                       &ModuleCursor,  &Show,                &FreeCursor,
                                       &ReadMetrics};

// Runs each test with new modules, registered classes and the doubles in place. Objects handed to
// Keep or KeepRes, and stacks put in g_libraries, are released in TearDown; whatever else a test
// creates it must release itself.
class StackResourcesTest : public objects_test::RegistryTest {
protected:
    void SetUp() override {
        RegistryTest::SetUp();
        FreeResourceModules();
        g_libraries.clear();
        g_librariesHandedOut = 0;
        g_shown = 0;
        g_freed.clear();
        g_savedToObject = 0;
        g_metricsRead = 0;
        // The doubles must be in place before RegisterBuiltinClasses, since one ReadMetrics call
        // is expected by the end of SetUp and would otherwise not reach the counter.
        SetCursorServices(&kCursorDoubles);
        SetLibraryStackList(&kLibraryList);
        ASSERT_EQ(RegisterBuiltinClasses(), 0);
        ASSERT_NE(CursorClass, nullptr);
        const BuiltinClass* simple = FindClassRow(BuiltinClassTable(), kClassIdSimpleObject);
        const BuiltinClass* resource = FindClassRow(BuiltinClassTable(), kClassIdResource);
        // The two built-in rows are copied in so that the superclass ids named by the three test
        // rows can be found in the same table.
        table_ = {*simple,
                  *resource,
                  {ClassIdOf("TItm"), kClassIdSimpleObject, 2, 0, 0, &kItemReg},
                  {ClassIdOf("TStk"), kClassIdSimpleObject, 3, 1, 0, &kStackReg},
                  {ClassIdOf("TRes"), kClassIdResource, 0, 5, 0, &kTestResReg}};
        // Starts at 2 because rows 0 and 1 are the built-in classes, which are registered already.
        for (size_t i = 2; i < table_.size(); ++i)
            ASSERT_NE(RegisterClassFromTable(table_, table_[i].id), nullptr);
    }
    void TearDown() override {
        // Objects go first, while the cursor doubles are installed and g_stackClass is still set:
        // freeing a stack double needs that pointer. Both vectors are emptied because one test
        // calls TearDown itself and a second release would follow.
        for (FakeStack* s : g_libraries) Release(s);
        g_libraries.clear();
        for (void* o : made_) Release(o);
        made_.clear();
        SetLibraryStackList(nullptr);
        SetCursorServices(nullptr);
        RegistryTest::TearDown();
        g_itemClass = g_stackClass = g_testResourceClass = nullptr;
        FreeResourceModules();
    }
    // A module holding one resource whose first byte is `value`.
    static ModuleHandle ModuleWith(const char* moduleName, uint16_t kind, uint16_t id, const char* name,
                                   unsigned char value) {
        // A null name stands for the program itself, so the resource is added under the null
        // module and no new module is made.
        ModuleHandle module = moduleName == nullptr ? nullptr : AddResourceModule(moduleName);
        AddModuleResource(module, kind, id, name, &value, 1);
        return module;
    }
    // Returns a stack with one reference that the caller must place, either with Keep or in
    // g_libraries. A null library leaves the record handle null, so the stack has no module to
    // search.
    FakeStack* MakeStack(ModuleHandle library) {
        auto* stack = NewObject<FakeStack>(g_stackClass);
        stack->item = nullptr;
        stack->library = nullptr;
        stack->lookups = 0;
        if (library != nullptr) {
            stack->library = AllocHandle(16);
            // Only the module value at the start of the 16-byte record is filled in.
            std::memcpy(HandleData(stack->library), &library, sizeof(library));
        }
        return stack;
    }
    FakeStack* Keep(FakeStack* s) { made_.push_back(s); return s; }
    // Lets null through without storing it, so a lookup that may find nothing can be wrapped
    // directly and checked afterwards.
    Resource* KeepRes(Resource* r) { if (r != nullptr) made_.push_back(r); return r; }
    // Returns the item with one reference. Assigned to a stack's item field, that reference
    // becomes the stack's; otherwise the test must release it.
    FakeItem* MakeItem(uint32_t id, const char* name) {
        auto* item = NewObject<FakeItem>(g_itemClass);
        item->id = id;
        Counted counted(name);
        std::memcpy(item->name, counted.bytes, 256);
        return item;
    }

    std::vector<BuiltinClass> table_;
    std::vector<void*> made_;
};

// ---- Registration ----

TEST_F(StackResourcesTest, ClassesRegisteredUnderTheirSuperclasses) {
    ASSERT_NE(ResourceClass, nullptr);
    EXPECT_EQ(CursorClass->superclass, ResourceClass);
    EXPECT_EQ(ResourceClass->superclass, _CTN_SIMPLEOBJECT);
    // A stored class of 0 means the class has no items in stacks, and a null kinds list means it
    // has nothing to try in modules.
    EXPECT_EQ(ResourceVariables(ResourceClass).storedClass, 0);
    EXPECT_EQ(ResourceVariables(ResourceClass).kinds, nullptr);
    EXPECT_EQ(ResourceVariables(CursorClass).storedClass, 0);
    const ResourceKind* kinds = ResourceVariables(CursorClass).kinds;
    ASSERT_NE(kinds, nullptr);
    EXPECT_EQ(kinds[0].kind, kKindWindowsCursor);
    EXPECT_EQ(kinds[1].kind, kKindProgramCursor);
    // The list has no length, so this end mark must come last.
    EXPECT_EQ(kinds[2].kind, kNoResourceKind);
    // Counts over the whole of SetUp: the cursor class reads the metrics once, not once per
    // object.
    EXPECT_EQ(g_metricsRead, 1);
    const BuiltinClass* icon = FindClassRow(BuiltinClassTable(), kClassIdIcon);
    ASSERT_NE(icon, nullptr);
    // The icon class lives with the drawing code and stands under Resource too.
    ASSERT_NE(icon->registration, nullptr);
    ClassRecord* iconClass = *icon->registration->classVariable;
    ASSERT_NE(iconClass, nullptr);
    EXPECT_EQ(iconClass->superclass, ResourceClass);
}

TEST_F(StackResourcesTest, InitEmptiesTheObject) {
    auto* r = KeepRes(NewObject<Resource>(CursorClass));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->handle, 0u);
    EXPECT_EQ(r->source, nullptr);
    EXPECT_EQ(r->module, nullptr);
    EXPECT_EQ(r->number, 0);
    // An empty object's kind is the kNoResourceKind mark. SaveToStack depends on it later to tell
    // a loaded object from a bare one.
    EXPECT_EQ(r->kind, kNoResourceKind);
    EXPECT_EQ(r->releaseHandle, 0);
}

// ---- Lookup order ----

struct OrderCase {
    // The flags say which places hold the wanted number. When expectSource is set the result is a
    // stored item and the handle is not compared.
    const char* label;
    bool storedItem, stackLibrary, libraryStack, module, builtin;
    uint32_t expectedHandle;   // 0: nothing found
    bool expectSource;
};

TEST_F(StackResourcesTest, LookupOrderByNumberWithEachLevelPresentOrAbsent) {
    const OrderCase cases[] = {
        {"all levels", true, true, true, true, true, 0, true},
        {"no stored item", false, true, true, true, true, 21, false},
        {"library stack next", false, false, true, true, true, 31, false},
        {"library stack without modules", false, false, true, false, false, 31, false},
        {"modules next", false, false, false, true, true, 41, false},
        {"built-in last", false, false, false, false, true, 70, false},
        {"nothing", false, false, false, false, false, 0, false},
    };
    for (const OrderCase& c : cases) {
        SCOPED_TRACE(c.label);
        // Each case needs empty modules and new stacks, so the fixture is rebuilt here. The
        // framework's own SetUp is undone in the first round, and its TearDown clears up after the
        // last.
        TearDown();
        SetUp();
        // Number 7 is the only one TestRes_LoadByID knows, so 8 makes the built-in level absent
        // while the other levels are filled under the same number.
        const int16_t number = c.builtin ? 7 : 8;
        // An absent level still gets a module, only without the resource, so the search has to
        // pass through it and go on.
        ModuleHandle stackLib = c.stackLibrary ? ModuleWith("STACKLIB", kTestKind, uint16_t(number), nullptr, 21)
                                               : AddResourceModule("STACKLIB");
        ModuleHandle libLib = c.libraryStack ? ModuleWith("LIBLIB", kTestKind, uint16_t(number), nullptr, 31)
                                             : AddResourceModule("LIBLIB");
        if (c.module) ModuleWith(nullptr, kTestKind, uint16_t(number), nullptr, 41);
        FakeStack* stack = Keep(MakeStack(stackLib));
        if (c.storedItem) stack->item = MakeItem(uint32_t(number), "item");
        g_libraries.push_back(MakeStack(libLib));
        // The program is module 0, so when the module level ran before the
        // library stacks it would answer 41 instead.
        Resource* r = KeepRes(GetResourceByID(g_testResourceClass, number, stack));
        // The "all levels" row has handle 0 but expects a source, so the handle alone cannot say
        // whether something should be found.
        const bool found = c.expectSource || c.expectedHandle != 0;
        ASSERT_EQ(r != nullptr, found);
        if (r == nullptr) {
            continue;
        }
        EXPECT_EQ(r->source != nullptr, c.expectSource);
        if (!c.expectSource) {
            EXPECT_EQ(r->handle, c.expectedHandle);
        }
        // The caller holds the only reference; the lookup keeps none for itself.
        EXPECT_EQ(r->header.referenceCount, 1);
    }
}

TEST_F(StackResourcesTest, LibraryStackAddedLastWinsAndEachIsReleased) {
    ModuleHandle first = ModuleWith("FIRST", kKindWindowsCursor, 4, nullptr, 51);
    ModuleHandle second = ModuleWith("SECOND", kKindWindowsCursor, 4, nullptr, 52);
    ModuleHandle empty = AddResourceModule("EMPTY");
    g_libraries.push_back(MakeStack(first));
    g_libraries.push_back(MakeStack(second));
    g_libraries.push_back(MakeStack(empty));
    // Number 4 is also a built-in cursor: the library stack's copy wins.
    Resource* r = KeepRes(GetResourceByID(CursorClass, 4, nullptr));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->handle, 52u);
    EXPECT_EQ(r->module, second);
    EXPECT_EQ(r->kind, kKindWindowsCursor);
    // The search runs from the end: EMPTY is asked and has nothing, SECOND answers with 52, and
    // FIRST is never fetched. That makes two calls, not three.
    EXPECT_EQ(g_librariesHandedOut, 2);
    // Back to the vector's own reference, also for the stack that was asked and had nothing.
    for (FakeStack* s : g_libraries) EXPECT_EQ(s->header.referenceCount, 1);
}

TEST_F(StackResourcesTest, LookupByNameFollowsTheSameOrder) {
    ModuleHandle lib = ModuleWith("STACKLIB", kTestKind, 12, "hand", 61);
    ModuleWith(nullptr, kTestKind, 13, "hand", 62);
    FakeStack* stack = Keep(MakeStack(lib));
    // The stored name is "hand", so this also shows that module names match without regard to
    // case. The stack's library answers 61 before the program's 62.
    Resource* fromStack = KeepRes(GetResourceByName(g_testResourceClass, Counted("HAND"), stack));
    ASSERT_NE(fromStack, nullptr);
    EXPECT_EQ(fromStack->handle, 61u);
    EXPECT_EQ(fromStack->number, 12);
    // Without a stack the search skips that library and reaches the program's own resource of the
    // same name.
    Resource* fromProgram = KeepRes(GetResourceByName(g_testResourceClass, Counted("hand"), nullptr));
    ASSERT_NE(fromProgram, nullptr);
    EXPECT_EQ(fromProgram->handle, 62u);
    Resource* builtin = KeepRes(GetResourceByName(g_testResourceClass, Counted("seven"), stack));
    ASSERT_NE(builtin, nullptr);
    EXPECT_EQ(builtin->handle, 70u);
}

TEST_F(StackResourcesTest, StoredItemByNameBecomesTheSource) {
    FakeStack* stack = Keep(MakeStack(nullptr));
    stack->item = MakeItem(300, "logo");
    Resource* r = KeepRes(GetResourceByName(g_testResourceClass, Counted("logo"), stack));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->source, stack->item);
    // One reference is the stack's and one the new resource's. The reference returned by the
    // GetResource double has become the resource's, not a third.
    EXPECT_EQ(stack->item->header.referenceCount, 2);
    // The id and the name are asked of the source item, as the 300 and "logo" given to MakeItem
    // show.
    EXPECT_EQ(Send<intptr_t()>(r, kSelResourceGetID), 300);
    unsigned char name[256];
    EXPECT_EQ(Send<ResourceNameMethod>(r, kSelResourceGetName, name), 1);
    EXPECT_EQ(Text(name), "logo");
}

TEST_F(StackResourcesTest, UnknownOrEmptyNamesGiveNull) {
    FakeStack* stack = Keep(MakeStack(nullptr));
    EXPECT_EQ(GetResourceByName(CursorClass, Counted("nosuch"), stack), nullptr);
    EXPECT_EQ(GetResourceByName(CursorClass, Counted(""), stack), nullptr);
    EXPECT_EQ(GetResourceByName(CursorClass, nullptr, stack), nullptr);
    EXPECT_EQ(GetResourceByName(g_testResourceClass, Counted(""), stack), nullptr);
    EXPECT_EQ(stack->lookups, 0);   // an empty name searches nothing
    // A real name does reach the stack: the count goes from 0 to 1 although nothing matches.
    EXPECT_EQ(GetResourceByName(g_testResourceClass, Counted("nosuch"), stack), nullptr);
    EXPECT_EQ(stack->lookups, 1);
}

// ---- Cursors ----

TEST_F(StackResourcesTest, CursorNeverConsultsStoredItems) {
    FakeStack* stack = Keep(MakeStack(nullptr));
    // The item matches both the number and the name of the arrow cursor, so a search of stored
    // items would be tempted by it.
    stack->item = MakeItem(1, "arrow");
    Resource* r = KeepRes(GetResourceByID(CursorClass, 1, stack));
    ASSERT_NE(r, nullptr);
    // The double counts refused requests too, so 0 proves the stack was not asked at all.
    EXPECT_EQ(stack->lookups, 0);
    EXPECT_EQ(r->source, nullptr);
    EXPECT_EQ(r->handle, 11u);
}

// A null name means the case looks up by number; otherwise the number is unused.
struct CursorCase {
    const char* label;
    int16_t number;
    const char* name;
    uint32_t handle;     // 0: none
    const char* builtinName;
};

TEST_F(StackResourcesTest, BuiltinCursorsByIdAndName) {
    const CursorCase cases[] = {
        {"arrow by id", 1, nullptr, 11, "arrow"},
        {"busy by id", 4, nullptr, 44, "busy"},
        {"unknown id", 9, nullptr, 0, nullptr},
        {"arrow by name", 0, "arrow", 11, "arrow"},
        {"busy by name", 0, "busy", 44, "busy"},
        {"unknown name", 0, "nosuch", 0, nullptr},
    };
    for (const CursorCase& c : cases) {
        SCOPED_TRACE(c.label);
        Resource* r = KeepRes(c.name != nullptr ? GetResourceByName(CursorClass, Counted(c.name), nullptr)
                                                : GetResourceByID(CursorClass, c.number, nullptr));
        ASSERT_EQ(r != nullptr, c.handle != 0);
        if (r == nullptr) {
            continue;
        }
        EXPECT_EQ(r->handle, c.handle);
        EXPECT_EQ(r->module, nullptr);
        EXPECT_EQ(r->kind, kKindWindowsCursor);
        unsigned char name[256];
        EXPECT_EQ(Send<ResourceNameMethod>(r, kSelResourceGetName, name), 1);
        EXPECT_EQ(Text(name), c.builtinName);
        // The known cursors have handles 11 and 44, which belong to numbers 1 and 4, so the number
        // is filled in even when the lookup was by name.
        EXPECT_EQ(Send<intptr_t()>(r, kSelResourceGetID), c.handle == 11 ? 1 : 4);
    }
}

TEST_F(StackResourcesTest, ModuleCursorTriesKindsInOrder) {
    ModuleWith(nullptr, kKindProgramCursor, 20, "cross", 81);
    ModuleWith(nullptr, kKindWindowsCursor, 21, "ibeam", 82);
    ModuleWith(nullptr, kKindProgramCursor, 21, nullptr, 83);
    // Number 20 exists only as kKindProgramCursor, so the first kind in the class's list fails and
    // the second is tried.
    Resource* program = KeepRes(GetResourceByID(CursorClass, 20, nullptr));
    ASSERT_NE(program, nullptr);
    EXPECT_EQ(program->kind, kKindProgramCursor);
    EXPECT_EQ(program->handle, 81u);
    // Number 21 exists under both kinds with 82 and 83. The Windows kind comes first in the list,
    // so 82 wins.
    Resource* both = KeepRes(GetResourceByID(CursorClass, 21, nullptr));
    ASSERT_NE(both, nullptr);
    EXPECT_EQ(both->kind, kKindWindowsCursor);
    EXPECT_EQ(both->handle, 82u);
    Resource* named = KeepRes(GetResourceByName(CursorClass, Counted("CROSS"), nullptr));
    ASSERT_NE(named, nullptr);
    EXPECT_EQ(named->number, 20);
    unsigned char name[256];
    EXPECT_EQ(Send<ResourceNameMethod>(named, kSelResourceGetName, name), 1);
    EXPECT_EQ(Text(name), "cross");
    // Only the asked kind with a given kind.
    auto* r = KeepRes(NewObject<Resource>(CursorClass));
    // Number 20 was found above when both kinds were open, but asking for the Windows kind alone
    // gives 0 and leaves the handle empty.
    EXPECT_EQ(Send<LoadFromModuleMethod>(r, kSelLoadFromModule, int16_t(20), ModuleHandle(nullptr),
                                         kKindWindowsCursor), 0);
    EXPECT_EQ(r->handle, 0u);
}

TEST_F(StackResourcesTest, SetActiveAndFree) {
    auto* empty = NewObject<Resource>(CursorClass);
    // A handle of 0 means nothing is loaded, so the Show service is not called.
    EXPECT_EQ(Send<intptr_t()>(empty, kSelSetActive), 0);
    EXPECT_EQ(g_shown, 0);
    Resource* r = GetResourceByID(CursorClass, 4, nullptr);
    ASSERT_NE(r, nullptr);
    Send<intptr_t()>(r, kSelSetActive);
    EXPECT_EQ(g_shown, 1);
    EXPECT_EQ(r->releaseHandle, 0);   // no loading operation sets the flag
    Release(r);
    EXPECT_TRUE(g_freed.empty());
    // Sets the fields by hand to reach the freeing path: only with releaseHandle set does Release
    // pass the handle to FreeCursor.
    empty->handle = 99;
    empty->releaseHandle = 1;
    Release(empty);
    ASSERT_EQ(g_freed.size(), 1u);
    EXPECT_EQ(g_freed[0], 99u);
}

// ---- Source objects and class operations ----

TEST_F(StackResourcesTest, SourceObjectReferenceCounts) {
    FakeItem* item = MakeItem(5, "a");
    auto* r = NewObject<Resource>(g_testResourceClass);
    EXPECT_EQ(Send<ResourceObjectMethod>(r, kSelSetSourceObject, item), 0);
    EXPECT_EQ(item->header.referenceCount, 2);
    Send<ResourceObjectMethod>(r, kSelSetSourceObject, item);   // the current one: no change
    EXPECT_EQ(item->header.referenceCount, 2);
    auto* got = reinterpret_cast<FakeItem*>(Send<intptr_t()>(r, kSelGetSourceObject));
    EXPECT_EQ(got, item);
    EXPECT_EQ(item->header.referenceCount, 3);
    Release(got);
    Send<ResourceObjectMethod>(r, kSelSetSourceObject, ObjectHandle(nullptr));
    EXPECT_EQ(item->header.referenceCount, 1);
    EXPECT_EQ(Send<intptr_t()>(r, kSelGetSourceObject), 0);
    Send<ResourceObjectMethod>(r, kSelSetSourceObject, item);
    Release(r);   // Free lets go of the source
    EXPECT_EQ(item->header.referenceCount, 1);
    // Creating from an object takes its own reference, as setting the source does, so the test
    // still releases item itself.
    auto* created = reinterpret_cast<Resource*>(
        SendClass<CreateFromObjectMethod>(g_testResourceClass, kSelCreateFromObject, ObjectHandle(item)));
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(created->source, item);
    EXPECT_EQ(item->header.referenceCount, 2);
    Release(created);
    Release(item);
}

TEST_F(StackResourcesTest, NewByIDLoadsTheBuiltinSetOnly) {
    auto* r = reinterpret_cast<Resource*>(SendClass<NewByIDMethod>(CursorClass, kSelNewByID, int16_t(1)));
    ASSERT_NE(KeepRes(r), nullptr);
    EXPECT_EQ(r->handle, 11u);
    EXPECT_EQ(SendClass<NewByIDMethod>(CursorClass, kSelNewByID, int16_t(9)), 0);
    // The base class has no built-in set, so even the number 1 that works for cursors gives
    // nothing.
    EXPECT_EQ(SendClass<NewByIDMethod>(ResourceClass, kSelNewByID, int16_t(1)), 0);
}

TEST_F(StackResourcesTest, SaveToStack) {
    FakeStack* stack = Keep(MakeStack(nullptr));
    auto* cursor = KeepRes(GetResourceByID(CursorClass, 1, nullptr));
    // Cursors have a stored class of 0, so there is nothing to store them as and the result is 0.
    EXPECT_EQ(Send<SaveToStackMethod>(cursor, kSelSaveToStack, ObjectHandle(stack), Counted("c").bytes), 0);
    auto* r = KeepRes(GetResourceByID(g_testResourceClass, 7, nullptr));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(Send<SaveToStackMethod>(r, kSelSaveToStack, ObjectHandle(nullptr), Counted("c").bytes), 0);
    auto* item = reinterpret_cast<FakeItem*>(
        Send<SaveToStackMethod>(r, kSelSaveToStack, ObjectHandle(stack), Counted("saved").bytes));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(r->source, item);
    // One reference is held by r as its source and one is returned to the caller, who releases it
    // below.
    EXPECT_EQ(item->header.referenceCount, 2);
    EXPECT_EQ(g_savedToObject, 1);
    // The resource now reports the new item's id, 900, instead of the built-in number 7 it was
    // loaded with.
    EXPECT_EQ(Send<intptr_t()>(r, kSelResourceGetID), 900);
    Release(item);
    // Without a kind nothing is copied into the new item.
    auto* bare = KeepRes(NewObject<Resource>(g_testResourceClass));
    auto* second = reinterpret_cast<FakeItem*>(
        Send<SaveToStackMethod>(bare, kSelSaveToStack, ObjectHandle(stack), Counted("bare").bytes));
    ASSERT_NE(second, nullptr);
    // An item is still created and returned, but SaveToObject is not called, so the count stays at
    // 1.
    EXPECT_EQ(g_savedToObject, 1);
    Release(second);
}

}  // namespace

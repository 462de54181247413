// Persistent objects: properties by id through test subclasses (common,
// standard, registered and user properties with their error numbers), lock
// levels up the owner chain, long names, class properties, the new and
// delete messages, and user properties kept in a real stack file.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "shell/class_table.h"
#include "objects/object_messages.h"
#include "objects/persistent_operations.h"
#include "objects/property_access.h"
#include "objects/storage_classes.h"
#include "objects/background_object.h"
#include "objects/card_object.h"
#include "objects/stack_object.h"
#include "stackdb/codec/block_codec.h"
#include "platform/util/handles.h"
#include "script/engine_imports.h"
#include "script/registries.h"
#include "script/scanner.h"
#include "script/script_errors.h"
#include "script/script_value.h"
#include "stackdb/format/driver.h"
#include "stackdb/keva.h"
#include "stackdb/keva_imports.h"
#include "support/counted.h"
#include "support/property_probe.h"
#include "support/real_stack_fixture.h"
#include "support/value_text.h"

namespace {

using test_support::Counted;
using test_support::Text;

// Class names stay with the class record: static texts.
const unsigned char* Static(const char* counted) { return reinterpret_cast<const unsigned char*>(counted); }


// ---- Test classes --------------------------------------------------------------

ClassRecord* g_thing = nullptr;      // a stand-alone persistent object ("card", flags new/delete)
ClassRecord* g_noScript = nullptr;   // may not have a script, no hilite words
ClassRecord* g_stack = nullptr;      // STAK
ClassRecord* g_card = nullptr;       // Card
ClassRecord* g_background = nullptr; // Bkgd

struct TestStack {
    StackObjectFields s;
};
struct TestCard {
    PersistentObject base;
    ObjectHandle background;
};

// The binding counts passed on come from the two vectors, and an empty vector goes in as a null
// pointer with count 0. For a class with three overrides and nothing added, the call gets 0 added,
// 3 overrides, a null added table and the override data.
ClassRecord* NewClass(ClassId id, ClassRecord* super, uint16_t size, std::vector<MethodBinding> overrides,
                      std::vector<MethodBinding> added = {}) {
    return _GTN_NEWCLASS2(id, super, kPersistentClassDataSize, uint16_t(added.size()),
                          uint16_t(overrides.size()), size, 0, added.empty() ? nullptr : added.data(),
                          overrides.empty() ? nullptr : overrides.data());
}

// Needs PersistentObjectClass to exist already, since both test classes take it as their
// superclass. It runs again for each test, so the globals point at the records of the current
// test. The three document globals are just other names for the program's own classes.
void RegisterTestClasses() {
    g_thing = NewClass(ClassIdOf("TTHG"), PersistentObjectClass, sizeof(PersistentObject), {});
    // The length byte and the text are separate literals because a hex escape takes in as many hex
    // digits as follow: in one literal, the c and a of "card" would become part of the escape. The
    // first name shows up in "card id 7" and "newcard", the last one in the classname property.
    SetPersistentClassNames(g_thing, Static("\x04" "card"), nullptr, nullptr, Static("\x04" "Card"));
    PersistentClassDataOf(g_thing)->parts.classFlags = kSendsNewMessage | kSendsDeleteMessage;
    // This class gets no names and no message flags, so tests also use it to show an empty default
    // name and silence on creation.
    g_noScript = NewClass(ClassIdOf("TNS_"), PersistentObjectClass, sizeof(PersistentObject), {});
    PersistentClassDataOf(g_noScript)->parts.classFlags = kMayNotHaveScript | kNoHiliteProperties;

    // The document classes of the program itself.
    g_stack = StackClass;
    g_background = BackgroundClass;
    g_card = CardClass;
}

// Messages the objects send, in order; the answer the handlers give.
std::vector<std::string> g_messages;
// When true, the recorder claims the message, and the sender then skips the class-specific message
// that would follow the general one.
bool g_handled = false;
// Copies the message by its explicit length, so the trailing return character is kept and the
// expected strings must contain it.
bool RecordMessage(ObjectHandle, const unsigned char* message, uint32_t length, int16_t mode) {
    EXPECT_EQ(mode, kMessagePathSystem);
    g_messages.emplace_back(reinterpret_cast<const char*>(message), length);
    return g_handled;
}

// Builds on the real stack fixture and adds the test classes, the message recorder and text
// helpers. The message log and the handled flag are globals, so SetUp resets them before each
// test.
class PersistentTest : public real_stack::RealStackTest {
protected:
    void SetUp() override {
        RealStackTest::SetUp();
        // A failed ASSERT in the base SetUp returns from that function alone. Without this check
        // the code below would go on with a half-built environment.
        if (HasFatalFailure()) return;
        ASSERT_NE(PersistentObjectClass, nullptr);
        ASSERT_NE(ContainerObjectClass, nullptr);
        // Ancestors of classes that do not exist yet still come into being.
        ASSERT_NE(ResourceContainerClass, nullptr);
        ASSERT_NE(ResourceItemClass, nullptr);
        ASSERT_NE(RootObjectClass, nullptr);
        // Comes after the class checks because the test classes derive from PersistentObjectClass.
        RegisterTestClasses();
        g_messages.clear();
        g_handled = false;
        SetObjectMessageSender(&RecordMessage);
    }
    void TearDown() override {
        // The recorder is taken out before the base class tears down, so messages sent during that
        // work no longer reach the log.
        SetObjectMessageSender(nullptr);
        // Copying mode switches off the lock levels globally. Resetting it here keeps a test from
        // passing that state on to the next one.
        _GTN_SETCOPYINGSTACK(false);
        RealStackTest::TearDown();
    }

    // Turns a property word into its id, for tests that work below the level of Set and Get.
    static int16_t Id(const std::string& name) {
        Counted c(name);
        return LookupObjectProperty(c);
    }
    static int16_t Mod(const std::string& name) {
        Counted c(name);
        return LookupModifierWord(c);
    }

    // Sets a property from the script text of its value; the answer, or the
    // raised error's number.
    static int32_t Set(ObjectHandle o, const std::string& property, const std::string& value,
                       const std::string& modifier = "") {
        return test_support::SetProperty(o, property, value, modifier);
    }
    // The property's text, or "error N".
    static std::string Get(ObjectHandle o, const std::string& property, const std::string& modifier = "") {
        return test_support::GetProperty(o, property, modifier);
    }
    static std::string ValueText(const ScriptValue& value) {
        return test_support::TextOfValue(value);
    }
    // Asks a class, not an object, for a property. The answer is an error number, with 0 for
    // success, and the value itself arrives in the shared ResultRegister, so it has to be turned
    // into text before another request overwrites it. An empty modifier becomes kNoModifier;
    // "properties" with "short" gives "error 68".
    static std::string GetClass(ClassRecord* cls, const std::string& word, const std::string& modifier = "") {
        Counted c(word);
        const int16_t id = FindClassPropertyWord(c);
        const int32_t answer = int32_t(SendClass<ClassPropertyMethod>(
            cls, kSelGetClassProperty, PropertyRequest(id, modifier.empty() ? kNoModifier : Mod(modifier)),
            static_cast<ChunkList*>(nullptr)));
        if (answer != 0) return "error " + std::to_string(answer);
        return ValueText(ResultRegister);
    }
};

// The id is written straight into the object and no stack is involved. The caller holds the
// reference and must release it. The default class is evaluated at each call, so it picks up the
// g_thing that SetUp has just registered.
PersistentObject* NewThing(ClassRecord* cls = g_thing, uint32_t id = 7) {
    auto* o = NewObject<PersistentObject>(cls);
    o->objectId = id;
    return o;
}

// ---- Property table ------------------------------------------------------------

struct PropertyRow {
    // When this is empty the row skips the set, leaves setAnswer unchecked and only reads a
    // property back.
    const char* property;
    const char* value;     // script text; empty: no set
    // Expected answer of the set: 0 for success, otherwise the error number.
    int32_t setAnswer;
    const char* readBack;  // property read afterwards
    const char* expected;
};

// The rows run in order on one object, so each one starts from the state the earlier rows left.
// Moving, inserting or removing a row can change what later rows should expect.
TEST_F(PersistentTest, PropertyTable) {
    // Setting an edge or a corner moves the rectangle and keeps its size, while width and height
    // resize around the centre. From 20,10,60,30 the horizontal centre is 40, so width 21 gives 40
    // - 10 = 30 to 51. Top 100 keeps the height of 20 and ends at 120; bottom 50 puts the top at
    // 30; right 200 puts the left at 200 - 21 = 179. After height 10, topleft 5,6 gives the bottom
    // right corner 26,16, and botright 100,100 gives the top left corner 79,90.
    const PropertyRow rows[] = {
        {"rect", "20,10,60,30", 0, "rect", "20,10,60,30"},
        {"left", "0", 0, "rect", "0,10,40,30"},
        {"rect", "20,10,60,30", 0, "rect", "20,10,60,30"},
        {"width", "21", 0, "rect", "30,10,51,30"},
        {"top", "100", 0, "rect", "30,100,51,120"},
        {"bottom", "50", 0, "top", "30"},
        {"right", "200", 0, "left", "179"},
        {"height", "10", 0, "height", "10"},
        {"topleft", "5,6", 0, "bottomright", "26,16"},
        {"botright", "100,100", 0, "topleft", "79,90"},
        {"label", "\"Hello\"", 0, "label", "Hello"},
        {"helptext", "\"Some help\"", 0, "helptext", "Some help"},
        {"visible", "false", 0, "visible", "false"},
        {"visible", "true", 0, "visible", "true"},
        {"dontprint", "true", 0, "dontprint", "true"},
        {"cantdelete", "true", 0, "cantdelete", "true"},
        {"cantdelete", "true", 0, "deleteable", "1"},
        {"cantmodifyinfo", "true", 0, "infomodifyable", "1"},
        {"cantmodifyinfo", "false", 0, "cantmodify", "false"},
        {"cantmodifydata", "true", 0, "cantmodify", "true"},
        {"cantmodifydata", "false", 0, "datamodifyable", "0"},
        {"visible", "12", 63, "visible", "true"},
        {"", "", 0, "id", "7"},
        {"", "", 0, "classname", "Card"},
        {"", "", 0, "name", "card id 7"},
        {"", "", 0, "userpropertiesinuse", ""},
    };
    PersistentObject* o = NewThing();
    for (const PropertyRow& row : rows) {
        // The checks do not stop the loop, so the trace tells which row a failure belongs to.
        SCOPED_TRACE(std::string(row.property) + " := " + row.value + " -> " + row.readBack);
        if (row.property[0] != 0) {
            EXPECT_EQ(Set(o, row.property, row.value), row.setAnswer);
        }
        EXPECT_EQ(Get(o, row.readBack), row.expected);
    }
    Release(o);
}

// Two kinds of refusal are kept apart: a property that exists but may not be changed answers
// kErrNotChangeable, while a level word such as deleteable has a getter and no setter, so setting
// it answers kErrUnknownProperty.
TEST_F(PersistentTest, ReadOnlyAndUnknownPropertiesAnswerTheirErrors) {
    PersistentObject* o = NewThing();
    EXPECT_EQ(Set(o, "classname", "\"x\""), kErrNotChangeable);
    EXPECT_EQ(Set(o, "userpropertiesinuse", "\"x\""), kErrNotChangeable);
    EXPECT_EQ(Set(o, "id", "9"), kErrNotChangeable);   // raised
    // The refused set must leave the id from NewThing in place.
    EXPECT_EQ(o->objectId, 7u);
    EXPECT_EQ(Set(o, "datamodifyable", "1"), kErrUnknownProperty);
    EXPECT_EQ(Set(o, "infomodifyable", "1"), kErrUnknownProperty);
    EXPECT_EQ(Set(o, "deleteable", "1"), kErrUnknownProperty);
    uint16_t ids[1];
    Counted frob("frobnicate");
    const unsigned char* frobName = frob;
    // Interning gives the word an id but no handler, so it is still unknown for both setting and
    // reading.
    InternPropertyNames(&frobName, ids, 1, kObjectPropertyKind);
    EXPECT_EQ(Set(o, "frobnicate", "1"), kErrUnknownProperty);
    EXPECT_EQ(Get(o, "frobnicate"), "error 86");
    // Modifiers and chunks where none is allowed are raised.
    EXPECT_EQ(Get(o, "visible", "short"), "error 68");
    EXPECT_EQ(Get(o, "name", "all"), "error 68");
    // A user property of an object outside any stack: 86 both ways.
    const int16_t user = RegisterUserProperty(Counted("myprop"), g_thing->classId, 1);
    // A negative answer means the registration failed, and the two checks after it would then
    // prove nothing about user properties.
    ASSERT_GE(user, 0);
    EXPECT_EQ(Set(o, "myprop", "\"v\""), kErrUnknownProperty);
    EXPECT_EQ(Get(o, "myprop"), "error 86");
    Release(o);

    // The class flag kMayNotHaveScript decides this for the object: setting and reading the script
    // both report the error, and asking for the script object gives null.
    PersistentObject* n = NewThing(g_noScript);
    EXPECT_EQ(Set(n, "script", "\"on mouseUp\""), kErrMayNotHaveScript);
    EXPECT_EQ(Get(n, "script"), "error 61");
    EXPECT_EQ(Send<FlagGetterMethod>(n, kSelGetScriptObject, uint8_t(1)), 0);
    Release(n);
}

// A getter hands its value over in ResultRegister; the return value is the error number, so 0
// means the value is valid.
int32_t ReadOnlyGet(ObjectHandle, int32_t, ChunkList*) {
    SetValueText(&ResultRegister, reinterpret_cast<const unsigned char*>("\x03" "abc"), true);
    return 0;
}
int32_t g_setCalls = 0;
// Counts its calls, so the test can tell that the handler really ran and that the 0 did not come
// from somewhere else.
int32_t CountingSet(ObjectHandle, int32_t, ChunkList*) {
    ++g_setCalls;
    return 0;
}

// A handler pair may leave one side null. The missing direction then answers the unknown-property
// error, 86, just as a word without a handler does.
TEST_F(PersistentTest, RegisteredHandlersComeAfterStandardProperties) {
    PersistentObject* o = NewThing();
    RegisterObjectProperty(Counted("readonlything"), nullptr, &ReadOnlyGet);
    RegisterObjectProperty(Counted("writeonlything"), &CountingSet, nullptr);
    EXPECT_EQ(Get(o, "readonlything"), "abc");
    EXPECT_EQ(Set(o, "readonlything", "1"), kErrUnknownProperty);
    // The counter is a global, so it is reset to keep the expected count of 1 independent of
    // earlier calls.
    g_setCalls = 0;
    EXPECT_EQ(Set(o, "writeonlything", "1"), 0);
    EXPECT_EQ(g_setCalls, 1);
    EXPECT_EQ(Get(o, "writeonlything"), "error 86");
    Release(o);
}

// ---- Names ---------------------------------------------------------------------------

TEST_F(PersistentTest, LongNamesAndDefaultNames) {
    // The object has neither a name nor an owner, so the plain, abbreviated and long forms all
    // fall back to class name and id. The short name is the bare name, which is empty here. For
    // the id it is the other way round: short gives the number and long gives the full name.
    PersistentObject* o = NewThing(g_thing, 7);
    EXPECT_EQ(Get(o, "name"), "card id 7");
    EXPECT_EQ(Get(o, "name", "abbr"), "card id 7");
    EXPECT_EQ(Get(o, "name", "long"), "card id 7");
    EXPECT_EQ(Get(o, "name", "short"), "");
    EXPECT_EQ(Get(o, "id", "long"), "card id 7");
    EXPECT_EQ(Get(o, "id", "short"), "7");
    unsigned char buffer[256];
    Send<GetDefaultNameMethod>(o, kSelGetDefaultName, buffer, uint32_t(5));
    EXPECT_EQ(Text(buffer), "card id 5");
    // An id of 0 stands for the object's own id, 7 here, while the 5 above was used as given.
    Send<GetDefaultNameMethod>(o, kSelGetDefaultName, buffer, uint32_t(0));
    EXPECT_EQ(Text(buffer), "card id 7");
    // A class without a name has nothing to put in front of the id, so the default name is empty
    // although the id is 3.
    PersistentObject* nameless = NewThing(g_noScript, 3);
    Send<GetDefaultNameMethod>(nameless, kSelGetDefaultName, buffer, uint32_t(3));
    EXPECT_EQ(Text(buffer), "");
    Release(nameless);
    Release(o);
}

// ---- Lock levels ---------------------------------------------------------------------

TEST_F(PersistentTest, LockLevelsCountUpTheOwnerChain) {
    PersistentObject* stack = NewThing(g_thing, 1);
    PersistentObject* card = NewThing(g_thing, 2);
    PersistentObject* part = NewThing(g_thing, 3);
    // These two sends build the chain from part to card to stack; the levels below depend on it.
    Send<ObjectArgumentMethod>(card, kSelSetMasterObject, stack);
    Send<ObjectArgumentMethod>(part, kSelSetMasterObject, card);
    auto data = [](ObjectHandle o) { return Send<LevelMethod>(o, kSelGetCantModifyData); };
    auto info = [](ObjectHandle o) { return Send<LevelMethod>(o, kSelGetCantModifyInfo); };
    EXPECT_EQ(data(part), 0);
    ASSERT_EQ(Set(stack, "cantmodifydata", "true"), 0);
    EXPECT_EQ(data(stack), 1);
    EXPECT_EQ(data(card), 2);
    EXPECT_EQ(data(part), 3);
    EXPECT_EQ(Get(part, "datamodifyable"), "3");
    // The combined level carries its reason in the sign: negative for a data lock, positive for an
    // info lock. Here the data lock sits three levels up, giving -3.
    EXPECT_EQ(Send<LevelMethod>(part, kSelGetCantModify), -3);
    // cantModifyInfo anywhere up the chain wins over cantModifyData nearer.
    ASSERT_EQ(Set(part, "cantmodifydata", "true"), 0);
    ASSERT_EQ(Set(stack, "cantmodifyinfo", "true"), 0);
    EXPECT_EQ(info(part), 3);
    // The part's own data lock is at level 1, yet the info lock on the stack decides, so the
    // answer is positive 3.
    EXPECT_EQ(Send<LevelMethod>(part, kSelGetCantModify), 3);
    // The object's own flag gives 1; its can't-delete level looks at itself only.
    EXPECT_EQ(data(part), 1);
    EXPECT_EQ(Send<LevelMethod>(part, kSelGetCantDelete), 0);
    // While a stack is being copied nothing is locked.
    _GTN_SETCOPYINGSTACK(true);
    EXPECT_EQ(data(part), 0);
    EXPECT_EQ(info(part), 0);
    _GTN_SETCOPYINGSTACK(false);
    // Copying mode hides the locks without clearing them: once it is off, the stack's info lock is
    // again two levels away from the card.
    EXPECT_EQ(info(card), 2);
    Release(part);
    Release(card);
    Release(stack);
}

TEST_F(PersistentTest, AnObjectWithoutAnInfoRecordAnswersTheSafeValues) {
    // A container bound to nothing cannot load its info record.
    auto* o = NewObject<PersistentObject>(g_background);
    EXPECT_EQ(Send<FlagGetterMethod>(o, kSelGetInfoObject, uint8_t(1)), 0);
    // With no record to read, each of these questions answers 1: the object counts as visible, and
    // as locked at its own level against deletion and data changes.
    EXPECT_EQ(Send<LevelMethod>(o, kSelGetVisible), 1);
    EXPECT_EQ(Send<LevelMethod>(o, kSelGetCantDeleteFlag), 1);
    EXPECT_EQ(Send<LevelMethod>(o, kSelGetCantModifyData), 1);
    EXPECT_EQ(Send<LevelMethod>(o, kSelGetCantDelete), 1);
    Release(o);
}

// ---- Info changes reach the object's dependents ----------------------------------

std::vector<Selector> g_updates;
// Logs which setter caused the update, so the test can compare both the order and the number of
// notifications.
intptr_t Watcher_Update(ObjectHandle, ObjectHandle, Selector selector, intptr_t) {
    g_updates.push_back(selector);
    return 0;
}

// Label and rectangle changes go through the object and must reach the watcher. The user property
// is set on the info record directly, and the final comparison has no entry for it.
TEST_F(PersistentTest, InfoChangesArePassedOnExceptUserProperties) {
    std::vector<MethodBinding> o = {Bind<&Watcher_Update>(kSelUpdate)};
    ClassRecord* watcherClass = _GTN_NEWCLASS2(ClassIdOf("TWCH"), _CTN_OBJECT, kObjectClassDataSize, 0, 1,
                                               sizeof(ObjectHeader), 0, nullptr, o.data());
    ObjectHandle watcher = NewObject(watcherClass);
    PersistentObject* thing = NewThing();
    Send<DependentMethod>(thing, kSelAddDependent, watcher);
    g_updates.clear();
    ASSERT_EQ(Set(thing, "label", "\"x\""), 0);
    ASSERT_EQ(Set(thing, "rect", "1,2,3,4"), 0);
    ObjectHandle info = thing->infoRecord;
    // The next send goes straight to the info record, so the test has to stop if there is none.
    ASSERT_NE(info, nullptr);
    Handle value = AllocHandle(1);
    Send<InfoSetUserPropertyMethod>(info, kSelSetUserProperty, g_thing->classId, int16_t(5), value);
    FreeHandle(value);
    EXPECT_EQ(g_updates, (std::vector<Selector>{kSelSetLabel, kSelSetRectangle}));
    // The watcher is taken off the list before either object is released, so the thing never keeps
    // a dependent that is gone.
    Send<DependentMethod>(thing, kSelRemoveDependent, watcher);
    Release(thing);
    Release(watcher);
}

intptr_t View_Update(ObjectHandle, ObjectHandle, Selector, intptr_t) { return 0; }
intptr_t g_lastRectValue = -1;
// Keeps the value passed with the latest rectangle change and ignores the other selectors, so
// unrelated updates cannot disturb the check.
intptr_t Batch_Update(ObjectHandle, ObjectHandle, Selector selector, intptr_t value) {
    if (selector == kSelSetRectangle) g_lastRectValue = value;
    return 0;
}

TEST_F(PersistentTest, ViewsSubObjectsAndHeldRectangles) {
    std::vector<MethodBinding> o = {Bind<&View_Update>(kSelUpdate)};
    // The two classes differ only in their id. That makes the class id the thing that decides
    // whether a dependent counts as a view.
    ClassRecord* viewClass = _GTN_NEWCLASS2(kClassIdView, _CTN_OBJECT, kObjectClassDataSize, 0, 1,
                                            sizeof(ObjectHeader), 0, nullptr, o.data());
    ClassRecord* otherClass = _GTN_NEWCLASS2(ClassIdOf("TOTH"), _CTN_OBJECT, kObjectClassDataSize, 0, 1,
                                             sizeof(ObjectHeader), 0, nullptr, o.data());
    PersistentObject* thing = NewThing();
    ObjectHandle other = NewObject(otherClass);
    ObjectHandle first = NewObject(viewClass);
    ObjectHandle second = NewObject(viewClass);
    // The object that is not a view is added first. Index 0 must still give the first view, which
    // shows that other dependents are skipped and not counted.
    for (ObjectHandle d : {other, first, second}) Send<DependentMethod>(thing, kSelAddDependent, d);
    // The answer comes with a reference, which is dropped at once. The pointer stays usable for
    // comparing because the test holds its own references to the views. Past the last view the
    // answer is null, and that null goes to Release too.
    auto nth = [&](int32_t n) {
        auto* v = reinterpret_cast<ObjectHandle>(Send<NthViewMethod>(thing, kSelGetNthView, n));
        Release(v);
        return v;
    };
    EXPECT_EQ(nth(0), first);
    EXPECT_EQ(nth(1), second);
    EXPECT_EQ(nth(2), nullptr);
    auto* any = reinterpret_cast<ObjectHandle>(Send<AViewMethod>(thing, kSelGetAView, uint8_t(0)));
    EXPECT_EQ(any, first);
    Release(any);
    // Each dependent is removed before its reference is given up, so the thing's list does not
    // point at released objects.
    for (ObjectHandle d : {other, first, second}) {
        Send<DependentMethod>(thing, kSelRemoveDependent, d);
        Release(d);
    }

    // A level of kind 3 names nothing.
    const ObjectDescriptorLevel level{nullptr, 0, 3, 1};
    EXPECT_EQ(Send<GetSubObjectMethod>(thing, kSelGetSubObject, &level), 0);

    // A held rectangle change does not keep the address of the rectangle.
    std::vector<MethodBinding> b = {Bind<&Batch_Update>(kSelUpdate)};
    ClassRecord* watcherClass = _GTN_NEWCLASS2(ClassIdOf("TBAT"), _CTN_OBJECT, kObjectClassDataSize, 0, 1,
                                               sizeof(ObjectHeader), 0, nullptr, b.data());
    ObjectHandle watcher = NewObject(watcherClass);
    Send<DependentMethod>(thing, kSelAddDependent, watcher);
    ASSERT_EQ(Set(thing, "rect", "1,2,3,4"), 0);
    EXPECT_NE(g_lastRectValue, 0);
    // A direct change sends a nonzero value along. Between open and close the change is held back,
    // and the update that arrives after closing carries 0, so a dependent cannot rely on the value
    // to find the rectangle.
    Send<OperationMethod>(thing, kSelOpenChanges);
    ASSERT_EQ(Set(thing, "rect", "5,6,7,8"), 0);
    Send<OperationMethod>(thing, kSelCloseChanges);
    EXPECT_EQ(g_lastRectValue, 0);
    Send<DependentMethod>(thing, kSelRemoveDependent, watcher);
    Release(watcher);
    Release(thing);
}

std::vector<std::string> g_calls;
// Stands in for the real save and logs the part mask. Answering 1 reports success without any file
// behind the object.
intptr_t Saver_SaveObject(ObjectHandle, uint16_t parts) {
    g_calls.push_back("save " + std::to_string(parts));
    return 1;
}
intptr_t Saver_ReleaseRecords(ObjectHandle, uint8_t all) {
    g_calls.push_back("release " + std::to_string(all));
    return 0;
}
// Answers a null handle, which makes the duplicate request at the end of the test fail.
intptr_t Saver_SaveToHandle(ObjectHandle) { return 0; }

// Setting a lock saves the part that holds the flag, clearing one releases records, and a set that
// changes nothing does neither.
TEST_F(PersistentTest, LockFlagsSaveTheirPartsAndUnlockingDropsRecords) {
    ClassRecord* saver = NewClass(ClassIdOf("TSAV"), PersistentObjectClass, sizeof(PersistentObject),
                                  {Bind<&Saver_SaveObject>(kSelSaveObject),
                                   Bind<&Saver_ReleaseRecords>(kSelReleaseRecords),
                                   Bind<&Saver_SaveToHandle>(kSelSaveObjectToHandle)});
    PersistentObject* o = NewThing(saver);
    g_calls.clear();
    ASSERT_EQ(Set(o, "cantmodifydata", "true"), 0);
    ASSERT_EQ(Set(o, "cantmodifydata", "true"), 0);   // no change: nothing saved
    ASSERT_EQ(Set(o, "cantmodifyinfo", "true"), 0);
    ASSERT_EQ(Set(o, "cantmodifydata", "false"), 0);
    ASSERT_EQ(Set(o, "cantmodifydata", "false"), 0);  // already clear: records stay
    ASSERT_EQ(Set(o, "cantmodifyinfo", "false"), 0);
    ASSERT_EQ(Set(o, "cantmodify", "true"), 0);
    // Seven sets leave five entries. The first data lock saves 8 and its repeat nothing; the info
    // lock saves 16; clearing the data lock releases and its repeat does nothing; clearing the
    // info lock releases. Finally cantmodify sets both flags with a single save of 8 + 16 = 24.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"save 8", "save 16", "release 0", "release 0", "save 24"}));
    EXPECT_EQ(Get(o, "cantmodifydata"), "true");
    EXPECT_EQ(Get(o, "cantmodifyinfo"), "true");
    // An object that cannot be written into a handle is not duplicated.
    EXPECT_EQ(Send<DuplicateMethod>(o, kSelDuplicate, int32_t(1)), 0);
    Release(o);
}

// ---- Messages -----------------------------------------------------------------------

TEST_F(PersistentTest, NewAndDeleteMessages) {
    PersistentObject* o = NewThing();
    // The general message goes out first, then one built from "new" and the class name "card".
    // Both end in a return character.
    Send<NotifyEventMethod>(o, kSelNotifyEvent, kSelCreateSubObject);
    EXPECT_EQ(g_messages, (std::vector<std::string>{"newobject\r", "newcard\r"}));
    g_messages.clear();
    // Once the general message is handled, the class-specific one must not be sent.
    g_handled = true;
    Send<NotifyEventMethod>(o, kSelNotifyEvent, kSelCreateSubObject);
    EXPECT_EQ(g_messages, (std::vector<std::string>{"newobject\r"}));
    g_messages.clear();
    g_handled = false;
    EXPECT_EQ(Send<intptr_t()>(o, kSelDelete), 1);
    EXPECT_EQ(g_messages, (std::vector<std::string>{"deleteobject\r", "deletecard\r"}));
    g_messages.clear();
    // The class does have its message flags set, but a name change is not an event that sends a
    // message.
    Send<NotifyEventMethod>(o, kSelNotifyEvent, kSelSetName);
    EXPECT_TRUE(g_messages.empty());
    Release(o);
    // A class without the message flags sends nothing.
    PersistentObject* quiet = NewThing(g_noScript);
    Send<NotifyEventMethod>(quiet, kSelNotifyEvent, kSelCreateSubObject);
    EXPECT_TRUE(g_messages.empty());
    Release(quiet);
}

// ---- Class properties ------------------------------------------------------------------

TEST_F(PersistentTest, ClassProperties) {
    const std::string all = GetClass(g_thing, "properties");
    EXPECT_NE(all.find("cantdelete"), std::string::npos);
    // The return characters on both sides make this a search for the whole word, so a longer word
    // containing it would not match.
    EXPECT_NE(all.find("\rhilite\r"), std::string::npos);
    EXPECT_EQ(all.find("highlight"), std::string::npos);
    EXPECT_EQ(all.substr(0, 10), "backcolor\r");
    const std::string quiet = GetClass(g_noScript, "properties");
    // kNoHiliteProperties takes the hilite words out of this class's list and leaves the others,
    // as the next check shows.
    EXPECT_EQ(quiet.find("hilite"), std::string::npos);
    EXPECT_NE(quiet.find("userpropertiesinuse"), std::string::npos);
    RegisterUserProperty(Counted("alpha"), g_thing->classId, 1);
    const std::string withUsers = GetClass(g_thing, "properties", "all");
    // User properties are appended after the standard list and not sorted into it: alpha would
    // otherwise stand before backcolor.
    EXPECT_EQ(withUsers, all + "\ralpha");
    EXPECT_EQ(GetClass(g_thing, "userproperties"), "alpha");
    EXPECT_EQ(GetClass(g_thing, "properties", "short"), "error 68");
    EXPECT_EQ(GetClass(g_noScript, "id"), "TNS_");
    EXPECT_EQ(GetClass(g_thing, "id"), "TTHG");
    // A class id of letters and underscores reads back as its four characters. With a digit in it,
    // the id is given as a number instead.
    ClassRecord* digits = NewClass(ClassIdOf("TT1G"), PersistentObjectClass, sizeof(PersistentObject), {});
    EXPECT_EQ(GetClass(digits, "id"), std::to_string(ClassIdOf("TT1G")));
    EXPECT_EQ(GetClass(g_noScript, "script"), "error 61");
    EXPECT_EQ(GetClass(g_thing, "width"), "0");
    // The second argument picks the setter (true) or the getter (false), and 0 means there is no
    // selector. So deleteable has a getter alone, and label gives 0 although Get can read it,
    // because it is not served through this lookup.
    EXPECT_EQ(StandardPropertySelector(Id("cantdelete"), true), kSelSetCantDeleteFlag);
    EXPECT_EQ(StandardPropertySelector(Id("deleteable"), false), kSelGetCantDelete);
    EXPECT_EQ(StandardPropertySelector(Id("deleteable"), true), 0u);
    EXPECT_EQ(StandardPropertySelector(Id("label"), false), 0u);
    // Flag 1 asks for the ids this class adds itself, flag 0 below for the full list. An empty
    // result is still a handle of size 0, which the caller has to free.
    Handle own = reinterpret_cast<Handle>(SendClass<ClassPropertyIdsMethod>(g_thing, kSelGetClassPropertyIds, uint8_t(1)));
    EXPECT_EQ(GetHandleSize(own), 0u);   // the test class adds none
    FreeHandle(own);
    Handle ids = reinterpret_cast<Handle>(SendClass<ClassPropertyIdsMethod>(g_thing, kSelGetClassPropertyIds, uint8_t(0)));
    Handle text = PropertyIdsToText(ids, ',');
    ASSERT_NE(text, nullptr);
    // The length comes from the handle size, so the text does not need a terminating zero.
    const std::string listed(static_cast<const char*>(HandleData(text)), GetHandleSize(text));
    // "backcolor," has 10 characters and "botright," has 9, which makes the 19 compared here. The
    // list is sorted, and the next check makes sure that no separator follows the last word.
    EXPECT_EQ(listed.substr(0, 19), "backcolor,botright,");
    EXPECT_NE(listed.back(), ',');
    FreeHandle(text);
    FreeHandle(ids);
    const int32_t setId = int32_t(SendClass<ClassPropertyMethod>(
        g_thing, kSelSetClassProperty, PropertyRequest(FindClassPropertyWord(Counted("id"))),
        static_cast<ChunkList*>(nullptr)));
    EXPECT_EQ(setId, kErrNotChangeable);
}

// ---- User properties in a stack file ---------------------------------------------------

TEST_F(PersistentTest, UserPropertiesSurviveAReopen) {
    Counted path(Path("USER.STK"));
    ObjectHandle stack = _GTN_CREATESTACKFILE(kBuiltinFormatTypeId, g_stack, path);
    ASSERT_NE(stack, nullptr);
    Counted empty("");
    ObjectHandle background = _GTN_CREATEBKGND(stack, empty, -1);
    ASSERT_NE(background, nullptr);
    ObjectHandle card = _GTN_CREATECARD(stack, empty, -1, background);
    // The test needs the background only to create the card. Releasing it before the check means a
    // failed card creation does not leak it.
    Release(background);
    ASSERT_NE(card, nullptr);
    const int16_t color = RegisterUserProperty(Counted("favcolor"), kClassIdCard, 1);
    ASSERT_GE(color, 0);
    // Registered but never stored: empty; setting enters the name first.
    EXPECT_EQ(Get(card, "favcolor"), "");
    EXPECT_EQ(Set(card, "favcolor", "\"teal\""), 0);
    EXPECT_EQ(Get(card, "favcolor"), "teal");
    // The value is evaluated as script, so the sum is stored as its result, 7, and replaces the
    // earlier text.
    EXPECT_EQ(Set(card, "favcolor", "3 + 4"), 0);
    EXPECT_EQ(Get(card, "favcolor"), "7");
    EXPECT_EQ(Get(card, "userpropertiesinuse"), "favcolor");
    // An unregistered name answers -1, unlike the registered but unset property above, which read
    // as empty.
    EXPECT_EQ(Send<UserPropertyByNameMethod>(card, kSelGetUserPropertyByName, Counted("nothing")), -1);
    // The stack chooses the card's id, so only the fixed start of the name is checked. The full
    // name is kept to prove after the reopen that the id is the same.
    const std::string longName = Get(card, "name");
    EXPECT_EQ(longName.substr(0, 8), "card id ");
    EXPECT_TRUE(_GTN_SAVESTACK(stack, 0, 0));
    Release(card);
    // The cached cards are dropped while the stack is still held; after the reopen the card then
    // has to be loaded again.
    _GTN_CACHEREMOVESTACKCARDS(stack);
    Release(stack);

    ObjectHandle reopened = _GTN_OPENSTACKFILE(BuiltinStackFormat(), g_stack, kOpenReadWrite, path);
    ASSERT_NE(reopened, nullptr);
    ObjectHandle again = _GTN_GETCARDBYNUMBER(reopened, 0, nullptr);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(Get(again, "favcolor"), "7");
    EXPECT_EQ(Get(again, "name"), longName);
    Release(again);
    _GTN_CACHEREMOVESTACKCARDS(reopened);
    Release(reopened);
}

TEST_F(PersistentTest, ResourcesAndTheirItemsInAStackFile) {
    ClassRecord* itemClass = _GTN_NEWCLASS2(ClassIdOf("TITM"), ResourceItemClass, kPersistentClassDataSize, 0, 0,
                                            sizeof(PersistentObject), 0, nullptr, nullptr);
    SetPersistentClassNames(itemClass, Static("\x08" "menuitem"), nullptr, nullptr, nullptr);
    PersistentClassDataOf(itemClass)->parts.classFlags = kSendsNewMessage | kSendsDeleteMessage | kMayNotHaveScript;
    // Uses the larger resource class data because itemClass is stored there, a few lines below.
    // The plain persistent size would not provide for that field.
    ClassRecord* resourceClass = _GTN_NEWCLASS2(ClassIdOf("TRSC"), ResourceContainerClass, kResourceClassDataSize,
                                                0, 0, sizeof(PersistentObject), 0, nullptr, nullptr);
    SetPersistentClassNames(resourceClass, Static("\x04" "menu"), nullptr, nullptr, nullptr);
    // The container class sends the new messages but has no delete flag; the item class above has
    // both.
    PersistentClassDataOf(resourceClass)->parts.classFlags = kSendsNewMessage;
    ResourceClassDataOf(resourceClass)->itemClass = itemClass;

    Counted path(Path("RES.STK"));
    ObjectHandle stack = _GTN_CREATESTACKFILE(kBuiltinFormatTypeId, g_stack, path);
    ASSERT_NE(stack, nullptr);
    // The temporary Counted lives until the end of the full expression, so its bytes stay valid
    // during the send. Keeping the pointer for later use would leave it dangling.
    auto* menu = reinterpret_cast<ObjectHandle>(Send<CreateSubObjectMethod>(
        stack, kSelCreateSubObject, resourceClass, intptr_t(0), Counted("Edit").bytes, int32_t(-1)));
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(g_messages, (std::vector<std::string>{"newobject\r", "newmenu\r"}));
    g_messages.clear();
    EXPECT_EQ(Send<SubObjectCountMethod>(stack, kSelGetSubObjectCount, resourceClass), 1);
    unsigned char name[256];
    Send<GetTextMethod>(menu, kSelGetName, name);
    EXPECT_EQ(Text(name), "Edit");
    auto* cut = reinterpret_cast<ObjectHandle>(Send<CreateSubObjectMethod>(
        menu, kSelCreateSubObject, itemClass, intptr_t(0), Counted("Cut").bytes, int32_t(-1)));
    ASSERT_NE(cut, nullptr);
    auto* paste = reinterpret_cast<ObjectHandle>(Send<CreateSubObjectMethod>(
        menu, kSelCreateSubObject, itemClass, intptr_t(0), Counted("Paste").bytes, int32_t(-1)));
    ASSERT_NE(paste, nullptr);
    // The log was cleared after the menu, so two new items with two messages each make 4. Index 1
    // is the class-specific message for the first item.
    EXPECT_EQ(g_messages.size(), 4u);
    EXPECT_EQ(g_messages[1], "newmenuitem\r");
    EXPECT_EQ(Send<SubObjectCountMethod>(menu, kSelGetSubObjectCount, itemClass), 2);
    // Paste was created second and has number 1, so items are counted from 0.
    EXPECT_EQ(Send<GetNumberMethod>(paste, kSelGetNumber, uint8_t(1)), 1);
    // An item whose class may not have scripts never asks the database.
    EXPECT_EQ(Send<FlagGetterMethod>(cut, kSelGetScriptObject, uint8_t(1)), 0);
    const uint32_t cutId = AsPersistent(cut)->objectId;
    // An id of 0 is refused with answer 0, and the item must keep the id it had.
    EXPECT_EQ(Send<SetIdMethod>(cut, kSelSetID, uint32_t(0)), 0);
    EXPECT_EQ(AsPersistent(cut)->objectId, cutId);
    // The new name and the label are both set before the save, because the reopened file is
    // searched by this name and then asked for the label.
    Send<SetTextMethod>(paste, kSelSetName, Counted("Paste Special").bytes);
    ASSERT_EQ(Set(paste, "label", "\"Special\""), 0);
    uint32_t count = 0;
    uint8_t owns = 0;
    Handle list = reinterpret_cast<Handle>(Send<SubObjectListMethod>(menu, kSelGetSubObjectList, itemClass,
                                                                     intptr_t(0), &count, uint16_t(0), &owns));
    EXPECT_EQ(count, 2u);
    // The owns flag tells whether the caller must release the list; when it is 0 the list is not
    // the test's to release.
    if (list != nullptr && owns != 0) _GTN_RELEASEOBJECTLIST(list, GetHandleSize(list) / 4);
    g_messages.clear();
    Retain(cut);   // Delete takes over one reference
    EXPECT_EQ(Send<intptr_t()>(cut, kSelDelete), 1);
    EXPECT_EQ(g_messages, (std::vector<std::string>{"deleteobject\r", "deletemenuitem\r"}));
    EXPECT_EQ(Send<SubObjectCountMethod>(menu, kSelGetSubObjectCount, itemClass), 1);
    // After the deletion this gives up the test's own reference to the item; the extra one taken
    // above went to Delete.
    Release(cut);
    Release(paste);
    Release(menu);
    EXPECT_TRUE(_GTN_SAVESTACK(stack, 0, 0));
    _GTN_CACHEREMOVESTACKCARDS(stack);
    Release(stack);

    ObjectHandle reopened = _GTN_OPENSTACKFILE(BuiltinStackFormat(), g_stack, kOpenReadWrite, path);
    ASSERT_NE(reopened, nullptr);
    auto* again = reinterpret_cast<ObjectHandle>(
        Send<SubObjectByNameMethod>(reopened, kSelGetSubObjectByName, resourceClass, intptr_t(0), Counted("Edit").bytes));
    ASSERT_NE(again, nullptr);
    // The item is looked up through the reopened menu and by its new name, which shows that the
    // menu's contents and the renaming were both saved.
    auto* item = reinterpret_cast<ObjectHandle>(Send<SubObjectByNameMethod>(
        again, kSelGetSubObjectByName, itemClass, intptr_t(0), Counted("Paste Special").bytes));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(Get(item, "label"), "Special");
    Release(item);
    Release(again);
    _GTN_CACHEREMOVESTACKCARDS(reopened);
    Release(reopened);
}

}  // namespace

namespace {

// ---- Roots ------------------------------------------------------------------------

std::string PathOf(ObjectHandle root, bool folder) {
    unsigned char buffer[256];
    Send<GetPathMethod>(root, kSelGetPath, buffer, uint8_t(folder));
    return Text(buffer);
}
std::string Long(ObjectHandle o, uint8_t longFlag) {
    // Zeroed first, so the text reads as empty if the method writes nothing. The size covers the
    // length byte and up to 255 characters.
    unsigned char buffer[256] = {0};
    Send<GetLongNameMethod>(o, kSelGetLongName, longFlag, int16_t(0), buffer);
    return Text(buffer);
}

TEST_F(PersistentTest, RootPathsAndNames) {
    // Root classes need the root class data and the root object fields, not the plain persistent
    // sizes used elsewhere in these tests.
    ClassRecord* rootClass = _GTN_NEWCLASS2(ClassIdOf("TRT_"), RootObjectClass, kRootClassDataSize, 0, 0,
                                            sizeof(RootObjectFields), 0, nullptr, nullptr);
    SetPersistentClassNames(rootClass, Static("\x05" "stack"), nullptr, nullptr, nullptr);
    auto* root = reinterpret_cast<ObjectHandle>(
        SendClass<CreateRootMethod>(rootClass, kSelCreateRoot, Counted("C:\\STACKS\\HOME.STA").bytes));
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(PathOf(root, false), "C:\\STACKS\\HOME.STA");
    EXPECT_EQ(PathOf(root, true), "C:\\STACKS\\");
    unsigned char name[256];
    Send<GetTextMethod>(root, kSelGetName, name);
    EXPECT_EQ(Text(name), "HOME.STA");
    // Flag 0 puts the file name in the quotes, flag 2 the full path; the class name "stack" comes
    // first in both.
    EXPECT_EQ(Long(root, 0), "stack \"HOME.STA\"");
    EXPECT_EQ(Long(root, 2), "stack \"C:\\STACKS\\HOME.STA\"");
    EXPECT_EQ(Get(root, "name"), "stack \"HOME.STA\"");
    EXPECT_EQ(Get(root, "name", "short"), "HOME.STA");
    // Setting the path it already has answers 0, and a real change answers 1.
    EXPECT_EQ(Send<SetPathMethod>(root, kSelSetPath, Counted("C:\\STACKS\\HOME.STA").bytes), 0);
    EXPECT_EQ(Send<SetPathMethod>(root, kSelSetPath, Counted("C:\\STACKS\\OTHER.STA").bytes), 1);
    EXPECT_EQ(PathOf(root, false), "C:\\STACKS\\OTHER.STA");
    // Setting the name takes just the last part of the given path and keeps the root's folder:
    // D:\OTHER is dropped and C:\STACKS stays.
    Send<SetTextMethod>(root, kSelSetName, Counted("D:\\OTHER\\WORK.STA").bytes);
    EXPECT_EQ(PathOf(root, false), "C:\\STACKS\\WORK.STA");
    // This root was made from a path alone; its open mode is 0 and saving it answers 0. The stack
    // file in the next test reports kOpenReadWrite.
    EXPECT_EQ(Send<intptr_t()>(root, kSelGetOpenMode), 0);
    EXPECT_EQ(Send<intptr_t()>(root, kSelSaveObject), 0);
    // Closing the root leaves the open-root list; freeing it then is safe.
    EXPECT_EQ(_GTN_COUNTOPENROOTS(rootClass), 1u);
    EXPECT_EQ(Send<intptr_t()>(root, kSelCloseRoot), 1);
    EXPECT_EQ(_GTN_COUNTOPENROOTS(rootClass), 0u);
    // Closing a second time answers 0, so callers can tell a real close from a repeated one.
    EXPECT_EQ(Send<intptr_t()>(root, kSelCloseRoot), 0);
    Release(root);
    // A class starts with no default format, read as 0, until one is set.
    EXPECT_EQ(SendClass<intptr_t()>(rootClass, kSelGetDefaultFormat), 0);
    SendClass<SetDefaultFormatMethod>(rootClass, kSelSetDefaultFormat, kBuiltinFormatTypeId);
    EXPECT_EQ(uint32_t(SendClass<intptr_t()>(rootClass, kSelGetDefaultFormat)), kBuiltinFormatTypeId);
}

TEST_F(PersistentTest, AStackFileIsARootWithItsPath) {
    const std::string file = Path("NAMED.STK");
    Counted path(file);
    ObjectHandle stack = _GTN_CREATESTACKFILE(kBuiltinFormatTypeId, g_stack, path);
    ASSERT_NE(stack, nullptr);
    unsigned char name[256];
    Send<GetTextMethod>(stack, kSelGetName, name);
    EXPECT_EQ(Text(name), "NAMED.STK");
    EXPECT_EQ(Get(stack, "name"), "stack \"NAMED.STK\"");
    // The expected text is built from the stack's own path, not from the string used to create it,
    // so the check holds even if the stack keeps the path in another form.
    EXPECT_EQ(Get(stack, "name", "long"), "stack \"" + PathOf(stack, false) + "\"");
    EXPECT_EQ(Send<intptr_t()>(stack, kSelGetOpenMode), kOpenReadWrite);
    _GTN_CACHEREMOVESTACKCARDS(stack);
    Release(stack);
}

}  // namespace

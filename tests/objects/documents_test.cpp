// Stacks, cards and backgrounds over real stack files: the open and close
// messages of going between cards, backgrounds and stacks, long names, the
// search path of bare stack names, the stack library switch, creating over
// files that are not stacks, the script properties of the three, saved stack
// copies and cards and backgrounds carried to another stack in transfer handles.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "objects/background_info.h"
#include "objects/background_object.h"
#include "stackdb/codec/block_codec.h"
#include "objects/card_object.h"
#include "shell/class_table.h"
#include "objects/document_services.h"
#include "objects/object_messages.h"
#include "objects/property_access.h"
#include "objects/stack_info.h"
#include "objects/stack_object.h"
#include "platform/sys/config_folder.h"
#include "platform/sys/profile.h"
#include "platform/util/errors.h"
#include "platform/util/handles.h"
#include "script/engine_imports.h"
#include "script/registries.h"
#include "script/scanner.h"
#include "script/script_errors.h"
#include "script/script_value.h"
#include "stackdb/keva.h"
#include "stackdb/keva_constants.h"
#include "stackdb/keva_imports.h"
#include "../stackdb/dialog_double.h"
#include "support/counted.h"
#include "support/property_probe.h"
#include "support/message_recorder.h"
#include "support/real_stack_fixture.h"
#include "support/value_text.h"

namespace {

using test_support::Counted;
using test_support::Text;


// ---- Doubles: the message path, lockmessages, the global variable, the library loader

std::vector<std::string>& g_messages = test_support::g_recordedMessages;

// Answer of the LockMessages double. A test sets it to hold back messages, and SetUp clears it for
// the next test.
bool g_locked = false;
bool LockMessages() { return g_locked; }

// Stands in for the script variable that holds the search folders, one to a line. The doubles
// below reach it by name, and a name other than its own is treated as a variable without lines.
struct GlobalVariable {
    std::string name;
    std::vector<std::string> lines;
    std::vector<int32_t> asked;   // line numbers read, in order
};
// The services are plain function pointers and cannot carry the fixture, so this points to its
// variable_ while a test runs. It has to be set whenever the services are installed, since the
// doubles use it unchecked.
GlobalVariable* g_variable = nullptr;
int32_t CountLines(const unsigned char* name) {
    return Text(name) == g_variable->name ? int32_t(g_variable->lines.size()) : 0;
}
// Line numbers start at 1. A line is noted in asked once it has been found, so the list shows the
// order and the extent of a search. The text goes out behind a single length byte, so a line must
// not exceed 255 characters.
bool GetLine(const unsigned char* name, int32_t line, unsigned char* counted) {
    if (Text(name) != g_variable->name || line < 1 || line > int32_t(g_variable->lines.size())) return false;
    g_variable->asked.push_back(line);
    const std::string& text = g_variable->lines[size_t(line - 1)];
    counted[0] = uint8_t(text.size());
    std::memcpy(counted + 1, text.data(), text.size());
    return true;
}
// Appends at the end, which is why a higher line number means a newer folder. Lines are compared
// as exact text.
void AddLineOnce(const unsigned char* name, const unsigned char* text) {
    if (Text(name) != g_variable->name) return;
    for (const std::string& line : g_variable->lines)
        if (line == Text(text)) return;
    g_variable->lines.push_back(Text(text));
}

std::vector<std::string> g_loaded;
// Loads nothing. It notes the path and hands out a small handle, so that the stack has a nonzero
// library to report and to give back to FreeLibraryDouble.
Handle LoadLibraryDouble(const unsigned char* path) {
    g_loaded.push_back(Text(path));
    return AllocHandle(16);
}
void FreeLibraryDouble(Handle record) { FreeHandle(record); }

// The entries are matched to the fields of DocumentServices by position. A field added or moved
// there needs the same change here.
const DocumentServices kServices = {
    &LockMessages, &CountLines, &GetLine, &AddLineOnce, &LoadLibraryDouble, &FreeLibraryDouble,
    nullptr,       nullptr,     nullptr,  nullptr,      nullptr,            nullptr,
    nullptr,       nullptr,     nullptr,
};

// Base of the tests over real stack files in a temporary folder. SetUp puts the doubles in place
// of the services and the message sender and makes the folder "here" current; a test then creates
// or opens stacks, drives them with selectors and compares the recorded messages, paths or
// property texts.
class DocumentsTest : public real_stack::RealStackTest {
protected:
    void SetUp() override {
        RealStackTest::SetUp();
        // A failed assertion in the base SetUp leaves that function alone, so it has to be checked
        // here before the rest relies on it.
        if (HasFatalFailure()) return;
        ASSERT_NE(BackgroundClass, nullptr);
        g_messages.clear();
        g_locked = false;
        g_loaded.clear();
        variable_ = GlobalVariable{"stacks", {}, {}};
        g_variable = &variable_;
        SetObjectMessageSender(&test_support::RecordSystemMessage);
        SetDocumentServices(&kServices);
        SetCurrentStackFolder(Counted(Folder("here")));
    }
    // The stacks are closed first, while the services and the message sender can still be called.
    // The variable pointer is cleared after the services that use it have been taken away.
    void TearDown() override {
        CloseAll();
        SetCurrentStackFolder(nullptr);
        SetDocumentServices(nullptr);
        SetObjectMessageSender(nullptr);
        g_variable = nullptr;
        RealStackTest::TearDown();
    }

    // Creates the folder on demand, so that a test can name it in the path variable before a stack
    // lies in it.
    std::string Folder(const std::string& sub) {
        std::filesystem::create_directories(folder_ / sub);
        return (folder_ / sub).string();
    }
    // Creates the folder but not the file, so the answer can be used for a new stack as well as
    // for one that exists.
    std::string Path(const std::string& sub, const std::string& name) {
        std::filesystem::create_directories(folder_ / sub);
        return (folder_ / sub / name).string();
    }

    // A new stack file with one background and one card, not saved; answers the stack.
    Stack* NewStack(const std::string& path) { return NewStackAt(path, false); }
    Stack* OpenStack(const std::string& path, int16_t mode = kOpenReadWrite) { return OpenStackAt(path, mode); }
    Background* NewBackground(Stack* stack) {
        return Hold<Background>(Send<CreateSubObjectMethod>(stack, kSelCreateSubObject, BackgroundClass, intptr_t(0),
                                                            static_cast<const unsigned char*>(nullptr), -1));
    }
    Card* NewCard(Stack* stack, Background* background) {
        return Hold<Card>(Send<CreateSubObjectMethod>(stack, kSelCreateSubObject, CardClass,
                                                      reinterpret_cast<intptr_t>(background),
                                                      static_cast<const unsigned char*>(nullptr), -1));
    }
    Card* CardNumber(Stack* stack, int32_t number) {
        return Hold<Card>(Send<SubObjectByNumberMethod>(stack, kSelGetSubObjectByNumber, CardClass, intptr_t(0), number));
    }
    // A card window going from one card to the next.
    static void Go(Card* from, Card* to) {
        // Forgets earlier messages, so a test sees those of this step alone. The old card closes
        // before the new one opens, and both are told of the other card: that is how they can
        // leave out the background and stack levels that the two share. A null from stands for a
        // window that has just been opened.
        g_messages.clear();
        if (from != nullptr) Send<CardCloseMethod>(from, kSelClose, to);
        Send<CardOpenMethod>(to, kSelOpen, from);
    }

    static int32_t Set(ObjectHandle o, const std::string& property, const std::string& value) {
        return test_support::SetProperty(o, property, value);
    }
    static std::string Get(ObjectHandle o, const std::string& property, const std::string& modifier = "") {
        return test_support::GetProperty(o, property, modifier);
    }

    GlobalVariable variable_;
};

using Messages = std::vector<std::string>;

// ---- Opening and closing --------------------------------------------------------

TEST_F(DocumentsTest, GoingBetweenCardsBackgroundsAndStacksSendsOnlyTheLevelsThatChange) {
    Stack* a = NewStack(Path("here", "A.STA"));
    Stack* b = NewStack(Path("here", "B.STA"));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    Card* first = CardNumber(a, 0);
    // The second card shares the background of the first, the third has another background in the
    // same stack, and the last lies in another stack. The steps below therefore change one, two
    // and three levels in turn.
    Card* second = NewCard(a, static_cast<Background*>(first->background));
    Background* other = NewBackground(a);
    Card* third = NewCard(a, other);
    Card* elsewhere = CardNumber(b, 0);
    ASSERT_TRUE(first && second && other && third && elsewhere);

    Go(nullptr, first);
    EXPECT_EQ(g_messages, (Messages{"openstack", "openbackground", "opencard"}));
    Go(first, second);
    EXPECT_EQ(g_messages, (Messages{"closecard", "opencard"}));
    Go(second, third);
    EXPECT_EQ(g_messages, (Messages{"closecard", "closebackground", "openbackground", "opencard"}));
    Go(third, elsewhere);
    EXPECT_EQ(g_messages, (Messages{"closecard", "closebackground", "closestack", "openstack", "openbackground",
                                    "opencard"}));
    Go(elsewhere, first);
    EXPECT_EQ(g_messages, (Messages{"closecard", "closebackground", "closestack", "openstack", "openbackground",
                                    "opencard"}));
    g_messages.clear();
    // With no next card nothing is shared, so all three levels close, from the card outwards.
    Send<CardCloseMethod>(first, kSelClose, static_cast<Card*>(nullptr));
    EXPECT_EQ(g_messages, (Messages{"closecard", "closebackground", "closestack"}));
    // The counts have to come back to zero after all the steps, which shows that openings and
    // closings were balanced even where no message was sent.
    EXPECT_EQ(first->openCount, 0);
    EXPECT_EQ(a->openCount, 0);
    EXPECT_EQ(a->opened, 0);
}

TEST_F(DocumentsTest, NoMessagesWhileMessagesAreLockedButTheCountsStillMove) {
    Stack* a = NewStack(Path("here", "A.STA"));
    ASSERT_NE(a, nullptr);
    Card* first = CardNumber(a, 0);
    Background* other = NewBackground(a);
    Card* next = NewCard(a, other);
    // Both the opening and the step to the next card happen under the lock.
    g_locked = true;
    Go(nullptr, first);
    Go(first, next);
    EXPECT_TRUE(g_messages.empty());
    // The card counts as opened although no opencard was sent. Without that, the closing below,
    // after the lock is gone, would have nothing to report.
    EXPECT_EQ(next->opened, 1);
    EXPECT_EQ(a->openCount, 1);
    g_locked = false;
    g_messages.clear();
    Send<CardCloseMethod>(next, kSelClose, static_cast<Card*>(nullptr));
    EXPECT_EQ(g_messages, (Messages{"closecard", "closebackground", "closestack"}));
}

TEST_F(DocumentsTest, TwoWindowsOnOneStackShareItsOpening) {
    Stack* a = NewStack(Path("here", "A.STA"));
    ASSERT_NE(a, nullptr);
    Card* first = CardNumber(a, 0);
    Card* second = NewCard(a, static_cast<Background*>(first->background));
    Go(nullptr, first);
    // No card is being left, yet the stack and the background are open through the first window,
    // so one message is enough.
    Go(nullptr, second);   // a second window
    EXPECT_EQ(g_messages, (Messages{"opencard"}));
    g_messages.clear();
    Send<CardCloseMethod>(first, kSelClose, static_cast<Card*>(nullptr));
    // The second window still holds the background and the stack. They close with the last card,
    // as the next step shows.
    EXPECT_EQ(g_messages, (Messages{"closecard"}));
    g_messages.clear();
    Send<CardCloseMethod>(second, kSelClose, static_cast<Card*>(nullptr));
    EXPECT_EQ(g_messages, (Messages{"closecard", "closebackground", "closestack"}));
}

// ---- Long names -------------------------------------------------------------------

TEST_F(DocumentsTest, LongNames) {
    Stack* stack = NewStack(Path("here", "HOME.STA"));
    ASSERT_NE(stack, nullptr);
    Card* card = CardNumber(stack, 0);
    Background* background = static_cast<Background*>(card->background);
    const std::string id = std::to_string(card->base.objectId);
    unsigned char text[256] = {};
    // With both flags 0 the stack is named by its file name without the folder.
    Send<GetLongNameMethod>(stack, kSelGetLongName, uint8_t(0), int16_t(0), text);
    EXPECT_EQ(Text(text), "stack \"HOME.STA\"");
    EXPECT_EQ(Get(card, "id"), "card id " + id);
    EXPECT_EQ(Get(card, "id", "short"), id);
    unsigned char path[256] = {};
    Send<GetPathMethod>(stack, kSelGetPath, path, uint8_t(0));
    // Long flag 1 goes through the background, which names its stack by path.
    Send<GetLongNameMethod>(card, kSelGetLongName, uint8_t(1), int16_t(1), text);
    EXPECT_EQ(Text(text), "card id " + id + " of background id " + std::to_string(background->base.objectId) +
                              " of stack \"" + Text(path) + "\"");
    // Flag 2 leaves the background out and names the stack directly, which is the form the long id
    // property gives below.
    Send<GetLongNameMethod>(card, kSelGetLongName, uint8_t(2), int16_t(1), text);
    EXPECT_EQ(Text(text), "card id " + id + " of stack \"" + Text(path) + "\"");
    EXPECT_EQ(Get(card, "id", "long"), "card id " + id + " of stack \"" + Text(path) + "\"");
    EXPECT_EQ(Get(card, "owner", "short"), "");
}

// ---- The search path ----------------------------------------------------------------

TEST_F(DocumentsTest, ABareNameIsLookedForHereThenInThePathVariableNewestFirstThenAsGiven) {
    // Two stacks with the same name in different folders; the path of the stack that opens tells
    // which folder won.
    NewStack(Path("a", "HOME.STA"));
    NewStack(Path("b", "HOME.STA"));
    CloseAll();
    variable_.lines = {Folder("a"), Folder("b")};
    variable_.asked.clear();

    Stack* found = OpenStack("HOME.STA");
    ASSERT_NE(found, nullptr);
    unsigned char path[256] = {};
    Send<GetPathMethod>(found, kSelGetPath, path, uint8_t(0));
    EXPECT_EQ(Text(path), Path("b", "HOME.STA"));
    EXPECT_EQ(variable_.asked, (std::vector<int32_t>{2}));
    // The open stack answers a second opening of the bare name.
    Stack* again = OpenStack("HOME.STA");
    EXPECT_EQ(again, found);
    CloseAll();

    // Only in the older folder: both lines are read, newest first.
    std::filesystem::remove(Path("b", "HOME.STA"));
    variable_.asked.clear();
    found = OpenStack("HOME.STA");
    ASSERT_NE(found, nullptr);
    Send<GetPathMethod>(found, kSelGetPath, path, uint8_t(0));
    EXPECT_EQ(Text(path), Path("a", "HOME.STA"));
    EXPECT_EQ(variable_.asked, (std::vector<int32_t>{2, 1}));
    CloseAll();

    // The current folder comes first of all.
    NewStack(Path("here", "HOME.STA"));
    CloseAll();
    variable_.asked.clear();
    found = OpenStack("HOME.STA");
    ASSERT_NE(found, nullptr);
    Send<GetPathMethod>(found, kSelGetPath, path, uint8_t(0));
    EXPECT_EQ(Text(path), Path("here", "HOME.STA"));
    // A hit in the current folder ends the search before the variable is read at all.
    EXPECT_TRUE(variable_.asked.empty());
}

TEST_F(DocumentsTest, PathVariableLinesAreFoldersNeverCommands) {
    // The lines hold shell syntax that could create this file if one of them were run. Its absence
    // afterwards shows that they were used as folder names.
    const std::string marker = (folder_ / "ran").string();
    variable_.lines = {"; touch " + marker, "$(touch " + marker + ")", "`touch " + marker + "`"};
    EXPECT_EQ(OpenStack("NOWHERE.STA"), nullptr);
    EXPECT_NE(GetUtilityError(), 0);
    EXPECT_FALSE(std::filesystem::exists(marker));
}

TEST_F(DocumentsTest, AStackOpenedByPathJoinsThePathVariableOnce) {
    NewStack(Path("c", "X.STA"));
    CloseAll();
    // Creating the stack may already have added its folder, so the variable is emptied to test the
    // opening alone.
    variable_.lines.clear();
    ASSERT_NE(OpenStack(Path("c", "X.STA")), nullptr);
    ASSERT_EQ(variable_.lines.size(), 1u);
    const std::string folder = variable_.lines[0];
    // Compares the beginning only, so the stored line may go on after the folder name, for
    // instance with a separator.
    EXPECT_EQ(folder.substr(0, Folder("c").size()), Folder("c"));
    CloseAll();
    // The second opening offers the same folder again, and the line count must stay at 1.
    ASSERT_NE(OpenStack(Path("c", "X.STA")), nullptr);
    EXPECT_EQ(variable_.lines.size(), 1u);
}

TEST_F(DocumentsTest, AFileThatIsNotAStackIsNeverOverwritten) {
    const std::string path = Path("here", "NOTES.TXT");
    {
        // The inner block closes the stream, so the text is on disk before a stack is created at
        // the same path.
        std::ofstream out(path, std::ios::binary);
        out << "my notes, not a stack";
    }
    // Creating must be refused with 0 and leave the bytes alone. Opening the same file then fails
    // with an error of its own that says it is no stack.
    EXPECT_EQ(SendClass<CreateStackRootMethod>(StackClass, kSelCreateStack, 0u, Counted(path).bytes), 0);
    std::ifstream in(path, std::ios::binary);
    std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(content, "my notes, not a stack");
    EXPECT_EQ(OpenStack(path), nullptr);
    EXPECT_EQ(GetUtilityError(), kErrNotRecognizedAsStack);
}

// ---- The stack's own library --------------------------------------------------------

TEST_F(DocumentsTest, TheStackLibraryLoadsOnlyWhenTheSettingsAllowIt) {
    NewStack(Path("here", "LIB.STA"));
    // The stack was made without the setting, and no library was asked for.
    EXPECT_TRUE(g_loaded.empty());
    CloseAll();
    ASSERT_TRUE(win::WritePrivateProfileString(kInitSection, kLoadStackLibrariesKey, "1", kSettingsFileName));
    Stack* stack = OpenStack(Path("here", "LIB.STA"));
    ASSERT_NE(stack, nullptr);
    ASSERT_EQ(g_loaded.size(), 1u);
    // The library is looked for beside the stack, with the same name and the ending DLL.
    EXPECT_EQ(g_loaded[0], Path("here", "LIB.DLL"));
    EXPECT_NE(Send<intptr_t()>(stack, kSelGetDLL), 0);
    // After the library is freed the stack must no longer hand out its handle.
    Send<OperationMethod>(stack, kSelFreeDLL);
    EXPECT_EQ(Send<intptr_t()>(stack, kSelGetDLL), 0);
}

// ---- Properties -----------------------------------------------------------------------

struct PropertyRow {
    const char* object;   // "stack", "background", "card"
    const char* property;
    const char* value;    // script text; null: read only
    int32_t setAnswer;
    const char* expected; // read afterwards
};

TEST_F(DocumentsTest, PropertyTable) {
    Stack* stack = NewStack(Path("here", "PROPS.STA"));
    ASSERT_NE(stack, nullptr);
    Card* card = CardNumber(stack, 0);
    ObjectHandle background = card->background;
    // The rows run in order on the same three objects, so the order matters. The mark number is 1
    // while the card is marked and gives error 205 once the mark is gone; the card's rectangle is
    // 640 by 480 because a row above resized the background; and the refused "pictures" leaves the
    // earlier "none" in place.
    const PropertyRow rows[] = {
        {"stack", "cantabort", "true", 0, "true"},
        {"stack", "cantpeek", "true", 0, "true"},
        {"stack", "cantpeek", "false", 0, "false"},
        {"stack", "locked", nullptr, 0, "false"},
        {"stack", "size", "5", kErrNotChangeable, nullptr},
        {"stack", "freesize", "5", kErrNotChangeable, nullptr},
        {"stack", "path", "x", kErrNotChangeable, nullptr},
        {"stack", "type", "x", kErrNotChangeable, nullptr},
        {"stack", "compressionflags", "\"info,text\"", 0, "info,text"},
        {"stack", "compressionflags", "none", 0, "none"},
        {"stack", "compressionflags", "pictures", kErrPropertyExpected, "none"},
        {"background", "bkgndsize", nullptr, 0, "512,342"},
        {"background", "bkgndsize", "640,480", 0, "640,480"},
        {"background", "dontsearch", "true", 0, "true"},
        {"background", "showpict", nullptr, 0, "false"},
        {"background", "backcolor", "5", 0, "5"},
        {"card", "marked", "true", 0, "true"},
        {"card", "marknumber", nullptr, 0, "1"},
        {"card", "marked", "false", 0, "false"},
        {"card", "marknumber", nullptr, 0, "error 205"},
        {"card", "dontsearch", "true", 0, "true"},
        {"card", "helptexttarget", "\"fld 1\"", 0, "fld 1"},
        {"card", "showpict", nullptr, 0, "false"},
        {"card", "rect", nullptr, 0, "0,0,640,480"},
    };
    for (const PropertyRow& row : rows) {
        ObjectHandle target = std::string(row.object) == "stack" ? static_cast<ObjectHandle>(stack)
                              : std::string(row.object) == "card" ? static_cast<ObjectHandle>(card)
                                                                  : background;
        if (row.value != nullptr) {
            EXPECT_EQ(Set(target, row.property, row.value), row.setAnswer) << row.property;
        }
        if (row.expected != nullptr) {
            EXPECT_EQ(Get(target, row.property), row.expected) << row.property;
        }
    }
    // The type depends on the format of the file, so it is compared with the name of the built-in
    // format instead of a fixed text.
    EXPECT_EQ(Get(stack, "type"), Text(_GTN_FINDSTACKFORMAT(kBuiltinFormatTypeId)->name));
    const std::string size = Get(stack, "size");
    EXPECT_GT(std::stoi(size), 0);
    // The settings reach the file.
    ASSERT_TRUE(_GTN_SAVESTACK(stack, 0, 0));
    CloseAll();
    Stack* again = OpenStack(Path("here", "PROPS.STA"));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(Get(again, "cantabort"), "true");
    Card* reopened = CardNumber(again, 0);
    EXPECT_EQ(Get(reopened, "helptexttarget"), "fld 1");
    EXPECT_EQ(Get(reopened->background, "bkgndsize"), "640,480");
}

TEST_F(DocumentsTest, ALockedStackCannotBeModified) {
    Stack* stack = NewStack(Path("here", "LOCK.STA"));
    ASSERT_NE(stack, nullptr);
    EXPECT_EQ(Send<intptr_t()>(stack, kSelGetCantModifyData), 0);
    EXPECT_EQ(Set(stack, "locked", "true"), 0);
    EXPECT_EQ(Get(stack, "locked"), "true");
    // Locking a stack reports both its data and its info as not changeable, although neither was
    // protected before.
    EXPECT_NE(Send<intptr_t()>(stack, kSelGetCantModifyData), 0);
    EXPECT_NE(Send<intptr_t()>(stack, kSelGetCantModifyInfo), 0);
    EXPECT_EQ(Set(stack, "locked", "false"), 0);
    EXPECT_EQ(Get(stack, "locked"), "false");
}

TEST_F(DocumentsTest, TheAuthorPasswordGuardsTheStackFlags) {
    Stack* stack = NewStack(Path("here", "SAFE.STA"));
    ASSERT_NE(stack, nullptr);
    ASSERT_EQ(Send<intptr_t(uint16_t, const unsigned char*)>(stack, kSelChangePassword, kAuthorPassword,
                                                             Counted("secret").bytes),
              1);
    EXPECT_EQ(Send<intptr_t(uint16_t)>(stack, kSelHasPassword, kAuthorPassword), 1);
    ASSERT_TRUE(_GTN_SAVESTACK(stack, 0, 0));
    // The stack is closed and opened again so that the password set above has to be asked for; the
    // opening itself does not ask for this one.
    CloseAll();
    stack = OpenStack(Path("here", "SAFE.STA"));
    ASSERT_NE(stack, nullptr);
    keva_test::DialogDouble dialogs;
    dialogs.Script({keva_test::Press(kDialogItemCancel)});
    // A cancelled dialog leaves the flag as it was. The three setters are tried in turn, and a
    // cancel does not count as an answer for the next one.
    EXPECT_EQ(Send<FlagSetMethod>(stack, kSelSetCantModifyFlag, uint8_t(1)), 0);
    EXPECT_EQ(Send<intptr_t()>(stack, kSelGetCantModify), 0);
    dialogs.Script({keva_test::Press(kDialogItemCancel)});
    EXPECT_EQ(Send<FlagSetMethod>(stack, kSelSetCantDeleteFlag, uint8_t(1)), 0);
    EXPECT_EQ(Send<intptr_t()>(stack, kSelGetCantDeleteFlag), 0);
    dialogs.Script({keva_test::Press(kDialogItemCancel)});
    EXPECT_EQ(Send<SetLevelMethod>(stack, kSelSetEncryptionLevel, int16_t(1)), 0);
    EXPECT_EQ(Send<GetLevelMethod>(stack, kSelGetEncryptionLevel), 0);
    // No scripted answer may be left over, which shows that the dialog did come up.
    EXPECT_EQ(dialogs.AnswersLeft(), 0u);
    // The right password lets the flag change, and is asked once.
    dialogs.Script({keva_test::Type("secret")});
    Send<FlagSetMethod>(stack, kSelSetCantDeleteFlag, uint8_t(1));
    EXPECT_NE(Send<intptr_t()>(stack, kSelGetCantDeleteFlag), 0);
    // This setter answers 0 here as well as after the cancel above, so the level read back is what
    // tells success from refusal.
    EXPECT_EQ(Send<SetLevelMethod>(stack, kSelSetEncryptionLevel, int16_t(1)), 0);
    EXPECT_EQ(Send<GetLevelMethod>(stack, kSelGetEncryptionLevel), 1);
    unsigned char previous[2] = {};
    EXPECT_EQ(Send<intptr_t(int16_t*)>(stack, kSelChangingEncryptionLevel, reinterpret_cast<int16_t*>(previous)), 0);
}

TEST_F(DocumentsTest, ACancelledPasswordStopsTheSearch) {
    Stack* stack = NewStack(Path("here", "USER.STA"));
    ASSERT_NE(stack, nullptr);
    ASSERT_EQ(Send<intptr_t(uint16_t, const unsigned char*)>(stack, kSelChangePassword, kUserPassword,
                                                             Counted("pw").bytes),
              1);
    ASSERT_TRUE(_GTN_SAVESTACK(stack, 0, 0));
    CloseAll();
    // A stack of the same name without a password waits in the search folder. It would open if the
    // search went on after the cancel.
    NewStack(Path("b", "USER.STA"));
    CloseAll();
    variable_.lines = {Folder("b")};
    variable_.asked.clear();
    keva_test::DialogDouble dialogs;
    dialogs.Script({keva_test::Press(kDialogItemCancel)});
    EXPECT_EQ(OpenStack("USER.STA"), nullptr);
    EXPECT_EQ(GetUtilityError(), kErrPasswordCancelled);
    // A cancel is not the same as a stack that was not found: the search ends with its own error,
    // and the path variable is left unread.
    EXPECT_TRUE(variable_.asked.empty());
    // Given, the stack of the current folder opens.
    dialogs.Script({keva_test::Type("pw")});
    Stack* opened = OpenStack("USER.STA");
    ASSERT_NE(opened, nullptr);
    unsigned char path[256] = {};
    Send<GetPathMethod>(opened, kSelGetPath, path, uint8_t(0));
    EXPECT_EQ(Text(path), Path("here", "USER.STA"));
}

TEST_F(DocumentsTest, StackSettingsPassToTheInfoRecord) {
    Stack* stack = NewStack(Path("here", "SET.STA"));
    ASSERT_NE(stack, nullptr);
    // The stack object has the same defaults as a new info record, level 5 and 40 patterns,
    // because these selectors are passed on to its record.
    EXPECT_EQ(Send<GetLevelMethod>(stack, kSelGetUserLevel), 5);
    Send<SetLevelMethod>(stack, kSelSetUserLevel, int16_t(2));
    EXPECT_EQ(Send<GetLevelMethod>(stack, kSelGetUserLevel), 2);
    EXPECT_EQ(Send<GetPatternCountMethod>(stack, kSelGetPatternCount), 40);
    const uint8_t own[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(Send<SetPatternMethod>(stack, kSelSetPattern, own, int16_t(2)), 1);
    uint8_t got[8] = {};
    Send<GetPatternMethod>(stack, kSelGetPattern, got, int16_t(2));
    EXPECT_EQ(0, std::memcmp(got, own, 8));
}

TEST_F(DocumentsTest, RowsOfTheThreeClasses) {
    // Compares the counts stated in the class table with the operations that the registrations
    // list, for the three document classes.
    for (ClassId id : {kClassIdStack, kClassIdCard, kClassIdBackground}) {
        const BuiltinClass* row = FindClassRow(BuiltinClassTable(), id);
        ASSERT_NE(row, nullptr);
        ASSERT_NE(row->registration, nullptr);
        EXPECT_EQ(row->registration->newOperations.size(), size_t(row->newOperationCount));
        EXPECT_EQ(row->registration->overrides.size(), size_t(row->overrideCount));
    }
}

}  // namespace

// ---- Copies: a saved stack copy, cards and backgrounds through transfer handles

namespace {

std::string CardName(ObjectHandle card) {
    unsigned char name[256] = {};
    _GTN_GETCARDNAME(card, name);
    return Text(name);
}
uint32_t IdOf(ObjectHandle o) { return uint32_t(Send<intptr_t()>(o, kSelGetID)); }
// The caller owns the handle and has to free it. Creating an object from it does not use it up, so
// one handle can serve several calls.
Handle ToHandle(ObjectHandle o) { return reinterpret_cast<Handle>(Send<SaveToHandleMethod>(o, kSelSaveObjectToHandle)); }
// The meaning of position depends on the owner: for a card going into a stack it is the background
// object, for a component going into a background it is the card, and for a background it is 0.
// The number is the place among the cards, so 0 makes the new card the first. The answer is 0 when
// the data is refused.
intptr_t FromHandle(ObjectHandle owner, Handle data, intptr_t position, int32_t number) {
    return Send<CreateFromHandleMethod>(owner, kSelCreateSubObjectFromHandle, data, position, number, int32_t(-1));
}
int32_t CardCount(ObjectHandle stack) {
    return int32_t(Send<SubObjectCountMethod>(stack, kSelGetSubObjectCount, CardClass));
}

}  // namespace

TEST_F(DocumentsTest, AStackSavedAsACopyReopensWithTheSameCards) {
    Stack* a = NewStack(Path("here", "A.STA"));
    ASSERT_NE(a, nullptr);
    Card* first = CardNumber(a, 0);
    // The middle card made here gets another background than its two neighbours, so the copy has
    // to keep the link between cards and backgrounds as well as the order.
    Background* other = NewBackground(a);
    Card* second = NewCard(a, other);
    Card* third = NewCard(a, static_cast<Background*>(first->background));
    ASSERT_TRUE(first && other && second && third);
    ASSERT_TRUE(_GTN_SETCARDNAME(first, Counted("one")));
    ASSERT_TRUE(_GTN_SETCARDNAME(second, Counted("two")));
    ASSERT_TRUE(_GTN_SETCARDNAME(third, Counted("three")));
    // Names and ids are taken by card number from the original, not from the order of creation, so
    // the comparison below also covers the order of the cards.
    std::vector<std::pair<std::string, uint32_t>> cards;
    for (int32_t i = 0; i < CardCount(a); ++i) {
        Card* card = CardNumber(a, i);
        cards.emplace_back(CardName(card), IdOf(card));
    }
    ASSERT_EQ(cards.size(), 3u);

    const std::string copyPath = Path("there", "COPY.STA");
    EXPECT_EQ(Send<intptr_t(uint32_t, const unsigned char*, intptr_t)>(a, kSelSaveCopy, 0u, Counted(copyPath).bytes,
                                                                       intptr_t(0)),
              1);
    // Not onto itself, and not without a path.
    EXPECT_EQ(Send<intptr_t(uint32_t, const unsigned char*, intptr_t)>(a, kSelSaveCopy, 0u,
                                                                       Counted(Path("here", "A.STA")).bytes, intptr_t(0)),
              0);
    EXPECT_EQ(Send<intptr_t(uint32_t, const unsigned char*, intptr_t)>(a, kSelSaveCopy, 0u,
                                                                       static_cast<const unsigned char*>(nullptr),
                                                                       intptr_t(0)),
              0);

    Stack* copy = OpenStack(copyPath);
    ASSERT_NE(copy, nullptr);
    // Both stacks are open at once. The copy must be an object of its own and not the original
    // found again under its other path.
    ASSERT_NE(copy, a);
    ASSERT_EQ(CardCount(copy), 3);
    for (int32_t i = 0; i < 3; ++i) {
        Card* card = CardNumber(copy, i);
        ASSERT_NE(card, nullptr);
        EXPECT_EQ(CardName(card), cards[size_t(i)].first);
        EXPECT_EQ(IdOf(card), cards[size_t(i)].second);
    }
    EXPECT_EQ(_GTN_GETBKGNDCOUNT(copy), 2u);
}

TEST_F(DocumentsTest, ACardSavedToAHandleIsCreatedInAnotherStackWithItsBackgroundReused) {
    Stack* a = NewStack(Path("here", "A.STA"));
    Stack* b = NewStack(Path("here", "B.STA"));
    ASSERT_TRUE(a && b);
    Card* first = CardNumber(a, 0);
    Background* source = NewBackground(a);
    Card* card = NewCard(a, source);
    ASSERT_TRUE(first && source && card);
    ASSERT_TRUE(_GTN_SETCARDNAME(card, Counted("alpha")));
    ASSERT_TRUE(_GTN_SETBKGNDNAME(source, Counted("scenery")));
    const uint32_t cardId = IdOf(card);
    // Checked beforehand, because an id already in use in the second stack would be replaced and
    // the test of the kept id below would fail for the wrong reason.
    ASSERT_EQ(_GTN_GETCARDBYID(b, cardId, nullptr), nullptr) << "the id must be free in the other stack";

    Handle cardData = ToHandle(card);
    Handle backgroundData = ToHandle(source);
    ASSERT_NE(cardData, nullptr);
    ASSERT_NE(backgroundData, nullptr);

    // The background first, as a paste of both does; a second paste finds it.
    const uint32_t backgrounds = _GTN_GETBKGNDCOUNT(b);
    auto* made = Hold<Background>(FromHandle(b, backgroundData, 0, -1));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(_GTN_GETBKGNDCOUNT(b), backgrounds + 1);
    // The same data a second time answers the background made before, so the count does not grow.
    auto* again = Hold<Background>(FromHandle(b, backgroundData, 0, -1));
    EXPECT_EQ(again, made);
    EXPECT_EQ(_GTN_GETBKGNDCOUNT(b), backgrounds + 1);

    // The card keeps its id where it is free, and takes a new one where not.
    auto* pasted = Hold<Card>(FromHandle(b, cardData, reinterpret_cast<intptr_t>(made), -1));
    ASSERT_NE(pasted, nullptr);
    EXPECT_EQ(CardName(pasted), "alpha");
    EXPECT_EQ(IdOf(pasted), cardId);
    EXPECT_EQ(pasted->background, made);
    EXPECT_EQ(CardCount(b), 2);
    // The first paste has taken the id, so this one must get a new id while it keeps the name.
    // Number 0 puts it before the other cards, which is checked by asking for card 0.
    auto* second = Hold<Card>(FromHandle(b, cardData, reinterpret_cast<intptr_t>(made), 0));
    ASSERT_NE(second, nullptr);
    EXPECT_NE(IdOf(second), cardId);
    EXPECT_EQ(CardName(second), "alpha");
    EXPECT_EQ(CardCount(b), 3);
    EXPECT_EQ(Hold<Card>(Send<SubObjectByNumberMethod>(b, kSelGetSubObjectByNumber, CardClass, intptr_t(0), 0)),
              second);

    // A card needs a background of the stack it goes into: another stack's,
    // none, or a plain number is refused.
    EXPECT_EQ(FromHandle(b, cardData, reinterpret_cast<intptr_t>(source), -1), 0);
    EXPECT_EQ(FromHandle(b, cardData, 0, -1), 0);
    EXPECT_EQ(FromHandle(b, cardData, 1, -1), 0);
    // Sent to a card, the duplicate request is refused. The two counts that follow show that none
    // of the refused calls left a card behind in either stack.
    EXPECT_EQ(Send<DuplicateMethod>(card, kSelDuplicate, 1), 0);
    EXPECT_EQ(CardCount(b), 3);
    EXPECT_EQ(CardCount(a), 2);
    FreeHandle(cardData);
    FreeHandle(backgroundData);
}

TEST_F(DocumentsTest, DamagedTransferHandlesAreRefused) {
    Stack* a = NewStack(Path("here", "A.STA"));
    ASSERT_NE(a, nullptr);
    Card* card = CardNumber(a, 0);
    ASSERT_NE(card, nullptr);
    auto* background = static_cast<Background*>(card->background);
    Handle good = ToHandle(card);
    ASSERT_NE(good, nullptr);
    const uint32_t size = GetHandleSize(good);
    // The bytes are copied out of the handle, so that damaged versions can be built while the good
    // handle stays usable for the last checks.
    std::vector<uint8_t> bytes(static_cast<const uint8_t*>(HandleData(good)),
                               static_cast<const uint8_t*>(HandleData(good)) + size);
    auto MakeHandle = [](const std::vector<uint8_t>& data) {
        Handle h = AllocHandle(uint32_t(data.size()));
        // An empty vector may have a null data pointer, which must not be passed to memcpy even
        // for zero bytes.
        if (!data.empty()) std::memcpy(HandleData(h), data.data(), data.size());
        return h;
    };
    struct Damage {
        const char* what;
        std::vector<uint8_t> data;
    };
    std::vector<uint8_t> longName = bytes;
    // Bytes 8 and 9 are the name length, low byte first. They become 0xFFF0, that is 65520, far
    // more than the handle holds.
    longName[8] = 0xF0;
    longName[9] = 0xFF;
    std::vector<uint8_t> hugeInfo = bytes;
    // Sets the three low bytes of the info length, which gives at least 16777215 whatever the top
    // byte holds.
    hugeInfo[12] = 0xFF;
    hugeInfo[13] = 0xFF;
    hugeInfo[14] = 0xFF;
    std::vector<uint8_t> unknownClass = bytes;
    // The first four bytes are the class id, and this one belongs to no registered class.
    std::memcpy(unknownClass.data(), "ZZZZ", 4);
    // The cuts go from nothing at all to a single missing byte at the end, so both the fixed
    // header and the lengths of the parts behind it are tried.
    const Damage damages[] = {
        {"empty", {}},
        {"class id only", std::vector<uint8_t>(bytes.begin(), bytes.begin() + 4)},
        {"cut in the header", std::vector<uint8_t>(bytes.begin(), bytes.begin() + 20)},
        {"cut in the parts", std::vector<uint8_t>(bytes.begin(), bytes.end() - 1)},
        {"name longer than the block", longName},
        {"info larger than the block", hugeInfo},
        {"unknown class", unknownClass},
    };
    const int32_t cards = CardCount(a);
    for (const Damage& d : damages) {
        Handle h = MakeHandle(d.data);
        // The same damaged data goes to a stack, a card and a background, each with a position
        // that fits the owner, so that a refusal comes from the data and not from the position.
        EXPECT_EQ(FromHandle(a, h, reinterpret_cast<intptr_t>(background), -1), 0) << d.what;
        EXPECT_EQ(FromHandle(card, h, 0, -1), 0) << d.what;
        EXPECT_EQ(FromHandle(background, h, reinterpret_cast<intptr_t>(card), -1), 0) << d.what;
        FreeHandle(h);
    }
    EXPECT_EQ(FromHandle(a, nullptr, reinterpret_cast<intptr_t>(background), -1), 0);
    // A whole card is no component of a card or a background.
    EXPECT_EQ(FromHandle(card, good, 0, -1), 0);
    EXPECT_EQ(FromHandle(background, good, reinterpret_cast<intptr_t>(card), -1), 0);
    // A refusal must not leave a half made card in the stack, so the count taken before the loop
    // has to hold after all the attempts.
    EXPECT_EQ(CardCount(a), cards);
    FreeHandle(good);
}

// The modification checks over real stack files and the built-in classes:
// the user level, usermodify, cantmodify and cantdelete up the owner chain,
// the read-only stack, objects not in the stack database, the alert texts
// and the deletion question the documents ask.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "objects/background_object.h"
#include "stackdb/codec/block_codec.h"
#include "objects/card_object.h"
#include "objects/card_part.h"
#include "objects/class_registration.h"
#include "objects/dictionary.h"
#include "objects/document_services.h"
#include "stackdb/contracts/info_record.h"
#include "objects/persistent_operations.h"
#include "objects/stack_object.h"
#include "platform/sys/config_folder.h"
#include "platform/util/resources.h"
#include "resources/program_strings.h"
#include "script/engine_imports.h"
#include "script/error_texts.h"
#include "script/modification_checks.h"
#include "script/registries.h"
#include "script/script_alert.h"
#include "script/script_constants.h"
#include "stackdb/keva.h"
#include "stackdb/keva_constants.h"
#include "stackdb/keva_imports.h"
#include "support/real_stack_fixture.h"

namespace {

using real_stack::Counted;
using real_stack::Text;

// The alerts shown, in order.
std::vector<std::string> g_alerts;
// Text turns the counted string into a std::string, so the recorded alert does not depend on the
// caller's buffer. The host is a plain function, which is why the list it fills is a global and
// has to be cleared in SetUp.
void RecordAlert(const unsigned char* counted) { g_alerts.push_back(Text(counted)); }

// The application's settings as the tests set them.
int16_t g_userLevel = kUserLevelScripting;
bool g_userModify = false;
// The settings are read through these two functions at the moment of a check, so a test can assign
// g_userLevel or g_userModify halfway through and the next check sees it without installing the
// settings again.
int16_t TestUserLevel() { return g_userLevel; }
bool TestUserModify() { return g_userModify; }
// Installed by address, so it has to outlive each test; namespace scope gives it that.
const ModificationSettings kTestSettings = {&TestUserLevel, &TestUserModify};

using FlagMethod = intptr_t(uint8_t flag);

// Starts each test at scripting level with usermodify off and no alerts recorded. A refusal in a
// test therefore comes from the level, flag or open mode that the test itself sets up.
class ModificationChecksTest : public real_stack::RealStackTest {
protected:
    void SetUp() override {
        RegisterProgramStrings();
        RealStackTest::SetUp();
        g_alerts.clear();
        g_userLevel = kUserLevelScripting;
        g_userModify = false;
        // The host that was there before is kept so that TearDown can put it back.
        previousHost_ = SetScriptAlertHost(&RecordAlert);
        SetModificationSettings(&kTestSettings);
    }
    void TearDown() override {
        // Stacks are closed first, while the test's settings and alert host are still installed.
        // Those two are then removed in the reverse of the order in which SetUp put them in.
        CloseAll();
        SetModificationSettings(nullptr);
        SetScriptAlertHost(previousHost_);
        RealStackTest::TearDown();
    }

    // A part on the card, of the plain card-part class.
    ObjectHandle NewPart(Card* card) {
        // The signature in the template argument describes the method being sent, so the literals
        // are cast to the exact parameter types. The new object comes back as an integer and
        // passes through Hold to become the handle the tests use.
        return Hold(Send<intptr_t(ClassRecord*, intptr_t, const unsigned char*, int32_t, uint8_t)>(
            card, kSelCreateSubObject, CardPartClass, intptr_t(0), Counted("part").bytes, int32_t(-1), uint8_t(0)));
    }
    // Only turns flags on. Flags set one after another on the same object therefore add up within
    // a test, which the test of the deletion order relies on.
    static void SetFlag(ObjectHandle object, Selector setter) { Send<FlagMethod>(object, setter, uint8_t(1)); }

    ScriptAlertHost previousHost_ = nullptr;
};

using Alerts = std::vector<std::string>;

// ---- The texts ------------------------------------------------------------------

TEST_F(ModificationChecksTest, TheMessagesAreInTheProgramsStringTable) {
    const struct {
        uint16_t id;
        const char* text;
    } kExpected[] = {
        {11, "Can't delete "},
        {12, "This operation is not allowed in "},
        {13, "browsing level"},
        {14, "typing level"},
        {15, "painting level"},
        {16, "authoring level"},
        {171, "can't modify data of "},
        {172, "can't modify info or script of "},
        {176, "stack is read only"},
    };
    for (const auto& row : kExpected) {
        unsigned char text[256];
        // A failed load must stop the test here, because the buffer is not initialised and the
        // next line would read it.
        ASSERT_TRUE(LoadStringResource(text, nullptr, row.id)) << row.id;
        EXPECT_EQ(Text(text), row.text) << row.id;
    }
    // The three that are also script error texts read the same in both tables.
    for (uint16_t id : {uint16_t(171), uint16_t(172), uint16_t(176)}) {
        unsigned char text[256];
        ASSERT_TRUE(LoadStringResource(text, nullptr, id));
        // The null check has to be fatal: comparing a std::string with a null pointer on the next
        // line is undefined behaviour.
        ASSERT_NE(FindScriptErrorText(id), nullptr) << id;
        EXPECT_EQ(Text(text), FindScriptErrorText(id)) << id;
    }
}

// ---- The user level ---------------------------------------------------------------

TEST_F(ModificationChecksTest, CheckUserLevelRefusesBelowTheLevelAndNamesTheUsersLevel) {
    // The alert names the level the user has, not the one that was needed: with level 3 and 4
    // needed, the text says painting level. Equal levels pass, as the row with 4 and 4 shows.
    const struct {
        int16_t userLevel;
        int16_t needed;
        bool refused;
        const char* alert;   // null: none
    } kRows[] = {
        {1, 2, true, "This operation is not allowed in browsing level"},
        {2, 4, true, "This operation is not allowed in typing level"},
        {3, 4, true, "This operation is not allowed in painting level"},
        {4, 5, true, "This operation is not allowed in authoring level"},
        {4, 4, false, nullptr},
        {5, 5, false, nullptr},
        {5, 2, false, nullptr},
        // A damaged setting gets the refusal without a level name.
        {0, 1, true, "This operation is not allowed in "},
    };
    for (const auto& row : kRows) {
        g_alerts.clear();
        g_userLevel = row.userLevel;
        // True means refused here, the opposite sense of the CanModify functions, which return
        // true when the change is allowed.
        EXPECT_EQ(CheckUserLevel(row.needed, true), row.refused) << row.userLevel << " " << row.needed;
        EXPECT_EQ(g_alerts, row.alert != nullptr ? Alerts{row.alert} : Alerts{}) << row.userLevel;
        // The second round asks the same question with the report flag off: the verdict must be
        // the same and only the alert may disappear.
        g_alerts.clear();
        EXPECT_EQ(CheckUserLevel(row.needed, false), row.refused);
        EXPECT_TRUE(g_alerts.empty());
    }
}

// The two defaults pull in different directions: the level falls back to the highest one, so it
// refuses nothing, while usermodify falls back to off, so protection flags still count.
TEST_F(ModificationChecksTest, WithoutSettingsTheUserScriptsAndUsermodifyIsOff) {
    SetModificationSettings(nullptr);
    EXPECT_EQ(CurrentUserLevel(), kUserLevelScripting);
    EXPECT_FALSE(CurrentUserModify());
    EXPECT_FALSE(CheckUserLevel(kUserLevelScripting, true));
    EXPECT_TRUE(g_alerts.empty());
}

TEST_F(ModificationChecksTest, EachCheckNeedsItsLevel) {
    Stack* stack = NewStack("LEVELS.STA");
    ASSERT_NE(stack, nullptr);
    Card* card = FirstCard(stack);
    ASSERT_NE(card, nullptr);
    using Check = bool (*)(ObjectHandle, bool);
    // Each row pairs a check with the lowest level that passes it. Every row runs at every level
    // on an unprotected card, so the level alone decides the outcome.
    const struct {
        const char* name;
        Check check;
        int16_t needed;
    } kChecks[] = {
        {"data", &CanModifyData, kUserLevelTyping},
        {"info", &CanModifyInfo, kUserLevelAuthoring},
        {"card info", &CanModifyCardInfo, kUserLevelAuthoring},
        {"script", &CanModifyScript, kUserLevelScripting},
        {"delete", &CanDeleteObject, kUserLevelAuthoring},
    };
    // Indexed by user level, with an unused empty slot for 0. There is no entry for scripting
    // level because each check is allowed there, and the conditional below then never reads the
    // array.
    const char* const kLevelNames[] = {"", "browsing level", "typing level", "painting level", "authoring level"};
    for (const auto& row : kChecks) {
        for (int16_t level = kUserLevelBrowsing; level <= kUserLevelScripting; ++level) {
            g_alerts.clear();
            g_userLevel = level;
            // For example, the script check at authoring level gives 4 >= 5, so it is refused and
            // the alert ends in "authoring level"; one level higher it passes silently.
            const bool allowed = level >= row.needed;
            EXPECT_EQ(row.check(card, true), allowed) << row.name << " at " << level;
            EXPECT_EQ(g_alerts, allowed ? Alerts{}
                                        : Alerts{std::string("This operation is not allowed in ") + kLevelNames[level]})
                << row.name << " at " << level;
        }
    }
}

// At browsing level, typing is refused with the level's name.
TEST_F(ModificationChecksTest, BrowsingRefusesDataChangesWithTheLevelsName) {
    Stack* stack = NewStack("BROWSE.STA");
    ASSERT_NE(stack, nullptr);
    Card* card = FirstCard(stack);
    ASSERT_NE(card, nullptr);
    g_userLevel = kUserLevelBrowsing;
    EXPECT_FALSE(CanModifyData(card, true));
    EXPECT_EQ(g_alerts, Alerts{"This operation is not allowed in browsing level"});
    // usermodify does not lift the level.
    g_alerts.clear();
    g_userModify = true;
    EXPECT_FALSE(CanModifyData(card, true));
    EXPECT_EQ(g_alerts, Alerts{"This operation is not allowed in browsing level"});
}

// ---- Protection --------------------------------------------------------------------

TEST_F(ModificationChecksTest, CantModifyRefusesWithTheClassHoldingIt) {
    Stack* stack = NewStack("LOCKED.STA");
    ASSERT_NE(stack, nullptr);
    Card* card = FirstCard(stack);
    ASSERT_NE(card, nullptr);
    // This one flag covers both data and info, so a single call makes all four checks below fail.
    // The info, card info and script checks share one message; data has its own.
    SetFlag(card, kSelSetCantModifyFlag);
    EXPECT_FALSE(CanModifyData(card, true));
    EXPECT_FALSE(CanModifyInfo(card, true));
    EXPECT_FALSE(CanModifyCardInfo(card, true));
    EXPECT_FALSE(CanModifyScript(card, true));
    EXPECT_EQ(g_alerts, (Alerts{"can't modify data of card", "can't modify info or script of card",
                                "can't modify info or script of card", "can't modify info or script of card"}));
    // The stack itself is not locked.
    g_alerts.clear();
    // Protection is inherited from owners downwards and not passed up: a locked card leaves its
    // stack open to change.
    EXPECT_TRUE(CanModifyData(stack, true));
    EXPECT_TRUE(CanModifyInfo(stack, true));
    EXPECT_TRUE(g_alerts.empty());
}

// Deleting a part of a locked card names the card's class.
TEST_F(ModificationChecksTest, DeletingAPartOfALockedCardNamesTheCard) {
    ASSERT_NE(CardPartClass, nullptr);
    Stack* stack = NewStack("PART.STA");
    ASSERT_NE(stack, nullptr);
    Card* card = FirstCard(stack);
    ASSERT_NE(card, nullptr);
    ObjectHandle part = NewPart(card);
    ASSERT_NE(part, nullptr);
    // Asked before the lock is set, so that the refusals further down can only come from the
    // card's flag.
    EXPECT_TRUE(CanDeleteObject(part, true));
    EXPECT_TRUE(CanModifyData(part, true));
    EXPECT_TRUE(g_alerts.empty());
    SetFlag(card, kSelSetCantModifyFlag);
    // The answer is a position in the owner chain and not a plain yes: 1 is the object itself and
    // 2 its owner. The part has no flag of its own, so the lock is found at 2, the card, and the
    // alerts name that class.
    EXPECT_EQ(Send<LevelMethod>(part, kSelGetCantModifyInfo), 2);
    // Deletion reports the info message here because it asks about info before data, and the
    // card's flag blocks both.
    EXPECT_FALSE(CanDeleteObject(part, true));
    EXPECT_FALSE(CanModifyData(part, true));
    EXPECT_FALSE(CanModifyScript(part, true));
    EXPECT_EQ(g_alerts, (Alerts{"can't modify info or script of card", "can't modify data of card",
                                "can't modify info or script of card"}));
    EXPECT_EQ(GetClassAtLevel(part, 2), CardClass);
    EXPECT_EQ(GetClassAtLevel(part, 3), StackClass);
}

// A card answers cantdelete for its parts too; the refusal names the card,
// which is what cannot be deleted, not one of its owners.
TEST_F(ModificationChecksTest, ACardWithAnUndeletablePartCannotBeDeleted) {
    ASSERT_NE(CardPartClass, nullptr);
    Stack* stack = NewStack("KEEPPART.STA");
    ASSERT_NE(stack, nullptr);
    Card* card = FirstCard(stack);
    ASSERT_NE(card, nullptr);
    ObjectHandle part = NewPart(card);
    ASSERT_NE(part, nullptr);
    SetFlag(part, kSelSetCantDeleteFlag);
    // Here 2 points down to a part, unlike the cantmodify answers, where it points up to an owner.
    // Looking it up in the owner chain would give the stack, so the deletion check must name the
    // object it was asked about instead.
    EXPECT_EQ(Send<LevelMethod>(card, kSelGetCantDelete), 2);
    EXPECT_FALSE(CanDeleteObject(card, true));
    EXPECT_EQ(g_alerts, Alerts{"Can't delete card"});
}

// A card of a locked stack names the stack, the owner one level up.
TEST_F(ModificationChecksTest, DeletingUnderALockedOwnerNamesTheOwnersClass) {
    Stack* stack = NewStack("OWNER.STA");
    ASSERT_NE(stack, nullptr);
    Card* card = FirstCard(stack);
    ASSERT_NE(card, nullptr);
    // First half: the flag is on the card itself, so the level found is 1 and the card is named.
    // The second half puts the same flag on the stack, and the level becomes 2.
    SetFlag(card, kSelSetCantModifyInfoFlag);
    EXPECT_FALSE(CanDeleteObject(card, true));
    EXPECT_EQ(g_alerts, Alerts{"can't modify info or script of card"});

    Stack* other = NewStack("OWNER2.STA");
    ASSERT_NE(other, nullptr);
    Card* inner = FirstCard(other);
    ASSERT_NE(inner, nullptr);
    SetFlag(other, kSelSetCantModifyInfoFlag);
    EXPECT_EQ(Send<LevelMethod>(inner, kSelGetCantModifyInfo), 2);
    g_alerts.clear();
    EXPECT_FALSE(CanDeleteObject(inner, true));
    EXPECT_EQ(g_alerts, Alerts{"can't modify info or script of stack"});
    EXPECT_EQ(GetClassAtLevel(inner, 1), CardClass);
    EXPECT_EQ(GetClassAtLevel(inner, 2), StackClass);
    // The chain ends at the stack, so a level beyond it has no class. The read-only answer -1
    // gives the object's own class, and 0, which means nothing was found, gives none.
    EXPECT_EQ(GetClassAtLevel(inner, 3), nullptr);
    EXPECT_EQ(GetClassAtLevel(inner, -1), CardClass);
    EXPECT_EQ(GetClassAtLevel(inner, 0), nullptr);
}

// The flags are added in the reverse of the order in which they are asked, and none is taken away.
// Each new flag therefore has to displace the previous message, which proves that its question
// comes earlier.
TEST_F(ModificationChecksTest, DeletionAsksInfoThenDataThenCantDelete) {
    Stack* stack = NewStack("ORDER.STA");
    ASSERT_NE(stack, nullptr);
    Card* card = FirstCard(stack);
    ASSERT_NE(card, nullptr);
    EXPECT_TRUE(CanDeleteObject(card, true));
    EXPECT_TRUE(g_alerts.empty());

    SetFlag(card, kSelSetCantDeleteFlag);
    EXPECT_FALSE(CanDeleteObject(card, true));
    EXPECT_EQ(g_alerts, Alerts{"Can't delete card"});

    g_alerts.clear();
    // The card now has both cantdelete and cantmodify data set; the data message wins because data
    // is asked before cantdelete.
    SetFlag(card, kSelSetCantModifyDataFlag);
    EXPECT_FALSE(CanDeleteObject(card, true));
    EXPECT_EQ(g_alerts, Alerts{"can't modify data of card"});

    g_alerts.clear();
    // With all three flags set only the info message appears: the first refusal ends the check, so
    // a user sees one alert and not three.
    SetFlag(card, kSelSetCantModifyInfoFlag);
    EXPECT_FALSE(CanDeleteObject(card, true));
    EXPECT_EQ(g_alerts, Alerts{"can't modify info or script of card"});

    // usermodify lets every protection be passed over at the right level.
    g_alerts.clear();
    g_userModify = true;
    EXPECT_TRUE(CanDeleteObject(card, true));
    EXPECT_TRUE(g_alerts.empty());
}

// With usermodify set, locked data can be typed into at typing level.
TEST_F(ModificationChecksTest, UsermodifyOverridesCantModify) {
    Stack* stack = NewStack("UMOD.STA");
    ASSERT_NE(stack, nullptr);
    Card* card = FirstCard(stack);
    ASSERT_NE(card, nullptr);
    SetFlag(card, kSelSetCantModifyFlag);
    // Typing is the lowest level that CanModifyData accepts, so the level passes in both calls and
    // usermodify is the only thing that changes between them.
    g_userLevel = kUserLevelTyping;
    EXPECT_FALSE(CanModifyData(card, false));
    g_userModify = true;
    EXPECT_TRUE(CanModifyData(card, true));
    EXPECT_TRUE(g_alerts.empty());
}

TEST_F(ModificationChecksTest, AReadOnlyStackRefusesChangesAsReadOnly) {
    ASSERT_NE(NewStack("RO.STA"), nullptr);
    // The new stack has to be closed before the same file can be opened again in read-only mode.
    CloseAll();
    Stack* stack = OpenStack("RO.STA", kOpenReadOnly);
    ASSERT_NE(stack, nullptr);
    ASSERT_NE(stack->locked, 0);
    Card* card = FirstCard(stack);
    ASSERT_NE(card, nullptr);
    // The read-only state reaches the stack's objects.
    EXPECT_EQ(Send<LevelMethod>(card, kSelGetCantModifyData), -1);
    // The answer -1 is not a position in the owner chain but stands for a read-only stack. That is
    // why the alerts below carry no class name, and why all four checks give the same text.
    EXPECT_FALSE(CanModifyData(stack, true));
    EXPECT_FALSE(CanModifyData(card, true));
    EXPECT_FALSE(CanModifyScript(card, true));
    EXPECT_FALSE(CanDeleteObject(card, true));
    EXPECT_EQ(g_alerts, (Alerts{"stack is read only", "stack is read only", "stack is read only",
                                "stack is read only"}));
}

// A stack opened read-only may still go, when its file may: its read-only
// mark is set aside for the question and put back.
TEST_F(ModificationChecksTest, AStackOpenedReadOnlyMayBeDeleted) {
    ASSERT_NE(NewStack("GO.STA"), nullptr);
    CloseAll();
    Stack* stack = OpenStack("GO.STA", kOpenReadOnly);
    ASSERT_NE(stack, nullptr);
    ASSERT_EQ(stack->root.openMode, kOpenReadOnly);
    ASSERT_NE(stack->locked, 0);
    EXPECT_TRUE(CanDeleteObject(stack, true));
    EXPECT_TRUE(g_alerts.empty());
    // The mark must be back after the question, whatever the answer was; otherwise the open stack
    // would accept changes from then on.
    EXPECT_NE(stack->locked, 0);
    // The exception is for deletion only. Changing the info of the same stack is still refused,
    // which also shows that the restored mark takes effect.
    EXPECT_FALSE(CanModifyInfo(stack, true));
    EXPECT_EQ(g_alerts, Alerts{"stack is read only"});
}

TEST_F(ModificationChecksTest, ObjectsOutsideTheStackDatabaseAreRefusedSilently) {
    Card* loose = NewObject<Card>(CardClass);
    ASSERT_NE(loose, nullptr);
    // Level 1 is the object itself: the card was made directly from its class and belongs to no
    // stack, so the search stops at once.
    EXPECT_EQ(_GTN_FINDUNSTOREDLEVEL(loose), 1u);
    void* dictionary = NewDictionary(DictionaryClass, 32, 4, 4);
    ASSERT_NE(dictionary, nullptr);
    using Check = bool (*)(ObjectHandle, bool);
    for (Check check : {Check(&CanModifyData), Check(&CanModifyInfo), Check(&CanModifyCardInfo),
                        Check(&CanModifyScript), Check(&CanDeleteObject)}) {
        // A loose card, an object of an unrelated class and a null handle all get the same answer,
        // false without an alert, so callers need no null test of their own.
        EXPECT_FALSE(check(loose, true));
        EXPECT_FALSE(check(dictionary, true));
        EXPECT_FALSE(check(nullptr, true));
    }
    // Even at a level that would be refused with a message.
    g_userLevel = kUserLevelBrowsing;
    // A stored card would get the browsing level alert here. The silence shows that the question
    // of storage comes before the question of level.
    EXPECT_FALSE(CanModifyData(loose, true));
    EXPECT_TRUE(g_alerts.empty());
    // Both objects were made directly and not through the fixture's helpers, so the test has to
    // release them itself.
    Release(dictionary);
    Release(loose);
}

TEST_F(ModificationChecksTest, WithoutTheReportFlagNothingIsShown) {
    Stack* stack = NewStack("QUIET.STA");
    ASSERT_NE(stack, nullptr);
    Card* card = FirstCard(stack);
    ASSERT_NE(card, nullptr);
    // The two flags make every protection check fail, and the lower level further down adds a
    // refusal by level, so both kinds of refusal are tried without the report flag.
    SetFlag(card, kSelSetCantModifyFlag);
    SetFlag(card, kSelSetCantDeleteFlag);
    EXPECT_FALSE(CanModifyData(card, false));
    EXPECT_FALSE(CanModifyInfo(card, false));
    EXPECT_FALSE(CanModifyCardInfo(card, false));
    EXPECT_FALSE(CanModifyScript(card, false));
    EXPECT_FALSE(CanDeleteObject(card, false));
    g_userLevel = kUserLevelBrowsing;
    EXPECT_FALSE(CanModifyData(card, false));
    EXPECT_TRUE(g_alerts.empty());
}

TEST_F(ModificationChecksTest, ShowCantModifyComposesTheText) {
    Stack* stack = NewStack("SHOW.STA");
    ASSERT_NE(stack, nullptr);
    Card* card = FirstCard(stack);
    ASSERT_NE(card, nullptr);
    // The level picks the class put after the message: 1 gives the card, 2 its stack. With -1 the
    // message passed in is ignored and the read-only text is shown instead.
    ShowCantModify(card, 1, kMsgCantModifyData);
    ShowCantModify(card, 2, kMsgCantDelete);
    ShowCantModify(card, -1, kMsgCantModifyInfo);
    // A level past the owner chain leaves the message alone.
    ShowCantModify(card, 7, kMsgCantModifyInfo);
    EXPECT_EQ(g_alerts, (Alerts{"can't modify data of card", "Can't delete stack", "stack is read only",
                                "can't modify info or script of "}));
}

// ---- Where the program asks -------------------------------------------------------

TEST_F(ModificationChecksTest, TheEngineAnswersTheDocumentsDeletionQuestion) {
    const DocumentServices* services = CurrentDocumentServices();
    ASSERT_NE(services, nullptr);
    EXPECT_EQ(services->canDeleteObject, &CanDeleteObject);
    // Creating a stack over one that may not be deleted is refused, and the
    // user is told why.
    Stack* stack = NewStack("KEEP.STA");
    ASSERT_NE(stack, nullptr);
    SetFlag(stack, kSelSetCantDeleteFlag);
    // The flag has to be in the file, because the stack is closed before the creation below meets
    // it again on disk.
    ASSERT_TRUE(_GTN_SAVESTACK(stack, 0, 0));
    CloseAll();
    // A result of 0 means that no stack was created. The alert asserted next comes from the
    // deletion check, reached through the document services.
    EXPECT_EQ(SendClass<CreateStackRootMethod>(StackClass, kSelCreateStack, 0u, Counted(Path("KEEP.STA")).bytes), 0);
    EXPECT_EQ(g_alerts, Alerts{"Can't delete stack"});
}

TEST_F(ModificationChecksTest, ServicesOfTheShellAreLeftInPlace) {
    // Shutting the engine down takes its entry away; a start with services
    // already installed leaves them.
    ShutdownScriptEngine();
    EXPECT_EQ(CurrentDocumentServices(), nullptr);
    // Left empty on purpose of the comparison by address: the test never calls through it.
    const DocumentServices shell{};
    SetDocumentServices(&shell);
    InstallModificationChecks();
    EXPECT_EQ(CurrentDocumentServices(), &shell);
    // Removal takes away only the engine's own entry, so services installed by somebody else stay.
    RemoveModificationChecks();
    EXPECT_EQ(CurrentDocumentServices(), &shell);
    // The local object must not stay installed after the test returns. Clearing it also gives the
    // next install an empty place, which it does fill.
    SetDocumentServices(nullptr);
    InstallModificationChecks();
    ASSERT_NE(CurrentDocumentServices(), nullptr);
    EXPECT_EQ(CurrentDocumentServices()->canDeleteObject, &CanDeleteObject);
    RemoveModificationChecks();
    EXPECT_EQ(CurrentDocumentServices(), nullptr);
}

TEST_F(ModificationChecksTest, TheStackDatabasesAlertsGoThroughTheSameHost) {
    KevaImportTable table{};
    FillScriptEngineImports(&table);
    ASSERT_EQ(table.scriptAlert, &ScriptAlert);
    // Called through the table, as the stack database would do it, so the test covers the entry as
    // well as the function behind it.
    table.scriptAlert(Counted("from the database").bytes);
    EXPECT_EQ(g_alerts, Alerts{"from the database"});
}

TEST_F(ModificationChecksTest, TheAlertGoesToTheUtilityDisplayWithoutAHost) {
    // Static so that the lambda below can reach it without a capture. It outlives a single run of
    // the test, hence the clear on the next line.
    static std::vector<std::string> shown;
    shown.clear();
    // With no host the text falls through to the message hook. TearDown puts the earlier host
    // back, but the hook is this test's own to restore.
    SetScriptAlertHost(nullptr);
    MessageTextHook before = SetMessageTextHook([](const unsigned char* counted) { shown.push_back(Text(counted)); });
    ScriptAlert(Counted("hello").bytes);
    // A null text is shown as an empty one and not skipped, so the hook is called twice.
    ScriptAlert(nullptr);
    SetMessageTextHook(before);
    EXPECT_EQ(shown, (std::vector<std::string>{"hello", ""}));
}

}  // namespace

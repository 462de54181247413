// The modification checks: user level, usermodify and the objects'
// protection levels, with the refusals explained in an alert.
#include "script/modification_checks.h"

#include "objects/card_object.h"
#include "objects/document_services.h"
#include "objects/persistent_operations.h"
#include "objects/stack_object.h"
#include "platform/util/pstring.h"
#include "platform/util/resources.h"
#include "script/script_alert.h"
#include "script/script_constants.h"
#include "stackdb/keva.h"
#include "stackdb/keva_constants.h"

namespace {

const ModificationSettings* Settings = nullptr;

// One check of the table: the level it needs, the protection it asks and
// the message of a refusal.
struct ModifyCheck {
    int16_t level;
    Selector protection;
    uint16_t messageId;
};
constexpr ModifyCheck kDataCheck{kUserLevelTyping, kSelGetCantModifyData, kMsgCantModifyData};
constexpr ModifyCheck kInfoCheck{kUserLevelAuthoring, kSelGetCantModifyInfo, kMsgCantModifyInfo};
constexpr ModifyCheck kScriptCheck{kUserLevelScripting, kSelGetCantModifyInfo, kMsgCantModifyInfo};

// The protection getters answer a level: 0 allowed, n the owner level, -1 read-only.
intptr_t ProtectionLevel(ObjectHandle object, Selector getter) { return Send<LevelMethod>(object, getter); }

// Steps 1 to 3 of every object check: 0 refused, 1 allowed at once
// (usermodify), 2 the protection decides.
enum Gate { kRefused, kAllowed, kAskProtection };

Gate PassGate(ObjectHandle object, int16_t level, bool report) {
    // Only persistent objects carry owners and protection; anything else
    // (or nothing) cannot be changed through these checks.
    if (object == nullptr || PersistentObjectClass == nullptr || !_GTN_ISCLASS(object, PersistentObjectClass))
        return kRefused;
    // An object not yet in the stack database is being built or torn down:
    // nobody is asking for a change the user could be told about.
    if (_GTN_FINDUNSTOREDLEVEL(object) > 0) return kRefused;
    if (CheckUserLevel(level, report)) return kRefused;
    if (CurrentUserModify()) return kAllowed;
    return kAskProtection;
}

bool RunCheck(ObjectHandle object, const ModifyCheck& check, bool report) {
    const Gate gate = PassGate(object, check.level, report);
    if (gate != kAskProtection) return gate == kAllowed;
    const intptr_t level = ProtectionLevel(object, check.protection);
    if (level == 0) return true;
    if (report) ShowCantModify(object, int32_t(level), check.messageId);
    return false;
}

// A stack opened read-only answers -1 to the cantmodify questions; whether
// it may be deleted is its file's business (cantdelete), so its read-only
// mark is set aside while those two are asked.
intptr_t ProtectionLevelForDeletion(ObjectHandle object, Selector getter) {
    Stack* stack = StackClass != nullptr && _GTN_ISCLASS(object, StackClass) ? static_cast<Stack*>(object) : nullptr;
    const bool setAside = stack != nullptr && stack->locked != 0 && stack->root.openMode == kOpenReadOnly;
    if (!setAside) return ProtectionLevel(object, getter);
    const uint8_t mark = stack->locked;
    stack->locked = 0;
    const intptr_t level = ProtectionLevel(object, getter);
    stack->locked = mark;
    return level;
}

void LoadMessage(uint16_t id, unsigned char* destination) {
    if (!LoadStringResource(destination, nullptr, id)) destination[0] = 0;
}

// Deletion is asked of stacks by the documents; the checks answer it unless
// the shell installed services of its own.
DocumentServices CheckServices() {
    DocumentServices services{};
    services.canDeleteObject = &CanDeleteObject;
    return services;
}
const DocumentServices kCheckServices = CheckServices();

}  // namespace

const ModificationSettings* SetModificationSettings(const ModificationSettings* settings) {
    const ModificationSettings* before = Settings;
    Settings = settings;
    return before;
}

int16_t CurrentUserLevel() {
    return Settings != nullptr && Settings->userLevel != nullptr ? Settings->userLevel() : kUserLevelScripting;
}

bool CurrentUserModify() {
    return Settings != nullptr && Settings->userModify != nullptr && Settings->userModify();
}

bool CheckUserLevel(int16_t level, bool report) {
    const int16_t userLevel = CurrentUserLevel();
    if (userLevel >= level) return false;
    if (report) {
        unsigned char text[256];
        LoadMessage(kMsgNotAllowedInLevel, text);
        // Only the four levels below scripting have names; a user level
        // outside them (a damaged setting) is refused without one.
        if (userLevel >= kUserLevelBrowsing && userLevel < kUserLevelScripting) {
            unsigned char name[256];
            LoadMessage(uint16_t(kMsgLevelNameBase + userLevel), name);
            AppendPString(name, text);
        }
        ScriptAlert(text);
    }
    return true;
}

bool CanModifyData(ObjectHandle object, bool report) { return RunCheck(object, kDataCheck, report); }
bool CanModifyInfo(ObjectHandle object, bool report) { return RunCheck(object, kInfoCheck, report); }
bool CanModifyCardInfo(ObjectHandle object, bool report) { return RunCheck(object, kInfoCheck, report); }
bool CanModifyScript(ObjectHandle object, bool report) { return RunCheck(object, kScriptCheck, report); }

bool CanDeleteObject(ObjectHandle object, bool report) {
    const Gate gate = PassGate(object, kUserLevelAuthoring, report);
    if (gate != kAskProtection) return gate == kAllowed;
    struct Test {
        Selector protection;
        uint16_t messageId;
        bool readOnlySetAside;
    };
    static constexpr Test kTests[] = {
        {kSelGetCantModifyInfo, kMsgCantModifyInfo, true},
        {kSelGetCantModifyData, kMsgCantModifyData, true},
        {kSelGetCantDelete, kMsgCantDelete, false},
    };
    for (const Test& test : kTests) {
        const intptr_t level = test.readOnlySetAside ? ProtectionLevelForDeletion(object, test.protection)
                                                     : ProtectionLevel(object, test.protection);
        if (level == 0) continue;
        // cantdelete is no owner's protection: a card answers it for its
        // parts (level 2 and up), and it is the card that cannot go.
        const intptr_t shown = !test.readOnlySetAside && level > 1 ? 1 : level;
        if (report) ShowCantModify(object, int32_t(shown), test.messageId);
        return false;
    }
    return true;
}

ClassRecord* GetClassAtLevel(ObjectHandle object, int32_t level) {
    if (level == -1) return CardClass;
    if (object == nullptr || level < 1) return nullptr;
    ObjectHandle holder = object;
    for (int32_t step = 1; step < level && holder != nullptr; ++step) {
        // Only persistent objects have owners.
        if (PersistentObjectClass == nullptr || !_GTN_ISCLASS(holder, PersistentObjectClass)) return nullptr;
        holder = static_cast<PersistentObject*>(holder)->owner;
    }
    return holder != nullptr ? ClassOf(holder) : nullptr;
}

void ShowCantModify(ObjectHandle object, int32_t level, uint16_t messageId) {
    unsigned char text[256];
    if (level == -1) {
        LoadMessage(kMsgStackIsReadOnly, text);
    } else {
        LoadMessage(messageId, text);
        // The owner chain may have changed since the level was found: a
        // level past its end shows the message alone.
        if (ClassRecord* holder = GetClassAtLevel(object, level)) {
            unsigned char name[256] = {};
            SendClass<ClassTextMethod>(holder, kSelGetClassName, name);
            AppendPString(name, text);
        }
    }
    ScriptAlert(text);
}

void InstallModificationChecks() {
    if (CurrentDocumentServices() == nullptr) SetDocumentServices(&kCheckServices);
}

void RemoveModificationChecks() {
    if (CurrentDocumentServices() == &kCheckServices) SetDocumentServices(nullptr);
}

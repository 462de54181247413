// The questions asked before an object's content, properties or script are
// changed or the object is deleted: they weigh the application's user level
// and usermodify property against the protection of the object and its
// owners (cantmodify, cantdelete, the stack's read-only state) and, when
// asked to report, tell the user in an alert why a change is refused.
//
// Protection levels as the objects answer them: 0 allowed, n the owner
// level holding the protection (1 the object itself, 2 its owner, ...),
// -1 the stack is read-only.
#pragma once
#include <cstdint>

#include "runtime/korvin.h"

// The application's settings the checks read. The application installs its
// own; without them the user level is scripting (5) and usermodify is false.
struct ModificationSettings {
    int16_t (*userLevel)();
    bool (*userModify)();
};
// Installs the settings (null: the defaults); answers the ones before.
const ModificationSettings* SetModificationSettings(const ModificationSettings* settings);
int16_t CurrentUserLevel();
bool CurrentUserModify();

// True when the user level is below `level` (the operation is refused);
// with `report`, the user is told the level the operation is refused at.
bool CheckUserLevel(int16_t level, bool report);

// True when the change is allowed. An object (or owner) not bound to a
// stored record, a null object and an object that is not a persistent
// object are refused without a message.
bool CanModifyData(ObjectHandle object, bool report);       // typing level, cantmodify of data
bool CanModifyInfo(ObjectHandle object, bool report);       // authoring level, cantmodify of info
bool CanModifyCardInfo(ObjectHandle object, bool report);   // the card view's question of the same
bool CanModifyScript(ObjectHandle object, bool report);     // scripting level, cantmodify of info
// Authoring level; then cantmodify of info, of data, then cantdelete (a
// refusal for cantdelete names the object's own class). A stack opened
// read-only does not refuse its own deletion for being read-only.
bool CanDeleteObject(ObjectHandle object, bool report);

// Shows why a change is refused: "stack is read only" for level -1, else the
// message followed by the script name of the class at that level.
void ShowCantModify(ObjectHandle object, int32_t level, uint16_t messageId);
// The class holding a protection level: 1 the object's class, n > 1 the class
// of the owner n - 1 steps up, -1 the card class; null past the owner chain.
ClassRecord* GetClassAtLevel(ObjectHandle object, int32_t level);

// What the checks install at engine start-up: the documents' deletion
// question, when nothing else answers it. Shutdown takes it away again.
void InstallModificationChecks();
void RemoveModificationChecks();

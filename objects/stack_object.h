// Stack (STAK): the object of one open stack file, a RootObject that adds
// the cards and backgrounds of the file, the file-level operations (create,
// open along the search path, save, close, rename, delete, compact, lock),
// the stack's protection, its own extension library and the stack-wide
// settings of its info record.
//
// A stack opened by a bare name is looked for in the current folder, then
// in the folders of the format's path variable (the global script variable
// named by the driver's plural name, "stacks"), newest line first, then by
// the bare name. Every folder a stack is opened from by name joins that
// variable. Lines are joined to the name as paths; nothing in them is run.
#pragma once
#include <cstdint>

#include "stackdb/contracts/stored_object_layout.h"
#include "objects/storage_classes.h"

extern ClassRecord* StackClass;
extern const ClassRegistration kStackRegistration;

using Stack = StackObjectFields;

inline constexpr int32_t kStackClassCode = 1008;
inline constexpr int16_t kOpenTellOtherFormat = 0x08;
inline constexpr uint16_t kAuthorPassword = 2;
inline constexpr uint16_t kUserPassword = 1;
inline constexpr intptr_t kOwnIconLibrary = 1;
inline constexpr uint16_t kScriptPartMask = 2;

// Operations of Stack, in method-table order (the settings operations of
// StackInfo keep their selectors in stack_info.h, Open and Close theirs in
// card_object.h).
inline constexpr Selector kSelAddResource = SelectorOf("AddResource");
inline constexpr Selector kSelChangingEncryptionLevel = SelectorOf("ChangingEncryptionLevel");
inline constexpr Selector kSelChangePassword = SelectorOf("ChangePassword");
inline constexpr Selector kSelCompact = SelectorOf("Compact");
inline constexpr Selector kSelDeleteResource = SelectorOf("DeleteResource");
inline constexpr Selector kSelFreeDLL = SelectorOf("FreeDLL");
inline constexpr Selector kSelGetDLL = SelectorOf("GetDLL");
inline constexpr Selector kSelGetFreeSize = SelectorOf("GetFreeSize");
inline constexpr Selector kSelGetLocked = SelectorOf("GetLocked");
inline constexpr Selector kSelGetMarkedCardByNumber = SelectorOf("GetMarkedCardByNumber");
inline constexpr Selector kSelGetMarkedCardByPosition = SelectorOf("GetMarkedCardByPosition");
inline constexpr Selector kSelGetMarkedCardCount = SelectorOf("GetMarkedCardCount");
inline constexpr Selector kSelGetPrintInfo = SelectorOf("GetPrintInfo");
inline constexpr Selector kSelGetResource = SelectorOf("GetResource");
inline constexpr Selector kSelGetResourceList = SelectorOf("GetResourceList");
inline constexpr Selector kSelGetResourceMaster = SelectorOf("GetResourceMaster");
inline constexpr Selector kSelGetSize = SelectorOf("GetSize");
inline constexpr Selector kSelHasPassword = SelectorOf("HasPassword");
inline constexpr Selector kSelInitDLL = SelectorOf("InitDLL");
inline constexpr Selector kSelProtectStack = SelectorOf("ProtectStack");
inline constexpr Selector kSelSaveCopy = SelectorOf("SaveCopy");
inline constexpr Selector kSelSetLocked = SelectorOf("SetLocked");
inline constexpr Selector kSelSetPrintInfo = SelectorOf("SetPrintInfo");
inline constexpr Selector kSelCreateStack = SelectorOf("CreateStack");
inline constexpr Selector kSelOpenStackRoot = SelectorOf("OpenStackRoot");

// The folder a bare stack name is looked for first: the one set here (the
// program keeps it as its own state and never changes the process's
// folder), else the process's current folder. Null or empty goes back to
// the latter. False when there is none.
void SetCurrentStackFolder(const unsigned char* folder);
bool CurrentStackFolder(unsigned char* destination);

// Class operations: (type id, mode, path) and (type id, path).
using OpenRootMethod = intptr_t(uint32_t typeId, int16_t mode, const unsigned char* path);
using CreateStackRootMethod = intptr_t(uint32_t typeId, const unsigned char* path);
using SetLockedMethod = intptr_t(uint8_t flag);

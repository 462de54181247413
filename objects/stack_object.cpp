// Stack (STAK): opening along the search path, creating, locking,
// protection, the stack library, the open and close messages, the settings
// of the stack info record and the stack's script properties.
#include "objects/stack_object.h"

#include <cstring>

#include "objects/background_object.h"
#include "objects/card_object.h"
#include "objects/class_registration.h"
#include "objects/document_services.h"
#include "objects/property_access.h"
#include "objects/stack_info.h"
#include "platform/util/change_report.h"
#include "platform/util/counted_text.h"
#include "platform/util/errors.h"
#include "platform/util/pstring.h"
#include "script/property_values.h"
#include "script/registries.h"
#include "stackdb/keva.h"
#include "stackdb/library.h"
#include "stackdb/stack_format.h"

// Opens, creates, saves, protects and closes stacks, and gives scripts access to their properties.
// Opening runs from Stack_OpenRoot through OpenStackAlongPath, once for the wanted format and then
// for the others, until a driver takes the file or the user cancels a password. Settings such as
// user level, patterns and fonts are kept in the stack info record and reached through ToInfo.
// Requests for parts of a stack are sorted by class: cards, backgrounds, icons inside the icon
// library, and other resources. Stack_Open and Stack_Close share a count, so that messages and
// menus follow the first open and the last close. Stack_InitClass must run before the property
// code, because it fills in the property ids.
ClassRecord* StackClass = nullptr;

namespace {

// Indexes both kStackWords and g_words, so a new word goes into the enum and the name table at the
// same position, before kStackWordCount.
enum StackWord : int {
    kWordFreeSize, kWordSize, kWordLocked, kWordType, kWordCantAbort, kWordCantPeek, kWordPath,
    kWordEncryptionLevel, kWordCompressionFlags, kStackWordCount
};
const unsigned char* const kStackWords[kStackWordCount] = {
    "freesize"_counted,
    "size"_counted,
    "locked"_counted,
    "type"_counted,
    "cantabort"_counted,
    "cantpeek"_counted,
    "path"_counted,
    "encryptionlevel"_counted,
    "compressionflags"_counted,
};
// Property ids in StackWord order, filled by Stack_InitClass. Until then they are 0 and do not
// tell the properties apart.
uint16_t g_words[kStackWordCount];
int16_t Word(StackWord w) { return int16_t(g_words[w]); }

// Each word stands for one bit, so a set of words is a sum: script and text give 2 + 4 = 6. The
// entry with the null name ends the table.
const FlagTableEntry kCompressionWords[] = {
    {"info"_counted, 1},
    {"script"_counted, 2},
    {"text"_counted, 4},
    {"adddata"_counted, 8},
    {nullptr, 0},
};
// The four bits that have words above, 1 + 2 + 4 + 8. Setting the property replaces these and
// leaves the other flag bits alone.
constexpr uint32_t kCompressionPartBits = 0x0F;

// The answer carries a reference which the users of this function give back with Release.
ObjectHandle StackInfoOf(Stack* self) {
    return reinterpret_cast<ObjectHandle>(Send<intptr_t(uint8_t)>(self, kSelGetInfoObject, uint8_t(1)));
}

// Passes a settings call to the stack info record; 0 when it cannot be had.
template <class Signature, class... Args>
intptr_t ToInfo(Stack* self, Selector selector, Args... args) {
    // Signature must be that of the StackInfo operation behind the selector. The answer is kept
    // before the record is released, so it may not be a pointer that lives only as long as the
    // record.
    ObjectHandle info = StackInfoOf(self);
    if (info == nullptr) return 0;
    const intptr_t answer = Send<Signature>(info, selector, args...);
    Release(info);
    return answer;
}

// The gate in front of the encryption level and the four protection flags. When it answers false,
// the setters return 0 and change nothing.
bool AuthorPasswordGiven(Stack* self) { return _GTN_VERIFYSTACKPASSWORD(self, kAuthorPassword); }

ClassRecord* IconLibraryClass() { return _GTN_GETCLASSPTR(kClassIdIconLibrary); }

// The stack's first icon library, retained, or null.
ObjectHandle FirstIconLibrary(Stack* self) {
    // The library can be missing for two reasons, an unknown class or a stack without icons, and
    // both give null. A library that is found must be released by the caller.
    ClassRecord* library = IconLibraryClass();
    if (library == nullptr) return nullptr;
    return _GTN_GETRESOURCEBYNUMBER(self, library, 0);
}

// ---- Opening along the search path -----------------------------------------

ObjectHandle OpenStackByName(ClassRecord* cls, StackFormatDriver* driver, int16_t mode, unsigned char* path) {
    ObjectHandle stack = _GTN_OPENSTACKFILE(driver, cls, mode, path);
    if (stack == nullptr) return nullptr;
    // A stack opened by name adds its folder to the global list named by the driver.
    // OpenStackAlongPath goes through that same list, so later stacks in the folder are found by
    // bare name.
    if (driver->pluralName != nullptr && driver->pluralName[0] != 0) {
        unsigned char folder[256] = {};
        Send<GetPathMethod>(stack, kSelGetPath, folder, uint8_t(1));
        AddGlobalLineOnce(driver->pluralName, folder);
    }
    Send<OperationMethod>(stack, kSelInitDLL);
    return stack;
}

// Empty until SetCurrentStackFolder gives a folder. CurrentStackFolder then uses the current
// directory instead.
unsigned char g_currentFolder[256] = {};

// Reads the last error, so it has to be asked right after a failed open, before another call can
// replace the error. A cancelled password ends the whole search, because trying further folders or
// formats would go against the user's answer.
bool Cancelled() { return GetUtilityError() == kErrPasswordCancelled; }

ObjectHandle OpenStackAlongPath(ClassRecord* cls, StackFormatDriver* driver, int16_t mode,
                                const unsigned char* path) {
    if (ObjectHandle open = _GTN_FINDOPENSTACK(path)) {
        // The caller releases what it gets, whether the stack was open already or is opened here,
        // so the open one needs a reference of its own.
        Retain(open);
        return open;
    }
    unsigned char name[256];
    CopyPString(path, name);
    // A name with a folder in it says where the file is, so the search is skipped.
    if (_GTN_HASFOLDERPART(name)) return OpenStackByName(cls, driver, mode, name);

    unsigned char joined[256] = {};
    // The current folder comes before the remembered ones. The folder is put into joined first and
    // the join then extends it to the whole path.
    if (CurrentStackFolder(joined) && _GTN_JOINPATH(joined, name)) {
        if (ObjectHandle stack = _GTN_OPENSTACKFILE(driver, cls, mode, joined)) return stack;
        if (Cancelled()) return nullptr;
    }
    const unsigned char* variable = driver->pluralName;
    if (variable != nullptr && variable[0] != 0) {
        // Goes from the last line of the list to the first: with 3 folders the order is 3, 2, 1.
        for (int32_t line = CountGlobalLines(variable); line >= 1; --line) {
            unsigned char folder[256] = {};
            if (!GetGlobalLine(variable, line, folder) || folder[0] == 0) continue;
            // After the join, folder holds the whole path of the candidate. A join that fails
            // skips this folder and not the search.
            if (!_GTN_JOINPATH(folder, name)) continue;
            // Remembered folders on removable drives are passed over. A stack there can still be
            // opened by its full path, which does not come this way.
            if (_GTN_ISREMOVABLEDRIVE(folder)) continue;
            if (ObjectHandle stack = _GTN_OPENSTACKFILE(driver, cls, mode, folder)) return stack;
            if (Cancelled()) return nullptr;
        }
    }
    // Last try, with the bare name as it was given. It goes through OpenStackByName, so a success
    // here also records the folder.
    CopyPString(path, name);
    return OpenStackByName(cls, driver, mode, name);
}

intptr_t Stack_OpenRoot(ClassRecord* cls, uint32_t typeId, int16_t mode, const unsigned char* path) {
    if (path == nullptr || path[0] == 0) return 0;
    // 0 asks for the class's default format, which Stack_InitClass sets.
    if (typeId == 0) typeId = RootClassDataOf(cls)->defaultFormat;
    StackFormatDriver* first = _GTN_FINDSTACKFORMAT(typeId);
    if (first == nullptr) return 0;
    // This flag is meant for this function alone, so it is taken out of the mode before the mode
    // goes to the drivers.
    const bool tell = (mode & kOpenTellOtherFormat) != 0;
    mode = int16_t(mode & ~kOpenTellOtherFormat);
    unsigned char full[256];
    CopyPString(path, full);
    // A path with a folder part is made full once, for use with each format. A bare name stays
    // bare, because expanding it would give it a folder and switch off the search. When the
    // expansion fails, the path is used as given.
    if (_GTN_HASFOLDERPART(full)) {
        unsigned char expanded[256] = {};
        if (_GTN_GETFULLPATH(full, expanded)) CopyPString(expanded, full);
    }
    // The wanted format gets the first try over the whole search path, before another format is
    // tried at all.
    if (ObjectHandle stack = OpenStackAlongPath(cls, first, mode, full))
        return reinterpret_cast<intptr_t>(stack);
    if (Cancelled()) return 0;
    const uint16_t count = _GTN_GETSTACKFORMATCOUNT();
    for (uint16_t i = 0; i < count; ++i) {
        StackFormatDriver* driver = _GTN_GETSTACKFORMAT(i);
        // The first driver has had its turn, and trying it again could ask for a password twice.
        if (driver == nullptr || driver == first) continue;
        ObjectHandle stack = OpenStackAlongPath(cls, driver, mode, full);
        if (stack == nullptr) {
            if (Cancelled()) return 0;
            continue;
        }
        // The earlier failed attempts may have left an error behind, which would make this success
        // look like a failure.
        SetUtilityError(0, nullptr);
        const DocumentServices* services = CurrentDocumentServices();
        // Reached only when a format other than the wanted one took the file, and shown only when
        // the caller set the flag.
        if (tell && services != nullptr && services->showOpenedAs != nullptr) services->showOpenedAs(driver->name);
        return reinterpret_cast<intptr_t>(stack);
    }
    // No format took the file and no password was cancelled, so this error stands for the whole
    // series of attempts.
    SetUtilityError(kErrNotRecognizedAsStack, nullptr);
    return 0;
}

// The document service decides when there is one. Without it a stack may go when neither its
// cantdelete nor its cantmodify answer is set.
bool MayDelete(ObjectHandle stack) {
    const DocumentServices* services = CurrentDocumentServices();
    if (services != nullptr && services->canDeleteObject != nullptr) return services->canDeleteObject(stack, true);
    return Send<intptr_t()>(stack, kSelGetCantDelete) == 0 && Send<intptr_t()>(stack, kSelGetCantModify) == 0;
}

// Answers whether a new stack may be created at the path: 1 for yes, 0 for no. It opens what is
// there to find out and lets it go again. Stack_CreateRoot asks this before it creates the file.
intptr_t Stack_OpenStackRoot(ClassRecord* cls, uint32_t typeId, const unsigned char* path) {
    const bool skipped = _GTN_SETSKIPNAMEREGISTRATION(true);
    auto stack = reinterpret_cast<ObjectHandle>(
        SendClass<OpenRootMethod>(cls, kSelOpenRoot, typeId, kOpenReadWrite, path));
    // Put back before the first return, so that the trial open does not change the setting for
    // later opens.
    _GTN_SETSKIPNAMEREGISTRATION(skipped);
    if (stack == nullptr) {
        // A cancelled password means that a stack is there but could not be examined, so the
        // answer is no. Other failed opens mean that no stack stands in the way.
        if (Cancelled()) {
            SetUtilityError(kErrPasswordNotGiven, nullptr);
            return 0;
        }
        return 1;
    }
    bool allowed = true;
    // MayDelete is asked for a stack of the requested format. Stack_CreateRoot has already
    // replaced a type id of 0 by the default format when it sends this.
    if (uint32_t(Send<intptr_t()>(stack, kSelGetFileVersion)) == typeId) allowed = MayDelete(stack);
    Release(stack);
    return allowed ? 1 : 0;
}

intptr_t Stack_CreateRoot(ClassRecord* cls, uint32_t typeId, const unsigned char* path) {
    if (path == nullptr || path[0] == 0) return 0;
    if (typeId == 0) typeId = RootClassDataOf(cls)->defaultFormat;
    // Asked before the file is touched. The type id is final by now, which the comparison in
    // Stack_OpenStackRoot needs.
    if (SendClass<CreateStackRootMethod>(cls, kSelOpenStackRoot, typeId, path) == 0) return 0;
    // The database refuses to create over a file that is not a stack, so a
    // path from a script cannot overwrite one.
    unsigned char target[256];
    CopyPString(path, target);
    ObjectHandle stack = _GTN_CREATESTACKFILE(typeId, cls, target);
    if (stack == nullptr) return 0;
    static_cast<Stack*>(stack)->root.openMode = kOpenReadWrite;
    // The library is loaded before the creation event goes out, so code in the library is present
    // when the event arrives.
    Send<OperationMethod>(stack, kSelInitDLL);
    Send<NotifyEventMethod>(stack, kSelNotifyEvent, kSelCreateSubObject);
    return reinterpret_cast<intptr_t>(stack);
}

// Makes a stack with one background and one card and answers the card, not the stack. The caller
// owns the reference to the card. When a step fails the answer is 0.
intptr_t Stack_CreateStack(ClassRecord* cls, uint32_t typeId, const unsigned char* path) {
    auto stack = reinterpret_cast<ObjectHandle>(SendClass<CreateStackRootMethod>(cls, kSelCreateRoot, typeId, path));
    if (stack == nullptr) return 0;
    auto background = reinterpret_cast<ObjectHandle>(Send<CreateSubObjectMethod>(
        stack, kSelCreateSubObject, BackgroundClass, intptr_t(0), static_cast<const unsigned char*>(nullptr), -1));
    ObjectHandle card = nullptr;
    if (background != nullptr)
        card = reinterpret_cast<ObjectHandle>(Send<CreateSubObjectMethod>(
            stack, kSelCreateSubObject, CardClass, reinterpret_cast<intptr_t>(background),
            static_cast<const unsigned char*>(nullptr), -1));
    // Saved only when the stack has its first card; a card can exist only with a background, so
    // this test covers both.
    if (card != nullptr) _GTN_SAVESTACK(stack, 0, 0);
    // The references to the background and the stack were needed for the set-up alone. The one to
    // the card is passed on.
    Release(background);
    Release(stack);
    return reinterpret_cast<intptr_t>(card);
}

// ---- New operations, in method-table order ----------------------------------

// The container of a kind of item, retained; class 1 is the stack's own icon library.
intptr_t Stack_GetResourceMaster(Stack* self, intptr_t kind, uint8_t create) {
    // The stack's own icon library is looked up once and then kept in resourceMaster, which holds
    // a reference until Stack_Free gives it back.
    if (kind == kOwnIconLibrary) {
        ClassRecord* library = IconLibraryClass();
        if (self->resourceMaster == nullptr && library != nullptr) {
            self->resourceMaster = _GTN_GETRESOURCEBYNUMBER(self, library, 0);
            if (self->resourceMaster == nullptr && create != 0)
                self->resourceMaster = reinterpret_cast<ObjectHandle>(Send<CreateSubObjectMethod>(
                    self, kSelCreateSubObject, library, intptr_t(0), static_cast<const unsigned char*>(nullptr), 0));
        }
        // A second reference, for the caller. Without it the caller's Release would take away the
        // one the stack keeps.
        Retain(self->resourceMaster);
        return reinterpret_cast<intptr_t>(self->resourceMaster);
    }
    // Other kinds are class records passed as a number, and 0 names none. The container found goes
    // straight to the caller and is not kept in the stack.
    auto* cls = reinterpret_cast<ClassRecord*>(kind);
    if (cls == nullptr) return 0;
    ObjectHandle found = _GTN_GETRESOURCEBYNUMBER(self, cls, 0);
    if (found == nullptr)
        found = reinterpret_cast<ObjectHandle>(Send<CreateSubObjectMethod>(
            self, kSelCreateSubObject, cls, intptr_t(0), static_cast<const unsigned char*>(nullptr), 0));
    return reinterpret_cast<intptr_t>(found);
}

// The container says which class its items have, so the callers below work for different kinds of
// resource without knowing the item class.
ClassRecord* ItemClassOf(ObjectHandle container) {
    return reinterpret_cast<ClassRecord*>(Send<intptr_t()>(container, SelectorOf("ItemClass")));
}

intptr_t Stack_AddResource(Stack* self, intptr_t kind, const unsigned char* name) {
    auto container = reinterpret_cast<ObjectHandle>(Stack_GetResourceMaster(self, kind, 1));
    if (container == nullptr) return 0;
    const intptr_t item = Send<CreateSubObjectMethod>(container, kSelCreateSubObject, ItemClassOf(container),
                                                      intptr_t(0), name, -1);
    // The item came with its own reference, so the container can be released before the item is
    // handed on.
    Release(container);
    return item;
}

// Puts the stack's menus into the global menu bar for a flag other than 0 and takes them out for
// 0. Stack_Open sends 1 and Stack_Close sends 0.
intptr_t Stack_InstallStackMenus(Stack* self, uint8_t flag) {
    const DocumentServices* services = CurrentDocumentServices();
    if (services == nullptr || services->globalMenubar == nullptr) return 0;
    ObjectHandle menubar = services->globalMenubar();
    if (menubar == nullptr) return 0;
    ClassRecord* menuClass = _GTN_GETCLASSPTR(kClassIdMenu);
    const uint32_t count = menuClass != nullptr ? _GTN_GETRESOURCECOUNT(self, menuClass) : 0;
    for (uint32_t n = 0; n < count; ++n) {
        ObjectHandle menu = _GTN_GETRESOURCEBYNUMBER(self, menuClass, int32_t(n));
        if (menu == nullptr) continue;
        // Menus without auto-insert are left to whoever shows them, both on the way in and on the
        // way out.
        if (Send<intptr_t()>(menu, SelectorOf("GetAutoInsert")) != 0) {
            if (flag != 0)
                // Mode 0 with no reference menu: appended to the bar.
                Send<intptr_t(ObjectHandle, int16_t, ObjectHandle)>(menubar, SelectorOf("Insert"), menu, int16_t(0),
                                                                   static_cast<ObjectHandle>(nullptr));
            else
                Send<intptr_t(ObjectHandle)>(menubar, SelectorOf("Remove"), menu);
        }
        Release(menu);
    }
    Release(menubar);
    return 0;
}

// Tells code that runs during the rewrite in Stack_SetEncryptionLevel that a change is under way,
// and which level the objects had before it. The previous level means something only while the
// answer is not 0.
intptr_t Stack_ChangingEncryptionLevel(Stack* self, int16_t* previous) {
    if (previous != nullptr) *previous = self->previousEncryptionLevel;
    return self->encryptionBusy;
}

intptr_t Stack_ChangePassword(Stack* self, uint16_t kind, const unsigned char* password) {
    // A stack that may not be modified keeps its passwords too.
    if (Send<intptr_t()>(self, kSelGetCantModify) != 0) return 0;
    return _GTN_CHANGESTACKPASSWORD(self, kind, password) ? 1 : 0;
}

intptr_t Stack_Compact(Stack* self, uint8_t safe) {
    // A failed compaction is not reported to the caller, who gets 0 in both cases. It goes to the
    // service that ends the program with a message.
    if (!_GTN_COMPACTSTACK(self, safe != 0)) {
        const DocumentServices* services = CurrentDocumentServices();
        if (services != nullptr && services->endWithFatalMessage != nullptr)
            services->endWithFatalMessage(kErrCompactingStack);
    }
    return 0;
}

intptr_t Stack_Close(Stack* self, ObjectHandle target) {
    // The count stops at 0, so a close without an open does nothing. After two opens the first
    // close goes from 2 to 1 and ends here, and the second reaches 0 and sends the message.
    if (self->openCount > 0 && --self->openCount == 0 && self->opened != 0) {
        // The reverse of Stack_Open: the message goes out while the stack's menus are still in the
        // bar, and then they are removed.
        SendOpenCloseMessage(self, target, false);
        Send<intptr_t(uint8_t)>(self, kSelInstallStackMenus, uint8_t(0));
        self->opened = 0;
    }
    return 0;
}

intptr_t Stack_DeleteResource(Stack* self, intptr_t kind, uint32_t id) {
    auto container = reinterpret_cast<ObjectHandle>(Stack_GetResourceMaster(self, kind, 0));
    if (container == nullptr) return 0;
    auto item = reinterpret_cast<ObjectHandle>(
        Send<SubObjectByIdMethod>(container, kSelGetSubObjectByID, ItemClassOf(container), intptr_t(0), id));
    // The item holds its own reference, so the container is no longer needed.
    Release(container);
    if (item == nullptr) return 0;
    Send<OperationMethod>(item, kSelDelete);
    // Deleting does not give back the reference from the lookup, hence the separate Release.
    Release(item);
    return 1;
}

intptr_t Stack_FreeDLL(Stack* self) {
    FreeStackLibraryRecord(self->stackLibrary);
    // Cleared so that Stack_InitDLL can load a library again and Stack_Free does not free this one
    // twice.
    self->stackLibrary = nullptr;
    return 0;
}

// The stack keeps the library. The pointer is good until Stack_FreeDLL runs.
intptr_t Stack_GetDLL(Stack* self) { return reinterpret_cast<intptr_t>(self->stackLibrary); }
intptr_t Stack_GetEncryptionLevel(Stack* self) { return ToInfo<GetLevelMethod>(self, kSelGetEncryptionLevel); }
// More than a lookup: a font the stack does not have yet is added to the info record's table,
// which marks that record modified.
intptr_t Stack_GetFontIndex(Stack* self, int16_t number) { return ToInfo<GetFontIndexMethod>(self, kSelGetFontIndex, number); }
intptr_t Stack_GetFontNumber(Stack* self, int16_t index) { return ToInfo<GetFontNumberMethod>(self, kSelGetFontNumber, index); }
intptr_t Stack_GetFreeSize(Stack* self) { return intptr_t(_GTN_GETSTACKFREESIZE(self)); }
intptr_t Stack_GetLocked(Stack* self) { return self->locked; }
// The operation takes the background before the number, while the function it calls wants the
// background last.
intptr_t Stack_GetMarkedCardByNumber(Stack* self, ObjectHandle background, int32_t number) {
    return reinterpret_cast<intptr_t>(_GTN_GETMARKEDCARDBYNUMBER(self, number, background));
}
intptr_t Stack_GetMarkedCardByPosition(Stack* self, ObjectHandle current, ObjectHandle background, int16_t word) {
    return reinterpret_cast<intptr_t>(_GTN_GETMARKEDCARDBYPOSITION(self, current, background, word));
}
intptr_t Stack_GetMarkedCardCount(Stack* self, ObjectHandle background) {
    return intptr_t(_GTN_GETMARKEDCARDCOUNT(self, background));
}
// When the info record cannot be had, destination is left as it was, and the answer is 0 in that
// case too.
intptr_t Stack_GetPattern(Stack* self, uint8_t* destination, int16_t number) {
    ToInfo<GetPatternMethod>(self, kSelGetPattern, destination, number);
    return 0;
}
intptr_t Stack_GetPatternCount(Stack* self) { return ToInfo<GetPatternCountMethod>(self, kSelGetPatternCount); }
// Printing settings are not kept with stacks.
intptr_t Stack_GetPrintInfo(Stack*) { return 0; }

intptr_t Stack_GetResource(Stack* self, intptr_t kind, uint32_t id, const unsigned char* name) {
    auto container = reinterpret_cast<ObjectHandle>(Stack_GetResourceMaster(self, kind, 0));
    if (container == nullptr) return 0;
    const intptr_t item =
        name != nullptr && name[0] != 0
            ? Send<SubObjectByNameMethod>(container, kSelGetSubObjectByName, ItemClassOf(container), intptr_t(0), name)
            : Send<SubObjectByIdMethod>(container, kSelGetSubObjectByID, ItemClassOf(container), intptr_t(0), id);
    Release(container);
    return item;
}

intptr_t Stack_GetResourceList(Stack* self, intptr_t kind, uint32_t* count) {
    auto container = reinterpret_cast<ObjectHandle>(Stack_GetResourceMaster(self, kind, 0));
    if (container == nullptr) return 0;
    uint8_t owns = 0;
    const intptr_t list = Send<SubObjectListMethod>(container, kSelGetSubObjectList, ItemClassOf(container),
                                                    intptr_t(0), count, uint16_t(0), &owns);
    Release(container);
    return list;
}

intptr_t Stack_GetSize(Stack* self) { return intptr_t(_GTN_GETSTACKSIZE(self)); }
intptr_t Stack_GetUserLevel(Stack* self) { return ToInfo<GetLevelMethod>(self, kSelGetUserLevel); }
intptr_t Stack_HasPassword(Stack* self, uint16_t kind) { return _GTN_HASSTACKPASSWORD(self, kind) ? 1 : 0; }

// The library named like the stack with ".DLL", only when the settings let
// stacks bring code of their own.
intptr_t Stack_InitDLL(Stack* self) {
    // A library already loaded stays, so sending kSelInitDLL more than once does no harm.
    if (self->stackLibrary != nullptr || !StackLibrariesAllowed()) return 0;
    unsigned char path[256] = {};
    Send<GetPathMethod>(self, kSelGetPath, path, uint8_t(0));
    if (path[0] == 0) return 0;
    unsigned char extension[256] = {};
    _GTN_GETEXTENSION(path, extension);
    // The extension comes without its dot, so one more character is cut. For HOME.STK the
    // extension has length 3 and cut is 4, which shortens the path from 8 to 4, and the result is
    // HOME.DLL.
    const uint8_t cut = extension[0] != 0 ? uint8_t(extension[0] + 1) : 0;
    if (cut > path[0]) return 0;
    path[0] = uint8_t(path[0] - cut);
    // The length of a counted string fits in one byte: 251 + 4 = 255 is the longest path that can
    // take the new ending.
    if (path[0] > 251) return 0;
    AppendCStringToPString(".DLL", path);
    self->stackLibrary = LoadStackLibraryAt(path);
    return 0;
}

intptr_t Stack_Open(Stack* self, ObjectHandle target, ObjectHandle origin) {
    // An open that comes from the stack itself is not counted, so it needs no matching close.
    if (origin != self) ++self->openCount;
    if (self->opened != 0) return 0;
    // Set before the menus and the message, so that an open sent by a handler of that message only
    // raises the count and does not start the sequence again.
    self->opened = 1;
    Send<intptr_t(uint8_t)>(self, kSelInstallStackMenus, uint8_t(1));
    SendOpenCloseMessage(self, target, true);
    return 0;
}

// Answers the password check and changes no flag. The setters of the protection flags make the
// same check themselves.
intptr_t Stack_ProtectStack(Stack* self) { return AuthorPasswordGiven(self) ? 1 : 0; }

// A type id of 0 keeps the stack's own format (a file copy); another one
// copies object by object into a new file of that format.
intptr_t Stack_SaveCopy(Stack* self, uint32_t typeId, const unsigned char* path, intptr_t progress) {
    if (path == nullptr) return 0;
    unsigned char target[256];
    // The length byte and the text. The copy is needed because path is const while the save gets a
    // buffer of its own.
    std::memcpy(target, path, size_t(path[0]) + 1);
    return _GTN_SAVESTACKCOPY(self, typeId, target, reinterpret_cast<CopyProgressFunction>(progress)) ? 1 : 0;
}

intptr_t Stack_SetEncryptionLevel(Stack* self, int16_t level) {
    if (!AuthorPasswordGiven(self)) return 0;
    ObjectHandle info = StackInfoOf(self);
    if (info == nullptr) return 0;
    // Read before the new level is set, because this is the level the stored objects still have.
    self->previousEncryptionLevel = int16_t(Send<GetLevelMethod>(info, kSelGetEncryptionLevel));
    // Stands from before the level changes until the rewrite is over, so that
    // Stack_ChangingEncryptionLevel answers rightly throughout.
    self->encryptionBusy = 1;
    // The rewrite follows only a real change: the info record answers 0 for an equal level. The
    // mask limits it to the script part of the objects.
    if (Send<SetLevelMethod>(info, kSelSetEncryptionLevel, level) != 0)
        _GTN_REWRITESTACKOBJECTS(self, kScriptPartMask, 0, nullptr);
    self->encryptionBusy = 0;
    Release(info);
    return 0;
}

intptr_t Stack_SetLocked(Stack* self, uint8_t flag) {
    // Any flag other than 0 counts as 1, so that the comparison with the stored state works.
    const uint8_t wanted = flag != 0 ? 1 : 0;
    if (wanted == self->locked) return 0;
    // Changes must reach the file before it becomes read-only, as they cannot be written after
    // that.
    if (wanted != 0) _GTN_SAVESTACK(self, 0, 0);
    const bool changed = _GTN_SETSTACKOPENMODE(self, wanted != 0 ? kOpenReadOnly : kOpenReadWrite);
    if (wanted == 0 && changed) {
        // After unlocking, the cached cards are dropped first and the windows refreshed second, so
        // that the windows do not draw from cards cached during the lock.
        _GTN_CACHEREMOVESTACKCARDS(self);
        const DocumentServices* services = CurrentDocumentServices();
        if (services != nullptr && services->refreshStackWindows != nullptr) services->refreshStackWindows(self);
    }
    return 0;
}

intptr_t Stack_SetPattern(Stack* self, const uint8_t* pattern, int16_t number) {
    return ToInfo<SetPatternMethod>(self, kSelSetPattern, pattern, number);
}
intptr_t Stack_SetPrintInfo(Stack*, intptr_t) { return 0; }
// The info record's answer, 1 for a change, is dropped here, while Stack_SetPattern above passes
// it on.
intptr_t Stack_SetUserLevel(Stack* self, int16_t level) {
    ToInfo<SetLevelMethod>(self, kSelSetUserLevel, level);
    return 0;
}
intptr_t Stack_SetCantAbort(Stack* self, uint8_t flag) {
    ToInfo<SetStackFlagMethod>(self, kSelSetCantAbort, flag);
    return 0;
}
intptr_t Stack_GetCantAbort(Stack* self) { return ToInfo<GetStackFlagMethod>(self, kSelGetCantAbort); }
intptr_t Stack_SetCantPeek(Stack* self, uint8_t flag) {
    ToInfo<SetStackFlagMethod>(self, kSelSetCantPeek, flag);
    return 0;
}
intptr_t Stack_GetCantPeek(Stack* self) { return ToInfo<GetStackFlagMethod>(self, kSelGetCantPeek); }

// ---- Overrides ----------------------------------------------------------------

// A stack whose file is closed already (Free closes it before RootObject's
// Free asks again) has nothing left to close.
intptr_t Stack_CloseRoot(Stack* self) {
    if (self->root.base.storeRecord == nullptr) return 0;
    return _GTN_CLOSESTACKFILE(self) ? 1 : 0;
}

intptr_t Stack_Compare(Stack* self, Stack* other, int16_t depth, uint8_t delimiter) {
    Handle report = reinterpret_cast<Handle>(SendSuper<intptr_t(ObjectHandle, int16_t, uint8_t)>(
        StackClass, self, kSelCompare, other, depth, delimiter));
    // The counts below belong to depth 1. For other depths the report of the base class is the
    // whole answer.
    if (depth != 1 || other == nullptr) return reinterpret_cast<intptr_t>(report);
    auto icons = [](Stack* s) -> int32_t {
        ObjectHandle library = FirstIconLibrary(s);
        if (library == nullptr) return 0;
        // A null class counts the items of the library whatever their class.
        const int32_t n = int32_t(Send<SubObjectCountMethod>(library, kSelGetSubObjectCount, static_cast<ClassRecord*>(nullptr)));
        Release(library);
        return n;
    };
    auto menus = [](Stack* s) -> int32_t {
        ClassRecord* menu = _GTN_GETCLASSPTR(kClassIdMenu);
        return menu != nullptr ? int32_t(_GTN_GETRESOURCECOUNT(s, menu)) : 0;
    };
    // Collected in full before the comparison, so one loop can treat the four counts alike. A
    // further count needs just a new row.
    const struct {
        const unsigned char* name;
        int32_t own;
        int32_t theirs;
    } counts[] = {
        {"background count"_counted, int32_t(_GTN_GETBKGNDCOUNT(self)), int32_t(_GTN_GETBKGNDCOUNT(other))},
        {"card count"_counted, int32_t(_GTN_GETCARDCOUNT(self)), int32_t(_GTN_GETCARDCOUNT(other))},
        {"icon count"_counted, icons(self), icons(other)},
        {"menu count"_counted, menus(self), menus(other)},
    };
    for (const auto& c : counts) {
        if (c.own == c.theirs) continue;
        // The base class may have found no difference and given no report, so one is started at
        // the first count that differs.
        if (report == nullptr) report = AllocHandle(0);
        unsigned char a[256];
        unsigned char b[256];
        // The other stack's count is the old value and this one's the new, the same direction as
        // in StackInfo_Compare. With 3 cards in other and 5 here, the line goes from 3 to 5.
        LongToPString(a, c.theirs);
        LongToPString(b, c.own);
        ReportPropertyChange(report, c.name, a, b, delimiter);
    }
    return reinterpret_cast<intptr_t>(report);
}

intptr_t Stack_CreateSubObject(Stack* self, ClassRecord* cls, intptr_t background, const unsigned char* name,
                               int32_t position) {
    ObjectHandle made = nullptr;
    // The background matters for cards alone. A class that is neither card nor background is
    // created as a resource.
    if (cls == CardClass)
        made = _GTN_CREATECARD(self, name, position, reinterpret_cast<ObjectHandle>(background));
    else if (cls == BackgroundClass)
        made = _GTN_CREATEBKGND(self, name, position);
    else
        made = _GTN_CREATERESOURCE(self, cls, name, position);
    // Sent to the new object, not to the stack, and only when there is one.
    if (made != nullptr) Send<NotifyEventMethod>(made, kSelNotifyEvent, kSelCreateSubObject);
    return reinterpret_cast<intptr_t>(made);
}

// The handle's first word names the class of what it holds. A card goes into
// the background passed as position, which must be one of this stack's: a
// plain number there (a duplicate's position) names no background, and is
// refused rather than followed.
bool IsOwnBackground(Stack* self, intptr_t candidate) {
    if (candidate == 0) return false;
    const uint32_t count = _GTN_GETBKGNDCOUNT(self);
    for (uint32_t i = 0; i < count; ++i) {
        ObjectHandle background = _GTN_GETBKGNDBYNUMBER(self, int32_t(i));
        // Compared by address before the release, and candidate itself is not looked into, as it
        // may be a plain number.
        const bool same = reinterpret_cast<intptr_t>(background) == candidate;
        Release(background);
        if (same) return true;
    }
    return false;
}

intptr_t Stack_CreateSubObjectFromHandle(Stack* self, Handle data, intptr_t position, int32_t extra, int32_t) {
    // The class comes from the data and not from the caller. Data of a class other than card or
    // background gives 0.
    ClassRecord* cls = _GTN_GETCOPYCLASS(data);
    ObjectHandle made = nullptr;
    if (cls == BackgroundClass) {
        made = _GTN_PASTEBKGND(self, data, extra);
    } else if (cls == CardClass) {
        if (!IsOwnBackground(self, position)) return 0;
        made = _GTN_PASTECARD(self, reinterpret_cast<ObjectHandle>(position), data, extra);
    }
    return reinterpret_cast<intptr_t>(made);
}

intptr_t Stack_Delete(Stack* self) {
    SendSuper<OperationMethod>(StackClass, self, kSelDelete);
    const DocumentServices* services = CurrentDocumentServices();
    // Done while the stack still has its file, since the service gets nothing but the stack to
    // find the entry by.
    if (services != nullptr && services->removeRecentFile != nullptr) services->removeRecentFile(self);
    return _GTN_DELETESTACK(self) ? 1 : 0;
}

intptr_t Stack_Free(Stack* self) {
    // The order matters: the library and the icon library go while the file is still open, then
    // the file is closed, then the stack leaves the list of open stacks, and the base class comes
    // last because self must not be used after it.
    if (self->stackLibrary != nullptr) Stack_FreeDLL(self);
    Release(self->resourceMaster);
    self->resourceMaster = nullptr;
    // A null record means the file is closed already, so neither step is due. Stack_CloseRoot
    // makes the same test.
    if (self->root.base.storeRecord != nullptr) {
        _GTN_CLOSESTACKFILE(self);
        _GTN_REMOVEOPENSTACK(self, true);
    }
    ForgetObjectHandleId(self);
    return SendSuper<OperationMethod>(StackClass, self, kSelFree);
}

intptr_t Stack_GetCantDelete(Stack* self) {
    if (SendSuper<intptr_t()>(StackClass, self, kSelGetCantDelete) != 0) return 1;
    unsigned char path[256] = {};
    Send<GetPathMethod>(self, kSelGetPath, path, uint8_t(0));
    // Besides the flag, a read-only file also protects the stack. Without a path there is no file
    // to ask about.
    return path[0] != 0 && _GTN_ISFILEREADONLY(path) ? 1 : 0;
}

intptr_t Stack_GetCantModifyData(Stack* self) {
    // A locked stack answers -1 and not 1, so callers should test for a value other than 0.
    // Stack_GetCantModifyInfo does the same.
    if (self->locked != 0) return -1;
    return SendSuper<intptr_t()>(StackClass, self, kSelGetCantModifyData);
}
intptr_t Stack_GetCantModifyInfo(Stack* self) {
    if (self->locked != 0) return -1;
    return SendSuper<intptr_t()>(StackClass, self, kSelGetCantModifyInfo);
}

intptr_t Stack_GetFileVersion(Stack* self) { return intptr_t(_GTN_GETSTACKFORMATID(self)); }

intptr_t Stack_GetSubObjectCount(Stack* self, ClassRecord* cls) {
    if (cls == CardClass) return intptr_t(_GTN_GETCARDCOUNT(self));
    if (cls == BackgroundClass) return intptr_t(_GTN_GETBKGNDCOUNT(self));
    // Icons are kept inside the icon library and not directly in the stack, so they are counted
    // there. A stack without a library has 0.
    if (cls != nullptr && cls == _GTN_GETCLASSPTR(kClassIdIconData)) {
        ObjectHandle library = FirstIconLibrary(self);
        if (library == nullptr) return 0;
        const intptr_t n = Send<SubObjectCountMethod>(library, kSelGetSubObjectCount, static_cast<ClassRecord*>(nullptr));
        Release(library);
        return n;
    }
    return intptr_t(_GTN_GETRESOURCECOUNT(self, cls));
}

template <class Signature, class Value>
intptr_t ThroughIconLibrary(Stack* self, Selector selector, Value value) {
    // The value is a number, an id or a name, as Signature says. The null class and the 0 put no
    // further limit on the library's search.
    ObjectHandle library = FirstIconLibrary(self);
    if (library == nullptr) return 0;
    const intptr_t answer = Send<Signature>(library, selector, static_cast<ClassRecord*>(nullptr), intptr_t(0), value);
    Release(library);
    return answer;
}

bool IsIconItemClass(ClassRecord* cls) { return cls != nullptr && cls == _GTN_GETCLASSPTR(kClassIdIconData); }

// This function and the two after it sort by class in the same order as Stack_GetSubObjectCount. A
// class with a place of its own has to be added to all four, or the count and the lookups will
// disagree. The background narrows the search for cards and is ignored for the rest.
intptr_t Stack_GetSubObjectByNumber(Stack* self, ClassRecord* cls, intptr_t background, int32_t number) {
    if (cls == CardClass)
        return reinterpret_cast<intptr_t>(_GTN_GETCARDBYNUMBER(self, number, reinterpret_cast<ObjectHandle>(background)));
    if (cls == BackgroundClass) return reinterpret_cast<intptr_t>(_GTN_GETBKGNDBYNUMBER(self, number));
    if (IsIconItemClass(cls)) return ThroughIconLibrary<SubObjectByNumberMethod>(self, kSelGetSubObjectByNumber, number);
    return reinterpret_cast<intptr_t>(_GTN_GETRESOURCEBYNUMBER(self, cls, number));
}
intptr_t Stack_GetSubObjectByID(Stack* self, ClassRecord* cls, intptr_t background, uint32_t id) {
    if (cls == CardClass)
        return reinterpret_cast<intptr_t>(_GTN_GETCARDBYID(self, id, reinterpret_cast<ObjectHandle>(background)));
    if (cls == BackgroundClass) return reinterpret_cast<intptr_t>(_GTN_GETBKGNDBYID(self, id));
    if (IsIconItemClass(cls)) return ThroughIconLibrary<SubObjectByIdMethod>(self, kSelGetSubObjectByID, id);
    return reinterpret_cast<intptr_t>(_GTN_GETRESOURCEBYID(self, cls, id));
}
intptr_t Stack_GetSubObjectByName(Stack* self, ClassRecord* cls, intptr_t background, const unsigned char* name) {
    if (cls == CardClass)
        return reinterpret_cast<intptr_t>(_GTN_GETCARDBYNAME(self, name, reinterpret_cast<ObjectHandle>(background)));
    if (cls == BackgroundClass) return reinterpret_cast<intptr_t>(_GTN_GETBKGNDBYNAME(self, name));
    if (IsIconItemClass(cls)) return ThroughIconLibrary<SubObjectByNameMethod>(self, kSelGetSubObjectByName, name);
    return reinterpret_cast<intptr_t>(_GTN_GETRESOURCEBYNAME(self, cls, name));
}

// The class is ignored: the position word is applied to cards, whatever class is asked for.
intptr_t Stack_GetCardByOrdinal(Stack* self, ClassRecord*, ObjectHandle current, ObjectHandle background,
                                int16_t word) {
    return reinterpret_cast<intptr_t>(_GTN_GETCARDBYPOSITION(self, current, background, word));
}

intptr_t Stack_InfoDialogMessage(Stack*, intptr_t, intptr_t, intptr_t) { return 1; }

intptr_t Stack_Init(Stack* self) {
    SendSuper<OperationMethod>(StackClass, self, kSelInit);
    // These fields must be set before other messages arrive. A leftover pointer in stackLibrary or
    // resourceMaster would be taken for a loaded library, and Stack_Free would release it.
    self->stackLibrary = nullptr;
    self->openCount = 0;
    self->locked = 0;
    self->opened = 0;
    self->resourceMaster = nullptr;
    self->encryptionBusy = 0;
    self->previousEncryptionLevel = 0;
    return 0;
}

// Walks the cache for this stack's objects and passes the request to them and to the backgrounds
// of its cards. The answer is that of the last background asked, or 0 when there was none.
intptr_t Stack_ReleaseRecords(Stack* self, uint8_t all) {
    ObjectHandle released[16] = {};
    int kept = 0;
    intptr_t last = 0;
    const uint32_t count = _GTN_CACHEGETCOUNT();
    for (uint32_t i = 0; i < count; ++i) {
        ObjectHandle object = _GTN_CACHEGETCARD(i);
        if (object == nullptr || static_cast<PersistentObject*>(object)->owner != self) continue;
        Send<ReleaseRecordsMethod>(object, kSelReleaseRecords, all);
        // Only a card has a background field, so the cast below is valid just for that class.
        if (ClassOf(object) != CardClass) continue;
        ObjectHandle background = static_cast<Card*>(object)->background;
        if (background == nullptr) continue;
        bool seen = false;
        // Cards often share a background, and this list keeps it from being asked once for each
        // card.
        for (int k = 0; k < kept; ++k) seen = seen || released[k] == background;
        if (seen) continue;
        // The list holds 16 backgrounds. Further ones are still asked, but are not remembered, so
        // they can be asked again for their next card.
        if (kept < 16) released[kept++] = background;
        last = Send<ReleaseRecordsMethod>(background, kSelReleaseRecords, all);
    }
    return last;
}

intptr_t Stack_SaveObject(Stack* self, uint16_t flags, uint16_t second) {
    return _GTN_SAVESTACK(self, flags, second) ? 1 : 0;
}

// This setter and the three below check the author password first. An answer of 0 can therefore
// mean a refused password as well as no change.
intptr_t Stack_SetCantDeleteFlag(Stack* self, uint8_t flag) {
    if (!AuthorPasswordGiven(self)) return 0;
    return SendSuper<FlagSetMethod>(StackClass, self, kSelSetCantDeleteFlag, flag);
}
intptr_t Stack_SetCantModifyFlag(Stack* self, uint8_t flag) {
    if (!AuthorPasswordGiven(self)) return 0;
    return SendSuper<FlagSetMethod>(StackClass, self, kSelSetCantModifyFlag, flag);
}
intptr_t Stack_SetCantModifyDataFlag(Stack* self, uint8_t flag) {
    if (!AuthorPasswordGiven(self)) return 0;
    return SendSuper<FlagSetMethod>(StackClass, self, kSelSetCantModifyDataFlag, flag);
}
intptr_t Stack_SetCantModifyInfoFlag(Stack* self, uint8_t flag) {
    if (!AuthorPasswordGiven(self)) return 0;
    return SendSuper<FlagSetMethod>(StackClass, self, kSelSetCantModifyInfoFlag, flag);
}

void UpdateTitles(Stack* self) {
    const DocumentServices* services = CurrentDocumentServices();
    // A stack that is not counted as open needs no new titles.
    if (self->openCount != 0 && services != nullptr && services->updateStackWindowTitles != nullptr)
        services->updateStackWindowTitles(self);
}

intptr_t Stack_SetLabel(Stack* self, const unsigned char* label) {
    const intptr_t changed = SendSuper<SetTextMethod>(StackClass, self, kSelSetLabel, label);
    if (changed != 0) UpdateTitles(self);
    return changed;
}

intptr_t Stack_SetName(Stack* self, const unsigned char* name) {
    uint8_t renamed = 0;
    // The file is renamed before the object takes the name, so a failed rename leaves the stack
    // with its old name.
    if (!_GTN_RENAMESTACK(self, name, &renamed)) return 0;
    // Success with renamed at 0 means there was nothing to change. The answer is still 1, but the
    // name and the titles are left alone.
    if (renamed != 0) {
        SendSuper<SetTextMethod>(StackClass, self, kSelSetName, name);
        UpdateTitles(self);
    }
    return 1;
}

void SetText(const unsigned char* text) { SetValueText(&ResultRegister, text, true); }

// Looks the id up among the stack's own words, puts the value into ResultRegister and answers 0.
// Ids not found there go to the base class.
intptr_t Stack_GetPropertyById(Stack* self, int32_t request, ChunkList* chunk) {
    const int16_t id = PropertyIdOf(request);
    const int16_t modifier = ModifierIdOf(request);
    for (int w = 0; w < kStackWordCount; ++w) {
        if (id != Word(StackWord(w))) continue;
        // Type and path are let through with a modifier or a chunk, which the other properties
        // refuse.
        if (w != kWordType && w != kWordPath) RejectModifierAndChunk(modifier, chunk);
        unsigned char text[256] = {};
        switch (w) {
        case kWordSize: SetValueInteger(&ResultRegister, int32_t(_GTN_GETSTACKSIZE(self)), true); break;
        case kWordFreeSize: SetValueInteger(&ResultRegister, int32_t(_GTN_GETSTACKFREESIZE(self)), true); break;
        case kWordLocked: SetValueBoolean(&ResultRegister, self->locked != 0, true); break;
        case kWordCantAbort: SetValueBoolean(&ResultRegister, Stack_GetCantAbort(self) != 0, true); break;
        case kWordCantPeek: SetValueBoolean(&ResultRegister, Stack_GetCantPeek(self) != 0, true); break;
        case kWordEncryptionLevel:
            SetValueInteger(&ResultRegister, int32_t(Stack_GetEncryptionLevel(self)), true);
            break;
        case kWordType: {
            // The file version is the type id of the format, so it leads to the driver. If no
            // driver is found, text is still empty and the result is an empty string.
            StackFormatDriver* driver = _GTN_FINDSTACKFORMAT(uint32_t(Send<intptr_t()>(self, kSelGetFileVersion)));
            if (driver != nullptr && driver->name != nullptr) CopyPString(driver->name, text);
            SetText(text);
            break;
        }
        case kWordPath:
            Send<GetPathMethod>(self, kSelGetPath, text, uint8_t(1));
            SetText(text);
            break;
        case kWordCompressionFlags:
            FlagSetToText(_GTN_GETCOMPRESSIONFLAGS(self), text, kCompressionWords);
            SetText(text);
            break;
        }
        return 0;
    }
    return SendSuper<PropertyByIdMethod>(StackClass, self, kSelGetPropertyById, request, chunk);
}

// A comma-separated set of the compression words, "all" or "none"; false
// when a word is none of them.
bool ParseCompressionSet(const unsigned char* text, uint32_t* bits) {
    *bits = 0;
    // Byte 0 is the length, so the text starts at 1 and end is one past its last character.
    uint32_t at = 1;
    const uint32_t end = uint32_t(text[0]) + 1;
    bool any = false;
    // The test is <= so that the word after the last comma is handled too, even an empty one. For
    // "info, text" end is 11: the first round stops at the comma, 5, the second runs to 11, and
    // the bits are 1 + 4 = 5.
    while (at <= end) {
        unsigned char word[256] = {};
        while (at < end && text[at] != ',') {
            // The length byte grows first and then serves as the index, so the first character
            // lands at 1. Spaces are dropped wherever they stand.
            if (text[at] != ' ') word[++word[0]] = text[at];
            ++at;
        }
        ++at;
        uint32_t bit = 0;
        // The bits of earlier words are already in the output at this point, so the caller must
        // ignore them after a false.
        if (!ParseFlagWord(word, &bit, kCompressionWords)) return false;
        *bits |= bit;
        any = true;
    }
    return any;
}

intptr_t Stack_SetPropertyById(Stack* self, int32_t request, ChunkList* chunk) {
    const int16_t id = PropertyIdOf(request);
    const int16_t modifier = ModifierIdOf(request);
    // These four describe the file and cannot be set by a script. They are refused before the
    // value is evaluated.
    if (id == Word(kWordSize) || id == Word(kWordFreeSize) || id == Word(kWordType) || id == Word(kWordPath))
        return kErrNotChangeable;
    if (id == Word(kWordLocked)) {
        RejectModifierAndChunk(modifier, chunk);
        Send<SetLockedMethod>(self, kSelSetLocked, uint8_t(EvaluateBoolean() ? 1 : 0));
        return 0;
    }
    if (id == Word(kWordCantAbort) || id == Word(kWordCantPeek)) {
        RejectModifierAndChunk(modifier, chunk);
        // Evaluated once for both properties and brought to 0 or 1, the form in which the info
        // record also reads its flags back.
        const uint8_t flag = EvaluateBoolean() ? 1 : 0;
        if (id == Word(kWordCantAbort)) Stack_SetCantAbort(self, flag);
        else Stack_SetCantPeek(self, flag);
        return 0;
    }
    if (id == Word(kWordEncryptionLevel)) {
        RejectModifierAndChunk(modifier, chunk);
        // Goes through the stack's own operation and not straight to the info record, because the
        // password check and the rewrite happen there.
        Send<SetLevelMethod>(self, kSelSetEncryptionLevel, int16_t(EvaluateInteger()));
        return 0;
    }
    if (id == Word(kWordCompressionFlags)) {
        RejectModifierAndChunk(modifier, chunk);
        unsigned char text[256] = {};
        EvaluateString(text);
        uint32_t bits = 0;
        // One unknown word rejects the whole set, and the stack's flags stay as they were.
        if (!ParseCompressionSet(text, &bits)) return kErrPropertyExpected;
        const uint32_t current = _GTN_GETCOMPRESSIONFLAGS(self);
        // With 0x13 in the low half and the words script and text, the result is 0x10 + 0x06 =
        // 0x16: the four named bits are replaced and bit 0x10 survives.
        const uint16_t flags = uint16_t((current & ~kCompressionPartBits) | (bits & kCompressionPartBits));
        // The upper half of the flags goes in as a separate argument and is passed back unchanged.
        _GTN_SETCOMPRESSIONFLAGS(self, flags, uint16_t(current >> 16));
        return 0;
    }
    return SendSuper<PropertyByIdMethod>(StackClass, self, kSelSetPropertyById, request, chunk);
}

// Runs once the class record exists and completes it: messages, info class, names, property ids
// and default format.
intptr_t Stack_InitClass(ClassRecord* cls) {
    RootClassData* data = RootClassDataOf(cls);
    // Added to the flags that are there already, so that inherited ones remain.
    data->persistent.parts.classFlags |= kSendsNewMessage | kSendsDeleteMessage | kSendsOpenMessage | kSendsCloseMessage;
    // Ties stacks to StackInfo, whose operations ToInfo calls. That class has to be known before
    // this line runs.
    data->persistent.parts.infoClass = _GTN_GETCLASSPTR(kClassIdStackInfo);
    data->persistent.classCode = kStackClassCode;
    SetPersistentClassNames(cls, "stack"_counted, nullptr, nullptr,
                            "Stack"_counted);
    RegisterObjectTypeName("stack"_counted, int32_t(kClassIdStack));
    // Gives the words their ids in g_words. It has to come before the next line, which hands those
    // ids to the class.
    InternPropertyNames(kStackWords, g_words, kStackWordCount, kObjectPropertyKind);
    SetOwnPropertyIds(cls, g_words, kStackWordCount);
    data->defaultFormat = kBuiltinFormatTypeId;
    return 0;
}

// The last two, Stack_CreateStack and Stack_OpenStackRoot, take a class record in place of a stack
// and are sent with SendClass. The settings operations use the same selectors as StackInfo does.
const MethodBinding kNewOperations[] = {
    Bind<&Stack_AddResource>(kSelAddResource),
    Bind<&Stack_InstallStackMenus>(kSelInstallStackMenus),
    Bind<&Stack_ChangingEncryptionLevel>(kSelChangingEncryptionLevel),
    Bind<&Stack_ChangePassword>(kSelChangePassword),
    Bind<&Stack_Compact>(kSelCompact),
    Bind<&Stack_Close>(kSelClose),
    Bind<&Stack_DeleteResource>(kSelDeleteResource),
    Bind<&Stack_FreeDLL>(kSelFreeDLL),
    Bind<&Stack_GetDLL>(kSelGetDLL),
    Bind<&Stack_GetEncryptionLevel>(kSelGetEncryptionLevel),
    Bind<&Stack_GetFontIndex>(kSelGetFontIndex),
    Bind<&Stack_GetFontNumber>(kSelGetFontNumber),
    Bind<&Stack_GetFreeSize>(kSelGetFreeSize),
    Bind<&Stack_GetLocked>(kSelGetLocked),
    Bind<&Stack_GetMarkedCardByNumber>(kSelGetMarkedCardByNumber),
    Bind<&Stack_GetMarkedCardByPosition>(kSelGetMarkedCardByPosition),
    Bind<&Stack_GetMarkedCardCount>(kSelGetMarkedCardCount),
    Bind<&Stack_GetPattern>(kSelGetPattern),
    Bind<&Stack_GetPatternCount>(kSelGetPatternCount),
    Bind<&Stack_GetPrintInfo>(kSelGetPrintInfo),
    Bind<&Stack_GetResource>(kSelGetResource),
    Bind<&Stack_GetResourceList>(kSelGetResourceList),
    Bind<&Stack_GetResourceMaster>(kSelGetResourceMaster),
    Bind<&Stack_GetSize>(kSelGetSize),
    Bind<&Stack_GetUserLevel>(kSelGetUserLevel),
    Bind<&Stack_HasPassword>(kSelHasPassword),
    Bind<&Stack_InitDLL>(kSelInitDLL),
    Bind<&Stack_Open>(kSelOpen),
    Bind<&Stack_ProtectStack>(kSelProtectStack),
    Bind<&Stack_SaveCopy>(kSelSaveCopy),
    Bind<&Stack_SetEncryptionLevel>(kSelSetEncryptionLevel),
    Bind<&Stack_SetLocked>(kSelSetLocked),
    Bind<&Stack_SetPattern>(kSelSetPattern),
    Bind<&Stack_SetPrintInfo>(kSelSetPrintInfo),
    Bind<&Stack_SetUserLevel>(kSelSetUserLevel),
    Bind<&Stack_SetCantAbort>(kSelSetCantAbort),
    Bind<&Stack_GetCantAbort>(kSelGetCantAbort),
    Bind<&Stack_SetCantPeek>(kSelSetCantPeek),
    Bind<&Stack_GetCantPeek>(kSelGetCantPeek),
    Bind<&Stack_CreateStack>(kSelCreateStack),
    Bind<&Stack_OpenStackRoot>(kSelOpenStackRoot),
};

// Stack_InitClass, Stack_CreateRoot and Stack_OpenRoot take the class record as their first
// argument, the others a stack.
const MethodBinding kOverrides[] = {
    Bind<&Stack_CloseRoot>(kSelCloseRoot),
    Bind<&Stack_Compare>(kSelCompare),
    Bind<&Stack_CreateSubObject>(kSelCreateSubObject),
    Bind<&Stack_CreateSubObjectFromHandle>(kSelCreateSubObjectFromHandle),
    Bind<&Stack_Delete>(kSelDelete),
    Bind<&Stack_Free>(kSelFree),
    Bind<&Stack_GetCantDelete>(kSelGetCantDelete),
    Bind<&Stack_GetCantModifyData>(kSelGetCantModifyData),
    Bind<&Stack_GetCantModifyInfo>(kSelGetCantModifyInfo),
    Bind<&Stack_GetPropertyById>(kSelGetPropertyById),
    Bind<&Stack_GetFileVersion>(kSelGetFileVersion),
    Bind<&Stack_GetSubObjectCount>(kSelGetSubObjectCount),
    Bind<&Stack_GetSubObjectByNumber>(kSelGetSubObjectByNumber),
    Bind<&Stack_GetSubObjectByID>(kSelGetSubObjectByID),
    Bind<&Stack_GetSubObjectByName>(kSelGetSubObjectByName),
    Bind<&Stack_GetCardByOrdinal>(kSelGetCardByOrdinal),
    Bind<&Stack_InfoDialogMessage>(kSelInfoDialogMessage),
    Bind<&Stack_Init>(kSelInit),
    Bind<&Stack_ReleaseRecords>(kSelReleaseRecords),
    Bind<&Stack_SaveObject>(kSelSaveObject),
    Bind<&Stack_SetCantDeleteFlag>(kSelSetCantDeleteFlag),
    Bind<&Stack_SetCantModifyFlag>(kSelSetCantModifyFlag),
    Bind<&Stack_SetCantModifyDataFlag>(kSelSetCantModifyDataFlag),
    Bind<&Stack_SetCantModifyInfoFlag>(kSelSetCantModifyInfoFlag),
    Bind<&Stack_SetLabel>(kSelSetLabel),
    Bind<&Stack_SetName>(kSelSetName),
    Bind<&Stack_SetPropertyById>(kSelSetPropertyById),
    Bind<&Stack_InitClass>(kSelInitClass),
    Bind<&Stack_CreateRoot>(kSelCreateRoot),
    Bind<&Stack_OpenRoot>(kSelOpenRoot),
};

}  // namespace

// Null or an empty string removes the folder, and searches then start in the current directory
// again.
void SetCurrentStackFolder(const unsigned char* folder) {
    if (folder == nullptr) g_currentFolder[0] = 0;
    else CopyPString(folder, g_currentFolder);
}

// The folder set by SetCurrentStackFolder wins. False comes back only when none is set and the
// current directory cannot be had; OpenStackAlongPath then goes on to the remembered folders.
bool CurrentStackFolder(unsigned char* destination) {
    if (g_currentFolder[0] != 0) {
        CopyPString(g_currentFolder, destination);
        return true;
    }
    return _GTN_GETCURRENTDIR(destination);
}

// Stack_InitClass is named here as well as in kOverrides. StackClass is given by address, and
// SendSuper in the overrides above depends on its being set.
const ClassRegistration kStackRegistration = {
    &StackClass, kRootClassDataSize, sizeof(Stack), kNewOperations, kOverrides, &Stack_InitClass, nullptr,
};

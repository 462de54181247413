#include "stackdb/library.h"

#include "platform/util/resources.h"
#include "stackdb/keva.h"
#include "stackdb/keva_constants.h"
#include "stackdb/keva_imports.h"

namespace {

// The library's string table; the texts are the ones error reports and
// dialogs show, so they stay exactly as they are.
constexpr StringResource kKevaStrings[] = {
    {kStrPromptUserPassword, "Please type the current user password:"},
    {kStrPromptNewUserPassword, "Type new user password:"},
    {kStrPromptAuthorPassword, "Please type current author's password:"},
    {kStrPromptNewAuthorPassword, "Type new author's password:"},
    {kStrConfirmNewPassword, "Confirm new password:"},
    {kStrPasswordInvalid, "Password invalid, please try again."},
    {kStrBuiltinFormatName, "Lumbra 3.0 Stack"},
    {kStrPasswordsNotTransferred,
     "Passwords cannot be transferred between stack types.  Please retype password(s)."},
    {uint16_t(kErrNoMemory), "no memory"},
    {uint16_t(kErrCantCreateStack), "can't create stack"},
    {uint16_t(kErrCantOpenStack), "can't open stack"},
    {uint16_t(kErrCantCloseStack), "can't close stack"},
    {uint16_t(kErrFileNotFound), "file not found"},
    {uint16_t(kErrNoAccessPermission), "no access permission"},
    {uint16_t(kErrDiskFull), "disk full"},
    {uint16_t(kErrWriteError), "write error"},
    {uint16_t(kErrReadError), "read error"},
    {uint16_t(kErrCantLockFile), "can't lock file"},
    {uint16_t(kErrCantUnlockFile), "can't unlock file"},
    {uint16_t(kErrNotAStack), "not a stack"},
    {uint16_t(kErrBadStack), "bad stack"},
    {uint16_t(kErrEntryNotFound), "entry not found"},
};

KevaImportTable imports = {};

// Registers the module when the library is loaded, so that the program finds
// it in the module list before the first error.
[[maybe_unused]] const ModuleHandle loadedModule = KevaModule();

}  // namespace

ModuleHandle KevaModule() {
    ModuleHandle module = AddResourceModule(kKevaModuleName);
    // A module list emptied since the last call gives back a fresh module
    // without texts: feed it again.
    unsigned char probe[256];
    if (module != nullptr && !LoadStringResource(probe, module, uint16_t(kErrNoMemory))) {
        AddStringTable(module, kKevaStrings, sizeof kKevaStrings / sizeof kKevaStrings[0]);
    }
    return module;
}

bool LoadKevaString(unsigned char* destination, uint16_t id) {
    return LoadStringResource(destination, KevaModule(), id);
}

const KevaImportTable& KevaImports() { return imports; }

extern "C" {

void _GTN_REPORTSTACKERROR(int16_t error) { SetUtilityError(error, KevaModule()); }

void _GTN_SETKEVAIMPORTS(const KevaImportTable* table) {
    imports = table != nullptr ? *table : KevaImportTable{};
}

}  // extern "C"

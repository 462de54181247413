/*
 * Commands that open an object's script or info, take a menu off a bar, and switch objects on or
 * off. Each reads its operands with the scanner, raises an error when one is missing, and then
 * leaves the work to the object by sending it a message.
 */
#include "commands/object_commands.h"

#include "commands/command_errors.h"
#include "commands/object_operands.h"
#include "objects/component_base.h"
#include "objects/persistent_operations.h"
#include "runtime/retained.h"
#include "script/command_table.h"
#include "script/evaluator.h"
#include "script/property_values.h"
#include "script/reference_resolution.h"
#include "script/scanner.h"
#include "script/script_constants.h"
#include "script/vocabulary.h"
#include "ui/menu_objects.h"
#include "ui/menu_references.h"
#include "ui/menu_views.h"

namespace {

// Selections in the script editor are 0-based offsets up to this.
constexpr int32_t kMaxScriptOffset = 32767;

using EditScriptMethod = intptr_t(intptr_t start, intptr_t end);
using FlagMethod = intptr_t(uint8_t flag);

// A 1-based character position as the editor's 0-based offset.
int32_t ReadScriptOffset() {
    // Position 1 gives offset 0 and 32768 gives 32767; 0 and 32769 both raise. The subtraction is
    // done in 64 bits because the lowest 32-bit position would overflow.
    int32_t position = 0;
    if (const int32_t error = TryEvaluateInteger(&position); error != 0) RaiseScriptError(error);
    const int64_t offset = int64_t(position) - 1;
    if (offset < 0 || offset > kMaxScriptOffset) RaiseScriptError(kErrIntegerTooLarge);
    return int32_t(offset);
}

// The order is an optional "the", then "info" or "script", then "of" or "in", then a class or an
// object.
void EditCommand() {
    AcceptWord(kWordThe);
    const bool info = AcceptWord(kWordInfo);
    if (!info && !AcceptWord(kWordScript)) RaiseScriptError(kErrScriptOrInfoExpected);
    if (!AcceptWord(kWordOf) && !AcceptWord(kWordIn)) RaiseScriptError(kErrOfExpected);
    if (AcceptWord(kWordClass)) {
        // For a class only the script can be edited, so "info" is refused before the name is read.
        if (info) RaiseScriptError(kErrObjectExpected);
        ClassRecord* cls = AcceptClassName();
        if (cls == nullptr) RaiseScriptError(kErrClassNameExpected);
        SendClass<intptr_t()>(cls, kSelEditClassScript);
        return;
    }
    Retained<> object(ResolveScriptObjectOrValue(true));
    if (!object) RaiseScriptError(kErrObjectExpected);
    if (info) {
        Send<intptr_t()>(object.get(), kSelEditInfo);
        return;
    }
    // Without "select" both offsets are 0. "select from 5 to 10" gives 4 and 9, and "select 5"
    // gives 4 for both. The end is not compared with the start here.
    int32_t start = 0, end = 0;
    if (AcceptWord(kWordSelect)) {
        AcceptWord(kWordFrom);
        start = end = ReadScriptOffset();
        if (AcceptWord(kWordTo)) end = ReadScriptOffset();
    }
    Send<EditScriptMethod>(object.get(), kSelEditScript, intptr_t(start), intptr_t(end));
}

void RemoveCommand() {
    ObjectHandle found = nullptr;
    if (TryResolveMenu(&found) != 0 || found == nullptr) RaiseScriptError(kErrMenuDoesNotExist);
    // Takes over the reference the resolver handed out, so the menu is released even on the early
    // exits below.
    Retained<> menu(found);
    Retained<> bar;
    // Without "from" the menu is taken off the current menu bar.
    if (AcceptWord(kWordFrom)) bar.reset(ResolveMenubarReference());
    else bar.reset(MenubarOfKind(kMenubarCurrent));
    if (!bar) RaiseScriptError(kErrNoMenuContext);
    Send<intptr_t(ObjectHandle)>(bar.get(), kSelRemove, menu.get());
}

// Two selectors exist for the same request. The object is asked which it understands, and one that
// understands both gets only the first. An object with neither raises the same error as a missing
// reference.
void SetEnabledOf(bool enabled) {
    Retained<> object(ResolveScriptObjectReference(false));
    if (!object) RaiseScriptError(kErrObjectReferenceExpected);
    if (Understands(object.get(), kSelSetEnabled))
        Send<FlagMethod>(object.get(), kSelSetEnabled, uint8_t(enabled ? 1 : 0));
    else if (Understands(object.get(), kSelSetEnable))
        Send<FlagMethod>(object.get(), kSelSetEnable, uint8_t(enabled ? 1 : 0));
    else
        RaiseScriptError(kErrObjectReferenceExpected);
}

void EnableCommand() { SetEnabledOf(true); }
void DisableCommand() { SetEnabledOf(false); }

}  // namespace

void InstallObjectCommands() {
    InstallBuiltinCommandBody(kWordEdit, &EditCommand);
    InstallBuiltinCommandBody(kWordRemove, &RemoveCommand);
    InstallBuiltinCommandBody(kWordEnable, &EnableCommand);
    InstallBuiltinCommandBody(kWordDisable, &DisableCommand);
}

/*
 * Carries out set and delete by reading their operands from the scanner and passing the work to
 * the owner of the thing changed. DeleteCommand tries its three keywords first, then a chunk
 * chain, and takes what remains as an object. Failures are raised as script errors, so objects,
 * references and destinations sit in scope holders that release them while the error unwinds. A
 * reference is given up with take() only at the moment Delete is sent, after the checks have
 * passed.
 */
#include "script/set_delete_commands.h"

#include "objects/background_object.h"
#include "objects/card_object.h"
#include "stackdb/contracts/persistent_object.h"
#include "objects/persistent_operations.h"
#include "objects/stack_object.h"
#include "platform/util/files.h"
#include "platform/util/pstring.h"
#include "platform/util/scope_exit.h"
#include "runtime/retained.h"
#include "script/chunks.h"
#include "script/command_table.h"
#include "script/destinations.h"
#include "script/evaluator.h"
#include "script/global_properties.h"
#include "script/modification_checks.h"
#include "script/object_path.h"
#include "script/property_references.h"
#include "script/reference_resolution.h"
#include "script/registries.h"
#include "script/scanner.h"
#include "script/script_constants.h"
#include "script/script_errors.h"
#include "script/variables.h"
#include "script/vocabulary.h"
#include "stackdb/keva.h"
#include "stackdb/keva_constants.h"

namespace {

// User property names are kept to this many characters.
constexpr uint8_t kMaxPropertyName = 31;

// Stops at the first word that matches, so only one of the two is consumed.
bool AcceptOfOrIn() { return AcceptWordToken(kWordOf) || AcceptWordToken(kWordIn); }

// The name with every blank taken out.
void RemoveBlanks(unsigned char* counted) {
    uint8_t kept = 0;
    for (uint8_t i = 1; i <= counted[0]; ++i)
        if (counted[i] != ' ' && counted[i] != '\t') counted[++kept] = counted[i];
    counted[0] = kept;
}

// "delete property name of class [of stack]": the name leaves the stack's
// table of user property names of that class.
void DeletePropertyName() {
    unsigned char name[256];
    EvaluateString(name);
    RemoveBlanks(name);
    // Tested after the blanks are gone: a name of blanks only counts as empty, and "2 sides" is
    // refused as "2sides".
    if (name[0] == 0 || (name[1] >= '0' && name[1] <= '9')) RaiseScriptError(kErrPropertyExpected);
    // Blanks don't count towards the limit, since they were removed above.
    if (name[0] > kMaxPropertyName) RaiseScriptError(kErrNameTooLong);
    if (!AcceptOfOrIn()) RaiseScriptError(kErrOfExpected);
    ClassRecord* classRecord = ResolveClassNameOrValue();
    if (classRecord == nullptr) RaiseScriptError(kErrClassNameExpected);
    Retained<> stack;
    if (AcceptOfOrIn()) {
        stack.reset(ResolveObjectOrValue());
        // StackClass is tested before the class check uses it.
        if (stack.get() == nullptr || StackClass == nullptr || !_GTN_ISCLASS(stack.get(), StackClass))
            RaiseScriptError(kErrStackNameExpected);
    } else {
        stack.reset(GetCurrentStackObject());
    }
    BlockRecord* record = stack.get() != nullptr ? StoreRecordOf(stack.get()) : nullptr;
    if (record == nullptr) RaiseScriptError(kErrStackNameExpected);
    // Folded so that the letter case written in the script doesn't decide which entry goes.
    FoldPStringCase(name);
    _GTN_NAMETABLEDELETE(record, classRecord->classId, name);
}

void DeleteVariableCommand() {
    if (TheTokenState.tokenCode != kTokenWord) RaiseScriptError(kErrVariableNameExpected);
    unsigned char name[kMaxVariableName + 1];
    // The word itself is the name and is not evaluated: "delete variable x" removes x, whatever x
    // contains.
    CopyPStringMax(TheTokenState.word, name, kMaxVariableName);
    const int32_t error = DeleteVariable(name);
    if (error != 0) RaiseScriptError(error);
    // Reached only on success; after an error the scanner still stands on the name.
    NextToken();
}

// A stack file goes through its stack, which must allow it; an open text
// file is closed first; any other file is simply deleted.
void DeleteFileCommand() {
    unsigned char name[256];
    EvaluateString(name);
    if (name[0] == 0) RaiseScriptError(kErrCantDelete);
    const FileRef open = FindOpenFile(name);
    if (open != kNoFileRef) {
        // A file found open is not tried as a stack; it goes straight to the plain delete at the
        // end.
        CloseFileRef(open);
    } else if (StackClass != nullptr) {
        // A null answer means no stack was opened, and the name falls through to the plain file
        // delete.
        Retained<> stack(
            reinterpret_cast<ObjectHandle>(SendClass<OpenRootMethod>(StackClass, kSelOpenRoot, 0u, kOpenReadWrite, name)));
        if (stack.get() != nullptr) {
            // Checked while the holder still owns the stack, so a refusal releases it.
            if (!CanDeleteObject(stack.get(), false)) RaiseScriptError(kErrCantDelete);
            // Delete takes the reference over.
            if (Send<OperationMethod>(stack.take(), kSelDelete) == 0) RaiseScriptError(kErrCantDelete);
            return;
        }
    }
    if (!_GTN_FILEDELETE(name)) RaiseScriptError(kErrCantDelete);
}

void DeleteObjectCommand() {
    Retained<> object(ResolveObjectOrValue());
    if (object.get() == nullptr) RaiseScriptError(kErrObjectExpected);
    if (!CanDeleteObject(object.get(), false)) RaiseScriptError(kErrCantDelete);
    // Both flags are worked out before the object is given away, and isCard also picks the error
    // text below.
    const bool isCard = CardClass != nullptr && _GTN_ISCLASS(object.get(), CardClass);
    const bool isBackground = BackgroundClass != nullptr && _GTN_ISCLASS(object.get(), BackgroundClass);
    if (isCard || isBackground) {
        Retained<> stack(reinterpret_cast<ObjectHandle>(Send<ObjectGetterMethod>(object.get(), kSelGetStackObject)));
        // Counts the stack's objects of the same class as the one to delete. With two, one remains
        // and the delete goes on; with one it is refused. An object without a stack gives 0 and is
        // refused too.
        const intptr_t count =
            stack.get() != nullptr
                ? Send<SubObjectCountMethod>(stack.get(), kSelGetSubObjectCount, ClassOf(object.get()))
                : 0;
        if (count < 2) RaiseScriptError(isCard ? kErrCantDeleteLastCard : kErrCantDeleteLastBackground);
    }
    // Delete sends the delete messages and takes the reference over.
    if (Send<OperationMethod>(object.take(), kSelDelete) == 0) RaiseScriptError(kErrCantDelete);
}

}  // namespace

int32_t DeleteVariable(const unsigned char* name) {
    ScriptContext* context = GetVariablesContext();
    if (context == nullptr) return kErrVariableNameExpected;
    // With no locals, or locals that are the globals themselves, the name is deleted as a global;
    // otherwise the handler's own table gets the request.
    if (context->locals == nullptr || context->locals == context->globals)
        return ContextDeleteGlobalVar(context, name);
    return int32_t(Send<VarNameSignature>(context->locals, kSelDeleteVar, name));
}

void SetCommand() {
    PropertyReference reference;
    // On failure a negative propertyId means the property was not recognised; otherwise its object
    // is what is missing. The release guard is set up only after a successful parse.
    if (TryParsePropertyReference(&reference) != 0)
        RaiseScriptError(reference.propertyId < 0 ? kErrPropertyExpected : kErrObjectExpected);
    ScopeExit release([&reference] { ReleasePropertyReference(&reference); });
    if (!AcceptWordToken(kWordTo)) RaiseScriptError(kErrToExpected);
    // The setter reads the value from the scanner, which must therefore stand just after "to".
    const int32_t error = SetReferencedProperty(reference);
    // Releases the reference before the error is raised; the error id is a plain number and
    // outlives it.
    release.RunNow();
    if (error != 0) RaiseScriptError(error);
}

void DeleteCommand() {
    // The keywords are tested before any chunk or object is parsed, so a word accepted here
    // settles the form for good.
    if (AcceptWordToken(kWordProperty)) {
        DeletePropertyName();
        return;
    }
    if (AcceptWordToken(kWordVariable)) {
        DeleteVariableCommand();
        return;
    }
    if (AcceptWordToken(kWordFile)) {
        DeleteFileCommand();
        return;
    }
    // The destination is released before the chunk list is freed.
    OwnedChunkList chunks(ParseChunkChain(nullptr, false, false));
    OwnedDestination destination;
    // No chunk specs means the statement names a whole object, which is parsed from here on by
    // DeleteObjectCommand.
    if (CountChunkSpecs(chunks.get()) > 0) {
        if (!ParseDestination(destination.get(), true)) RaiseScriptError(kErrContainerExpected);
        const int32_t error = DeleteFromDestination(destination.get(), chunks.get());
        if (error != 0) RaiseScriptError(error);
        return;
    }
    DeleteObjectCommand();
}

// Binds the bodies to their command words, so this has to run before a script uses set or delete.
void InstallPropertyCommands() {
    InstallBuiltinCommandBody(kWordSet, &SetCommand);
    InstallBuiltinCommandBody(kWordDelete, &DeleteCommand);
    RegisterEngineGlobalProperties();
}

/*
 * Implements the statements that add and remove library stacks and the one that chooses a tool.
 * "start using" and "stop using" check their second word and then share the code of library and
 * release. ChooseCommand sends the chosen tool to the application as either an edit tool or a
 * paint tool, and may first switch the edit tool so that painting is possible.
 */
#include "commands/library_tool_commands.h"

#include "commands/command_errors.h"
#include "commands/object_operands.h"
#include "runtime/retained.h"
#include "script/command_table.h"
#include "script/library_stacks.h"
#include "script/object_references.h"
#include "script/reference_resolution.h"
#include "script/registries.h"
#include "script/scanner.h"
#include "script/script_constants.h"
#include "script/tool_names.h"
#include "script/vocabulary.h"
#include "script/global_properties.h"
#include "shell/card_view.h"
#include "stackdb/contracts/class_ids.h"
#include "stackdb/keva.h"

namespace {

using ToolMethod = intptr_t(int16_t tool);

// The stack at the scanner, "readonly" and "readwrite" allowed after its
// name; the resolution's error raised.
Retained<> StackWithModeWords() {
    const bool previous = SwapStackModeWords(true);
    ObjectHandle stack = nullptr;
    const int32_t error = TryResolveStack(&stack);
    // Put back before either error is raised, since a raise leaves this function at once and the
    // mode would stay on.
    SwapStackModeWords(previous);
    if (error != 0) RaiseScriptError(error);
    if (stack == nullptr) RaiseScriptError(kErrStackDoesNotExist);
    return Retained<>(stack);
}

void LibraryCommand() {
    Retained<> stack = StackWithModeWords();
    AddLibraryStack(stack.get(), false);
}

void ReleaseCommand() {
    // The word is optional here, and "stop using" also arrives at this point. Unlike library,
    // every failure to resolve the stack is reported as the one error that it does not exist.
    AcceptWord(kWordLibrary);
    ObjectHandle stack = nullptr;
    if (TryResolveStack(&stack) != 0 || stack == nullptr) RaiseScriptError(kErrStackDoesNotExist);
    Retained<> held(stack);
    RemoveLibraryStack(held.get());
}

void StartCommand() {
    if (!AcceptWord(kWordUsing)) RaiseScriptError(kErrMissingParameter);
    LibraryCommand();
}

void StopCommand() {
    if (!AcceptWord(kWordUsing)) RaiseScriptError(kErrMissingParameter);
    ReleaseCommand();
}

// The application the tool names are read from.
void SetApplicationTool(Selector setter, int16_t tool) {
    Retained<> application(GetApplicationObject());
    if (Understands(application.get(), setter)) Send<ToolMethod>(application.get(), setter, tool);
}

// Whether parts of the class under an editing tool can be painted on: the
// bitmap parts (canvases and paint objects).
bool ToolPaints(int16_t tool) {
    // Editing tools number the part classes upward from kToolFirstClass, so subtracting it gives
    // the class id. An unknown class, or a missing bitmap or canvas class, simply counts as not
    // paintable.
    ClassRecord* cls = GetClassById(int16_t(tool - kToolFirstClass));
    ClassRecord* bitmap = _GTN_GETCLASSPTR(kClassIdBitmapObject);
    ClassRecord* canvas = CanvasClassRecord();
    return cls != nullptr && ((bitmap != nullptr && _GTN_ISSUPERCLASS(cls, bitmap)) ||
                              (canvas != nullptr && _GTN_ISSUPERCLASS(cls, canvas)));
}

void ChooseCommand() {
    int16_t tool = 0;
    const int32_t kind = ParseToolName(&tool);
    if (kind == kNotATool) RaiseScriptError(kErrIllegalTool);
    if (kind == kEditToolName) {
        SetApplicationTool(kSelSetEditTool, tool);
        return;
    }
    const int16_t editing = ApplicationEditTool();
    // A paint tool needs an edit tool that allows painting. Browse and the tools of classes that
    // cannot be painted on are switched to painting first; the tool of a bitmap class stays as it
    // is.
    if (editing != kToolPainting && tool != kToolPainting) {
        if (editing == kToolBrowse || (editing >= kToolFirstClass && !ToolPaints(editing)))
            SetApplicationTool(kSelSetEditTool, kToolPainting);
    }
    SetApplicationTool(kSelSetPaintTool, tool);
}

}  // namespace

void InstallLibraryToolCommands() {
    InstallBuiltinCommandBody(kWordLibrary, &LibraryCommand);
    InstallBuiltinCommandBody(kWordRelease, &ReleaseCommand);
    InstallBuiltinCommandBody(kWordStart, &StartCommand);
    InstallBuiltinCommandBody(kWordStop, &StopCommand);
    InstallBuiltinCommandBody(kWordChoose, &ChooseCommand);
}

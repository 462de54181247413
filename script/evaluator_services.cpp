/*
 * Holds what the other parts of the engine install for the evaluator: procedure tables, single
 * procedures and three script settings, all in file-level variables. The setters store table
 * pointers as given, without copying, so a table must stay alive as long as it is installed. The
 * pointers start null and the settings false. Only the parameter list is worked out on request,
 * from an installed source or else from the message path.
 */
#include "script/evaluator_services.h"

#include "script/message_path.h"

namespace {

const VariableAccess* Variables = nullptr;
const ObjectServices* Objects = nullptr;
ParameterListProc ParameterSource = nullptr;
const OfFunctionMessages* OfFunctions = nullptr;
DateTextProc DateParser = nullptr;
bool ExactComparison = false;
bool OffsetIgnoresCase = false;
bool FormatVariables = false;

}  // namespace

void SetVariableAccess(const VariableAccess* access) { Variables = access; }
const VariableAccess* GetVariableAccess() { return Variables; }
void SetObjectServices(const ObjectServices* services) { Objects = services; }
const ObjectServices* GetObjectServices() { return Objects; }

void SetOfFunctionMessages(const OfFunctionMessages* messages) { OfFunctions = messages; }
const OfFunctionMessages* GetOfFunctionMessages() { return OfFunctions; }

void SetParameterListSource(ParameterListProc proc) { ParameterSource = proc; }
bool GetCurrentParameterList(const ScriptValue** entries, int32_t* count) {
    *entries = nullptr;
    *count = 0;
    // An installed source decides alone: when it answers false, the message path is not asked.
    if (ParameterSource != nullptr) return ParameterSource(entries, count);
    const ParameterList* list = CurrentParameterList();
    // With no running handler the outputs keep the null and 0 set above.
    if (list == nullptr) return false;
    *entries = list->data();
    *count = int32_t(list->size());
    return true;
}

void SetDateTextParser(DateTextProc proc) { DateParser = proc; }
DateTextProc GetDateTextParser() { return DateParser; }

void SetExactComparison(bool exact) { ExactComparison = exact; }
bool GetExactComparison() { return ExactComparison; }
void SetOffsetIgnoresCase(bool ignore) { OffsetIgnoresCase = ignore; }
bool GetOffsetIgnoresCase() { return OffsetIgnoresCase; }
void SetFormatVariables(bool format) { FormatVariables = format; }
bool GetFormatVariables() { return FormatVariables; }

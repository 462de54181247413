/*
 * Connects the command modules to the script engine in a single pass. Once InstallCommandLayer has
 * run, control goes the other way: the engine and the shell reach the command code through the
 * pointers stored here. Most modules bring an installer of their own, while convert, answer, ask
 * and confirm are entered directly under their vocabulary words. A new command module takes effect
 * only when its installation is added to this pass.
 */
#include "commands/command_layer.h"

#include "commands/answer_commands.h"
#include "commands/arithmetic_commands.h"
#include "commands/card_history.h"
#include "commands/clock_input_functions.h"
#include "commands/convert_command.h"
#include "commands/create_commands.h"
#include "commands/dde_commands.h"
#include "commands/dde_functions.h"
#include "commands/define_command.h"
#include "commands/environment_functions.h"
#include "commands/file_commands.h"
#include "commands/find_command.h"
#include "commands/go_command.h"
#include "commands/keyboard_commands.h"
#include "commands/library_tool_commands.h"
#include "commands/maintenance_commands.h"
#include "commands/mark_commands.h"
#include "commands/menu_commands.h"
#include "commands/object_commands.h"
#include "commands/play_help_mono_commands.h"
#include "commands/print_command.h"
#include "commands/print_state.h"
#include "commands/push_pop_commands.h"
#include "commands/script_input_commands.h"
#include "commands/show_hide_commands.h"
#include "commands/stack_window_commands.h"
#include "commands/sort_command.h"
#include "commands/visual_command.h"
#include "platform/util/pstring.h"
#include "script/command_table.h"
#include "shell/card_window_entries.h"
#include "shell/window_peer.h"
#include "script/evaluator_services.h"
#include "script/vocabulary.h"
#include "services/date_time_text.h"

namespace {

// Tells whether a text reads as a date in any form the parser accepts. The two null arguments
// leave out the parsed results, since only the verdict is wanted.
bool IsDateText(const unsigned char* text, uint32_t length) {
    unsigned char counted[256];
    // The copy is cut at 255 bytes to fit the counted string, and the length test below then
    // refuses the cut text. A text of 300 bytes is therefore no date, even if its first 255 bytes
    // would parse.
    BytesToPString(text, length > 255 ? 255 : length, counted);
    return length <= 255 && ParseDateTimeText(counted, nullptr, nullptr, kParseAnyForm);
}

// Quitting ends a print job a script left open.
const CardWindowEntries kCardWindowEntries{&DestroyLargeView, &CloseScriptPrinting};

}  // namespace

void InstallCommandLayer() {
    InstallBuiltinCommandBody(kWordConvert, &ConvertCommand);
    InstallBuiltinCommandBody(kWordAnswer, &AnswerCommand);
    InstallBuiltinCommandBody(kWordAsk, &AskCommand);
    InstallBuiltinCommandBody(kWordConfirm, &ConfirmCommand);
    InstallArithmeticCommands();
    InstallKeyboardCommands();
    InstallScriptInputCommands();
    InstallVisualCommand();
    InstallClockInputFunctions();
    InstallEnvironmentFunctions();
    InstallMenuCommands();
    InstallDefineCommand();
    InstallShowHideCommands();
    InstallStackWindowCommands();
    InstallMaintenanceCommands();
    InstallObjectCommands();
    InstallCreateCommands();
    InstallLibraryToolCommands();
    InstallFileCommands();
    InstallPlayHelpMonoCommands();
    InstallPrintCommand();
    // The table is handed over by address, which works because it has static storage and outlives
    // this call.
    InstallCardWindowEntries(&kCardWindowEntries);
    InstallDdeCommands();
    InstallDdeFunctions();
    InstallGoCommand();
    InstallPushPopCommands();
    InstallFindCommand();
    InstallMarkCommands();
    InstallSortCommand();
    InstallCardHistory();
    SetDateTextParser(&IsDateText);
}

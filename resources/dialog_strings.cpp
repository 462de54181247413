// Texts of the program's dialogs: captions, labels, button texts and the
// file dialogs' titles and filters.
#include <iterator>

#include "resources/dialog_resource_ids.h"
#include "resources/program_strings.h"

namespace {

// Pairs string ids with the English texts of the dialogs, so that wording can change here without
// touching the code that asks for a text by id. An ampersand marks the next letter as the label's
// keyboard mnemonic, and the file filters alternate a description and a pattern, closing each with
// a bar. Texts such as "Where is " keep their outer spaces for joining to other words.
const StringResource kDialogStrings[] = {
    {kStrEnterNewPassword, "Enter new password"},
    {kStrColorPatternTitle, "Color / Pattern"},
    {kStrTextColorTitle, "Text Color"},
    {kStrSampleText, "Sample Text"},
    {kStrOpenStackTitle, "Open Stack"},
    {kStrSaveStackTitle, "Save Stack"},
    {kStrNewStackTitle, "New Stack"},
    {kStrImportTitle, "Import"},
    {kStrFileOpenTitle, "File Open"},
    {kStrExportTitle, "Export"},
    {kStrResourceFileTitle, "Resource File"},
    {kStrFilesWord, " Files "},
    {kStrAllFilesFilter, "All Files (*.*)|*.*|"},
    {kStrIconFilesFilter, "Icon Files (*.ico)|*.ico|"},
    {kStrCursorFilesFilter, "Cursor Files (*.cur)|*.cur|"},
    {kStrUntitledStack, "untitled.sta"},
    {kStrWhereIs, "Where is "},
    {kStrFindWhatLabel, "&Find what string:"},
    {kStrReplaceWithLabel, "R&eplace with string:"},
    {kStrFindInLabel, "&In (optional, e.g. card field 1):"},
    // The user-break dialog's third button stops the script and opens its editor.
    {kStrBreakThirdButton, "&Edit Script"},
    {kStrBreakButton, "&Break"},
    {kStrContinueButton, "&Continue"},
    {kStrFindTitle, "Find"},
    {kStrReplaceTitle, "Replace"},
    {kStrAskTitle, "Ask"},
    {kStrAnswerTitle, "Answer"},
    {kStrAlertTitle, "Alert"},
    {kStrConfirmTitle, "Confirm"},
    {kStrPasswordTitle, "Password"},
    {kStrMessageTitle, "Message"},
    {kStrCancelRequested, "Cancel Requested:"},
    {kStrConvertBkgnd, "Bkgnd"},
    {kStrConvertCard, "Card"},
    {kStrConvertResource, "Resource"},
};

}  // namespace

// The array has no end marker, so its length travels with the pointer, and std::size follows added
// entries. Being const, the table is visible to other files only through an earlier extern
// declaration in a header.
const ProgramStringTable kDialogStringTable = {kDialogStrings, std::size(kDialogStrings)};

// Texts the modification checks show: the refusals and the names of the
// user levels they are refused at. Each refusal text ends where the class
// name or level name it is followed by begins.
#include <iterator>
#include "resources/program_strings.h"
#include "resources/modification_string_ids.h"

namespace {

const StringResource kModificationStrings[] = {
    {kMsgCantDelete, "Can't delete "},
    {kMsgNotAllowedInLevel, "This operation is not allowed in "},
    {kMsgBrowsingLevel, "browsing level"},
    {kMsgTypingLevel, "typing level"},
    {kMsgPaintingLevel, "painting level"},
    {kMsgAuthoringLevel, "authoring level"},
    {kMsgCantModifyData, "can't modify data of "},
    {kMsgCantModifyInfo, "can't modify info or script of "},
    {kMsgStackIsReadOnly, "stack is read only"},
    // A file is never deleted from a dialog that does not say so.
    {kMsgDeleteStackWarning,
     "Delete this stack? Its file is removed from the disk with all its cards and backgrounds. This cannot be undone."},
    {kMsgDeleteWarningTitle, "Delete"},
    {kMsgDeleteBackgroundWarning,
     "Delete this background? Every card of the background is deleted with it. This cannot be undone."},
};

}  // namespace

const ProgramStringTable kModificationStringTable = {kModificationStrings, std::size(kModificationStrings)};

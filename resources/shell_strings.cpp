// Texts of the application shell: the product name and the version lines
// of the splash and About box, the quit-time save failures, the start-up
// memory check, the palettes' reduced system menu, the painting tools
// palette's title and the alert for an extension library that cannot be
// loaded.
#include <iterator>
#include "resources/program_strings.h"

namespace {

const StringResource kShellStrings[] = {
    {3, "Lumbra"},
    {28, "Hide"},
    {29, "Move"},
    {31, "Painting Tools"},
    {160, "An error occurred while attempting to save stack changes.  Please make sufficient disk space available "
          "and try again."},
    {161, "An error occurred while attempting to save library changes.  Please make sufficient disk space available "
          "and try again."},
    {364, "There is not enough memory to start Lumbra. Close other applications and/or decrease caches and try "
          "again."},
    {365, "Can't load Software Slot Extension: "},
    {1002, "Version 3.06.5"},
    {1003, "Cards and stacks"},
};

}  // namespace

const ProgramStringTable kShellStringTable = {kShellStrings, std::size(kShellStrings)};

// Texts the drawing subsystem reports.
#include <iterator>
#include "resources/program_strings.h"

namespace {

const StringResource kGraphicsStrings[] = {
    {kMsgMemoryExhausted, "Memory Exhausted.  Cannot load/create necessary resources."},
};

}  // namespace

const ProgramStringTable kGraphicsStringTable = {kGraphicsStrings, std::size(kGraphicsStrings)};

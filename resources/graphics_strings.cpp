// Texts the drawing subsystem reports (picture and icon imports report 24
// and 340 through the utility error).
#include <iterator>
#include "resources/program_strings.h"

namespace {

const StringResource kGraphicsStrings[] = {
    {24, "Out of Memory"},
    {kMsgMemoryExhausted, "Memory Exhausted.  Cannot load/create necessary resources."},
    {340, "Icon or cursor file format invalid"},
};

}  // namespace

const ProgramStringTable kGraphicsStringTable = {kGraphicsStrings, std::size(kGraphicsStrings)};

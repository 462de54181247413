// Texts the drawing subsystem reports (picture and icon imports report 24
// and 340 through the utility error) and the printing texts.
#include <iterator>
#include "resources/program_strings.h"

namespace {

const StringResource kGraphicsStrings[] = {
    {20, "Printer not available. Check Printer Setup..."},
    {21, "Application Abort"},
    {22, "General Printing Error"},
    {23, "Out of Disk space"},
    {24, "Out of Memory"},
    {25, "User Abort"},
    {26, "Unknown Printing error"},
    {kMsgMemoryExhausted, "Memory Exhausted.  Cannot load/create necessary resources."},
    {340, "Icon or cursor file format invalid"},
    {370, "Lumbra Print"},
    {2040, "Printing Page %d..."},
};

}  // namespace

const ProgramStringTable kGraphicsStringTable = {kGraphicsStrings, std::size(kGraphicsStrings)};

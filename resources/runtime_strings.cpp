// Texts of the class runtime's error numbers: shown with the class id's four
// characters appended, so each text ends where the id begins.
#include <iterator>
#include "resources/program_strings.h"
#include "runtime/korvin.h"

namespace {

const StringResource kRuntimeStrings[] = {
    {kErrDataSizeOdd, "DataSize must be even in "},
    {kErrObjectSizeOdd, "ObjectSize must be even in "},
    {kErrNoMemoryForClass, "NewPtr failed, can't create class "},
    {kErrDataSizeBelowSuperclass, "DataSize smaller than superclass of "},
    {kErrObjectSizeBelowSuperclass, "ObjectSize smaller than superclass of "},
    {kErrUnimplementedMethod, "Unimplemented method called for "},
};

}  // namespace

const ProgramStringTable kRuntimeStringTable = {kRuntimeStrings, std::size(kRuntimeStrings)};

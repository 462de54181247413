// The lumbra program. Until the application shell exists it brings the
// foundations up (utility library, string tables, built-in classes) and
// takes them down again in order.
#include "objects/block_codec.h"
#include "objects/class_registration.h"
#include "platform/util/startup.h"
#include "resources/program_strings.h"
#include "runtime/korvin.h"
#include "stackdb/keva.h"

namespace {

// The exit code when the utility library refuses to start.
constexpr int kExitStartupFailed = 1;

// Identifies the program to the utility library.
int programInstance;

}  // namespace

int main() {
    if (!InitUtilityLibrary(&programInstance) || !CheckUtilityStartup()) return kExitStartupFailed;
    // The runtime's registration messages come from this table.
    RegisterProgramStrings();
    // The stack database takes the program's codec before it starts; the
    // dialog services are not there yet, so their entries stay empty (the
    // database treats a missing dialog as cancelled).
    KevaImportTable imports{};
    imports.compressBlock = &CompressBlock;
    imports.expandBlock = &ExpandBlock;
    _GTN_SETKEVAIMPORTS(&imports);
    if (RegisterBuiltinClasses() != 0) {
        TermUtilityLibrary();
        return kExitStartupFailed;
    }

    _GTN_TERMSTACKDATABASE();
    FreeAllClasses();
    ForgetBuiltinClasses();
    TermUtilityLibrary();
    return 0;
}

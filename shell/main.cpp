// The lumbra program. Until the application shell exists it brings the
// foundations up (utility library, string tables, built-in classes) and
// takes them down again in order.
#include "objects/class_registration.h"
#include "platform/util/startup.h"
#include "resources/program_strings.h"
#include "runtime/korvin.h"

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
    if (RegisterBuiltinClasses() != 0) {
        TermUtilityLibrary();
        return kExitStartupFailed;
    }

    FreeAllClasses();
    ForgetBuiltinClasses();
    TermUtilityLibrary();
    return 0;
}

/* A tiny extension library for the library tests: two functions, a data
 * symbol and a resource table made with the project's own header. */
#include "platform/sys/extension_resources.h"

static int loadCount = 0;

__attribute__((visibility("default"))) int TestAdd(int a, int b) { return a + b; }
__attribute__((visibility("default"))) int TestCountCalls(void) { return ++loadCount; }

static const LumbraStringEntry strings[] = {
    {30000, "XCMDFlash"},
    {30001, "XFCNStackSize"},
    {1002, "Caf\x8e au lait"},   /* an e with acute accent in the system's set */
    {7, 0},                      /* an entry without text is skipped */
};

static const unsigned char logo[] = {'L', 'O', 'G', 'O', 0, 1, 2};
static const unsigned char table[] = {9, 8, 7};

static const LumbraResourceEntry resources[] = {
    {2, 0, "LOGO", logo, sizeof logo},
    {300, 12, "MenuTable", table, sizeof table},
};

LUMBRA_RESOURCE_TABLE = {LUMBRA_RESOURCES_VERSION, 4, strings, 2, resources};

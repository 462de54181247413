/* An extension library whose resource table has a layout version the
 * program does not know: loading it must fail cleanly. */
#include "platform/sys/extension_resources.h"

__attribute__((visibility("default"))) int TestAdd(int a, int b) { return a - b; }

LUMBRA_RESOURCE_TABLE = {LUMBRA_RESOURCES_VERSION + 41, 0, 0, 0, 0};

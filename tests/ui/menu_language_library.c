/* A language library of menu names for the menu tests: "Testish.LGX", a
 * resource library holding the "MenuTable" "Testish", whose names stand at
 * the places of the English ones ("New...", "Open...", "Close"). */
#include "platform/sys/extension_resources.h"

/* Counted names ended by a zero length byte. */
static const unsigned char table[] = "\x04" "Neu!" "\x07" "Oeffnen" "\x05" "Zumac";

static const LumbraResourceEntry resources[] = {
    {1010, 0, "Testish", table, sizeof table},
};

LUMBRA_RESOURCE_TABLE = {LUMBRA_RESOURCES_VERSION, 0, 0, 1, resources};

// checkid (the objects of a stack whose ids have the sign bit set, by long
// name) and vc (the property names in which two objects of a kind differ).
#pragma once

void InstallMaintenanceCommands();

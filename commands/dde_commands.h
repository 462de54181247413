// The DDE commands of the scripts (over commands/dde_client.h) and the main
// loop's hook that delivers what DDE partners sent.
#pragma once

void InstallDdeCommands();

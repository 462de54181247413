// library, release, start using and stop using (the library stacks whose
// scripts join every message's path), and choose (the editing or paint tool).
#pragma once

void InstallLibraryToolCommands();

// play (sounds, with stop, pause and resume), help (the help viewer at a
// file's contents, a context or a keyword) and mono (the drawing colour
// mode).
#pragma once

void InstallPlayHelpMonoCommands();

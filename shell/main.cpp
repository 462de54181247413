// The lumbra program.
#include "shell/startup.h"

int main(int argc, char** argv) { return LumbraMain(argc, argv); }

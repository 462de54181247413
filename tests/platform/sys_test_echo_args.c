/* Helper program of the launching tests:
 *   sys_test_echo_args OUT CODE [--wait-for FILE] ARGS...
 * waits until FILE exists when asked, writes each of ARGS to OUT followed by
 * a zero byte, and exits with CODE. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc < 3) return 100;
    int first = 3;
    if (argc >= 5 && strcmp(argv[3], "--wait-for") == 0) {
        while (access(argv[4], F_OK) != 0) usleep(2000);
        first = 5;
    }
    FILE* out = fopen(argv[1], "wb");
    if (out == NULL) return 101;
    for (int i = first; i < argc; ++i) fwrite(argv[i], 1, strlen(argv[i]) + 1, out);
    fclose(out);
    return atoi(argv[2]);
}

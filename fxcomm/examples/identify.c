/*
 * Asks the board on a port for its identification and prints the answer.
 *
 *   identify [COM number 1..16]      (default 1; FXCOMM_COM<n> names the device)
 *
 * Exit status 0 when the board answered, 1 when it did not, 2 when the port could
 * not be opened. Builds against the installed library:
 *   cc identify.c $(pkg-config --cflags --libs fxcomm) -o identify
 * or with CMake, find_package(fxcomm) and the target fxcomm::fxcomm (CMakeLists.txt).
 */
#include <fxcomm.h>

#include <ctype.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

int main(int argc, char* argv[])
{
    const int com = argc > 1 ? atoi(argv[1]) : 1;
    if (com < 1 || com > 16) {
        fprintf(stderr, "usage: %s [1..16]\n", argv[0]);
        return 2;
    }
    /* 9600 bit/s; a read waits up to 1 s for the first byte and ends 100 ms after
     * the last one. */
    const int32_t opened = OpenComm(com - 1, 9600, 0, 1000, 0, 100);
    if (opened != 0) {
        fprintf(stderr, "COM%d: cannot open the port (%d)\n", com, (int)opened);
        return 2;
    }
    ClearComm();
    static const char request[] = "MODELLO\r";
    uint8_t answer[64];
    uint32_t received = 0;
    const int ok = WriteComm((const uint8_t*)request, (int32_t)strlen(request))
                   && ReadComm(answer, (int32_t)sizeof answer, &received) && received > 0;
    CloseComm();
    if (!ok) {
        fprintf(stderr, "COM%d: no answer\n", com);
        return 1;
    }
    printf("COM%d: ", com);
    for (uint32_t i = 0; i < received; ++i)
        putchar(isprint(answer[i]) ? answer[i] : '.');
    putchar('\n');
    return 0;
}

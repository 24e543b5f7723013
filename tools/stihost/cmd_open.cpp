#include <stdio.h>

#include "commands.h"

int CommandOpen(Host&, int, char**) {
    fprintf(stderr, "stihost: open is not built yet\n");
    return exitHostFailure;
}

int CommandEdit(Host&, int, char**) {
    fprintf(stderr, "stihost: edit is not built yet\n");
    return exitHostFailure;
}

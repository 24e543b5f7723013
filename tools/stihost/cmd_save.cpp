#include <stdio.h>

#include "commands.h"

int CommandSave(Host&, int, char**) {
    fprintf(stderr, "stihost: save is not built yet\n");
    return exitHostFailure;
}

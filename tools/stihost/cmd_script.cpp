// The script command: runs a script file, or standard input for "-".
#include <stdio.h>

#include <fstream>
#include <iostream>

#include "commands.h"

int CommandScript(Host& host, int argc, char** argv) {
    if (argc != 1) {
        fprintf(stderr, "usage: stihost script FILE|-\n");
        return exitUsage;
    }
    std::string path = argv[0];
    // The dash is compared before any file is opened, so a script really named "-" has to be given
    // as "./-".
    if (path == "-") return RunScript(host, std::cin, std::cout, std::cerr);
    std::ifstream file(path);
    if (!file) {
        fprintf(stderr, "stihost: cannot open script %s\n", path.c_str());
        return exitHostFailure;
    }
    // The exit code of the first failing line becomes the command's own.
    return RunScript(host, file, std::cout, std::cerr);
}

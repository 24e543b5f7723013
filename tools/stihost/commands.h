// The host program's commands. Each takes the Host (with the module loaded
// when the command needs one) and the arguments after the command's name,
// prints what it found, and returns the program's exit code.
#ifndef STIHOST_COMMANDS_H
#define STIHOST_COMMANDS_H

#include <iosfwd>
#include <string>

#include "host.h"

enum ExitCode {
    exitOk = 0,
    exitRefused = 1,      // the module answered with a non-zero result, or a script expectation failed
    exitUsage = 2,        // bad command line
    exitHostFailure = 3,  // the host could not do its part: module, file or PNG
};

int CommandProbe(Host& host, int argc, char** argv);   // probe FILE
int CommandPipl(Host& host, int argc, char** argv);    // pipl MODULE
int CommandScript(Host& host, int argc, char** argv);  // script FILE|-
int CommandOpen(Host& host, int argc, char** argv);    // open FILE -o OUT.png [--page N]
int CommandSave(Host& host, int argc, char** argv);    // save IN.png OUT.sti [--mode rgb|gray|indexed]
int CommandEdit(Host& host, int argc, char** argv);    // edit FILE.sti OUT.sti [--page N] [--replace IN.png]

// Runs a script (see script.cpp) line by line, printing to `out`. Returns
// exitOk, or the exit code of the first line that fails, after printing
// "line N: why" to `errors`.
int RunScript(Host& host, std::istream& in, std::ostream& out, std::ostream& errors);

#endif

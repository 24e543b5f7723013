// How a step of the converter fails: the program's exit code and one line
// for standard error that names the file at fault.
#ifndef STICONV_FAILURE_H
#define STICONV_FAILURE_H

#include <string>
#include <utility>

namespace sticonv {

enum ExitCode {
    kExitOk = 0,
    kExitRefused = 1,  // the input is not what it should be (STI, PNG, manifest, sizes)
    kExitUsage = 2,    // bad command line
    kExitIo = 3,       // a file could not be read or written, or memory ran out
};

struct Failure {
    int code = kExitOk;
    std::string message;  // "PATH: what is wrong", no trailing newline
};

// Fills *failure and returns false, so a failing step ends in one line.
inline bool fail(Failure* failure, int code, std::string message) {
    failure->code = code;
    failure->message = std::move(message);
    return false;
}

}  // namespace sticonv

#endif

// How a step of the converter fails: the program's exit code and one line
// for standard error that names the file at fault; and the notes of one
// that succeeds.
#ifndef CONVERT_FAILURE_H
#define CONVERT_FAILURE_H

#include <stdint.h>

#include <string>
#include <utility>
#include <vector>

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

// The refusal of a file longer than the `limit` bytes a reader takes.
inline std::string too_large_message(const std::string& path, uint64_t limit) {
    return path + ": file is larger than " + std::to_string(limit) + " bytes";
}

// What a command that succeeds still has to tell the user, one line each
// in the same form ("PATH: what was decided"); null where nobody listens.
using Notes = std::vector<std::string>;

inline void add_note(Notes* notes, std::string line) {
    if (notes != nullptr) notes->push_back(std::move(line));
}

}  // namespace sticonv

#endif

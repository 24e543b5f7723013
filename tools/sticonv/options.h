// The converter's command line: operands, switches and the options that
// take a value, checked against what each command accepts.
#ifndef STICONV_OPTIONS_H
#define STICONV_OPTIONS_H

#include <stdint.h>

#include <string>
#include <vector>

#include "commands.h"

namespace sticonv {

struct Arguments {
    std::vector<std::string> positional;  // the command, then its operands
    bool json = false;
    bool force = false;
    bool each = false;
    bool recursive = false;  // export and import: whole trees of folders
    ImportOptions import;
    bool salvage = false;  // export --salvage: one damaged file
    GifOptions gif;
    uint32_t columns = 0;  // 0: not given
    std::vector<std::string> given;  // the options given, for check_options
};

// Splits options from operands; empty, or why the line is wrong.
std::string split_arguments(int argc, char** argv, Arguments* args);

// Empty when the command is known and takes the operands and options
// given; else why not.
std::string check_options(const Arguments& args);

}  // namespace sticonv

#endif

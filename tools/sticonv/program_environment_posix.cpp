/*
 * Hands the arguments on unchanged, without the program's name if there is one, and leaves output
 * alone.
 */
#include <unistd.h>

#include "program_environment.h"

namespace sticonv {

std::vector<std::string> command_line_arguments(int argc, char** argv) {
    return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

void prepare_output() {}

bool errors_on_terminal() { return isatty(STDERR_FILENO) == 1; }

}  // namespace sticonv

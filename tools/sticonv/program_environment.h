// What the program takes from its system at start: the command line as
// UTF-8 strings, standard output and error set up for UTF-8 text, and
// whether standard error is a terminal (for the batch progress line).
#ifndef STICONV_PROGRAM_ENVIRONMENT_H
#define STICONV_PROGRAM_ENVIRONMENT_H

#include <string>
#include <vector>

namespace sticonv {

// The arguments after the program's name. On Windows they come from the
// wide-character command line, and an argument whose last part holds `*`
// or `?` stands for the names in its folder that match it, in any case,
// sorted (the shell leaves that to programs there); an argument that
// matches nothing stays as typed.
std::vector<std::string> command_line_arguments(int argc, char** argv);

// Makes standard output and error take UTF-8 text with LF line ends as
// they are (Windows); nothing elsewhere.
void prepare_output();

bool errors_on_terminal();

}  // namespace sticonv

#endif

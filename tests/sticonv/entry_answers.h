// How the converter's tests read the C interface's answers, and print
// lines as the program prints its notes and failures.
#ifndef STI_TESTS_STICONV_ENTRY_ANSWERS_H
#define STI_TESTS_STICONV_ENTRY_ANSWERS_H

#include <stdint.h>

#include <string>
#include <vector>

#include "capi/sti_capi.h"

namespace sticonv_test {

// What an entry answered: "" or its error's message (released). *error
// is read only here, after the call has run.
inline std::string said(int32_t answer, StiCapiError** error) {
    if (answer == 1) return "";
    std::string message = sti_capi_error_message(*error);
    sti_capi_error_free(*error);
    return message.empty() ? "(a failure without a message)" : message;
}

// "sticonv: LINE\n" for each line: how the program prints notes and failures.
inline std::string as_printed(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += "sticonv: " + line + "\n";
    return text;
}

}  // namespace sticonv_test

#endif

// Checking a --page argument against the file before the module runs. The
// module falls back to the first page with a size when STI_PAGE names no
// such page, which is right in the editor; on the command line a page that
// is not there is an error.
#ifndef STIHOST_PAGE_CHECK_H
#define STIHOST_PAGE_CHECK_H

#include <string>

enum class PageCheck {
    ok,          // the page is there and has a size, or the file is not an STI the check can read
    notANumber,  // the argument is not a whole number
    missing,     // the file has no such page, or the page is empty
};

// Reads the file's header (and the page's table entry); for files without
// a table (one picture) only page 0 is there. *error says why for a
// refusal, naming how many pages the file has.
PageCheck CheckPageArgument(const std::string& path, const char* page, std::string* error);

// The same for a command: true to go on (no page given, or the page is
// there); otherwise prints why and sets *exitCode (bad command line, or the
// page is not there).
bool AcceptPageArgument(const char* path, const char* page, int* exitCode);

#endif

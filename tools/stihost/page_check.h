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

// The number of table entries of an indexed ETRLE file, for which the
// module shows its page dialog when there are more than one; 0 for any
// other file or one whose header cannot be read.
uint32_t DialogPageCount(const std::string& path);

// Whether the module's page dialog can be shown: never in the native build;
// on Windows when the process has a visible desktop.
bool CanShowPageDialog();

// The same for a command: true to go on (the page given is there, or none
// is given and the module can choose); otherwise prints why and sets
// *exitCode. Without a page, a file the module would ask about is refused
// where its dialog cannot be shown (unless STI_NO_UI tells the module to
// choose itself): the module answers a dialog it could not show like a
// cancelled one, so only the host can say what to do.
bool AcceptPageArgument(const char* path, const char* page, int* exitCode);

#endif

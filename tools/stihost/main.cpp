// stihost: runs the STI format module the way the image editor does.
#include <stdio.h>
#include <string.h>

#include <exception>
#include <new>
#include <string>
#include <vector>

#include "commands.h"

namespace {

// `run` gets the arguments that follow the command's name, not the name itself. With `needsModule`
// false, Run skips Host::Load, so the command gets a Host that has no module loaded.
struct Command {
    const char* name;
    int (*run)(Host&, int, char**);
    bool needsModule;
    const char* usage;
};

// Run finds a command by its name here and PrintHelp prints each usage string, so a new row is
// enough to add a command to both.
const Command kCommands[] = {
    {"probe", CommandProbe, true, "probe FILE                 does the module accept FILE? (FilterFile)"},
    {"open", CommandOpen, true, "open FILE -o OUT.png [--page N]   open a page and write it as PNG"},
    {"save", CommandSave, true,
     "save IN.png OUT.sti [--mode rgb|gray|indexed] [--transparent-index K]   save a new document"},
    {"edit", CommandEdit, true,
     "edit FILE.sti OUT.sti [--page N] [--replace IN.png]   open, edit, save with the revert snapshot"},
    {"pipl", CommandPipl, false, "pipl MODULE.8bi            print the module's property list"},
    {"script", CommandScript, true, "script FILE|-              run selector scripts (see tools/stihost/script.cpp)"},
};

void PrintHelp(FILE* to) {
    fprintf(to,
            "usage: stihost [--module PATH] [--log] COMMAND ARGS...\n\n"
            "Runs the STI format module as the image editor does.\n\nCommands:\n");
    for (const Command& command : kCommands) fprintf(to, "  %s\n", command.usage);
    fprintf(to,
            "\nOptions:\n"
            "  --module PATH   the module to load (default: the one beside this program)\n"
            "  --log           print the lines the module added to its diagnostic log,\n"
            "                  and the result code of a failed operation\n"
            "  --help          this text\n\n"
            "Exit codes: 0 success, 1 the module refused (or a script check failed),\n"
            "2 bad command line, 3 the host failed (module, file or PNG).\n");
}

int Run(int argc, char** argv) {
    std::string modulePath;
    bool printLog = false;
    std::vector<char*> rest;
    // Options are recognised at any position, even after the command's name, so these spellings
    // never reach a command as arguments. Whatever is not listed here, such as --page, goes on to
    // `rest` in its order.
    for (int i = 1; i < argc; ++i) {
        if (strcmp(argv[i], "--help") == 0 || strcmp(argv[i], "-h") == 0) {
            PrintHelp(stdout);
            return exitOk;
        }
        if (strcmp(argv[i], "--module") == 0) {
            if (i + 1 >= argc) {
                fprintf(stderr, "stihost: --module needs a path\n");
                return exitUsage;
            }
            // Stepping `i` past the path keeps it from being read as an option or as the command.
            // When --module is repeated, the last one wins.
            modulePath = argv[++i];
        } else if (strcmp(argv[i], "--log") == 0) {
            printLog = true;
        } else {
            rest.push_back(argv[i]);
        }
    }
    if (rest.empty()) {
        PrintHelp(stderr);
        return exitUsage;
    }
    const Command* command = nullptr;
    for (const Command& candidate : kCommands)
        if (strcmp(rest[0], candidate.name) == 0) command = &candidate;
    if (command == nullptr) {
        fprintf(stderr, "stihost: unknown command \"%s\" (try --help)\n", rest[0]);
        return exitUsage;
    }
    Host host;
    if (command->needsModule) {
        // The default path is worked out from argv[0], and only when no --module was given.
        if (modulePath.empty()) modulePath = Host::DefaultModulePath(argv[0]);
        std::string error;
        if (!host.Load(modulePath, &error)) {
            fprintf(stderr, "stihost: %s\n", error.c_str());
            return exitHostFailure;
        }
    }
    host.WatchLog();
    // rest[0] is the command's name, so it is left out of both count and pointer: `open a.sti -o
    // b.png` runs CommandOpen with 3 arguments, the first being a.sti.
    int code = command->run(host, (int)rest.size() - 1, rest.data() + 1);
    if (printLog) {
        for (const std::string& line : host.NewLogLines()) printf("log: %s\n", line.c_str());
        // This goes by the result the host recorded, not by `code`. The selector's " from " is
        // printed only when its number is not negative.
        if (host.reportedResult != noErr)
            printf("result: %d%s%s\n", (int)host.reportedResult, host.reportedSelector >= 0 ? " from " : "",
                   SelectorName(host.reportedSelector).c_str());
    }
    return code;
}

}  // namespace

// Nothing ends the program without a message: an allocation that fails
// anywhere in the host ends the command with exit code 3.
int main(int argc, char** argv) {
    try {
        // Run's Host and vectors are destroyed before a handler prints. std::bad_alloc derives
        // from std::exception, so its handler has to come first to be reached. Both handlers fall
        // through to the exitHostFailure below.
        return Run(argc, argv);
    } catch (const std::bad_alloc&) {
        fputs("stihost: out of memory\n", stderr);
    } catch (const std::exception& e) {
        fprintf(stderr, "stihost: %s\n", e.what());
    }
    return exitHostFailure;
}

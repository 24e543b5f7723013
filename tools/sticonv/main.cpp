// sticonv: STI files to indexed PNG pages and back, on the codec alone.
#include <string.h>

#include <iostream>
#include <new>
#include <string>
#include <vector>

#include "commands.h"

namespace {

using sticonv::Failure;

const char kHelp[] =
    "usage: sticonv COMMAND ARGS...\n"
    "\n"
    "Converts STI files to indexed PNG pages and back, keeping the palette's\n"
    "order, every page's indices and offsets, and the application data.\n"
    "\n"
    "Commands:\n"
    "  info FILE.sti [--json]         header, kind, pages and their offsets\n"
    "  export FILE.sti DIR [--force]  write page-NNNNN.png per page, sti.json and\n"
    "                                 appdata.bin into DIR (a new folder unless --force)\n"
    "  import DIR OUT.sti             build an indexed ETRLE file from DIR/sti.json\n"
    "\n"
    "Exit codes: 0 success, 1 refused input, 2 bad command line,\n"
    "3 a file could not be read or written.\n";

struct Arguments {
    std::vector<std::string> positional;
    bool json = false;
    bool force = false;
};

int usage_error(const std::string& message) {
    std::cerr << "sticonv: " << message << " (try --help)\n";
    return sticonv::kExitUsage;
}

// Splits options from operands; false for an unknown option.
bool split_arguments(int argc, char** argv, Arguments* args, std::string* unknown) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--json") {
            args->json = true;
        } else if (a == "--force") {
            args->force = true;
        } else if (a.size() > 1 && a[0] == '-') {
            *unknown = a;
            return false;
        } else {
            args->positional.push_back(a);
        }
    }
    return true;
}

// Runs the command; returns the exit code.
int run(const Arguments& args) {
    const std::vector<std::string>& p = args.positional;
    const std::string& command = p[0];
    Failure failure;
    bool ok = false;
    if (command == "info" && p.size() == 2 && !args.force) {
        ok = sticonv::print_info(p[1], args.json, std::cout, &failure);
    } else if (command == "export" && p.size() == 3 && !args.json) {
        ok = sticonv::export_folder(p[1], p[2], args.force, &failure);
    } else if (command == "import" && p.size() == 3 && !args.json && !args.force) {
        ok = sticonv::import_folder(p[1], p[2], &failure);
    } else if (command == "info" || command == "export" || command == "import") {
        return usage_error("wrong arguments for " + command);
    } else {
        return usage_error("unknown command \"" + command + "\"");
    }
    if (ok) return sticonv::kExitOk;
    std::cerr << "sticonv: " << failure.message << "\n";
    return failure.code;
}

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (strcmp(argv[i], "--help") == 0 || strcmp(argv[i], "-h") == 0) {
            std::cout << kHelp;
            return sticonv::kExitOk;
        }
    }
    Arguments args;
    std::string unknown;
    if (!split_arguments(argc, argv, &args, &unknown)) return usage_error("unknown option " + unknown);
    if (args.positional.empty()) {
        std::cerr << kHelp;
        return sticonv::kExitUsage;
    }
    // Commands report every expected failure themselves; only a lack of
    // memory (or a library's own exception) arrives here.
    try {
        return run(args);
    } catch (const std::bad_alloc&) {
        std::cerr << "sticonv: out of memory\n";
    } catch (const std::exception& e) {
        std::cerr << "sticonv: " << e.what() << "\n";
    }
    return sticonv::kExitIo;
}

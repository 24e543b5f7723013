// save IN.png OUT.sti [--mode rgb|gray|indexed] [--transparent-index K]:
// saves a new document made from a PNG (see save_sequence.h for how each
// mode is built; rgb is the default).
// edit IN.sti OUT.sti [--page N] [--replace IMG.png]: opens a page, puts the
// PNG's pixels into the document when asked, and saves with the revert
// snapshot the open left, keeping the file's other pages and data.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <new>
#include <string>
#include <utility>
#include <vector>

#include "commands.h"
#include "page_check.h"
#include "save_sequence.h"

namespace {

// The Given flags are kept apart from the values because the defaults, rgb and 0, are also values
// a user may type; without them a repeated option could not be told from a first one.
struct SaveArguments {
    const char* input = nullptr;
    const char* output = nullptr;
    SaveMode mode = SaveMode::rgb;
    int32_t transparentIndex = 0;
    bool transparentIndexGiven = false;
    bool modeGiven = false;
};

// A whole decimal number in [low, high].
bool ParseNumber(const char* text, long low, long high, long* value) {
    char* end = nullptr;
    long parsed = strtol(text, &end, 10);
    // "12x" stops at the x and is refused, and empty text is refused because end never moves. A
    // number too large for long comes back as the largest long, which the range 0 to 255 then
    // rejects.
    if (end == text || *end != '\0' || parsed < low || parsed > high) return false;
    *value = parsed;
    return true;
}

// Gives the first two arguments without a leading dash to input and output, in that order. A
// third, a repeated option or an option lacking its value is refused.
bool ParseSaveArguments(int argc, char** argv, SaveArguments* arguments) {
    for (int i = 0; i < argc; ++i) {
        bool hasValue = i + 1 < argc;
        long number = 0;
        if (strcmp(argv[i], "--mode") == 0 && hasValue && !arguments->modeGiven) {
            arguments->modeGiven = true;
            if (!ParseSaveMode(argv[++i], &arguments->mode)) return false;
        } else if (strcmp(argv[i], "--transparent-index") == 0 && hasValue && !arguments->transparentIndexGiven) {
            // The value is taken even if it starts with a dash, so "-1" reaches ParseNumber and
            // fails its range instead of being read as an option.
            if (!ParseNumber(argv[++i], 0, 255, &number)) return false;
            arguments->transparentIndex = (int32_t)number;
            arguments->transparentIndexGiven = true;
        } else if (argv[i][0] != '-' && arguments->input == nullptr) {
            arguments->input = argv[i];
        } else if (argv[i][0] != '-' && arguments->output == nullptr) {
            arguments->output = argv[i];
        } else {
            return false;
        }
    }
    // Checked only after the loop because the options may come in either order:
    // --transparent-index 5 before --mode indexed is valid, but without that mode it is an error.
    if (arguments->transparentIndexGiven && arguments->mode != SaveMode::indexed) return false;
    return arguments->input != nullptr && arguments->output != nullptr;
}

// Pointers into argv; a null page or replacement means the option was not given, which is allowed,
// while input and output are required.
struct EditArguments {
    const char* input = nullptr;
    const char* output = nullptr;
    const char* page = nullptr;
    const char* replacement = nullptr;
};

// Follows the same rules as ParseSaveArguments: options anywhere, each at most once, and input
// before output. The page stays as text here and is judged later by AcceptPageArgument.
bool ParseEditArguments(int argc, char** argv, EditArguments* arguments) {
    for (int i = 0; i < argc; ++i) {
        bool hasValue = i + 1 < argc;
        if (strcmp(argv[i], "--page") == 0 && hasValue && arguments->page == nullptr) {
            arguments->page = argv[++i];
        } else if (strcmp(argv[i], "--replace") == 0 && hasValue && arguments->replacement == nullptr) {
            arguments->replacement = argv[++i];
        } else if (argv[i][0] != '-' && arguments->input == nullptr) {
            arguments->input = argv[i];
        } else if (argv[i][0] != '-' && arguments->output == nullptr) {
            arguments->output = argv[i];
        } else {
            return false;
        }
    }
    return arguments->input != nullptr && arguments->output != nullptr;
}

// What the module's save said about the picture that the user should know:
// pixels it made opaque, and where it found a resized page. Printed on
// standard error; the save itself succeeded, and stays a success when
// there is no memory left to read the notes.
void PrintSaveNotes(const Host& host) {
    static const char* const kNotes[] = {"pixels that were transparent are opaque now", "no transparent index:",
                                         "page found at", "page not found in the resized document"};
    const std::string prefix = "WriteStart ";
    std::vector<std::string> lines;
    try {
        lines = host.PeekLogLines();
    } catch (const std::bad_alloc&) {
        fputs("stihost: the file is saved; no memory was left to read what the module said of it\n", stderr);
        return;
    }
    for (const std::string& line : lines) {
        if (line.compare(0, prefix.size(), prefix) != 0) continue;
        for (const char* note : kNotes)
            if (line.find(note) != std::string::npos) {
                fprintf(stderr, "stihost: %s\n", line.c_str() + prefix.size());
                break;
            }
    }
}

// The module could not write the file (a full disk, a device error): the
// host's file, not the document, failed.
bool IsWriteFailure(const std::string& message) {
    static const char kWords[] = "cannot write the STI file";
    return message.compare(0, sizeof kWords - 1, kWords) == 0;
}

}  // namespace

int CommandSave(Host& host, int argc, char** argv) {
    SaveArguments arguments;
    if (!ParseSaveArguments(argc, argv, &arguments)) {
        fprintf(stderr,
                "usage: stihost save IN.png OUT.sti [--mode rgb|gray|indexed] [--transparent-index K]\n"
                "       (--transparent-index 0..255, with --mode indexed only; default 0)\n");
        return exitUsage;
    }
    PngImage png;
    std::string error;
    if (!LoadPng(arguments.input, &png, &error, PngLayout::planes)) {
        fprintf(stderr, "stihost: %s\n", error.c_str());
        return exitHostFailure;
    }
    // A picture that does not fit the mode is the input's fault.
    if (!DocumentFromPng(std::move(png), arguments.mode, arguments.transparentIndex, &host.document, &error)) {
        fprintf(stderr, "stihost: cannot save %s as %s: %s\n", arguments.input, arguments.output, error.c_str());
        return exitRefused;
    }
    host.DropRevert();  // a new document has no snapshot
    int16_t failed = -1;
    int16_t result = host.RunSave(arguments.output, &error, &failed);
    if (result != noErr) {
        fprintf(stderr, "stihost: cannot save %s: %s\n", arguments.output, error.c_str());
        return failed == -1 || IsWriteFailure(error) ? exitHostFailure : exitRefused;
    }
    PrintSaveNotes(host);
    printf("saved %s: %d x %d from %s\n", arguments.output, host.document.width, host.document.height,
           arguments.input);
    return exitOk;
}

int CommandEdit(Host& host, int argc, char** argv) {
    EditArguments arguments;
    if (!ParseEditArguments(argc, argv, &arguments)) {
        fprintf(stderr, "usage: stihost edit IN.sti OUT.sti [--page N] [--replace IMG.png]\n");
        return exitUsage;
    }
    int code = exitOk;
    if (!AcceptPageArgument(arguments.input, arguments.page, &code)) return code;
    PngImage png;
    std::string error;
    if (arguments.replacement != nullptr && !LoadPng(arguments.replacement, &png, &error)) {
        fprintf(stderr, "stihost: %s\n", error.c_str());
        return exitHostFailure;
    }
    bool hostFailed = false;
    int16_t result = RunEdit(host, arguments.input, arguments.output, arguments.page,
                             arguments.replacement != nullptr ? &png : nullptr, &error, &hostFailed);
    if (hostFailed) {
        fprintf(stderr, "stihost: %s\n", error.c_str());
        return exitHostFailure;
    }
    if (result != noErr) {
        fprintf(stderr, "stihost: cannot edit %s into %s: %s\n", arguments.input, arguments.output, error.c_str());
        return IsWriteFailure(error) ? exitHostFailure : exitRefused;
    }
    PrintSaveNotes(host);
    printf("saved %s: %d x %d from %s\n", arguments.output, host.document.width, host.document.height,
           arguments.input);
    return exitOk;
}

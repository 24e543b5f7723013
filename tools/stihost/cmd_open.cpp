// open FILE -o OUT.png [--page N]: opens one page as the editor does and
// writes the document as PNG (red, green, blue and the fourth plane as
// alpha).
#include <stdio.h>
#include <string.h>

#include <string>

#include "commands.h"
#include "open_sequence.h"
#include "page_check.h"
#include "png_files.h"

namespace {

// Pointers into argv, so nothing here owns memory; null means the argument was not given.
struct OpenArguments {
    const char* input = nullptr;
    const char* output = nullptr;
    const char* page = nullptr;
};

// Takes the options in any order. A repeated option, one without its value, an unknown one or a
// second input file falls through to the final branch and is refused.
bool ParseOpenArguments(int argc, char** argv, OpenArguments* arguments) {
    for (int i = 0; i < argc; ++i) {
        bool hasValue = i + 1 < argc;
        if (strcmp(argv[i], "-o") == 0 && hasValue && arguments->output == nullptr) {
            // The value is consumed whatever it looks like, so an output name may begin with a
            // dash, while an input name may not.
            arguments->output = argv[++i];
        } else if (strcmp(argv[i], "--page") == 0 && hasValue && arguments->page == nullptr) {
            arguments->page = argv[++i];
        } else if (argv[i][0] != '-' && arguments->input == nullptr) {
            arguments->input = argv[i];
        } else {
            return false;
        }
    }
    return arguments->input != nullptr && arguments->output != nullptr;
}

// Writes the document as an 8-bit PNG of one to four channels, a row at a
// time, so a 30000 x 30000 page is not held twice.
bool SaveDocumentPng(const std::string& path, Document& document, std::string* error) {
    // Anything other than 8-bit samples in one to four planes is refused before the file is
    // started.
    if (document.depth != 8 || document.planes < 1 || document.planes > 4) {
        *error = "the module described a document of " + std::to_string(document.planes) + " planes at depth " +
                 std::to_string(document.depth) + ", which a PNG cannot hold";
        return false;
    }
    const int planes = document.planes;
    const int32_t width = document.width;
    return SavePngRows(
        path, width, document.height, planes,
        [&](int32_t y, uint8_t* row) {
            // The document keeps whole planes one after another, while a PNG row wants the
            // channels of each pixel together. With 4 planes, sample x = 2 of plane p = 3 lands at
            // row[2 * 4 + 3], which is row[11].
            for (int p = 0; p < planes; ++p) {
                const uint8_t* samples = document.Sample(p, y, 0);
                for (int32_t x = 0; x < width; ++x) row[(size_t)x * planes + p] = samples[x];
            }
        },
        error);
}

}  // namespace

int CommandOpen(Host& host, int argc, char** argv) {
    OpenArguments arguments;
    if (!ParseOpenArguments(argc, argv, &arguments)) {
        fprintf(stderr, "usage: stihost open FILE -o OUT.png [--page N]\n");
        return exitUsage;
    }
    int code = exitOk;
    // AcceptPageArgument sets the exit code itself when it turns the page down.
    if (!AcceptPageArgument(arguments.input, arguments.page, &code)) return code;
    std::string error;
    bool hostFailed = false;
    int16_t result = OpenStiFile(host, arguments.input, arguments.page, &error, &hostFailed);
    // Checked before result, so that a failure of the host is not reported as the module refusing
    // the file.
    if (hostFailed) {
        fprintf(stderr, "stihost: %s\n", error.c_str());
        return exitHostFailure;
    }
    if (result != noErr) {
        fprintf(stderr, "stihost: cannot open %s: %s\n", arguments.input, error.c_str());
        return exitRefused;
    }
    // The open left its pixels in host.document, so this must come after both checks above.
    if (!SaveDocumentPng(arguments.output, host.document, &error)) {
        fprintf(stderr, "stihost: %s\n", error.c_str());
        return exitHostFailure;
    }
    printf("opened %s: %d x %d, written to %s\n", arguments.input, host.document.width, host.document.height,
           arguments.output);
    return exitOk;
}

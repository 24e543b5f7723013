// open FILE -o OUT.png [--page N]: opens one page as the editor does and
// writes the document as PNG (red, green, blue and the fourth plane as
// alpha).
#include <stdio.h>
#include <string.h>

#include <string>

#include "commands.h"
#include "open_sequence.h"

namespace {

struct OpenArguments {
    const char* input = nullptr;
    const char* output = nullptr;
    const char* page = nullptr;
};

bool ParseOpenArguments(int argc, char** argv, OpenArguments* arguments) {
    for (int i = 0; i < argc; ++i) {
        bool hasValue = i + 1 < argc;
        if (strcmp(argv[i], "-o") == 0 && hasValue) {
            arguments->output = argv[++i];
        } else if (strcmp(argv[i], "--page") == 0 && hasValue) {
            arguments->page = argv[++i];
        } else if (argv[i][0] != '-' && arguments->input == nullptr) {
            arguments->input = argv[i];
        } else {
            return false;
        }
    }
    return arguments->input != nullptr && arguments->output != nullptr;
}

// The document as an 8-bit PNG of one to four channels.
bool DocumentToPng(const Document& document, PngImage* png, std::string* error) {
    if (document.depth != 8 || document.planes < 1 || document.planes > 4) {
        *error = "the module described a document of " + std::to_string(document.planes) + " planes at depth " +
                 std::to_string(document.depth) + ", which a PNG cannot hold";
        return false;
    }
    png->width = document.width;
    png->height = document.height;
    png->channels = document.planes;
    png->samples = document.Interleaved();
    return true;
}

}  // namespace

int CommandOpen(Host& host, int argc, char** argv) {
    OpenArguments arguments;
    if (!ParseOpenArguments(argc, argv, &arguments)) {
        fprintf(stderr, "usage: stihost open FILE -o OUT.png [--page N]\n");
        return exitUsage;
    }
    std::string error;
    bool hostFailed = false;
    int16_t result = OpenStiFile(host, arguments.input, arguments.page, &error, &hostFailed);
    if (hostFailed) {
        fprintf(stderr, "stihost: %s\n", error.c_str());
        return exitHostFailure;
    }
    if (result != noErr) {
        fprintf(stderr, "stihost: cannot open %s: %s (result %d)\n", arguments.input, error.c_str(), result);
        return exitRefused;
    }
    PngImage png;
    if (!DocumentToPng(host.document, &png, &error) || !SavePng(arguments.output, png, &error)) {
        fprintf(stderr, "stihost: %s\n", error.c_str());
        return exitHostFailure;
    }
    printf("opened %s: %d x %d, written to %s\n", arguments.input, png.width, png.height, arguments.output);
    return exitOk;
}

// Where the files of a batch go, decided before anything is written: each
// input's output under the batch's output folder, and the refusal of a
// batch whose outputs would collide. Export and import of many files
// share the checks.
#ifndef CONVERT_BATCH_PLAN_H
#define CONVERT_BATCH_PLAN_H

#include <string>
#include <vector>

#include "failure.h"

namespace sticonv {

// One input of a batch and the folder under the batch's output folder that
// takes its output: "" for the output folder itself, "Interface" or
// "Anims/X" ('/' between the parts) for one found that deep in a tree.
struct BatchInput {
    std::string path;
    std::string place;
};

// Where export writes one file of a batch: DIR/PLACE/NAME/.
struct ExportPlace {
    std::string place;   // PLACE/NAME, relative to DIR
    std::string output;  // DIR/PLACE/NAME
    Failure failure;     // set when NAME cannot name a folder; the file alone then fails
};

// The place of `file`, whose name (the path's last part) is `fileName`:
// NAME is that name without its extension; a NAME of "." or ".." would
// put the pages beside DIR or above it, and fails the file, naming it.
ExportPlace place_export(const BatchInput& file, const std::string& fileName, const std::string& dir);

// An input of a batch and the output it would be written as.
struct BatchOutputName {
    std::string input;
    std::string output;
};

// Refuses, in one line naming both inputs, two inputs of the same output;
// two whose outputs differ only in case, which are one name on Windows,
// where one would overwrite the other; and an output inside another (a
// tree's RADIO.STI beside its folder RADIO/), which `insideWhy` explains
// ("where import would not look for it"). `verb` says what happens to the
// files ("exported"). The code is kExitUsage.
bool check_batch_outputs(const std::vector<BatchOutputName>& outputs, const char* verb, const char* insideWhy,
                         Failure* failure);

}  // namespace sticonv

#endif

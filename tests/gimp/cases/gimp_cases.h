// The GIMP plug-ins' cases (gimp_cases.txt) read and expanded: the session
// gives each to a GIMP's driver, the tests check what each must end with.
// Nothing here knows a GIMP version: a second GIMP runs the same list
// through a driver of its own.
#ifndef STI_TESTS_GIMP_CASES_H
#define STI_TESTS_GIMP_CASES_H

#include <stdint.h>

#include <string>
#include <vector>

namespace gimp_cases {

// A step's argument: a whole number, or a text (a word or a quoted text).
struct Value {
    bool isNumber = false;
    std::string text;
};

// An edit, a report or a save: the driver's step `kind` with its
// arguments, file names already made paths.
struct Step {
    std::string kind;
    std::vector<Value> args;

    int64_t number(size_t i) const;
    const std::string& text(size_t i) const;
};

// What a case must end with (gimp_cases.txt lists the kinds).
struct Expectation {
    std::string kind;
    std::vector<std::string> texts;
};

struct Case {
    std::string name;
    std::vector<std::string> runs;  // stock, raw-loader, edits
    std::vector<Step> steps;
    std::vector<Expectation> expectations;
    std::string opened;      // the first file opened, when one is
    std::string saved;       // the file the STI save writes, when there is one
    // A real file the session puts at `opened` before the run: linked
    // there (a name of another case), or copied (a name of the game's).
    std::string linkedFrom;
    std::string copiedFrom;

    bool runsIn(const std::string& run) const;
    // The first step of `kind`, or null.
    const Step* step(const std::string& kind) const;
};

// Where a session's files are: its fixtures, GIMP's saves, its work folder
// (links and copies of the real files), and the optional real files.
struct Folders {
    std::string fixtures;
    std::string saved;
    std::string work;
    std::string corpus;
};

// The sets `for-each` names, each member filling some {names} in:
//   corpus                     every real file: {file}, {path}
//   corpus-other-case          every real file under its name with the
//                              extension's case turned over (a link in the
//                              work folder): {file}, {path}
//   corpus-game-records        every real sprite whose application data is
//                              one record per page, copied under the name the
//                              game ships it by: {game}, {path}
//   corpus-movable-first-page  every real sprite of several pages whose page 0
//                              is not empty: {file}, {path}
//   layer-resize               every layer resize of layer_resizes.h: {file},
//                              {path}, {layer}, {by}, {dx}, {dy}
//   fixture NAME...            the fixtures named: {fixture}

// Reads the list at `path` and expands it; false with *error naming the
// line of a fault.
bool load_cases(const std::string& path, const Folders& folders, std::vector<Case>* cases, std::string* error);

// The case called `name`, or null.
const Case* find_case(const std::vector<Case>& cases, const std::string& name);

// Puts the real files where the cases open them: links under a name of
// another case, copies under the game's names.
void place_real_files(const std::vector<Case>& cases);

}  // namespace gimp_cases

#endif

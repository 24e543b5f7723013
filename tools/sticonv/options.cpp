#include "options.h"

#include <stdlib.h>

#include <algorithm>

#include "sheet_picture.h"

namespace sticonv {

namespace {

// What one command accepts; the operand counts leave out the command itself, and SIZE_MAX stands
// for no upper limit.
struct CommandShape {
    const char* name;
    size_t fewestOperands;
    size_t mostOperands;
    std::vector<std::string> options;
};

const CommandShape kCommands[] = {
    {"info", 1, 1, {"--json"}},
    {"export", 2, SIZE_MAX, {"--force", "--each", "--recursive", "--salvage"}},
    {"import", 2, SIZE_MAX, {"--each", "--recursive", "--nearest"}},
    {"gif", 2, 2, {"--delay", "--pages"}},
    {"sheet", 2, 2, {"--columns"}},
};

// A whole decimal number in [low, high].
bool parse_number(const std::string& text, uint32_t low, uint32_t high, uint32_t* value) {
    // The digit test turns away signs and spaces, which strtoull would accept, and ten digits at
    // most, up to 9999999999, cannot overflow the parse before the range check.
    if (text.empty() || text.size() > 10 || text.find_first_not_of("0123456789") != std::string::npos) return false;
    const unsigned long long parsed = strtoull(text.c_str(), nullptr, 10);
    if (parsed < low || parsed > high) return false;
    *value = (uint32_t)parsed;
    return true;
}

// "A-B" or "A": table indices, A not after B.
bool parse_pages(const std::string& text, GifOptions* gif) {
    const size_t dash = text.find('-');
    const std::string first = text.substr(0, dash);
    const std::string last = dash == std::string::npos ? first : text.substr(dash + 1);
    gif->rangeGiven = true;
    return parse_number(first, 0, kMaxRangePage, &gif->firstPage) &&
           parse_number(last, 0, kMaxRangePage, &gif->lastPage) &&
           gif->firstPage <= gif->lastPage;
}

// Reads the value of option `name`; empty, or why it is wrong.
std::string read_value(const std::string& name, const std::string& value, Arguments* args) {
    if (name == "--delay" && !parse_number(value, 0, kMaxDelayMs, &args->gif.delayMs))
        return "--delay needs milliseconds from 0 to " + std::to_string(kMaxDelayMs) + ", not \"" + value + "\"";
    if (name == "--pages" && !parse_pages(value, &args->gif))
        return "--pages needs a range of page numbers A-B (0 to 65534, A not after B), not \"" + value + "\"";
    if (name == "--columns" && !parse_number(value, 1, kMaxColumns, &args->columns))
        return "--columns needs a number from 1 to 65535, not \"" + value + "\"";
    return std::string();
}

}  // namespace

std::string split_arguments(int argc, char** argv, Arguments* args) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool takesValue = a == "--delay" || a == "--pages" || a == "--columns";
        const bool isSwitch = a == "--json" || a == "--force" || a == "--each" || a == "--recursive" ||
                              a == "--nearest" || a == "--salvage";
        if (isSwitch || takesValue) {
            if (std::find(args->given.begin(), args->given.end(), a) != args->given.end()) return a + " given twice";
            args->given.push_back(a);
        }
        if (a == "--json") {
            args->json = true;
        } else if (a == "--force") {
            args->force = true;
        } else if (a == "--each") {
            args->each = true;
        } else if (a == "--recursive") {
            args->recursive = true;
        } else if (a == "--nearest") {
            args->import.nearest = true;
        } else if (a == "--salvage") {
            args->salvage = true;
        } else if (takesValue) {
            if (i + 1 >= argc) return a + " needs a value";
            const std::string wrong = read_value(a, argv[++i], args);
            if (!wrong.empty()) return wrong;
        } else if (a.size() > 1 && a[0] == '-') {
            return "unknown option " + a;
        } else {
            args->positional.push_back(a);
        }
    }
    return std::string();
}

std::string check_options(const Arguments& args) {
    // The caller must make sure there is at least one operand, since the command is read without a
    // check.
    const std::string& command = args.positional[0];
    for (const CommandShape& shape : kCommands) {
        if (command != shape.name) continue;
        const size_t operands = args.positional.size() - 1;
        bool fits = operands >= shape.fewestOperands && operands <= shape.mostOperands;
        for (const std::string& option : args.given)
            fits = fits && std::find(shape.options.begin(), shape.options.end(), option) != shape.options.end();
        // A wrong operand count and an option the command does not take give the same message.
        return fits ? std::string() : "wrong arguments for " + command;
    }
    return "unknown command \"" + command + "\"";
}

}  // namespace sticonv

// What the GIMP session left for the tests: its fixtures, GIMP's saves and
// the lines each gimp-console run printed, read back once per test process, and the
// codec's view of a file to compare them with.
#ifndef STI_TESTS_GIMP_REPORT_H
#define STI_TESTS_GIMP_REPORT_H

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "corpus_files.h"
#include "gimp_cases.h"
#include "parsed_sti.h"
#include "scenarios.h"
#include "sti/sti.h"

// How a report line starts in a GIMP run's output: the GIMP 2.10 driver
// reports through gimp-message, another GIMP's driver may print its lines.
#ifndef STI_GIMP_REPORT_PREFIX
#define STI_GIMP_REPORT_PREFIX "script-fu-Warning: sti|"
#endif

namespace gimp_test {

using Bytes = std::vector<uint8_t>;
using Fields = std::vector<std::string>;

inline std::string fixture_path(const std::string& name) { return std::string(STI_GIMP_WORK) + "/fixtures/" + name; }
inline std::string saved_path(const std::string& name) { return std::string(STI_GIMP_WORK) + "/saved/" + name; }

inline Fields split(const std::string& text, char separator) {
    Fields fields;
    std::string field;
    std::istringstream in(text);
    while (std::getline(in, field, separator)) fields.push_back(field);
    if (!text.empty() && text.back() == separator) fields.push_back("");
    return fields;
}

// The session's report lines "sti|NAME|WHAT|values...", by name and what.
class Report {
public:
    // The run with GIMP's stock plug-ins, and the one with the raw loader
    // stub beside them.
    static const Report& get() {
        static const Report report(std::string(STI_GIMP_WORK) + "/" + gimp_session::kOutputFile);
        return report;
    }
    static const Report& raw_loader() {
        static const Report report(std::string(STI_GIMP_WORK) + "/" + gimp_session::kRawLoaderOutputFile);
        return report;
    }
    // The run of the flattened images and the resized layers.
    static const Report& edits() {
        static const Report report(std::string(STI_GIMP_WORK) + "/" + gimp_session::kEditsOutputFile);
        return report;
    }

    // Every line of `name` and `what`, as the fields after them.
    std::vector<Fields> all(const std::string& name, const std::string& what) const {
        auto it = lines_.find(name + "|" + what);
        return it == lines_.end() ? std::vector<Fields>() : it->second;
    }

    // The one line of `name` and `what` (empty when there is none).
    Fields one(const std::string& name, const std::string& what) const {
        const std::vector<Fields> lines = all(name, what);
        return lines.size() == 1 ? lines[0] : Fields();
    }

    const std::string& text() const { return text_; }

private:
    explicit Report(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream all;
        all << in.rdbuf();
        text_ = all.str();
        const std::string prefix = STI_GIMP_REPORT_PREFIX;
        std::istringstream lines(text_);
        std::string line;
        while (std::getline(lines, line)) {
            if (line.compare(0, prefix.size(), prefix) != 0) continue;
            Fields f = split(line.substr(prefix.size()), '|');
            if (f.size() < 2) continue;
            const std::string key = f[0] + "|" + f[1];
            lines_[key].push_back(Fields(f.begin() + 2, f.end()));
        }
    }

    std::string text_;
    std::map<std::string, std::vector<Fields>> lines_;
};

// The session's list of cases, read once per test process (empty, with a
// line on stderr, when it cannot be read).
inline const std::vector<gimp_cases::Case>& session_cases() {
    static const std::vector<gimp_cases::Case> cases = [] {
        const std::string work = STI_GIMP_WORK;
        std::vector<gimp_cases::Case> list;
        std::string error;
        if (!gimp_cases::load_cases(STI_GIMP_CASES, {work + "/fixtures", work + "/saved", work, STI_CORPUS_DIR},
                                    &list, &error))
            fprintf(stderr, "%s\n", error.c_str());
        return list;
    }();
    return cases;
}

// The first step of `kind` in the case `name`; one without arguments when
// there is none, so that the checks that use it fail.
inline gimp_cases::Step case_step(const std::string& name, const std::string& kind) {
    const gimp_cases::Case* c = gimp_cases::find_case(session_cases(), name);
    const gimp_cases::Step* step = c != nullptr ? c->step(kind) : nullptr;
    return step != nullptr ? *step : gimp_cases::Step{kind, {}};
}

using Parsed = sti_test::ParsedSti;
using sti_test::is_canonical;

inline std::string hex(const uint8_t* bytes, size_t count) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < count; ++i) {
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 15];
    }
    return out;
}

inline bool file_exists(const std::string& path) { return std::ifstream(path).good(); }

// Header bytes no reader interprets: a save must give them back.
inline bool is_kept_header_byte(size_t offset) {
    return (offset >= 4 && offset <= 7) || (offset >= 12 && offset <= 15) || (offset >= 17 && offset <= 19) ||
           (offset >= 30 && offset <= 43) || (offset >= 45 && offset <= 47) || offset >= 52;
}

}  // namespace gimp_test

#endif

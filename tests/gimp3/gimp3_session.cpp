// Prepares the GIMP 3 session, which run_session.sh then runs in GIMP 3:
// writes the fixtures, the list of cases GIMP 3 runs, the files they open,
// and for each GIMP run the cases it runs, for the GIMP 3 driver
// (driver_3.py) to read.
//
// The list is the GIMP cases (tests/gimp/cases/gimp_cases.txt) with the
// GIMP 3 list's cases (gimp3_cases.txt) in place of those of the same name,
// and its other cases after them, written to WORK/cases.txt, which the
// GIMP 3 tests read as the GIMP 2.10 tests read the shared list. The XCF
// files the GIMP 2.10 session saved go to the fixtures as
// gimp-2.10-NAME.xcf.
//
//   gimp3_session WORK_DIR CORPUS_DIR SHARED_CASES GIMP3_CASES GIMP_2_10_SAVED
#include <stdio.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "fixtures.h"
#include "gimp_cases.h"
#include "scenarios.h"

namespace fs = std::filesystem;

namespace {

// The GIMP runs (gimp_session.cpp says why there are three), and the file
// of each run's cases.
const char* const kRuns[] = {"stock", "raw-loader", "edits"};
const char kMergedList[] = "cases.txt";
const char kXcfFrom210[] = "gimp-2.10-";

bool read_lines(const std::string& path, std::vector<std::string>* lines) {
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) lines->push_back(line);
    return !in.bad() && fs::is_regular_file(path);
}

// The case a "case NAME" line starts, or "".
std::string case_name(const std::string& line) {
    std::istringstream words(line);
    std::string word, name, extra;
    if (!(words >> word) || word != "case" || !(words >> name) || (words >> extra)) return "";
    return name;
}

// The shared list without the blocks of the cases `own` names, then `own`.
std::string merged_list(const std::vector<std::string>& shared, const std::vector<std::string>& own) {
    std::set<std::string> replaced;
    for (const std::string& line : own) {
        if (!case_name(line).empty()) replaced.insert(case_name(line));
    }
    std::string text;
    bool skipping = false;
    for (const std::string& line : shared) {
        const std::string name = case_name(line);
        if (!name.empty()) skipping = replaced.count(name) > 0;
        if (!skipping) text += line + "\n";
    }
    for (const std::string& line : own) text += line + "\n";
    return text;
}

std::string json_text(const std::string& text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += (char)c;
        } else if (c < 0x20) {
            char escaped[8];
            snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
        } else {
            out += (char)c;
        }
    }
    return out + "\"";
}

// The run's cases as JSON: [[NAME, [[KIND, ARG...], ...]], ...].
std::string run_cases(const std::vector<gimp_cases::Case>& cases, const std::string& run) {
    std::string s = "[";
    for (const gimp_cases::Case& c : cases) {
        if (!c.runsIn(run)) continue;
        s += (s.size() > 1 ? ",\n[" : "[") + json_text(c.name) + ", [";
        for (size_t i = 0; i < c.steps.size(); ++i) {
            s += (i > 0 ? ", [" : "[") + json_text(c.steps[i].kind);
            for (const gimp_cases::Value& value : c.steps[i].args)
                s += ", " + (value.isNumber ? value.text : json_text(value.text));
            s += "]";
        }
        s += "]]";
    }
    return s + "]\n";
}

bool write_text(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    return out.good();
}

// The XCF files the GIMP 2.10 session saved, copied into the fixtures.
// Without them the cases that open them fail, and only those.
bool copy_xcf_from_2_10(const std::string& saved, const std::string& fixtures, std::string* error) {
    if (!fs::is_directory(saved)) {
        printf("gimp3_session: no GIMP 2.10 session's saves in %s\n", saved.c_str());
        return true;
    }
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(saved, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.size() < 4 || name.compare(name.size() - 4, 4, ".xcf") != 0) continue;
        if (!fs::copy_file(entry.path(), fixtures + "/" + kXcfFrom210 + name, ec)) {
            *error = "cannot copy " + entry.path().string() + ": " + ec.message();
            return false;
        }
    }
    if (ec) *error = "cannot read the GIMP 2.10 session's saves in " + saved + ": " + ec.message();
    return !ec;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 6) {
        fprintf(stderr, "usage: gimp3_session WORK_DIR CORPUS_DIR SHARED_CASES GIMP3_CASES GIMP_2_10_SAVED\n");
        return 2;
    }
    const std::string work = fs::absolute(argv[1]).string();
    const std::string fixtures = work + "/fixtures", saved = work + "/saved", list = work + "/" + kMergedList;
    std::error_code ec;
    for (const char* dir : {"fixtures", "saved", gimp_session::kOtherCase, gimp_session::kGameNamesDir})
        fs::remove_all(work + "/" + dir, ec);
    fs::create_directories(fixtures);
    fs::create_directories(saved);
    std::vector<std::string> shared, own;
    if (!read_lines(argv[3], &shared) || !read_lines(argv[4], &own)) {
        fprintf(stderr, "gimp3_session: cannot read %s or %s\n", argv[3], argv[4]);
        return 1;
    }
    std::string error;
    std::vector<gimp_cases::Case> cases;
    if (!write_text(list, merged_list(shared, own)) || !gimp_session::write_fixtures(fixtures, &error) ||
        !copy_xcf_from_2_10(argv[5], fixtures, &error) ||
        !gimp_cases::load_cases(list, {fixtures, saved, work, argv[2]}, &cases, &error)) {
        fprintf(stderr, "gimp3_session: %s\n", error.empty() ? ("cannot write " + list).c_str() : error.c_str());
        return 1;
    }
    gimp_cases::place_real_files(cases);
    for (const char* run : kRuns) {
        const std::string path = work + "/" + run + ".json";
        if (!write_text(path, run_cases(cases, run))) {
            fprintf(stderr, "gimp3_session: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    printf("gimp3_session: %zu cases in %s\n", cases.size(), list.c_str());
    return 0;
}

// Many files in one command: each converted on its own, a failure reported
// with its file and the others still done, the count at the end. Outputs
// that would collide (a whole tree's included) are refused first.
#include <filesystem>
#include <map>
#include <ostream>

#include "batch_inputs.h"
#include "commands.h"
#include "folders.h"
#include "manifest.h"
#include "paths.h"

namespace sticonv {

namespace {

namespace fs = std::filesystem;

// One input and where it goes; `failure` is set when it is known to fail
// before its turn (a manifest that cannot be read).
struct Job {
    std::string input;
    std::string place;  // the output relative to the batch's output folder
    std::string output;
    Manifest manifest;
    Failure failure;
};

// Progress, failures and the final count on standard error.
class Reporter {
public:
    // `doing` and `done` say what happens to a file: "exporting", "exported".
    Reporter(const BatchOutput& out, const char* doing, const char* done, size_t total)
        : out_(out), doing_(doing), done_(done), total_(total) {}

    void start(size_t index, const std::string& input) {
        if (out_.progress)
            *out_.errors << "\rsticonv: " << doing_ << " " << index + 1 << " of " << total_ << ": " << input << "\x1b[K"
                         << std::flush;
    }

    // The file's notes are shown only when it succeeded.
    void done(bool ok, const Failure& failure, const Notes& notes = Notes()) {
        if (ok) {
            ++converted_;
            if (!notes.empty()) clear_progress();
            for (const std::string& line : notes) *out_.errors << "sticonv: " << line << "\n";
            return;
        }
        clear_progress();
        *out_.errors << "sticonv: " << failure.message << "\n";
        ++failed_;
        if (failure.code > worst_) worst_ = failure.code;
    }

    // The last line; returns the exit code.
    int finish() {
        clear_progress();
        *out_.errors << "sticonv: " << converted_ << (converted_ == 1 ? " file " : " files ") << done_
                     << ", " << failed_ << " failed\n";
        return worst_;
    }

    size_t converted() const { return converted_; }

private:
    void clear_progress() {
        if (out_.progress) *out_.errors << "\r\x1b[K";
    }

    const BatchOutput& out_;
    const char* doing_;
    const char* done_;
    size_t total_;
    size_t converted_ = 0;
    size_t failed_ = 0;
    int worst_ = kExitOk;
};

std::string lower_case(std::string text) {
    for (char& c : text) c = c >= 'A' && c <= 'Z' ? (char)(c - 'A' + 'a') : c;
    return text;
}

// An output as compared with the others: in one case and with '/'
// between its parts, since Windows takes names that differ only in case,
// and either separator, as one.
std::string compared_name(const std::string& output) {
    std::string name = lower_case(output);
    for (char& c : name) c = is_separator(c) ? '/' : c;
    return name;
}

// Refuses two jobs with the same output, naming both inputs; and two whose
// outputs differ only in case, which are one name on Windows, where one
// would overwrite the other.
bool check_unique_outputs(const std::vector<Job>& jobs, const char* verb, const BatchOutput& out) {
    std::map<std::string, const Job*> seen;
    for (const Job& job : jobs) {
        const auto found = seen.emplace(compared_name(job.output), &job);
        if (found.second) continue;
        const Job& other = *found.first->second;
        if (other.output == job.output) {
            *out.errors << "sticonv: " << other.input << " and " << job.input << " would both be " << verb << " as "
                        << job.output << "; convert them in separate commands\n";
        } else {
            *out.errors << "sticonv: " << other.input << " and " << job.input << " would be " << verb << " as "
                        << other.output << " and " << job.output
                        << ", names that differ only in case, so one would overwrite the other on Windows; "
                           "convert them in separate commands\n";
        }
        return false;
    }
    return true;
}

// Refuses a job whose output lies inside another's (a tree's RADIO.STI
// beside its folder RADIO/): an exported folder would hold another export,
// which import does not look for, or an imported file would have to be a
// folder too. `why` says which.
bool check_separate_outputs(const std::vector<Job>& jobs, const char* verb, const char* why, const BatchOutput& out) {
    std::map<std::string, const Job*> outputs;
    for (const Job& job : jobs) outputs.emplace(compared_name(job.output), &job);
    for (const Job& job : jobs) {
        const std::string name = compared_name(job.output);
        for (size_t cut = name.rfind('/'); cut != std::string::npos && cut != 0; cut = name.rfind('/', cut - 1)) {
            const auto outer = outputs.find(name.substr(0, cut));
            if (outer == outputs.end()) continue;
            const Job& other = *outer->second;
            *out.errors << "sticonv: " << other.input << " and " << job.input << " would be " << verb << " as "
                        << other.output << " and " << job.output << ", the second inside the first, " << why
                        << "; convert them in separate commands\n";
            return false;
        }
    }
    return true;
}

// Refuses an output that does not resolve to `place` inside `dir` (a link
// planted there, or in a folder on the way, to another folder), naming it.
bool check_inside(const std::string& dir, const std::string& place, const std::string& output, Failure* failure) {
    std::error_code ec;
    const fs::path inside = fs::weakly_canonical(fs_path(dir), ec) / fs_path(place);
    const fs::path resolved = ec ? fs::path() : fs::weakly_canonical(fs_path(output), ec);
    if (!ec && resolved == inside) return true;
    return fail(failure, kExitRefused,
                output + (ec ? ": cannot be resolved: " + ec.message()
                             : ": leads to " + utf8_path(resolved) + ", outside " + dir + "; remove the link or rename"));
}

// Whether every job's output is a folder already, so that an export
// without --force would refuse each of them.
bool all_outputs_exist(const std::vector<Job>& jobs) {
    for (const Job& job : jobs)
        if (job.failure.code != kExitOk || !is_folder(job.output)) return false;
    return true;
}

// Makes the folder `place` inside `dir` for a file imported from a tree,
// with those on the way, after checking that it stays inside `dir`.
bool make_place(const std::string& dir, const std::string& place, MadeFolders* made, Failure* failure) {
    if (place.empty()) return true;
    const std::string folder = join_path(dir, place);
    return check_inside(dir, place, folder, failure) && make_folders(folder, made, failure);
}

// Makes `dir` when missing; on failure reports it.
bool make_target(const std::string& dir, MadeFolders* made, const BatchOutput& out, int* code) {
    Failure failure;
    if (make_folders(dir, made, &failure)) return true;
    remove_empty_folders(*made);
    *out.errors << "sticonv: " << failure.message << "\n";
    *code = failure.code;
    return false;
}

}  // namespace

int export_files(const std::vector<BatchInput>& files, const std::string& dir, bool force, const BatchOutput& out) {
    std::vector<Job> jobs(files.size());
    for (size_t i = 0; i < files.size(); ++i) {
        Job& job = jobs[i];
        job.input = files[i].path;
        const std::string stem = utf8_path(fs_path(last_part(job.input)).stem());
        job.place = join_path(files[i].place, stem);
        job.output = join_path(dir, job.place);
        // "...sti" has the stem "..": its pages would land beside DIR.
        if (!is_plain_name(stem))
            fail(&job.failure, kExitRefused,
                 job.input + ": its name without the extension, \"" + stem + "\", cannot name a folder inside " +
                     dir + "; rename the file");
    }
    if (!check_unique_outputs(jobs, "exported", out) ||
        !check_separate_outputs(jobs, "exported", "where import would not look for it", out))
        return kExitUsage;
    // One line, not one per file, for an export run a second time.
    if (!force && jobs.size() > 1 && all_outputs_exist(jobs)) {
        *out.errors << "sticonv: " << dir << ": all " << jobs.size()
                    << " output folders exist already (use --force to write into them)\n";
        return kExitRefused;
    }
    MadeFolders made;
    int code = kExitOk;
    if (!make_target(dir, &made, out, &code)) return code;
    Reporter reporter(out, "exporting", "exported", jobs.size());
    for (size_t i = 0; i < jobs.size(); ++i) {
        Job& job = jobs[i];
        reporter.start(i, job.input);
        const bool ok = job.failure.code == kExitOk && check_inside(dir, job.place, job.output, &job.failure) &&
                        export_folder(job.input, job.output, force, &job.failure);
        reporter.done(ok, job.failure);
    }
    if (reporter.converted() == 0) remove_empty_folders(made);
    return reporter.finish();
}

int import_folders(const std::vector<BatchInput>& dirs, const std::string& outDir, const BatchOutput& out,
                   const ImportOptions& options) {
    std::vector<Job> jobs(dirs.size());
    for (size_t i = 0; i < dirs.size(); ++i) {
        Job& job = jobs[i];
        job.input = dirs[i].path;
        const bool loaded = load_manifest(job.input, &job.manifest, &job.failure);
        const std::string name = loaded && !job.manifest.fileName.empty() ? job.manifest.fileName
                                                                          : last_part(job.input) + ".sti";
        job.place = join_path(dirs[i].place, name);
        job.output = join_path(outDir, job.place);
    }
    if (!check_unique_outputs(jobs, "imported", out) ||
        !check_separate_outputs(jobs, "imported", "which is a file", out))
        return kExitUsage;
    MadeFolders made;
    int code = kExitOk;
    if (!make_target(outDir, &made, out, &code)) return code;
    Reporter reporter(out, "importing", "imported", jobs.size());
    for (size_t i = 0; i < jobs.size(); ++i) {
        Job& job = jobs[i];
        reporter.start(i, job.input);
        Notes notes;
        const bool ok = job.failure.code == kExitOk && make_place(outDir, dirs[i].place, &made, &job.failure) &&
                        import_manifest(job.input, job.manifest, job.output, &job.failure, &notes, options);
        reporter.done(ok, job.failure, notes);
    }
    // The folders made for files that all failed go again.
    remove_empty_folders(made);
    return reporter.finish();
}

}  // namespace sticonv

// Many files in one command: each converted on its own, a failure reported
// with its file and the others still done, the count at the end.
#include <filesystem>
#include <map>
#include <ostream>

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

// Refuses two jobs with the same output, naming both inputs; and two whose
// outputs differ only in case, which are one name on Windows, where one
// would overwrite the other.
bool check_unique_outputs(const std::vector<Job>& jobs, const char* verb, const BatchOutput& out) {
    std::map<std::string, const Job*> seen;
    for (const Job& job : jobs) {
        const auto found = seen.emplace(lower_case(job.output), &job);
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

// Refuses an output that resolves outside `dir` (a link planted there to
// another folder), naming it.
bool check_inside(const std::string& dir, const std::string& output, Failure* failure) {
    std::error_code ec;
    const fs::path inside = fs::weakly_canonical(fs_path(dir), ec);
    const fs::path resolved = ec ? fs::path() : fs::weakly_canonical(fs_path(output), ec);
    if (!ec && resolved.parent_path() == inside) return true;
    return fail(failure, kExitRefused,
                output + (ec ? ": cannot be resolved: " + ec.message()
                             : ": leads to " + utf8_path(resolved) + ", outside " + dir + "; remove the link or rename"));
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

int export_files(const std::vector<std::string>& paths, const std::string& dir, bool force, const BatchOutput& out) {
    std::vector<Job> jobs(paths.size());
    for (size_t i = 0; i < paths.size(); ++i) {
        jobs[i].input = paths[i];
        const std::string stem = utf8_path(fs_path(last_part(paths[i])).stem());
        jobs[i].output = join_path(dir, stem);
        // "...sti" has the stem "..": its pages would land beside DIR.
        if (!is_plain_name(stem))
            fail(&jobs[i].failure, kExitRefused,
                 paths[i] + ": its name without the extension, \"" + stem +
                     "\", cannot name a folder inside " + dir + "; rename the file");
    }
    if (!check_unique_outputs(jobs, "exported", out)) return kExitUsage;
    MadeFolders made;
    int code = kExitOk;
    if (!make_target(dir, &made, out, &code)) return code;
    Reporter reporter(out, "exporting", "exported", jobs.size());
    for (size_t i = 0; i < jobs.size(); ++i) {
        Job& job = jobs[i];
        reporter.start(i, job.input);
        const bool ok = job.failure.code == kExitOk && check_inside(dir, job.output, &job.failure) &&
                        export_folder(job.input, job.output, force, &job.failure);
        reporter.done(ok, job.failure);
    }
    if (reporter.converted() == 0) remove_empty_folders(made);
    return reporter.finish();
}

int import_folders(const std::vector<std::string>& dirs, const std::string& outDir, const BatchOutput& out,
                   const ImportOptions& options) {
    std::vector<Job> jobs(dirs.size());
    for (size_t i = 0; i < dirs.size(); ++i) {
        Job& job = jobs[i];
        job.input = dirs[i];
        const bool loaded = load_manifest(dirs[i], &job.manifest, &job.failure);
        const std::string name = loaded && !job.manifest.fileName.empty() ? job.manifest.fileName
                                                                          : last_part(dirs[i]) + ".sti";
        job.output = join_path(outDir, name);
    }
    if (!check_unique_outputs(jobs, "imported", out)) return kExitUsage;
    MadeFolders made;
    int code = kExitOk;
    if (!make_target(outDir, &made, out, &code)) return code;
    Reporter reporter(out, "importing", "imported", jobs.size());
    for (size_t i = 0; i < jobs.size(); ++i) {
        Job& job = jobs[i];
        reporter.start(i, job.input);
        Notes notes;
        const bool ok = job.failure.code == kExitOk &&
                        import_manifest(job.input, job.manifest, job.output, &job.failure, &notes, options);
        reporter.done(ok, job.failure, notes);
    }
    if (reporter.converted() == 0) remove_empty_folders(made);
    return reporter.finish();
}

}  // namespace sticonv

// Many files in one command: each converted on its own, a failure reported
// with its file and the others still done, the count at the end. Outputs
// that would collide (a whole tree's included) are refused first.
#include <filesystem>
#include <ostream>
#include <utility>

#include "batch_inputs.h"
#include "batch_plan.h"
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

// The batch's refusal of colliding outputs, on standard error.
bool check_outputs(const std::vector<Job>& jobs, const char* verb, const char* insideWhy, const BatchOutput& out) {
    std::vector<BatchOutputName> outputs;
    for (const Job& job : jobs) outputs.push_back({job.input, job.output});
    Failure failure;
    if (check_batch_outputs(outputs, verb, insideWhy, &failure)) return true;
    *out.errors << "sticonv: " << failure.message << "\n";
    return false;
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
        ExportPlace place = place_export(files[i], last_part(job.input), dir);
        job.place = std::move(place.place);
        job.output = std::move(place.output);
        job.failure = std::move(place.failure);
    }
    if (!check_outputs(jobs, "exported", "where import would not look for it", out)) return kExitUsage;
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
        const std::string name = imported_file_name(loaded ? &job.manifest : nullptr, last_part(job.input));
        job.place = join_path(dirs[i].place, name);
        job.output = join_path(outDir, job.place);
    }
    if (!check_outputs(jobs, "imported", "which is a file", out)) return kExitUsage;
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

// Runs the plug-in inside GIMP for the whole GIMP test group: writes the
// fixtures, reads the list of cases (gimp_cases.txt), and starts
// gimp-console-2.10 three times at once, each under `timeout` in a
// sandboxed GIMP folder of its own with a Script-Fu batch script of the
// GIMP 2.10 driver (driver_2_10.scm) and its cases, keeping what each
// printed for the tests:
//
//   - "stock": GIMP's whole stock plug-in folder and ours, as the README
//     installs it. Most cases: files opened through gimp-file-load as
//     File > Open does, saved back, edited.
//   - "raw loader": the same and a stub that claims Sinar's raw extensions
//     ("sti" among them) as GIMP's darktable and RawTherapee loaders do.
//     The cases of which loader GIMP picks.
//   - "edits": the stock set again, for the flattened images and the
//     layers resized in place. GIMP's own work on indexed layers
//     (flattening, above all) slows down with every image opened before,
//     so these get a GIMP of their own.
//
// gimp-console exits 0 whatever happens, so each script's last line is the
// result: this program fails when one is missing.
//
//   gimp_session PLUG_IN_DIR STUB_DIR WORK_DIR CORPUS_DIR
#include <fcntl.h>
#include <spawn.h>
#include <stdio.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "fixtures.h"
#include "gimp_cases.h"
#include "scenarios.h"

extern char** environ;

namespace fs = std::filesystem;
using namespace gimp_session;

namespace {

// Seconds GIMP may take for the whole script before it is stopped.
const char kTimeoutSeconds[] = "600";

std::string quoted(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

std::string read_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool write_text(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    return out.good();
}

// The sandbox: GIMP's folder and a gimprc whose plug-in-path holds
// `pluginDirs` and GIMP's own plug-in folder. GIMP keeps its plug-in list
// in the folder, so only a fresh one asks every plug-in what it registers.
std::string make_sandbox(const std::string& sandbox, const std::string& pluginDirs) {
    fs::create_directories(fs::path(sandbox) / "home");
    const std::string gimprc = sandbox + "/gimprc";
    const std::string stock = (fs::path(STI_GIMP_LIB_DIR) / "plug-ins").string();
    write_text(gimprc, "(plug-in-path " + quoted(pluginDirs + ":" + stock) + ")\n");
    return gimprc;
}

// A step's argument in Script-Fu: a number, or a quoted text.
std::string scheme_value(const gimp_cases::Value& value) {
    return value.isNumber ? value.text : quoted(value.text);
}

// The run's script: the driver, then one (run-case NAME STEPS) for each of
// its cases in the list's order.
std::string run_script(const std::vector<gimp_cases::Case>& cases, const std::string& run) {
    std::string s = read_text(STI_GIMP_DRIVER_SCM);
    for (const gimp_cases::Case& c : cases) {
        if (!c.runsIn(run)) continue;
        s += "(run-case " + quoted(c.name) + " (list";
        for (const gimp_cases::Step& step : c.steps) {
            s += " (list " + quoted(step.kind);
            for (const gimp_cases::Value& value : step.args) s += " " + scheme_value(value);
            s += ")";
        }
        s += "))\n";
    }
    return s + "(finish)\n";
}

// Starts the command with the sandbox's HOME and GIMP folder, its output
// (both streams) into `outputPath`; its process id, or -1.
pid_t start_gimp(const std::vector<std::string>& args, const std::string& sandbox, const std::string& outputPath) {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        if (strncmp(*e, "HOME=", 5) != 0 && strncmp(*e, "GIMP2_DIRECTORY=", 16) != 0) env.push_back(*e);
    }
    env.push_back("HOME=" + sandbox + "/home");
    env.push_back("GIMP2_DIRECTORY=" + sandbox + "/home/gimp");
    std::vector<char*> argv, envp;
    for (const std::string& a : args) argv.push_back((char*)a.c_str());
    argv.push_back(nullptr);
    for (const std::string& e : env) envp.push_back((char*)e.c_str());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return spawned == 0 ? pid : -1;
}

// The exit status of a started command, or -1.
int wait_for(pid_t pid) {
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// One GIMP run: its sandbox, script and output.
struct Run {
    const char* name;
    std::string sandbox, pluginDirs, script, outputPath;
    pid_t pid = -1;
};

void start(Run* run, const std::string& work) {
    const std::string gimprc = make_sandbox(run->sandbox, run->pluginDirs);
    // Kept beside the output, to rerun by hand.
    write_text(work + "/" + run->name + ".scm", run->script);
    run->pid = start_gimp({"timeout", "-k", "10", kTimeoutSeconds, "gimp-console-2.10", "-i", "-d", "-f", "--gimprc",
                           gimprc, "--batch-interpreter", "plug-in-script-fu-eval", "-b", run->script, "-b",
                           "(gimp-quit 0)"},
                          run->sandbox, run->outputPath);
}

// Whether the run ended with its result line and no sanitizer report.
bool finish(Run* run) {
    const int status = wait_for(run->pid);
    const std::string output = read_text(run->outputPath);
    if (status != 0 || output.find(kResultLine) == std::string::npos) {
        fprintf(stderr, "gimp_session: %s: gimp-console ended with status %d without the result line; it printed:\n%s\n",
                run->name, status, output.c_str());
        return false;
    }
    // A sanitizer build of the plug-in reports into GIMP's output.
    if (output.find("Sanitizer") != std::string::npos || output.find("runtime error:") != std::string::npos) {
        fprintf(stderr, "gimp_session: %s: the plug-in reported a sanitizer error:\n%s\n", run->name, output.c_str());
        return false;
    }
    printf("gimp_session: %s: %s\n", run->name, output.substr(output.find(kResultLine)).c_str());
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        fprintf(stderr, "usage: gimp_session PLUG_IN_DIR STUB_DIR WORK_DIR CORPUS_DIR\n");
        return 2;
    }
    const std::string pluginDir = fs::absolute(argv[1]).string();
    const std::string stubDir = fs::absolute(argv[2]).string();
    const std::string work = fs::absolute(argv[3]).string();
    const std::string fixtures = work + "/fixtures", saved = work + "/saved";
    // The sandboxes stay from run to run (GIMP keeps its plug-in list
    // there); the files of the last run go.
    std::error_code ec;
    for (const char* dir : {"fixtures", "saved", kOtherCase, kGameNamesDir}) fs::remove_all(work + "/" + dir, ec);
    fs::create_directories(fixtures);
    fs::create_directories(saved);
    std::string error;
    std::vector<gimp_cases::Case> cases;
    if (!write_fixtures(fixtures, &error) ||
        !gimp_cases::load_cases(STI_GIMP_CASES, {fixtures, saved, work, argv[4]}, &cases, &error)) {
        fprintf(stderr, "gimp_session: %s\n", error.c_str());
        return 1;
    }
    gimp_cases::place_real_files(cases);
    Run stock{"stock", work + "/sandbox", pluginDir, run_script(cases, "stock"), work + "/" + kOutputFile};
    Run rawLoader{"raw-loader", work + "/sandbox-raw-loader", pluginDir + ":" + stubDir,
                  run_script(cases, "raw-loader"), work + "/" + kRawLoaderOutputFile};
    Run edits{"edits", work + "/sandbox-edits", pluginDir, run_script(cases, "edits"), work + "/" + kEditsOutputFile};
    // All at once: a fresh sandbox spends most of its start waiting for
    // plug-ins to answer.
    start(&stock, work);
    start(&rawLoader, work);
    start(&edits, work);
    const bool stockDone = finish(&stock);
    const bool rawLoaderDone = finish(&rawLoader);
    const bool editsDone = finish(&edits);
    return stockDone && rawLoaderDone && editsDone ? 0 : 1;
}

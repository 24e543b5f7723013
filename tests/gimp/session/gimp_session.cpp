// Runs the plug-in inside GIMP once for the whole GIMP test group: writes
// the fixtures, a sandboxed GIMP folder and one Script-Fu batch script,
// starts gimp-console-2.10 under `timeout`, and keeps what it printed for
// the tests. gimp-console exits 0 whatever happens, so the script's last
// line is the result: this program fails when it is missing.
//
//   gimp_session PLUG_IN_DIR WORK_DIR CORPUS_DIR
//
// GIMP finds only this plug-in and Script-Fu (plug-in-path and
// script-fu-path in a gimprc of the sandbox), which keeps its start short.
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

#include "corpus_files.h"
#include "fixtures.h"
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

// The sandbox: GIMP's folder, a plug-in folder with Script-Fu alone, the
// Script-Fu start-up files, and the gimprc that points GIMP at them.
std::string make_sandbox(const std::string& sandbox, const std::string& pluginDir) {
    const fs::path systemPlugins = fs::path(sandbox) / "system-plug-ins";
    const fs::path scripts = fs::path(sandbox) / "scripts";
    fs::create_directories(fs::path(sandbox) / "home");
    fs::create_directories(systemPlugins);
    fs::create_directories(scripts);
    std::error_code ec;
    fs::create_symlink(fs::path(STI_GIMP_LIB_DIR) / "plug-ins" / "script-fu", systemPlugins / "script-fu", ec);
    for (const char* init : {"script-fu.init", "script-fu-compat.init", "plug-in-compat.init"})
        fs::create_symlink(fs::path(STI_GIMP_DATA_DIR) / "scripts" / init, scripts / init, ec);
    const std::string gimprc = sandbox + "/gimprc";
    write_text(gimprc, "(plug-in-path " + quoted(pluginDir + ":" + systemPlugins.string()) + ")\n" +
                           "(script-fu-path " + quoted(scripts.string()) + ")\n");
    return gimprc;
}

// The batch script: the checks, then one call per file and scenario.
std::string make_script(const std::string& fixtures, const std::string& saved, const std::string& corpus) {
    std::string s = read_text(STI_GIMP_CHECKS_SCM);
    auto in = [&](const char* name) { return quoted(fixtures + "/" + name); };
    auto out = [&](const std::string& name) { return quoted(saved + "/" + name); };
    for (const char* name : {kSprite, kUnique, kFlat, kRgb16, kBall})
        s += "(check-open " + quoted(name) + " " + in(name) + " " + out(name) + ")\n";
    for (const std::string& path : sti_test::corpus_files(corpus.c_str())) {
        const std::string name = "corpus/" + sti_test::file_name(path);
        s += "(check-open " + quoted(name) + " " + quoted(path) + " " + out(sti_test::file_name(path)) + ")\n";
    }
    s += "(check-refused-load " + quoted(kBadPage) + " " + in(kBadPage) + ")\n";
    s += "(check-move " + quoted(kMoved) + " " + in(kSprite) + " " + out(kMoved) + " " + quoted(kMovedLayer) + " " +
         std::to_string(kMoveX) + " " + std::to_string(kMoveY) + ")\n";
    s += "(check-resize " + quoted(kResized) + " " + in(kSprite) + " " + out(kResized) + " " +
         std::to_string(kResizeByX) + " " + std::to_string(kResizeByY) + " " + std::to_string(kResizeShiftX) + " " +
         std::to_string(kResizeShiftY) + ")\n";
    s += "(check-guides " + quoted(kNoGuides) + " " + in(kSprite) + " " + out(kNoGuides) + " \"none\")\n";
    s += "(check-guides " + quoted(kExtraGuides) + " " + in(kSprite) + " " + out(kExtraGuides) + " \"extra\")\n";
    const std::string paint = " " + quoted(kPaintLayer) + " " + std::to_string(kPaintX) + " " +
                              std::to_string(kPaintY) + ")\n";
    s += "(check-paint-zero " + quoted(kPaintShared) + " " + in(kSprite) + " " + out(kPaintShared) + paint;
    s += "(check-paint-zero " + quoted(kPaintUnique) + " " + in(kUnique) + " " + out(kPaintUnique) + paint;
    s += "(check-paint-rgb " + quoted(kPaintRgb16) + " " + in(kRgb16) + " " + out(kPaintRgb16) + " " +
         std::to_string(kPaintX) + " " + std::to_string(kPaintY) + " #(" + std::to_string(kPaintRgb[0]) + " " +
         std::to_string(kPaintRgb[1]) + " " + std::to_string(kPaintRgb[2]) + "))\n";
    s += "(check-indexed-rgb16 " + quoted(kIndexedRgb16) + " " + in(kRgb16) + " " + out(kIndexedRgb16) + ")\n";
    s += "(check-small-colormap " + quoted(kSmallMap) + " " + out(kSmallMap) + ")\n";
    s += "(check-rgb-save " + quoted(kRgbSave) + " " + out(kRgbSave) + ")\n";
    s += "(check-wide-layer " + quoted(kWideLayer) + " " + out(kWideLayer) + ")\n";
    s += "(check-thumbnail " + quoted(kThumbnail) + " " + in(kSprite) + ")\n";
    s += "(finish)\n";
    return s;
}

// Runs the command with the sandbox's HOME and GIMP folder, its output
// (both streams) into `outputPath`; the exit status, or -1.
int run_gimp(const std::vector<std::string>& args, const std::string& sandbox, const std::string& outputPath) {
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
    if (spawned != 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        fprintf(stderr, "usage: gimp_session PLUG_IN_DIR WORK_DIR CORPUS_DIR\n");
        return 2;
    }
    const std::string pluginDir = fs::absolute(argv[1]).string();
    const std::string work = fs::absolute(argv[2]).string();
    const std::string fixtures = work + "/fixtures", saved = work + "/saved", sandbox = work + "/sandbox";
    // The sandbox stays from run to run (GIMP keeps its plug-in list there);
    // the files of the last run go.
    std::error_code ec;
    fs::remove_all(fixtures, ec);
    fs::remove_all(saved, ec);
    fs::create_directories(fixtures);
    fs::create_directories(saved);
    std::string error;
    if (!write_fixtures(fixtures, &error)) {
        fprintf(stderr, "gimp_session: %s\n", error.c_str());
        return 1;
    }
    const std::string gimprc = make_sandbox(sandbox, pluginDir);
    const std::string outputPath = work + "/" + kOutputFile;
    // Kept beside the output, to rerun by hand.
    const std::string script = make_script(fixtures, saved, argv[3]);
    write_text(work + "/script.scm", script);
    const int status = run_gimp({"timeout", "-k", "10", kTimeoutSeconds, "gimp-console-2.10", "-i", "-d", "-f",
                                 "--gimprc", gimprc, "--batch-interpreter", "plug-in-script-fu-eval", "-b",
                                 script, "-b", "(gimp-quit 0)"},
                                sandbox, outputPath);
    const std::string output = read_text(outputPath);
    if (status != 0 || output.find(kResultLine) == std::string::npos) {
        fprintf(stderr, "gimp_session: gimp-console ended with status %d without the result line; it printed:\n%s\n",
                status, output.c_str());
        return 1;
    }
    // A sanitizer build of the plug-in reports into GIMP's output.
    if (output.find("Sanitizer") != std::string::npos || output.find("runtime error:") != std::string::npos) {
        fprintf(stderr, "gimp_session: the plug-in reported a sanitizer error:\n%s\n", output.c_str());
        return 1;
    }
    printf("gimp_session: %s\n", output.substr(output.find(kResultLine)).c_str());
    return 0;
}

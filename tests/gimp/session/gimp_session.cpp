// Runs the plug-in inside GIMP for the whole GIMP test group: writes the
// fixtures, and starts gimp-console-2.10 three times at once, each under
// `timeout` in a sandboxed GIMP folder of its own with a Script-Fu batch
// script, keeping what each printed for the tests:
//
//   - "stock": GIMP's whole stock plug-in folder and ours, as the README
//     installs it. Every check: files opened through gimp-file-load as
//     File > Open does, saved back, edited.
//   - "raw loader": the same and a stub that claims Sinar's raw extensions
//     ("sti" among them) as GIMP's darktable and RawTherapee loaders do.
//     The checks of which loader GIMP picks.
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

#include "corpus_files.h"
#include "fixtures.h"
#include "layer_resizes.h"
#include "scenarios.h"
#include "sti/sti.h"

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

// Links to every real file under its name with the extension's case turned
// over, in `dir`; their paths.
std::vector<std::string> link_other_case(const std::vector<std::string>& corpus, const std::string& dir) {
    std::vector<std::string> links;
    std::error_code ec;
    fs::create_directories(dir, ec);
    for (const std::string& path : corpus) {
        const std::string link = (fs::path(dir) / other_case_name(sti_test::file_name(path))).string();
        fs::remove(link, ec);
        fs::create_symlink(path, link, ec);
        links.push_back(link);
    }
    return links;
}

// Which loader GIMP picks for the sprite under names of each kind, and
// what it answers a file with the extension that is not STI.
std::string route_checks(const std::string& fixtures) {
    std::string s;
    auto in = [&](const char* name) { return quoted(fixtures + "/" + name); };
    auto route = [](const char* name) { return quoted(std::string(kRoute) + name); };
    for (const char* name : {kSprite, kSpriteUpper, kSpriteByContent})
        s += "(check-load " + route(name) + " open-sti " + in(name) + ")\n";
    s += "(check-load " + route(kSpriteByName) + " open-by-name " + in(kSpriteByName) + ")\n";
    for (const char* name : {kNotSti, kRawCs1}) s += "(check-refused-load " + route(name) + " " + in(name) + ")\n";
    return s;
}

// Whether the real file at `path` is a sprite of more than one page for
// which `holds` is true.
template <typename Test>
bool is_sprite_where(const std::string& path, Test holds) {
    std::vector<uint8_t> bytes;
    StiImage image;
    if (!sti_test::read_file(path, &bytes) || !sti_parse(bytes.data(), bytes.size(), &image, nullptr, 0)) return false;
    const bool sprite = (image.flags & STI_ETRLE) && !(image.flags & STI_RGB) && image.subImageCount > 1;
    const bool held = sprite && holds(image);
    sti_free(&image);
    return held;
}

// Whether page 0 is not empty, so that its layer "Page 0 (replace)" can
// be moved.
bool has_movable_first_page(const std::string& path) {
    return is_sprite_where(path, [](const StiImage& image) {
        return image.subImages[0].width > 0 && image.subImages[0].height > 0;
    });
}

// Whether the application data is exactly one 16-byte record per page.
bool has_record_per_page(const std::string& path) {
    return is_sprite_where(
        path, [](const StiImage& image) { return image.appDataSize == 16 * (uint64_t)image.subImageCount; });
}

// Copies of the real files of a record per page in `dir`, each under the
// name the game ships it by; their paths.
std::vector<std::string> copy_under_game_names(const std::vector<std::string>& corpus, const std::string& dir) {
    std::vector<std::string> copies;
    std::error_code ec;
    fs::create_directories(dir, ec);
    for (const std::string& path : corpus) {
        if (!has_record_per_page(path)) continue;
        const std::string copy = (fs::path(dir) / game_name(sti_test::file_name(path))).string();
        if (fs::copy_file(path, copy, fs::copy_options::overwrite_existing, ec)) copies.push_back(copy);
    }
    return copies;
}

// The stock run's script: the checks, then one call per file and scenario.
std::string stock_script(const std::string& fixtures, const std::string& saved, const std::string& corpus,
                         const std::string& otherCase, const std::string& gameNames) {
    std::string s = read_text(STI_GIMP_CHECKS_SCM) + route_checks(fixtures);
    auto in = [&](const char* name) { return quoted(fixtures + "/" + name); };
    auto out = [&](const std::string& name) { return quoted(saved + "/" + name); };
    for (const char* name : {kSprite, kUnique, kFlat, kRgb16, kBall, kRecords, kGrow, kLone})
        s += "(check-open " + quoted(name) + " " + in(name) + " " + out(name) + ")\n";
    const std::vector<std::string> real = sti_test::corpus_files(corpus.c_str());
    for (const std::string& path : real) {
        const std::string name = "corpus/" + sti_test::file_name(path);
        s += "(check-open " + quoted(name) + " " + quoted(path) + " " + out(sti_test::file_name(path)) + ")\n";
    }
    for (const std::string& link : link_other_case(real, otherCase)) {
        const std::string name = kOtherCase + sti_test::file_name(link);
        s += "(check-load " + quoted(name) + " open-sti " + quoted(link) + ")\n";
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
    auto layers = [&](const char* name, const char* file, const char* action, const char* layer) {
        s += "(check-layers " + quoted(name) + " " + in(file) + " " + out(name) + " " + quoted(action) + " " +
             quoted(layer) + ")\n";
    };
    layers(kRecordsAdded, kRecords, "add", kNewLayer);
    layers(kRecordsRemoved, kRecords, "remove", kRecordsLayer1);
    layers(kRecordsMoved, kRecords, "raise", kRecordsLayer0);
    layers(kWholeAdded, kSprite, "add", kNewLayer);
    layers(kUniqueAdded, kUnique, "add", kNewLayer);
    for (const char* name : {kPastedOnWhole, kPastedOnRgb16})
        s += "(check-paste-layer " + quoted(name) + " " + in(name == kPastedOnWhole ? kSprite : kRgb16) + " " +
             in(kRecords) + " " + out(name) + ")\n";
    const std::vector<std::string> games = copy_under_game_names(real, gameNames);
    for (const char* mode : {"copy", "detach"}) {
        const std::string name = mode == std::string("copy") ? kUnmarkedCopy : kUnmarkedDetach;
        s += "(check-unmarked " + quoted(name) + " " + in(kRecords) + " " + out(name) + " " + quoted(mode) + ")\n";
        for (const std::string& path : games) {
            const std::string file = sti_test::file_name(path);
            s += "(check-unmarked " + quoted(name + "/" + file) + " " + quoted(path) + " " + out(name + "-" + file) +
                 " " + quoted(mode) + ")\n";
        }
    }
    for (const std::string& path : real) {
        if (!has_movable_first_page(path)) continue;
        const std::string name = sti_test::file_name(path);
        s += "(check-layers " + quoted(kRaised + name) + " " + quoted(path) + " " + out(kRaisedFile + name) +
             " \"raise\" " + quoted(kRecordsLayer0) + ")\n";
    }
    s += "(finish)\n";
    return s;
}

// The edits run's script: the flattened images first (GIMP's flattening
// is slower the more images were open before it), then the resized layers.
std::string edits_script(const std::string& fixtures, const std::string& saved, const std::string& corpus) {
    std::string s = read_text(STI_GIMP_CHECKS_SCM);
    auto in = [&](const char* name) { return quoted(fixtures + "/" + name); };
    auto out = [&](const std::string& name) { return quoted(saved + "/" + name); };
    auto flatten = [&](const char* name, const char* file, const char* mode, const char* layer) {
        s += "(check-flatten " + quoted(name) + " " + in(file) + " " + out(name) + " " + quoted(mode) + " " +
             quoted(layer) + ")\n";
    };
    flatten(kFlattenLayer, kSprite, "layer", kPaintLayer);
    flatten(kFlattenImage, kSprite, "image", "");
    flatten(kFlattenUnique, kUnique, "image", "");
    s += "(check-trim " + quoted(kTrimmed) + " " + in(kGrow) + " " + out(kTrimmed) + " " + quoted(page_layer_name(1)) +
         " 2 1 1)\n";
    // One open for all growths of a file, one for each crop (checks.scm).
    for (const ResizedFile& file : resized_files(fixtures, sti_test::corpus_files(corpus.c_str()))) {
        std::string growths;
        for (const LayerResize& r : file.resizes) {
            const std::string check = "  (check-resize-layer " + quoted(kLayerResized + resize_name(file.name, r)) +
                                      " opened " + out(resize_file(file.name, r)) + " " +
                                      quoted(page_layer_name(file.page)) + " " + std::to_string(r.by) + " " +
                                      std::to_string(r.dx) + " " + std::to_string(r.dy) + ")\n";
            if (r.by > 0)
                growths += check;
            else
                s += "(let ((opened (open-sti " + quoted(file.path) + ")))\n" + check + "  (gimp-image-delete opened))\n";
        }
        if (!growths.empty())
            s += "(let ((opened (open-sti " + quoted(file.path) + ")))\n" + growths + "  (gimp-image-delete opened))\n";
    }
    return s + "(finish)\n";
}

// The raw loader run's script.
std::string raw_loader_script(const std::string& fixtures) {
    return read_text(STI_GIMP_CHECKS_SCM) + route_checks(fixtures) + "(finish)\n";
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
    if (!write_fixtures(fixtures, &error)) {
        fprintf(stderr, "gimp_session: %s\n", error.c_str());
        return 1;
    }
    Run stock{"stock", work + "/sandbox", pluginDir, stock_script(fixtures, saved, argv[4], work + "/" + kOtherCase,
                                                          work + "/" + kGameNamesDir),
              work + "/" + kOutputFile};
    Run rawLoader{"raw-loader", work + "/sandbox-raw-loader", pluginDir + ":" + stubDir, raw_loader_script(fixtures),
                  work + "/" + kRawLoaderOutputFile};
    Run edits{"edits", work + "/sandbox-edits", pluginDir, edits_script(fixtures, saved, argv[4]),
              work + "/" + kEditsOutputFile};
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

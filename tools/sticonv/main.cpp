// sticonv: STI files to PNG pages and back (indexed, or RGB for 16-bit
// files), on the codec alone; also animations and contact sheets to look at.

#include <iostream>
#include <new>
#include <string>
#include <vector>

#include "batch_inputs.h"
#include "commands.h"
#include "options.h"
#include "program_environment.h"

namespace {

using sticonv::Arguments;
using sticonv::Failure;
using sticonv::Notes;

const char kHelp[] =
    "usage: sticonv COMMAND ARGS...\n"
    "\n"
    "Converts STI files to indexed PNG pages and back, keeping the palette's\n"
    "order, every page's indices and offsets, the application data and the\n"
    "header bytes the format does not use, so an unedited file comes back\n"
    "byte for byte; 16-bit RGB files to an RGB PNG and back likewise. Shows\n"
    "a file's pages as an animation or a sheet.\n"
    "\n"
    "Commands:\n"
    "  info FILE.sti [--json]          header, kind, pages and their offsets\n"
    "  export FILE.sti DIR [--force]   write page-NNNNN.png per page, sti.json and\n"
    "                                  appdata.bin into DIR (a new folder unless --force)\n"
    "  export FILE.sti... DIR [--each] [--force]\n"
    "                                  each file into DIR/NAME/ (NAME: the file's name\n"
    "                                  without its extension)\n"
    "  export FOLDER... DIR [--force]  every STI file in FOLDER (.sti or .STI), each\n"
    "                                  into DIR/NAME/\n"
    "  export --recursive FOLDER... DIR [--force]\n"
    "                                  every STI file anywhere below FOLDER, each into\n"
    "                                  DIR/PLACE/NAME/ (PLACE: its folder in the tree;\n"
    "                                  links to folders are passed over)\n"
    "  export FILE.sti DIR --salvage [--force]\n"
    "                                  a damaged file's whole pages, the lost ones\n"
    "                                  transparent, and a line naming what was lost\n"
    "  import DIR OUT.sti [--nearest]  build the file DIR/sti.json describes: indexed\n"
    "                                  ETRLE, or 16-bit RGB from an exported 16-bit file\n"
    "  import DIR... OUTDIR [--each] [--nearest]\n"
    "                                  each folder's file into OUTDIR, under the name\n"
    "                                  its manifest records\n"
    "  import EXPORTS OUTDIR [--nearest]\n"
    "                                  every folder in EXPORTS that holds sti.json, each\n"
    "                                  file into OUTDIR under its recorded name\n"
    "  import --recursive EXPORTS... OUTDIR [--nearest]\n"
    "                                  every folder below EXPORTS that holds sti.json,\n"
    "                                  each file into OUTDIR/PLACE/ under its name\n"
    "  gif FILE.sti OUT.gif [--delay MS] [--pages A-B]\n"
    "                                  the pages as a looping animation (100 ms a frame)\n"
    "  sheet FILE.sti OUT.png [--columns N]\n"
    "                                  the pages side by side in one indexed PNG\n"
    "\n"
    "--force with export replaces an earlier export: the files its manifest\n"
    "listed that the new one does not are removed. A failed file in a batch\n"
    "does not stop the others. On import a pixel of alpha below 128 is\n"
    "transparent (index 0), from 128 opaque; a PNG without alpha or tRNS is\n"
    "opaque (but for index 0 of a page in the file's own palette). A colour\n"
    "that palette entries 1 to 255 do not hold is refused, or with --nearest\n"
    "takes the nearest of them. A line tells each such decision.\n"
    "\n"
    "Exit codes: 0 success, 1 refused input, 2 bad command line,\n"
    "3 a file could not be read or written (in a batch: the worst failure's).\n";

int usage_error(const std::string& message) {
    std::cerr << "sticonv: " << message << " (try --help)\n";
    return sticonv::kExitUsage;
}

// Ends a single-file command: its notes or its failure on standard error,
// the exit code.
int finish(bool ok, const Failure& failure, const Notes& notes = Notes()) {
    if (ok) {
        for (const std::string& line : notes) std::cerr << "sticonv: " << line << "\n";
        return sticonv::kExitOk;
    }
    std::cerr << "sticonv: " << failure.message << "\n";
    return failure.code;
}

sticonv::BatchOutput batch_output(size_t files) {
    sticonv::BatchOutput out;
    out.errors = &std::cerr;
    out.progress = files > 1 && sticonv::errors_on_terminal();
    return out;
}

// export: one file keeps the single form unless --each; a folder stands
// for the STI files in it (with --recursive, anywhere below it), each into
// a folder of its own under the target (at its place in the tree).
int run_export(const std::vector<std::string>& inputs, const Arguments& args, Failure* failure) {
    const std::string& target = args.positional.back();
    if (args.salvage) {
        if (inputs.size() != 1 || args.each || args.recursive || sticonv::is_folder(inputs[0]))
            return usage_error("--salvage takes one STI file and its output folder");
        Notes notes;
        return finish(sticonv::export_salvaged(inputs[0], target, args.force, failure, &notes), *failure, notes);
    }
    if (inputs.size() == 1 && !args.each && !args.recursive && !sticonv::is_folder(inputs[0]))
        return finish(sticonv::export_folder(inputs[0], target, args.force, failure), *failure);
    std::vector<sticonv::BatchInput> files;
    Notes notes;
    const bool found = args.recursive ? sticonv::expand_sti_trees(inputs, &files, failure)
                                      : sticonv::expand_sti_folders(inputs, &files, &notes, failure);
    if (!found) return finish(false, *failure);
    for (const std::string& line : notes) std::cerr << "sticonv: " << line << "\n";
    return sticonv::export_files(files, target, args.force, batch_output(files.size()));
}

// import: one folder keeps the single form unless --each; a folder without
// a manifest of its own whose folders hold one (a batch export's output)
// stands for them, each file into the target under its own name; with
// --recursive, every exported folder below it, each file at its place.
int run_import(const std::vector<std::string>& inputs, const Arguments& args, Failure* failure) {
    const std::string& target = args.positional.back();
    if (inputs.size() == 1 && !args.each && !args.recursive && !sticonv::holds_exports(inputs[0])) {
        Notes notes;
        return finish(sticonv::import_folder(inputs[0], target, failure, &notes, args.import), *failure, notes);
    }
    std::vector<sticonv::BatchInput> folders;
    if (!args.recursive) folders = sticonv::expand_export_folders(inputs);
    else if (!sticonv::expand_export_trees(inputs, &folders, failure)) return finish(false, *failure);
    return sticonv::import_folders(folders, target, batch_output(folders.size()), args.import);
}

// Runs the command; returns the exit code.
int run(const Arguments& args) {
    const std::vector<std::string>& p = args.positional;
    const std::string& command = p[0];
    Failure failure;
    const std::string wrong = sticonv::check_options(args);
    if (!wrong.empty()) return usage_error(wrong);
    Notes notes;
    if (command == "info") return finish(sticonv::print_info(p[1], args.json, std::cout, &failure), failure);
    if (command == "gif") return finish(sticonv::write_gif(p[1], p[2], args.gif, &failure, &notes), failure, notes);
    if (command == "sheet")
        return finish(sticonv::write_sheet(p[1], p[2], args.columns, &failure, &notes), failure, notes);
    const std::vector<std::string> inputs(p.begin() + 1, p.end() - 1);
    return command == "export" ? run_export(inputs, args, &failure) : run_import(inputs, args, &failure);
}

}  // namespace

int main(int argc, char** argv) {
    sticonv::prepare_output();
    std::vector<std::string> line = sticonv::command_line_arguments(argc, argv);
    // split_arguments reads the line as the C runtime hands it over.
    std::vector<char*> pointers(1, argv[0]);
    for (std::string& argument : line) pointers.push_back(&argument[0]);
    for (const std::string& argument : line) {
        if (argument == "--help" || argument == "-h") {
            std::cout << kHelp;
            return sticonv::kExitOk;
        }
    }
    Arguments args;
    const std::string wrong = sticonv::split_arguments((int)pointers.size(), pointers.data(), &args);
    if (!wrong.empty()) return usage_error(wrong);
    if (args.positional.empty()) {
        std::cerr << kHelp;
        return sticonv::kExitUsage;
    }
    // Commands report every expected failure themselves; only a lack of
    // memory (or a library's own exception) arrives here.
    try {
        return run(args);
    } catch (const std::bad_alloc&) {
        std::cerr << "sticonv: out of memory\n";
    } catch (const std::exception& e) {
        std::cerr << "sticonv: " << e.what() << "\n";
    }
    return sticonv::kExitIo;
}

#include <libgimp/gimp.h>

#include "procedures.h"

namespace gimp_sti {

namespace {

const char kAuthor[] = "STI format plug-in developers";
const char kDate[] = "2026";

// GIMP picks a file's load procedure by its extension among the handlers
// without a magic before it reads any magic, lowest priority first. The raw
// loaders (the placeholder and the darktable and RawTherapee ones) register
// "sti" that way at the default priority 0, so a handler with a magic never
// gets a .sti file, whatever its priority. The extension goes to a handler
// without a magic that sorts first, and the magic to a second one for
// files named otherwise.
const gint kExtensionPriority = -100;

const GimpParamDef kLoadArgs[] = {
    {GIMP_PDB_INT32, (gchar*)"run-mode", (gchar*)"The run mode { RUN-INTERACTIVE (0), RUN-NONINTERACTIVE (1) }"},
    {GIMP_PDB_STRING, (gchar*)"filename", (gchar*)"The name of the file to load"},
    {GIMP_PDB_STRING, (gchar*)"raw-filename", (gchar*)"The name entered"},
};
const GimpParamDef kLoadReturns[] = {
    {GIMP_PDB_IMAGE, (gchar*)"image", (gchar*)"Output image"},
};

const GimpParamDef kThumbnailArgs[] = {
    {GIMP_PDB_STRING, (gchar*)"filename", (gchar*)"The name of the file to load"},
    {GIMP_PDB_INT32, (gchar*)"thumb-size", (gchar*)"Preferred thumbnail size"},
};
const GimpParamDef kThumbnailReturns[] = {
    {GIMP_PDB_IMAGE, (gchar*)"image", (gchar*)"Thumbnail image"},
    {GIMP_PDB_INT32, (gchar*)"image-width", (gchar*)"Width of the full image"},
    {GIMP_PDB_INT32, (gchar*)"image-height", (gchar*)"Height of the full image"},
};

const GimpParamDef kSaveArgs[] = {
    {GIMP_PDB_INT32, (gchar*)"run-mode", (gchar*)"The run mode { RUN-INTERACTIVE (0), RUN-NONINTERACTIVE (1) }"},
    {GIMP_PDB_IMAGE, (gchar*)"image", (gchar*)"Input image"},
    {GIMP_PDB_DRAWABLE, (gchar*)"drawable", (gchar*)"Drawable to save (every layer is saved)"},
    {GIMP_PDB_STRING, (gchar*)"filename", (gchar*)"The name of the file to save the image in"},
    {GIMP_PDB_STRING, (gchar*)"raw-filename", (gchar*)"The name entered"},
};

template <size_t N>
gint count_of(const GimpParamDef (&)[N]) {
    return (gint)N;
}

}  // namespace

void register_procedures() {
    gimp_install_procedure(kLoadProcedure, "Loads STI sprites and pictures",
                           "Opens an STI file as one image: every page of a sprite is an indexed layer at its "
                           "offsets, a 16-bit file one RGB layer. GIMP calls it for files named *.sti in any case.",
                           kAuthor, kAuthor, kDate, kFileTypeLabel, nullptr, GIMP_PLUGIN, count_of(kLoadArgs),
                           count_of(kLoadReturns), kLoadArgs, kLoadReturns);
    gimp_register_load_handler(kLoadProcedure, "sti", "");
    gimp_register_file_handler_priority(kLoadProcedure, kExtensionPriority);

    // No label: the file type lists show the format once, by its extension.
    gimp_install_procedure(kContentLoadProcedure, "Loads STI sprites and pictures found by their content",
                           "The same load as file-sti-load, for files that start with \"STCI\" whatever their "
                           "name.",
                           kAuthor, kAuthor, kDate, nullptr, nullptr, GIMP_PLUGIN, count_of(kLoadArgs),
                           count_of(kLoadReturns), kLoadArgs, kLoadReturns);
    gimp_register_magic_load_handler(kContentLoadProcedure, "", "", "0,string,STCI");

    gimp_install_procedure(kThumbnailProcedure, "Loads a preview of an STI file",
                           "Opens the first non-empty page of an STI file, for the Open dialog.", kAuthor, kAuthor,
                           kDate, nullptr, nullptr, GIMP_PLUGIN, count_of(kThumbnailArgs),
                           count_of(kThumbnailReturns), kThumbnailArgs, kThumbnailReturns);
    gimp_register_thumbnail_loader(kLoadProcedure, kThumbnailProcedure);
    gimp_register_thumbnail_loader(kContentLoadProcedure, kThumbnailProcedure);

    gimp_install_procedure(kSaveProcedure, "Saves STI sprites",
                           "Saves an indexed image as an STI sprite: every layer is a page, bottom first, at its "
                           "offsets from the origin guides.",
                           kAuthor, kAuthor, kDate, kFileTypeLabel, "INDEXED*, RGB*", GIMP_PLUGIN,
                           count_of(kSaveArgs), 0, kSaveArgs, nullptr);
    gimp_register_save_handler(kSaveProcedure, "sti", "");
}

}  // namespace gimp_sti

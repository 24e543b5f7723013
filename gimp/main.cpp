// file-sti: the GIMP 2.10 plug-in's entry. GIMP starts the program once per
// procedure call; run() answers it.
#include <libgimp/gimp.h>
#include <libgimp/gimpui.h>
#include <string.h>

#include <string>

#include "load.h"
#include "procedures.h"
#include "save.h"

namespace {

using gimp_sti::kContentLoadProcedure;
using gimp_sti::kLoadProcedure;
using gimp_sti::kSaveProcedure;
using gimp_sti::kThumbnailProcedure;

// What run() hands back. libgimp reads it after run() has returned, so it
// lives as long as the process, which answers one call and exits.
struct Reply {
    // The status and at most three results: a thumbnail returns its image, width and height.
    GimpParam values[4];
    std::string message;
};

Reply& reply() {
    static Reply r;
    return r;
}

// Sets the count to 1, so a caller that returns more values must raise it after this call, not
// before.
void set_status(Reply& r, GimpPDBStatusType status, gint* count) {
    r.values[0].type = GIMP_PDB_STATUS;
    r.values[0].data.d_status = status;
    *count = 1;
}

void set_failure(Reply& r, const std::string& message, gint* count) {
    set_status(r, GIMP_PDB_EXECUTION_ERROR, count);
    // The text is stored first and its pointer taken afterwards, because the assignment may move
    // the string's buffer. r.message must then stay unchanged until libgimp has read the reply.
    r.message = message;
    r.values[1].type = GIMP_PDB_STRING;
    r.values[1].data.d_string = (gchar*)r.message.c_str();
    *count = 2;
}

// param[0] is the run mode, which loading ignores; the path is param[1].
void run_load(const GimpParam* param, Reply& r, gint* count) {
    gint32 image = -1;
    std::string error;
    if (!gimp_sti::load_image(param[1].data.d_string, &image, &error)) return set_failure(r, error, count);
    set_status(r, GIMP_PDB_SUCCESS, count);
    r.values[1].type = GIMP_PDB_IMAGE;
    r.values[1].data.d_image = image;
    *count = 2;
}

// This procedure has no run mode, so the path is param[0]. The requested size in param[1] is not
// used.
void run_thumbnail(const GimpParam* param, Reply& r, gint* count) {
    gint32 image = -1;
    gint width = 0, height = 0;
    std::string error;
    if (!gimp_sti::load_thumbnail(param[0].data.d_string, &image, &width, &height, &error))
        return set_failure(r, error, count);
    set_status(r, GIMP_PDB_SUCCESS, count);
    r.values[1].type = GIMP_PDB_IMAGE;
    r.values[1].data.d_image = image;
    r.values[2].type = GIMP_PDB_INT32;
    r.values[2].data.d_int32 = width;
    r.values[3].type = GIMP_PDB_INT32;
    r.values[3].data.d_int32 = height;
    *count = 4;
}

void run_save(const GimpParam* param, Reply& r, gint* count) {
    const GimpRunMode mode = (GimpRunMode)param[0].data.d_int32;
    // Local copies, because the export step may replace both ids with those of a converted image.
    gint32 image = param[1].data.d_int32;
    gint32 drawable = param[2].data.d_int32;
    const char* path = param[3].data.d_string;
    // Stays like this for a non-interactive call, which saves the caller's image as it stands,
    // without conversion and with nothing to delete afterwards.
    GimpExportReturn exported = GIMP_EXPORT_IGNORE;
    if (mode != GIMP_RUN_NONINTERACTIVE) {
        // A picture opened from a 16-bit file goes back as one RGB picture;
        // anything else as indexed layers.
        const int capabilities = gimp_sti::is_rgb565_image(image)
                                     ? GIMP_EXPORT_CAN_HANDLE_RGB
                                     : GIMP_EXPORT_CAN_HANDLE_INDEXED | GIMP_EXPORT_CAN_HANDLE_ALPHA |
                                           GIMP_EXPORT_CAN_HANDLE_LAYERS;
        gimp_ui_init(gimp_sti::kBinaryName, FALSE);
        exported = gimp_export_image(&image, &drawable, "STI", (GimpExportCapabilities)capabilities);
        if (exported == GIMP_EXPORT_CANCEL) return set_status(r, GIMP_PDB_CANCEL, count);
    }
    std::string error;
    // The result is held back until the export copy is gone, so the copy is removed after a failed
    // save as well.
    const bool saved = gimp_sti::save_image(image, path, &error);
    // The export step works on a copy, which is ours to remove.
    if (exported == GIMP_EXPORT_EXPORT) gimp_image_delete(image);
    if (!saved) return set_failure(r, error, count);
    set_status(r, GIMP_PDB_SUCCESS, count);
}

void query() { gimp_sti::register_procedures(); }

// Tests the argument count before a handler indexes `param`: run_save, for example, reads up to
// param[3] and is reached only with five or more. An unknown name or a short list is answered with
// a calling error.
void run(const gchar* name, gint nparams, const GimpParam* param, gint* nreturn_vals, GimpParam** return_vals) {
    Reply& r = reply();
    *return_vals = r.values;
    const bool load = strcmp(name, kLoadProcedure) == 0 || strcmp(name, kContentLoadProcedure) == 0;
    if (load && nparams >= 3) {
        run_load(param, r, nreturn_vals);
    } else if (strcmp(name, kThumbnailProcedure) == 0 && nparams >= 2) {
        run_thumbnail(param, r, nreturn_vals);
    } else if (strcmp(name, kSaveProcedure) == 0 && nparams >= 5) {
        run_save(param, r, nreturn_vals);
    } else {
        set_status(r, GIMP_PDB_CALLING_ERROR, nreturn_vals);
    }
}

}  // namespace

// The two null entries are the optional init and quit callbacks.
const GimpPlugInInfo PLUG_IN_INFO = {nullptr, nullptr, query, run};

// libgimp's macro for the program's main function, which hands PLUG_IN_INFO to gimp_main.
MAIN()

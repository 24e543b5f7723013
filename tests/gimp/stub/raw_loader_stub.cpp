// A stand-in for the raw loaders GIMP runs when darktable or RawTherapee is
// installed: it registers Sinar's raw extensions ("sti" among them) the way
// they do, with no magic and at the default priority, and answers every
// load with a message of its own, so the session can tell who got a file.
#include <libgimp/gimp.h>
#include <string.h>

#include "scenarios.h"

namespace {

const char kProcedure[] = "file-raw-stub-sinar-load";
// The session looks for it.
const char* const kMessage = gimp_session::kRawStubMessage;

const GimpParamDef kArgs[] = {
    {GIMP_PDB_INT32, (gchar*)"run-mode", (gchar*)"The run mode"},
    {GIMP_PDB_STRING, (gchar*)"filename", (gchar*)"The name of the file to load"},
    {GIMP_PDB_STRING, (gchar*)"raw-filename", (gchar*)"The name entered"},
};
const GimpParamDef kReturns[] = {
    {GIMP_PDB_IMAGE, (gchar*)"image", (gchar*)"Output image"},
};

void query() {
    gimp_install_procedure(kProcedure, "Loads Sinar raw files (test stub)", "Refuses every file.", "tests",
                           "tests", "2026", "Raw Sinar (stub)", nullptr, GIMP_PLUGIN, 3, 1, kArgs, kReturns);
    gimp_register_file_handler_mime(kProcedure, "image/x-sinar-raw");
    gimp_register_file_handler_raw(kProcedure);
    gimp_register_magic_load_handler(kProcedure, "cs1,ia,sti", "", nullptr);
}

void run(const gchar* name, gint, const GimpParam*, gint* nreturn_vals, GimpParam** return_vals) {
    static GimpParam values[2];
    values[0].type = GIMP_PDB_STATUS;
    values[0].data.d_status = strcmp(name, kProcedure) == 0 ? GIMP_PDB_EXECUTION_ERROR : GIMP_PDB_CALLING_ERROR;
    values[1].type = GIMP_PDB_STRING;
    values[1].data.d_string = (gchar*)kMessage;
    *nreturn_vals = 2;
    *return_vals = values;
}

}  // namespace

const GimpPlugInInfo PLUG_IN_INFO = {nullptr, nullptr, query, run};

MAIN()

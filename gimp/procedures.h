// The plug-in's procedures as GIMP knows them.
#ifndef GIMP_STI_PROCEDURES_H
#define GIMP_STI_PROCEDURES_H

namespace gimp_sti {

const char kLoadProcedure[] = "file-sti-load";
const char kThumbnailProcedure[] = "file-sti-load-thumb";
const char kSaveProcedure[] = "file-sti-save";
const char kBinaryName[] = "file-sti";

// GIMP's own name for the file type, as in the file dialogs.
const char kFileTypeLabel[] = "STI (Jagged Alliance 2)";

// Registers the procedures, the .sti extension and the "STCI" magic.
void register_procedures();

}  // namespace gimp_sti

#endif

// The plug-in's procedures as GIMP knows them.
#ifndef GIMP_STI_PROCEDURES_H
#define GIMP_STI_PROCEDURES_H

namespace gimp_sti {

// Two load procedures run the same load: kLoadProcedure takes files by
// their .sti extension (any case), kContentLoadProcedure any file that
// starts with "STCI".
const char kLoadProcedure[] = "file-sti-load";
const char kContentLoadProcedure[] = "file-sti-load-by-content";
const char kThumbnailProcedure[] = "file-sti-load-thumb";
const char kSaveProcedure[] = "file-sti-save";
const char kBinaryName[] = "file-sti";

// GIMP's own name for the file type, as in the file dialogs.
const char kFileTypeLabel[] = "STI (Jagged Alliance 2)";

// Registers the procedures: the .sti extension ahead of GIMP's raw loaders,
// which claim it for Sinar's raw files, and the "STCI" magic.
void register_procedures();

}  // namespace gimp_sti

#endif

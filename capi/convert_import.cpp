// "sticonv import" of a folder in memory, run a step at a time: the
// folder's own files read as the core's import comes to them, the others
// asked of the front end.
#include <inttypes.h>
#include <string.h>

#include <memory>
#include <utility>

#include "capi/convert_access.h"
#include "capi/import_access.h"

namespace {

using capi::Format;
using capi::Outcome;
using sticonv::ImportStep;

// Every call on an import that failed gives its failure again.
Outcome NeedRunning(const StiCapiImport* import) {
    const Outcome missing = capi::NeedArgument(import, "import");
    if (!missing.empty()) return missing;
    if (import->outOfMemory) return capi::kOutOfMemory;
    const sticonv::Failure* ended = import->run->failure();
    return ended != nullptr ? capi::FailureOutcome(*ended) : Outcome();
}

// Runs a step of the import's `work`; memory running out inside it ends
// the import, whose step may be half done.
template <class Work>
Outcome RunStep(StiCapiImport* import, Work&& work) {
    try {
        return capi::RunCore(work);
    } catch (const std::bad_alloc&) {
        import->outOfMemory = true;
        throw;
    }
}

Outcome NeedNeeded(const StiCapiImport* import, uint32_t kind, const char* what) {
    if (import->neededKind == kind) return Outcome();
    return Format("The import needs no %s now: sti_capi_import_next says what it needs.", what);
}

// The folder's own file, when it holds the one the step needs in the form
// the step reads.
const CapiHeldFile* HeldFor(const StiCapiImport* import, ImportStep step) {
    const auto found = import->held.find(import->run->needed());
    if (found == import->held.end()) return nullptr;
    const bool bytes = found->second->kind == CapiHeldFile::Kind::kBytes;
    return bytes == (step == ImportStep::kNeedsBytes) ? found->second.get() : nullptr;
}

// Gives the run the folder's own file; a page that does not decode ends
// the run with export's message.
Outcome GiveHeld(StiCapiImport* import, const CapiHeldFile& held) {
    sticonv::Failure failure;
    if (held.kind == CapiHeldFile::Kind::kBytes)
        return import->run->give_bytes(held.bytes, &failure) ? Outcome() : capi::FailureOutcome(failure);
    std::vector<uint8_t> decoded;
    sticonv::ImportPicture view;
    const Outcome why = capi::ViewHeldPicture(held, &decoded, &view);
    if (!why.empty()) {
        import->run->end({sticonv::kExitRefused, why}, &failure);
        return why;
    }
    return import->run->give_picture(view, &failure) ? Outcome() : capi::FailureOutcome(failure);
}

// Runs steps until one builds a page, needs a file the folder does not
// hold, or finishes the file.
Outcome Step(StiCapiImport* import, StiCapiImportStep* step) {
    for (;;) {
        ImportStep next = ImportStep::kBuilt;
        sticonv::Failure failure;
        if (!import->run->next(&next, &failure)) return capi::FailureOutcome(failure);
        if (next == ImportStep::kBuilt || next == ImportStep::kDone) {
            step->kind = next == ImportStep::kBuilt ? STI_CAPI_IMPORT_BUILT : STI_CAPI_IMPORT_DONE;
            return Outcome();
        }
        const CapiHeldFile* held = HeldFor(import, next);
        if (held == nullptr) {
            import->neededKind = next == ImportStep::kNeedsBytes ? STI_CAPI_IMPORT_NEEDS_BYTES
                                                                 : STI_CAPI_IMPORT_NEEDS_PICTURE;
            import->needed = import->run->needed();
            step->kind = import->neededKind;
            return Outcome();
        }
        const Outcome given = GiveHeld(import, *held);
        if (!given.empty()) return given;
        if (next == ImportStep::kNeedsPicture) {
            step->kind = STI_CAPI_IMPORT_BUILT;
            return Outcome();
        }
    }
}

}  // namespace

extern "C" {

STI_CAPI_API int32_t sti_capi_import_begin(const StiCapiFolder* folder, const char* output, uint32_t nearest,
                                           StiCapiImport** import, StiCapiError** error) {
    return capi::Answer(error, [&]() -> Outcome {
        capi::ClearOutput(import);
        const Outcome missing = capi::NeedArguments({{folder, "folder"}, {output, "output"}, {import, "import"}});
        if (!missing.empty()) return missing;
        if (nearest > 1) return Format("nearest is %" PRIu32 "; it is 0 or 1.", nearest);
        return capi::RunCore([&]() -> Outcome {
            sticonv::Manifest manifest;
            sticonv::Failure failure;
            const std::string& text = folder->manifestText;
            if (!sticonv::read_folder_manifest(folder->dir, (const uint8_t*)text.data(), text.size(), &manifest,
                                               &failure))
                return capi::FailureOutcome(failure);
            std::unique_ptr<StiCapiImport> made(new StiCapiImport());
            made->held = folder->held;
            made->store.reset(new sticonv::MemoryStore(output));
            sticonv::ImportOptions options;
            options.nearest = nearest == 1;
            made->run.reset(new sticonv::ImportRun(std::move(manifest), folder->dir, output, options,
                                                   made->store.get()));
            *import = made.release();
            return Outcome();
        });
    });
}

STI_CAPI_API void sti_capi_import_free(StiCapiImport* import) { delete import; }

STI_CAPI_API int32_t sti_capi_import_next(StiCapiImport* import, StiCapiImportStep* step, const char** fileName,
                                          StiCapiError** error) {
    return capi::Answer(error, [&]() -> Outcome {
        Outcome wrong = capi::NeedArguments({{step, "step"}, {fileName, "fileName"}});
        if (wrong.empty()) wrong = NeedRunning(import);
        if (!wrong.empty()) return wrong;
        memset(step, 0, sizeof *step);
        *fileName = "";
        import->neededKind = 0;
        import->needed.clear();
        wrong = RunStep(import, [&]() { return Step(import, step); });
        if (!wrong.empty()) return wrong;
        step->pagesDone = import->run->pages_done();
        step->pageCount = import->run->page_count();
        if (step->kind == STI_CAPI_IMPORT_DONE) {
            // A note a page at most, and a few for the whole file.
            step->noteCount = (uint32_t)import->run->notes().size();
            step->fileSize = import->store->bytes().size();
        }
        *fileName = import->needed.c_str();
        return Outcome();
    });
}

STI_CAPI_API int32_t sti_capi_import_give_picture(StiCapiImport* import, const StiCapiPngInfo* info,
                                                  const uint8_t* samples, uint64_t samplesSize,
                                                  const uint8_t* palette, uint64_t paletteSize,
                                                  const uint8_t* alpha, uint64_t alphaSize, StiCapiError** error) {
    return capi::Answer(error, [&]() -> Outcome {
        Outcome wrong = NeedRunning(import);
        if (wrong.empty()) wrong = NeedNeeded(import, STI_CAPI_IMPORT_NEEDS_PICTURE, "picture");
        sticonv::ImportPicture view;
        if (wrong.empty())
            wrong = capi::ViewPngBuffers({info, samples, samplesSize, palette, paletteSize, alpha, alphaSize}, true,
                                         &view);
        if (!wrong.empty()) return wrong;
        import->neededKind = 0;
        return RunStep(import, [&]() -> Outcome {
            sticonv::Failure failure;
            return import->run->give_picture(view, &failure) ? Outcome() : capi::FailureOutcome(failure);
        });
    });
}

STI_CAPI_API int32_t sti_capi_import_give_bytes(StiCapiImport* import, const uint8_t* data, uint64_t size,
                                                StiCapiError** error) {
    return capi::Answer(error, [&]() -> Outcome {
        Outcome wrong = NeedRunning(import);
        if (wrong.empty()) wrong = NeedNeeded(import, STI_CAPI_IMPORT_NEEDS_BYTES, "application data file");
        if (wrong.empty() && size != 0) wrong = capi::NeedArgument(data, "data");
        if (!wrong.empty()) return wrong;
        return RunStep(import, [&]() -> Outcome {
            sticonv::Failure failure;
            // Refused past 2^32 - 1 bytes, before anything is copied.
            if (size > sticonv::kMaxAppDataFile) {
                import->run->end({sticonv::kExitRefused, sticonv::too_large_message(import->run->needed_path(),
                                                                                    sticonv::kMaxAppDataFile)},
                                 &failure);
                return capi::FailureOutcome(failure);
            }
            if (size > SIZE_MAX) return "The file does not fit this process's memory.";
            import->neededKind = 0;
            sticonv::Bytes bytes(data, data + (size_t)size);
            return import->run->give_bytes(std::move(bytes), &failure) ? Outcome() : capi::FailureOutcome(failure);
        });
    });
}

STI_CAPI_API int32_t sti_capi_import_refuse_file(StiCapiImport* import, const char* reason, StiCapiError** error) {
    return capi::Answer(error, [&]() -> Outcome {
        Outcome wrong = capi::NeedArgument(reason, "reason");
        if (wrong.empty()) wrong = NeedRunning(import);
        if (wrong.empty() && import->neededKind == 0)
            wrong = "The import needs no file now: sti_capi_import_next says what it needs.";
        if (!wrong.empty()) return wrong;
        return RunStep(import, [&]() -> Outcome {
            sticonv::Failure failure;
            import->run->end({sticonv::kExitRefused, import->run->needed_path() + ": " + reason}, &failure);
            import->neededKind = 0;
            return capi::FailureOutcome(failure);
        });
    });
}

STI_CAPI_API int32_t sti_capi_import_file(const StiCapiImport* import, const uint8_t** data, uint64_t* size,
                                          StiCapiError** error) {
    return capi::Answer(error, [&]() -> Outcome {
        Outcome wrong = capi::NeedArguments({{data, "data"}, {size, "size"}});
        if (wrong.empty()) wrong = NeedRunning(import);
        if (!wrong.empty()) return wrong;
        if (!import->store->committed())
            return "The import has not made its file yet: sti_capi_import_next says DONE when it has.";
        *data = capi::BytesOf(import->store->bytes());
        *size = import->store->bytes().size();
        return Outcome();
    });
}

STI_CAPI_API int32_t sti_capi_import_note(const StiCapiImport* import, uint32_t index, const char** text,
                                          StiCapiError** error) {
    return capi::Answer(error, [&]() -> Outcome {
        Outcome wrong = capi::NeedArgument(text, "text");
        if (wrong.empty()) wrong = NeedRunning(import);
        if (!wrong.empty()) return wrong;
        if (!import->store->committed())
            return "The import has no notes yet: sti_capi_import_next says DONE when it has.";
        return capi::NeedLine(import->run->notes(), index, "Note", text);
    });
}

}

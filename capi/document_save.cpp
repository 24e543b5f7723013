// Saving a document through the sprite layer: the check a front end makes
// before it gathers pixels, the save itself, the saved file and its
// warnings, and the message for a fact an editor would not keep.
#include <inttypes.h>
#include <stdlib.h>
#include <string.h>

#include <memory>

#include "capi/document_access.h"
#include "sprite/sprite_save.h"

namespace {

using capi::Format;
using capi::NeedArgument;
using capi::NeedArguments;
using capi::Outcome;
using namespace sti_sprite;

}  // namespace

extern "C" {

STI_CAPI_API int32_t sti_capi_document_saves_as_16bit(const StiCapiDocument* document, int32_t* answer,
                                                      StiCapiError** error) {
    return capi::Answer(error, [&]() -> Outcome {
        Outcome missing = NeedArguments({{document, "document"}, {answer, "answer"}});
        if (!missing.empty()) return missing;
        *answer = saves_as_16bit(document->document.facts) ? 1 : 0;
        return Outcome();
    });
}

STI_CAPI_API int32_t sti_capi_document_check_save(const StiCapiDocument* document, StiCapiError** error) {
    return capi::Answer(error, [&]() -> Outcome {
        Outcome missing = NeedArgument(document, "document");
        if (!missing.empty()) return missing;
        return check_sprite_save(document->document);
    });
}

STI_CAPI_API int32_t sti_capi_document_save(const StiCapiDocument* document, StiCapiSaved** saved,
                                            StiCapiError** error) {
    return capi::Answer(error, [&]() -> Outcome {
        capi::ClearOutput(saved);
        Outcome missing = NeedArguments({{document, "document"}, {saved, "saved"}});
        if (!missing.empty()) return missing;
        std::unique_ptr<StiCapiSaved> made(new StiCapiSaved());
        std::string why;
        if (!save_sprite(document->document, &made->file, &made->warnings, &why))
            return why.empty() ? "The STI file could not be saved." : why;
        *saved = made.release();
        return Outcome();
    });
}

STI_CAPI_API void sti_capi_saved_free(StiCapiSaved* saved) { delete saved; }

STI_CAPI_API int32_t sti_capi_saved_file(const StiCapiSaved* saved, const uint8_t** data, uint64_t* size,
                                         StiCapiError** error) {
    return capi::Answer(error, [&]() -> Outcome {
        Outcome missing = NeedArguments({{saved, "saved"}, {data, "data"}, {size, "size"}});
        if (!missing.empty()) return missing;
        // A saved file holds at least its header.
        *data = saved->file.data();
        *size = saved->file.size();
        return Outcome();
    });
}

STI_CAPI_API int32_t sti_capi_saved_warning_count(const StiCapiSaved* saved, uint32_t* count, StiCapiError** error) {
    return capi::Answer(error, [&]() -> Outcome {
        Outcome missing = NeedArguments({{saved, "saved"}, {count, "count"}});
        if (!missing.empty()) return missing;
        *count = capi::CountOf(saved->warnings.size());
        return Outcome();
    });
}

STI_CAPI_API int32_t sti_capi_saved_warning(const StiCapiSaved* saved, uint32_t index, const char** text,
                                            StiCapiError** error) {
    return capi::Answer(error, [&]() -> Outcome {
        Outcome missing = NeedArguments({{saved, "saved"}, {text, "text"}});
        if (!missing.empty()) return missing;
        if (index >= saved->warnings.size()) {
            return Format("Warning %" PRIu32 " does not exist: the save has %" PRIu64 " warnings.", index,
                          (uint64_t)saved->warnings.size());
        }
        *text = saved->warnings[index].c_str();
        return Outcome();
    });
}

STI_CAPI_API int32_t sti_capi_fact_not_kept_message(const char* name, uint32_t layer, StiCapiBytes** text,
                                                    StiCapiError** error) {
    return capi::Answer(error, [&]() -> Outcome {
        capi::ClearOutput(text);
        Outcome missing = NeedArguments({{name, "name"}, {text, "text"}});
        if (!missing.empty()) return missing;
        const std::string message = fact_not_kept_message(name, layer);
        uint8_t* copy = (uint8_t*)malloc(message.size() + 1);
        if (copy == nullptr) return capi::kOutOfMemory;
        memcpy(copy, message.data(), message.size());
        *text = capi::WrapBytes(copy, message.size());
        return *text != nullptr ? Outcome() : Outcome(capi::kOutOfMemory);
    });
}

}

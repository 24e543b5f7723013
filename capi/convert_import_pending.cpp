// Placeholders for the import entries while they are built: each fails
// with a message, so that the library and the page link against the
// header as it stands.
#include "capi/answer.h"

#if defined(__GNUC__)
#pragma GCC diagnostic ignored "-Wunused-parameter"
#endif

extern "C" {

STI_CAPI_API int32_t sti_capi_folder_open(const uint8_t* manifest, uint64_t size, const char* dir, StiCapiFolder** folder, StiCapiError** error) {
    return capi::Answer(error, []() -> capi::Outcome { return "Not built yet."; });
}

STI_CAPI_API int32_t sti_capi_folder_from_file(const uint8_t* data, uint64_t size, const char* name, const char* dir, StiCapiFolder** folder, StiCapiError** error) {
    return capi::Answer(error, []() -> capi::Outcome { return "Not built yet."; });
}

STI_CAPI_API void sti_capi_folder_free(StiCapiFolder* folder) {}

STI_CAPI_API int32_t sti_capi_folder_info(const StiCapiFolder* folder, StiCapiFolderInfo* info, const char** fileName, StiCapiError** error) {
    return capi::Answer(error, []() -> capi::Outcome { return "Not built yet."; });
}

STI_CAPI_API int32_t sti_capi_folder_page(const StiCapiFolder* folder, uint32_t index, StiCapiFolderPage* page, const char** png, StiCapiError** error) {
    return capi::Answer(error, []() -> capi::Outcome { return "Not built yet."; });
}

STI_CAPI_API int32_t sti_capi_folder_manifest(const StiCapiFolder* folder, const uint8_t** data, uint64_t* size, StiCapiError** error) {
    return capi::Answer(error, []() -> capi::Outcome { return "Not built yet."; });
}

STI_CAPI_API int32_t sti_capi_folder_replace_page(StiCapiFolder* folder, uint32_t page, const StiCapiPngInfo* info, const uint8_t* samples, uint64_t samplesSize, const uint8_t* palette, uint64_t paletteSize, const uint8_t* alpha, uint64_t alphaSize, StiCapiError** error) {
    return capi::Answer(error, []() -> capi::Outcome { return "Not built yet."; });
}

STI_CAPI_API int32_t sti_capi_folder_add_page(StiCapiFolder* folder, uint32_t position, int32_t x, int32_t y, const StiCapiPngInfo* info, const uint8_t* samples, uint64_t samplesSize, const uint8_t* palette, uint64_t paletteSize, const uint8_t* alpha, uint64_t alphaSize, StiCapiError** error) {
    return capi::Answer(error, []() -> capi::Outcome { return "Not built yet."; });
}

STI_CAPI_API int32_t sti_capi_folder_remove_page(StiCapiFolder* folder, uint32_t page, StiCapiError** error) {
    return capi::Answer(error, []() -> capi::Outcome { return "Not built yet."; });
}

STI_CAPI_API int32_t sti_capi_folder_move_page(StiCapiFolder* folder, uint32_t from, uint32_t to, StiCapiError** error) {
    return capi::Answer(error, []() -> capi::Outcome { return "Not built yet."; });
}

STI_CAPI_API int32_t sti_capi_folder_set_offsets(StiCapiFolder* folder, uint32_t page, int32_t x, int32_t y, StiCapiError** error) {
    return capi::Answer(error, []() -> capi::Outcome { return "Not built yet."; });
}

STI_CAPI_API int32_t sti_capi_import_begin(const StiCapiFolder* folder, const char* output, uint32_t nearest, StiCapiImport** import, StiCapiError** error) {
    return capi::Answer(error, []() -> capi::Outcome { return "Not built yet."; });
}

STI_CAPI_API void sti_capi_import_free(StiCapiImport* import) {}

STI_CAPI_API int32_t sti_capi_import_next(StiCapiImport* import, StiCapiImportStep* step, const char** fileName, StiCapiError** error) {
    return capi::Answer(error, []() -> capi::Outcome { return "Not built yet."; });
}

STI_CAPI_API int32_t sti_capi_import_give_picture(StiCapiImport* import, const StiCapiPngInfo* info, const uint8_t* samples, uint64_t samplesSize, const uint8_t* palette, uint64_t paletteSize, const uint8_t* alpha, uint64_t alphaSize, StiCapiError** error) {
    return capi::Answer(error, []() -> capi::Outcome { return "Not built yet."; });
}

STI_CAPI_API int32_t sti_capi_import_give_bytes(StiCapiImport* import, const uint8_t* data, uint64_t size, StiCapiError** error) {
    return capi::Answer(error, []() -> capi::Outcome { return "Not built yet."; });
}

STI_CAPI_API int32_t sti_capi_import_refuse_file(StiCapiImport* import, const char* reason, StiCapiError** error) {
    return capi::Answer(error, []() -> capi::Outcome { return "Not built yet."; });
}

STI_CAPI_API int32_t sti_capi_import_file(const StiCapiImport* import, const uint8_t** data, uint64_t* size, StiCapiError** error) {
    return capi::Answer(error, []() -> capi::Outcome { return "Not built yet."; });
}

STI_CAPI_API int32_t sti_capi_import_note(const StiCapiImport* import, uint32_t index, const char** text, StiCapiError** error) {
    return capi::Answer(error, []() -> capi::Outcome { return "Not built yet."; });
}

STI_CAPI_API int32_t sti_capi_import_tree_make(const char* root, const char* outDir, const char* const* paths, uint32_t count, StiCapiImportTree** tree, StiCapiError** error) {
    return capi::Answer(error, []() -> capi::Outcome { return "Not built yet."; });
}

STI_CAPI_API void sti_capi_import_tree_free(StiCapiImportTree* tree) {}

STI_CAPI_API int32_t sti_capi_import_tree_count(const StiCapiImportTree* tree, uint32_t* count, StiCapiError** error) {
    return capi::Answer(error, []() -> capi::Outcome { return "Not built yet."; });
}

STI_CAPI_API int32_t sti_capi_import_tree_folder(const StiCapiImportTree* tree, uint32_t index, uint32_t* manifestPath, const char** dir, const char** folder, StiCapiError** error) {
    return capi::Answer(error, []() -> capi::Outcome { return "Not built yet."; });
}

STI_CAPI_API int32_t sti_capi_import_tree_give_manifest(StiCapiImportTree* tree, uint32_t index, const uint8_t* data, uint64_t size, StiCapiError** error) {
    return capi::Answer(error, []() -> capi::Outcome { return "Not built yet."; });
}

STI_CAPI_API int32_t sti_capi_import_tree_check(const StiCapiImportTree* tree, StiCapiError** error) {
    return capi::Answer(error, []() -> capi::Outcome { return "Not built yet."; });
}

STI_CAPI_API int32_t sti_capi_import_tree_output(const StiCapiImportTree* tree, uint32_t index, const char** place, const char** output, const char** failure, StiCapiError** error) {
    return capi::Answer(error, []() -> capi::Outcome { return "Not built yet."; });
}

STI_CAPI_API int32_t sti_capi_sti_from_picture(const uint8_t* rgba, uint64_t size, uint32_t width, uint32_t height, uint32_t* maker, StiCapiBytes** file, StiCapiError** error) {
    return capi::Answer(error, []() -> capi::Outcome { return "Not built yet."; });
}


}

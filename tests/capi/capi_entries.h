// capi_entries.h - the C interface's entries as one table of function
// pointers, so that one set of tests runs on the library linked in
// (natively, also under the sanitizers) and on the built library loaded
// as ctypes loads it: LoadLibrary or dlopen, then a lookup of each name.
#ifndef STI_TESTS_CAPI_CAPI_ENTRIES_H
#define STI_TESTS_CAPI_CAPI_ENTRIES_H

#include <string>

#include "capi/sti_capi.h"

// Every entry, by its name without the sti_capi_ prefix.
#define STI_CAPI_ENTRIES(X)                                                                                      \
    X(error_message) X(error_free) X(version) X(check_version) X(bytes_data) X(bytes_size) X(bytes_free)        \
    X(file_open) X(file_free) X(file_info) X(file_header) X(file_palette) X(file_app_data) X(file_page)          \
    X(file_page_stream) X(file_decode_page) X(file_decode_picture) X(file_decode_rgb) X(encode_page)            \
    X(writer_new) X(writer_free) X(writer_add_page) X(writer_add_stream) X(writer_set_app_data)                 \
    X(writer_keep_header) X(writer_write) X(write_rgb16) X(palette_make) X(palette_map) X(document_open)         \
    X(document_open_thumbnail) X(document_new) X(document_free) X(document_info) X(document_set_canvas)         \
    X(document_guide) X(document_set_guides) X(document_colormap) X(document_set_colormap) X(document_picture)  \
    X(document_set_picture) X(document_warning) X(document_layer) X(document_layer_name)                        \
    X(document_layer_pixels) X(document_insert_layer) X(document_set_layer) X(document_remove_layer)            \
    X(document_move_layer) X(document_fact) X(document_find_fact) X(document_set_fact) X(document_remove_fact)  \
    X(document_saves_as_16bit) X(document_check_save) X(document_save) X(saved_free) X(saved_file)              \
    X(saved_warning_count) X(saved_warning) X(fact_not_kept_message) X(limits) X(check_file_size) X(info_make)   \
    X(info_free) X(info_text) X(info_failure) X(picture_free) X(picture_info) X(picture_pixels)                  \
    X(picture_palette) X(picture_note) X(export_make) X(export_free) X(export_count) X(export_output)            \
    X(export_bytes) X(export_picture) X(tree_make) X(tree_free) X(tree_count) X(tree_input) X(sheet_make)       \
    X(gif_make) X(gif_free) X(gif_info) X(gif_palette) X(gif_frame) X(gif_frame_picture) X(gif_note)         \
    X(folder_open) X(folder_from_file) X(folder_free) X(folder_info) X(folder_page) X(folder_manifest)          \
    X(folder_replace_page) X(folder_add_page) X(folder_remove_page) X(folder_move_page) X(folder_set_offsets)   \
    X(import_begin) X(import_free) X(import_next) X(import_give_picture) X(import_give_bytes)                   \
    X(import_refuse_file) X(import_file) X(import_note) X(import_tree_make) X(import_tree_free)                 \
    X(import_tree_count) X(import_tree_folder) X(import_tree_give_manifest) X(import_tree_check)               \
    X(import_tree_output) X(sti_from_picture)

struct CapiEntries {
#define STI_CAPI_ENTRY_MEMBER(name) decltype(&::sti_capi_##name) name = nullptr;
    STI_CAPI_ENTRIES(STI_CAPI_ENTRY_MEMBER)
#undef STI_CAPI_ENTRY_MEMBER
};

// Loads the library at `path` and looks every entry up by name; false,
// with *error naming the library or the entry, when one cannot be had.
// The library stays loaded for the rest of the process.
bool LoadCapiEntries(const char* path, CapiEntries* entries, std::string* error);

// The entries the tests call: the library linked into the test program,
// or the one loaded from the path it was built with (capi_linked.cpp or
// capi_loaded.cpp, whichever the program is built with).
const CapiEntries& Capi();

#endif

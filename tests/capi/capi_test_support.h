// capi_test_support.h - calling the C interface from the tests: what a
// call answered, owners that release handles with the library's own free
// calls, and files made by the tests' STI builder.
#ifndef STI_TESTS_CAPI_CAPI_TEST_SUPPORT_H
#define STI_TESTS_CAPI_CAPI_TEST_SUPPORT_H

#include <stdint.h>

#include <memory>
#include <string>
#include <vector>

#include "capi_entries.h"

namespace capi_test {

using Bytes = std::vector<uint8_t>;

// What a call answered: "" when it succeeded and set *error to null, else
// the error's message (the error released). A broken convention (an
// answer other than 0 or 1, an error left unset, a failure without a
// message) comes back as a text in parentheses, which no expected message
// has. `call` takes the StiCapiError** the entry ends with.
template <class Call>
std::string Said(Call&& call) {
    static char sentinel;
    StiCapiError* const unset = reinterpret_cast<StiCapiError*>(&sentinel);
    StiCapiError* error = unset;
    const int32_t answer = call(&error);
    if (error == unset) return "(error left unset)";
    if (answer == 1) return error == nullptr ? "" : "(success with an error)";
    if (answer != 0) return "(an answer other than 0 or 1)";
    if (error == nullptr) return "(a failure without an error)";
    std::string message = Capi().error_message(error);
    Capi().error_free(error);
    return message.empty() ? "(a failure with an empty message)" : message;
}

// Said() of one call written with `e` for its error argument.
#define SAID(call) ::capi_test::Said([&](StiCapiError** e) { return call; })

struct FreeFile {
    void operator()(StiCapiFile* file) const { Capi().file_free(file); }
};
struct FreeWriter {
    void operator()(StiCapiWriter* writer) const { Capi().writer_free(writer); }
};
struct FreeDocument {
    void operator()(StiCapiDocument* document) const { Capi().document_free(document); }
};
struct FreeSaved {
    void operator()(StiCapiSaved* saved) const { Capi().saved_free(saved); }
};
struct FreeInfo {
    void operator()(StiCapiInfo* info) const { Capi().info_free(info); }
};
struct FreePicture {
    void operator()(StiCapiPicture* picture) const { Capi().picture_free(picture); }
};
struct FreeExport {
    void operator()(StiCapiExport* exported) const { Capi().export_free(exported); }
};
struct FreeTree {
    void operator()(StiCapiTree* tree) const { Capi().tree_free(tree); }
};
struct FreeGif {
    void operator()(StiCapiGif* gif) const { Capi().gif_free(gif); }
};
using File = std::unique_ptr<StiCapiFile, FreeFile>;
using Writer = std::unique_ptr<StiCapiWriter, FreeWriter>;
using Document = std::unique_ptr<StiCapiDocument, FreeDocument>;
using Saved = std::unique_ptr<StiCapiSaved, FreeSaved>;
using Info = std::unique_ptr<StiCapiInfo, FreeInfo>;
using Picture = std::unique_ptr<StiCapiPicture, FreePicture>;
using Export = std::unique_ptr<StiCapiExport, FreeExport>;
using Tree = std::unique_ptr<StiCapiTree, FreeTree>;
using Gif = std::unique_ptr<StiCapiGif, FreeGif>;

// The block's bytes, the block released.
inline Bytes TakeBytes(StiCapiBytes* block) {
    const uint8_t* data = Capi().bytes_data(block);
    Bytes bytes(data, data + Capi().bytes_size(block));
    Capi().bytes_free(block);
    return bytes;
}

// The file opened from `bytes`; *message gets what the open answered.
inline File OpenFile(const Bytes& bytes, std::string* message) {
    StiCapiFile* file = nullptr;
    *message = SAID(Capi().file_open(bytes.data(), bytes.size(), &file, e));
    return File(file);
}

inline Bytes Block(const uint8_t* data, uint64_t size) { return Bytes(data, data + size); }

// The document opened from `bytes` under `name`; *message gets what the
// open answered.
inline Document OpenDocument(const Bytes& bytes, const char* name, std::string* message) {
    StiCapiDocument* document = nullptr;
    *message = SAID(Capi().document_open(bytes.data(), bytes.size(), name, &document, e));
    return Document(document);
}

}  // namespace capi_test

#endif

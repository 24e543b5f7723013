// What the converter's entries share: the checks of the arguments every
// one of them takes, the core's failures as answers, and pictures made of
// a file's pages.
#ifndef CAPI_CONVERT_ACCESS_H
#define CAPI_CONVERT_ACCESS_H

#include <stdint.h>

#include <exception>
#include <map>
#include <new>
#include <string>

#include "capi/answer.h"
#include "capi/handles.h"
#include "convert/failure.h"
#include "convert/path_tree.h"
#include "convert/sti_source.h"
#include "convert/tree_walk.h"

namespace capi {

// A file's bytes and name as the entries take them: the name not null,
// the size within sticonv's limit (its own refusal, naming the file), then
// within this process's memory, and the bytes not null unless empty.
Outcome NeedNamedFile(const uint8_t* data, uint64_t size, const char* name);

// The core's failure as the entry's answer: its message, as sticonv
// prints it after "sticonv: ".
inline Outcome FailureOutcome(const sticonv::Failure& failure) {
    return failure.message.empty() ? Outcome("The converter failed without a message.") : failure.message;
}

// Runs the core's `work` (returning an Outcome). The JSON library's
// exceptions (a file name that is not UTF-8 in a manifest) answer with
// their own words, as sticonv reports them; a lack of memory is left to
// Answer.
template <class Work>
Outcome RunCore(Work&& work) {
    try {
        return work();
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& e) {
        return e.what();
    }
}

// Parses a whole file for a handle's `sti` as sticonv reads it.
Outcome ParseWhole(const uint8_t* data, uint64_t size, const std::string& name, sticonv::ParsedSti* sti);

// A new picture of page `page` of `sti` decoded: indexed with the file's
// palette, or RGB for a 16-bit file. Null, with *why, when the page does
// not decode (sticonv's message naming `name`).
StiCapiPicture* MakePagePicture(const sticonv::ParsedSti& sti, uint32_t page, const std::string& name,
                                Outcome* why);

// The tree of the caller's `count` relative paths (sti_capi_tree_make's
// rules), and each path's first index.
Outcome ReadTreePaths(const char* const* paths, uint32_t count, sticonv::PathTree* tree,
                      std::map<std::string, uint32_t>* indices);

// The walks' lister over a tree of paths, which must outlive it.
sticonv::ListFolder ListTreeFolder(const sticonv::PathTree& tree);

// The text of a handle's list of lines, or why `index` is past it.
Outcome NeedLine(const std::vector<std::string>& lines, uint32_t index, const char* what, const char** text);

}  // namespace capi

#endif

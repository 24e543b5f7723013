// The parasites GIMP 3 holds after the plug-in opened a file, as the GIMP 3
// driver reported them, against the facts the sprite layer keeps for the
// same file (the C interface's document, linked in): every fact of the
// image and of each layer, byte for byte, and nothing else.
#include <gtest/gtest.h>

#include <set>

#include "capi/sti_capi.h"
#include "report.h"

namespace gimp_test {
namespace {

using namespace gimp_session;
using Lines = std::multiset<std::string>;

// "OWNER|NAME|HEX" for one fact; OWNER is "image" or a layer's index.
std::string fact_line(const std::string& owner, const char* name, const uint8_t* bytes, uint64_t size) {
    return owner + "|" + name + "|" + hex(bytes, (size_t)size);
}

// The owner's facts, or a failure's message in `error`.
bool add_facts(StiCapiDocument* document, int32_t owner, uint32_t count, Lines* lines, std::string* error) {
    for (uint32_t i = 0; i < count; ++i) {
        const char* name = nullptr;
        const uint8_t* bytes = nullptr;
        uint64_t size = 0;
        StiCapiError* failure = nullptr;
        if (!sti_capi_document_fact(document, owner, i, &name, &bytes, &size, &failure)) {
            *error = sti_capi_error_message(failure);
            sti_capi_error_free(failure);
            return false;
        }
        lines->insert(fact_line(owner == STI_CAPI_IMAGE ? "image" : std::to_string(owner), name, bytes, size));
    }
    return true;
}

// Every fact the document of the file at `path` holds, as report lines.
Lines document_facts(const std::string& path) {
    Bytes file;
    if (!sti_test::read_file(path, &file)) {
        ADD_FAILURE() << "cannot read " << path;
        return {};
    }
    StiCapiDocument* document = nullptr;
    StiCapiError* failure = nullptr;
    StiCapiDocumentInfo info{};
    Lines lines;
    std::string error;
    if (!sti_capi_document_open(file.data(), file.size(), sti_test::file_name(path).c_str(), &document, &failure) ||
        !sti_capi_document_info(document, &info, &failure)) {
        error = sti_capi_error_message(failure);
        sti_capi_error_free(failure);
    } else if (add_facts(document, STI_CAPI_IMAGE, info.factCount, &lines, &error)) {
        for (uint32_t i = 0; i < info.layerCount && error.empty(); ++i) {
            StiCapiLayerInfo layer{};
            if (sti_capi_document_layer(document, i, &layer, &failure)) {
                add_facts(document, (int32_t)i, layer.factCount, &lines, &error);
            } else {
                error = sti_capi_error_message(failure);
                sti_capi_error_free(failure);
            }
        }
    }
    sti_capi_document_free(document);
    EXPECT_EQ(error, "") << path;
    return lines;
}

Lines reported_parasites(const std::string& name) {
    Lines lines;
    for (const Fields& f : Report::get().all(name, "parasite")) {
        std::string line;
        for (const std::string& field : f) line += (line.empty() ? "" : "|") + field;
        lines.insert(line);
    }
    return lines;
}

void expect_parasites(const std::string& name, const std::string& path) {
    SCOPED_TRACE(name);
    const Lines expected = document_facts(path);
    EXPECT_FALSE(expected.empty());
    EXPECT_EQ(reported_parasites(name), expected);
}

TEST(Gimp3Open, EveryFactOfTheSpriteLayerIsAParasiteOfTheImageOrItsLayer) {
    for (const char* name : {kSprite, kUnique, kFlat, kRgb16, kBall, kRecords, kGrow, kLone})
        expect_parasites(name, fixture_path(name));
}

TEST(Gimp3Open, RealFilesCarryEveryFactAsAParasiteUnderEitherCaseOfTheirExtension) {
    const std::vector<std::string> files = sti_test::corpus_files(STI_CORPUS_DIR);
    if (files.empty()) GTEST_SKIP() << "no corpus at " << STI_CORPUS_DIR;
    for (const std::string& path : files) {
        const std::string name = sti_test::file_name(path);
        expect_parasites("corpus/" + name, path);
        expect_parasites(kOtherCase + other_case_name(name), path);
    }
}

}  // namespace
}  // namespace gimp_test

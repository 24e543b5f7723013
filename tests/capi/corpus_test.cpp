// The real files of the corpus folder through the C interface (skipped
// when it is absent): every page decodes, every file opens as a document
// whose layers are its pages, and saves unchanged to a file of the same
// pages, offsets and indices, which saves again to the same bytes.
#include <gtest/gtest.h>

#include "corpus_files.h"
#include "document_view.h"

namespace {

using namespace capi_test;

struct FilePage {
    StiCapiPageInfo info;
    Bytes indices;
};

// The pages of an ETRLE file (none for the other forms).
std::vector<FilePage> Pages(const Bytes& bytes) {
    std::string message;
    File file = OpenFile(bytes, &message);
    EXPECT_EQ(message, "");
    std::vector<FilePage> pages;
    StiCapiFileInfo info{};
    if (!file || SAID(Capi().file_info(file.get(), &info, e)) != "") return pages;
    for (uint32_t i = 0; i < info.pageCount; ++i) {
        FilePage page{};
        EXPECT_EQ(SAID(Capi().file_page(file.get(), i, &page.info, e)), "");
        page.indices.resize((size_t)page.info.width * page.info.height);
        EXPECT_EQ(SAID(Capi().file_decode_page(file.get(), i, page.indices.data(), page.indices.size(), e)), "");
        pages.push_back(page);
    }
    return pages;
}

TEST(CapiCorpus, EveryFileOpensAndSavesItsPagesAgain) {
    const std::vector<std::string> paths = sti_test::corpus_files(STI_CORPUS_DIR);
    if (paths.empty()) GTEST_SKIP() << "no STI files in " << STI_CORPUS_DIR;
    for (const std::string& path : paths) {
        const std::string name = sti_test::file_name(path);
        SCOPED_TRACE(name);
        Bytes bytes;
        ASSERT_TRUE(sti_test::read_file(path, &bytes));
        const std::vector<FilePage> pages = Pages(bytes);
        std::string message;
        Document document = OpenDocument(bytes, name.c_str(), &message);
        ASSERT_EQ(message, "");
        DocumentView view;
        ASSERT_EQ(ReadDocument(document.get(), &view), "");
        if (!pages.empty()) {
            ASSERT_EQ(view.layers.size(), pages.size());
            for (size_t i = 0; i < pages.size(); ++i) {
                const bool empty = pages[i].indices.empty();
                EXPECT_EQ(view.layers[i].name, "Page " + std::to_string(i) + (empty ? " (empty)" : " (replace)"));
                if (empty) continue;
                ASSERT_EQ(view.layers[i].pixels.size(), 2 * pages[i].indices.size());
                for (size_t k = 0; k < pages[i].indices.size(); ++k)
                    ASSERT_EQ(view.layers[i].pixels[2 * k], pages[i].indices[k]) << "layer " << i << " pixel " << k;
            }
        }
        SavedView saved;
        ASSERT_EQ(SaveDocument(document.get(), &saved), "");
        EXPECT_TRUE(saved.warnings.empty());
        const std::vector<FilePage> again = Pages(saved.file);
        ASSERT_EQ(again.size(), pages.size());
        for (size_t i = 0; i < pages.size(); ++i) {
            EXPECT_EQ(again[i].info.width, pages[i].info.width) << "page " << i;
            EXPECT_EQ(again[i].info.height, pages[i].info.height) << "page " << i;
            EXPECT_EQ(again[i].info.x, pages[i].info.x) << "page " << i;
            EXPECT_EQ(again[i].info.y, pages[i].info.y) << "page " << i;
            EXPECT_EQ(again[i].indices, pages[i].indices) << "page " << i;
        }
        Document reopened = OpenDocument(saved.file, name.c_str(), &message);
        ASSERT_EQ(message, "");
        SavedView resaved;
        ASSERT_EQ(SaveDocument(reopened.get(), &resaved), "");
        EXPECT_EQ(resaved.file, saved.file);
    }
}

}  // namespace

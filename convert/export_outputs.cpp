#include "export_outputs.h"

#include <stdio.h>
#include <string.h>

#include <map>
#include <tuple>

#include "app_records.h"
#include "sti_manifest.h"

namespace sticonv {

namespace {

const char kAppDataName[] = "appdata.bin";

// Pages whose table entries share one stream and size show one picture.
struct StreamKey {
    uint32_t offset, length;
    uint16_t width, height;
    bool operator<(const StreamKey& o) const {
        return std::tie(offset, length, width, height) < std::tie(o.offset, o.length, o.width, o.height);
    }
};

// Each page with a size takes a PNG, described in the manifest.
void list_pages(const ParsedSti& sti, Manifest* manifest, std::vector<ExportOutput>* outputs) {
    std::map<StreamKey, size_t> shown;  // stream -> index of its first output
    for (uint32_t i = 0; i < page_count(sti); ++i) {
        const PageEntry page = page_entry(sti, i);
        ManifestPage entry;
        entry.width = page.width;
        entry.height = page.height;
        entry.preserved1 = page.preserved1;
        entry.preserved2 = page.preserved2;
        if (!page.empty()) {
            entry.png = page_file_name(i);
            StreamKey key{0, 0, page.width, page.height};
            if (sti.kind == StiKind::kIndexedEtrle)
                key = {sti.image.subImages[i].dataOffset, sti.image.subImages[i].dataLength, page.width, page.height};
            ExportOutput output;
            output.name = entry.png;
            output.kind = OutputKind::kPage;
            output.page = i;
            const auto same = shown.emplace(key, outputs->size());
            if (!same.second) output.sameAs = (int64_t)same.first->second;
            outputs->push_back(std::move(output));
        }
        manifest->pages.push_back(entry);
    }
}

// Each page's object takes its record of a block of one record per page.
void give_pages_records(const StiImage& image, Manifest* manifest) {
    for (size_t i = 0; i < manifest->pages.size(); ++i) {
        AppRecord record;
        memcpy(record.data(), image.appData + i * kAppRecordSize, kAppRecordSize);
        manifest->pages[i].appData = record;
    }
}

ExportOutput bytes_output(const char* name, Bytes bytes) {
    ExportOutput output;
    output.name = name;
    output.bytes = std::move(bytes);
    return output;
}

}  // namespace

std::string page_file_name(uint32_t index) {
    char name[32];
    snprintf(name, sizeof name, "page-%05u.png", (unsigned)index);
    return name;
}

std::vector<ExportOutput> list_export(const ParsedSti& sti, const std::string& fileName) {
    const StiImage& image = sti.image;
    std::vector<ExportOutput> outputs;
    Manifest manifest;
    manifest.kind = kind_name(sti.kind);
    manifest.fileName = fileName;
    manifest.width = image.width;
    manifest.height = image.height;
    // Import writes the form the file has; each form keeps its own set.
    manifest.form = sti.header.form;
    if (sti.header.form == STI_FORM_INDEXED) manifest.unpackedSize = sti.header.unpackedSize;
    manifest.extraFlags = sti.header.flags;
    manifest.headerBytes.emplace(sti.header.bytes, sti.header.bytes + sti_preserved_byte_count(sti.header.form));
    memcpy(manifest.palette, image.palette, sizeof manifest.palette);
    list_pages(sti, &manifest, &outputs);
    if (sti.kind == StiKind::kIndexedEtrle && app_data_per_page(image.appDataSize, page_count(sti))) {
        give_pages_records(image, &manifest);
    } else if (image.appDataSize != 0) {
        manifest.appData = kAppDataName;
        // So that import can tell when pages were added or removed since.
        if (sti.header.form == STI_FORM_INDEXED) manifest.appDataPages = page_count(sti);
        outputs.push_back(bytes_output(kAppDataName, Bytes(image.appData, image.appData + image.appDataSize)));
    }
    const std::string text = write_manifest(manifest);
    outputs.push_back(bytes_output(kManifestName, Bytes(text.begin(), text.end())));
    return outputs;
}

}  // namespace sticonv

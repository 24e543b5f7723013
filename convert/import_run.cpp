#include "import_run.h"

#include <stdlib.h>

#include <memory>
#include <utility>

#include "app_records.h"
#include "import_notes.h"
#include "page_limits.h"
#include "path_text.h"
#include "rgb16_colours.h"
#include "sti/sti.h"

namespace sticonv {

namespace {

// A block from the codec, which allocates with the C allocator.
struct FreeDeleter {
    void operator()(uint8_t* p) const { free(p); }
};
using CBlock = std::unique_ptr<uint8_t, FreeDeleter>;

// Whether the picture's buffers hold what its size and kind say, as
// every decoder gives them; a caller's fault otherwise.
bool is_whole(const ImportPicture& picture) {
    // Both sides at most 65535 (check_page_size): the products fit.
    const size_t pixels = (size_t)picture.width * picture.height;
    if (!picture.indexed) return picture.sampleCount == 4 * pixels && picture.samples != nullptr;
    return picture.sampleCount == pixels && picture.samples != nullptr && picture.paletteSize % 3 == 0 &&
           picture.palette_entries() <= 256 && picture.alphaSize <= picture.palette_entries() &&
           (picture.paletteSize == 0 || picture.palette != nullptr) &&
           (picture.alphaSize == 0 || picture.alpha != nullptr);
}

}  // namespace

ImportRun::ImportRun(Manifest manifest, std::string dir, std::string outPath, const ImportOptions& options,
                     FileStore* store)
    : manifest_(std::move(manifest)),
      dir_(std::move(dir)),
      outPath_(std::move(outPath)),
      options_(options),
      store_(store),
      // The manifest allows 1 to 65535 pages.
      pages_(outPath_, (uint32_t)manifest_.pages.size(), store) {}

std::string ImportRun::folder_path(const std::string& name) const { return join_path(dir_, name); }

std::string ImportRun::needed_path() const { return folder_path(needed_); }

bool ImportRun::stop(Failure* failure) {
    phase_ = Phase::kOver;
    failure_ = *failure;
    needed_.clear();
    return false;
}

bool ImportRun::end(const Failure& why, Failure* failure) {
    *failure = why;
    return stop(failure);
}

bool ImportRun::next(ImportStep* step, Failure* failure) {
    switch (phase_) {
        case Phase::kPages:
            return step_page(step, failure) || stop(failure);
        case Phase::kAppData:
            *step = ImportStep::kNeedsBytes;
            return true;
        case Phase::kFinish:
            if (!(rgb16() ? finish_rgb16(failure) : finish_file(failure))) return stop(failure);
            phase_ = Phase::kDone;
            *step = ImportStep::kDone;
            return true;
        case Phase::kDone:
            *step = ImportStep::kDone;
            return true;
        case Phase::kOver:
            break;
    }
    *failure = failure_;
    return false;
}

bool ImportRun::step_page(ImportStep* step, Failure* failure) {
    if (!needed_.empty()) {
        *step = ImportStep::kNeedsPicture;
        return true;
    }
    // A 16-bit manifest has one page, with a PNG (the manifest reader's rule).
    if (next_ == page_count() || (rgb16() && next_ == 1)) {
        if (!rgb16()) choose_header_size();
        start_app_data();
        return next(step, failure);
    }
    const ManifestPage& page = manifest_.pages[next_];
    const auto same = page.png.empty() ? encoded_.end() : encoded_.find(page.png);
    if (page.png.empty() || same != encoded_.end()) {
        if (!(page.png.empty() ? add_empty_page(failure) : add_same_png(same->second, failure))) return false;
        *step = ImportStep::kBuilt;
        return true;
    }
    needed_ = page.png;
    *step = ImportStep::kNeedsPicture;
    return true;
}

// An empty page's stream, at the manifest's size, whose faults name the
// manifest.
bool ImportRun::add_empty_page(Failure* failure) {
    const ManifestPage& page = manifest_.pages[next_];
    uint8_t* data = nullptr;
    uint32_t length = 0;
    char error[256] = "";
    if (!sti_encode_page(nullptr, page.width, page.height, &data, &length, error, sizeof error))
        return fail(failure, kExitRefused,
                    folder_path(kManifestName) + ": page " + std::to_string(next_) + ": " + error);
    const CBlock stream(data);
    if (!pages_.add({page.preserved1, page.preserved2, page.height, page.width, stream.get(), length}, failure))
        return false;
    ++next_;
    return true;
}

// A page naming a PNG an earlier page named: that page's stream, which the
// same palette and options map alike.
bool ImportRun::add_same_png(const EncodedPng& png, Failure* failure) {
    const ManifestPage& page = manifest_.pages[next_];
    const std::string path = folder_path(page.png);
    note_page_size(path, page, png.width, png.height, &pageNotes_);
    note_page_pixels(path, png.counts, manifest_.palette, &pageNotes_);
    if (!pages_.add_copy({page.preserved1, page.preserved2, png.height, png.width, nullptr, 0}, png.page, failure))
        return false;
    ++next_;
    return true;
}

bool ImportRun::give_picture(const ImportPicture& picture, Failure* failure) {
    if (phase_ == Phase::kOver) {
        *failure = failure_;
        return false;
    }
    if (phase_ != Phase::kPages || needed_.empty())
        return fail(failure, kExitUsage, "import: no PNG is needed now");
    // What the PNG reader refuses of a picture's size before decoding it.
    const std::string refusal = check_page_size(picture.width, picture.height);
    if (!refusal.empty()) {
        fail(failure, kExitRefused, needed_path() + ": PNG of " + refusal);
        return stop(failure);
    }
    if (picture.width == 0 || picture.height == 0 || !is_whole(picture)) {
        fail(failure, kExitUsage, needed_path() + ": the picture's samples are not those of its size and kind");
        return stop(failure);
    }
    const bool taken = rgb16() ? take_rgb16_picture(picture, failure) : add_indexed_page(picture, failure);
    if (!taken) return stop(failure);
    needed_.clear();
    return true;
}

bool ImportRun::add_indexed_page(const ImportPicture& picture, Failure* failure) {
    const ManifestPage& page = manifest_.pages[next_];
    const std::string path = needed_path();
    EncodedPng png;
    png.page = next_;
    Bytes indices;
    std::string error;
    if (!map_page(picture, manifest_.palette, options_.nearest, &indices, &png.counts, &error))
        return fail(failure, kExitRefused, path + ": " + error);
    // check_page_size keeps both sides within 65535.
    png.width = (uint16_t)picture.width;
    png.height = (uint16_t)picture.height;
    note_page_size(path, page, png.width, png.height, &pageNotes_);
    note_page_pixels(path, png.counts, manifest_.palette, &pageNotes_);
    uint8_t* data = nullptr;
    uint32_t length = 0;
    char why[256] = "";
    if (!sti_encode_page(indices.data(), png.width, png.height, &data, &length, why, sizeof why))
        return fail(failure, kExitRefused, path + ": page " + std::to_string(next_) + ": " + why);
    const CBlock stream(data);
    encoded_[page.png] = png;
    if (!pages_.add({page.preserved1, page.preserved2, png.height, png.width, stream.get(), length}, failure))
        return false;
    ++next_;
    return true;
}

bool ImportRun::take_rgb16_picture(const ImportPicture& picture, Failure* failure) {
    std::string why;
    Bytes expanded;
    const uint8_t* colours = opaque_colours(picture, &expanded, &rgb16Decided_, &why);
    if (colours == nullptr) return fail(failure, kExitRefused, needed_path() + ": " + why);
    // At most 2^28 pixels of four bytes (check_page_size).
    if (picture.indexed) rgb16Colours_.swap(expanded);
    else rgb16Colours_.assign(colours, colours + 4 * (size_t)picture.width * picture.height);
    rgb16Width_ = (uint16_t)picture.width;
    rgb16Height_ = (uint16_t)picture.height;
    ++next_;
    return true;
}

// The header's size: the manifest's, or its one page's new size
// (header_follows_page), which a note then tells.
void ImportRun::choose_header_size() {
    headerWidth_ = manifest_.width;
    headerHeight_ = manifest_.height;
    if (!header_follows_page(manifest_)) return;
    const StiKeptSubImage& first = pages_.page(0);
    if (first.width == manifest_.width && first.height == manifest_.height) return;
    headerWidth_ = first.width;
    headerHeight_ = first.height;
    note_header_size(folder_path(kManifestName), headerWidth_, headerHeight_, &pageNotes_);
}

// The application data: built from the pages' records, or the file the
// manifest names, which the next step then reads, or none.
void ImportRun::start_app_data() {
    if (!rgb16() && manifest_has_records(manifest_)) {
        build_app_records(manifest_, folder_path(kManifestName), &appData_, &pageNotes_);
        phase_ = Phase::kFinish;
        return;
    }
    if (!manifest_.appData.empty()) {
        needed_ = manifest_.appData;
        phase_ = Phase::kAppData;
        return;
    }
    if (!rgb16()) note_app_data_pages(manifest_, folder_path(kManifestName), &pageNotes_);
    phase_ = Phase::kFinish;
}

bool ImportRun::give_bytes(Bytes bytes, Failure* failure) {
    if (phase_ == Phase::kOver) {
        *failure = failure_;
        return false;
    }
    if (phase_ != Phase::kAppData) return fail(failure, kExitUsage, "import: no application data is needed now");
    if (bytes.size() > kMaxAppDataFile) {
        fail(failure, kExitRefused, too_large_message(needed_path(), kMaxAppDataFile));
        return stop(failure);
    }
    appData_ = std::move(bytes);
    if (!rgb16()) note_app_data_pages(manifest_, folder_path(kManifestName), &pageNotes_);
    needed_.clear();
    phase_ = Phase::kFinish;
    return true;
}

bool ImportRun::finish_file(Failure* failure) {
    if (!pages_.finish(manifest_, headerWidth_, headerHeight_, appData_, failure)) return false;
    notes_ = std::move(pageNotes_);
    return true;
}

// The picture at the PNG's size, the application data, and the kept
// header bytes.
bool ImportRun::finish_rgb16(Failure* failure) {
    StiRgb16Input input{};
    input.width = rgb16Width_;
    input.height = rgb16Height_;
    input.red = rgb16Colours_.data();
    input.green = rgb16Colours_.data() + 1;
    input.blue = rgb16Colours_.data() + 2;
    input.pixelStep = 4;
    input.appData = appData_.data();
    // give_bytes takes at most 2^32 - 1 bytes of application data.
    input.appDataSize = (uint32_t)appData_.size();
    // The header keys go in afterwards, as for indexed files, so that a key
    // left out keeps what the writer stores.
    input.kept = nullptr;
    uint8_t* out = nullptr;
    uint64_t size = 0;
    char error[256] = "";
    if (!sti_write_rgb16(&input, &out, &size, error, sizeof error))
        return fail(failure, kExitRefused, outPath_ + ": " + error);
    const CBlock file(out);
    std::string why;
    if (!apply_header_keys(manifest_, file.get(), size, &why)) return fail(failure, kExitRefused, outPath_ + ": " + why);
    // The codec's files stay below 4 GiB.
    if (!store_->write_at(0, file.get(), (size_t)size, failure) || !store_->commit(failure)) return false;
    note_decided(folder_path(manifest_.pages[0].png), rgb16Decided_, "opaque (alpha 128 or more)", &notes_);
    return true;
}

}  // namespace sticonv

#include <nlohmann/json.hpp>

#include <initializer_list>
#include <set>

#include "app_records.h"
#include "header_bytes.h"
#include "path_text.h"
#include "sti_manifest.h"
#include "sti_source.h"

namespace sticonv {

namespace {

using nlohmann::json;

bool refuse(std::string* error, std::string message) {
    *error = std::move(message);
    return false;
}

// JSON integers come signed or unsigned; compare each in its own type, so
// no large value wraps. `high` is never negative.
bool int_in_range(const json& value, int64_t low, int64_t high) {
    if (value.is_number_unsigned()) {
        const uint64_t v = value.get<uint64_t>();
        return v <= (uint64_t)high && (low <= 0 || v >= (uint64_t)low);
    }
    return value.is_number_integer() && value.get<int64_t>() >= low && value.get<int64_t>() <= high;
}

// Integer `key` of `object` within [low, high]. An absent key
// leaves *value as it is when it is optional.
bool read_int(const json& object, const char* key, const std::string& where, int64_t low, int64_t high, bool optional,
              int64_t* value, std::string* error) {
    const auto it = object.find(key);
    if (it == object.end()) return optional || refuse(error, where + key + " is missing");
    if (!int_in_range(*it, low, high))
        return refuse(error,
                      where + key + " must be an integer from " + std::to_string(low) + " to " + std::to_string(high));
    *value = it->get<int64_t>();
    return true;
}

// Optional string `key`: absent or null leave *name empty.
bool read_name(const json& object, const char* key, const std::string& where, std::string* name, std::string* error) {
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) return true;
    if (!it->is_string() || !is_plain_name(it->get<std::string>()))
        return refuse(error, where + key + " must be a file name inside the folder, or null");
    *name = it->get<std::string>();
    return true;
}

// "kind": absent, or one of the names export writes.
bool read_kind(const json& root, Manifest* manifest, std::string* error) {
    const auto it = root.find("kind");
    if (it == root.end()) return true;
    const std::string etrle = kind_name(StiKind::kIndexedEtrle);
    const std::string uncompressed = kind_name(StiKind::kIndexedUncompressed);
    const std::string rgb16 = kind_name(StiKind::kRgb16);
    // Exports made before 16-bit files could be imported wrote this name.
    const std::string olderRgb16 = "16-bit RGB";
    const std::string kind = it->is_string() ? it->get<std::string>() : std::string();
    if (kind != etrle && kind != uncompressed && kind != rgb16 && kind != olderRgb16)
        return refuse(error, "kind must be \"" + etrle + "\", \"" + uncompressed + "\" or \"" + rgb16 +
                                 "\" (or left out)");
    manifest->kind = kind;
    manifest->form = kind == rgb16 || kind == olderRgb16 ? STI_FORM_RGB16 : STI_FORM_INDEXED;
    return true;
}

// The header keys, each optional, for the manifest's form.
bool read_header_keys(const json& root, Manifest* manifest, std::string* error) {
    const bool rgb16 = manifest->form == STI_FORM_RGB16;
    int64_t value = 0;
    if (root.contains("unpackedSize")) {
        if (rgb16)
            return refuse(error, "unpackedSize is not kept for a 16-bit RGB file: it is always 2 x width x height");
        if (!read_int(root, "unpackedSize", "", 0, 0xFFFFFFFF, false, &value, error)) return false;
        manifest->unpackedSize = (uint32_t)value;
    }
    if (root.contains("extraFlags")) {
        if (!read_int(root, "extraFlags", "", 0, 0xFFFFFFFF, false, &value, error)) return false;
        if ((uint32_t)value & STI_FORM_FLAGS)
            return refuse(error, std::string("extraFlags must not hold the flag bits 0x04, 0x08, 0x10 or 0x20: they "
                                             "would change the file's form, which import always writes as ") +
                                     (rgb16 ? "16-bit RGB" : "indexed ETRLE"));
        manifest->extraFlags = (uint32_t)value;
    }
    const auto bytes = root.find("headerBytes");
    if (bytes == root.end()) return true;
    StiPreservedHeader kept{};
    kept.form = manifest->form;
    std::string why = "must be a string";
    if (!bytes->is_string() || !parse_header_bytes(bytes->get<std::string>(), &kept, &why))
        return refuse(error, "headerBytes " + why);
    manifest->headerBytes.emplace(kept.bytes, kept.bytes + sti_preserved_byte_count(kept.form));
    return true;
}

bool check_keys(const json& object, const std::string& where, std::initializer_list<const char*> known,
                std::string* error) {
    for (const auto& item : object.items()) {
        bool found = false;
        for (const char* key : known) found = found || item.key() == key;
        if (!found) return refuse(error, "unknown key \"" + item.key() + "\"" + (where.empty() ? "" : " in " + where));
    }
    return true;
}

bool read_palette(const json& root, Manifest* manifest, std::string* error) {
    const auto it = root.find("palette");
    if (it == root.end() || !it->is_array() || it->size() != 256)
        return refuse(error, "palette must be a list of 256 entries");
    for (size_t i = 0; i < 256; ++i) {
        const json& entry = (*it)[i];
        bool ok = entry.is_array() && entry.size() == 3;
        for (size_t c = 0; ok && c < 3; ++c) ok = entry[c].is_number_unsigned() && entry[c].get<uint64_t>() <= 255;
        if (!ok) return refuse(error, "palette[" + std::to_string(i) + "] must be [red, green, blue], each 0 to 255");
        for (size_t c = 0; c < 3; ++c) manifest->palette[3 * i + c] = entry[c].get<uint8_t>();
    }
    return true;
}

// A page's "appData": its application data record as 32 hex digits.
bool read_page_record(const json& object, const std::string& where, ManifestPage* page, std::string* error) {
    const auto it = object.find("appData");
    if (it == object.end()) return true;
    AppRecord record{};
    if (!it->is_string() || !parse_record_hex(it->get<std::string>(), &record))
        return refuse(error, where + ".appData must be 32 hex digits: the page's 16-byte application data record");
    page->appData = record;
    return true;
}

bool read_page(const json& object, size_t index, ManifestPage* page, std::string* error) {
    const std::string where = "pages[" + std::to_string(index) + "]";
    if (!object.is_object()) return refuse(error, where + " must be an object");
    if (!check_keys(object, where, {"png", "width", "height", "x", "y", "appData"}, error)) return false;
    if (!read_name(object, "png", where + ".", &page->png, error)) return false;
    const bool sized = !page->png.empty();
    int64_t width = 0, height = 0, x = 0, y = 0;
    if (!read_int(object, "width", where + ".", 0, 65535, sized, &width, error) ||
        !read_int(object, "height", where + ".", 0, 65535, sized, &height, error) ||
        !read_int(object, "x", where + ".", -32768, 65535, true, &x, error) ||
        !read_int(object, "y", where + ".", -32768, 65535, true, &y, error))
        return false;
    if (!sized && width != 0 && height != 0)
        return refuse(error, where + " has no PNG, so it must be empty (width or height 0)");
    page->width = (uint16_t)width;
    page->height = (uint16_t)height;
    page->preserved1 = (uint16_t)x;
    page->preserved2 = (uint16_t)y;
    return read_page_record(object, where, page, error);
}

bool read_pages(const json& root, Manifest* manifest, std::string* error) {
    const auto it = root.find("pages");
    if (it == root.end() || !it->is_array() || it->empty() || it->size() > 65535)
        return refuse(error, "pages must be a list of 1 to 65535 pages");
    manifest->pages.resize(it->size());
    for (size_t i = 0; i < it->size(); ++i) {
        if (!read_page((*it)[i], i, &manifest->pages[i], error)) return false;
    }
    return true;
}

// A 16-bit RGB file is one picture without a table, so nothing can hold a
// second page or offsets.
bool check_rgb16_pages(const Manifest& manifest, std::string* error) {
    if (manifest.pages.size() != 1 || manifest.pages[0].png.empty())
        return refuse(error, "pages must be one page with a PNG: a 16-bit RGB file holds one picture");
    if (manifest.pages[0].preserved1 != 0 || manifest.pages[0].preserved2 != 0)
        return refuse(error, "pages[0].x and y must be 0: a 16-bit RGB file has no offsets");
    if (manifest.pages[0].appData)
        return refuse(error, "pages[0].appData is not read for a 16-bit RGB file: its one picture keeps the "
                             "application data in the file appData names");
    return true;
}

// The application data comes one way: a file, or a record in the pages.
// The file's page count goes with the file; left behind when the file's
// key was removed by hand, it says nothing.
bool check_app_data(const json& root, Manifest* manifest, std::string* error) {
    if (!manifest->appData.empty() && manifest_has_records(*manifest))
        return refuse(error, "appData names a file and pages hold appData records too; give the application data "
                             "one way");
    if (!root.contains("appDataPages")) return true;
    int64_t count = 0;
    if (!read_int(root, "appDataPages", "", 1, 65535, false, &count, error)) return false;
    if (!manifest->appData.empty()) manifest->appDataPages = (uint32_t)count;
    return true;
}

// Finds a key given twice in one object, which the parser would otherwise
// let the last one win silently. Follows the parser's events, keeping for
// each open object the keys seen and for each open list its items so far,
// to say where the key is ("pages[3]").
class DuplicateKeys {
public:
    bool on_event(json::parse_event_t event, const json& parsed) {
        switch (event) {
            case json::parse_event_t::object_start:
            case json::parse_event_t::array_start:
                open(event == json::parse_event_t::object_start);
                break;
            case json::parse_event_t::key:
                seen_key(parsed.get<std::string>());
                break;
            case json::parse_event_t::object_end:
            case json::parse_event_t::array_end:
                if (!frames_.empty()) frames_.pop_back();
                item_done();
                break;
            case json::parse_event_t::value:
                item_done();
                break;
        }
        return true;
    }

    // The first key given twice, as a message; empty when there is none.
    const std::string& found() const { return found_; }

    // Where the parser is: the field whose value it reads ("pages[3].x",
    // "palette[7][1]"), or "" before the first.
    std::string location() const {
        if (frames_.empty()) return std::string();
        const Frame& frame = frames_.back();
        if (!frame.object) return frame.where + "[" + std::to_string(frame.items) + "]";
        return (frame.where.empty() ? "" : frame.where + ".") + frame.key;
    }

private:
    struct Frame {
        bool object;
        std::string where;          // "" for the whole manifest, else "pages[3]"
        std::set<std::string> keys;  // an object's keys so far
        std::string key;            // an object's latest key
        size_t items = 0;           // a list's items so far
    };

    void open(bool object) {
        std::string where;
        if (!frames_.empty()) {
            const Frame& parent = frames_.back();
            const std::string inside = parent.where.empty() ? "" : parent.where + (parent.object ? "." : "");
            where = parent.object ? inside + parent.key : inside + "[" + std::to_string(parent.items) + "]";
        }
        frames_.push_back(Frame{object, where, {}, {}, 0});
    }

    void seen_key(const std::string& key) {
        if (frames_.empty()) return;
        Frame& frame = frames_.back();
        if (!frame.keys.insert(key).second && found_.empty())
            found_ = "key \"" + key + "\" is given twice" + (frame.where.empty() ? "" : " in " + frame.where) +
                     "; give each key once";
        frame.key = key;
    }

    void item_done() {
        if (!frames_.empty() && !frames_.back().object) ++frames_.back().items;
    }

    std::vector<Frame> frames_;
    std::string found_;
};

// The library's own tree builder, telling DuplicateKeys each event the
// library's callback parse would. That parse is not used: after every
// object it scans the list holding it, which takes time in the square of
// the list's length (a 64 MiB manifest of empty objects would take days).
class CheckedTreeBuilder : public nlohmann::detail::json_sax_dom_parser<json> {
    using Builder = nlohmann::detail::json_sax_dom_parser<json>;

public:
    CheckedTreeBuilder(json& root, DuplicateKeys& duplicates) : Builder(root, true), duplicates_(duplicates) {}

    bool null() { return Builder::null() && value(); }
    bool boolean(bool v) { return Builder::boolean(v) && value(); }
    bool number_integer(json::number_integer_t v) { return Builder::number_integer(v) && value(); }
    bool number_unsigned(json::number_unsigned_t v) { return Builder::number_unsigned(v) && value(); }
    bool number_float(json::number_float_t v, const std::string& s) { return Builder::number_float(v, s) && value(); }
    bool string(std::string& v) { return Builder::string(v) && value(); }
    bool binary(json::binary_t& v) { return Builder::binary(v) && value(); }
    bool start_object(std::size_t n) { return event(json::parse_event_t::object_start) && Builder::start_object(n); }
    bool key(std::string& k) { return duplicates_.on_event(json::parse_event_t::key, json(k)) && Builder::key(k); }
    bool end_object() { return Builder::end_object() && event(json::parse_event_t::object_end); }
    bool start_array(std::size_t n) { return event(json::parse_event_t::array_start) && Builder::start_array(n); }
    bool end_array() { return Builder::end_array() && event(json::parse_event_t::array_end); }

private:
    bool event(json::parse_event_t e) { return duplicates_.on_event(e, json()); }
    bool value() { return event(json::parse_event_t::value); }

    DuplicateKeys& duplicates_;
};

}  // namespace

bool is_plain_name(const std::string& name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
}

namespace {

// The library's text after its "[json.exception...] " tag.
std::string library_text(const json::exception& e) {
    const std::string what = e.what();
    const size_t tag = what.find("] ");
    return tag == std::string::npos ? what : what.substr(tag + 2);
}

// A number JSON allows but no double holds ("1e999"): the library stops
// the parse with out_of_range 406 and the number's text in quotes.
std::string too_large(const json::out_of_range& e, const std::string& where) {
    const std::string text = library_text(e);
    const size_t open = text.find('\'');
    const size_t close = open == std::string::npos ? open : text.find('\'', open + 1);
    const std::string number = close == std::string::npos ? std::string() : text.substr(open + 1, close - open - 1);
    return (where.empty() ? "a value" : where) + " holds a number too large to read" +
           (number.empty() ? "" : " (" + number + ")");
}

bool read_parsed(const json& root, Manifest* manifest, std::string* error) {
    if (!root.is_object()) return refuse(error, "the manifest must be a JSON object");
    if (!check_keys(root, "",
                    {"kind", "file", "width", "height", "unpackedSize", "extraFlags", "headerBytes", "appData",
                     "appDataPages", "palette", "pages"},
                    error))
        return false;
    int64_t width = 0, height = 0;
    if (!read_int(root, "width", "", 1, 65535, false, &width, error) ||
        !read_int(root, "height", "", 1, 65535, false, &height, error))
        return false;
    manifest->width = (uint16_t)width;
    manifest->height = (uint16_t)height;
    if (!read_kind(root, manifest, error) || !read_name(root, "file", "", &manifest->fileName, error) ||
        !read_header_keys(root, manifest, error) || !read_name(root, "appData", "", &manifest->appData, error))
        return false;
    // A 16-bit file has no palette; one given (older exports wrote zeros) is not read.
    if (manifest->form == STI_FORM_RGB16)
        return read_pages(root, manifest, error) && check_rgb16_pages(*manifest, error) &&
               check_app_data(root, manifest, error);
    return read_palette(root, manifest, error) && read_pages(root, manifest, error) &&
           check_app_data(root, manifest, error);
}

// Empties a parsed value from its leaves up, so that destroying it frees
// memory without asking for any: the library's destructor moves a nested
// value's items into a vector it allocates first, and a destructor cannot
// report that allocation failing. The depth is a manifest's, at most
// kDeepestManifest levels.
void dismantle(json& value) noexcept {
    if (value.is_array()) {
        json::array_t& items = *value.get_ptr<json::array_t*>();
        while (!items.empty()) {
            dismantle(items.back());
            items.pop_back();
        }
    } else if (value.is_object()) {
        json::object_t& members = *value.get_ptr<json::object_t*>();
        while (!members.empty()) {
            dismantle(members.begin()->second);
            members.erase(members.begin());
        }
    }
}

// Dismantles a parsed value when it goes, however its scope is left.
struct DismantledAtExit {
    json& value;
    ~DismantledAtExit() { dismantle(value); }
};

// A manifest is an object whose lists hold numbers, strings or objects
// and lists of those: three levels. Deeper nesting is refused by one scan
// of the text, before the parser builds anything, so that neither it nor
// the key check spends more than the file's size on a crafted file.
const int kDeepestManifest = 3;

// The byte at which the text first nests deeper than `deepest` levels of
// objects and lists, or npos. Brackets inside strings do not count.
size_t too_deep_at(const std::string& text, int deepest) {
    int depth = 0;
    bool inString = false, escaped = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (escaped) escaped = false;
            else if (c == '\\') escaped = true;
            else if (c == '"') inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '{' || c == '[') {
            if (++depth > deepest) return i;
        } else if (c == '}' || c == ']') {
            --depth;
        }
    }
    return std::string::npos;
}

}  // namespace

bool read_manifest(const std::string& text, Manifest* manifest, std::string* error) {
    const size_t deep = too_deep_at(text, kDeepestManifest);
    if (deep != std::string::npos)
        return refuse(error, "nests objects and lists deeper than a manifest does (more than " +
                                 std::to_string(kDeepestManifest) + " levels, at byte " + std::to_string(deep) + ")");
    json root;
    const DismantledAtExit dismantled{root};
    DuplicateKeys duplicates;
    try {
        CheckedTreeBuilder builder(root, duplicates);
        json::sax_parse(text, &builder);
    } catch (const json::parse_error& e) {
        return refuse(error, "not valid JSON: " + library_text(e));
    } catch (const json::out_of_range& e) {
        return refuse(error, too_large(e, duplicates.location()));
    } catch (const json::exception& e) {
        const std::string where = duplicates.location();
        return refuse(error, (where.empty() ? "" : where + ": ") + "cannot be read: " + library_text(e));
    }
    if (!duplicates.found().empty()) return refuse(error, duplicates.found());
    // The checks ask each value its type before reading it; should the
    // library still object, its reason is reported, not thrown on.
    try {
        return read_parsed(root, manifest, error);
    } catch (const json::exception& e) {
        return refuse(error, "cannot be read: " + library_text(e));
    }
}

bool read_folder_manifest(const std::string& dir, const uint8_t* text, size_t size, Manifest* manifest,
                          Failure* failure) {
    const std::string path = join_path(dir, kManifestName);
    if (size > kMaxManifestFile) return fail(failure, kExitRefused, too_large_message(path, kMaxManifestFile));
    std::string error;
    if (!read_manifest(std::string(text, text + size), manifest, &error))
        return fail(failure, kExitRefused, path + ": " + error);
    return true;
}

std::string imported_file_name(const Manifest* manifest, const std::string& folderName) {
    return manifest != nullptr && !manifest->fileName.empty() ? manifest->fileName : folderName + ".sti";
}

}  // namespace sticonv

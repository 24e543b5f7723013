#include "gimp_cases.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "corpus_files.h"
#include "layer_resizes.h"
#include "scenarios.h"
#include "sti/sti.h"

namespace gimp_cases {

namespace {

using Members = std::vector<std::map<std::string, std::string>>;

// One token of a line: a word, or a quoted text with \" and \\ inside.
struct Token {
    std::string text;
    bool quoted = false;
};

bool tokenize(const std::string& line, std::vector<Token>* tokens) {
    size_t i = 0;
    while (i < line.size()) {
        if (line[i] == ' ' || line[i] == '\t') {
            ++i;
            continue;
        }
        Token token;
        if (line[i] == '"') {
            token.quoted = true;
            for (++i; i < line.size() && line[i] != '"'; ++i) {
                if (line[i] == '\\' && i + 1 < line.size()) ++i;
                token.text += line[i];
            }
            if (i == line.size()) return false;  // no closing quote
            ++i;
        } else {
            while (i < line.size() && line[i] != ' ' && line[i] != '\t') token.text += line[i++];
        }
        tokens->push_back(token);
    }
    return true;
}

bool is_number(const Token& token) {
    const std::string& t = token.text;
    const size_t digits = t.size() > 1 && t[0] == '-' ? 1 : 0;
    return !token.quoted && t.size() > digits && t.find_first_not_of("0123456789", digits) == std::string::npos;
}

// `text` with every {name} of `member` filled in; false when one is unknown.
bool fill(const std::string& text, const std::map<std::string, std::string>& member, std::string* out) {
    out->clear();
    for (size_t i = 0; i < text.size(); ++i) {
        const size_t close = text[i] == '{' ? text.find('}', i) : std::string::npos;
        if (close == std::string::npos) {
            *out += text[i];
            continue;
        }
        const auto it = member.find(text.substr(i + 1, close - i - 1));
        if (it == member.end()) return false;
        *out += it->second;
        i = close;
    }
    return true;
}

// Whether the real file at `path` is a sprite of more than one page for
// which `holds` is true.
template <typename Test>
bool is_sprite_where(const std::string& path, Test holds) {
    std::vector<uint8_t> bytes;
    StiImage image;
    if (!sti_test::read_file(path, &bytes) || !sti_parse(bytes.data(), bytes.size(), &image, nullptr, 0)) return false;
    const bool sprite = (image.flags & STI_ETRLE) && !(image.flags & STI_RGB) && image.subImageCount > 1;
    const bool held = sprite && holds(image);
    sti_free(&image);
    return held;
}

// Page 0 is not empty, so that its layer "Page 0 (replace)" can be moved.
bool has_movable_first_page(const std::string& path) {
    return is_sprite_where(path, [](const StiImage& image) {
        return image.subImages[0].width > 0 && image.subImages[0].height > 0;
    });
}

// The application data is exactly one 16-byte record per page.
bool has_record_per_page(const std::string& path) {
    return is_sprite_where(
        path, [](const StiImage& image) { return image.appDataSize == 16 * (uint64_t)image.subImageCount; });
}

Members corpus_members(const Folders& folders, bool (*keep)(const std::string&)) {
    Members members;
    for (const std::string& path : sti_test::corpus_files(folders.corpus.c_str())) {
        if (keep == nullptr || keep(path)) members.push_back({{"file", sti_test::file_name(path)}, {"path", path}});
    }
    return members;
}

Members other_case_members(const Folders& folders) {
    Members members;
    for (const std::string& path : sti_test::corpus_files(folders.corpus.c_str())) {
        const std::string name = gimp_session::other_case_name(sti_test::file_name(path));
        const std::string link = folders.work + "/" + gimp_session::kOtherCase + name;
        members.push_back({{"file", name}, {"path", link}, {"linked-from", path}});
    }
    return members;
}

Members game_record_members(const Folders& folders) {
    Members members;
    for (const std::string& path : sti_test::corpus_files(folders.corpus.c_str())) {
        if (!has_record_per_page(path)) continue;
        const std::string game = gimp_session::game_name(sti_test::file_name(path));
        const std::string copy = folders.work + "/" + gimp_session::kGameNamesDir + "/" + game;
        members.push_back({{"game", game}, {"path", copy}, {"copied-from", path}});
    }
    return members;
}

Members layer_resize_members(const Folders& folders) {
    Members members;
    using namespace gimp_session;
    for (const ResizedFile& file : resized_files(folders.fixtures, sti_test::corpus_files(folders.corpus.c_str()))) {
        for (const LayerResize& r : file.resizes)
            members.push_back({{"file", file.name},
                               {"path", file.path},
                               {"layer", page_layer_name(file.page)},
                               {"by", std::to_string(r.by)},
                               {"dx", std::to_string(r.dx)},
                               {"dy", std::to_string(r.dy)}});
    }
    return members;
}

// The members of the set a `for-each` line names.
bool set_members(const std::vector<Token>& line, const Folders& folders, Members* members) {
    const std::string& set = line[1].text;
    if (set == "corpus")
        *members = corpus_members(folders, nullptr);
    else if (set == "corpus-other-case")
        *members = other_case_members(folders);
    else if (set == "corpus-game-records")
        *members = game_record_members(folders);
    else if (set == "corpus-movable-first-page")
        *members = corpus_members(folders, has_movable_first_page);
    else if (set == "layer-resize")
        *members = layer_resize_members(folders);
    else if (set == "fixture")
        for (size_t i = 2; i < line.size(); ++i) members->push_back({{"fixture", line[i].text}});
    else
        return false;
    return set == "fixture" || line.size() == 2;
}

// Steps whose first argument is a file to open, and a file to write in
// the saved folder.
bool opens_fixture(const std::string& kind) {
    return kind == "open" || kind == "open-by-name" || kind == "thumbnail" || kind == "paste-layer";
}
bool names_saved_file(const std::string& kind) {
    return kind == "save" || kind == "save-xcf" || kind == "open-saved";
}

std::string path_in(const std::string& folder, const std::string& name) {
    return name.find('/') != std::string::npos ? name : folder + "/" + name;
}

// A case as written (one block of lines), before its set is expanded.
struct Block {
    int line = 0;
    std::vector<std::vector<Token>> lines;  // after "case NAME"
    Token name;
};

bool make_case(const Block& block, const std::map<std::string, std::string>& member, const Folders& folders,
               Case* out, std::string* why) {
    if (!fill(block.name.text, member, &out->name)) {
        *why = "an unknown {name}";
        return false;
    }
    for (const std::vector<Token>& line : block.lines) {
        const std::string& word = line[0].text;
        std::vector<std::string> texts;
        std::vector<Value> values;
        for (size_t i = 1; i < line.size(); ++i) {
            Token filled = line[i];
            if (!fill(line[i].text, member, &filled.text)) {
                *why = "an unknown {name} in " + line[i].text;
                return false;
            }
            texts.push_back(filled.text);
            values.push_back({is_number(filled), filled.text});
        }
        if (word == "run") {
            out->runs = texts;
        } else if (word == "for-each") {
            continue;
        } else if (word == "expect") {
            if (texts.empty()) {
                *why = "an expectation without a kind";
                return false;
            }
            out->expectations.push_back({texts[0], std::vector<std::string>(texts.begin() + 1, texts.end())});
        } else {
            Step step{word, values};
            if (!step.args.empty() && opens_fixture(word)) step.args[0].text = path_in(folders.fixtures, texts[0]);
            if (!step.args.empty() && names_saved_file(word)) step.args[0].text = path_in(folders.saved, texts[0]);
            if (out->opened.empty() && (word == "open" || word == "open-by-name" || word == "thumbnail"))
                out->opened = step.args.empty() ? "" : step.args[0].text;
            if (word == "save" && !step.args.empty()) out->saved = step.args[0].text;
            out->steps.push_back(step);
        }
    }
    if (out->runs.empty()) out->runs = {"stock"};
    const auto linked = member.find("linked-from"), copied = member.find("copied-from");
    if (linked != member.end()) out->linkedFrom = linked->second;
    if (copied != member.end()) out->copiedFrom = copied->second;
    return true;
}

bool expand(const Block& block, const Folders& folders, std::vector<Case>* cases, std::string* why) {
    Members members = {{}};
    for (const std::vector<Token>& line : block.lines) {
        if (line[0].text != "for-each") continue;
        members.clear();
        if (line.size() < 2 || !set_members(line, folders, &members)) {
            *why = "an unknown set";
            return false;
        }
    }
    for (const auto& member : members) {
        Case c;
        if (!make_case(block, member, folders, &c, why)) return false;
        cases->push_back(c);
    }
    return true;
}

}  // namespace

int64_t Step::number(size_t i) const { return i < args.size() ? strtoll(args[i].text.c_str(), nullptr, 10) : 0; }

const std::string& Step::text(size_t i) const {
    static const std::string none;
    return i < args.size() ? args[i].text : none;
}

bool Case::runsIn(const std::string& run) const {
    for (const std::string& r : runs) {
        if (r == run) return true;
    }
    return false;
}

const Step* Case::step(const std::string& kind) const {
    for (const Step& s : steps) {
        if (s.kind == kind) return &s;
    }
    return nullptr;
}

bool load_cases(const std::string& path, const Folders& folders, std::vector<Case>* cases, std::string* error) {
    std::ifstream in(path);
    if (!in) {
        *error = "cannot read " + path;
        return false;
    }
    std::vector<Block> blocks;
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        std::vector<Token> tokens;
        if (!tokenize(line, &tokens)) {
            *error = path + ":" + std::to_string(number) + ": a text without its closing quote";
            return false;
        }
        if (tokens.empty() || tokens[0].text[0] == '#') continue;
        if (tokens[0].text == "case" && tokens.size() == 2) {
            blocks.push_back(Block{number, {}, tokens[1]});
        } else if (blocks.empty() || tokens[0].text == "case") {
            *error = path + ":" + std::to_string(number) + ": a line outside a case, or a case without one name";
            return false;
        } else {
            blocks.back().lines.push_back(tokens);
        }
    }
    for (const Block& block : blocks) {
        std::string why;
        if (!expand(block, folders, cases, &why)) {
            *error = path + ":" + std::to_string(block.line) + ": " + why;
            return false;
        }
    }
    return true;
}

const Case* find_case(const std::vector<Case>& cases, const std::string& name) {
    for (const Case& c : cases) {
        if (c.name == name) return &c;
    }
    return nullptr;
}

void place_real_files(const std::vector<Case>& cases) {
    namespace fs = std::filesystem;
    std::error_code ec;
    for (const Case& c : cases) {
        if (c.linkedFrom.empty() && c.copiedFrom.empty()) continue;
        fs::create_directories(fs::path(c.opened).parent_path(), ec);
        fs::remove(c.opened, ec);
        if (!c.linkedFrom.empty()) fs::create_symlink(c.linkedFrom, c.opened, ec);
        if (!c.copiedFrom.empty()) fs::copy_file(c.copiedFrom, c.opened, ec);
    }
}

}  // namespace gimp_cases

// The scripted mode: arbitrary selector sequences with checks, for tests
// and for looking at the module's behaviour by hand. One command a line;
// '#' starts a comment.
//
//   file PATH | output PATH | close      dataFork: PATH read-only, PATH created, none
//   tempdir DIR                          the module's temporary directory (and log)
//   env NAME VALUE | env NAME -          set or remove an environment variable
//   set FIELD VALUE                      a record field (see kFields), or
//   set slot null|foreign                the data slot
//   unset PROC                           advanceState progressProc hostNewHdl
//                                        hostDisposeHdl handleProcs getSizeProc
//                                        lockProc unlockProc errorString
//   fail advance N CODE | fail newhandle | fail lock
//   revert SIZE | revert none            revertInfo := a new handle of SIZE bytes
//   document MODE WIDTH HEIGHT PLANES    a new zero-filled document
//   describe                             the document into the record
//   call SELECTOR [null-record|null-slot]  by number or name
//   open FILE | save FILE                the editor's whole sequences
//   expect result N | expect FIELD N | expect slot null|state|foreign
//   expect log TEXT | expect nolog | expect error TEXT | expect handles N
//   show record|slot|log|document|progress
//
// ${NAME} anywhere in a line is replaced by the environment variable NAME.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <deque>
#include <istream>
#include <ostream>
#include <sstream>

#include "commands.h"

namespace {

// Runs a text script against a Host, one command a line, and stops at the first line that fails.
// RunScript expands the variables in a line and passes it to ScriptRunner::Run, which picks the
// command by its first word and sets the exit code a failure would give. Commands change the
// host's record, slot, faults and document, so each line works on the state left by the lines
// before it. The field table lets set, expect and show reach record members by name. Results of
// call, open and save are only stored and printed; a later expect line decides whether they were
// right.
struct Field {
    const char* name;
    int bits;  // 16 or 32
    void* (*address)(FormatRecord&);
};

// The lambda captures nothing, so it converts to the plain function pointer in Field. The bits
// must match the member's real width, because GetField and SetField cast the address by that
// number alone.
#define FIELD(label, bits, expression) \
    { label, bits, [](FormatRecord& r) -> void* { return &(expression); } }

// The order here is also the order in which "show record" prints.
const Field kFields[] = {
    FIELD("hostSig", 32, r.hostSig),
    FIELD("imageMode", 16, r.imageMode),
    FIELD("depth", 16, r.depth),
    FIELD("planes", 16, r.planes),
    FIELD("rows", 16, r.imageSize.v),
    FIELD("columns", 16, r.imageSize.h),
    FIELD("imageHRes", 32, r.imageHRes),
    FIELD("imageVRes", 32, r.imageVRes),
    FIELD("transparentIndex", 32, r.transparentIndex),
    FIELD("transparencyPlane", 32, r.transparencyPlane),
    FIELD("transparencyMatting", 32, r.transparencyMatting),
    FIELD("maxData", 32, r.maxData),
    FIELD("minDataBytes", 32, r.minDataBytes),
    FIELD("maxDataBytes", 32, r.maxDataBytes),
    FIELD("top", 16, r.theRect.top),
    FIELD("left", 16, r.theRect.left),
    FIELD("bottom", 16, r.theRect.bottom),
    FIELD("right", 16, r.theRect.right),
    FIELD("loPlane", 16, r.loPlane),
    FIELD("hiPlane", 16, r.hiPlane),
    FIELD("colBytes", 16, r.colBytes),
    FIELD("rowBytes", 32, r.rowBytes),
    FIELD("planeBytes", 32, r.planeBytes),
};

#undef FIELD

// Returns a pointer into the static table, so it stays valid, or null for an unknown name.
const Field* FindField(const std::string& name) {
    for (const Field& field : kFields)
        if (name == field.name) return &field;
    return nullptr;
}

// Fields are read as signed, except hostSig: set to 0x80000000 it reads back as 2147483648, where
// another 32-bit field would give -2147483648.
int64_t GetField(FormatRecord& record, const Field& field) {
    void* at = field.address(record);
    if (field.bits == 16) return *(int16_t*)at;
    if (strcmp(field.name, "hostSig") == 0) return *(uint32_t*)at;
    return *(int32_t*)at;
}

// Keeps only the low bits that fit the field, so 65535 put into a 16-bit field reads back as -1,
// and expect must then name -1.
void SetField(FormatRecord& record, const Field& field, int64_t value) {
    void* at = field.address(record);
    if (field.bits == 16) *(int16_t*)at = (int16_t)value;
    else *(uint32_t*)at = (uint32_t)value;
}

bool ParseNumber(const std::string& text, int64_t* value) {
    if (text.empty()) return false;
    char* end = nullptr;
    // Base 0 accepts decimal, 0x hexadecimal and leading-zero octal: "0x10" is 16 and "010" is 8.
    long long parsed = strtoll(text.c_str(), &end, 0);
    // The whole word must be used up, so "12a" fails. A word without digits fails here too, since
    // strtoll then leaves end at its first character.
    if (*end != '\0') return false;
    *value = parsed;
    return true;
}

// What a foreign value in the data slot points at.
const char kForeign[16] = "XXXX not state";

class ScriptRunner {
public:
    // Both references are kept, not copied, so the host and the stream must outlive the runner.
    ScriptRunner(Host& host, std::ostream& out) : host_(host), out_(out) {}

    // False with `why` (and the exit code) when the line fails.
    bool Run(const std::string& line, std::string* why, int* code);

private:
    bool Expect(std::istringstream& words, std::string* why);
    bool Show(const std::string& what, std::string* why);
    bool Unset(const std::string& what);
    // Appends at the back, so the front is the oldest line not yet checked. Both expect and show
    // call this before they look at pendingLog_.
    void FetchLog() {
        for (std::string& line : host_.NewLogLines()) pendingLog_.push_back(line);
    }

    Host& host_;
    std::ostream& out_;
    // Starts at 0, so "expect result 0" holds before anything has been called.
    int16_t lastResult_ = 0;
    std::deque<std::string> pendingLog_;
};

// Takes what is left of the line as one argument, so paths and messages may contain spaces. Only
// leading spaces are dropped; the result is empty when nothing follows.
std::string Rest(std::istringstream& words) {
    std::string rest;
    std::getline(words, rest);
    size_t start = rest.find_first_not_of(' ');
    return start == std::string::npos ? std::string() : rest.substr(start);
}

bool ScriptRunner::Run(const std::string& line, std::string* why, int* code) {
    std::istringstream words(line);
    std::string command;
    words >> command;
    *code = exitUsage;
    // The extraction skipped leading blanks, so an indented '#' line counts as a comment and a
    // line of blanks succeeds as well.
    if (command.empty() || command[0] == '#') return true;
    std::string a, b, c;
    if (command == "file" || command == "output") {
        std::string path = Rest(words);
        *code = exitHostFailure;
        return command == "file" ? host_.OpenInput(path, why) : host_.OpenOutput(path, why);
    }
    if (command == "close") {
        host_.CloseFile();
        return true;
    }
    if (command == "tempdir") {
        std::string directory = Rest(words);
        *code = exitHostFailure;
        if (!host_.UseTempDir(directory)) {
            *why = "cannot use temporary directory " + directory;
            return false;
        }
        // Lines already fetched but not checked are forgotten, so that they cannot meet an
        // expectation written for the new directory.
        pendingLog_.clear();
        return true;
    }
    // The extractions are part of the condition: with too few words no branch matches and the line
    // ends at "cannot read". The other commands with arguments in their condition work the same
    // way.
    if (command == "env" && (words >> a >> b)) {
#ifdef _WIN32
        // On Windows an empty value removes the variable, which is why "-" becomes an empty string
        // here.
        bool ok = _putenv_s(a.c_str(), b == "-" ? "" : b.c_str()) == 0;
#else
        bool ok = (b == "-" ? unsetenv(a.c_str()) : setenv(a.c_str(), b.c_str(), 1)) == 0;
#endif
        if (!ok) *why = "cannot set " + a;
        return ok;
    }
    if (command == "set" && (words >> a >> b)) {
        // The slot lives in the host and not in the record, so it is handled before the field
        // table is searched.
        if (a == "slot") {
            if (b == "null") host_.slot = 0;
            else if (b == "foreign") host_.slot = (intptr_t)kForeign;
            else return (*why = "set slot takes null or foreign", false);
            return true;
        }
        const Field* field = FindField(a);
        int64_t value = 0;
        if (field == nullptr || !ParseNumber(b, &value)) return (*why = "cannot set " + a + " to " + b, false);
        SetField(host_.record, *field, value);
        return true;
    }
    if (command == "unset" && (words >> a)) {
        if (!Unset(a)) return (*why = "unknown procedure " + a, false);
        return true;
    }
    if (command == "fail" && (words >> a)) {
        int64_t n = 0, value = 0;
        // A missing or unreadable number makes this condition false, and the line then falls to
        // the usage message in the last branch.
        if (a == "advance" && (words >> b >> c) && ParseNumber(b, &n) && ParseNumber(c, &value)) {
            host_.faults.advanceFailCall = (int)n;
            host_.faults.advanceFailCode = (int16_t)value;
        } else if (a == "newhandle") {
            host_.faults.newHandleFails = true;
        } else if (a == "lock") {
            host_.faults.lockFails = true;
        } else {
            return (*why = "fail takes: advance N CODE, newhandle, lock", false);
        }
        return true;
    }
    if (command == "revert" && (words >> a)) {
        // Runs before the size is parsed, so even a line with a bad size drops the present handle.
        host_.DropRevert();
        if (a == "none") return true;
        int64_t size = 0;
        if (!ParseNumber(a, &size)) return (*why = "revert takes a size or none", false);
        host_.record.revertInfo = host_.NewHandle((int32_t)size);
        *code = exitHostFailure;
        if (host_.record.revertInfo == nullptr) return (*why = "cannot make a handle of " + a + " bytes", false);
        return true;
    }
    if (command == "document") {
        int64_t mode = 0, width = 0, height = 0, planes = 0;
        // The conditions run left to right, so the mode is already parsed when a is read again for
        // the planes. The depth is fixed at 8.
        if (!(words >> a >> b >> c) || !ParseNumber(a, &mode) || !ParseNumber(b, &width) || !ParseNumber(c, &height) ||
            !(words >> a) || !ParseNumber(a, &planes) ||
            !host_.document.Reset((int16_t)mode, 8, (int16_t)planes, (int32_t)width, (int32_t)height))
            return (*why = "document takes MODE WIDTH HEIGHT PLANES", false);
        return true;
    }
    if (command == "describe") {
        host_.DescribeDocument();
        return true;
    }
    if (command == "call" && (words >> a)) {
        int64_t selector = SelectorNumber(a);
        // A word that is no known name may still be a number, including one outside the table such
        // as 18 or -1, so a script can try selectors the module may not know.
        if (selector < 0 && !ParseNumber(a, &selector)) return (*why = "unknown selector " + a, false);
        std::string variant;
        words >> variant;
        FormatRecord* record = variant == "null-record" ? nullptr : &host_.record;
        intptr_t* slot = variant == "null-slot" ? nullptr : &host_.slot;
        // A non-zero result does not fail the line; it is kept for "expect result".
        lastResult_ = host_.CallWith((int16_t)selector, record, slot);
        out_ << SelectorName((int)selector) << " -> " << lastResult_ << "\n";
        return true;
    }
    // As with call, a failed open or save is printed and the script goes on, so expected failures
    // can be tested.
    if ((command == "open" || command == "save") && !(a = Rest(words)).empty()) {
        std::string error;
        lastResult_ = command == "open" ? host_.RunOpen(a, &error) : host_.RunSave(a, &error);
        out_ << command << " -> " << lastResult_ << (error.empty() ? "" : " (" + error + ")") << "\n";
        return true;
    }
    if (command == "expect") {
        *code = exitRefused;
        return Expect(words, why);
    }
    if (command == "show" && (words >> a)) return Show(a, why);
    *why = "cannot read: " + line;
    return false;
}

bool ScriptRunner::Unset(const std::string& what) {
    FormatRecord& r = host_.record;
    // "handleProcs" clears the record's pointer as a whole, while the three names after it clear
    // single entries in the host's own table.
    if (what == "advanceState") r.advanceState = nullptr;
    else if (what == "progressProc") r.progressProc = nullptr;
    else if (what == "hostNewHdl") r.hostNewHdl = nullptr;
    else if (what == "hostDisposeHdl") r.hostDisposeHdl = nullptr;
    else if (what == "handleProcs") r.handleProcs = nullptr;
    else if (what == "getSizeProc") host_.handleProcs.getSizeProc = nullptr;
    else if (what == "lockProc") host_.handleProcs.lockProc = nullptr;
    else if (what == "unlockProc") host_.handleProcs.unlockProc = nullptr;
    else if (what == "errorString") r.errorString = nullptr;
    else return false;
    return true;
}

bool ScriptRunner::Expect(std::istringstream& words, std::string* why) {
    std::string what, value;
    words >> what;
    if (what == "log" || what == "nolog") {
        FetchLog();
        // Leaves pending lines in place, whereas "expect log" takes one off the front even when it
        // does not match.
        if (what == "nolog") {
            if (pendingLog_.empty()) return true;
            return (*why = "unexpected log line: " + pendingLog_.front(), false);
        }
        std::string wanted = Rest(words);
        if (pendingLog_.empty()) return (*why = "no log line, expected: " + wanted, false);
        std::string got = pendingLog_.front();
        pendingLog_.pop_front();
        if (got != wanted) return (*why = "log line \"" + got + "\", expected \"" + wanted + "\"", false);
        return true;
    }
    if (what == "error") {
        std::string wanted = Rest(words);
        if (host_.ErrorMessage() != wanted)
            return (*why = "errorString \"" + host_.ErrorMessage() + "\", expected \"" + wanted + "\"", false);
        return true;
    }
    words >> value;
    if (what == "slot") {
        // The zero test must come first, as memcmp reads four bytes through the slot. The foreign
        // value points at readable text starting "XXXX", so it compares safely and is not taken
        // for state.
        bool live = host_.slot != 0 && memcmp((const void*)host_.slot, "STPL", 4) == 0;
        bool ok = (value == "null" && host_.slot == 0) || (value == "state" && live) ||
                  (value == "foreign" && host_.slot == (intptr_t)kForeign);
        if (!ok) *why = "the data slot is not " + value;
        return ok;
    }
    int64_t wanted = 0;
    // The number is parsed before the name is looked up, so an unknown field without a number is
    // reported as lacking the number.
    if (!ParseNumber(value, &wanted)) return (*why = "expect " + what + " needs a number", false);
    int64_t got = 0;
    if (what == "result") {
        got = lastResult_;
    } else if (what == "handles") {
        got = host_.LiveHandles();
    } else {
        const Field* field = FindField(what);
        if (field == nullptr) return (*why = "unknown field " + what, false);
        got = GetField(host_.record, *field);
    }
    if (got != wanted) return (*why = what + " is " + std::to_string(got) + ", expected " + value, false);
    return true;
}

bool ScriptRunner::Show(const std::string& what, std::string* why) {
    if (what == "record") {
        for (const Field& field : kFields) out_ << field.name << " " << GetField(host_.record, field) << "\n";
        out_ << "revertInfo " << (host_.record.revertInfo ? "set" : "null") << "\n";
        out_ << "errorString \"" << host_.ErrorMessage() << "\"\n";
    } else if (what == "slot") {
        bool live = host_.slot != 0 && memcmp((const void*)host_.slot, "STPL", 4) == 0;
        out_ << "slot " << (host_.slot == 0 ? "null" : live ? "state" : "other") << "\n";
    } else if (what == "log") {
        FetchLog();
        for (const std::string& line : pendingLog_) out_ << "log: " << line << "\n";
        // Shown lines count as consumed, so a later "expect log" sees only newer ones.
        pendingLog_.clear();
    } else if (what == "document") {
        const Document& d = host_.document;
        out_ << "document mode " << d.mode << " depth " << d.depth << " " << d.width << " x " << d.height << ", "
             << d.planes << " planes\n";
    } else if (what == "progress") {
        for (const ProgressCall& call : host_.progress) out_ << "progress " << call.done << "/" << call.total << "\n";
    } else {
        *why = "show takes record, slot, log, document or progress";
        return false;
    }
    return true;
}

// The line with every ${NAME} replaced by the variable's value.
std::string Expand(const std::string& line) {
    std::string out;
    size_t at = 0;
    while (at < line.size()) {
        size_t start = line.find("${", at);
        size_t end = start == std::string::npos ? std::string::npos : line.find('}', start);
        // An unclosed "${" ends the search and the rest of the line is copied as it stands.
        if (end == std::string::npos) break;
        out += line.substr(at, start - at);
        // In "file ${D}/a.sti" start is 5 and end is 8, so the name is the one character at 7. An
        // unset variable adds nothing. Inserted values are not searched again, since at moves on
        // in the original line.
        const char* value = getenv(line.substr(start + 2, end - start - 2).c_str());
        if (value != nullptr) out += value;
        at = end + 1;
    }
    return out + line.substr(at);
}

}  // namespace

int RunScript(Host& host, std::istream& in, std::ostream& out, std::ostream& errors) {
    ScriptRunner runner(host, out);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        // Scripts with CRLF line ends would otherwise keep the '\r' in the last argument.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::string why;
        int code = exitOk;
        // Expansion happens just before each line runs, so a variable set by an env line is seen
        // by the lines after it.
        if (!runner.Run(Expand(line), &why, &code)) {
            errors << "line " << number << ": " << why << "\n";
            return code;
        }
    }
    return exitOk;
}

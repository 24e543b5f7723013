// Watching the module's diagnostic log in its temporary directory.
#include "host.h"

#include <stdlib.h>

#ifdef _WIN32
#include <windows.h>
#endif

// Points the module at a temporary directory and reports the lines its log gains there. WatchLog
// sets logPath_ and puts logOffset_ at the file's present end, so older lines are not reported;
// NewLogLines rereads the file, splits what follows the offset and moves the offset on.
bool Host::UseTempDir(const std::string& directory) {
#ifdef _WIN32
    std::string withSeparator = directory;
    if (!SetEnvironmentVariableA("TMP", withSeparator.c_str()) || !SetEnvironmentVariableA("TEMP", withSeparator.c_str()))
        return false;
#else
    if (setenv("TMPDIR", directory.c_str(), 1) != 0) return false;
#endif
    WatchLog();
    return true;
}

static std::string CurrentTempPath() {
#ifdef _WIN32
    char buffer[MAX_PATH + 1];
    DWORD length = GetTempPathA(sizeof(buffer), buffer);
    // A length above the buffer's is the size GetTempPathA would have needed, not a path.
    if (length == 0 || length > MAX_PATH) return std::string();
    return std::string(buffer, length);
#else
    const char* directory = getenv("TMPDIR");
    std::string path = (directory == nullptr || directory[0] == '\0') ? "/tmp/" : directory;
    if (path.back() != '/') path += '/';
    return path;
#endif
}

void Host::WatchLog() {
    logPath_ = CurrentTempPath() + "sti_plugin.log";
    // A log that does not exist yet reads as empty, so the offset is 0 and its first line will be
    // reported.
    logOffset_ = LogBytes().size();
}

std::string Host::LogBytes() const {
    std::vector<uint8_t> bytes;
    std::string ignored;
    if (logPath_.empty() || !ReadFileBytes(logPath_, &bytes, &ignored)) return std::string();
    return std::string(bytes.begin(), bytes.end());
}

// The complete lines from `offset` on (and a last one without its CR LF);
// *end is where they stop.
static std::vector<std::string> LinesFrom(const std::string& bytes, uint64_t offset, uint64_t* end) {
    // A file shorter than what was seen has been emptied and started again.
    size_t start = bytes.size() < offset ? 0 : (size_t)offset;
    std::vector<std::string> lines;
    while (start < bytes.size()) {
        size_t stop = bytes.find("\r\n", start);
        if (stop == std::string::npos) {
            lines.push_back(bytes.substr(start));  // a line without its CR LF
            start = bytes.size();
            break;
        }
        lines.push_back(bytes.substr(start, stop - start));
        start = stop + 2;
    }
    *end = start;
    return lines;
}

std::vector<std::string> Host::NewLogLines() { return LinesFrom(LogBytes(), logOffset_, &logOffset_); }

std::vector<std::string> Host::PeekLogLines() const {
    uint64_t end = 0;
    return LinesFrom(LogBytes(), logOffset_, &end);
}

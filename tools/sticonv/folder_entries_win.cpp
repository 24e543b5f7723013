// A folder's entries on Windows, through the wide-character calls so that
// any name is listed. A folder that is a reparse point standing for another
// name (a symbolic link, a junction, a mount point) is passed over; so is
// one whose reparse tag the system does not give (Wine shows a POSIX link
// to a folder so). Other reparse points, such as a cloud drive's
// placeholders, are the folders they look like.
#include <windows.h>

#include <algorithm>

#include "file_io.h"
#include "folder_entries.h"
#include "windows_text.h"

namespace sticonv {

namespace {

// Closes the search on scope exit.
struct SearchHandle {
    HANDLE handle;
    ~SearchHandle() {
        if (handle != INVALID_HANDLE_VALUE) FindClose(handle);
    }
};

EntryKind entry_kind(const WIN32_FIND_DATAW& found) {
    const DWORD attributes = found.dwFileAttributes;
    const bool reparse = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    // dwReserved0 holds the reparse tag when the entry is a reparse point.
    const bool link = reparse && (found.dwReserved0 == 0 || IsReparseTagNameSurrogate(found.dwReserved0));
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return link ? EntryKind::kOther : EntryKind::kFolder;
    if (attributes & FILE_ATTRIBUTE_DEVICE) return EntryKind::kOther;
    return EntryKind::kFile;
}

}  // namespace

bool list_entries(const std::string& dir, std::vector<FolderEntry>* entries, Failure* failure) {
    entries->clear();
    WIN32_FIND_DATAW found{};
    SearchHandle search{FindFirstFileExW(wide_text(join_path(dir, "*")).c_str(), FindExInfoBasic, &found,
                                         FindExSearchNameMatch, nullptr, 0)};
    // Only a drive's empty root has not even "." to show.
    if (search.handle == INVALID_HANDLE_VALUE && GetLastError() == ERROR_FILE_NOT_FOUND) return true;
    if (search.handle == INVALID_HANDLE_VALUE)
        return fail(failure, kExitIo, dir + ": cannot list the folder: " + system_reason(GetLastError()));
    do {
        const std::wstring name = found.cFileName;
        if (name == L"." || name == L"..") continue;
        entries->push_back({utf8_text(name), entry_kind(found)});
    } while (FindNextFileW(search.handle, &found));
    const DWORD why = GetLastError();
    if (why != ERROR_NO_MORE_FILES)
        return fail(failure, kExitIo, dir + ": cannot list the folder: " + system_reason(why));
    std::sort(entries->begin(), entries->end(),
              [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
    return true;
}

}  // namespace sticonv

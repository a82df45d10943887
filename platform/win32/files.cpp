// Files and folders through the Win32 file calls.
#include <windows.h>

#include <algorithm>

#include "platform/win32/backends.h"

namespace platform::win32_backend {

namespace {

// The longest path the wide-character calls take; ANSI names stay far below it.
constexpr DWORD kLongestPath = 32768;

// Any function of this module: it names the module (Velmar.dll, or the program it is
// linked into) to GetModuleHandleEx.
void ModuleAnchor() {}

// Sets the thread's last error and returns false, so `ok || Fail(error)` can report an error saved
// before cleanup calls could overwrite it.
bool Fail(DWORD error) {
    ::SetLastError(error);
    return false;
}

}  // namespace

uint32_t Win32Files::SystemDirectory(char* buffer, uint32_t size) {
    return ::GetSystemDirectoryA(buffer, size);
}

std::string Win32Files::ModuleDirectory() {
    HMODULE module = nullptr;
    // FROM_ADDRESS finds the module that contains ModuleAnchor, and UNCHANGED_REFCOUNT leaves its
    // load count alone, so no release is owed.
    if (!::GetModuleHandleExA(
            GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
            reinterpret_cast<LPCSTR>(&ModuleAnchor), &module)) {
        return {};
    }
    // A full buffer means the name was cut: try again with a larger one.
    std::string path(MAX_PATH, '\0');
    while (true) {
        const DWORD length =
            ::GetModuleFileNameA(module, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) {
            return {};
        }
        // A length below the buffer size is a complete name, while a length equal to it means the
        // name was cut. A 300-character name returns 260 in the MAX_PATH buffer, so the buffer
        // grows to 520.
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        // Doubling from 260 runs 520, 1040 and so on up to 33280. If the name is still cut at that
        // size, the method gives up with an empty result.
        if (path.size() >= kLongestPath) {
            return {};
        }
        path.resize(path.size() * 2);
    }
    const size_t separator = path.find_last_of("\\/");
    // A name without any separator yields an empty folder.
    return separator == std::string::npos ? std::string() : path.substr(0, separator);
}

bool Win32Files::Copy(const char* from, const char* to, bool failIfExists) {
    return ::CopyFileA(from, to, failIfExists ? TRUE : FALSE) != FALSE;
}

bool Win32Files::ReadWhole(const char* path, std::string* contents) {
    HANDLE file = ::CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    // Emptied only after the open succeeds, so a file that cannot be opened leaves contents as
    // they were.
    contents->clear();
    char buffer[65536];
    DWORD error = ERROR_SUCCESS;
    while (true) {
        DWORD n = 0;
        if (!::ReadFile(file, buffer, sizeof buffer, &n, nullptr)) {
            error = ::GetLastError();
            break;
        }
        // A successful read of zero bytes marks the end of the file.
        if (n == 0) {
            break;
        }
        contents->append(buffer, n);
    }
    ::CloseHandle(file);
    // The saved error is set again because CloseHandle may have changed the thread's last error.
    return error == ERROR_SUCCESS || Fail(error);
}

// A half-written file is removed again, so a failed write leaves nothing behind.
bool Win32Files::WriteNew(const char* path, const std::string& contents) {
    HANDLE file =
        ::CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    DWORD error = ERROR_SUCCESS;
    size_t done = 0;
    while (done < contents.size()) {
        // At most 1 MiB per call, which also keeps the count within a DWORD for very large
        // strings.
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(contents.size() - done, 1 << 20));
        DWORD written = 0;
        if (!::WriteFile(file, contents.data() + done, chunk, &written, nullptr)) {
            error = ::GetLastError();
            break;
        }
        done += written;
    }
    // A failed close counts only when no write error was saved, so the first error is the one
    // reported.
    if (!::CloseHandle(file) && error == ERROR_SUCCESS) {
        error = ::GetLastError();
    }
    if (error != ERROR_SUCCESS) {
        ::DeleteFileA(path);
        return Fail(error);
    }
    return true;
}

// A folder named without a pattern lists all of it.
bool Win32Files::ListDirectory(const char* path, std::vector<std::string>* names) {
    std::string pattern = path != nullptr ? path : "";
    const size_t separator = pattern.find_last_of("\\/");
    const std::string last =
        separator == std::string::npos ? pattern : pattern.substr(separator + 1);
    // Without a wildcard in the last part, the path names a folder. "C:\Drivers" and "C:\Drivers\"
    // both become "C:\Drivers\*", and an empty path becomes "*".
    if (last.find_first_of("*?") == std::string::npos) {
        if (!pattern.empty() && pattern.back() != '\\' && pattern.back() != '/') {
            pattern += '\\';
        }
        pattern += '*';
    }
    WIN32_FIND_DATAA found{};
    HANDLE search = ::FindFirstFileA(pattern.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
        return false;
    }
    // Cleared only once the search has opened, so a failed search leaves names untouched.
    names->clear();
    do {
        names->push_back(found.cFileName);
    } while (::FindNextFileA(search, &found));
    const DWORD error = ::GetLastError();
    ::FindClose(search);
    // ERROR_NO_MORE_FILES is the normal end; any other error from FindNextFileA is set again after
    // FindClose.
    return error == ERROR_NO_MORE_FILES || Fail(error);
}

bool Win32Files::Remove(const char* path) {
    return ::DeleteFileA(path) != FALSE;
}

bool Win32Files::RemoveFolder(const char* path) {
    return ::RemoveDirectoryA(path) != FALSE;
}

}  // namespace platform::win32_backend

/*
 * Provides in-memory file services over the files map keyed by full path. Folders are never
 * stored; they exist only as path prefixes of files. Every refusal goes through Refuse, which sets
 * the last error and returns false. Copies and folder removals are recorded for tests to check,
 * and readErrors marks paths that exist but cannot be read.
 */
#include "tests/support/fake_files.h"

#include <cstring>

namespace testing_support {

namespace {

constexpr uint32_t kErrorDirNotEmpty = 145;

bool Refuse(uint32_t error) {
    platform::SetLastError(error);
    return false;
}

}  // namespace

uint32_t FakeFiles::SystemDirectory(char* buffer, uint32_t size) {
    if (systemDirectoryFails) {
        platform::SetLastError(win::kErrorGenFailure);
        return 0;
    }
    const uint32_t length = static_cast<uint32_t>(systemDirectory.size());
    // Example: "C:\Windows\system32" has length 19. A size of 19 returns 20, the size needed,
    // while a size of 20 copies 20 bytes including the NUL and returns 19.
    if (buffer == nullptr || size <= length) {
        return length + 1;  // the size needed, with the NUL
    }
    std::memcpy(buffer, systemDirectory.c_str(), length + 1);
    return length;
}

bool FakeFiles::Copy(const char* from, const char* to, bool failIfExists) {
    // The copy is recorded before any check, so refused copies also appear in copies.
    copies.push_back({from, to, failIfExists});
    auto source = files.find(from);
    if (source == files.end()) {
        return Refuse(win::kErrorFileNotFound);
    }
    if (failIfExists && Exists(to)) {
        return Refuse(win::kErrorAlreadyExists);
    }
    // With failIfExists false, an existing destination is silently overwritten.
    files[to] = source->second;
    return true;
}

bool FakeFiles::ReadWhole(const char* path, std::string* contents) {
    // A read error takes precedence over any contents, and the path need not be in files at all.
    if (const auto refused = readErrors.find(path); refused != readErrors.end()) {
        return Refuse(refused->second);
    }
    auto found = files.find(path);
    if (found == files.end()) {
        return Refuse(win::kErrorFileNotFound);
    }
    *contents = found->second;
    return true;
}

bool FakeFiles::WriteNew(const char* path, const std::string& contents) {
    // A path listed in readErrors counts as existing, so WriteNew refuses it.
    if (Exists(path) || readErrors.count(path) != 0) {
        return Refuse(win::kErrorAlreadyExists);
    }
    files[path] = contents;
    return true;
}

bool FakeFiles::ListDirectory(const char* path, std::vector<std::string>* names) {
    const std::string folder = std::string(path) + "\\";
    names->clear();
    for (const auto& [file, contents] : files) {
        // Only direct children are listed. For folder "C:\A", "C:\A\x.txt" yields "x.txt" while
        // "C:\A\sub\y.txt" is skipped. The call succeeds with an empty list when nothing matches.
        if (file.compare(0, folder.size(), folder) == 0 &&
            file.find('\\', folder.size()) == std::string::npos) {
            names->push_back(file.substr(folder.size()));
        }
    }
    return true;
}

bool FakeFiles::Remove(const char* path) {
    return files.erase(path) != 0 ? true : Refuse(win::kErrorFileNotFound);
}

// A folder exists while a file names it; one that still holds a file is refused.
bool FakeFiles::RemoveFolder(const char* path) {
    const std::string folder = std::string(path) + "\\";
    for (const auto& [file, contents] : files) {
        // Any file under the prefix, however deeply nested, blocks removal. A successful removal
        // is only recorded and leaves files untouched.
        if (file.compare(0, folder.size(), folder) == 0) {
            return Refuse(kErrorDirNotEmpty);
        }
    }
    removedFolders.push_back(path);
    return true;
}

}  // namespace testing_support

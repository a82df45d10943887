// A stand-in for the file services: an in-memory set of files by full path, the system
// directory and the library's own directory, and a record of every copy.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/services.h"

namespace testing_support {

struct FileCopy {
    std::string from;
    std::string to;
    bool failIfExists;
    bool operator==(const FileCopy&) const = default;
};

class FakeFiles : public platform::Files {
  public:
    std::string systemDirectory = "C:\\Windows\\system32";
    std::string moduleDirectory = "C:\\Program Files\\Velmar";
    bool systemDirectoryFails = false;
    // Contents by full path.
    std::map<std::string, std::string> files;
    // Paths that are there but cannot be read, with the error a read gets.
    std::map<std::string, uint32_t> readErrors;
    std::vector<FileCopy> copies;
    std::vector<std::string> removedFolders;

    bool Exists(const std::string& path) const { return files.count(path) != 0; }

    uint32_t SystemDirectory(char* buffer, uint32_t size) override;
    std::string ModuleDirectory() override { return moduleDirectory; }
    bool Copy(const char* from, const char* to, bool failIfExists) override;
    bool ReadWhole(const char* path, std::string* contents) override;
    bool WriteNew(const char* path, const std::string& contents) override;
    // Names of the files directly inside the folder.
    bool ListDirectory(const char* path, std::vector<std::string>* names) override;
    bool Remove(const char* path) override;
    bool RemoveFolder(const char* path) override;
};

}  // namespace testing_support

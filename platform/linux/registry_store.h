// The registry of a Linux machine: HKEY_LOCAL_MACHINE kept in one file in the registry export
// format ("Windows Registry Editor Version 5.00", [HKEY_LOCAL_MACHINE\...] sections,
// "name"=dword:..., "name"="text", "name"=hex:..). The file is small: it is read afresh for
// every access, so other processes' writes are seen at once, and replaced atomically on every
// write under a lock file, so several processes share it safely.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace platform::linux_backend {

struct RegValue {
    std::string name;  // "" is the default value (@)
    uint32_t type = 0;
    std::vector<uint8_t> data;
};

struct RegKeyNode {
    std::string path;  // as first created; "" is HKEY_LOCAL_MACHINE itself
    std::vector<RegValue> values;

    RegValue* FindValue(const std::string& name);
    const RegValue* FindValue(const std::string& name) const;
    void SetValue(RegValue value);
    bool DeleteValue(const std::string& name);

    // A REG_DWORD value; false when missing or of another type.
    bool ReadDword(const std::string& name, uint32_t* value) const;
    // A REG_SZ or REG_EXPAND_SZ value up to its terminating zero; "" when missing.
    std::string ReadText(const std::string& name) const;
};

// The whole hive in memory. Key and value names compare without regard to case.
class RegistryImage {
  public:
    RegistryImage();

    RegKeyNode* Find(const std::string& path);
    const RegKeyNode* Find(const std::string& path) const;
    // Creates the key and any missing parent.
    RegKeyNode& Create(const std::string& path);
    // The names (last component) of the key's direct subkeys.
    std::vector<std::string> Subkeys(const std::string& path) const;
    bool HasSubkeys(const std::string& path) const;
    // Removes one key (subkeys stay) or a key with everything below it.
    void Erase(const std::string& path);
    void EraseTree(const std::string& path);

    const std::map<std::string, RegKeyNode>& Keys() const { return keys_; }

  private:
    std::map<std::string, RegKeyNode> keys_;  // by folded path
};

// Whether the store file can hold a key or value name: no line break.
bool StorableName(const std::string& name);
// "\SOFTWARE\ZEP\" -> "SOFTWARE\ZEP"; false for an empty component ("A\\B") and a name
// the store cannot hold.
bool NormaliseKeyPath(const char* path, std::string* normalised);

// The file format. Parse fails with the line number and what is wrong in *error.
bool ParseRegistryText(const std::string& text, RegistryImage* image, std::string* error);
std::string FormatRegistryText(const RegistryImage& image);

// The store file. Every call returns a Win32 error code: a missing file is an empty hive, a
// file that cannot be read gives ERROR_ACCESS_DENIED, a malformed one ERROR_BADDB (and a
// message on stderr once) and is never written over.
class RegistryStore {
  public:
    explicit RegistryStore(std::string path);

    const std::string& Path() const { return path_; }

    uint32_t Read(std::shared_ptr<const RegistryImage>* image);
    // Read-modify-write: `edit` changes a copy of the hive and returns a Win32 error; on
    // success the copy replaces the file.
    uint32_t Update(const std::function<uint32_t(RegistryImage&)>& edit);

  private:
    uint32_t ReadFile(std::shared_ptr<const RegistryImage>* image);
    uint32_t WriteFile(const RegistryImage& image);

    std::string path_;
    std::mutex mutex_;
    std::string warnedAbout_;  // the last malformation reported, so it is reported once
};

constexpr uint32_t kErrorBadDb = 1009;  // ERROR_BADDB: the registry file is corrupt
constexpr uint32_t kErrorKeyDeleted = 1018;

}  // namespace platform::linux_backend

// An in-memory HKEY_LOCAL_MACHINE: keys by path (case-insensitive, as the registry), values
// with their type and raw data. Records which keys were opened and which values were queried,
// can fail chosen key opens, and counts the handles still open.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/services.h"

namespace testing_support {

class FakeRegistry : public platform::Registry {
  public:
    struct Value {
        uint32_t type = win::kRegNone;
        std::vector<uint8_t> data;
    };

    // Creates the key (and nothing else) if it is not there.
    void AddKey(const std::string& path);
    void SetDword(const std::string& path, const std::string& name, uint32_t value);
    // REG_SZ with its terminating NUL, as the registry stores it.
    void SetString(const std::string& path, const std::string& name, const std::string& text);
    void SetRaw(const std::string& path, const std::string& name, uint32_t type,
                const std::vector<uint8_t>& data);
    bool HasKey(const std::string& path) const;
    // Null when the value is absent.
    const Value* Find(const std::string& path, const std::string& name) const;

    // OpenKey of this path (any case) fails with the given error.
    std::map<std::string, uint32_t> openErrors;
    // Paths passed to OpenKey / CreateKey, and the access of each OpenKey.
    std::vector<std::string> opened;
    std::vector<uint32_t> openAccess;
    // Value names passed to QueryValue, in order.
    std::vector<std::string> queried;
    int OpenHandles() const { return static_cast<int>(handles_.size()); }

    uint32_t OpenKey(const char* subKey, uint32_t access, platform::RegKey* key) override;
    uint32_t CreateKey(const char* subKey, platform::RegKey* key) override;
    uint32_t QueryValue(platform::RegKey key, const char* name, uint32_t* type, uint8_t* data,
                        uint32_t* size) override;
    uint32_t SetValue(platform::RegKey key, const char* name, uint32_t type, const uint8_t* data,
                      uint32_t size) override;
    uint32_t DeleteValue(platform::RegKey key, const char* name) override;
    uint32_t DeleteKey(const char* subKey) override;
    uint32_t CloseKey(platform::RegKey key) override;

  private:
    using ValueMap = std::map<std::string, Value>;  // by upper-case name
    static std::string Fold(const std::string& text);
    ValueMap* KeyOf(platform::RegKey key);
    platform::RegKey NewHandle(const std::string& folded);

    std::map<std::string, ValueMap> keys_;  // by upper-case path
    std::map<platform::RegKey, std::string> handles_;
    platform::RegKey nextHandle_ = 0x100;
};

}  // namespace testing_support

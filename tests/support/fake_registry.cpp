/*
 * An in-memory registry keyed by upper-cased path, each key holding a map of upper-cased value
 * names to a type and raw bytes. The setup methods (AddKey, SetDword, SetString, SetRaw) fill that
 * map directly. The overrides used by the code under test hand out numeric handles that remember
 * the folded path, so every handle call looks its key up again when it runs. Along the way they
 * record the paths opened, the access requested and the value names queried.
 */
#include "tests/support/fake_registry.h"

#include <cctype>
#include <cstring>

namespace testing_support {

// Upper-cases byte by byte; the unsigned char cast keeps toupper away from negative values.
// "Software\\Foo" and "SOFTWARE\\foo" both become "SOFTWARE\\FOO".
std::string FakeRegistry::Fold(const std::string& text) {
    std::string folded = text;
    for (char& c : folded) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return folded;
}

void FakeRegistry::AddKey(const std::string& path) {
    // operator[] inserts an empty value map only when the key is missing, so calling this on an
    // existing key leaves its values alone.
    keys_[Fold(path)];
}

void FakeRegistry::SetDword(const std::string& path, const std::string& name, uint32_t value) {
    // Little-endian, as REG_DWORD is stored: 0x12345678 becomes the bytes 78 56 34 12.
    SetRaw(path, name, win::kRegDword,
           {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
            static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)});
}

void FakeRegistry::SetString(const std::string& path, const std::string& name,
                             const std::string& text) {
    std::vector<uint8_t> data(text.begin(), text.end());
    data.push_back(0);
    SetRaw(path, name, win::kRegSz, data);
}

void FakeRegistry::SetRaw(const std::string& path, const std::string& name, uint32_t type,
                          const std::vector<uint8_t>& data) {
    // Creates the key if needed and replaces any value of the same name in any case.
    keys_[Fold(path)][Fold(name)] = Value{type, data};
}

bool FakeRegistry::HasKey(const std::string& path) const {
    return keys_.count(Fold(path)) != 0;
}

const FakeRegistry::Value* FakeRegistry::Find(const std::string& path,
                                              const std::string& name) const {
    auto key = keys_.find(Fold(path));
    if (key == keys_.end()) {
        return nullptr;
    }
    auto value = key->second.find(Fold(name));
    // Points into the std::map, so the pointer stays valid until that value or its key is erased.
    return value == key->second.end() ? nullptr : &value->second;
}

FakeRegistry::ValueMap* FakeRegistry::KeyOf(platform::RegKey key) {
    auto handle = handles_.find(key);
    if (handle == handles_.end()) {
        return nullptr;
    }
    // A handle can outlive its key, because DeleteKey does not touch handles_. Such a handle
    // resolves to null here, which every caller turns into kErrorInvalidHandle.
    auto found = keys_.find(handle->second);
    return found == keys_.end() ? nullptr : &found->second;
}

platform::RegKey FakeRegistry::NewHandle(const std::string& folded) {
    // Handles only count upward and are never reused. Two opens of one path give two handles, and
    // both count in OpenHandles until each is closed.
    const platform::RegKey handle = nextHandle_++;
    handles_[handle] = folded;
    return handle;
}

uint32_t FakeRegistry::OpenKey(const char* subKey, uint32_t access, platform::RegKey* key) {
    // Recorded before any check, so failed attempts show up in opened and openAccess too.
    opened.emplace_back(subKey);
    openAccess.push_back(access);
    const std::string folded = Fold(subKey);
    // Both sides are folded, so a test may write the path in any case. An injected error wins even
    // when the key exists, and *key is left untouched on every failure.
    for (const auto& [path, error] : openErrors) {
        if (Fold(path) == folded) {
            return error;
        }
    }
    if (keys_.count(folded) == 0) {
        return win::kErrorFileNotFound;
    }
    *key = NewHandle(folded);
    return win::kErrorSuccess;
}

uint32_t FakeRegistry::CreateKey(const char* subKey, platform::RegKey* key) {
    // CreateKey adds to opened but not to openAccess, so the two lists stop lining up by index
    // once CreateKey is mixed in.
    opened.emplace_back(subKey);
    const std::string folded = Fold(subKey);
    keys_[folded];
    *key = NewHandle(folded);
    return win::kErrorSuccess;
}

uint32_t FakeRegistry::QueryValue(platform::RegKey key, const char* name, uint32_t* type,
                                  uint8_t* data, uint32_t* size) {
    // A null name is the default value, recorded and looked up as "".
    queried.emplace_back(name != nullptr ? name : "");
    ValueMap* values = KeyOf(key);
    if (values == nullptr) {
        return win::kErrorInvalidHandle;
    }
    auto found = values->find(Fold(name != nullptr ? name : ""));
    if (found == values->end()) {
        return win::kErrorFileNotFound;
    }
    const Value& value = found->second;
    const uint32_t length = static_cast<uint32_t>(value.data.size());
    if (type != nullptr) {
        *type = value.type;
    }
    // Follows the usual size-probing rules. With no size, a null data pointer succeeds as a bare
    // existence and type check.
    if (size == nullptr) {
        return data == nullptr ? win::kErrorSuccess : win::kErrorInvalidParameter;
    }
    // A buffer that is too small gets the needed length and no bytes. For example, a 4-byte DWORD
    // with *size 2 returns kErrorMoreData with *size set to 4.
    if (data != nullptr && *size < length) {
        *size = length;
        return win::kErrorMoreData;
    }
    if (data != nullptr && length != 0) {
        std::memcpy(data, value.data.data(), length);
    }
    *size = length;
    return win::kErrorSuccess;
}

uint32_t FakeRegistry::SetValue(platform::RegKey key, const char* name, uint32_t type,
                                const uint8_t* data, uint32_t size) {
    ValueMap* values = KeyOf(key);
    if (values == nullptr) {
        return win::kErrorInvalidHandle;
    }
    (*values)[Fold(name != nullptr ? name : "")] =
        Value{type, std::vector<uint8_t>(data, data + size)};
    return win::kErrorSuccess;
}

uint32_t FakeRegistry::DeleteValue(platform::RegKey key, const char* name) {
    ValueMap* values = KeyOf(key);
    if (values == nullptr) {
        return win::kErrorInvalidHandle;
    }
    // A value that is absent reports kErrorFileNotFound, so a second delete of the same name
    // fails.
    return values->erase(Fold(name != nullptr ? name : "")) != 0 ? win::kErrorSuccess
                                                                 : win::kErrorFileNotFound;
}

uint32_t FakeRegistry::DeleteKey(const char* subKey) {
    const std::string folded = Fold(subKey);
    for (const auto& [path, values] : keys_) {
        // A subkey is a longer path with this one as its prefix followed by a backslash. Deleting
        // "A" with "A\\B" present is refused, but "AB" does not count.
        if (path.size() > folded.size() && path.compare(0, folded.size(), folded) == 0 &&
            path[folded.size()] == '\\') {
            return win::kErrorAccessDenied;  // has subkeys
        }
    }
    return keys_.erase(folded) != 0 ? win::kErrorSuccess : win::kErrorFileNotFound;
}

uint32_t FakeRegistry::CloseKey(platform::RegKey key) {
    // Closing the same handle twice gives kErrorInvalidHandle the second time.
    return handles_.erase(key) != 0 ? win::kErrorSuccess : win::kErrorInvalidHandle;
}

}  // namespace testing_support

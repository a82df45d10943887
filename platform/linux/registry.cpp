// HKEY_LOCAL_MACHINE for the logic: open keys remember their path and the access they were
// opened with; every call reads (or rewrites) the store afresh.
#include <cstring>

#include "platform/linux/backends.h"

namespace platform::linux_backend {

namespace {

constexpr uint32_t kKeyQueryValue = 0x0001;
constexpr uint32_t kKeySetValue = 0x0002;
constexpr uint32_t kViewFlags = 0x0300;  // KEY_WOW64_64KEY | KEY_WOW64_32KEY: one view here

}  // namespace

RegKey LinuxRegistry::NewHandle(const std::string& path, uint32_t access) {
    std::lock_guard<std::mutex> guard(mutex_);
    const RegKey key = next_;
    next_ += 4;
    keys_[key] = OpenKeyEntry{path, access};
    return key;
}

uint32_t LinuxRegistry::Lookup(RegKey key, uint32_t need, OpenKeyEntry* entry) {
    std::lock_guard<std::mutex> guard(mutex_);
    auto it = keys_.find(key);
    if (it == keys_.end()) {
        return win::kErrorInvalidHandle;
    }
    if ((it->second.access & need) != need) {
        return win::kErrorAccessDenied;
    }
    *entry = it->second;
    return win::kErrorSuccess;
}

uint32_t LinuxRegistry::OpenKey(const char* subKey, uint32_t access, RegKey* key) {
    if (key == nullptr) {
        return win::kErrorInvalidParameter;
    }
    std::string path;
    if (!NormaliseKeyPath(subKey, &path)) {
        return win::kErrorFileNotFound;
    }
    std::shared_ptr<const RegistryImage> image;
    const uint32_t result = system_.Store().Read(&image);
    if (result != win::kErrorSuccess) {
        return result;
    }
    const RegKeyNode* node = image->Find(path);
    if (node == nullptr) {
        return win::kErrorFileNotFound;
    }
    *key = NewHandle(node->path, access & ~kViewFlags);
    return win::kErrorSuccess;
}

uint32_t LinuxRegistry::CreateKey(const char* subKey, RegKey* key) {
    if (key == nullptr) {
        return win::kErrorInvalidParameter;
    }
    std::string path;
    if (!NormaliseKeyPath(subKey, &path)) {
        return win::kErrorInvalidParameter;
    }
    std::string created;
    const uint32_t result = system_.Store().Update([&](RegistryImage& image) {
        created = image.Create(path).path;
        return win::kErrorSuccess;
    });
    if (result != win::kErrorSuccess) {
        return result;
    }
    *key = NewHandle(created, win::kKeyAllAccess);
    return win::kErrorSuccess;
}

uint32_t LinuxRegistry::QueryValue(RegKey key, const char* name, uint32_t* type, uint8_t* data,
                                   uint32_t* size) {
    OpenKeyEntry entry;
    uint32_t result = Lookup(key, kKeyQueryValue, &entry);
    if (result != win::kErrorSuccess) {
        return result;
    }
    if (data != nullptr && size == nullptr) {
        return win::kErrorInvalidParameter;
    }
    std::shared_ptr<const RegistryImage> image;
    result = system_.Store().Read(&image);
    if (result != win::kErrorSuccess) {
        return result;
    }
    const RegKeyNode* node = image->Find(entry.path);
    if (node == nullptr) {
        return kErrorKeyDeleted;
    }
    const RegValue* value = node->FindValue(name == nullptr ? "" : name);
    if (value == nullptr) {
        return win::kErrorFileNotFound;
    }
    if (type != nullptr) {
        *type = value->type;
    }
    if (size == nullptr) {
        return win::kErrorSuccess;
    }
    const auto needed = static_cast<uint32_t>(value->data.size());
    if (data != nullptr && *size < needed) {
        *size = needed;
        return win::kErrorMoreData;  // nothing copied
    }
    if (data != nullptr && needed != 0) {
        std::memcpy(data, value->data.data(), needed);
    }
    *size = needed;
    return win::kErrorSuccess;
}

uint32_t LinuxRegistry::SetValue(RegKey key, const char* name, uint32_t type, const uint8_t* data,
                                 uint32_t size) {
    OpenKeyEntry entry;
    const uint32_t result = Lookup(key, kKeySetValue, &entry);
    if (result != win::kErrorSuccess) {
        return result;
    }
    if (data == nullptr && size != 0) {
        return win::kErrorInvalidParameter;
    }
    RegValue value;
    value.name = name == nullptr ? "" : name;
    if (!StorableName(value.name)) {
        return win::kErrorInvalidParameter;
    }
    value.type = type;
    if (size != 0) {
        value.data.assign(data, data + size);
    }
    return system_.Store().Update([&](RegistryImage& image) {
        RegKeyNode* node = image.Find(entry.path);
        if (node == nullptr) {
            return kErrorKeyDeleted;
        }
        node->SetValue(std::move(value));
        return win::kErrorSuccess;
    });
}

uint32_t LinuxRegistry::DeleteValue(RegKey key, const char* name) {
    OpenKeyEntry entry;
    const uint32_t result = Lookup(key, kKeySetValue, &entry);
    if (result != win::kErrorSuccess) {
        return result;
    }
    return system_.Store().Update([&](RegistryImage& image) {
        RegKeyNode* node = image.Find(entry.path);
        if (node == nullptr) {
            return kErrorKeyDeleted;
        }
        return node->DeleteValue(name == nullptr ? "" : name) ? win::kErrorSuccess
                                                              : win::kErrorFileNotFound;
    });
}

uint32_t LinuxRegistry::DeleteKey(const char* subKey) {
    std::string path;
    if (!NormaliseKeyPath(subKey, &path)) {
        return win::kErrorFileNotFound;
    }
    if (path.empty()) {
        return win::kErrorAccessDenied;  // the hive itself
    }
    std::shared_ptr<const RegistryImage> image;
    uint32_t result = system_.Store().Read(&image);
    if (result != win::kErrorSuccess) {
        return result;
    }
    if (image->Find(path) == nullptr) {
        return win::kErrorFileNotFound;  // nothing to write
    }
    return system_.Store().Update([&](RegistryImage& changed) {
        if (changed.Find(path) == nullptr) {
            return win::kErrorFileNotFound;
        }
        // As RegDeleteKey: a key with subkeys is refused.
        if (changed.HasSubkeys(path)) {
            return win::kErrorAccessDenied;
        }
        changed.Erase(path);
        return win::kErrorSuccess;
    });
}

uint32_t LinuxRegistry::CloseKey(RegKey key) {
    std::lock_guard<std::mutex> guard(mutex_);
    return keys_.erase(key) == 1 ? win::kErrorSuccess : win::kErrorInvalidHandle;
}

}  // namespace platform::linux_backend

/*
 * Reads a service's key from a hive image into a ServiceRecord; the Type value alone decides
 * whether the service exists. Start, CurrentState and ImagePath are read as found, and a driver
 * without ImagePath gets the default System32\Drivers path.
 */
#include "platform/linux/service_record.h"

#include "platform/linux/system.h"

namespace platform::linux_backend {

bool IsDriverService(uint32_t type) {
    return (type & (win::kServiceKernelDriver | win::kServiceFileSystemDriver)) != 0;
}

bool ReadServiceRecord(const RegistryImage& image, const std::string& service,
                       ServiceRecord* record) {
    const RegKeyNode* key = image.Find(ServiceKeyPath(service));
    ServiceRecord read;
    if (key == nullptr || !key->ReadDword("Type", &read.type)) {
        return false;
    }
    // The name is the last component of the key's stored path, so it keeps the case the key was
    // created with.
    read.name = key->path.substr(key->path.rfind('\\') + 1);
    key->ReadDword("Start", &read.start);
    key->ReadDword("CurrentState", &read.state);
    read.imagePath = key->ReadText("ImagePath");
    if (read.imagePath.empty() && IsDriverService(read.type)) {
        read.imagePath = "System32\\Drivers\\" + read.name + ".sys";
    }
    *record = std::move(read);
    return true;
}

}  // namespace platform::linux_backend

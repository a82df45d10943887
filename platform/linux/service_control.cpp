// The service control manager, kept where Windows keeps services: one key per service under
// SYSTEM\CurrentControlSet\Services with Type, Start, ErrorControl, ImagePath, DisplayName,
// and the running state as CurrentState (1 stopped, 4 running).
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "platform/linux/backends.h"
#include "platform/linux/hardware_choice.h"
#include "platform/linux/service_record.h"

namespace platform::linux_backend {

namespace {

// Rights that change the database: they need a store this process may write.
constexpr uint32_t kManagerWriteRights = 0x0002 | 0x0008 | 0x0020;  // create, lock, boot config
// Any one of these bits in the requested access makes Open demand a writable store, because the
// test is a nonzero AND, not a full match. The bit 0x10000 is also the one Delete asks for through
// kDeleteRight.
constexpr uint32_t kServiceWriteRights = 0x0002 | 0x0010 | 0x0020 | 0x0040 | 0x0100 | 0x10000 |
                                         0x40000 | 0x80000;  // config, start, stop, ... delete
// ValidServiceName accepts names up to this many bytes: a 256-byte name passes, and a 257-byte
// name is refused, because the check is strictly greater.
constexpr uint32_t kMaxServiceName = 256;
constexpr uint32_t kDeleteRight = 0x10000;

// Packs the value low byte first, which is the byte order ReadDword expects. For example,
// 0x12345678 is stored as the bytes 78 56 34 12.
RegValue Dword(const char* name, uint32_t value) {
    return RegValue{name,
                    win::kRegDword,
                    {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                     static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)}};
}

RegValue Text(const char* name, const std::string& text) {
    // The text is followed by one zero byte, so ReadText, which stops at the terminating zero,
    // gets the text back. For example, "abc" is stored as four bytes.
    RegValue value{name, win::kRegSz, std::vector<uint8_t>(text.begin(), text.end())};
    value.data.push_back(0);
    return value;
}

// REG_MULTI_SZ from the double-zero-terminated list CreateService takes.
RegValue MultiText(const char* name, const char* list) {
    // Each string is copied with its own zero, and then one more zero ends the list. For example,
    // "a\0bc\0\0" becomes a,0,b,c,0,0, and a list whose first byte is zero gives a single zero
    // byte.
    RegValue value{name, win::kRegMultiSz, {}};
    const char* p = list;
    while (*p != '\0') {
        const size_t n = std::strlen(p);
        value.data.insert(value.data.end(), p, p + n + 1);
        p += n + 1;
    }
    value.data.push_back(0);
    return value;
}

// Refuses null, empty and over-long names, and any name containing a backslash or a slash. A
// backslash would split the path that ServiceKeyPath builds into further key components.
bool ValidServiceName(const char* name) {
    if (name == nullptr || name[0] == '\0' || std::strlen(name) > kMaxServiceName) {
        return false;
    }
    return std::strpbrk(name, "\\/") == nullptr;
}

}  // namespace

// Sets the last error and returns false, so an error path can end in a single expression, as
// Stop's last line does.
bool LinuxServiceControl::Fail(uint32_t error) {
    platform::SetLastError(error);
    return false;
}

// Each call takes next_ and advances it by 8, so the handles this object hands out differ from one
// another. The entry goes into handles_ under mutex_, the same lock every lookup and close takes.
ScHandle LinuxServiceControl::NewHandle(Entry entry) {
    std::lock_guard<std::mutex> guard(mutex_);
    const ScHandle handle = next_;
    next_ += 8;
    handles_[handle] = std::move(entry);
    return handle;
}

// Windows grants a non-administrator no right that changes the service database; here that
// is whoever cannot write the store.
bool LinuxServiceControl::StoreWritable() {
    const SystemPaths& paths = system_.Paths();
    // A root folder this process cannot write makes the store count as unwritable, even when the
    // store file itself would allow writing.
    if (::access(paths.root.c_str(), W_OK) != 0) {
        return false;
    }
    struct stat st;
    // A store file that does not exist yet counts as writable, since the writable root lets it be
    // created. An existing store file must allow writing itself.
    return ::stat(paths.StorePath().c_str(), &st) != 0 ||
           ::access(paths.StorePath().c_str(), W_OK) == 0;
}

// The service entry behind a handle, if it carries the right; otherwise the last error is
// set and null returned.
LinuxServiceControl::Entry* LinuxServiceControl::Service(ScHandle handle, uint32_t need) {
    // The checks run in this order: the handle is known and is not a manager, then every needed
    // right is granted, then the service is not marked deleted. So a handle lacking the right gets
    // access denied even after its service is deleted.
    std::lock_guard<std::mutex> guard(mutex_);
    auto it = handles_.find(handle);
    if (it == handles_.end() || it->second.manager) {
        platform::SetLastError(win::kErrorInvalidHandle);
        return nullptr;
    }
    // All bits of need must be present. For example, with access 0x10 and need 0x20, 0x10 & 0x20
    // is 0, which is not 0x20, so the call is denied.
    if ((it->second.access & need) != need) {
        platform::SetLastError(win::kErrorAccessDenied);
        return nullptr;
    }
    if (it->second.deleted) {
        platform::SetLastError(win::kErrorServiceMarkedForDelete);
        return nullptr;
    }
    return &it->second;
}

ScHandle LinuxServiceControl::OpenManager(uint32_t access) {
    // A missing root folder fails with path not found. RootExists has already sent the hint on how
    // to make the root.
    if (!system_.RootExists()) {
        platform::SetLastError(win::kErrorPathNotFound);
        return 0;
    }
    // Only a request that includes one of the write bits needs a writable store. A request without
    // 0x0002, 0x0008 or 0x0020 opens even on a root the user cannot write.
    if ((access & kManagerWriteRights) != 0 && !StoreWritable()) {
        // Installing drivers is the administrator's; a user gets a root of their own.
        const char* chosenRoot = std::getenv("EAPI_ROOT");
        // The hint depends on EAPI_ROOT. When it is unset or empty, the hint suggests a root of
        // one's own with a simulated board; when it is set, the hint says the chosen folder must
        // be writable. WarnOnce emits each distinct text once.
        system_.WarnOnce(
            "no rights to install drivers in the system root " + system_.Paths().root +
            ": run as root" +
            (chosenRoot == nullptr || chosenRoot[0] == '\0'
                 ? std::string(", or set EAPI_ROOT to a folder of your own and install a "
                               "simulated board there with '") +
                       kInstallBoardCommand + "'"
                 : ", or point EAPI_ROOT at a folder you may write"));
        platform::SetLastError(win::kErrorAccessDenied);
        return 0;
    }
    // A manager entry carries no service name. Its manager flag makes Service reject the handle,
    // while Open and Create accept only handles with this flag.
    return NewHandle(Entry{true, {}, access, false});
}

ScHandle LinuxServiceControl::Open(ScHandle manager, const char* name, uint32_t access) {
    {
        // The lock covers only the handle check and is released before the store file is read, so
        // file access does not hold up other handle calls.
        std::lock_guard<std::mutex> guard(mutex_);
        auto it = handles_.find(manager);
        if (it == handles_.end() || !it->second.manager) {
            platform::SetLastError(win::kErrorInvalidHandle);
            return 0;
        }
    }
    if (!ValidServiceName(name)) {
        platform::SetLastError(win::kErrorInvalidName);
        return 0;
    }
    std::shared_ptr<const RegistryImage> image;
    const uint32_t result = system_.Store().Read(&image);
    if (result != win::kErrorSuccess) {
        platform::SetLastError(result);
        return 0;
    }
    ServiceRecord record;
    // Whether the service exists is decided by ReadServiceRecord, so a key without a Type value is
    // reported as no such service.
    if (!ReadServiceRecord(*image, name, &record)) {
        platform::SetLastError(win::kErrorServiceDoesNotExist);
        return 0;
    }
    // The write check runs after the lookup, so a missing service reports does-not-exist even to a
    // caller who may not write.
    if ((access & kServiceWriteRights) != 0 && !StoreWritable()) {
        platform::SetLastError(win::kErrorAccessDenied);
        return 0;
    }
    // The handle keeps the name in its stored case, which can differ from the case the caller
    // asked for.
    return NewHandle(Entry{false, record.name, access, false});
}

ScHandle LinuxServiceControl::Create(ScHandle manager, const ServiceConfig& config) {
    {
        std::lock_guard<std::mutex> guard(mutex_);
        auto it = handles_.find(manager);
        if (it == handles_.end() || !it->second.manager) {
            platform::SetLastError(win::kErrorInvalidHandle);
            return 0;
        }
        if ((it->second.access & win::kScManagerCreateService) == 0) {
            platform::SetLastError(win::kErrorAccessDenied);
            return 0;
        }
    }
    if (!ValidServiceName(config.name)) {
        platform::SetLastError(win::kErrorInvalidName);
        return 0;
    }
    const bool driver = IsDriverService(config.serviceType);
    // Refuses any of these: a missing binary path, a start type above disabled, an error control
    // above 3, a non-driver with a start type below auto start, or a tag request without a
    // load-order group.
    if (config.binaryPath == nullptr || config.binaryPath[0] == '\0' ||
        config.startType > win::kServiceDisabled || config.errorControl > 3 ||
        (!driver && config.startType < win::kServiceAutoStart) ||
        (config.tagId != nullptr &&
         (config.loadOrderGroup == nullptr || config.loadOrderGroup[0] == '\0'))) {
        platform::SetLastError(win::kErrorInvalidParameter);
        return 0;
    }
    const std::string path = ServiceKeyPath(config.name);
    // The existence test and all the writes happen inside one Update, under the store's lock file.
    // So two processes creating the same name cannot both succeed.
    const uint32_t result = system_.Store().Update([&](RegistryImage& image) {
        ServiceRecord existing;
        // A key under Services that lacks Type does not count as an existing service here.
        if (ReadServiceRecord(image, config.name, &existing)) {
            return win::kErrorServiceExists;
        }
        RegKeyNode& key = image.Create(path);
        key.SetValue(Dword("Type", config.serviceType));
        key.SetValue(Dword("Start", config.startType));
        key.SetValue(Dword("ErrorControl", config.errorControl));
        key.SetValue(Text("ImagePath", config.binaryPath));
        // Without a display name, the service name is used as its display name.
        key.SetValue(
            Text("DisplayName", config.displayName != nullptr ? config.displayName : config.name));
        if (config.loadOrderGroup != nullptr && config.loadOrderGroup[0] != '\0') {
            key.SetValue(Text("Group", config.loadOrderGroup));
        }
        if (config.tagId != nullptr) {
            // The tag is always 1. It is written here and copied to *tagId only after the update
            // succeeds.
            key.SetValue(Dword("Tag", 1));
        }
        if (config.dependencies != nullptr && config.dependencies[0] != '\0') {
            key.SetValue(MultiText("DependOnService", config.dependencies));
        }
        // Only non-driver services get an ObjectName, which is LocalSystem when no account is
        // given.
        if (!driver) {
            key.SetValue(
                Text("ObjectName", config.account != nullptr ? config.account : "LocalSystem"));
        }
        // A new service is recorded as stopped. Start is what moves it to running.
        key.SetValue(Dword("CurrentState", win::kServiceStopped));
        return win::kErrorSuccess;
    });
    if (result != win::kErrorSuccess) {
        platform::SetLastError(result);
        return 0;
    }
    if (config.tagId != nullptr) {
        *config.tagId = 1;
    }
    return NewHandle(Entry{false, config.name, config.access, false});
}

bool LinuxServiceControl::Start(ScHandle service) {
    Entry* entry = Service(service, win::kServiceStart);
    if (entry == nullptr) {
        return false;
    }
    // Copies of the path and name are made because the lambda and the later rollback use them
    // after Service has released mutex_.
    const std::string path = ServiceKeyPath(entry->name);
    const std::string name = entry->name;
    std::string driverFile;  // the image to load, for a driver
    const uint32_t result = system_.Store().Update([&](RegistryImage& image) {
        ServiceRecord record;
        RegKeyNode* key = image.Find(path);
        // If the key has vanished since the handle was opened, for example deleted by another
        // process, the call reports the service as marked for delete.
        if (key == nullptr || !ReadServiceRecord(image, name, &record)) {
            return win::kErrorServiceMarkedForDelete;
        }
        if (record.start == win::kServiceDisabled) {
            return win::kErrorServiceDisabled;
        }
        if (record.state == win::kServiceRunning) {
            return win::kErrorServiceAlreadyRunning;
        }
        // The image must be there to be loaded.
        struct stat st;
        const std::string file = system_.Paths().ResolveImagePath(record.imagePath);
        // The image path is resolved against the Windows folder and must name a regular file; a
        // folder fails as well. An empty ImagePath fails, since ReadServiceRecord fills in a
        // default path only for drivers.
        if (record.imagePath.empty() || ::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
            return win::kErrorFileNotFound;
        }
        if (IsDriverService(record.type)) {
            driverFile = file;
        }
        // The state becomes running inside this same update, before any driver load. For a driver,
        // the resolved file was handed out just above.
        key->SetValue(Dword("CurrentState", win::kServiceRunning));
        return win::kErrorSuccess;
    });
    if (result != win::kErrorSuccess) {
        return Fail(result);
    }
    // A driver service runs once its driver has loaded; a driver that does not load fails
    // the start with the load's error and leaves the service stopped.
    const uint32_t loadError =
        driverFile.empty() || devices_ == nullptr ? 0 : devices_->LoadDriver(name, driverFile);
    // If there is no driver file or no devices_, loadError is 0, so a non-driver only changes the
    // recorded state. When a load fails, a second Update resets the state to stopped; that
    // update's own result is ignored, and the caller sees the load's error.
    if (loadError != win::kErrorSuccess) {
        system_.Store().Update([&](RegistryImage& image) {
            if (RegKeyNode* key = image.Find(path)) {
                key->SetValue(Dword("CurrentState", win::kServiceStopped));
            }
            return win::kErrorSuccess;
        });
        return Fail(loadError);
    }
    return true;
}

// What *currentState receives depends on the case. It is the stored state when the service was not
// running. It is stopped after a successful stop, and also when the key is missing.
bool LinuxServiceControl::Stop(ScHandle service, uint32_t* currentState) {
    Entry* entry = Service(service, win::kServiceStop);
    if (entry == nullptr) {
        return false;
    }
    const std::string name = entry->name;
    const std::string path = ServiceKeyPath(name);
    uint32_t state = win::kServiceStopped;
    const uint32_t result = system_.Store().Update([&](RegistryImage& image) {
        ServiceRecord record;
        RegKeyNode* key = image.Find(path);
        if (key == nullptr || !ReadServiceRecord(image, name, &record)) {
            return win::kErrorServiceMarkedForDelete;
        }
        state = record.state;
        // A service that is not running fails with not-active, but its stored state still reaches
        // *currentState.
        if (state != win::kServiceRunning) {
            return win::kErrorServiceNotActive;
        }
        // The module leaves a process once no handle of its devices is open there.
        state = win::kServiceStopped;
        key->SetValue(Dword("CurrentState", state));
        return win::kErrorSuccess;
    });
    if (currentState != nullptr) {
        *currentState = state;
    }
    // On success this yields true; otherwise Fail sets the last error and yields false.
    return result == win::kErrorSuccess || Fail(result);
}

bool LinuxServiceControl::Delete(ScHandle service) {
    Entry* entry = Service(service, kDeleteRight);
    if (entry == nullptr) {
        return false;
    }
    const std::string name = entry->name;
    const std::string path = ServiceKeyPath(name);
    const uint32_t result = system_.Store().Update([&](RegistryImage& image) {
        // Deletion removes the key and everything below it at once; it does not merely mark the
        // key.
        if (image.Find(path) == nullptr) {
            return win::kErrorServiceMarkedForDelete;
        }
        image.EraseTree(path);
        return win::kErrorSuccess;
    });
    if (result != win::kErrorSuccess) {
        return Fail(result);
    }
    // Every service handle in this process whose name matches without regard to case is marked
    // deleted, so Service refuses it from then on. Handles in other processes keep working until
    // their store access finds no key.
    std::lock_guard<std::mutex> guard(mutex_);
    for (auto& [handle, other] : handles_) {
        if (!other.manager && FoldCase(other.name) == FoldCase(name)) {
            other.deleted = true;
        }
    }
    return true;
}

bool LinuxServiceControl::CloseServiceHandle(ScHandle handle) {
    std::lock_guard<std::mutex> guard(mutex_);
    // erase returns the count removed. Anything but 1 means the handle was never issued or was
    // already closed. Closing does not touch the store.
    if (handles_.erase(handle) != 1) {
        platform::SetLastError(win::kErrorInvalidHandle);
        return false;
    }
    return true;
}

}  // namespace platform::linux_backend

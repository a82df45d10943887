// The process's device namespace and the handles opened on it.
#include <cstring>
#include <set>

#include "platform/device_boundary.h"
#include "platform/linux/backends.h"
#include "platform/linux/driver_module.h"
#include "platform/linux/service_record.h"

namespace platform::linux_backend {

namespace {

constexpr const char* kDevicePrefix = "\\\\.\\";
constexpr const char* kDisplayLink = "LCD";
constexpr uint32_t kErrorDevNotExist = 55;  // the device went away under an open handle

// "\\.\NAME" -> "NAME"; empty for anything else.
std::string LinkOf(const char* path) {
    if (path == nullptr || std::strncmp(path, kDevicePrefix, 4) != 0 || path[4] == '\0') {
        return {};
    }
    return path + 4;
}

}  // namespace

LinuxDeviceIo::LinuxDeviceIo(LinuxSystem& system) : system_(system) {}

LinuxDeviceIo::~LinuxDeviceIo() {
    Reset();
}

std::shared_ptr<LinuxDeviceIo::Device> LinuxDeviceIo::Find(const std::string& link) {
    auto it = devices_.find(FoldCase(link));
    return it == devices_.end() ? nullptr : it->second;
}

win::NtStatus LinuxDeviceIo::Insert(const std::string& link, kernel::DriverCore* core,
                                    const void* owner) {
    if (link.empty() || core == nullptr) {
        return win::kStatusInvalidParameter;
    }
    if (Find(link) != nullptr) {
        return win::kStatusObjectNameCollision;
    }
    auto device = std::make_shared<Device>();
    device->link = link;
    device->core = core;
    device->owner = owner;
    devices_[FoldCase(link)] = device;
    return win::kStatusSuccess;
}

void LinuxDeviceIo::Remove(const std::string& link) {
    auto it = devices_.find(FoldCase(link));
    if (it != devices_.end()) {
        it->second->withdrawn = true;
        devices_.erase(it);
    }
}

win::NtStatus LinuxDeviceIo::Publish(const char* linkName, kernel::DriverCore* core,
                                     const void* owner) {
    std::lock_guard<std::mutex> guard(mutex_);
    return Insert(BareLinkName(linkName), core, owner);
}

void LinuxDeviceIo::Withdraw(const char* linkName) {
    std::lock_guard<std::mutex> guard(mutex_);
    Remove(BareLinkName(linkName));
}

void LinuxDeviceIo::Reset() {
    std::lock_guard<std::mutex> guard(mutex_);
    handles_.clear();
    while (!modules_.empty()) {
        UnloadDriver(modules_.size() - 1);
    }
    for (auto& [name, device] : devices_) {
        device->withdrawn = true;
    }
    devices_.clear();
    system_.DropHardware();
}

bool LinuxDeviceIo::Loaded(const std::string& service) {
    for (const auto& module : modules_) {
        if (FoldCase(module->Service()) == FoldCase(service)) {
            return true;
        }
    }
    return false;
}

bool LinuxDeviceIo::IsLoaded(const char* service) {
    std::lock_guard<std::mutex> guard(mutex_);
    return Loaded(service == nullptr ? "" : service);
}

bool LinuxDeviceIo::HasOpenHandles(const void* owner) {
    for (const auto& [handle, open] : handles_) {
        if (open.device->owner == owner) {
            return true;
        }
    }
    return false;
}

// Withdraws the module's devices, then runs its DriverUnload and unloads it.
void LinuxDeviceIo::UnloadDriver(size_t index) {
    const void* owner = modules_[index].get();
    for (auto it = devices_.begin(); it != devices_.end();) {
        if (it->second->owner == owner) {
            it->second->withdrawn = true;
            it = devices_.erase(it);
        } else {
            ++it;
        }
    }
    modules_.erase(modules_.begin() + static_cast<std::ptrdiff_t>(index));
}

// A driver whose service was stopped or deleted leaves the process once none of its devices
// is open here any more (until then it stays, as a driver with open handles does).
void LinuxDeviceIo::UnloadStoppedDrivers() {
    std::shared_ptr<const RegistryImage> image;
    if (modules_.empty() || system_.Store().Read(&image) != win::kErrorSuccess) {
        return;
    }
    for (size_t i = modules_.size(); i-- > 0;) {
        ServiceRecord record;
        const bool running = ReadServiceRecord(*image, modules_[i]->Service(), &record) &&
                             record.state == win::kServiceRunning;
        if (!running && !HasOpenHandles(modules_[i].get())) {
            UnloadDriver(i);
        }
    }
}

// The driver load: the module runs its DriverEntry, and the devices it published are put in
// place here.
uint32_t LinuxDeviceIo::Load(const std::string& service, const std::string& imageFile) {
    if (Loaded(service)) {
        return win::kErrorSuccess;
    }
    std::set<std::string> taken;
    for (const auto& [folded, device] : devices_) {
        taken.insert(folded);
    }
    uint32_t error = 0;
    std::unique_ptr<DriverModule> module =
        DriverModule::Load(system_, taken, service, imageFile, &error);
    if (module == nullptr) {
        return error;
    }
    for (const PublishedDevice& device : module->Published()) {
        Insert(device.link, device.core, module.get());  // the names were free at the load
    }
    modules_.push_back(std::move(module));
    return win::kErrorSuccess;
}

uint32_t LinuxDeviceIo::LoadDriver(const std::string& service, const std::string& imageFile) {
    std::lock_guard<std::mutex> guard(mutex_);
    return Load(service, imageFile);
}

// Loads every running kernel-driver service that is not loaded yet. Returns the error of a
// failed load (the one of the service named like the wanted device first), or 0.
uint32_t LinuxDeviceIo::LoadRunningDrivers(const std::string& wanted) {
    std::shared_ptr<const RegistryImage> image;
    const uint32_t readResult = system_.Store().Read(&image);
    if (readResult != win::kErrorSuccess) {
        return readResult == kErrorBadDb ? win::kErrorFileNotFound : readResult;
    }
    uint32_t firstError = 0;
    uint32_t wantedError = 0;
    for (const std::string& service : image->Subkeys(kServicesKey)) {
        ServiceRecord record;
        if (!ReadServiceRecord(*image, service, &record) ||
            record.type != win::kServiceKernelDriver || record.state != win::kServiceRunning ||
            Loaded(service)) {
            continue;
        }
        const uint32_t error = Load(service, system_.Paths().ResolveImagePath(record.imagePath));
        if (error == 0) {
            continue;
        }
        if (firstError == 0) {
            firstError = error;
        }
        if (FoldCase(service) == FoldCase(wanted)) {
            wantedError = error;
        }
    }
    return wantedError != 0 ? wantedError : firstError;
}

// The built-in display device is made afresh while nobody holds it, so it follows the
// machine's configuration (a simulated board named later, a backlight that appeared).
uint32_t LinuxDeviceIo::PublishDisplay() {
    std::shared_ptr<Device> existing = Find(kDisplayLink);
    if (existing != nullptr) {
        if (existing->builtIn == nullptr || existing->handles != 0) {
            return win::kErrorSuccess;  // a test's own display, or one in use
        }
        Remove(kDisplayLink);
    }
    uint32_t error = 0;
    std::unique_ptr<kernel::DriverCore> core = MakeDisplayDevice(system_, &error);
    if (core == nullptr) {
        return error;
    }
    Insert(kDisplayLink, core.get(), this);
    Find(kDisplayLink)->builtIn = std::move(core);
    return win::kErrorSuccess;
}

win::Handle LinuxDeviceIo::Open(const char* path, uint32_t access, uint32_t, uint32_t) {
    const std::string link = LinkOf(path);
    if (link.empty()) {
        platform::SetLastError(win::kErrorFileNotFound);
        return win::kInvalidHandle;
    }
    std::lock_guard<std::mutex> guard(mutex_);
    UnloadStoppedDrivers();
    uint32_t error = 0;
    if (FoldCase(link) == kDisplayLink) {
        error = PublishDisplay();
    } else if (Find(link) == nullptr) {
        error = LoadRunningDrivers(link);
    }
    std::shared_ptr<Device> device = Find(link);
    if (device == nullptr) {
        platform::SetLastError(error != 0 ? error : win::kErrorFileNotFound);
        return win::kInvalidHandle;
    }
    const win::NtStatus status = DeviceCreate(*device->core);
    if (!win::NtSuccess(status)) {
        platform::SetLastError(Win32ErrorFromNtStatus(status));
        return win::kInvalidHandle;
    }
    const win::Handle handle = next_;
    next_ += 4;
    handles_[handle] = OpenHandle{device, access};
    ++device->handles;
    platform::SetLastError(win::kErrorSuccess);
    return handle;
}

bool LinuxDeviceIo::Control(win::Handle handle, uint32_t code, const void* in, uint32_t inLen,
                            void* out, uint32_t outLen, uint32_t* bytesReturned) {
    OpenHandle open;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        auto it = handles_.find(handle);
        if (it == handles_.end()) {
            platform::SetLastError(win::kErrorInvalidHandle);
            return false;
        }
        open = it->second;
    }
    if (open.device->withdrawn) {
        platform::SetLastError(kErrorDevNotExist);
        return false;
    }
    // The driver serialises its own requests; the namespace is not held meanwhile, so a
    // request that sleeps does not hold up other devices.
    uint32_t error = 0;
    const bool ok = DeviceControl(*open.device->core, open.access, code, in, inLen, out, outLen,
                                  bytesReturned, &error);
    if (!ok) {
        platform::SetLastError(error);
    }
    return ok;
}

bool LinuxDeviceIo::Close(win::Handle handle) {
    std::lock_guard<std::mutex> guard(mutex_);
    auto it = handles_.find(handle);
    if (it == handles_.end()) {
        platform::SetLastError(win::kErrorInvalidHandle);
        return false;
    }
    std::shared_ptr<Device> device = it->second.device;
    handles_.erase(it);
    --device->handles;
    if (!device->withdrawn) {
        DeviceClose(*device->core);
    }
    return true;
}

}  // namespace platform::linux_backend

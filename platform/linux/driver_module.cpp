/*
 * Hosts a kernel-style driver inside the process. Load checks the image file, takes the root's
 * hardware and ports, opens the library with dlopen and calls its entry function with the module
 * as the driver's host. During that call the driver publishes devices, checked against link names
 * already taken and its own earlier ones. Afterwards the host gives the driver a registry view
 * over the store, request locks from the hardware, delays and debug output. Destruction calls the
 * optional unload function before the library is closed.
 */
#include "platform/linux/driver_module.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "platform/device_boundary.h"
#include "platform/linux/backends.h"

namespace platform::linux_backend {

namespace {

constexpr uint32_t kErrorProcNotFound = 127;
constexpr uint32_t kErrorBadExeFormat = 193;
constexpr const char* kMachinePrefix = "\\REGISTRY\\MACHINE";

// Serialises the requests of one driver within the process.
class MutexRequestLock : public kernel::RequestLock {
  public:
    void Acquire() override { mutex_.lock(); }
    void Release() override { mutex_.unlock(); }

  private:
    std::mutex mutex_;
};

}  // namespace

// Keeps the text after the last backslash, so \DosDevices\FOO gives FOO. A name without
// backslashes is kept whole, a null name gives empty, and a trailing backslash gives empty.
std::string BareLinkName(const char* linkName) {
    const std::string link = linkName == nullptr ? "" : linkName;
    const size_t slash = link.rfind('\\');
    return slash == std::string::npos ? link : link.substr(slash + 1);
}

// --- registry reads --------------------------------------------------------------------------

const RegKeyNode* StoreKernelRegistry::Find(const char* keyPath,
                                            std::shared_ptr<const RegistryImage>* image) {
    std::string path = keyPath == nullptr ? "" : keyPath;
    // The \REGISTRY\MACHINE prefix is removed in any letter case, so \Registry\Machine\SOFTWARE\X
    // is looked up as \SOFTWARE\X.
    if (FoldCase(path.substr(0, std::strlen(kMachinePrefix))) == kMachinePrefix) {
        path.erase(0, std::strlen(kMachinePrefix));
    }
    std::string normalised;
    // The returned node points into *image, so the caller must keep that snapshot alive while
    // using the node.
    if (!NormaliseKeyPath(path.c_str(), &normalised) || store_.Read(image) != win::kErrorSuccess) {
        return nullptr;
    }
    return (*image)->Find(normalised);
}

bool StoreKernelRegistry::ReadDword(const char* keyPath, const char* valueName, uint32_t* value) {
    std::shared_ptr<const RegistryImage> image;
    const RegKeyNode* key = Find(keyPath, &image);
    return key != nullptr && value != nullptr &&
           key->ReadDword(valueName == nullptr ? "" : valueName, value);
}

bool StoreKernelRegistry::ReadString(const char* keyPath, const char* valueName, char* buffer,
                                     uint32_t size) {
    std::shared_ptr<const RegistryImage> image;
    const RegKeyNode* key = Find(keyPath, &image);
    const std::string name = valueName == nullptr ? "" : valueName;
    const RegValue* v = key == nullptr ? nullptr : key->FindValue(name);
    if (v == nullptr || (v->type != win::kRegSz && v->type != win::kRegExpandSz) ||
        buffer == nullptr) {
        return false;
    }
    const std::string text = key->ReadText(name);
    // The size counts the terminating zero: a 5-character text needs a size of 6 or more. When the
    // text does not fit, nothing is written.
    if (text.size() + 1 > size) {
        return false;  // does not fit with its terminating zero
    }
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return true;
}

win::NtStatus StoreKernelRegistry::QueryValue(const char* keyPath, const char* valueName,
                                              uint32_t* type, uint32_t* dword) {
    std::string path = keyPath == nullptr ? "" : keyPath;
    if (FoldCase(path.substr(0, std::strlen(kMachinePrefix))) == kMachinePrefix) {
        path.erase(0, std::strlen(kMachinePrefix));
    }
    std::string normalised;
    if (!NormaliseKeyPath(path.c_str(), &normalised)) {
        return win::kStatusObjectNameNotFound;
    }
    std::shared_ptr<const RegistryImage> image;
    if (store_.Read(&image) != win::kErrorSuccess) {
        return win::kStatusUnsuccessful;
    }
    const RegKeyNode* key = image->Find(normalised);
    const RegValue* value =
        key == nullptr ? nullptr : key->FindValue(valueName == nullptr ? "" : valueName);
    // A missing value and a null output pointer both report name-not-found, and *type and *dword
    // are left untouched.
    if (value == nullptr || type == nullptr || dword == nullptr) {
        return win::kStatusObjectNameNotFound;
    }
    *type = value->type;
    *dword = 0;
    // Only a DWORD value fills *dword. Any other type reports its type with *dword set to 0.
    if (value->type == win::kRegDword && !key->ReadDword(value->name, dword)) {
        *dword = 0;  // too short to hold a double word
    }
    return win::kStatusSuccess;
}

// --- the module and its host -----------------------------------------------------------------

DriverModule::DriverModule(LinuxSystem& system, const std::set<std::string>& takenLinks,
                           std::string service)
    : system_(system),
      takenLinks_(&takenLinks),
      service_(std::move(service)),
      registry_(system.Store()) {}

std::unique_ptr<DriverModule> DriverModule::Load(LinuxSystem& system,
                                                 const std::set<std::string>& takenLinks,
                                                 const std::string& service,
                                                 const std::string& imagePath, uint32_t* error) {
    const std::string what = "the " + service + " driver (" + imagePath + ")";
    struct stat st;
    // A path that is missing or is not a regular file fails before anything is opened.
    if (::stat(imagePath.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        system.WarnOnce("cannot load " + what + ": no such file");
        *error = win::kErrorFileNotFound;
        return nullptr;
    }
    std::unique_ptr<DriverModule> module(new DriverModule(system, takenLinks, service));

    // Its hardware first: without it the driver is not started at all. The real ports only
    // when the root chose the real machine, never by default.
    std::string reason;
    // hardware_ stays in the module because NewRequestLock and DelayMs use it later.
    module->hardware_ = system.Hardware(error, &reason);
    module->ports_ =
        module->hardware_ == nullptr ? nullptr : module->hardware_->Ports(error, &reason);
    if (module->ports_ == nullptr) {
        system.WarnOnce("cannot start " + what + ": " + reason);
        return nullptr;
    }

    // RTLD_NOW resolves every symbol now, so a missing dependency fails here rather than
    // mid-request. RTLD_LOCAL keeps this driver's symbols away from other drivers that export the
    // same names.
    module->library_ = ::dlopen(imagePath.c_str(), RTLD_NOW | RTLD_LOCAL);
    // On each failure from here the unique_ptr destroys the module. Unload has not been looked up
    // yet, so DriverUnload is not called and only dlclose runs.
    if (module->library_ == nullptr) {
        const char* why = ::dlerror();
        system.WarnOnce("cannot load " + what + ": " + (why != nullptr ? why : "not a module"));
        *error = kErrorBadExeFormat;
        return nullptr;
    }
    auto entry = reinterpret_cast<kernel::DriverEntryFn>(
        ::dlsym(module->library_, kernel::kDriverEntryName));
    if (entry == nullptr) {
        system.WarnOnce("cannot load " + what + ": it has no " + kernel::kDriverEntryName);
        *error = kErrorProcNotFound;
        return nullptr;
    }
    const win::NtStatus status = entry(module.get());
    // DriverEntry is the only window for PublishDevice. takenLinks_ refers to the caller's set,
    // which need not outlive Load, so it is cleared once the entry returns.
    module->takenLinks_ = nullptr;
    if (!win::NtSuccess(status)) {
        char text[96];
        std::snprintf(text, sizeof text, "%s returned 0x%08X", kernel::kDriverEntryName, status);
        system.WarnOnce(what + " did not start: " + text);
        *error = Win32ErrorFromNtStatus(status);
        return nullptr;
    }
    // DriverUnload is optional; a driver without one is only closed.
    module->unload_ = reinterpret_cast<kernel::DriverUnloadFn>(
        ::dlsym(module->library_, kernel::kDriverUnloadName));
    *error = win::kErrorSuccess;
    return module;
}

DriverModule::~DriverModule() {
    if (unload_ != nullptr) {
        // The driver's unload runs while its library is still mapped.
        unload_(this);
    }
    // Cleared before dlclose, so no entry refers to a core of the unloaded library.
    published_.clear();
    if (library_ != nullptr) {
        ::dlclose(library_);
    }
}

// Other processes drive the same chips, on a simulated board as on real ports: the
// hardware's lock keeps them apart.
kernel::RequestLock& DriverModule::NewRequestLock() {
    std::string why;
    std::unique_ptr<kernel::RequestLock> lock =
        hardware_->NewRequestLock(service_, static_cast<uint32_t>(locks_.size()), &why);
    if (lock == nullptr) {
        system_.WarnOnce("cannot make the request lock of the " + service_ + " driver (" + why +
                         "); its requests are serialised within this process only");
        lock = std::make_unique<MutexRequestLock>();
    }
    locks_.push_back(std::move(lock));
    // The vector holds unique_ptrs, so this reference stays valid across later push_backs for as
    // long as the module lives.
    return *locks_.back();
}

void DriverModule::DelayMs(uint32_t ms) {
    // How the delay passes is left to the hardware, which is given the system's clock.
    hardware_->DelayMs(system_.Clock(), ms);
}

void DriverModule::DebugPrint(const char* text) {
    system_.DriverDebug().DebugOutput(text != nullptr ? text : "");
}

bool DriverModule::DebugListening() {
    return system_.DriverDebug().DebugListening();
}

// The device becomes openable once the load has returned it to the namespace, so a driver
// publishes from its DriverEntry only.
win::NtStatus DriverModule::PublishDevice(const char*, const char* linkName, uint32_t,
                                          kernel::DriverCore* core) {
    const std::string link = BareLinkName(linkName);
    if (link.empty() || core == nullptr) {
        return win::kStatusInvalidParameter;
    }
    // Outside DriverEntry takenLinks_ is null, so a late publish fails.
    if (takenLinks_ == nullptr) {
        return win::kStatusUnsuccessful;
    }
    if (takenLinks_->count(FoldCase(link)) != 0) {
        return win::kStatusObjectNameCollision;
    }
    // Names are also checked against this driver's own earlier publishes, case-folded, so
    // publishing FOO and then foo collides.
    for (const PublishedDevice& device : published_) {
        if (FoldCase(device.link) == FoldCase(link)) {
            return win::kStatusObjectNameCollision;
        }
    }
    published_.push_back(PublishedDevice{link, core});
    return win::kStatusSuccess;
}

void DriverModule::WithdrawDevice(const char* linkName) {
    const std::string link = FoldCase(BareLinkName(linkName));
    for (auto it = published_.begin(); it != published_.end(); ++it) {
        if (FoldCase(it->link) == link) {
            // Only the first match is removed; PublishDevice keeps names unique, so there is no
            // second one.
            published_.erase(it);
            break;
        }
    }
}

}  // namespace platform::linux_backend

// The kernel side of a driver: the I/O manager's entry points around a portable driver core.
#include "platform/nt/nt_host.h"

#include <initializer_list>
#include <new>

#include "platform/nt/ddk.h"
#include "platform/nt/registry_path.h"

namespace {

constexpr size_t kMaxName = 128;  // device, link and registry names are short
// How many distinct request locks a host hands out; NewRequestLock reuses the last one beyond this
// count.
constexpr size_t kMaxRequestLocks = 4;
constexpr size_t kMaxValueData = 520;  // a path of MAX_PATH wide characters

// Non-paged pool under the glue's tag; null when no memory is left, which DriverEntry turns into
// STATUS_INSUFFICIENT_RESOURCES.
void* PoolAllocate(size_t size) {
    return ExAllocatePoolWithTag(NonPagedPool, size, kNtPoolTag);
}

// A counted wide name built from a narrow ASCII one, with its own storage.
struct WideName {
    // Room for at most kMaxName - 1 characters plus the terminator; string points here once Set
    // has succeeded.
    WCHAR text[kMaxName] = {};
    UNICODE_STRING string = {};

    // False when the name does not fit.
    bool Set(const char* prefix, const char* name) {
        size_t n = 0;
        // A null prefix or name counts as empty. Each byte is zero-extended to a wide character,
        // so "\DosDevices\" plus "HELVAC" gives 18 characters and a Length of 36 bytes.
        for (const char* part : {prefix, name}) {
            for (const char* c = part; c != nullptr && *c != '\0'; ++c) {
                // Keeps one slot for the terminating null, so at most 127 characters fit; on
                // overflow the counted string is left as it was.
                if (n + 1 >= kMaxName) {
                    return false;
                }
                text[n++] = static_cast<WCHAR>(static_cast<unsigned char>(*c));
            }
        }
        text[n] = L'\0';
        string.Buffer = text;
        string.Length = static_cast<USHORT>(n * sizeof(WCHAR));
        string.MaximumLength = static_cast<USHORT>(kMaxName * sizeof(WCHAR));
        return true;
    }
};

// A link named "HELVAC" lives under "\DosDevices\"; a full object name stays as it is.
bool LinkName(const char* link, WideName* name) {
    // Only the first character decides: a leading backslash means a full object name, anything
    // else, even an empty name, gets the prefix.
    return link != nullptr && link[0] == '\\' ? name->Set("", link)
                                              : name->Set("\\DosDevices\\", link);
}

bool SameName(const UNICODE_STRING& a, const UNICODE_STRING& b) {
    // TRUE makes the comparison case-insensitive, so a link withdrawn as "helvac" matches one
    // published as "HELVAC".
    return RtlEqualUnicodeString(&a, &b, TRUE) != FALSE;
}

// The device's context area: the core that serves it and the link to withdraw.
struct NtDeviceContext {
    DEVICE_OBJECT* device;
    // Null until PublishDevice has finished; NtDispatch answers STATUS_NO_SUCH_DEVICE while it is.
    kernel::DriverCore* core;
    // Empty until the symbolic link exists; WithdrawDevice finds the device by this name.
    WideName link;
};

// A synchronisation event, signalled while free: the holder may sleep (a timer wait under
// the lock), and taking it does not raise the interrupt level.
class NtRequestLock : public kernel::RequestLock {
  public:
    // A synchronization event wakes one waiter and resets itself, so one Acquire passes at a time;
    // starting signalled means the lock starts free.
    NtRequestLock() { KeInitializeEvent(&event_, SynchronizationEvent, TRUE); }
    void Acquire() override {
        // Non-alertable and without a timeout: the caller sleeps until the holder releases.
        KeWaitForSingleObject(&event_, Executive, KernelMode, FALSE, nullptr);
    }
    void Release() override { KeSetEvent(&event_, IO_NO_INCREMENT, FALSE); }

  private:
    KEVENT event_;
};

// Registry reads below HKLM: a relative path ("System\...\Parameters") or one that names the
// hive already ("\Registry\Machine\Software\..."), both opened as the latter.
class NtKernelRegistry : public kernel::KernelRegistry {
  public:
    bool ReadDword(const char* keyPath, const char* valueName, uint32_t* value) override {
        Value data;
        // Only a REG_DWORD of exactly four bytes counts; any other type or size leaves *value
        // untouched.
        if (!NT_SUCCESS(Query(keyPath, valueName, &data)) || data.info.Type != REG_DWORD ||
            data.info.DataLength != sizeof(uint32_t)) {
            return false;
        }
        RtlCopyMemory(value, data.info.Data, sizeof(uint32_t));
        return true;
    }

    // The text in ASCII (other characters become '?'); false when it does not fit.
    bool ReadString(const char* keyPath, const char* valueName, char* buffer,
                    uint32_t size) override {
        Value data;
        // Both REG_SZ and REG_EXPAND_SZ are accepted; the expandable form is copied as stored,
        // without expansion.
        if (!NT_SUCCESS(Query(keyPath, valueName, &data)) ||
            (data.info.Type != REG_SZ && data.info.Type != REG_EXPAND_SZ) || size == 0) {
            return false;
        }
        const WCHAR* text = reinterpret_cast<const WCHAR*>(data.info.Data);
        // DataLength is in bytes; the copy stops at the stored terminator or at the end of the
        // data, whichever comes first.
        const size_t length = data.info.DataLength / sizeof(WCHAR);
        size_t n = 0;
        for (; n < length && text[n] != L'\0'; ++n) {
            // Leaves room for the terminator: with size 4, "ABC" fits but "ABCD" fails at its
            // fourth character.
            if (n + 1 >= size) {
                return false;
            }
            buffer[n] = text[n] < 0x80 ? static_cast<char>(text[n]) : '?';
        }
        buffer[n] = '\0';
        return true;
    }

    kernel::NtStatus QueryValue(const char* keyPath, const char* valueName, uint32_t* type,
                                uint32_t* dword) override {
        Value data;
        const NTSTATUS status = Query(keyPath, valueName, &data);
        // The type is reported on any successful query; *dword is filled only for a four-byte
        // REG_DWORD and otherwise keeps its value.
        if (NT_SUCCESS(status)) {
            *type = data.info.Type;
            if (data.info.Type == REG_DWORD && data.info.DataLength == sizeof(uint32_t)) {
                RtlCopyMemory(dword, data.info.Data, sizeof(uint32_t));
            }
        }
        // A failing status, such as a missing key or value, goes back to the caller unchanged.
        return static_cast<kernel::NtStatus>(status);
    }

  private:
    // The partial-information header followed by room for up to kMaxValueData bytes; a larger
    // value makes the query return a non-success status instead of truncated data.
    struct Value {
        KEY_VALUE_PARTIAL_INFORMATION info;
        UCHAR room[kMaxValueData];
    };

    static NTSTATUS Query(const char* keyPath, const char* valueName, Value* value) {
        char machinePath[kMaxName];
        WideName path;
        WideName name;
        // Any path or value name that cannot be converted or does not fit in kMaxName gives
        // STATUS_OBJECT_NAME_INVALID before the registry is touched.
        if (!NtMachineKeyPath(keyPath, machinePath, sizeof machinePath) ||
            !path.Set("", machinePath) || !name.Set("", valueName)) {
            return STATUS_OBJECT_NAME_INVALID;
        }
        OBJECT_ATTRIBUTES attributes;
        InitializeObjectAttributes(&attributes, &path.string,
                                   OBJ_CASE_INSENSITIVE | OBJ_KERNEL_HANDLE, nullptr, nullptr);
        HANDLE key = nullptr;
        const NTSTATUS opened = ZwOpenKey(&key, KEY_READ, &attributes);
        if (!NT_SUCCESS(opened)) {
            return opened;
        }
        ULONG returned = 0;
        const NTSTATUS status = ZwQueryValueKey(key, &name.string, KeyValuePartialInformation,
                                                value, sizeof *value, &returned);
        // The key is closed on every path after a successful open; the data already sits in
        // *value.
        ZwClose(key);
        return status;
    }
};

class NtHost : public kernel::KernelHost {
  public:
    explicit NtHost(DRIVER_OBJECT* driver) : driver_(driver) {}

    // The hardware, once the driver's load has found it.
    void SetPorts(kernel::PortIo* ports) { ports_ = ports; }
    // Only valid after SetPorts; DriverEntry sets the ports before the core can run.
    kernel::PortIo& Ports() override { return *ports_; }

    // The host keeps a few locks for the driver's lifetime; a driver asking for more shares
    // the last one, which still serialises its requests.
    kernel::RequestLock& NewRequestLock() override {
        // Counts up to kMaxRequestLocks and then stays: the fifth and later callers get locks_[3],
        // the same object as the fourth.
        if (locksUsed_ < kMaxRequestLocks) {
            ++locksUsed_;
        }
        return locks_[locksUsed_ - 1];
    }

    kernel::KernelRegistry& Registry() override { return registry_; }
    void DelayMs(uint32_t ms) override { NtDelayMs(ms); }
    void DebugPrint(const char* text) override { NtDebugPrint(text); }

    kernel::NtStatus PublishDevice(const char* deviceName, const char* linkName,
                                   uint32_t deviceType, kernel::DriverCore* core) override {
        WideName device;
        WideName link;
        // All three checks happen before anything is created, so a bad name or a null core leaves
        // no device behind.
        if (core == nullptr || !device.Set("", deviceName) || !LinkName(linkName, &link)) {
            return STATUS_INVALID_PARAMETER;
        }
        DEVICE_OBJECT* object = nullptr;
        // The device extension is sized for the context; the device is not exclusive, so several
        // handles may be open at once.
        NTSTATUS status = IoCreateDevice(driver_, sizeof(NtDeviceContext), &device.string,
                                         deviceType, 0, FALSE, &object);
        if (!NT_SUCCESS(status)) {
            return status;
        }
        auto* context = static_cast<NtDeviceContext*>(object->DeviceExtension);
        // The extension is zeroed and the link set to an empty name so that WithdrawDevice can
        // compare this device's link before a real one is recorded.
        RtlZeroMemory(context, sizeof *context);
        context->device = object;
        context->link.Set("", "");
        status = IoCreateSymbolicLink(&link.string, &device.string);
        // Without its link the device is removed again, so nothing stays half published.
        if (!NT_SUCCESS(status)) {
            IoDeleteDevice(object);
            return status;
        }
        // The link is recorded only after it exists, and the core last, so requests reaching the
        // device before this point are refused by NtDispatch.
        LinkName(linkName, &context->link);
        context->core = core;
        object->Flags |= DO_BUFFERED_IO;
        // Clearing the initializing flag lets the I/O manager open the device; it happens only
        // once the context is complete.
        object->Flags &= ~DO_DEVICE_INITIALIZING;
        return STATUS_SUCCESS;
    }

    void WithdrawDevice(const char* linkName) override {
        WideName link;
        if (!LinkName(linkName, &link)) {
            return;
        }
        // Walks every device of the driver; the first whose recorded link matches, ignoring case,
        // loses link and device, and an unknown link does nothing.
        for (DEVICE_OBJECT* object = driver_->DeviceObject; object != nullptr;
             object = object->NextDevice) {
            auto* context = static_cast<NtDeviceContext*>(object->DeviceExtension);
            if (SameName(context->link.string, link.string)) {
                IoDeleteSymbolicLink(&context->link.string);
                IoDeleteDevice(object);
                return;
            }
        }
    }

  private:
    DRIVER_OBJECT* driver_;
    kernel::PortIo* ports_ = nullptr;
    NtRequestLock locks_[kMaxRequestLocks];
    size_t locksUsed_ = 0;
    NtKernelRegistry registry_;
};

// The one host of the loaded driver: set by DriverEntry just before the core's entry runs, cleared
// when that entry fails or at unload.
NtHost* g_host = nullptr;

// Create, close and device control. The core expects the buffered method's one system
// buffer; the caller receives at most its own output capacity.
NTSTATUS NTAPI NtDispatch(DEVICE_OBJECT* device, IRP* irp) {
    auto* context = static_cast<NtDeviceContext*>(device->DeviceExtension);
    IO_STACK_LOCATION* stack = IoGetCurrentIrpStackLocation(irp);
    kernel::Request request;
    NTSTATUS status = STATUS_SUCCESS;
    // Create and close carry no data and go to the core as they are; device control carries its
    // code, lengths and system buffer.
    switch (stack->MajorFunction) {
        case IRP_MJ_CREATE:
            request.major = kernel::Major::kCreate;
            break;
        case IRP_MJ_CLOSE:
            request.major = kernel::Major::kClose;
            break;
        case IRP_MJ_DEVICE_CONTROL:
            request.major = kernel::Major::kDeviceControl;
            request.code = stack->Parameters.DeviceIoControl.IoControlCode;
            request.inputLength = stack->Parameters.DeviceIoControl.InputBufferLength;
            request.outputLength = stack->Parameters.DeviceIoControl.OutputBufferLength;
            request.buffer = static_cast<uint8_t*>(irp->AssociatedIrp.SystemBuffer);
            // The low two bits of a control code are its transfer method; only the buffered method
            // is served, and a missing system buffer is allowed only when both lengths are zero.
            if ((request.code & 3u) != METHOD_BUFFERED ||
                (request.buffer == nullptr &&
                 (request.inputLength != 0 || request.outputLength != 0))) {
                status = STATUS_INVALID_PARAMETER;
            }
            break;
        default:
            // Any other major function is refused before the core sees it.
            status = STATUS_INVALID_DEVICE_REQUEST;
            break;
    }
    if (NT_SUCCESS(status)) {
        status =
            context->core != nullptr ? context->core->Dispatch(request) : STATUS_NO_SUCH_DEVICE;
    }
    // The core's count is capped at the caller's output capacity: a core reporting 100 bytes to a
    // 64-byte output buffer completes with 64.
    const uint32_t information =
        request.information < request.outputLength ? request.information : request.outputLength;
    irp->IoStatus.Status = status;
    // A failed request reports no bytes.
    irp->IoStatus.Information = NT_SUCCESS(status) ? information : 0;
    IoCompleteRequest(irp, IO_NO_INCREMENT);
    return status;
}

void NTAPI NtUnload(DRIVER_OBJECT*) {
    if (g_host != nullptr) {
        // The core's unload runs first, while the host it uses is still alive; then the host,
        // built with placement new, is destroyed by hand and its pool block freed.
        NtCoreDriverUnload(g_host);
        g_host->~NtHost();
        ExFreePoolWithTag(g_host, kNtPoolTag);
        g_host = nullptr;
    }
}

// "\Registry\Machine\System\...\Services\NAME" -> "System\...\Services\NAME" in ASCII.
bool ServiceKeyOf(const UNICODE_STRING* registryPath, char* key, size_t size) {
    // The prefix has 18 characters; it is compared ignoring case, and every character, prefix or
    // not, must be ASCII.
    static constexpr char kMachine[] = "\\Registry\\Machine\\";
    const size_t skip = sizeof kMachine - 1;
    const size_t length = registryPath != nullptr ? registryPath->Length / sizeof(WCHAR) : 0;
    // Rejects a path that is only the prefix and a key that would leave no room for the
    // terminator: with size 128, at most 127 key characters.
    if (length <= skip || length - skip >= size) {
        return false;
    }
    for (size_t i = 0; i < length; ++i) {
        const WCHAR c = registryPath->Buffer[i];
        if (c >= 0x80 || (i < skip && RtlUpcaseUnicodeChar(c) !=
                                          RtlUpcaseUnicodeChar(static_cast<WCHAR>(kMachine[i])))) {
            return false;
        }
        if (i >= skip) {
            key[i - skip] = static_cast<char>(c);
        }
    }
    key[length - skip] = '\0';
    return true;
}

}  // namespace

void NtDelayMs(uint32_t ms) {
    // Puts the calling thread to sleep, non-alertably; 5 ms becomes an interval of -50,000.
    LARGE_INTEGER interval;
    interval.QuadPart = -10000LL * static_cast<LONGLONG>(ms);  // relative, in 100 ns
    KeDelayExecutionThread(KernelMode, FALSE, &interval);
}

uint64_t NtNowMs() {
    LARGE_INTEGER frequency;
    const LARGE_INTEGER count = KeQueryPerformanceCounter(&frequency);
    // A non-positive frequency yields 0 rather than a division by zero.
    if (frequency.QuadPart <= 0) {
        return 0;
    }
    const uint64_t ticks = static_cast<uint64_t>(count.QuadPart);
    const uint64_t perSecond = static_cast<uint64_t>(frequency.QuadPart);
    // Whole seconds and the remainder are scaled separately so ticks * 1000 cannot overflow:
    // 25,000,000 ticks at 10 MHz give 2 * 1000 + 5,000,000 * 1000 / 10,000,000 = 2500 ms.
    return ticks / perSecond * 1000 + ticks % perSecond * 1000 / perSecond;
}

void NtDebugPrint(const char* text) {
    if (text != nullptr) {
        // The text is an argument, not the format, so a '%' in it prints as itself.
        DbgPrint("%s", text);
    }
}

// The kernel calls the entry, the dispatch and the unload routine with the standard call.
extern "C" NTSTATUS NTAPI DriverEntry(DRIVER_OBJECT* driver, UNICODE_STRING* registryPath) {
    char serviceKey[kMaxName];
    // A path that cannot be shortened leaves an empty service key; the load goes on and
    // NtHardwarePorts gets the empty string.
    if (!ServiceKeyOf(registryPath, serviceKey, sizeof serviceKey)) {
        serviceKey[0] = '\0';
    }
    void* memory = PoolAllocate(sizeof(NtHost));
    if (memory == nullptr) {
        return STATUS_INSUFFICIENT_RESOURCES;
    }
    // Built in pool memory with placement new; every exit that gives the host up runs the
    // destructor by hand before freeing the block.
    NtHost* host = new (memory) NtHost(driver);
    kernel::NtStatus portStatus = STATUS_SUCCESS;
    // The hardware is looked up before any entry point is installed, so a load without ports
    // returns with nothing registered.
    kernel::PortIo* ports = NtHardwarePorts(host->Registry(), serviceKey, &portStatus);
    if (ports == nullptr) {
        host->~NtHost();
        ExFreePoolWithTag(host, kNtPoolTag);
        // A null result with a success status still fails the load, as STATUS_NO_SUCH_DEVICE;
        // otherwise the lookup's own status is returned.
        return NT_SUCCESS(portStatus) ? STATUS_NO_SUCH_DEVICE : static_cast<NTSTATUS>(portStatus);
    }
    host->SetPorts(ports);
    // Dispatch and unload are installed and g_host set before the core's entry, so devices the
    // core publishes during that entry are already served.
    for (UCHAR major : {IRP_MJ_CREATE, IRP_MJ_CLOSE, IRP_MJ_DEVICE_CONTROL}) {
        driver->MajorFunction[major] = NtDispatch;
    }
    driver->DriverUnload = NtUnload;
    g_host = host;
    const NTSTATUS status = static_cast<NTSTATUS>(NtCoreDriverEntry(host));
    if (!NT_SUCCESS(status)) {
        // On a failing entry the unload routine is withdrawn, so the host freed here is never
        // reached again through NtUnload.
        driver->DriverUnload = nullptr;
        g_host = nullptr;
        host->~NtHost();
        ExFreePoolWithTag(host, kNtPoolTag);
    }
    return status;
}

// The service control manager.
#include <windows.h>

#include "platform/win32/backends.h"

namespace platform::win32_backend {

namespace {

// ToSc and FromSc only reinterpret the bits, so every wrapper below hands back the system's handle
// as it is: a failed OpenManager, Open or Create gives the converted null handle, and the caller
// must test for it.
SC_HANDLE ToSc(ScHandle handle) {
    return reinterpret_cast<SC_HANDLE>(handle);
}

ScHandle FromSc(SC_HANDLE handle) {
    return reinterpret_cast<ScHandle>(handle);
}

// Create passes the configuration's tagId on as a DWORD* for the system to write the tag through,
// which needs the two widths to agree.
static_assert(sizeof(DWORD) == sizeof(uint32_t), "a service tag is a DWORD");

}  // namespace

ScHandle Win32ServiceControl::OpenManager(uint32_t access) {
    return FromSc(::OpenSCManagerA(nullptr, nullptr, access));
}

ScHandle Win32ServiceControl::Open(ScHandle manager, const char* name, uint32_t access) {
    return FromSc(::OpenServiceA(ToSc(manager), name, access));
}

ScHandle Win32ServiceControl::Create(ScHandle manager, const ServiceConfig& c) {
    DWORD* tag = reinterpret_cast<DWORD*>(c.tagId);
    return FromSc(::CreateServiceA(ToSc(manager), c.name, c.displayName, c.access, c.serviceType,
                                   c.startType, c.errorControl, c.binaryPath, c.loadOrderGroup, tag,
                                   c.dependencies, c.account, c.password));
}

bool Win32ServiceControl::Start(ScHandle service) {
    return ::StartServiceA(ToSc(service), 0, nullptr) != FALSE;
}

// status starts zeroed and is copied out whether or not the control succeeds, so where the system
// writes nothing back the caller reads state 0.
bool Win32ServiceControl::Stop(ScHandle service, uint32_t* currentState) {
    SERVICE_STATUS status{};
    const BOOL ok = ::ControlService(ToSc(service), SERVICE_CONTROL_STOP, &status);
    if (currentState != nullptr) {
        *currentState = status.dwCurrentState;
    }
    return ok != FALSE;
}

bool Win32ServiceControl::Delete(ScHandle service) {
    return ::DeleteService(ToSc(service)) != FALSE;
}

bool Win32ServiceControl::CloseServiceHandle(ScHandle handle) {
    return ::CloseServiceHandle(ToSc(handle)) != FALSE;
}

}  // namespace platform::win32_backend

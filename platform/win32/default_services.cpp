// The services of a process on Windows: the system calls themselves.
#include "platform/win32/backends.h"

namespace platform {

UserServices& Services() {
    // Never destroyed: the library's process-detach teardown may still use them.
    static UserServices* services = [] {
        using namespace win32_backend;
        auto* s = new UserServices;
        s->threadError = new Win32ThreadError;
        s->device = new Win32DeviceIo;
        s->registry = new Win32Registry;
        s->serviceControl = new Win32ServiceControl;
        s->files = new Win32Files;
        s->ui = new Win32Ui;
        s->clock = new Win32Clock;
        s->baseBoard = new Win32BaseBoard;
        return s;
    }();
    return *services;
}

}  // namespace platform

// The real I/O ports of the machine: byte-wide port input and output.
#include <new>

#include "platform/nt/ddk.h"
#include "platform/nt/nt_host.h"

namespace {

class NtPortIo : public kernel::PortIo {
  public:
    uint8_t InByte(uint16_t port) override { return READ_PORT_UCHAR(Address(port)); }
    void OutByte(uint16_t port, uint8_t value) override { WRITE_PORT_UCHAR(Address(port), value); }

  private:
    static PUCHAR Address(uint16_t port) {
        return reinterpret_cast<PUCHAR>(static_cast<ULONG_PTR>(port));
    }
};

NtPortIo* g_ports = nullptr;

}  // namespace

// The ports need no set-up; the object lives as long as the driver image.
kernel::PortIo* NtHardwarePorts(kernel::KernelRegistry&, const char*, kernel::NtStatus* status) {
    if (g_ports == nullptr) {
        void* memory = ExAllocatePoolWithTag(NonPagedPool, sizeof(NtPortIo), kNtPoolTag);
        if (memory == nullptr) {
            *status = STATUS_INSUFFICIENT_RESOURCES;
            return nullptr;
        }
        g_ports = new (memory) NtPortIo;
    }
    return g_ports;
}

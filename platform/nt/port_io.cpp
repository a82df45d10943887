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

// Static room for the one object: no allocation to fail or to leak across driver reloads, and
// no constructor run at image load (a driver image runs none).
alignas(NtPortIo) unsigned char g_portsRoom[sizeof(NtPortIo)];
NtPortIo* g_ports = nullptr;

}  // namespace

// The ports need no set-up; the object lives as long as the driver image.
kernel::PortIo* NtHardwarePorts(kernel::KernelRegistry&, const char*, kernel::NtStatus*) {
    if (g_ports == nullptr) {
        g_ports = new (g_portsRoom) NtPortIo;
    }
    return g_ports;
}

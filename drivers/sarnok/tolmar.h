// Sarnok's core: the TOLMAR device, its registry configuration, the binding of the hardware
// monitor, watchdog and digital I/O families to their chip members, and the dispatch of the
// eighteen control codes. Free of any platform: it reaches the hardware through
// kernel::PortIo, the registry through kernel::KernelRegistry, and serialises whole requests
// with a kernel::RequestLock that may be held across a DelayMs.
#pragma once

#include <cstdint>

#include "drivers/common/driver_frame.h"
#include "drivers/sarnok/dio.h"
#include "drivers/sarnok/hwm.h"
#include "drivers/sarnok/superio.h"
#include "drivers/sarnok/tolmar_ioctl.h"
#include "drivers/sarnok/wdt.h"
#include "platform/kernel.h"

namespace sarnok {

using kernel::NtStatus;

class Tolmar;

// Chip type codes of the "SuperIO" values.
constexpr uint32_t kChipIt87 = 0;
constexpr uint32_t kChipW83627 = 1;
constexpr uint32_t kChipW83627Too = 2;
constexpr uint32_t kChipF81216 = 4;
constexpr uint32_t kChipSch3114 = 5;
constexpr uint32_t kChipF81865 = 6;
constexpr uint32_t kChipPorts = 16;  // register-defined I/O ports, no chip

// Device types of the "DeviceType" values.
constexpr uint32_t kWdtOnSuperIo = 1;
constexpr uint32_t kDioGroupMode = 1;
constexpr uint32_t kDioPerBitMode = 3;
constexpr uint32_t kDioPerBitPorts = 4;

// Per-bit tables hold one entry per bit; the counts are 8-bit.
constexpr uint32_t kPerBitTableSize = 256;

constexpr const char* kConfigKey = "\\Registry\\Machine\\Software\\ZEP\\TOLMAR\\";

struct TolmarConfig {
    uint32_t HwmChipType = 0;
    uint32_t WdtDeviceType = 0;
    uint32_t WdtChipType = 0;
    uint32_t DioDeviceType = 0;
    uint32_t DioChipType = 0;
    uint8_t DioInSel = 0;
    uint8_t DioOutSel = 0;
    uint16_t InAddr[kPerBitTableSize] = {};
    uint16_t OutAddr[kPerBitTableSize] = {};
    uint8_t InMask[kPerBitTableSize] = {};
    uint8_t OutMask[kPerBitTableSize] = {};
    bool loaded = false;
};

// A chip member of a family: the chip type codes it serves, its detection and set-up, and
// its table.
template <typename Ops>
struct ChipMember {
    uint32_t chipType;
    bool (*Detect)(Tolmar& t);
    const Ops* ops;
};

// Outcome of a detection shared by the families (SCH3114 and F81865 families).
enum class SharedDetect : uint8_t { kNotRun, kFound, kNotFound };

struct Sch3114Chip {
    SharedDetect state = SharedDetect::kNotRun;
    uint16_t runtimeBase = 0;  // runtime registers are plain ports at base + offset
};

struct F81865Chip {
    SharedDetect state = SharedDetect::kNotRun;
    SioChip chip = {};
    uint16_t id = 0;
    uint8_t fanLimit = 0;
};

// The device; the driver frame serves each request whole under the request lock.
class Tolmar : public drivers::DeviceFrame {
  public:
    explicit Tolmar(kernel::KernelHost& host);

    // Loads the configuration and binds the hardware monitor, the watchdog and the digital
    // I/O, in that order.
    void BindFamilies();

    // Registry access as the members use it.
    bool ReadConfigDword(const char* subkey, const char* name, uint32_t* value);
    // One list query of REG_DWORD values with a default of 0 each, the key optional. False
    // when the registry cannot be read.
    bool QueryConfigDwords(const char* subkey, const char* const* names, uint32_t* values,
                           uint32_t count);
    bool LoadTolmarConfig();
    void ReadPerBitTables();

    // Debug trace, formatted by drivers::FormatTrace with the arguments in order.
    void Trace(const char* format, int32_t a = 0, int32_t b = 0, int32_t c = 0, int32_t d = 0);
    void DelayMs(uint32_t ms) { host_.DelayMs(ms); }
    kernel::PortIo& Ports() { return ports_; }

    // The detections shared by the families; each runs at most once per driver load.
    bool DetectSch3114();
    bool DetectF81865();

    TolmarConfig config;
    const HwmChipOps* hwm = nullptr;
    const WdtChipOps* wdt = nullptr;
    const DioChipOps* dio = nullptr;
    Sch3114Chip sch3114;
    F81865Chip f81865;
    WdtState wdtState;
    HwmState hwmState;
    DioState dioState;

  protected:
    NtStatus Admit(const drivers::ControlRule& rule, const kernel::Request& request) override;
    NtStatus Control(const drivers::ControlRule& rule, kernel::Request& request) override;

  private:
    kernel::KernelHost& host_;
    // Whether the debug channel is shown, asked at the first trace of a load or a request: a
    // request may trace every register it reads, and formatting costs more than the port
    // accesses.
    bool askListening_ = true;
    bool tracing_ = true;
    kernel::PortIo& ports_;
};

// The portable driver entry: creates the device core over the host, binds its families, then
// publishes it as "\Device\Tolmar0" with the link "\DosDevices\TolmarDev", so that no
// request meets a half-bound driver. The unload withdraws the device and frees the core; no
// chip register is touched.
kernel::NtStatus TolmarDriverEntry(kernel::KernelHost* host);
void TolmarDriverUnload(kernel::KernelHost* host);

}  // namespace sarnok

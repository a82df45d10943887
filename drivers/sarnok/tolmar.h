// Sarnok's core: the TOLMAR device, its registry configuration, the binding of the hardware
// monitor, watchdog and digital I/O families to their chip members, and the dispatch of the
// eighteen control codes. Free of any platform: it reaches the hardware through
// kernel::PortIo, the registry through kernel::KernelRegistry, and serialises whole requests
// with a kernel::RequestLock that may be held across a DelayMs.
#pragma once

#include <cstdint>

#include "drivers/sarnok/dio.h"
#include "drivers/sarnok/superio.h"
#include "drivers/sarnok/tolmarioctl.h"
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

// The operation tables a chip member fills; the slot order is the wire contract's.
struct HwmChipOps {
    void (*GetData)(Tolmar& t, uint8_t* record);               // a cleared 36-byte record
    int32_t (*FanControl)(Tolmar& t, const uint8_t* request);  // 0 or -1
};

struct WdtChipOps {
    NtStatus (*SetTimeout)(Tolmar& t, const TolmarWdtTimeout& timeout);
    void (*Start)(Tolmar& t);
    void (*Stop)(Tolmar& t);
    void (*Trigger)(Tolmar& t);
    void (*GetCaps)(Tolmar& t, TolmarWdtCaps* caps);
};

// The five operations from CdReadStatus on exist only for register-defined digital I/O.
struct DioChipOps {
    uint16_t (*GetConfig)(Tolmar& t);
    uint16_t (*Read)(Tolmar& t, uint32_t which);
    void (*Write)(Tolmar& t, uint16_t value);
    uint8_t (*CdReadStatus)(Tolmar& t);
    void (*CdPulse)(Tolmar& t, uint8_t number);
    void (*CdSetLevel)(Tolmar& t, uint8_t number, uint8_t level);
    uint8_t (*CdGetCount)(Tolmar& t);
    void (*SetDirectionMask)(Tolmar& t, uint8_t mask);
};

// A chip member of a family: the chip type codes it serves, its detection and set-up, and
// its table. A member without detection is not provided (yet) and leaves the family unbound.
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

// The register-defined watchdog's port words.
struct WdtPortWords {
    uint16_t start = 0;
    uint16_t stop = 0;
    uint16_t timeout = 0;
    uint16_t reset = 0;
    uint16_t stopBeforeReset = 0;
};

// The bound watchdog member's state, kept between requests.
struct WdtState {
    uint16_t count = 0;         // the stored count; 8 bits except on the ITE wide timer
    SioChip chip = {};          // where the chip answered and its key
    bool wideTimer = false;     // ITE: 16-bit counter
    bool alternateSet = false;  // Winbond: the chip id selected the lower register set
    WdtPortWords words;         // register-defined ports
};

class Tolmar : public kernel::DriverCore {
  public:
    explicit Tolmar(kernel::KernelHost& host);

    // Loads the configuration and binds the hardware monitor, the watchdog and the digital
    // I/O, in that order.
    void BindFamilies();

    kernel::NtStatus Dispatch(kernel::Request& request) override;

    // Registry access as the members use it.
    bool ReadConfigDword(const char* subkey, const char* name, uint32_t* value);
    // One list query of REG_DWORD values with a default of 0 each, the key optional. False
    // when the registry cannot be read.
    bool QueryConfigDwords(const char* subkey, const char* const* names, uint32_t* values,
                           uint32_t count);
    bool LoadTolmarConfig();
    void ReadPerBitTables();

    // Debug trace: %d, %ld, %x and %0Nx take the arguments in order.
    void Trace(const char* format, int32_t a = 0, int32_t b = 0, int32_t c = 0, int32_t d = 0);
    void DelayMs(uint32_t ms) { host_.DelayMs(ms); }
    kernel::PortIo& Ports() { return ports_; }

    // The detections shared by the families; each runs at most once per driver load.
    bool DetectSch3114();
    bool Detect_F81865();

    TolmarConfig config;
    const HwmChipOps* hwm = nullptr;
    const WdtChipOps* wdt = nullptr;
    const DioChipOps* dio = nullptr;
    Sch3114Chip sch3114;
    F81865Chip f81865;
    WdtState wdtState;
    DioState dioState;

  private:
    NtStatus DeviceControl(kernel::Request& request);

    kernel::KernelHost& host_;
    kernel::PortIo& ports_;
    kernel::RequestLock& lock_;
};

// The members' tables and detections, one source each.
extern const WdtChipOps kWdtIt87Ops;
extern const WdtChipOps kWdtW83627Ops;
extern const WdtChipOps kWdtF81216Ops;
extern const WdtChipOps kWdtSch3114Ops;
extern const WdtChipOps kWdtF81865Ops;
extern const WdtChipOps kWdtPortsOps;
bool WdtIt87Detect(Tolmar& t);
bool WdtW83627Detect(Tolmar& t);
bool WdtF81216Detect(Tolmar& t);
bool WdtSch3114Detect(Tolmar& t);
bool WdtF81865Detect(Tolmar& t);
bool WdtPortsDetect(Tolmar& t);

// The checks every chip member's SetTimeout makes before touching a port: seconds or minutes,
// a count up to maxCount. An accepted count is stored for later starts; a refused one
// changes nothing.
NtStatus WdtAcceptTimeout(Tolmar& t, const TolmarWdtTimeout& timeout, uint32_t maxCount);
constexpr uint16_t kWdtMaxCount = 255;
constexpr uint16_t kWdtUnitsBoth = 3;
// GetCaps of the chips with an 8-bit counter: 255, seconds and minutes.
void WdtGetCaps8Bit(Tolmar& t, TolmarWdtCaps* caps);

// The portable driver entry: creates the device core over the host, publishes it as
// "\Device\Tolmar0" with the link "\DosDevices\TolmarDev", then binds its families. The
// unload withdraws the device and frees the core; no chip register is touched.
kernel::NtStatus TolmarDriverEntry(kernel::KernelHost* host);
void TolmarDriverUnload(kernel::KernelHost* host);

}  // namespace sarnok

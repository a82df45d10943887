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

// The bound hardware-monitor member's state, fixed at detection.
struct HwmState {
    static constexpr uint32_t kFans = 5;
    uint16_t indexPort = 0;  // the monitoring block's index and data ports
    uint16_t dataPort = 0;
    uint16_t chipId = 0;
    char version = 0;              // ITE: the chip version letter
    uint32_t divisor[kFans] = {};  // ITE and Winbond fan divisors
    uint8_t highestFan = 0;        // Winbond: the highest fan index fan control takes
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
    HwmState hwmState;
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

// The hardware-monitor members' tables and detections with set-up, one source each.
extern const HwmChipOps kHwmIt87Ops;
extern const HwmChipOps kHwmW83627Ops;
extern const HwmChipOps kHwmSch3114Ops;
extern const HwmChipOps kHwmF81865Ops;
bool HwmIt87Detect(Tolmar& t);
bool HwmW83627Detect(Tolmar& t);
bool HwmSch3114Detect(Tolmar& t);
bool HwmF81865Detect(Tolmar& t);

// What the hardware-monitor members share: the monitoring block's registers through its index
// and data ports, and the record's fields.
// The block's index port is base + indexOffset, its data port the next one. False (nothing
// kept) for a block at 0 or one whose ports would run past the end of the port space.
bool HwmUseBlock(Tolmar& t, uint16_t base, uint16_t indexOffset);
uint8_t HwmRead(Tolmar& t, uint8_t reg);
void HwmWrite(Tolmar& t, uint8_t reg, uint8_t value);
// A 16-bit fan count from the registers holding its high and low byte.
uint16_t HwmReadCount(Tolmar& t, uint8_t hi, uint8_t lo);
// clockPerMinute / (count x divisor); 0 rpm for a count of 0.
uint32_t HwmFanSpeed(uint32_t clockPerMinute, uint32_t count, uint32_t divisor);
constexpr uint32_t kHwmVoltOffset = 20;  // voltage channel n is record byte 20 + n
constexpr uint32_t kHwmTempOffset = 30;  // temperature n (1-3) is record byte 29 + n
void HwmPutFan(uint8_t* record, uint32_t fan, uint32_t rpm);  // fan 1-5
uint32_t HwmGetFan(const uint8_t* record, uint32_t fan);
// A temperature sensor without its diode reports 0x80; it reads as 0.
uint8_t HwmSensorOrZero(uint8_t raw);

// The portable driver entry: creates the device core over the host, binds its families, then
// publishes it as "\Device\Tolmar0" with the link "\DosDevices\TolmarDev", so that no
// request meets a half-bound driver. The unload withdraws the device and frees the core; no
// chip register is touched.
kernel::NtStatus TolmarDriverEntry(kernel::KernelHost* host);
void TolmarDriverUnload(kernel::KernelHost* host);

}  // namespace sarnok

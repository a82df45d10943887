/*
 * Models a W83627-family chip on MonitorBlockChip: MakeW83627State presets the register image, and
 * W83627Chip ties watchdog-device configuration writes to SioWatchdog. It serves GPIO data reads
 * from pins and gives the monitor block banked registers 0x50-0x5F, with fan counts computed on
 * read. ChipId is read from the live register 0x20, so the watchdog register set, whether GPIO
 * group 2 exists and the reset pin rule follow whatever that register holds.
 */
#include "sim/sio_w83627.h"

#include <type_traits>
#include <utility>

namespace sim {

// The state can live in memory shared by the processes on one board.
static_assert(std::is_trivially_copyable_v<W83627State>);

namespace {
constexpr uint32_t kTachClock = 1350000;  // counts per minute
constexpr int kFanOutputs = 4;
// Fans 1-4: output register, mode register and its mode bits.
struct FanDrive {
    uint8_t output, config, modeBits;
};
// E.g. fan 3 is driven by output 0x11 and runs under mode bits 2-1 of register 0x12.
constexpr FanDrive kDrives[kFanOutputs] = {
    {0x01, 0x04, 0x0C}, {0x03, 0x04, 0x30}, {0x11, 0x12, 0x06}, {0x61, 0x62, 0x70}};
// Fans 1-5: bank and register of the count.
struct FanCount {
    uint8_t bank, reg;
};
constexpr FanCount kCounts[SioMonitor::kFans] = {
    {0, 0x28}, {0, 0x29}, {0, 0x2A}, {0, 0x3F}, {5, 0x53}};
bool Banked(uint8_t reg) {
    return reg >= 0x50 && reg <= 0x5F;
}
}  // namespace

W83627State MakeW83627State(const W83627Setup& setup) {
    W83627State s;
    s.sio.indexPort = setup.indexPort;
    SetKey(s.sio, {0x87, 0x87});
    SetChipId(s.sio, setup.chipId, setup.revision);
    // Only the 0x88 chip starts with the pin set as GPIO, so Advance does not reset the board
    // until bit 0 is cleared.
    if (setup.chipId == 0x88) {
        s.sio.global[W83627Chip::kRegPinSelect] = 0x01;
    }
    PresetActiveDevice(s.sio, W83627Chip::kDeviceMonitor, setup.monitorBase);
    if (setup.gpioEnabled) {
        PresetRegister(s.sio, 7, sio::kRegActivate, 0x09);
        PresetRegister(s.sio, 9, sio::kRegActivate, 0x0F);
        PresetRegister(s.sio, 0, 0x29, 0x08);
    }
    // All three groups get an all-input direction, including group 2 on chips other than 0xA2.
    for (const W83627Chip::GpioGroup& g :
         {W83627Chip::kGroup1, W83627Chip::kGroup2OnA2, W83627Chip::kGroup6}) {
        PresetRegister(s.sio, g.ldn, g.direction, 0xFF);  // all inputs at power-up
    }
    uint8_t* bank0 = s.monitor.regs[0];
    // 0x50 puts 01 in bits 5-4 and bits 7-6, and 0x40 puts 01 in 0x4B bits 7-6, so each fan's
    // exponent is 1.
    bank0[0x47] = 0x50;  // fans 1 and 2 divide by 2
    bank0[0x4B] = 0x40;  // fan 3 too
    for (const FanDrive& d : kDrives) {
        // Output 0xFF is full duty, so fans 1-4 run full.
        bank0[d.output] = 0xFF;
    }
    return s;
}

W83627Chip::WatchdogRegs W83627Chip::RegsFor(uint8_t chipId) {
    return chipId == 0x60 || chipId == 0x68 ? kW83697Regs : kStandardRegs;
}

W83627Chip::W83627Chip(W83627State& state, platform::Clock& clock, ResetLine reset)
    : MonitorBlockChip(state.sio, state.monitor, kDeviceMonitor, clock, std::move(reset)),
      state_(state) {}

bool W83627Chip::WatchdogActive() const {
    return (Peek(kDeviceWatchdog, sio::kRegActivate) & 0x01) != 0;
}

void W83627Chip::Advance(uint64_t now) {
    if (!state_.watchdog.ExpireIfDue(now)) {
        return;
    }
    const WatchdogRegs regs = RegsFor(ChipId());
    // The counter register is cleared, so a read after expiry shows 0.
    DeviceReg(kDeviceWatchdog, regs.counter) = 0;
    DeviceReg(kDeviceWatchdog, regs.control) |= kTimedOut;
    // Any chip other than 0x88 always resets; the 0x88 chip resets only while bit 0 of register
    // 0x2D is clear.
    const bool pinIsWatchdog = ChipId() != 0x88 || (config_.global[kRegPinSelect] & 0x01) == 0;
    if (pinIsWatchdog) {
        ResetBoard();
    }
}

const W83627Chip::GpioGroup* W83627Chip::GroupAt(uint8_t ldn, uint8_t reg) const {
    for (const GpioGroup* g : {&kGroup1, &kGroup2OnA2, &kGroup6}) {
        // Group 2 matches only while the chip id is 0xA2.
        if (g->ldn == ldn && g->data == reg && (g != &kGroup2OnA2 || ChipId() == 0xA2)) {
            return g;
        }
    }
    return nullptr;
}

const W83627Chip::GpioGroup* W83627Chip::GroupOfPort(int port) const {
    for (const GpioGroup* g : {&kGroup1, &kGroup2OnA2, &kGroup6}) {
        // Port is group - 1, e.g. port 0 is group 1, port 5 group 6, and port 1 exists only on
        // chip 0xA2.
        if (g->group - 1 == port && (g != &kGroup2OnA2 || ChipId() == 0xA2)) {
            return g;
        }
    }
    return nullptr;
}

bool W83627Chip::PinOutput(int pin, bool* latch) {
    const GpioGroup* g = GroupOfPort(pin / 8);
    const uint8_t bit = static_cast<uint8_t>(1u << (pin % 8));
    if (g == nullptr || (Peek(g->ldn, g->direction) & bit) != 0) {
        return false;
    }
    *latch = (Peek(g->ldn, g->data) & bit) != 0;
    return true;
}

uint8_t W83627Chip::ReadConfig(uint8_t reg) {
    // GPIO data registers are checked before the watchdog; they live in devices 7 and 9, never in
    // device 8.
    if (const GpioGroup* g = GroupAt(SelectedDevice(), reg)) {
        const uint8_t inputs = Reg(g->direction);
        return GpioLevels(state_.pins, g->group - 1, static_cast<uint8_t>(~inputs), Reg(reg));
    }
    if (SelectedDevice() == kDeviceWatchdog && reg == RegsFor(ChipId()).counter &&
        state_.watchdog.running) {
        return static_cast<uint8_t>(state_.watchdog.Remaining(Now()));
    }
    return SuperIoChip::ReadConfig(reg);
}

void W83627Chip::WriteConfig(uint8_t reg, uint8_t value) {
    // The base class stores the value first, so WatchdogActive sees a new activate value.
    SuperIoChip::WriteConfig(reg, value);
    if (SelectedDevice() != kDeviceWatchdog) {
        return;
    }
    const WatchdogRegs regs = RegsFor(ChipId());
    // Deactivating stops the counter; activating does not start it until the counter is written.
    if (reg == sio::kRegActivate && !WatchdogActive()) {
        state_.watchdog.Stop();
    } else if (reg == regs.mode) {
        state_.watchdog.SetUnit(Now(),
                                (value & regs.minutesBit) != 0 ? sio::kMinuteMs : sio::kSecondMs);
    } else if (reg == regs.counter) {
        // While the device is inactive, a counter write loads 0, which stops it.
        state_.watchdog.Load(Now(), WatchdogActive() ? value : 0);
    }
}

}  // namespace sim

namespace sim {

uint8_t& W83627Chip::MonitorReg(uint8_t bank, uint8_t reg) {
    // Only registers 0x50-0x5F follow the bank, reduced modulo kBanks; all others use bank 0.
    return state_.monitor.regs[Banked(reg) ? bank % SioMonitor::kBanks : 0][reg];
}

uint8_t W83627Chip::MonitorReg(uint8_t bank, uint8_t reg) const {
    return state_.monitor.regs[Banked(reg) ? bank % SioMonitor::kBanks : 0][reg];
}

uint32_t W83627Chip::FanDivisor(int fan) const {
    const uint8_t a = MonitorReg(0, 0x47), b = MonitorReg(0, 0x5D), g = MonitorReg(0, 0x4B);
    const uint8_t d = MonitorReg(0, 0x59), e = MonitorReg(0, 0x4C);
    // Each exponent is three bits, e.g. a = 0x50 and b = 0 give fan 1 exponent 1 and divisor 2;
    // fan 3 with b bit 7 set and g bits 7-6 = 3 gets exponent 7 and divisor 128.
    const int exponents[SioMonitor::kFans] = {
        ((b >> 5) & 1) * 4 + ((a >> 4) & 3), ((b >> 6) & 1) * 4 + ((a >> 6) & 3),
        ((b >> 7) & 1) * 4 + ((g >> 6) & 3), ((e >> 7) & 1) * 4 + (d & 3),
        ((d >> 7) & 1) * 4 + ((d >> 2) & 3)};
    return 1u << exponents[fan];
}

uint32_t W83627Chip::FanRpm(int fan) const {
    const uint32_t full = state_.monitor.fanFullRpm[fan];
    // Fan 5 has no output register and always runs full.
    if (fan >= kFanOutputs) {
        return full;
    }
    const FanDrive& d = kDrives[fan];
    // Any non-zero mode bit counts as the chip running the fan itself, at full speed.
    if ((MonitorReg(0, d.config) & d.modeBits) != 0) {
        return full;
    }
    return full * MonitorReg(0, d.output) / 0xFF;
}

uint8_t W83627Chip::ReadMonitor(uint8_t reg) {
    for (int fan = 0; fan < SioMonitor::kFans; ++fan) {
        const FanCount& c = kCounts[fan];
        // Fan counts 0x28-0x3F match in every bank; fan 5's 0x53 only matches while bank 5 is
        // selected.
        if (reg == c.reg && (!Banked(reg) || Bank() == c.bank)) {
            return static_cast<uint8_t>(TachCount(FanRpm(fan), kTachClock, FanDivisor(fan), 0xFF));
        }
    }
    return MonitorReg(Bank(), reg);
}

void W83627Chip::WriteMonitor(uint8_t reg, uint8_t value) {
    // Register 0x4E is outside the banked range, so the bank select itself always lives in bank 0.
    MonitorReg(Bank(), reg) = value;
}

}  // namespace sim

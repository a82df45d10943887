// Fintek F81216: a multi-UART chip whose entry key is strapped on the board to one of 0x77,
// 0xA0, 0x87 or 0x67, written twice; exit 0xAA. Chip id: register 0x20 high, 0x21 low
// (0x0208, or 0x0216 on the AD part).
//
// Watchdog, logical device 8, counting only while the device is active: register 0xF0 bit 2
// selects minutes (seconds when clear), register 0xF1 is the counter (a write loads it, 0
// stops it, a read shows what is left). At zero the board resets.
#pragma once

#include <cstdint>

#include "sim/superio.h"

namespace sim {

struct F81216Setup {
    uint16_t chipId = 0x0208;
    uint8_t key = 0x87;  // the strapped key: 0x77, 0xA0, 0x87 or 0x67
    uint16_t indexPort = sio::kFirstPair;
};

struct F81216State {
    SioConfigSpace sio;
    SioWatchdog watchdog;
};

F81216State MakeF81216State(const F81216Setup& setup);

class F81216Chip : public SuperIoChip {
  public:
    static constexpr uint8_t kDeviceWatchdog = 8;
    static constexpr uint8_t kRegWdtConfig = 0xF0;
    static constexpr uint8_t kRegWdtCounter = 0xF1;
    static constexpr uint8_t kWdtMinutes = 0x04;

    F81216Chip(F81216State& state, platform::Clock& clock, ResetLine reset);

    const SioWatchdog& Watchdog() const { return state_.watchdog; }

  protected:
    uint8_t ReadConfig(uint8_t reg) override;
    void WriteConfig(uint8_t reg, uint8_t value) override;
    void Advance(uint64_t now) override;

  private:
    F81216State& state_;
};

using F81216 = OwnedChip<F81216Chip, F81216State>;

}  // namespace sim

// Hardware monitor on the ITE IT87 family (IT8712, IT8718, IT8783): the environment
// controller of logical device 4, found at the first port pair only. Fan counts are 16 bits
// once the set-up has switched the wide counters on.
#include "drivers/sarnok/tolmar.h"

namespace sarnok {

namespace {

constexpr uint16_t IT8712_ID = 0x8712;
constexpr uint16_t IT8718_ID = 0x8718;
constexpr uint16_t IT8783_ID = 0x8783;
constexpr uint8_t IT87_VERSION_MASK = 0x0F;
constexpr uint8_t IT8718_VERSION = 8;
constexpr uint8_t IT8783_VERSION = 6;

constexpr uint8_t IT87_LDN_EC = 0x04;
constexpr uint16_t IT87_EC_INDEX_OFFSET = 5;  // data port at base + 6

// Environment controller registers.
constexpr uint8_t IT87_REG_FAN_DIV = 0x0B;
constexpr uint8_t IT87_REG_FAN_16BIT = 0x0C;
constexpr uint8_t IT87_FAN_16BIT_ON = 0x37;  // the wide counters of fans 1-5
constexpr uint8_t IT87_REG_FAN_MAIN_CTRL = 0x13;
constexpr uint8_t IT87_FAN_TACHS_ON = 0x70;  // the tachometers of fans 1-3
constexpr uint8_t IT87_REG_FAN_CTL = 0x14;   // on/off of fans 1-3
constexpr uint8_t IT87_REG_VIN0 = 0x20;      // VIN0-VIN8 in 0x20-0x28
constexpr uint32_t IT87_VOLTAGES = 9;
constexpr uint8_t IT87_REG_TEMP1 = 0x29;  // TEMP1-TEMP3 in 0x29-0x2B
constexpr uint32_t IT87_TEMPS = 3;

// Speed is 1350000 / (count x divisor). For example, a count of 338 with divisor 2 gives 1350000 /
// 676 = 1997 rpm.
constexpr uint32_t kTachClock = 1350000;  // counts per minute
constexpr uint32_t kDefaultDivisor = 2;
// Before version I, GetData fills fans 1-3 only, and FanControl takes fans 0-2 only.
constexpr uint8_t kFansBeforeVersionI = 3;

// Per fan 1-5: the count's high and low byte registers.
struct FanCountRegs {
    uint8_t hi, lo;
};
// This table is indexed by record fan minus one. kFanControls below is indexed by the request's
// fan number, 0-4.
constexpr FanCountRegs kFanCounts[HwmState::kFans] = {
    {0x18, 0x0D}, {0x19, 0x0E}, {0x1A, 0x0F}, {0x81, 0x80}, {0x83, 0x82}};

// Per fan 0-4: the PWM control register and the first of its automatic-mode registers.
struct FanControlRegs {
    uint8_t pwm, automatic;
};
constexpr FanControlRegs kFanControls[HwmState::kFans] = {
    {0x15, 0x60}, {0x16, 0x68}, {0x17, 0x70}, {0x88, 0x90}, {0x89, 0x98}};
// The automatic-mode registers from the first one on.
constexpr uint8_t IT87_AUTO_OFF_TEMP = 0;
constexpr uint8_t IT87_AUTO_START_TEMP = 1;
constexpr uint8_t IT87_AUTO_FULL_TEMP = 2;
constexpr uint8_t IT87_AUTO_START_PWM = 3;
constexpr uint8_t IT87_AUTO_SLOPE = 4;
// This value is written as the full-speed temperature on every automatic-mode request, whatever
// the request holds.
constexpr uint8_t kFullSpeedTemp = 0x3C;

constexpr uint8_t IT87_PWM_AUTOMATIC = 0x80;
constexpr uint8_t IT87_PWM_DUTY = 0x7F;
constexpr uint8_t kSlopeMask = 0x07;
constexpr uint8_t kSlopeMax = 0x3F;

struct VersionLetter {
    uint8_t version;
    char letter;
};
constexpr VersionLetter kVersionLetters[] = {{4, 'D'}, {5, 'G'}, {6, 'H'}, {7, 'I'}, {8, 'K'}};
constexpr char kUnknownVersion = 'Z';

char LetterOf(uint8_t version) {
    for (const VersionLetter& v : kVersionLetters) {
        if (v.version == version) {
            return v.letter;
        }
    }
    return kUnknownVersion;
}

// Fans 4 and 5 (and their control) exist from version I on; an unknown version counts as new.
bool HasFans4And5(const Tolmar& t) {
    // The letter comparison works because the letters rise with the versions: 'D', 'G' and 'H'
    // fall below 'I', while 'I', 'K' and the unknown 'Z' do not.
    return t.hwmState.version >= 'I';
}

uint32_t Speed(const Tolmar& t, uint32_t fan, uint16_t count) {
    // Counts of 0 and 0xFFFF read as stopped. On version D, 0x00FF reads as stopped as well.
    if (count == 0 || count == 0xFFFF || (count == 0x00FF && t.hwmState.version == 'D')) {
        return 0;
    }
    return HwmFanSpeed(kTachClock, count, t.hwmState.divisor[fan - 1]);
}

void GetData(Tolmar& t, uint8_t* record) {
    for (uint32_t i = 0; i < IT87_VOLTAGES; ++i) {
        record[kHwmVoltOffset + i] = HwmRead(t, static_cast<uint8_t>(IT87_REG_VIN0 + i));
    }
    for (uint32_t i = 0; i < IT87_TEMPS; ++i) {
        // Temperatures go into record bytes 30-32 as read, without HwmSensorOrZero.
        record[kHwmTempOffset + i] = HwmRead(t, static_cast<uint8_t>(IT87_REG_TEMP1 + i));
    }
    // Fan fields that are not read keep the value the caller cleared them to.
    const uint32_t fans = HasFans4And5(t) ? HwmState::kFans : kFansBeforeVersionI;
    for (uint32_t fan = 1; fan <= fans; ++fan) {
        const FanCountRegs& regs = kFanCounts[fan - 1];
        HwmPutFan(record, fan, Speed(t, fan, HwmReadCount(t, regs.hi, regs.lo)));
    }
}

// Automatic mode's start PWM and slope. Version K codes the slope as a power of two: the
// steepest ones need bit 7 of the start-PWM register as well.
void SetSlope(Tolmar& t, const FanControlRegs& regs, const TolmarFanControlRequest& request) {
    const uint8_t startPwm = static_cast<uint8_t>(regs.automatic + IT87_AUTO_START_PWM);
    const uint8_t slope = static_cast<uint8_t>(regs.automatic + IT87_AUTO_SLOPE);
    const uint8_t s = request.Slope & kSlopeMask;
    if (t.hwmState.version != 'K') {
        HwmWrite(t, startPwm, request.StartDuty & IT87_PWM_DUTY);
        HwmWrite(t, slope, s);
        return;
    }
    if (s == 0) {
        HwmWrite(t, slope, 0);
        HwmWrite(t, startPwm, request.StartDuty & IT87_PWM_DUTY);
        return;
    }
    // For version K, s = 1 to 7 gives q = 1 to 64. For example, s = 3 gives q = 4: the start PWM
    // keeps 7 bits and the slope register gets 32. s = 5 gives q = 16: bit 7 of the start PWM is
    // set and the slope register gets 0x3F.
    const uint32_t q = 1u << (s - 1);
    HwmWrite(t, startPwm,
             q >= 8 ? static_cast<uint8_t>(request.StartDuty | IT87_PWM_AUTOMATIC)
                    : static_cast<uint8_t>(request.StartDuty & IT87_PWM_DUTY));
    HwmWrite(t, slope, q >= 16 ? kSlopeMax : static_cast<uint8_t>((q & 7) * 8));
}

int32_t FanControl(Tolmar& t, const uint8_t* bytes) {
    // Eight request bytes are read, in field order.
    TolmarFanControlRequest request = {bytes[0], bytes[1], bytes[2], bytes[3],
                                       bytes[4], bytes[5], bytes[6], bytes[7]};
    const uint8_t fan = request.Fan;
    if (fan >= HwmState::kFans || (fan >= kFansBeforeVersionI && !HasFans4And5(t))) {
        return -1;
    }
    const FanControlRegs& regs = kFanControls[fan];
    const bool onOffFan = fan < kFansBeforeVersionI;  // fans 0-2 have the on/off control
    // The main control register is read once. A fan's bit cleared there gives it on/off control
    // through register 0x14, and set gives it PWM. Both writes keep the tachometers of fans 1-3
    // on.
    const uint8_t main = HwmRead(t, IT87_REG_FAN_MAIN_CTRL);
    const uint8_t bit = static_cast<uint8_t>(1u << fan);
    const uint8_t pwmMode = static_cast<uint8_t>(main | bit | IT87_FAN_TACHS_ON);
    switch (request.Mode) {
        case kFanModeOnOff:
            if (onOffFan) {
                HwmWrite(t, IT87_REG_FAN_MAIN_CTRL,
                         static_cast<uint8_t>((main & ~bit) | IT87_FAN_TACHS_ON));
                const uint8_t onOff = HwmRead(t, IT87_REG_FAN_CTL);
                HwmWrite(t, IT87_REG_FAN_CTL,
                         request.Value != 0 ? static_cast<uint8_t>(onOff | bit)
                                            : static_cast<uint8_t>(onOff & ~bit));
            } else {
                // Fans 3 and 4 have no on/off control, so on becomes the full 7-bit duty and off
                // becomes 0.
                HwmWrite(t, regs.pwm, request.Value != 0 ? IT87_PWM_DUTY : 0);
            }
            return 0;
        case kFanModeManual:
            if (onOffFan) {
                HwmWrite(t, IT87_REG_FAN_MAIN_CTRL, pwmMode);
            }
            // The duty is masked to 7 bits; for example, a value of 200 is written as 72.
            HwmWrite(t, regs.pwm, request.Value & IT87_PWM_DUTY);
            return 0;
        case kFanModeAuto:
            if (onOffFan) {
                HwmWrite(t, IT87_REG_FAN_MAIN_CTRL, pwmMode);
                // Fans 0-2 put their own fan number in the low bits beside the automatic bit. Fans
                // 3 and 4 get the automatic bit alone.
                HwmWrite(t, regs.pwm, static_cast<uint8_t>(IT87_PWM_AUTOMATIC | fan));
            } else {
                HwmWrite(t, regs.pwm, IT87_PWM_AUTOMATIC);
            }
            HwmWrite(t, static_cast<uint8_t>(regs.automatic + IT87_AUTO_OFF_TEMP), request.OffTemp);
            HwmWrite(t, static_cast<uint8_t>(regs.automatic + IT87_AUTO_START_TEMP),
                     request.StartTemp);
            HwmWrite(t, static_cast<uint8_t>(regs.automatic + IT87_AUTO_FULL_TEMP), kFullSpeedTemp);
            SetSlope(t, regs, request);
            return 0;
        default:
            // An unknown mode writes nothing; only the main control register has been read.
            return -1;
    }
}

}  // namespace

const HwmChipOps kHwmIt87Ops = {GetData, FanControl};

bool HwmIt87Detect(Tolmar& t) {
    // Only the first port pair is probed, with the key kIt87Key2E; a chip at any other pair is not
    // found.
    SioConfig sio(t.Ports(), {kSioPortPairs[0], kIt87Key2E});
    sio.Enter();
    const uint16_t id = sio.ReadWord(SIO_REG_CHIP_ID_HI, SIO_REG_CHIP_ID_LO);
    // Configuration mode is left before the refusal, so a non-ITE chip is not kept in it.
    if (id != IT8712_ID && id != IT8718_ID && id != IT8783_ID) {
        sio.Exit();
        return false;
    }
    uint8_t version = IT8718_VERSION;
    if (id == IT8783_ID) {
        version = IT8783_VERSION;
    } else if (id == IT8712_ID) {
        // Only the IT8712 reads its version, from the low nibble of the revision register. The
        // IT8718 takes 8 and the IT8783 takes 6, which LetterOf turns into 'K' and 'H'.
        version = sio.Read(SIO_REG_CHIP_REV) & IT87_VERSION_MASK;
    }
    sio.SelectDevice(IT87_LDN_EC);
    const uint16_t base = sio.ReadWord(SIO_REG_BASE_HI, SIO_REG_BASE_LO);
    const uint8_t active = sio.Read(SIO_REG_ACTIVATE);
    // Configuration mode is left before any monitoring-block access, because those accesses go
    // through the environment controller's own ports.
    sio.Exit();
    // On either refusal, hwmState is left untouched: the short-circuit skips HwmUseBlock when the
    // device is inactive, and HwmUseBlock keeps nothing when it fails.
    if (active == 0 || !HwmUseBlock(t, base, IT87_EC_INDEX_OFFSET)) {
        return false;
    }
    HwmState& s = t.hwmState;
    s.chipId = id;
    s.version = LetterOf(version);
    // All five divisors start at 2. Only the IT8712 replaces fans 1-3 from register 0x0B. For
    // example, f = 0x4A gives divisors 4 and 2, and bit 6 being set gives 8 for fan 3.
    for (uint32_t& divisor : s.divisor) {
        divisor = kDefaultDivisor;
    }
    if (id == IT8712_ID) {
        const uint8_t f = HwmRead(t, IT87_REG_FAN_DIV);
        s.divisor[0] = 1u << (f & 0x07);
        s.divisor[1] = 1u << ((f >> 3) & 0x07);
        s.divisor[2] = (f & 0x40) != 0 ? 8 : 2;
    }
    // The wide counters are switched on last; from then on GetData reads each fan as a 16-bit
    // count through HwmReadCount.
    HwmWrite(t, IT87_REG_FAN_16BIT, IT87_FAN_16BIT_ON);
    return true;
}

}  // namespace sarnok

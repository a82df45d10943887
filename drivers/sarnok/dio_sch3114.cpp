// Digital I/O on an SMSC SCH3114 family chip, one line per bit: each input and output bit
// names its register group ("InAddr%d", "OutAddr%d") and its mask in that group's GPIO data
// register ("InMask%d", "OutMask%d"). The data registers are runtime registers, plain ports
// used without configuration mode.
#include "drivers/sarnok/tolmar.h"

namespace sarnok {

namespace {

constexpr uint8_t SCH3114_RT_GPIO_FIRST = 0x4B;  // group 1; groups 2-6 follow
constexpr uint16_t kLastDataGroup = 6;
constexpr uint16_t kLastGroup = 7;  // groups 0 and 7 reach runtime offset 0

uint16_t GroupPort(const Tolmar& t, uint16_t group) {
    const uint16_t offset =
        group >= 1 && group <= kLastDataGroup ? SCH3114_RT_GPIO_FIRST + (group - 1) : 0x00;
    return static_cast<uint16_t>(t.sch3114.runtimeBase + offset);
}

uint16_t GetConfig(Tolmar& t) {
    const uint16_t word = DioPerBitConfig(t);
    t.Trace("DIO_SCH3114_GetConfig: %x\n", word);
    return word;
}

uint16_t Read(Tolmar& t, uint32_t which) {
    const TolmarConfig& c = t.config;
    auto read = [&t](uint16_t group) { return t.Ports().InByte(GroupPort(t, group)); };
    return which != 0 ? DioPerBitRead(c.OutAddr, c.OutMask, c.DioOutSel, read)
                      : DioPerBitRead(c.InAddr, c.InMask, c.DioInSel, read);
}

void Write(Tolmar& t, uint16_t value) {
    const TolmarConfig& c = t.config;
    DioPerBitWrite(
        c.OutAddr, c.OutMask, c.DioOutSel, value,
        [&t](uint16_t group) { return t.Ports().InByte(GroupPort(t, group)); },
        [&t](uint16_t group, uint8_t v) { t.Ports().OutByte(GroupPort(t, group), v); });
}

}  // namespace

const DioChipOps kDioSch3114Ops = {GetConfig, Read,    Write,   nullptr,
                                   nullptr,   nullptr, nullptr, nullptr};

// Only the per-bit mode; a group beyond the register table is refused rather than mapped to
// some other runtime register.
bool DioSch3114Detect(Tolmar& t) {
    return t.DetectSch3114() && t.config.DioDeviceType == kDioPerBitMode &&
           DioPerBitGroupsWithin(t, kLastGroup);
}

}  // namespace sarnok

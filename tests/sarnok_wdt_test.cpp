// Sarnok's watchdog members: detection, set-up and the register traffic of each operation,
// on ports that answer the chip's identification from a script.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drivers/sarnok/tolmar.h"
#include "drivers/sarnok/tolmar_ioctl.h"
#include "tests/support/sarnok_rig.h"

namespace {

using namespace sarnok;
using sim::PortAccess;
using testing_support::SarnokRig;
using testing_support::ScriptedPorts;

// Builds an expected read: the fields are the write flag, the port and the value, so `false`
// records that `value` was read from `port`.
PortAccess R(uint16_t port, uint8_t value) {
    return {false, port, value};
}
// Same as R with the write flag set: `value` was written to `port`.
PortAccess W(uint16_t port, uint8_t value) {
    return {true, port, value};
}

// Configuration-register traffic at one port pair: register writes and reads.
struct Sio {
    // The index port of the pair; every data access goes to `index + 1`, so the pair 0x2E uses
    // 0x2F for data.
    uint16_t index;
    // Each key byte becomes one write to the index port, in the given order; the expected log
    // depends on both the count and the order of the bytes.
    std::vector<PortAccess> Key(std::initializer_list<uint8_t> bytes) const {
        std::vector<PortAccess> out;
        for (uint8_t b : bytes) {
            out.push_back(W(index, b));
        }
        return out;
    }
    // Selects `reg` at the index port and then writes `value` at the data port, in that order.
    std::vector<PortAccess> Set(uint8_t reg, uint8_t value) const {
        return {W(index, reg), W(static_cast<uint16_t>(index + 1), value)};
    }
    // Selects `reg` and then reads the data port. The value comes from the ScriptedPorts queue, so
    // each Get in an expectation needs a matching Answer for that data port.
    std::vector<PortAccess> Get(uint8_t reg, uint8_t value) const {
        return {W(index, reg), R(static_cast<uint16_t>(index + 1), value)};
    }
};

// Concatenates the parts in order, so an expectation reads as entry key, register steps and exit,
// just as the driver issues them.
std::vector<PortAccess> Join(std::initializer_list<std::vector<PortAccess>> parts) {
    std::vector<PortAccess> out;
    for (const auto& p : parts) {
        out.insert(out.end(), p.begin(), p.end());
    }
    return out;
}

// Keeps only the values written to one port and drops reads and data-port writes. This leaves the
// sequence of key bytes, register selects and exits, which is all the key-search test compares.
std::vector<uint8_t> IndexWrites(const std::vector<PortAccess>& log, uint16_t index) {
    std::vector<uint8_t> out;
    for (const PortAccess& a : log) {
        if (a.write && a.port == index) {
            out.push_back(a.value);
        }
    }
    return out;
}

// `chips` is declared before `rig`, so it is already constructed when `rig` is built from it.
class SarnokWdtTest : public ::testing::Test {
  protected:
    // The watchdog on Super-I/O chip type `chip`; the hardware monitor and digital I/O on no
    // chip, so that detection traffic is the watchdog's alone.
    Tolmar& Load(uint32_t chip) {
        rig.host.registry.Set("HWMON", "SuperIO", kChipPorts);
        // DeviceType 1 binds a chip member; the model fixture passes 0 only for kChipPorts.
        rig.host.registry.Set("WDT", "DeviceType", 1);
        rig.host.registry.Set("WDT", "SuperIO", chip);
        rig.host.registry.Set("DIO", "DeviceType", 0);
        return rig.Load();
    }

    ScriptedPorts chips;
    SarnokRig rig{chips};
    const Sio p2e{0x2E};
    const Sio p4e{0x4E};
};

TEST_F(SarnokWdtTest, It87DetectsAtTheFirstPairAndTriesNoOther) {
    // The three reads answer registers 0x20, 0x21 and 0x22: id 0x87 0x12 and version 7. Because
    // the whole log is compared, no access to 0x4E may follow a match at 0x2E.
    chips.Answer(0x2F, {0x87, 0x12, 0x07});
    Load(kChipIt87);
    ASSERT_NE(rig.device->wdt, nullptr);
    EXPECT_EQ(rig.ports.log, Join({p2e.Key({0x87, 0x01, 0x55, 0x55}), p2e.Get(0x20, 0x87),
                                   p2e.Get(0x21, 0x12), p2e.Get(0x22, 0x07), p2e.Set(0x02, 0x02)}));
    // Version 7 of the IT8712: the narrow timer.
    rig.ports.Clear();
    // 300 exceeds the narrow timer's maximum of 255, which GET_CAPS reports below.
    EXPECT_EQ(rig.SetTimeout(300, 1).error, win::kErrorInvalidParameter);
    EXPECT_TRUE(rig.ports.log.empty());  // refused before any port
    uint8_t caps[4] = {};
    ASSERT_TRUE(rig.Control(IOCTL_TOLMAR_WDT_GET_CAPS, nullptr, 0, caps, 4).ok);
    // `<<` binds tighter than `|`, so this gives caps[0] + 256 * caps[1], the maximum count as a
    // little-endian word; byte 2 reads 3 here.
    EXPECT_EQ(caps[0] | caps[1] << 8, 255);
    EXPECT_EQ(caps[2], 3);
}

TEST_F(SarnokWdtTest, It87WideTimerLoadsBothCountBytes) {
    // Not at 0x2E; at 0x4E an IT8712 of version 8 (upper nibble of register 0x22 not part
    // of the version).
    chips.Answer(0x2F, {0xFF, 0xFF, 0xFF});
    // The reads at 0x2F give all 0xFF, so nothing is found there. Version byte 0x38 has low nibble
    // 8, which selects the wide timer.
    chips.Answer(0x4F, {0x87, 0x12, 0x38});
    Load(kChipIt87);
    ASSERT_NE(rig.device->wdt, nullptr);
    EXPECT_TRUE(rig.device->wdtState.wideTimer);
    rig.ports.Clear();
    // Register 0x72 reads 0x1F and is written back as 0x9F (bit 7 added). Register 0x23 reads 0x00
    // and becomes 0x10 (bit 4 set).
    chips.Answer(0x4F, {0x1F, 0x00});  // registers 0x72 and 0x23 as SetTimeout reads them
    ASSERT_TRUE(rig.SetTimeout(300, 1).ok);
    // At 0x4E the fourth key byte is 0xAA, where the entry at 0x2E ends with 0x55.
    const std::vector<PortAccess> key = p4e.Key({0x87, 0x01, 0x55, 0xAA});
    EXPECT_EQ(rig.ports.log,
              Join({key, p4e.Set(0x07, 0x07), p4e.Get(0x72, 0x1F), p4e.Set(0x72, 0x9F),
                    p4e.Get(0x23, 0x00), p4e.Set(0x23, 0x10), p4e.Set(0x02, 0x02)}));
    rig.ports.Clear();
    chips.Answer(0x4F, {0x80});
    // Start loads 300 = 0x012C as high byte 0x01 into 0x74 and low byte 0x2C into 0x73, then turns
    // 0x72 from 0x80 into 0xC0 by setting bit 6.
    ASSERT_TRUE(rig.Control(IOCTL_TOLMAR_WDT_START).ok);
    EXPECT_EQ(rig.ports.log,
              Join({key, p4e.Set(0x07, 0x07), p4e.Set(0x74, 0x01), p4e.Set(0x73, 0x2C),
                    p4e.Get(0x72, 0x80), p4e.Set(0x72, 0xC0), p4e.Set(0x02, 0x02)}));
    rig.ports.Clear();
    chips.Answer(0x4F, {0xC0, 0x80});
    // Trigger first clears bit 6 of 0x72 (0xC0 to 0x80), then repeats the whole Start sequence:
    // reload the count and set bit 6 again. This needs two scripted reads of 0x72.
    ASSERT_TRUE(rig.Control(IOCTL_TOLMAR_WDT_TRIGGER).ok);
    EXPECT_EQ(rig.ports.log, Join({key, p4e.Set(0x07, 0x07), p4e.Get(0x72, 0xC0),
                                   p4e.Set(0x72, 0x80), p4e.Set(0x74, 0x01), p4e.Set(0x73, 0x2C),
                                   p4e.Get(0x72, 0x80), p4e.Set(0x72, 0xC0), p4e.Set(0x02, 0x02)}));
    uint8_t caps[4] = {};
    ASSERT_TRUE(rig.Control(IOCTL_TOLMAR_WDT_GET_CAPS, nullptr, 0, caps, 4).ok);
    // With two count bytes the maximum becomes 65535.
    EXPECT_EQ(caps[0] | caps[1] << 8, 65535);
}

TEST_F(SarnokWdtTest, W83627AlternateRegisterSet) {
    // An id of 0x99 does not match at 0x2E, so detection goes on to 0x4E, where 0x60 selects this
    // register set.
    chips.Answer(0x2F, {0x99});  // another chip at 0x2E
    chips.Answer(0x4F, {0x60});
    Load(kChipW83627Too);
    ASSERT_NE(rig.device->wdt, nullptr);
    rig.ports.Clear();
    chips.Answer(0x4F, {0x0B});  // mode register 0xF3
    // For minutes the mode register comes back with bit 2 set (0x0B to 0x0F). The count register
    // 0xF4 is cleared here and written only by Start and Trigger.
    ASSERT_TRUE(rig.SetTimeout(20, kWdtUnitMinutes).ok);
    const std::vector<PortAccess> key = p4e.Key({0x87, 0x87});
    EXPECT_EQ(rig.ports.log, Join({key,
                                   p4e.Set(0x07, 0x08),
                                   p4e.Get(0xF3, 0x0B),
                                   p4e.Set(0xF3, 0x0F),
                                   p4e.Set(0xF4, 0x00),
                                   {W(0x4E, 0xAA)}}));
    // Start and Trigger produce the same traffic: the stored count of 20 is written to 0xF4.
    for (uint32_t code : {IOCTL_TOLMAR_WDT_START, IOCTL_TOLMAR_WDT_TRIGGER}) {
        rig.ports.Clear();
        ASSERT_TRUE(rig.Control(code).ok);
        EXPECT_EQ(rig.ports.log,
                  Join({key, p4e.Set(0x07, 0x08), p4e.Set(0xF4, 20), {W(0x4E, 0xAA)}}));
    }
    rig.ports.Clear();
    // Stop writes count 0 to 0xF4; no mode register is read.
    ASSERT_TRUE(rig.Control(IOCTL_TOLMAR_WDT_STOP).ok);
    EXPECT_EQ(rig.ports.log, Join({key, p4e.Set(0x07, 0x08), p4e.Set(0xF4, 0), {W(0x4E, 0xAA)}}));
}

TEST_F(SarnokWdtTest, W83627StandardSetAndItsSetUp) {
    // Detection enters and exits once for the id. Set-up then enters again and reads register 0x2D
    // (0xFF), writing it back with bit 0 cleared (0xFE).
    chips.Answer(0x2F, {0x88, 0xFF});  // id 0x88, then register 0x2D at set-up
    Load(kChipW83627);
    const std::vector<PortAccess> key = p2e.Key({0x87, 0x87});
    EXPECT_EQ(rig.ports.log, Join({key,
                                   p2e.Get(0x20, 0x88),
                                   {W(0x2E, 0xAA)},
                                   key,
                                   p2e.Set(0x07, 0x08),
                                   p2e.Set(0x30, 0x01),
                                   p2e.Set(0xF7, 0x00),
                                   p2e.Get(0x2D, 0xFF),
                                   p2e.Set(0x2D, 0xFE),
                                   {W(0x2E, 0xAA)}}));
    rig.ports.Clear();
    chips.Answer(0x2F, {0x08});
    // For seconds, register 0xF5 reads 0x08 and is written as 0x02, and 0xF6 is zeroed.
    ASSERT_TRUE(rig.SetTimeout(5, kWdtUnitSeconds).ok);
    EXPECT_EQ(rig.ports.log, Join({key,
                                   p2e.Set(0x07, 0x08),
                                   p2e.Get(0xF5, 0x08),
                                   p2e.Set(0xF5, 0x02),
                                   p2e.Set(0xF6, 0x00),
                                   {W(0x2E, 0xAA)}}));
}

// Only key 0x87 at port 0x4E opens the chip: every key is tried at 0x2E (each followed by the
// exit), then 0x77 and 0xA0 at 0x4E; the found key serves every later entry.
TEST_F(SarnokWdtTest, F81216KeySearch) {
    // Nothing is scripted at 0x2F. At 0x4F the four 0xFF answers fail the keys 0x77 and 0xA0, and
    // 0x02, 0x16 give id 0x0216 under key 0x87.
    chips.Answer(0x4F, {0xFF, 0xFF, 0xFF, 0xFF, 0x02, 0x16});
    Load(kChipF81216);
    ASSERT_NE(rig.device->wdt, nullptr);
    const std::vector<uint8_t> at2e = {0x77, 0x77, 0x20, 0x21, 0xAA, 0xA0, 0xA0, 0x20, 0x21, 0xAA,
                                       0x87, 0x87, 0x20, 0x21, 0xAA, 0x67, 0x67, 0x20, 0x21, 0xAA};
    EXPECT_EQ(IndexWrites(rig.ports.log, 0x2E), at2e);
    const std::vector<uint8_t> at4e = {0x77, 0x77, 0x20, 0x21, 0xAA, 0xA0, 0xA0, 0x20, 0x21, 0xAA,
                                       0x87, 0x87, 0x20, 0x21, 0x07, 0x70, 0xF0, 0xF1, 0x30, 0xAA};
    EXPECT_EQ(IndexWrites(rig.ports.log, 0x4E), at4e);
    EXPECT_EQ(rig.host.traces, std::vector<std::string>{"WDT: F81216 detected\n"});

    rig.ports.Clear();
    // SetTimeout in minutes writes 0x00 to 0xF1 and 0x04 to 0xF0. Trigger writes the count 9 to
    // 0xF1 twice.
    ASSERT_TRUE(rig.SetTimeout(9, kWdtUnitMinutes).ok);
    ASSERT_TRUE(rig.Control(IOCTL_TOLMAR_WDT_TRIGGER).ok);
    const std::vector<PortAccess> key = p4e.Key({0x87, 0x87});
    EXPECT_EQ(rig.ports.log, Join({key,
                                   p4e.Set(0x07, 0x08),
                                   p4e.Set(0xF1, 0x00),
                                   p4e.Set(0xF0, 0x04),
                                   {W(0x4E, 0xAA)},
                                   key,
                                   p4e.Set(0x07, 0x08),
                                   p4e.Set(0xF1, 9),
                                   p4e.Set(0xF1, 9),
                                   {W(0x4E, 0xAA)}}));
}

TEST_F(SarnokWdtTest, Sch3114RuntimeRegisters) {
    // The reads give id 0x7D, then the base high byte 0x0A and low byte 0x00, so the base is
    // 0x0A00. Set-up ends with writes at base + 0x68, 0x67 and 0x65.
    chips.Answer(0x2F, {0x7D, 0x0A, 0x00});  // id, then the runtime base 0x0A00
    Load(kChipSch3114);
    ASSERT_NE(rig.device->wdt, nullptr);
    EXPECT_EQ(rig.device->sch3114.runtimeBase, 0x0A00);
    EXPECT_EQ(std::vector<PortAccess>(rig.ports.log.end() - 3, rig.ports.log.end()),
              (std::vector<PortAccess>{W(0x0A68, 0x00), W(0x0A67, 0x00), W(0x0A65, 0x80)}));
    rig.ports.Clear();
    // Only runtime ports are touched: SetTimeout writes 0x00 to base + 0x65, Start writes the
    // count 7 to base + 0x66, and Stop writes 0 there.
    ASSERT_TRUE(rig.SetTimeout(7, kWdtUnitMinutes).ok);
    ASSERT_TRUE(rig.Control(IOCTL_TOLMAR_WDT_START).ok);
    ASSERT_TRUE(rig.Control(IOCTL_TOLMAR_WDT_STOP).ok);
    EXPECT_EQ(rig.ports.log,
              (std::vector<PortAccess>{W(0x0A65, 0x00), W(0x0A66, 7), W(0x0A66, 0x00)}));

    // A runtime block at base 0 would land on the system's own ports: not usable.
    ScriptedPorts unset;
    // The base bytes read 0x00 0x00. The loop below checks that no access leaves the two
    // configuration pairs.
    unset.Answer(0x2F, {0x7C, 0x00, 0x00});
    SarnokRig other(unset);
    other.host.registry.Set("WDT", "DeviceType", 1);
    other.host.registry.Set("WDT", "SuperIO", kChipSch3114);
    other.host.registry.Set("HWMON", "SuperIO", kChipPorts);
    other.Load();
    EXPECT_EQ(other.device->wdt, nullptr);
    for (const PortAccess& a : other.ports.log) {
        EXPECT_TRUE(a.port == 0x2E || a.port == 0x2F || a.port == 0x4E || a.port == 0x4F)
            << std::hex << a.port;
    }
}

TEST_F(SarnokWdtTest, F81865AtTheSecondPairWithItsTraces) {
    // Master id 0x1234 at 0x2E is not a match; 0x1010 at 0x4E is. The traces print both ids as
    // four lowercase hex digits.
    chips.Answer(0x2F, {0x12, 0x34});
    chips.Answer(0x4F, {0x10, 0x10});
    Load(kChipF81865);
    ASSERT_NE(rig.device->wdt, nullptr);
    EXPECT_EQ(rig.device->f81865.fanLimit, 2);
    EXPECT_EQ(rig.host.traces,
              (std::vector<std::string>{"Detect_F81865+\n",
                                        "Detect_F81865 Detecting master device ID 1234\n",
                                        "Detect_F81865 Detecting slave device ID 1010\n",
                                        "Detect_F81865 F81865 detected\n", "Detect_F81865-\n"}));
    rig.host.traces.clear();
    rig.ports.Clear();
    const std::vector<PortAccess> key = p4e.Key({0x87, 0x87});
    // SetTimeout already enters the chip and writes 0x08 to 0xF5. Start then writes the count 200
    // to 0xF6 and raises 0xF5 from 0x08 to 0x68.
    ASSERT_TRUE(rig.SetTimeout(200, kWdtUnitMinutes).ok);
    chips.Answer(0x4F, {0x08});
    ASSERT_TRUE(rig.Control(IOCTL_TOLMAR_WDT_START).ok);
    EXPECT_EQ(rig.ports.log, Join({key,
                                   p4e.Set(0x07, 0x07),
                                   p4e.Set(0xF5, 0x08),
                                   {W(0x4E, 0xAA)},
                                   key,
                                   p4e.Set(0x07, 0x07),
                                   p4e.Set(0xF6, 200),
                                   p4e.Get(0xF5, 0x08),
                                   p4e.Set(0xF5, 0x68),
                                   {W(0x4E, 0xAA)}}));
    rig.ports.Clear();
    // Stop reads 0x6F and writes back 0x08, keeping only bit 3.
    chips.Answer(0x4F, {0x6F});
    ASSERT_TRUE(rig.Control(IOCTL_TOLMAR_WDT_STOP).ok);  // only the unit bit survives
    EXPECT_EQ(
        rig.ports.log,
        Join(
            {key, p4e.Set(0x07, 0x07), p4e.Get(0xF5, 0x6F), p4e.Set(0xF5, 0x08), {W(0x4E, 0xAA)}}));
    uint8_t caps[4] = {};
    // GET_CAPS adds the "GetTimeout" trace line.
    ASSERT_TRUE(rig.Control(IOCTL_TOLMAR_WDT_GET_CAPS, nullptr, 0, caps, 4).ok);
    EXPECT_EQ(rig.host.traces,
              (std::vector<std::string>{"WDT_F81865 SetTimeout 200\n", "WDT_F81865 Start\n",
                                        "WDT_F81865 Stop\n", "WDT_F81865 GetTimeout\n"}));
}

TEST_F(SarnokWdtTest, F81865NotFound) {
    // With nothing scripted every read is 0xFF, so both ids trace as ffff and the watchdog stays
    // unbound.
    Load(kChipF81865);
    EXPECT_EQ(rig.device->wdt, nullptr);
    EXPECT_EQ(
        rig.host.traces,
        (std::vector<std::string>{
            "Detect_F81865+\n", "Detect_F81865 Detecting master device ID ffff\n",
            "Detect_F81865 Detecting slave device ID ffff\n", "Detect_F81865- (NotFound)\n"}));
}

// Every chip member refuses a unit other than seconds and minutes, and a count above its
// maximum, before touching a port.
TEST_F(SarnokWdtTest, ChipMembersCheckTheTimeoutFirst) {
    // Id 0x52 at 0x2E binds the W83627 member.
    chips.Answer(0x2F, {0x52});
    Load(kChipW83627);
    ASSERT_NE(rig.device->wdt, nullptr);
    rig.ports.Clear();
    // Units 0 and 3 are refused, and so is 256 with unit 2, one above the 8-bit maximum; the
    // stored count stays 0.
    EXPECT_EQ(rig.SetTimeout(10, 0).error, win::kErrorInvalidParameter);
    EXPECT_EQ(rig.SetTimeout(10, 3).error, win::kErrorInvalidParameter);
    EXPECT_EQ(rig.SetTimeout(256, 2).error, win::kErrorInvalidParameter);
    EXPECT_TRUE(rig.ports.log.empty());
    EXPECT_EQ(rig.device->wdtState.count, 0);
}

}  // namespace

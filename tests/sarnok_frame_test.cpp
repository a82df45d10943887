// Sarnok's frame: the registry configuration and its defaults, the binding of the families,
// and the dispatch's access rules, lengths, statuses and byte counts, through the device
// boundary. The watchdog here is the register-defined one, whose traffic is plain ports.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "drivers/sarnok/tolmar.h"
#include "drivers/sarnok/tolmar_ioctl.h"
#include "platform/linux/backends.h"
#include "sim/sio_f81865.h"
#include "tests/support/sarnok_rig.h"
#include "tests/support/test_system.h"

namespace {

using namespace sarnok;
using sim::PortAccess;
using testing_support::SarnokRig;
using testing_support::ScriptedPorts;

// Win32 error codes that the rig's replies carry in their error field. The dispatch refuses with
// these two or with access denied; the decimal values are in the trailing comments.
constexpr uint32_t kNotSupported = win::kErrorNotSupported;          // 50
constexpr uint32_t kInvalidParameter = win::kErrorInvalidParameter;  // 87

// Builds an expected read of `port` that returned `value`. The log compares whole entries, so the
// value matters too. With nothing scripted, the reads below expect 0xFF.
PortAccess R(uint16_t port, uint8_t value) {
    return {false, port, value};
}
// Builds an expected write of `value` to `port`. The first field of PortAccess is the write flag.
PortAccess W(uint16_t port, uint8_t value) {
    return {true, port, value};
}

// Each test fills the registry with Set and then calls Load. Values written after Load are not
// seen by the device that is already bound.
class SarnokFrameTest : public ::testing::Test {
  protected:
    // Values default to DWORD. Passing another type makes a value present but of the wrong type;
    // the configuration tests show such a value reads as 0 and still counts as found.
    void Set(const char* subkey, const char* name, uint32_t value, uint32_t type = win::kRegDword) {
        rig.host.registry.Set(subkey, name, value, type);
    }

    ScriptedPorts chips;  // nothing answers unless a test scripts it
    // Declared after `chips` so that the ports exist when the rig is built, since members are
    // initialised in declaration order.
    SarnokRig rig{chips};
};

// What loads from a registry, and the chip types it leaves the three families.
struct ConfigCase {
    const char* what;
    std::vector<std::pair<std::string, uint32_t>> dwords;  // "SUBKEY\Name" = value
    std::vector<std::string> otherType;                    // "SUBKEY\Name" as REG_SZ
    // When false, the chip types are not compared; instead, all three family pointers must stay
    // null.
    bool loaded;
    // kChipPorts is the register-defined (plain ports) member; 0 is what a missing or wrongly
    // typed chip value leaves.
    uint32_t hwmChip, wdtChip, dioChip;
};

TEST_F(SarnokFrameTest, ConfigurationLoadsByItsRules) {
    // Traced outcomes. DIO DeviceType 1 (group mode) without HWMON\SuperIO fails the load.
    // HWMON\SuperIO present as REG_SZ satisfies it and yields chip 0. WDT DeviceType 1 needs
    // WDT\SuperIO or the load fails. DIO DeviceType 3 without DIO\SuperIO still loads, with chip
    // 0. WDT DeviceType 2 falls back to kChipPorts.
    const ConfigCase cases[] = {
        {"no keys at all: the defaults", {}, {}, true, 0, kChipPorts, kChipPorts},
        {"digital I/O in group mode without the hardware monitor's chip",
         {{"DIO\\DeviceType", 1}, {"DIO\\SuperIO", 6}},
         {},
         false,
         0,
         kChipPorts,
         6},
        {"a value of another type reads 0 and still counts as present",
         {{"DIO\\DeviceType", 1}, {"DIO\\SuperIO", 2}, {"WDT\\DeviceType", 1}},
         {"HWMON\\SuperIO", "WDT\\SuperIO"},
         true,
         0,
         0,
         2},
        {"a Super-I/O watchdog needs its chip type",
         {{"HWMON\\SuperIO", 5}, {"WDT\\DeviceType", 1}, {"DIO\\DeviceType", 3}},
         {},
         false,
         5,
         0,
         0},
        {"per-bit digital I/O without its chip type is chip 0",
         {{"HWMON\\SuperIO", 6},
          {"WDT\\DeviceType", 1},
          {"WDT\\SuperIO", 4},
          {"DIO\\DeviceType", 3}},
         {},
         true,
         6,
         4,
         0},
        {"any watchdog device type but 1 is the register-defined one",
         {{"HWMON\\SuperIO", 1},
          {"WDT\\DeviceType", 2},
          {"WDT\\SuperIO", 1},
          {"DIO\\DeviceType", 2},
          {"DIO\\SuperIO", 1}},
         {},
         true,
         1,
         kChipPorts,
         kChipPorts},
    };
    // Each case gets its own ports and rig, so no registry value or bound family carries over
    // between cases.
    for (const ConfigCase& c : cases) {
        ScriptedPorts ports;
        SarnokRig r(ports);
        for (const auto& [path, value] : c.dwords) {
            // Splits "SUBKEY\Name" at its first backslash into the key and the value name.
            const size_t slash = path.find('\\');
            r.host.registry.Set(path.substr(0, slash), path.substr(slash + 1), value);
        }
        for (const std::string& path : c.otherType) {
            const size_t slash = path.find('\\');
            // The 77 is stored as REG_SZ, so the driver finds the name but reads it as 0.
            r.host.registry.Set(path.substr(0, slash), path.substr(slash + 1), 77, win::kRegSz);
        }
        // Load runs the driver entry against the rig's host and returns the device it built.
        Tolmar& t = r.Load();
        EXPECT_EQ(t.config.loaded, c.loaded) << c.what;
        if (c.loaded) {
            EXPECT_EQ(t.config.HwmChipType, c.hwmChip) << c.what;
            EXPECT_EQ(t.config.WdtChipType, c.wdtChip) << c.what;
            EXPECT_EQ(t.config.DioChipType, c.dioChip) << c.what;
        } else {
            EXPECT_EQ(t.hwm, nullptr) << c.what;
            EXPECT_EQ(t.wdt, nullptr) << c.what;
            EXPECT_EQ(t.dio, nullptr) << c.what;
        }
    }
}

TEST_F(SarnokFrameTest, PerBitTablesAndGroupsFromTheDioKey) {
    Set("HWMON", "SuperIO", 16);
    Set("WDT", "DeviceType", 0);
    Set("DIO", "DeviceType", 4);
    // This comment reads as "the driver keeps only the low byte of InBits, so 0x103 gives 3 input
    // bits (InAddr0..2)".
    Set("DIO", "InBits", 0x103);  // only the low byte counts: 3 bits
    Set("DIO", "OutBits", 2);
    Set("DIO", "InAddr0", 0x12345);
    Set("DIO", "InMask0", 0x1F0);
    Set("DIO", "InAddr1", 0x0B);
    Set("DIO", "InMask1", 0x02);
    Set("DIO", "InAddr2", 0x0C);  // its mask is missing: the reading stops here
    Set("DIO", "InMask2", 0x04, win::kRegBinary);
    Set("DIO", "OutAddr0", 0x0D);
    Set("DIO", "OutMask0", 0x80);
    Set("DIO", "OutMask1", 0x40);  // its address is missing
    Tolmar& t = rig.Load();
    ASSERT_TRUE(t.config.loaded);
    EXPECT_EQ(t.config.DioInSel, 3);
    EXPECT_EQ(t.config.DioOutSel, 2);
    // Addresses keep their low 16 bits and masks their low 8 bits. For example, 0x12345 becomes
    // 0x2345 and 0x1F0 becomes 0xF0.
    EXPECT_EQ(t.config.InAddr[0], 0x2345);
    EXPECT_EQ(t.config.InMask[0], 0xF0);
    EXPECT_EQ(t.config.InAddr[1], 0x0B);
    EXPECT_EQ(t.config.InMask[1], 0x02);
    EXPECT_EQ(t.config.InAddr[2], 0x0C);
    EXPECT_EQ(t.config.InMask[2], 0x00);  // of another type: present, read as 0
    EXPECT_EQ(t.config.OutAddr[0], 0x0D);
    EXPECT_EQ(t.config.OutMask[0], 0x80);
    // OutAddr1 is absent, so the output list stops before its mask. OutMask1 keeps 0 even though
    // the registry holds 0x40.
    EXPECT_EQ(t.config.OutMask[1], 0x00);
    // Names count in decimal without leading zeros, and no bit past the count is read.
    const auto& q = rig.host.registry.queried;
    // InAddr2 was found, so its mask was asked for even though it had the wrong type.
    EXPECT_NE(std::find(q.begin(), q.end(), "InMask2"), q.end());
    // With DioInSel 3, the indices run 0 to 2 and name 3 is never asked for.
    EXPECT_EQ(std::find(q.begin(), q.end(), "InAddr3"), q.end());
    EXPECT_EQ(std::find(q.begin(), q.end(), "OutMask1"), q.end());
}

// In group mode only the low byte of each group value is kept. For example, GPIOGroup 0x205 gives
// 5.
TEST_F(SarnokFrameTest, GroupModeTakesTheGroupsLowBytes) {
    Set("HWMON", "SuperIO", 16);
    Set("WDT", "DeviceType", 0);
    Set("DIO", "DeviceType", 1);
    Set("DIO", "SuperIO", 6);
    Set("DIO", "GPIOGroup", 0x205);
    Set("DIO", "GPIOOutGroup", 7);
    Tolmar& t = rig.Load();
    EXPECT_EQ(t.config.DioInSel, 5);
    EXPECT_EQ(t.config.DioOutSel, 7);
}

// No "HWMON", "WDT" or "DIO" key: the watchdog would be the register-defined one with every
// port 0, which arms nothing. A watchdog without a start or a reload port stays unbound, so its
// requests fail instead of reporting a success that armed nothing; either port binds it.
TEST_F(SarnokFrameTest, AWatchdogWithoutStartOrReloadPortStaysUnbound) {
    struct Case {
        const char* what;
        std::vector<std::pair<const char*, uint32_t>> words;
        bool bound;
    };
    // Stop and Timeout alone never bind the watchdog. Start 0x10000 and Reset 0x20000 have low 16
    // bits of 0, so they name no port.
    const Case cases[] = {
        {"no keys at all", {}, false},
        {"stop and timeout ports only", {{"Stop", 0x8444}, {"Timeout", 0x445}}, false},
        {"ports only above bit 15", {{"Start", 0x10000}, {"Reset", 0x20000}}, false},
        {"a start port", {{"Start", 0x8443}}, true},
        {"a reload port", {{"Reset", 0x0446}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedPorts ports;
        SarnokRig r(ports);
        for (const auto& [name, value] : c.words) {
            r.host.registry.Set("WDT", name, value);
        }
        r.Load();
        EXPECT_TRUE(r.device->config.loaded);
        EXPECT_EQ(r.device->wdt != nullptr, c.bound);
        r.ports.Clear();  // the hardware monitor's detection probed the chips
        // A bound watchdog accepts every request here; an unbound one refuses each with
        // not-supported.
        const uint32_t expected = c.bound ? 0 : kNotSupported;
        EXPECT_EQ(r.SetTimeout(30, kWdtUnitSeconds).error, expected);
        for (uint32_t code :
             {IOCTL_TOLMAR_WDT_START, IOCTL_TOLMAR_WDT_TRIGGER, IOCTL_TOLMAR_WDT_STOP}) {
            EXPECT_EQ(r.Control(code).error, expected) << std::hex << code;
        }
        // The caps reply is two little-endian 16-bit words: the largest timeout (255) and a unit
        // mask (1).
        uint8_t caps[4] = {};
        const auto reply = r.Control(IOCTL_TOLMAR_WDT_GET_CAPS, nullptr, 0, caps, 4);
        EXPECT_EQ(reply.error, expected);
        if (c.bound) {
            EXPECT_EQ(reply.returned, 4u);
            EXPECT_EQ(caps[0] | caps[1] << 8, 255);
            EXPECT_EQ(caps[2] | caps[3] << 8, 1);  // seconds only
        } else {
            // A refusal from an unbound watchdog reaches no port, since the hardware monitor's
            // probing was cleared just before.
            EXPECT_TRUE(r.ports.log.empty());
        }
    }
}

TEST_F(SarnokFrameTest, AnUnloadedConfigurationLeavesEveryFamilyUnbound) {
    Set("DIO", "DeviceType", 1);  // but no "HWMON" "SuperIO"
    Set("WDT", "DeviceType", 0);
    rig.Load();
    uint8_t out[36] = {};
    for (int round = 0; round < 2; ++round) {  // for the driver's lifetime
        EXPECT_EQ(rig.Control(IOCTL_TOLMAR_WDT_START).error, kNotSupported);
        EXPECT_EQ(rig.SetTimeout(10, 1).error, kNotSupported);
        EXPECT_EQ(rig.Control(IOCTL_TOLMAR_HWM_GET_DATA, nullptr, 0, out, 36).error, kNotSupported);
        EXPECT_EQ(rig.Control(IOCTL_TOLMAR_DIO_GET_CONFIG, nullptr, 0, out, 2).error,
                  kNotSupported);
        EXPECT_EQ(rig.Control(IOCTL_TOLMAR_CD_GET_COUNT, nullptr, 0, out, 1).error, kNotSupported);
    }
    // The reserved codes belong to no family and still answer.
    const uint8_t in[2] = {0x12, 0x34};
    // Reserved code 805 echoes its two input bytes into the output even though every family is
    // unbound.
    const auto r = rig.Control(IOCTL_TOLMAR_RESERVED_805, in, 2, out, 2);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.returned, 2u);
    EXPECT_EQ(out[0], 0x12);
    EXPECT_EQ(out[1], 0x34);
}

TEST_F(SarnokFrameTest, AnUnsupportedOrUnreadableWatchdogStaysUnbound) {
    // Chip type 3 names no member.
    Set("WDT", "DeviceType", 1);
    // WDT DeviceType 1 picks the Super-I/O path, and chip 3 names no member, so the configuration
    // loads but the watchdog stays unbound.
    Set("WDT", "SuperIO", 3);
    rig.Load();
    EXPECT_TRUE(rig.device->config.loaded);
    EXPECT_EQ(rig.Control(IOCTL_TOLMAR_WDT_TRIGGER).error, kNotSupported);

    // A registry that cannot be read fails the register-defined member's list query.
    ScriptedPorts ports;
    SarnokRig broken(ports);
    // Every registry read fails, so each value reads as absent and the WDT DeviceType stays 0,
    // which is the register-defined path.
    broken.host.registry.unreadable = true;
    broken.Load();
    EXPECT_TRUE(broken.device->config.loaded);  // every read failed, "DeviceType" stays 0
    EXPECT_EQ(broken.device->wdt, nullptr);
    EXPECT_EQ(broken.Control(IOCTL_TOLMAR_WDT_START).error, kNotSupported);
}

TEST_F(SarnokFrameTest, ShortBuffersUnknownCodesAndRefusedTimeouts) {
    // A start port alone binds the register-defined watchdog, so these refusals come from the
    // length and code checks and not from an unbound family.
    Set("WDT", "Start", 0x8443);
    rig.Load();
    uint8_t buffer[8] = {};
    struct Case {
        const char* what;
        uint32_t code;
        uint32_t inLen, outLen;
    };
    // Reserved code 804 needs 2 input bytes (the byte-count test accepts 2). 0x8824A040 carries
    // device type 0x8824 in its upper 16 bits, not the 0x8820 the driver publishes.
    const Case refused[] = {
        {"timeout of 3 bytes", IOCTL_TOLMAR_WDT_SET_TIMEOUT, 3, 0},
        {"caps into 3 bytes", IOCTL_TOLMAR_WDT_GET_CAPS, 0, 3},
        {"reserved code with 1 byte", IOCTL_TOLMAR_RESERVED_804, 1, 2},
        {"unknown code 0x88202008", 0x88202008u, 8, 8},
        {"unknown code of another device", 0x8824A040u, 8, 8},
    };
    for (const Case& c : refused) {
        // Input and output share one buffer, as the rig's control path passes them.
        const auto r = rig.Control(c.code, buffer, c.inLen, buffer, c.outLen);
        EXPECT_FALSE(r.ok) << c.what;
        EXPECT_EQ(r.error, kInvalidParameter) << c.what;
        // A refused request reports no bytes.
        EXPECT_EQ(r.returned, 0u) << c.what;
    }
    // The register-defined member takes seconds up to 255 only.
    EXPECT_EQ(rig.SetTimeout(10, kWdtUnitMinutes).error, kInvalidParameter);
    EXPECT_EQ(rig.SetTimeout(256, kWdtUnitSeconds).error, kInvalidParameter);
    EXPECT_EQ(rig.SetTimeout(10, 3).error, kInvalidParameter);
    EXPECT_TRUE(rig.SetTimeout(255, kWdtUnitSeconds).ok);
}

// Requests to bound families that the dispatch refuses: a short area, a fan value out of
// range, an operation the Super-I/O digital I/O does not have. Each answers before any port is
// touched and reports no bytes; the same requests at their limits go through.
TEST(SarnokRefusals, RequestsToBoundFamiliesRefusedBeforeThePorts) {
    testing_support::VirtualClock clock;
    std::unique_ptr<sim::Board> board =
        testing_support::LoadBoardOrThrow(testing_support::DefaultBoardPath(), "", clock);
    // The simulated F81865 has chip id 0x1010. Its reset callback resets the board through the
    // embedded controller.
    sim::F81865 chip(sim::MakeF81865State({.chipId = 0x1010}), clock,
                     [&] { board->Ec().BoardReset(); });
    chip.chip.Attach(board->Bus());
    // The rig drives the board's own ports, so each request's traffic reaches the attached chip.
    SarnokRig rig(board->Ports());
    auto& registry = rig.host.registry;
    // All three families bind to the F81865; digital I/O uses group mode with input group 1 and
    // output group 2.
    registry.Set("HWMON", "SuperIO", kChipF81865);
    registry.Set("WDT", "DeviceType", 1);
    registry.Set("WDT", "SuperIO", kChipF81865);
    registry.Set("DIO", "DeviceType", 1);
    registry.Set("DIO", "SuperIO", kChipF81865);
    registry.Set("DIO", "GPIOGroup", 1);
    registry.Set("DIO", "GPIOOutGroup", 2);
    rig.Load();
    ASSERT_NE(rig.device->hwm, nullptr);
    ASSERT_NE(rig.device->wdt, nullptr);
    ASSERT_NE(rig.device->dio, nullptr);

    struct Case {
        const char* what;
        uint32_t code;
        std::vector<uint8_t> input;
        uint32_t outLen;
        uint32_t error;  // 0: accepted
    };
    // Each limit is paired with its first refused value: 35/36 bytes, fan value 0x80/0x7F, 7/8
    // request bytes, and 1/2 output bytes. The CD codes and the direction code are not served by a
    // Super-I/O member.
    const Case cases[] = {
        {"monitor record into 35 bytes", IOCTL_TOLMAR_HWM_GET_DATA, {}, 35, kInvalidParameter},
        {"monitor record into 36 bytes", IOCTL_TOLMAR_HWM_GET_DATA, {}, 36, 0},
        {"fan value 0x80",
         IOCTL_TOLMAR_HWM_FAN_CONTROL,
         {0, 1, 0x80, 0, 0, 0, 0, 0},
         8,
         kInvalidParameter},
        {"fan request of 7 bytes",
         IOCTL_TOLMAR_HWM_FAN_CONTROL,
         {0, 1, 0x10, 0, 0, 0, 0},
         8,
         kInvalidParameter},
        {"fan value 0x7F", IOCTL_TOLMAR_HWM_FAN_CONTROL, {0, 1, 0x7F, 0, 0, 0, 0, 0}, 8, 0},
        {"configuration word into 1 byte", IOCTL_TOLMAR_DIO_GET_CONFIG, {}, 1, kInvalidParameter},
        {"inputs into 1 byte", IOCTL_TOLMAR_DIO_READ_INPUTS, {}, 1, kInvalidParameter},
        {"outputs into 1 byte", IOCTL_TOLMAR_DIO_READ_OUTPUTS, {}, 1, kInvalidParameter},
        {"outputs from 1 byte", IOCTL_TOLMAR_DIO_WRITE_OUTPUTS, {0x05}, 0, kInvalidParameter},
        {"outputs from 2 bytes", IOCTL_TOLMAR_DIO_WRITE_OUTPUTS, {0x05, 0x00}, 0, 0},
        {"CD count of a Super-I/O member", IOCTL_TOLMAR_CD_GET_COUNT, {}, 1, kNotSupported},
        {"CD status of a Super-I/O member", IOCTL_TOLMAR_CD_READ_STATUS, {}, 1, kNotSupported},
        {"CD pulse of a Super-I/O member", IOCTL_TOLMAR_CD_PULSE, {1}, 0, kNotSupported},
        {"CD level of a Super-I/O member", IOCTL_TOLMAR_CD_SET_LEVEL, {0x11}, 0, kNotSupported},
        {"direction of a Super-I/O member",
         IOCTL_TOLMAR_DIO_SET_DIRECTION,
         {0x0F},
         0,
         kNotSupported},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The buffer is sized to the larger of input and output and padded with 0xEE, so the
        // driver can write the whole output area.
        std::vector<uint8_t> buffer = c.input;
        buffer.resize(std::max<size_t>(buffer.size(), c.outLen), 0xEE);
        // Clearing the log makes the empty and non-empty checks cover this request alone.
        rig.ports.Clear();
        const auto r = rig.Control(c.code, buffer.data(), static_cast<uint32_t>(c.input.size()),
                                   buffer.data(), c.outLen);
        EXPECT_EQ(r.ok, c.error == 0);
        EXPECT_EQ(r.error, c.error);
        if (c.error != 0) {
            EXPECT_EQ(r.returned, 0u);
            EXPECT_TRUE(rig.ports.log.empty()) << "the chip was touched";
        } else {
            EXPECT_FALSE(rig.ports.log.empty());
        }
    }
}

// The byte count the driver reports never exceeds the caller's output area.
TEST_F(SarnokFrameTest, ByteCountsStayWithinTheOutputArea) {
    Set("WDT", "Start", 0x8443);
    rig.Load();
    struct Case {
        uint32_t code;
        uint32_t inLen, outLen, expected;
    };
    // Traced counts: 804 with in 2/out 0 gives 0; in 4/out 1 gives 1; 805 with in 2/out 8 gives 2
    // (the input length); caps into 16 gives 4; start gives 0.
    const Case cases[] = {
        {IOCTL_TOLMAR_RESERVED_804, 2, 0, 0}, {IOCTL_TOLMAR_RESERVED_804, 4, 1, 1},
        {IOCTL_TOLMAR_RESERVED_805, 2, 8, 2}, {IOCTL_TOLMAR_WDT_GET_CAPS, 0, 16, 4},
        {IOCTL_TOLMAR_WDT_START, 0, 8, 0},
    };
    for (const Case& c : cases) {
        // The buffer is pre-filled so that the reserved codes have input bytes to echo.
        uint8_t buffer[16] = {0xAB, 0xCD};
        kernel::Request request;
        request.major = kernel::Major::kDeviceControl;
        request.code = c.code;
        request.buffer = buffer;
        request.inputLength = c.inLen;
        request.outputLength = c.outLen;
        // information is preset to 99, so a count the dispatch leaves unset would show up as 99.
        request.information = 99;
        // Dispatch is called directly, skipping the rig's access check. Both the returned status
        // and request.status must be success.
        EXPECT_EQ(rig.device->Dispatch(request), win::kStatusSuccess) << std::hex << c.code;
        EXPECT_EQ(request.information, c.expected) << std::hex << c.code;
        EXPECT_EQ(request.status, win::kStatusSuccess);
    }
}

TEST_F(SarnokFrameTest, WriteAccessCodesNeedAWritableHandle) {
    Set("WDT", "Start", 0x8443);
    rig.Load();
    rig.ports.Clear();
    // Lock acquisitions are counted from here, so the load's own acquisitions do not count.
    const int acquires = rig.host.lock.acquires;
    // These codes need write access, even caps and the CD count (the CD count has no bound
    // family). The access check comes before the family checks.
    for (uint32_t code : {IOCTL_TOLMAR_WDT_START, IOCTL_TOLMAR_WDT_GET_CAPS,
                          IOCTL_TOLMAR_CD_GET_COUNT, IOCTL_TOLMAR_WDT_SET_TIMEOUT}) {
        uint8_t buffer[4] = {1, 0, 1, 0};
        // The handle is opened for read only.
        const auto r = rig.Control(code, buffer, 4, buffer, 4, win::kGenericRead);
        EXPECT_FALSE(r.ok) << std::hex << code;
        EXPECT_EQ(r.error, win::kErrorAccessDenied) << std::hex << code;
    }
    EXPECT_EQ(rig.host.lock.acquires, acquires);  // the driver never saw them
    EXPECT_TRUE(rig.ports.log.empty());
    // A code with any access passes on the same handle; one with write access on a writable.
    const uint8_t in[2] = {1, 2};
    uint8_t out[2] = {};
    // Reserved code 804 accepts any access, so the read-only handle passes.
    EXPECT_TRUE(rig.Control(IOCTL_TOLMAR_RESERVED_804, in, 2, out, 2, win::kGenericRead).ok);
    EXPECT_TRUE(rig.Control(IOCTL_TOLMAR_WDT_START, nullptr, 0, nullptr, 0,
                            win::kGenericRead | win::kGenericWrite)
                    .ok);
    // Start 0x8443 has bit 15 set, so it writes to port 0x0443. The value is 0 because no timeout
    // was set.
    EXPECT_EQ(rig.ports.log, (std::vector<PortAccess>{W(0x0443, 0)}));
    // Each request ran whole under the lock.
    EXPECT_EQ(rig.host.lock.acquires, acquires + 2);
    // Releases equal acquires, and no acquisition happened while another was held.
    EXPECT_EQ(rig.host.lock.releases, rig.host.lock.acquires);
    EXPECT_EQ(rig.host.lock.nested, 0);
}

// The register-defined watchdog: each port word is an action, bit 15 writing, otherwise a
// read; "Timeout" is a port number as it stands.
TEST_F(SarnokFrameTest, RegisterDefinedWatchdogActions) {
    struct Case {
        const char* what;
        uint32_t start, stop, timeout, reset, stopBeforeReset;
        std::vector<PortAccess> setTimeout, start_, trigger, stop_;
    };
    // Traced cases. Timeout 0x0445 and 0x8445 are each written as given, with the stored 42. With
    // timeout 0 no port is touched. Without a reset word and with StopBeforeReset 1, a trigger
    // does stop then start. StopBeforeReset 0x10000 counts as 0. Stop always writes 0.
    const Case cases[] = {
        {"writing words",
         0x8443,
         0x8444,
         0x0445,
         0x8446,
         0,
         {W(0x0445, 42)},
         {W(0x0443, 42)},
         {W(0x0446, 42)},
         {W(0x0444, 0)}},
        {"reading words, reset by a read",
         0x0443,
         0x0444,
         0,
         0x0446,
         0,
         {},
         {R(0x0443, 0xFF)},
         {R(0x0446, 0xFF)},
         {R(0x0444, 0xFF)}},
        {"no reset word: stop, then start again",
         0x8443,
         0x8444,
         0x8445,
         0,
         1,
         {W(0x8445, 42)},
         {W(0x0443, 42)},
         {W(0x0444, 0), W(0x0443, 42)},
         {W(0x0444, 0)}},
        {"stop before the reset word",
         0x8443,
         0x8444,
         0,
         0x8446,
         0x10000,  // only the low 16 bits count: 0
         {},
         {W(0x0443, 42)},
         {W(0x0446, 42)},
         {W(0x0444, 0)}},
    };
    for (const Case& c : cases) {
        ScriptedPorts ports;
        SarnokRig r(ports);
        // The HWMON chip value lets the configuration load, so the watchdog bound by the WDT words
        // can be checked.
        r.host.registry.Set("HWMON", "SuperIO", kChipPorts);
        r.host.registry.Set("WDT", "Start", c.start);
        r.host.registry.Set("WDT", "Stop", c.stop);
        r.host.registry.Set("WDT", "Timeout", c.timeout);
        r.host.registry.Set("WDT", "Reset", c.reset);
        r.host.registry.Set("WDT", "StopBeforeReset", c.stopBeforeReset);
        r.Load();
        ASSERT_NE(r.device->wdt, nullptr) << c.what;
        EXPECT_TRUE(r.ports.log.empty()) << c.what;  // detection touches no port
        // The timeout is set before start, so start and trigger write the 42 that SetTimeout
        // stored.
        const std::pair<uint32_t, const std::vector<PortAccess>*> steps[] = {
            {IOCTL_TOLMAR_WDT_SET_TIMEOUT, &c.setTimeout},
            {IOCTL_TOLMAR_WDT_START, &c.start_},
            {IOCTL_TOLMAR_WDT_TRIGGER, &c.trigger},
            {IOCTL_TOLMAR_WDT_STOP, &c.stop_},
        };
        for (const auto& [code, expected] : steps) {
            r.ports.Clear();
            const auto reply =
                code == IOCTL_TOLMAR_WDT_SET_TIMEOUT ? r.SetTimeout(42, 1) : r.Control(code);
            EXPECT_TRUE(reply.ok) << c.what;
            EXPECT_EQ(r.ports.log, *expected) << c.what << " " << std::hex << code;
        }
    }
}

TEST(SarnokDriverEntry, BindsPublishesAndUnloadWithdraws) {
    ScriptedPorts ports;
    SarnokRig rig(ports);
    rig.host.registry.Set("HWMON", "SuperIO", kChipPorts);
    rig.host.registry.Set("WDT", "Start", 0x8443);
    rig.host.registry.Set("WDT", "Stop", 0x8444);
    // A request the moment the device can be opened finds the families bound already.
    std::vector<uint32_t> errorsAtPublication;
    // onPublish runs when the host publishes the device. It records what a stop request answers at
    // that moment.
    rig.host.onPublish = [&](kernel::DriverCore& core) {
        uint32_t returned = 0, error = 0;
        platform::DeviceControl(core, SarnokRig::kReadWrite, IOCTL_TOLMAR_WDT_STOP, nullptr, 0,
                                nullptr, 0, &returned, &error);
        errorsAtPublication.push_back(error);
    };

    // Publication fails with a collision; the entry returns that status.
    rig.host.publishStatus = win::kStatusObjectNameCollision;
    EXPECT_EQ(TolmarDriverEntry(&rig.host), win::kStatusObjectNameCollision);
    rig.host.publishStatus = win::kStatusSuccess;
    ASSERT_EQ(TolmarDriverEntry(&rig.host), win::kStatusSuccess);  // the failed load left nothing
    // Both attempts ran the callback, the failed one included, and each found the watchdog bound.
    EXPECT_EQ(errorsAtPublication, (std::vector<uint32_t>{0, 0}));
    ASSERT_EQ(rig.host.published.size(), 2u);
    // Each published entry is "device|link|device type", with 0x8820 written in decimal.
    EXPECT_EQ(rig.host.published[1],
              "\\Device\\Tolmar0|\\DosDevices\\TolmarDev|" + std::to_string(0x8820));
    ASSERT_NE(rig.host.publishedCore, nullptr);
    rig.host.onPublish = nullptr;
    // With the device still published, a third entry returns the collision status even though the
    // host would publish successfully.
    EXPECT_EQ(TolmarDriverEntry(&rig.host), win::kStatusObjectNameCollision);  // one device

    rig.ports.Clear();
    uint32_t returned = 0, error = 0;
    EXPECT_EQ(platform::DeviceCreate(*rig.host.publishedCore), win::kStatusSuccess);
    ASSERT_TRUE(platform::DeviceControl(*rig.host.publishedCore, SarnokRig::kReadWrite,
                                        IOCTL_TOLMAR_WDT_STOP, nullptr, 0, nullptr, 0, &returned,
                                        &error));
    // Stop 0x8444 has bit 15 set, so it writes 0 to port 0x0444.
    EXPECT_EQ(rig.ports.log, (std::vector<PortAccess>{W(0x0444, 0)}));
    EXPECT_EQ(platform::DeviceClose(*rig.host.publishedCore), win::kStatusSuccess);

    TolmarDriverUnload(&rig.host);
    // The unload withdraws the DOS link alone.
    EXPECT_EQ(rig.host.withdrawn, std::vector<std::string>{"\\DosDevices\\TolmarDev"});
    // The single entry is the stop written above.
    EXPECT_EQ(rig.ports.log.size(), 1u);  // the unload touches no chip
}

// The installer's TOLMAR service names sarnok.sys; the first open of "\\.\TolmarDev" loads the
// module, which reads its configuration from the registry store and binds its families.
TEST(SarnokModule, LoadsFromTheStartedTolmarService) {
#ifndef SARNOK_MODULE_PATH
    // The module test runs only when the build defines the path of a built sarnok.sys.
    GTEST_SKIP() << "no sarnok.sys in this build";
#else
    testing_support::TestSystem system;
    auto& backend = system.Backend();
    char systemDir[win::kMaxPath];
    ASSERT_GT(backend.files.SystemDirectory(systemDir, sizeof systemDir), 0u);
    const std::string target = std::string(systemDir) + "\\Drivers\\sarnok.sys";
    // The module is copied to the Drivers folder of the system directory, where the service's
    // image path points.
    ASSERT_TRUE(backend.files.Copy(SARNOK_MODULE_PATH, target.c_str(), false));
    std::string error;
    ASSERT_TRUE(system.CreateDriverService("TOLMAR", "System32\\Drivers\\sarnok.sys", &error))
        << error;
    ASSERT_TRUE(system.UseSimulatedBoard(testing_support::TestSystem::DefaultBoard()));
    // A watchdog on a chip type no member serves: read from the store, it stays unbound.
    platform::Registry& registry = backend.registry;
    platform::RegKey key = 0;
    ASSERT_EQ(registry.CreateKey("SOFTWARE\\ZEP\\TOLMAR\\WDT", &key), win::kErrorSuccess);
    // DeviceType 1 with SuperIO 3 names no member, so once read from the store the watchdog stays
    // unbound.
    for (const auto& [name, value] : {std::pair<const char*, uint32_t>{"DeviceType", 1},
                                      std::pair<const char*, uint32_t>{"SuperIO", 3}}) {
        // Each value is stored as a 4-byte DWORD taken from the host's uint32_t.
        ASSERT_EQ(registry.SetValue(key, name, win::kRegDword,
                                    reinterpret_cast<const uint8_t*>(&value), 4),
                  win::kErrorSuccess);
    }
    registry.CloseKey(key);

    platform::ServiceControl& scm = backend.serviceControl;
    const platform::ScHandle manager = scm.OpenManager(win::kScManagerAllAccess);
    const platform::ScHandle service = scm.Open(manager, "TOLMAR", win::kServiceAllAccess);
    ASSERT_TRUE(scm.Start(service));
    scm.CloseServiceHandle(service);
    scm.CloseServiceHandle(manager);

    platform::DeviceIo& devices = backend.device;
    // This first open loads the module through the started service.
    const win::Handle rw =
        devices.Open(kDevicePath, win::kGenericRead | win::kGenericWrite, 0, win::kOpenExisting);
    ASSERT_TRUE(win::IsUsable(rw)) << platform::GetLastError();
    EXPECT_TRUE(backend.device.IsLoaded("TOLMAR"));
    const win::Handle ro = devices.Open(kDevicePath, win::kGenericRead, 0, win::kOpenExisting);
    ASSERT_TRUE(win::IsUsable(ro));

    // returned is preset to 9 so that a reply leaving it unset can be told apart.
    uint32_t returned = 9;
    // The read-write handle passes the access check and reaches the unbound watchdog, which
    // answers not-supported.
    EXPECT_FALSE(devices.Control(rw, IOCTL_TOLMAR_WDT_STOP, nullptr, 0, nullptr, 0, &returned));
    EXPECT_EQ(platform::GetLastError(), kNotSupported);
    // The same code on the read-only handle is refused for access first, before its family is
    // considered.
    EXPECT_FALSE(devices.Control(ro, IOCTL_TOLMAR_WDT_STOP, nullptr, 0, nullptr, 0, &returned));
    EXPECT_EQ(platform::GetLastError(), win::kErrorAccessDenied);
    const uint8_t in[2] = {7, 8};
    uint8_t out[2] = {};
    // Reserved code 804 echoes its input, so the second byte comes back as 8.
    EXPECT_TRUE(devices.Control(ro, IOCTL_TOLMAR_RESERVED_804, in, 2, out, 2, &returned));
    EXPECT_EQ(returned, 2u);
    EXPECT_EQ(out[1], 8);
    // Access bits 14 and 15 of 0x88202008 are 0, so the read-only handle passes and the dispatch
    // refuses the code as unknown.
    EXPECT_FALSE(devices.Control(ro, 0x88202008u, nullptr, 0, out, 2, &returned));
    EXPECT_EQ(platform::GetLastError(), kInvalidParameter);
    EXPECT_TRUE(devices.Close(ro));
    EXPECT_TRUE(devices.Close(rw));
#endif
}

}  // namespace

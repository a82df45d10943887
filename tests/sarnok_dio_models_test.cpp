// Sarnok's digital I/O members against the simulated chips and ports on a board, on the
// virtual clock: how the lines pack into the two words, the specific direction pair, the CD
// lines and their pulse under the request lock, the Super-I/O group and per-bit modes through
// the chips' wired pins, and the configurations that leave the family unbound.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "drivers/sarnok/tolmar.h"
#include "drivers/sarnok/tolmarioctl.h"
#include "platform/device_boundary.h"
#include "sim/sio_f81865.h"
#include "sim/sio_ports.h"
#include "sim/sio_sch3114.h"
#include "sim/sio_w83627.h"
#include "tests/support/sarnok_rig.h"

namespace {

using namespace sarnok;
using sim::GpioWire;
using testing_support::SarnokRig;

using DioValues = std::map<std::string, uint32_t>;

// Values written to the "DIO" "DeviceType" entry by Load; each test picks the digital I/O member
// the driver binds with one of these.
constexpr uint32_t kRegisterDefined = 0;
constexpr uint32_t kGroupMode = 1;
constexpr uint32_t kPerBitMode = 3;

// Pins of one chip port wired to fixed levels.
void WireLevels(sim::SioPins& pins, int port, uint8_t levels) {
    // Pin index is port * 8 + bit, and bit n of `levels` sets pin n high or low; for example, 0xA5
    // on port 0 drives pins 0, 2, 5 and 7 high and the other four low.
    for (int bit = 0; bit < 8; ++bit) {
        pins.wiring[port * 8 + bit] = {
            (levels >> bit & 1) != 0 ? GpioWire::Kind::kHigh : GpioWire::Kind::kLow, 0};
    }
}

// Makes pin (port, bit) follow pin (fromPort, fromBit), so an output latched on the source pin
// reads back on this pin. The source index is stored in one byte, so fromPort * 8 + fromBit must
// stay below 256.
void Loop(sim::SioPins& pins, int port, int bit, int fromPort, int fromBit) {
    pins.wiring[port * 8 + bit] = {GpioWire::Kind::kLoop,
                                   static_cast<uint8_t>(fromPort * 8 + fromBit)};
}

// `clock` is declared before `board`, and members are built in declaration order, so the clock
// already exists when the board loader receives it in the initializer below.
class SarnokDioModelTest : public ::testing::Test {
  public:
    SarnokDioModelTest()
        : board(testing_support::LoadBoardOrThrow(testing_support::DefaultBoardPath(), "", clock)) {
    }

    // Each simulated chip gets this callback; it resets the whole board through its Ec() rather
    // than one chip.
    sim::ResetLine Reset() {
        return [this] { board->Ec().BoardReset(); };
    }

    // A driver load with these "DIO" values; the digital I/O on `chip` in `deviceType` mode.
    SarnokRig& Load(uint32_t deviceType, uint32_t chip, const DioValues& values) {
        // Each call replaces the rig, so the previous driver instance and its recorded port
        // accesses are dropped. Tests that load twice, such as StatusAndCount, get a fresh
        // registry built only from the new values.
        rig = std::make_unique<SarnokRig>(board->Ports());
        auto& registry = rig->host.registry;
        // These entries are the same in every load, so cases differ only in their "DIO" values.
        registry.Set("HWMON", "SuperIO", kChipPorts);
        registry.Set("WDT", "DeviceType", 0);
        registry.Set("DIO", "DeviceType", deviceType);
        registry.Set("DIO", "SuperIO", chip);
        // The caller's values are written after DeviceType and SuperIO, so an entry with either
        // name in `values` replaces the argument.
        for (const auto& [name, value] : values) {
            registry.Set("DIO", name, value);
        }
        // The registry must be complete before this call; values set afterwards are not part of
        // this load.
        rig->Load();
        return *rig;
    }

    // The family counts as bound only when the device's `dio` member is non-null. The cannot-bind
    // tests expect false here.
    bool Bound() const { return rig->device->dio != nullptr; }

    // Sends `code` with no input and a two-byte reply, assembled little-endian: a reply of {0x04,
    // 0x04} gives 0x0404. If the request fails, the expectation reports the code in hex and the
    // word reads 0 because `out` starts zeroed.
    uint16_t Word(uint32_t code) {
        uint8_t out[2] = {};
        EXPECT_TRUE(rig->Control(code, nullptr, 0, out, 2).ok) << std::hex << code;
        return static_cast<uint16_t>(out[0] | out[1] << 8);
    }
    // In every case below, the low byte counts input lines and the high byte counts output lines.
    // For example, 0x0004 means four inputs and 0x0800 means eight outputs.
    uint16_t Config() { return Word(IOCTL_TOLMAR_DIO_GET_CONFIG); }
    uint16_t Inputs() { return Word(IOCTL_TOLMAR_DIO_READ_INPUTS); }
    uint16_t Outputs() { return Word(IOCTL_TOLMAR_DIO_READ_OUTPUTS); }
    void Write(uint16_t value) {
        // The low byte goes first, the same order in which Word reads replies.
        const uint8_t in[2] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)};
        EXPECT_TRUE(rig->Control(IOCTL_TOLMAR_DIO_WRITE_OUTPUTS, in, 2, nullptr, 0).ok);
    }
    void ByteRequest(uint32_t code, uint8_t byte) {
        EXPECT_TRUE(rig->Control(code, &byte, 1, nullptr, 0).ok) << std::hex << code;
    }
    uint8_t ByteReply(uint32_t code) {
        uint8_t out = 0;
        EXPECT_TRUE(rig->Control(code, nullptr, 0, &out, 1).ok) << std::hex << code;
        return out;
    }
    // The bytes written to one port, in order.
    std::vector<uint8_t> WritesTo(uint16_t port) const {
        std::vector<uint8_t> values;
        for (const sim::PortAccess& a : rig->ports.log) {
            if (a.write && a.port == port) {
                values.push_back(a.value);
            }
        }
        return values;
    }

    // Virtual time: the simulated chips and the board share it.
    testing_support::VirtualClock clock;
    std::unique_ptr<sim::Board> board;
    // Null until the first Load; Bound and the request helpers dereference it, so they may only be
    // called after Load.
    std::unique_ptr<SarnokRig> rig;
};

// Four plain ports: two input ports wired 0xA5 and 0x3C, two output latches.
sim::PlainPortsSetup TwoPortsEachWay() {
    // Entries 0 and 1 are the input ports whose pins the tests wire. Entries 2 and 3 are the
    // output latches checked with Latch(2) and Latch(3).
    sim::PlainPortsSetup setup;
    setup.dio[0] = {.port = 0x2A0, .inputs = 0xFF};
    setup.dio[1] = {.port = 0x2A1, .inputs = 0xFF};
    setup.dio[2] = {.port = 0x2B0};
    setup.dio[3] = {.port = 0x2B1};
    return setup;
}

// Worked case "middle bits of both ports": 0xA5 masked by 0x3C is 0x24, shifted down to 0x9 in
// four bits; 0x3C masked by 0x06 is 0x04, shifted to 0x2 and placed above those four bits, giving
// 0x29. Writes split the same way: 0x29 gives 0x9 << 2 = 0x24 and 0x2 << 1 = 0x04.
TEST_F(SarnokDioModelTest, RegisterDefinedPortsPackTheirMaskedBitsIntoTheWord) {
    struct Case {
        const char* what;
        DioValues values;
        // `write` is the word sent. `latch0` and `latch1` are the resulting output latches, and
        // `outputs` is the word read back.
        uint16_t config, inputs, write, latch0, latch1, outputs;
    };
    const Case cases[] = {
        {"one input port, upper nibble",
         {{"IOBaseIn", 0x2A0}, {"InMask", 0xF0}, {"InBits", 4}},
         0x0004,
         0x0A,
         0,
         0,
         0,
         0},
        {"the second port's low nibble above the first's",
         {{"IOBaseIn", 0x2A0},
          {"InMask", 0x0F},
          {"InBits", 8},
          {"IOBaseIn2", 0x2A1},
          {"InMask2", 0x0F}},
         0x0008,
         0xC5,
         0,
         0,
         0,
         0},
        {"middle bits of both ports",
         {{"IOBaseIn", 0x2A0},
          {"InMask", 0x3C},
          {"InBits", 6},
          {"IOBaseIn2", 0x2A1},
          {"InMask2", 0x06}},
         0x0006,
         0x29,
         0,
         0,
         0,
         0},
        {"an empty first mask leaves the second port's bits at the bottom",
         {{"IOBaseIn", 0x2A0},
          {"InMask", 0x00},
          {"InBits", 2},
          {"IOBaseIn2", 0x2A1},
          {"InMask2", 0x30}},
         0x0002,
         0x03,
         0,
         0,
         0,
         0},
        {"two output ports",
         {{"IOBaseOut", 0x2B0},
          {"OutMask", 0x0F},
          {"OutBits", 8},
          {"IOBaseOut2", 0x2B1},
          {"OutMask2", 0xF0}},
         0x0800,
         0,
         0xA5,
         0x05,
         0xA0,
         0xA5},
        {"one output port, upper nibble, other bits written 0",
         {{"IOBaseOut", 0x2B0}, {"OutMask", 0xF0}, {"OutBits", 4}},
         0x0400,
         0,
         0xFF,
         0xF0,
         0,
         0x0F},
        {"middle bits of both output ports",
         {{"IOBaseOut", 0x2B0},
          {"OutMask", 0x3C},
          {"OutBits", 6},
          {"IOBaseOut2", 0x2B1},
          {"OutMask2", 0x06}},
         0x0600,
         0,
         0x29,
         0x24,
         0x04,
         0x29},
    };
    // Each case builds its own ports object and its own driver load, so latches and wiring do not
    // carry over between cases.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sim::PlainPorts ports(sim::MakePlainPortsState(TwoPortsEachWay()), clock, Reset());
        WireLevels(ports.state.pins, 0, 0xA5);
        WireLevels(ports.state.pins, 1, 0x3C);
        // The ports are attached before Load, so they are on the bus when the driver reads its
        // configuration.
        ports.chip.Attach(board->Bus());
        Load(kRegisterDefined, 0, c.values);
        // ASSERT ends the whole test, not just this case, if the member does not bind.
        ASSERT_TRUE(Bound());
        EXPECT_EQ(Config(), c.config);
        EXPECT_EQ(Inputs(), c.inputs);
        Write(c.write);
        EXPECT_EQ(ports.chip.Latch(2), c.latch0);
        EXPECT_EQ(ports.chip.Latch(3), c.latch1);
        EXPECT_EQ(Outputs(), c.outputs);
    }
}

// Without any value the member binds to no port: reads are 0 and nothing is touched.
TEST_F(SarnokDioModelTest, RegisterDefinedWithoutPortsTouchesNothing) {
    // A CD output mask with no CD port, alongside no data ports at all. The member still binds.
    Load(kRegisterDefined, 0, {{"CDOutMask", 0x01}});
    ASSERT_TRUE(Bound());
    // The load's own accesses are cleared, so the empty log at the end covers only the requests
    // that follow.
    rig->ports.Clear();
    EXPECT_EQ(Config(), 0);
    EXPECT_EQ(Inputs(), 0);
    EXPECT_EQ(Outputs(), 0);
    Write(0xFFFF);
    ByteRequest(IOCTL_TOLMAR_CD_PULSE, 1);
    ByteRequest(IOCTL_TOLMAR_CD_SET_LEVEL, 0x11);
    EXPECT_EQ(ByteReply(IOCTL_TOLMAR_CD_READ_STATUS), 0);
    EXPECT_TRUE(rig->ports.log.empty());
    // An empty sleep list shows that the pulse request did not wait the one second a bound CD line
    // would take.
    EXPECT_TRUE(rig->host.clock.sleeps.empty());
}

// The specific pair: a direction-mask port (a set bit makes the line an input) and one data
// port for both directions.
TEST_F(SarnokDioModelTest, SpecificPairFollowsTheDirectionMask) {
    struct Case {
        const char* what;
        // When false, the mask comes from a DIO_SET_DIRECTION request after the load instead.
        bool atLoad;  // "UseSpecificSetting" with the firmware's mask in the mask port
        uint8_t mask;
        uint16_t config, inputs, write;
        uint8_t latch;
        uint16_t outputs;
    };
    // Worked case "low nibble in": mask 0x0F makes bits 0-3 inputs, so pins 0xC9 read 0x9. The
    // four outputs are the upper nibble, so writing 0x3 latches 0x30 and reads back 0x3. Config
    // 0x0404 means four lines each way.
    const Case cases[] = {
        {"low nibble in", false, 0x0F, 0x0404, 0x09, 0x3, 0x30, 0x3},
        {"all out", false, 0x00, 0x0800, 0, 0xAB, 0xAB, 0xAB},
        {"all in", false, 0xFF, 0x0008, 0xC9, 0xAB, 0x00, 0},
        {"the firmware's mask at load", true, 0xF0, 0x0404, 0x0C, 0x5, 0x05, 0x5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sim::PlainPortsSetup setup;
        // Entry 0 is the mask port's latch. Entry 1 is the data port, which takes its direction
        // from port 0x301.
        setup.dio[0] = {.port = 0x301};
        setup.dio[1] = {.port = 0x300, .directionPort = 0x301};
        sim::PlainPorts ports(sim::MakePlainPortsState(setup), clock, Reset());
        // Pins of entry 1, the data port 0x300, so these levels are the input side.
        WireLevels(ports.state.pins, 1, 0xC9);
        // Only the at-load case starts with the firmware's mask. The others start at 0, so the
        // check below shows that the direction request itself wrote the mask.
        ports.state.latch[0] = c.atLoad ? c.mask : 0;
        ports.chip.Attach(board->Bus());
        // Sides of their own that the specific pair replaces: an unclaimed second input port
        // would add 0xFF bits.
        DioValues values = {{"SpecificMaskIo", 0x301}, {"SpecificDataIo", 0x300},
                            {"IOBaseIn", 0x2A0},       {"InMask", 0x0F},
                            {"IOBaseIn2", 0x2A1},      {"InMask2", 0xFF}};
        if (c.atLoad) {
            values["UseSpecificSetting"] = 1;
        }
        Load(kRegisterDefined, 0, values);
        ASSERT_TRUE(Bound());
        if (!c.atLoad) {
            ByteRequest(IOCTL_TOLMAR_DIO_SET_DIRECTION, c.mask);
        }
        EXPECT_EQ(ports.chip.Latch(0), c.mask) << "the mask goes to the mask port";
        EXPECT_EQ(Config(), c.config);
        EXPECT_EQ(Inputs(), c.inputs);
        Write(c.write);
        EXPECT_EQ(ports.chip.Latch(1), c.latch);
        EXPECT_EQ(Outputs(), c.outputs);
    }
}

// Without a data port the mask still gives the lines their count; they read 0 and their
// writes reach no port.
TEST_F(SarnokDioModelTest, SpecificPairWithoutADataPortCountsTheMasksLines) {
    struct Case {
        uint8_t mask;
        uint16_t config;
    };
    // Without a data port the counts still follow the mask: 0x0F gives four inputs and four
    // outputs (0x0404), and 0xFF gives eight inputs.
    for (const Case& c : {Case{0x00, 0x0800}, Case{0xFF, 0x0008}, Case{0x0F, 0x0404}}) {
        SCOPED_TRACE(testing::Message() << "mask " << std::hex << int{c.mask});
        // No ports object is attached in this test; only the mask port is configured.
        Load(kRegisterDefined, 0, {{"SpecificMaskIo", 0x301}});
        ASSERT_TRUE(Bound());
        ByteRequest(IOCTL_TOLMAR_DIO_SET_DIRECTION, c.mask);
        EXPECT_EQ(Config(), c.config);
        // The log is cleared after the direction request, so the empty log below covers only the
        // reads and the write.
        rig->ports.Clear();
        EXPECT_EQ(Inputs(), 0);
        EXPECT_EQ(Outputs(), 0);
        Write(0xFF);
        EXPECT_TRUE(rig->ports.log.empty());
    }
}

// CD status lines 0 and 2 of port 0x310 (wired: only bit 2 high); CD outputs 1 and 2 are
// bits 1 and 2 of port 0x311.
class SarnokCdTest : public SarnokDioModelTest {
  protected:
    SarnokCdTest() : ports(sim::MakePlainPortsState(CdPorts()), clock, Reset()) {
        WireLevels(ports.state.pins, 0, 0x04);
        ports.chip.Attach(board->Bus());
    }
    static sim::PlainPortsSetup CdPorts() {
        sim::PlainPortsSetup setup;
        setup.dio[0] = {.port = 0x310, .inputs = 0xFF};
        setup.dio[1] = {.port = 0x311};
        return setup;
    }
    // CDInMask 0x05 selects status bits 0 and 2. CDOutMask 0x06 selects output bits 1 and 2. The
    // invert flags make the respective side active-low.
    void LoadCd(bool outInvert, bool inInvert = false) {
        Load(kRegisterDefined, 0,
             {{"CDPort", 0x310},
              {"CDOutPort", 0x311},
              {"CDInMask", 0x05},
              {"CDOutMask", 0x06},
              {"CDIsOutInvert", outInvert ? 1u : 0u},
              {"CDIsInInvert", inInvert ? 1u : 0u}});
        ASSERT_TRUE(Bound());
    }
    sim::PlainPorts ports;
};

TEST_F(SarnokCdTest, StatusAndCount) {
    LoadCd(false);
    // Both masks have two bits set, and the reported count is 2.
    EXPECT_EQ(ByteReply(IOCTL_TOLMAR_CD_GET_COUNT), 2);
    EXPECT_EQ(ByteReply(IOCTL_TOLMAR_CD_READ_STATUS), 0x02);  // line 0 low, line 2 high
    LoadCd(false, true);
    EXPECT_EQ(ByteReply(IOCTL_TOLMAR_CD_READ_STATUS), 0x01);  // active-low lines
}

TEST_F(SarnokCdTest, SetLevelFromTheRequestByte) {
    struct Case {
        bool invert;
        uint8_t request, before, after;
    };
    // The request's high nibble names the output and its low nibble the level. 0x21 sets output 2
    // (bit 2, 0x04) active. With invert, active clears the bit, so 0xFF becomes 0xFB. Outputs 3, 0
    // and 15 are not in the mask, so the latch stays as it was.
    const Case cases[] = {
        {false, 0x21, 0x00, 0x04}, {false, 0x20, 0xFF, 0xFB}, {true, 0x21, 0xFF, 0xFB},
        {true, 0x20, 0x00, 0x04},  {false, 0x11, 0x00, 0x02}, {false, 0x31, 0x00, 0x00},
        {false, 0x01, 0x00, 0x00}, {true, 0xF0, 0xFF, 0xFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "request " << std::hex << int{c.request} << " invert " << c.invert);
        // The latch is preset before the load, so the driver starts from `before`.
        ports.state.latch[1] = c.before;
        LoadCd(c.invert);
        ByteRequest(IOCTL_TOLMAR_CD_SET_LEVEL, c.request);
        EXPECT_EQ(ports.chip.Latch(1), c.after);
    }
}

// The pulse: the line active for one second of the clock, then inactive whatever it was; a
// number outside the list only reads the port.
TEST_F(SarnokCdTest, PulseHoldsTheLineForOneSecond) {
    struct Case {
        bool invert;
        uint8_t number, before;
        std::vector<uint8_t> writes;
        std::vector<uint32_t> sleeps;
    };
    const Case cases[] = {
        {false, 2, 0x00, {0x04, 0x00}, {1000}},
        {false, 2, 0x04, {0x04, 0x00}, {1000}},
        {true, 2, 0x0F, {0x0B, 0x0F}, {1000}},
        {true, 1, 0x00, {0x00, 0x02}, {1000}},
        {false, 3, 0x00, {}, {}},
        {false, 0, 0x00, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "number " << int{c.number} << " invert " << c.invert);
        ports.state.latch[1] = c.before;
        LoadCd(c.invert);
        // The load's accesses are cleared, so the counts below cover only the pulse request.
        rig->ports.Clear();
        ByteRequest(IOCTL_TOLMAR_CD_PULSE, c.number);
        EXPECT_EQ(WritesTo(0x311), c.writes);
        EXPECT_EQ(rig->host.clock.sleeps, c.sleeps);
        // Exactly one delay runs while the request lock is held, and none when the number is
        // outside the list.
        EXPECT_EQ(rig->host.delaysWhileLocked, c.sleeps.empty() ? 0 : 1);
        EXPECT_EQ(rig->ports.reads, 1u);
    }
}

// A real lock around the requests; counts the acquisitions that had to wait.
class BlockingLock : public kernel::RequestLock {
  public:
    void Acquire() override {
        // The lock is tried first, so `contended` is set only by an acquisition that actually had
        // to block.
        if (!mutex_.try_lock()) {
            contended = true;
            mutex_.lock();
        }
    }
    void Release() override { mutex_.unlock(); }
    // Atomic because it is written by the blocked thread and polled by the thread holding the
    // lock.
    std::atomic<bool> contended{false};

  private:
    std::mutex mutex_;
};

class BlockingHost : public testing_support::SarnokHost {
  public:
    using SarnokHost::SarnokHost;
    // Every lock the device asks for is this one object, so all its requests serialize on one
    // mutex.
    kernel::RequestLock& NewRequestLock() override { return blocking; }
    void DelayMs(uint32_t ms) override {
        // The hook runs before the base delay advances the clock, which happens while the pulse
        // holds the request lock.
        if (duringDelay) {
            duringDelay();
        }
        SarnokHost::DelayMs(ms);
    }
    BlockingLock blocking;
    std::function<void()> duringDelay;
};

// While a pulse sleeps, a request from another thread waits for it: it runs after the second
// has passed and after the line went back, so its own level is the one that stays.
TEST_F(SarnokCdTest, PulseHoldsOffAnotherRequest) {
    // The device is built directly on this host rather than through Load, so the pulse uses
    // BlockingHost's lock and delay.
    BlockingHost host(board->Ports());
    for (const auto& [name, value] :
         DioValues{{"CDOutPort", 0x311}, {"CDOutMask", 0x06}, {"DeviceType", 0}}) {
        host.registry.Set("DIO", name, value);
    }
    host.registry.Set("HWMON", "SuperIO", kChipPorts);
    host.registry.Set("WDT", "DeviceType", 0);
    Tolmar device(host);
    device.BindFamilies();
    // Sends one request byte with no reply; the returned length and error code are ignored, and
    // only the overall result is checked.
    auto control = [&device](uint32_t code, uint8_t byte) {
        uint32_t returned = 0;
        uint32_t error = 0;
        return platform::DeviceControl(device, SarnokRig::kReadWrite, code, &byte, 1, nullptr, 0,
                                       &returned, &error);
    };

    std::atomic<bool> otherDone{false};
    uint64_t otherFinishedAt = 0;
    std::thread other;
    // Runs inside the pulse's one-second delay, on the pulse's own thread.
    host.duringDelay = [&] {
        other = std::thread([&] {
            EXPECT_TRUE(control(IOCTL_TOLMAR_CD_SET_LEVEL, 0x21));  // output 2 active
            otherFinishedAt = host.clock.now;
            otherDone = true;
        });
        // Until the other request either waits for the lock or has run past it.
        while (!host.blocking.contended && !otherDone) {
            std::this_thread::yield();
        }
    };
    EXPECT_TRUE(control(IOCTL_TOLMAR_CD_PULSE, 2));
    // Joinable only if the hook ran, which means the pulse really reached its delay.
    ASSERT_TRUE(other.joinable());
    other.join();
    // Proves that the other request waited on the lock rather than running before the pulse took
    // it.
    EXPECT_TRUE(host.blocking.contended);
    // The clock reads 1000 when the other request finishes, so it ran only after the pulse's delay
    // had advanced the clock by the full second.
    EXPECT_EQ(otherFinishedAt, 1000u) << "the other request ran during the pulse";
    EXPECT_EQ(ports.chip.Latch(1), 0x04) << "the pulse's end overwrote the later request";
}

struct WinbondCase {
    const char* what;
    sim::W83627Setup setup;
    uint32_t group;
    uint8_t device, direction, data;
    // A set bit marks an input. Worked case group 1: 0x0F makes the low nibble the four inputs, so
    // pins 0x0A read 0xA, and writing 0x5 latches 0x50 in the upper nibble.
    uint8_t inputMask;  // what the firmware left in the direction register
    // Which wired pin port carries the group's lines; `pins` gives their levels.
    int pinPort;
    uint8_t pins;
    uint16_t config, inputs, write;
    uint8_t latch;
    uint16_t outputs;
};

TEST_F(SarnokDioModelTest, WinbondGroupTakesItsDirectionAtDetection) {
    // Group 6 at the second pair: direction 0xC0 leaves bits 6 and 7 as inputs, so pins 0x80 read
    // 0x2, and six outputs give config 0x0602. Chip 0xA2's group 2 uses logical device 9 with
    // registers 0xE4 and 0xE5.
    const WinbondCase cases[] = {
        {"group 1, low nibble in",
         {.chipId = 0x88},
         1,
         7,
         0xF0,
         0xF1,
         0x0F,
         0,
         0x0A,
         0x0404,
         0x0A,
         0x5,
         0x50,
         0x5},
        {"group 6 at the second pair",
         {.chipId = 0x60, .indexPort = 0x4E},
         6,
         7,
         0xF4,
         0xF5,
         0xC0,
         5,
         0x80,
         0x0602,
         0x2,
         0x15,
         0x15,
         0x15},
        {"group 2 on chip 0xA2",
         {.chipId = 0xA2},
         2,
         9,
         0xE4,
         0xE5,
         0xF0,
         1,
         0x30,
         0x0404,
         0x3,
         0x9,
         0x09,
         0x9},
    };
    for (const WinbondCase& c : cases) {
        SCOPED_TRACE(c.what);
        sim::W83627 chip(sim::MakeW83627State(c.setup), clock, Reset());
        // The direction register is preset before the chip is attached, as the firmware would
        // leave it, and the driver takes it at detection.
        sim::PresetRegister(chip.state.sio, c.device, c.direction, c.inputMask);
        WireLevels(chip.state.pins, c.pinPort, c.pins);
        chip.chip.Attach(board->Bus());
        Load(kGroupMode, kChipW83627Too, {{"GPIOGroup", c.group}});
        ASSERT_TRUE(Bound());
        EXPECT_EQ(Config(), c.config);
        EXPECT_EQ(Inputs(), c.inputs);
        Write(c.write);
        // Peek reads the logical device's data register directly, without going through the bus.
        EXPECT_EQ(chip.chip.Peek(c.device, c.data), c.latch);
        EXPECT_EQ(Outputs(), c.outputs);
        // Every request must leave the chip out of configuration mode.
        EXPECT_FALSE(chip.chip.InConfigMode());
    }
}

TEST_F(SarnokDioModelTest, WinbondGroupsThatCannotBind) {
    struct Case {
        const char* what;
        uint8_t chipId;
        bool gpioEnabled;
        int64_t group;  // -1: no "GPIOGroup"
        bool bound;
    };
    // Group 1 on chip 0x88 with GPIO enabled is the only case expected to bind. The others change
    // one thing at a time: group number, chip id, a missing group, or GPIO left disabled.
    const Case cases[] = {
        {"group 1 (the control)", 0x88, true, 1, true},
        {"group 2 without registers on this chip", 0x88, true, 2, false},
        {"group 3", 0xA2, true, 3, false},
        {"group 4", 0xA2, true, 4, false},
        {"group 5", 0xA2, true, 5, false},
        {"group 0", 0x88, true, 0, false},
        {"group 7", 0x88, true, 7, false},
        {"no group", 0x88, true, -1, false},
        {"group 1 not enabled by the firmware", 0x88, false, 1, false},
        {"group 6 not enabled by the firmware", 0xB0, false, 6, false},
        {"not a Winbond chip", 0x77, true, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sim::W83627 chip(sim::MakeW83627State({.chipId = c.chipId, .gpioEnabled = c.gpioEnabled}),
                         clock, Reset());
        chip.chip.Attach(board->Bus());
        DioValues values;
        // A negative group leaves the "GPIOGroup" entry absent instead of writing a value.
        if (c.group >= 0) {
            values["GPIOGroup"] = static_cast<uint32_t>(c.group);
        }
        Load(kGroupMode, kChipW83627, values);
        EXPECT_EQ(Bound(), c.bound);
    }
}

TEST_F(SarnokDioModelTest, F81865GroupLimitsByChipId) {
    struct Case {
        uint16_t chipId;
        int64_t inGroup, outGroup;  // -1: the value is absent
        bool bound;
    };
    // Chip 0x0704 binds group 6 but not group 7; chip 0x1010 binds groups 7 and 8. Group 9 or 0 on
    // either side, or a missing input or output group, leaves the member unbound.
    const Case cases[] = {
        {0x0704, 7, 7, false}, {0x1010, 7, 7, true},   {0x0704, 6, 6, true},
        {0x1010, 8, 8, true},  {0x1010, 9, 0, false},  {0x1010, 0, 9, false},
        {0x0704, 0, 7, false}, {0x1010, 3, -1, false}, {0x1010, -1, 3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << std::hex << c.chipId << " " << c.inGroup << " " << c.outGroup);
        sim::F81865 chip(sim::MakeF81865State({.chipId = c.chipId}), clock, Reset());
        chip.chip.Attach(board->Bus());
        DioValues values;
        if (c.inGroup >= 0) {
            values["GPIOGroup"] = static_cast<uint32_t>(c.inGroup);
        }
        if (c.outGroup >= 0) {
            values["GPIOOutGroup"] = static_cast<uint32_t>(c.outGroup);
        }
        Load(kGroupMode, kChipF81865, values);
        EXPECT_EQ(Bound(), c.bound);
    }
}

// Port 3 in both directions: the firmware made its low nibble outputs.
TEST_F(SarnokDioModelTest, F81865GroupModeUsesTheFirmwaresOutputEnables) {
    sim::F81865 chip(sim::MakeF81865State({.chipId = 0x1010}), clock, Reset());
    // In logical device 6, register 0xC0 holds 0x0F, the output enables: the low nibble is
    // outputs, so the upper nibble of pins 0xA0 reads as input 0xA.
    sim::PresetRegister(chip.state.sio, 6, 0xC0, 0x0F);
    WireLevels(chip.state.pins, 3, 0xA0);
    chip.chip.Attach(board->Bus());
    Load(kGroupMode, kChipF81865, {{"GPIOGroup", 3}, {"GPIOOutGroup", 3}});
    ASSERT_TRUE(Bound());
    EXPECT_EQ(Config(), 0x0404);
    EXPECT_EQ(Inputs(), 0x0A);
    Write(0x5);
    EXPECT_EQ(chip.chip.Peek(6, 0xC1), 0x05);
    // After the write, the enable register still holds the firmware's value; the write reached
    // only the data register 0xC1.
    EXPECT_EQ(chip.chip.Peek(6, 0xC0), 0x0F) << "the output enables are the firmware's";
    EXPECT_EQ(Outputs(), 0x5);
    const std::vector<std::string>& traces = rig->host.traces;
    const std::vector<std::string> expected = {
        "DIO_F81865_IOMask: index = c0, outIndex = c0 MaskOutp = f, MaskInp = f0\n",
        "DIO_F81865_IOMask: InBits=4, OutBits=4\n",
        "DIO_F81865_IOMask: ShiftInp=4, ShiftOutp=0, InMask=f0, OutMask=f\n",
        "DIO_F81865_GetConfig: 404\n",
        "DIO_F81865_Set: Output=5\n",
    };
    // Each expected line must appear somewhere in the traces. Their order and any other lines are
    // not checked.
    for (const std::string& text : expected) {
        EXPECT_NE(std::find(traces.begin(), traces.end(), text), traces.end()) << text;
    }
}

// Three inputs and two outputs spread over three registers A, B, C: input 0 is wired high,
// input 1 is looped from output 1, input 2 from output 0.
struct PerBitChip {
    const char* what;
    uint32_t chipType;
    // For the SCH3114 these are group numbers, whose pins sit at pin port group - 1; for the
    // F81865 they are port numbers, used directly as pin ports.
    uint16_t a, b, c;  // register groups or GPIO ports
    // Makes the chip with that wiring; `latchC` reads register C's latch.
    std::function<std::shared_ptr<void>(SarnokDioModelTest&, std::function<uint8_t()>* latchC)>
        make;
};

// Inputs 0 and 1 are bits 4 and 5 of A, and input 2 is bit 0 of B. Output 0 is bit 1 of B, and
// output 1 is bit 7 of C.
DioValues PerBitValues(uint16_t a, uint16_t b, uint16_t c) {
    return {{"InBits", 3},   {"OutBits", 2},     {"InAddr0", a},  {"InMask0", 0x10},
            {"InAddr1", a},  {"InMask1", 0x20},  {"InAddr2", b},  {"InMask2", 0x01},
            {"OutAddr0", b}, {"OutMask0", 0x02}, {"OutAddr1", c}, {"OutMask1", 0x80}};
}

// `a`, `b` and `c` here are pin ports, not the register numbers passed in PerBitValues.
void WirePerBit(sim::SioPins& pins, int a, int b, int c) {
    pins.wiring[a * 8 + 4] = {GpioWire::Kind::kHigh, 0};
    Loop(pins, a, 5, c, 7);
    Loop(pins, b, 0, b, 1);
}

TEST_F(SarnokDioModelTest, PerBitLinesThroughTheWiredPins) {
    const PerBitChip chips[] = {
        {"SCH3114", kChipSch3114, 2, 1, 6,
         [](SarnokDioModelTest& f, std::function<uint8_t()>* latchC) {
             auto chip = std::make_shared<sim::Sch3114>(
                 sim::MakeSch3114State(
                     {.runtimeBase = 0x0A00, .gpioInputs = {0x01, 0x30, 0, 0, 0, 0x00}}),
                 f.clock, f.Reset());
             WirePerBit(chip->state.pins, 1, 0, 5);
             // Bit 0 of C's latch is preset; the steps expect it to survive every write (0x01,
             // then 0x81).
             chip->state.runtime[0x50] = 0x01;  // another output of group 6, left alone
             chip->chip.Attach(f.board->Bus());
             *latchC = [&f] { return f.board->Ports().InByte(0x0A50); };
             return std::shared_ptr<void>(chip);
         }},
        {"F81865", kChipF81865, 3, 8, 0,
         [](SarnokDioModelTest& f, std::function<uint8_t()>* latchC) {
             auto chip = std::make_shared<sim::F81865>(sim::MakeF81865State({.chipId = 0x0704}),
                                                       f.clock, f.Reset());
             sim::PresetRegister(chip->state.sio, 6, 0x88, 0x02);
             sim::PresetRegister(chip->state.sio, 6, 0xF0, 0x81);
             sim::PresetRegister(chip->state.sio, 6, 0xF1, 0x01);  // left alone
             WirePerBit(chip->state.pins, 3, 8, 0);
             chip->chip.Attach(f.board->Bus());
             // The chip is kept alive by the returned pointer, and the reader holds only a raw
             // view of it, valid only while `chip` in the loop below exists.
             sim::F81865Chip* view = &chip->chip;
             *latchC = [view] { return view->Peek(6, 0xF1); };
             return std::shared_ptr<void>(chip);
         }},
    };
    struct Step {
        uint16_t write, inputs, outputs;
        uint8_t latchC;
    };
    const Step steps[] = {
        {0x1, 0x5, 0x1, 0x01}, {0x2, 0x3, 0x2, 0x81}, {0x3, 0x7, 0x3, 0x81}, {0x0, 0x1, 0x0, 0x01}};
    for (const PerBitChip& c : chips) {
        SCOPED_TRACE(c.what);
        std::function<uint8_t()> latchC;
        // This holds the simulated chip for the whole iteration; `latchC` reads through it.
        std::shared_ptr<void> chip = c.make(*this, &latchC);
        Load(kPerBitMode, c.chipType, PerBitValues(c.a, c.b, c.c));
        ASSERT_TRUE(Bound());
        // Three inputs in the low byte and two outputs in the high byte.
        EXPECT_EQ(Config(), 0x0203);
        for (const Step& s : steps) {
            SCOPED_TRACE(testing::Message() << "write " << s.write);
            Write(s.write);
            EXPECT_EQ(Inputs(), s.inputs);
            EXPECT_EQ(Outputs(), s.outputs);
            EXPECT_EQ(latchC(), s.latchC);
        }
    }
}

TEST_F(SarnokDioModelTest, PerBitConfigurationsThatCannotBind) {
    struct Case {
        const char* what;
        uint32_t chipType, deviceType;
        DioValues values;
        bool bound;
    };
    // SCH3114 groups stop at 7 and F81865 ports at 8. The SCH3114 binds only in per-bit mode. An
    // F81865 address of 0x100 is rejected as well.
    const Case cases[] = {
        {"SCH3114 group 7 (the control)",
         kChipSch3114,
         kPerBitMode,
         {{"InBits", 1},
          {"OutBits", 1},
          {"InAddr0", 1},
          {"InMask0", 1},
          {"OutAddr0", 7},
          {"OutMask0", 1}},
         true},
        {"SCH3114 group 8",
         kChipSch3114,
         kPerBitMode,
         {{"InBits", 1},
          {"OutBits", 1},
          {"InAddr0", 8},
          {"InMask0", 1},
          {"OutAddr0", 1},
          {"OutMask0", 1}},
         false},
        {"SCH3114 in group mode",
         kChipSch3114,
         kGroupMode,
         {{"GPIOGroup", 1}, {"GPIOOutGroup", 1}},
         false},
        {"F81865 port 8 (the control)",
         kChipF81865,
         kPerBitMode,
         {{"InBits", 0}, {"OutBits", 1}, {"OutAddr0", 8}, {"OutMask0", 1}},
         true},
        {"F81865 port 9",
         kChipF81865,
         kPerBitMode,
         {{"InBits", 0}, {"OutBits", 1}, {"OutAddr0", 9}, {"OutMask0", 1}},
         false},
        {"F81865 port 0x100: only the table's ports",
         kChipF81865,
         kPerBitMode,
         {{"InBits", 1}, {"OutBits", 0}, {"InAddr0", 0x100}, {"InMask0", 1}},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both chips are attached in every case, the SCH3114 at index port 0x4E, so each case
        // fails only on its configuration, not on a missing chip.
        sim::Sch3114 sch(sim::MakeSch3114State({.indexPort = 0x4E}), clock, Reset());
        sim::F81865 fintek(sim::MakeF81865State({.chipId = 0x1010}), clock, Reset());
        sch.chip.Attach(board->Bus());
        fintek.chip.Attach(board->Bus());
        Load(c.deviceType, c.chipType, c.values);
        EXPECT_EQ(Bound(), c.bound);
    }
}

// More bits than a word carries: the word holds the first 16, the rest are not looked at.
TEST_F(SarnokDioModelTest, PerBitCountsAboveSixteenStopAtTheWord) {
    sim::Sch3114 chip(sim::MakeSch3114State({.gpioInputs = {0xFF, 0, 0, 0, 0, 0}}), clock, Reset());
    // Pin port 0 is group 1, so every input line, bit 0 of group 1, reads high.
    WireLevels(chip.state.pins, 0, 0xFF);
    chip.chip.Attach(board->Bus());
    DioValues values = {{"InBits", 40}, {"OutBits", 40}};
    // Output n and output n+8 share bit n % 8 of group 2, so later outputs reuse the bits of
    // earlier ones.
    for (int n = 0; n < 40; ++n) {
        values["InAddr" + std::to_string(n)] = 1;
        values["InMask" + std::to_string(n)] = 0x01;
        values["OutAddr" + std::to_string(n)] = 2;
        values["OutMask" + std::to_string(n)] = static_cast<uint32_t>(1u << (n % 8));
    }
    Load(kPerBitMode, kChipSch3114, values);
    ASSERT_TRUE(Bound());
    // Both counts are capped at 16 lines, one word's worth.
    EXPECT_EQ(Config(), 0x1010);
    rig->ports.Clear();
    EXPECT_EQ(Inputs(), 0xFFFF);
    EXPECT_EQ(rig->ports.reads, 16u);
    Write(0x00FF);
    // One write per output line. The first eight set bits 0-7 from 0x00FF, and the next eight
    // clear the same bits with their zero values.
    EXPECT_EQ(rig->ports.writes, 16u);
    EXPECT_EQ(board->Ports().InByte(0x0A4C), 0x00) << "bits 8-15 cleared what 0-7 set";
}

}  // namespace

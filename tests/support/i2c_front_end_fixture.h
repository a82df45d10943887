// The I2C front end's common ground: the library initialised on the fake platform, whose EC
// runs an I2C master with one device on its bus, and the transfers the EC's registers received.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <ostream>
#include <vector>

#include "include/EApi.h"
#include "lib/velmarstate.h"
#include "tests/support/fake_platform.h"
#include "tests/support/trace_recorder.h"

namespace testing_support {

// One transfer as the EC's registers received it.
struct EcTransfer {
    uint8_t address = 0;
    uint8_t writeCount = 0;
    uint8_t readCount = 0;
    std::vector<uint8_t> data;
    bool operator==(const EcTransfer&) const = default;
};

inline void PrintTo(const EcTransfer& t, std::ostream* os) {
    *os << "addr " << int(t.address) << " w " << int(t.writeCount) << " r " << int(t.readCount)
        << " data";
    for (uint8_t b : t.data) {
        *os << " " << int(b);
    }
}

class I2cFrontEndFixture : public ::testing::Test {
  protected:
    // The EC's I2C mailbox registers.
    static constexpr uint16_t kCommand = 0x0160;
    static constexpr uint16_t kAddress = 0x0161;
    static constexpr uint16_t kStatus = 0x0162;
    static constexpr uint16_t kMaxBlock = 0x0163;
    static constexpr uint16_t kWriteCount = 0x0164;
    static constexpr uint16_t kReadCount = 0x0165;
    static constexpr uint16_t kData = 0x0400;
    static constexpr uint8_t kDevice = 0xA0;  // the one device on the bus

    void SetUp() override {
        VelmarResetState();
        board.ec.regs[kMaxBlock] = 255;
        // The EC's I2C master: a start runs the transfer against the device at kDevice, which
        // answers its reads with 0x60, 0x61, ...
        board.ec.onWrite = [](uint16_t address, uint8_t value, std::map<uint16_t, uint8_t>& regs) {
            if (address != kCommand || value != 1) {
                return;
            }
            regs[kCommand] = 0;
            if (regs[kAddress] != kDevice) {
                regs[kStatus] = 0x04;
                return;
            }
            for (int i = 0; i < regs[kReadCount]; ++i) {
                regs[static_cast<uint16_t>(kData + i)] = static_cast<uint8_t>(0x60 + i);
            }
            regs[kStatus] = regs[kReadCount] > 0 ? 0x80 : 0x08;
        };
        ASSERT_EQ(EApiLibInitialize(), EAPI_STATUS_SUCCESS);
        board.ec.log.clear();
        trace.Clear();
    }
    void TearDown() override { VelmarResetState(); }

    // The transfers started since the last check, from the EC's register writes.
    std::vector<EcTransfer> Transfers() {
        std::vector<EcTransfer> transfers;
        EcTransfer current;
        for (const EcAccess& a : board.ec.Writes()) {
            if (a.address == kAddress) {
                current = EcTransfer{a.value, 0, 0, {}};
            } else if (a.address == kWriteCount) {
                current.writeCount = a.value;
            } else if (a.address == kReadCount) {
                current.readCount = a.value;
            } else if (a.address >= kData && a.address < kData + 256) {
                current.data.push_back(a.value);
            } else if (a.address == kCommand) {
                transfers.push_back(current);
            }
        }
        board.ec.log.clear();
        return transfers;
    }

    FakePlatform board;
    TraceRecorder trace;
};

}  // namespace testing_support

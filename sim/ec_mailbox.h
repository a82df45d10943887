// The EC's host mailbox as an ACPI-style embedded controller presents it: a data port and a
// command/status port. The host writes a command and its bytes one at a time; the EC takes
// each byte some status reads later (IBF clears), and answers a read by placing a byte in its
// output buffer (OBF sets) some status reads after it has taken the request.
//
// Register access command 0x88: address high byte (bit 7 set for a write), address low byte,
// then for a write the data byte; a read answers with the register's value.
#pragma once

#include <cstdint>

#include "sim/port_space.h"
#include "sim/state_check.h"

namespace sim {

// The EC firmware's register space as the mailbox reaches it.
class EcRegisters {
  public:
    virtual ~EcRegisters() = default;
    virtual uint8_t ReadRegister(uint16_t address) = 0;
    virtual void WriteRegister(uint16_t address, uint8_t value) = 0;
    // Whether the EC takes the data byte of this register write now (true for most).
    virtual bool TakesWrite(uint16_t, uint8_t) { return true; }
};

// The mailbox's buffers and protocol state: plain bytes, so that a board shared by several
// processes can keep them in shared memory.
struct EcMailboxState {
    enum class Phase : uint8_t { kIdle, kAddressHigh, kAddressLow, kData };

    // Input buffer
    // Every flag is a byte of 0 or 1: the memory may be found damaged, and a byte is checked
    // where a bool could not be.
    uint8_t inputFull = 0;
    uint8_t inputIsCommand = 0;
    uint8_t input = 0;
    uint32_t inputBusyLeft = 0;

    // Output buffer; the data port keeps showing the last byte once it has been read.
    uint8_t outputFull = 0;
    uint8_t output = 0;
    uint8_t answerPending = 0;
    uint8_t answer = 0;
    uint32_t answerDelayLeft = 0;

    // Command state
    Phase phase = Phase::kIdle;
    uint8_t addressHigh = 0;
    uint8_t addressLow = 0;
};

// Checks a mailbox state found in a board's memory.
void Check(const EcMailboxState& state, StateCheck& check);

// How long the EC takes, counted in host status reads (the host's only time base here).
struct EcMailboxTiming {
    static constexpr uint32_t kMaxReads = 100000;  // the most a board may be described with
    uint32_t inputBusyReads = 1;    // IBF stays set for this many status reads per byte
    uint32_t outputDelayReads = 1;  // OBF sets this many status reads after a read is taken
};

// Faults a test can switch on.
struct EcMailboxFaults {
    bool absent = false;          // nothing at the ports: they read 0xFF, writes vanish
    bool inputStuck = false;      // the EC never takes a byte: IBF stays set
    bool outputWithheld = false;  // the EC takes read requests but never answers
    bool writesRefused = false;   // the EC never takes a write's data byte: writes fail
    // Answers this many more register reads, then withholds every answer (-1: no limit).
    int64_t readsBeforeStall = -1;
};

class EcMailbox : public PortDevice {
  public:
    static constexpr uint16_t kDataPort = 0x68;
    static constexpr uint16_t kCommandPort = 0x6C;  // status when read
    static constexpr uint8_t kStatusObf = 0x01;     // output buffer full
    static constexpr uint8_t kStatusIbf = 0x02;     // input buffer full
    static constexpr uint8_t kStatusCmd = 0x08;     // the byte in the input buffer is a command
    static constexpr uint8_t kCmdRegAccess = 0x88;
    static constexpr uint8_t kAddressWriteFlag = 0x80;

    explicit EcMailbox(EcRegisters& registers) : registers_(registers) {}

    // Claims the data and command ports of `space`.
    void AttachTo(PortSpace& space);

    uint8_t In(uint16_t port) override;
    void Out(uint16_t port, uint8_t value) override;

    // A byte left in the output buffer, as a late answer to an abandoned request leaves it.
    void InjectStaleByte(uint8_t value);

    EcMailboxTiming timing;
    EcMailboxFaults faults;

    // What the EC saw, for tests.
    uint64_t StatusReads() const { return statusReads_; }
    uint64_t Overruns() const { return overruns_; }  // host bytes written over an untaken byte
    uint64_t RegisterReads() const { return registerReads_; }
    uint64_t RegisterWrites() const { return registerWrites_; }
    bool OutputFull() const { return s_->outputFull; }

    // Keeps the mailbox's state in `state` from now on (a board's shared memory).
    void Bind(EcMailboxState* state) { s_ = state; }

  private:
    using Phase = EcMailboxState::Phase;

    uint8_t Status();
    bool InputTakeable() const;
    void TakeInput();
    void Answer(uint8_t value);
    uint16_t Address() const;

    EcRegisters& registers_;
    EcMailboxState own_;
    EcMailboxState* s_ = &own_;

    uint64_t statusReads_ = 0;
    uint64_t overruns_ = 0;
    uint64_t registerReads_ = 0;
    uint64_t registerWrites_ = 0;
};

}  // namespace sim

#include "sim/ec_mailbox.h"

namespace sim {

namespace {

constexpr uint8_t EcMailboxState::*kFlags[] = {
    &EcMailboxState::inputFull,
    &EcMailboxState::inputIsCommand,
    &EcMailboxState::outputFull,
    &EcMailboxState::answerPending,
};

}  // namespace

void Check(const EcMailboxState& s, StateCheck& check) {
    for (uint8_t EcMailboxState::*flag : kFlags) {
        check.Flag("mailbox flag", s.*flag);
    }
    check.AtMost("mailbox phase", static_cast<uint8_t>(s.phase),
                 static_cast<uint8_t>(EcMailboxState::Phase::kData));
    check.AtMost("mailbox inputBusyLeft", s.inputBusyLeft, EcMailboxTiming::kMaxReads);
    check.AtMost("mailbox answerDelayLeft", s.answerDelayLeft, EcMailboxTiming::kMaxReads);
}

void EcMailbox::AttachTo(PortSpace& space) {
    space.Attach(kDataPort, 1, this);
    space.Attach(kCommandPort, 1, this);
}

uint8_t EcMailbox::In(uint16_t port) {
    if (faults.absent) {
        return 0xFF;
    }
    if (port == kDataPort) {
        s_->outputFull = false;
        return s_->output;
    }
    if (port == kCommandPort) {
        return Status();
    }
    return 0xFF;
}

void EcMailbox::Out(uint16_t port, uint8_t value) {
    if (faults.absent || (port != kDataPort && port != kCommandPort)) {
        return;
    }
    if (s_->inputFull) {
        ++overruns_;  // the EC had not taken the previous byte: it is lost
    }
    s_->input = value;
    s_->inputIsCommand = port == kCommandPort;
    s_->inputFull = true;
    s_->inputBusyLeft = timing.inputBusyReads;
    if (s_->inputBusyLeft == 0 && InputTakeable()) {
        TakeInput();
    }
}

// Whether the EC ever takes the byte in its input buffer (the faults keep IBF set).
bool EcMailbox::InputTakeable() const {
    if (faults.inputStuck) {
        return false;
    }
    if (s_->phase != Phase::kData || s_->inputIsCommand) {
        return true;
    }
    return !faults.writesRefused && registers_.TakesWrite(Address(), s_->input);
}

void EcMailbox::InjectStaleByte(uint8_t value) {
    s_->output = value;
    s_->outputFull = true;
}

// Each status read is one step of the EC's time: a scheduled answer comes nearer, and a byte
// in the input buffer is taken once its busy reads have passed.
uint8_t EcMailbox::Status() {
    ++statusReads_;
    if (s_->answerPending) {
        if (s_->answerDelayLeft > 0) {
            --s_->answerDelayLeft;
        } else {
            s_->answerPending = false;
            s_->output = s_->answer;
            s_->outputFull = true;
        }
    }
    if (s_->inputFull && InputTakeable()) {
        if (s_->inputBusyLeft > 0) {
            --s_->inputBusyLeft;
        } else {
            TakeInput();
        }
    }
    uint8_t status = 0;
    status |= s_->outputFull ? kStatusObf : 0;
    status |= s_->inputFull ? kStatusIbf : 0;
    status |= s_->inputIsCommand ? kStatusCmd : 0;
    return status;
}

void EcMailbox::TakeInput() {
    s_->inputFull = false;
    if (s_->inputIsCommand) {
        // A new command abandons whatever request was under way.
        s_->answerPending = false;
        s_->phase = s_->input == kCmdRegAccess ? Phase::kAddressHigh : Phase::kIdle;
        return;
    }
    switch (s_->phase) {
        case Phase::kIdle:
            break;  // a data byte nobody asked for is dropped
        case Phase::kAddressHigh:
            s_->addressHigh = s_->input;
            s_->phase = Phase::kAddressLow;
            break;
        case Phase::kAddressLow:
            s_->addressLow = s_->input;
            if ((s_->addressHigh & kAddressWriteFlag) != 0) {
                s_->phase = Phase::kData;
            } else {
                s_->phase = Phase::kIdle;
                ++registerReads_;
                const bool stalled = faults.outputWithheld || faults.readsBeforeStall == 0;
                if (!stalled) {
                    if (faults.readsBeforeStall > 0) {
                        --faults.readsBeforeStall;
                    }
                    Answer(registers_.ReadRegister(Address()));
                }
            }
            break;
        case Phase::kData:
            s_->phase = Phase::kIdle;
            ++registerWrites_;
            registers_.WriteRegister(Address(), s_->input);
            break;
    }
}

// The write flag is not part of the address: the register space is 0x0000-0x7FFF.
uint16_t EcMailbox::Address() const {
    return static_cast<uint16_t>(((s_->addressHigh & ~kAddressWriteFlag) << 8) | s_->addressLow);
}

void EcMailbox::Answer(uint8_t value) {
    if (timing.outputDelayReads == 0) {
        s_->output = value;
        s_->outputFull = true;
        return;
    }
    s_->answer = value;
    s_->answerDelayLeft = timing.outputDelayReads;
    s_->answerPending = true;
}

}  // namespace sim

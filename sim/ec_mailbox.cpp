#include "sim/ec_mailbox.h"

namespace sim {

void EcMailbox::AttachTo(PortSpace& space) {
    space.Attach(kDataPort, 1, this);
    space.Attach(kCommandPort, 1, this);
}

uint8_t EcMailbox::In(uint16_t port) {
    if (faults.absent) {
        return 0xFF;
    }
    if (port == kDataPort) {
        outputFull_ = false;
        return output_;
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
    if (inputFull_) {
        ++overruns_;  // the EC had not taken the previous byte: it is lost
    }
    input_ = value;
    inputIsCommand_ = port == kCommandPort;
    inputFull_ = true;
    inputBusyLeft_ = timing.inputBusyReads;
    if (inputBusyLeft_ == 0 && InputTakeable()) {
        TakeInput();
    }
}

// Whether the EC ever takes the byte in its input buffer (the faults keep IBF set).
bool EcMailbox::InputTakeable() const {
    if (faults.inputStuck) {
        return false;
    }
    return !(faults.writesRefused && phase_ == Phase::kData && !inputIsCommand_);
}

void EcMailbox::InjectStaleByte(uint8_t value) {
    output_ = value;
    outputFull_ = true;
}

// Each status read is one step of the EC's time: a scheduled answer comes nearer, and a byte
// in the input buffer is taken once its busy reads have passed.
uint8_t EcMailbox::Status() {
    ++statusReads_;
    if (answerPending_) {
        if (answerDelayLeft_ > 0) {
            --answerDelayLeft_;
        } else {
            answerPending_ = false;
            output_ = answer_;
            outputFull_ = true;
        }
    }
    if (inputFull_ && InputTakeable()) {
        if (inputBusyLeft_ > 0) {
            --inputBusyLeft_;
        } else {
            TakeInput();
        }
    }
    uint8_t status = 0;
    status |= outputFull_ ? kStatusObf : 0;
    status |= inputFull_ ? kStatusIbf : 0;
    status |= inputIsCommand_ ? kStatusCmd : 0;
    return status;
}

void EcMailbox::TakeInput() {
    inputFull_ = false;
    if (inputIsCommand_) {
        // A new command abandons whatever request was under way.
        answerPending_ = false;
        phase_ = input_ == kCmdRegAccess ? Phase::kAddressHigh : Phase::kIdle;
        return;
    }
    switch (phase_) {
        case Phase::kIdle:
            break;  // a data byte nobody asked for is dropped
        case Phase::kAddressHigh:
            addressHigh_ = input_;
            phase_ = Phase::kAddressLow;
            break;
        case Phase::kAddressLow:
            addressLow_ = input_;
            if ((addressHigh_ & kAddressWriteFlag) != 0) {
                phase_ = Phase::kData;
            } else {
                phase_ = Phase::kIdle;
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
            phase_ = Phase::kIdle;
            ++registerWrites_;
            registers_.WriteRegister(Address(), input_);
            break;
    }
}

// The write flag is not part of the address: the register space is 0x0000-0x7FFF.
uint16_t EcMailbox::Address() const {
    return static_cast<uint16_t>(((addressHigh_ & ~kAddressWriteFlag) << 8) | addressLow_);
}

void EcMailbox::Answer(uint8_t value) {
    if (timing.outputDelayReads == 0) {
        output_ = value;
        outputFull_ = true;
        return;
    }
    answer_ = value;
    answerDelayLeft_ = timing.outputDelayReads;
    answerPending_ = true;
}

}  // namespace sim

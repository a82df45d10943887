#include "sim/i2c_devices.h"

#include <utility>

namespace sim {

I2cRegisterFile::I2cRegisterFile(size_t size, size_t pageSize, uint8_t blank)
    : memory_(size == 0 ? 1 : size, blank),
      pageSize_(pageSize == 0 || pageSize > memory_.size() ? memory_.size() : pageSize) {}

void I2cRegisterFile::Start(bool read) {
    expectPointer_ = !read;
}

bool I2cRegisterFile::Write(uint8_t value) {
    if (expectPointer_) {
        pointer_ = value % memory_.size();
        expectPointer_ = false;
        return true;
    }
    memory_[pointer_] = value;
    wroteData_ = true;
    // The address counter rolls over within the page being written.
    const size_t pageStart = pointer_ - pointer_ % pageSize_;
    pointer_ = pageStart + (pointer_ + 1 - pageStart) % pageSize_;
    if (pointer_ >= memory_.size()) {
        pointer_ = pageStart;
    }
    return true;
}

uint8_t I2cRegisterFile::Read() {
    const uint8_t value = memory_[pointer_];
    pointer_ = (pointer_ + 1) % memory_.size();
    return value;
}

void I2cRegisterFile::Stop() {
    expectPointer_ = false;
    if (wroteData_) {
        wroteData_ = false;
        Written();
    }
}

void I2cBus::Attach(uint8_t address, std::unique_ptr<I2cDevice> device) {
    devices_[address & 0x7F] = std::move(device);
}

void I2cBus::Detach(uint8_t address) {
    devices_.erase(address & 0x7F);
}

I2cDevice* I2cBus::Find(uint8_t address) {
    auto it = devices_.find(address & 0x7F);
    return it == devices_.end() ? nullptr : it->second.get();
}

}  // namespace sim

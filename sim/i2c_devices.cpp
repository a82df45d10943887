/*
 * Implements pointer-addressed I2C register files and the bus's address map. A write's first byte
 * sets the pointer, later bytes store through it, reads stream from it, and a STOP after stored
 * data calls Written.
 */
#include "sim/i2c_devices.h"

#include <algorithm>
#include <utility>

namespace sim {

void Check(const I2cRegisterFileState& s, const I2cRegisterFileState& powerOn, StateCheck& check) {
    check.Expect("i2c size", s.size == powerOn.size && s.size <= s.memory.size());
    check.Expect("i2c pointer", s.pointer < s.size || (s.size == 0 && s.pointer == 0));
    check.Flag("i2c flag", s.expectPointer);
    check.Flag("i2c flag", s.wroteData);
}

I2cRegisterFile::I2cRegisterFile(size_t size, size_t pageSize, uint8_t blank) {
    // The size is clamped to 1..256; a page size of 0 or above the size makes the whole array one
    // page.
    own_.size = static_cast<uint16_t>(std::clamp<size_t>(size, 1, own_.memory.size()));
    std::fill(own_.memory.begin(), own_.memory.begin() + own_.size, blank);
    pageSize_ = pageSize == 0 || pageSize > own_.size ? own_.size : pageSize;
}

void I2cRegisterFile::Start(bool read) {
    s_->expectPointer = !read;
}

bool I2cRegisterFile::Write(uint8_t value) {
    const size_t size = s_->size;
    if (s_->expectPointer) {
        s_->pointer = static_cast<uint16_t>(value % size);
        s_->expectPointer = false;
        return true;
    }
    size_t pointer = s_->pointer % size;
    s_->memory[pointer] = value;
    s_->wroteData = true;
    // The address counter rolls over within the page being written.
    const size_t pageStart = pointer - pointer % pageSize_;
    // Wraps within the page: with 8-byte pages, pointer 0x0F goes back to 0x08.
    pointer = pageStart + (pointer + 1 - pageStart) % pageSize_;
    // A short last page wraps too: size 10 with 8-byte pages goes from 9 back to 8.
    if (pointer >= size) {
        pointer = pageStart;
    }
    s_->pointer = static_cast<uint16_t>(pointer);
    return true;
}

uint8_t I2cRegisterFile::Read() {
    const size_t pointer = s_->pointer % s_->size;
    s_->pointer = static_cast<uint16_t>((pointer + 1) % s_->size);
    return s_->memory[pointer];
}

void I2cRegisterFile::Stop() {
    s_->expectPointer = false;
    if (s_->wroteData) {
        // A write that only set the pointer, as before a read, calls no Written.
        s_->wroteData = false;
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

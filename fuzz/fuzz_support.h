// What the fuzz targets share: a reader that takes an input apart front to back, the
// process's scratch folder, a plain request lock and the source tree's files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/kernel.h"
#include "platform/services.h"

namespace fuzzing {

// The input, read from the front. Past its end every number reads 0 and every piece is
// empty, so a short input is a complete one.
class Input {
  public:
    Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    bool Empty() const { return at_ >= size_; }
    uint8_t Byte();
    uint16_t Word();  // little-endian
    uint32_t Dword();
    // Up to `count` bytes, fewer at the end of the input.
    std::vector<uint8_t> Bytes(size_t count);
    // The text up to the next zero byte (which is passed over), or up to the end.
    std::string TextUntilZero();

  private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

// A folder of this process's own, made at the first call and removed when the process ends
// (or by a later run, when this one crashed): under $TMPDIR, else /dev/shm (flushing a file
// costs nothing there), else /tmp.
const std::string& ScratchFolder();

// A file of the source tree ("sim/boards/default.json").
std::string SourcePath(const std::string& relative);
std::string ReadSourceFile(const std::string& relative);
// The whole file; false when it cannot be read.
bool ReadWholeFile(const std::string& path, std::string* contents);
// Replaces a file with `contents`; stops the run when it cannot.
void WriteWholeFile(const std::string& path, const std::string& contents);

// The request lock of a driver serving one thread. Taken again before its release, a real
// lock would never come back: that stops the run.
class PlainLock : public kernel::RequestLock {
  public:
    void Acquire() override;
    void Release() override;
    bool Held() const { return held_; }

  private:
    bool held_ = false;
};

// What a driver core under test runs on: the given ports, registry and clock, a plain request
// lock of its own, debug prints read through to their end and dropped, and a device that is
// published nowhere (a harness that serves it overrides the two).
class DriverHost : public kernel::KernelHost {
  public:
    DriverHost(kernel::PortIo& ports, kernel::KernelRegistry& registry, platform::Clock& clock)
        : ports_(ports), registry_(registry), clock_(clock) {}
    kernel::PortIo& Ports() override { return ports_; }
    kernel::RequestLock& NewRequestLock() override { return lock; }
    kernel::KernelRegistry& Registry() override { return registry_; }
    void DelayMs(uint32_t ms) override { clock_.SleepMs(ms); }
    void DebugPrint(const char* text) override;
    win::NtStatus PublishDevice(const char*, const char*, uint32_t, kernel::DriverCore*) override {
        return win::kStatusSuccess;
    }
    void WithdrawDevice(const char*) override {}

    PlainLock lock;

  private:
    kernel::PortIo& ports_;
    kernel::KernelRegistry& registry_;
    platform::Clock& clock_;
};

// One device-control request as the I/O manager hands it to a driver with the buffered
// method: one system buffer of the larger of the two lengths (none when both are 0) holding
// the input. A completed request that claims more bytes than a given output buffer holds,
// or returns another status than it stored, stops the run.
struct Reply {
    win::NtStatus status = 0;
    std::vector<uint8_t> output;  // the bytes the request returned
};
Reply Send(kernel::DriverCore& core, uint32_t code, const std::vector<uint8_t>& in,
           uint32_t outputLength);
// A create and a close request.
void OpenAndClose(kernel::DriverCore& core);

// What no input may cause: the message goes to stderr and the run stops as at a crash, so
// libFuzzer keeps the input.
[[noreturn]] void Finding(const std::string& what);

}  // namespace fuzzing

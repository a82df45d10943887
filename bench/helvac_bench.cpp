// One EC register read through the device boundary and Helvac's dispatch, beside the bare
// mailbox transaction, on the default simulated board. The port-accesses counter is the
// number of port reads and writes per register read.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>

#include "drivers/helvac/helvac.h"
#include "drivers/helvac/helvac_ioctl.h"
#include "platform/device_boundary.h"
#include "sim/board.h"
#include "tests/support/fakes.h"
#include "tests/support/port_recorder.h"

namespace {

// The std::mutex stands in as the request lock that the device takes around each dispatched
// request.
class MutexLock : public kernel::RequestLock {
  public:
    void Acquire() override { mutex_.lock(); }
    void Release() override { mutex_.unlock(); }

  private:
    std::mutex mutex_;
};

// The default board, a counter on its ports and the driver core over the counter.
struct Rig {
    // Loads the board against the virtual clock and exits the whole process when that fails, since
    // every benchmark needs it.
    Rig() {
        std::string error;
        board = sim::Board::Load(std::string(EAPI_SOURCE_DIR) + "/sim/boards/default.json", "",
                                 clock, &error);
        if (!board) {
            std::fprintf(stderr, "cannot load the default board: %s\n", error.c_str());
            std::exit(1);
        }
        // Every port access the device makes passes through this recorder, which is what Accesses
        // sums.
        counter = std::make_unique<sim::PortRecorder>(board->Ports(), false);
        device = std::make_unique<helvac::HelvacDevice>(*counter, lock);
    }
    // A total since the rig was built, which ReportAccesses averages over the iterations.
    uint64_t Accesses() const { return counter->reads + counter->writes; }

    // Declaration order matters: clock before board, and counter and lock before device. Each is
    // built from the ones above it and destroyed after the ones below.
    testing_support::VirtualClock clock;
    std::unique_ptr<sim::Board> board;
    std::unique_ptr<sim::PortRecorder> counter;
    MutexLock lock;
    std::unique_ptr<helvac::HelvacDevice> device;
};

void ReportAccesses(benchmark::State& state, const Rig& rig) {
    state.counters["port_accesses_per_read"] =
        benchmark::Counter(static_cast<double>(rig.Accesses()), benchmark::Counter::kAvgIterations);
}

void BM_RegisterReadThroughDeviceControl(benchmark::State& state) {
    Rig rig;
    // High address byte, low address byte and a slot that the read fills with the value.
    const uint8_t in[3] = {0x02, 0x00, 0};  // CPU temperature
    uint8_t out[3] = {0, 0, 0};
    for (auto _ : state) {
        uint32_t returned = 0, error = 0;
        const bool ok = platform::DeviceControl(*rig.device, win::kGenericRead | win::kGenericWrite,
                                                helvac::IOCTL_EC_READ_REGISTER, in, 3, out, 3,
                                                &returned, &error);
        // 45 is the value the default board holds at that register; any other answer ends the run.
        if (!ok || out[2] != 45) {
            state.SkipWithError("register read failed");
            break;
        }
        benchmark::DoNotOptimize(out);
    }
    ReportAccesses(state, rig);
}
BENCHMARK(BM_RegisterReadThroughDeviceControl);

// The same transaction straight on the device, without the control-code lookup, the length check
// or the lock.
void BM_EcTransact(benchmark::State& state) {
    Rig rig;
    for (auto _ : state) {
        // Rebuilt each pass, so the check below sees this iteration's answer rather than the last
        // one's 45.
        uint8_t request[3] = {0x02, 0x00, 0};
        if (!rig.device->EcTransact(helvac::EcMode::kRead, request) || request[2] != 45) {
            state.SkipWithError("mailbox transaction failed");
            break;
        }
        benchmark::DoNotOptimize(request);
    }
    ReportAccesses(state, rig);
}
BENCHMARK(BM_EcTransact);

}  // namespace

BENCHMARK_MAIN();

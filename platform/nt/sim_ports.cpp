// Test builds of a driver: the simulated board named by the service's Parameters takes the
// place of the machine's I/O ports, so the driver runs where port instructions cannot (under
// wine's driver host). "Board" is the board description's path; "State", when given, the
// file that keeps the board's non-volatile state.
#include <memory>
#include <string>

#include "platform/nt/nt_host.h"
#include "platform/wintypes.h"
#include "sim/board.h"

namespace {

constexpr uint32_t kMaxPathText = 520;

// The board's time is the kernel's.
class NtBoardClock : public platform::Clock {
  public:
    void SleepMs(uint32_t ms) override { NtDelayMs(ms); }
    uint64_t NowMs() override { return NtNowMs(); }
};

sim::Board* g_board = nullptr;  // lives as long as the driver image

}  // namespace

kernel::PortIo* NtHardwarePorts(kernel::KernelRegistry& registry, const char* serviceKey,
                                kernel::NtStatus* status) {
    if (g_board != nullptr) {
        return &g_board->Ports();
    }
    const std::string parameters = std::string(serviceKey) + "\\Parameters";
    char board[kMaxPathText] = {};
    char state[kMaxPathText] = {};
    if (!registry.ReadString(parameters.c_str(), "Board", board, sizeof board)) {
        NtDebugPrint("no simulated board: the service's Parameters name no Board\n");
        *status = win::kStatusObjectNameNotFound;
        return nullptr;
    }
    if (!registry.ReadString(parameters.c_str(), "State", state, sizeof state)) {
        state[0] = '\0';  // the board's memory lasts as long as the driver
    }
    static NtBoardClock clock;
    std::string error;
    std::unique_ptr<sim::Board> loaded = sim::Board::Load(board, state, clock, &error);
    if (loaded == nullptr) {
        NtDebugPrint(("the simulated board does not load: " + error + "\n").c_str());
        *status = win::kStatusNoSuchDevice;
        return nullptr;
    }
    g_board = loaded.release();
    return &g_board->Ports();
}

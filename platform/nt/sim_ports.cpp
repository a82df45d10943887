// Test builds of a driver: the simulated board the machine's hardware setting names
// (platform/board_hardware.h) takes the place of the machine's I/O ports, so the driver runs
// where port instructions cannot (under wine's driver host). "Board" is the board
// description's path; "State", when given, the file that keeps the board's non-volatile state.
#include <memory>
#include <string>

#include "platform/board_hardware.h"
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

// Whether the service key is the EC driver's ("...\Services\HELVAC", in any case).
bool IsEcService(const char* serviceKey) {
    static constexpr char kEcService[] = "HELVAC";
    const std::string key = serviceKey;
    const size_t slash = key.rfind('\\');
    const std::string name = slash == std::string::npos ? key : key.substr(slash + 1);
    if (name.size() != sizeof kEcService - 1) {
        return false;
    }
    for (size_t i = 0; i < name.size(); ++i) {
        const char c =
            name[i] >= 'a' && name[i] <= 'z' ? static_cast<char>(name[i] - 'a' + 'A') : name[i];
        if (c != kEcService[i]) {
            return false;
        }
    }
    return true;
}

}  // namespace

kernel::PortIo* NtHardwarePorts(kernel::KernelRegistry& registry, const char* serviceKey,
                                kernel::NtStatus* status) {
    if (g_board != nullptr) {
        return &g_board->Ports();
    }
    char board[kMaxPathText] = {};
    char state[kMaxPathText] = {};
    if (!registry.ReadString(platform::kHardwareKey, platform::kBoardValue, board, sizeof board) ||
        board[0] == '\0') {
        NtDebugPrint("no simulated board: the machine's hardware setting names no Board\n");
        *status = win::kStatusObjectNameNotFound;
        return nullptr;
    }
    if (!registry.ReadString(platform::kHardwareKey, platform::kStateValue, state, sizeof state)) {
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
    if (!loaded->HasEc() && IsEcService(serviceKey)) {
        // Nothing answers the EC driver on a board without an EC: its service stays stopped,
        // as when no board is named, and the state file is the other drivers' to keep.
        NtDebugPrint("no simulated board: the board has no EC\n");
        loaded->LeaveStateFile();
        *status = win::kStatusObjectNameNotFound;
        return nullptr;
    }
    g_board = loaded.release();
    return &g_board->Ports();
}

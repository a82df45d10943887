// A simulated board as the machine's hardware: the board a description describes, loaded
// with its state file and mapped into the process on first need (every process of the root
// uses the same board), its panel, its base-board strings and its firmware ROM. This is the
// one place of the Linux backends that knows the simulator's classes.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "platform/kernel.h"
#include "platform/linux/hardware.h"
#include "platform/linux/system.h"

namespace sim {
class Board;
}

namespace platform::linux_backend {

// A loaded board, shared by the drivers and built-in devices of the process. Every access
// holds the board's lock, which keeps the threads of this process and every other process
// apart.
struct SharedBoard {
    explicit SharedBoard(std::unique_ptr<sim::Board> loaded);
    ~SharedBoard();

    std::unique_ptr<sim::Board> board;
};

class SimulatedMachine : public MachineHardware {
  public:
    // `description` is the board description's path.
    SimulatedMachine(LinuxSystem& system, std::string description);
    ~SimulatedMachine() override;

    // The board's ports; they keep the board loaded.
    std::shared_ptr<kernel::PortIo> Ports(uint32_t* error, std::string* why) override;
    // In the board's memory: the processes that use the board are the ones to keep apart.
    // A request holds the board from its start to its end, so its port accesses need no
    // further lock and the chips are brought up to time once.
    std::unique_ptr<kernel::RequestLock> NewRequestLock(const std::string& service, uint32_t number,
                                                        std::string* why) override;
    // A request that sleeps lets go of the board meanwhile (not of its request lock).
    void DelayMs(platform::Clock& clock, uint32_t ms) override;
    bool ReadBaseBoard(BaseBoardObjects* strings, std::string* why) override;
    std::unique_ptr<Backlight> OpenBacklight(uint32_t* error, std::string* why) override;
    bool ReadFirmwareWindow(std::vector<uint8_t>* window, std::string* error) override;

    // The board, loaded at the first call; null, with the reason, when it does not load.
    std::shared_ptr<SharedBoard> Board(std::string* error);
    // Brings the loaded board up to its time, so what its firmware has due (a storage commit
    // whose time is up) is done before the process lets go of it.
    void Settle();

  private:
    LinuxSystem& system_;
    const std::string description_;
    std::mutex mutex_;
    std::shared_ptr<SharedBoard> board_;
};

}  // namespace platform::linux_backend

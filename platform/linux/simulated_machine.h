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

// A loaded board, shared by the drivers and built-in devices of the process. Several drivers
// may reach it from their own threads, so every access goes through its mutex; the board's
// own lock keeps other processes' accesses apart.
struct SharedBoard {
    explicit SharedBoard(std::unique_ptr<sim::Board> loaded);
    ~SharedBoard();

    class LockedPorts : public kernel::PortIo {
      public:
        explicit LockedPorts(SharedBoard& owner) : owner_(owner) {}
        uint8_t InByte(uint16_t port) override;
        void OutByte(uint16_t port, uint8_t value) override;

      private:
        SharedBoard& owner_;
    };

    std::mutex mutex;
    std::unique_ptr<sim::Board> board;
    LockedPorts ports{*this};
};

class SimulatedMachine : public MachineHardware {
  public:
    // `description` is the board description's path.
    SimulatedMachine(LinuxSystem& system, std::string description);
    ~SimulatedMachine() override;

    // The board's ports; they keep the board loaded.
    std::shared_ptr<kernel::PortIo> Ports(uint32_t* error, std::string* why) override;
    // Beside the board's state: the processes that use the board are the ones to keep apart.
    std::string RequestLockBase(const std::string& service) const override;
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

// The one hardware setting of a root, and the board a root set up before the setting names in
// a driver service's parameters.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/linux/backends.h"
#include "platform/linux/hardware_choice.h"
#include "tests/support/test_system.h"

namespace {

using platform::linux_backend::ChooseHardware;
using platform::linux_backend::HardwareChoice;
using platform::linux_backend::Machine;
using testing_support::TestSystem;

// A Board parameter written under one driver service, the only way an old root names its board.
struct ServiceBoard {
    const char* service;
    const char* board;
};

struct Case {
    const char* what;
    const char* machine;  // the setting's "Machine"; nullptr: the root has no setting
    const char* board;    // its "Board"
    std::vector<ServiceBoard> parameters;
    // What ChooseHardware must answer; kUnchosen whenever neither the setting nor the parameters
    // give a usable board.
    Machine chosen;
    const char* chosenBoard;  // below the root; "" when none
};

TEST(HardwareChoice, OneSettingForTheRootAndTheLegacyServiceBoard) {
    const Case cases[] = {
        {"a root that names nothing drives nothing", nullptr, "", {}, Machine::kUnchosen, ""},
        {"a simulated board",
         "simulated",
         "boards/a.json",
         {},
         Machine::kSimulated,
         "boards/a.json"},
        {"the machine's name in any case",
         "Simulated",
         "boards/a.json",
         {},
         Machine::kSimulated,
         "boards/a.json"},
        {"the real machine", "real", "boards/a.json", {}, Machine::kReal, ""},
        {"a simulated machine without a board", "simulated", "", {}, Machine::kUnchosen, ""},
        {"a machine of no known kind", "emulated", "boards/a.json", {}, Machine::kUnchosen, ""},
        {"the setting wins over a service's board",
         "simulated",
         "boards/a.json",
         {{"HELVAC", "boards/old.json"}},
         Machine::kSimulated,
         "boards/a.json"},
        {"a setting that names nothing is not completed from a service",
         "simulated",
         "",
         {{"HELVAC", "boards/old.json"}},
         Machine::kUnchosen,
         ""},
        {"an old root: HELVAC's board",
         nullptr,
         "",
         {{"HELVAC", "boards/old.json"}},
         Machine::kSimulated,
         "boards/old.json"},
        {"an old root: another driver's board",
         nullptr,
         "",
         {{"TOLMAR", "boards/sio.json"}},
         Machine::kSimulated,
         "boards/sio.json"},
        {"an old root: HELVAC's board first",
         nullptr,
         "",
         {{"AAA", "boards/other.json"}, {"HELVAC", "boards/old.json"}},
         Machine::kSimulated,
         "boards/old.json"},
        {"an old root: a service without a board names nothing",
         nullptr,
         "",
         {{"HELVAC", ""}},
         Machine::kUnchosen,
         ""},
    };
    // Each case gets its own TestSystem, so a setting or parameter from one case never reaches the
    // next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestSystem system;
        if (c.machine != nullptr) {
            const std::string machine = c.machine;
            // Every machine other than "real" first goes through UseSimulatedBoard, so the board
            // is written the normal way before the Machine value is replaced below; with an empty
            // board that call must still succeed.
            ASSERT_TRUE(machine == "real" ? system.ChooseRealMachine()
                                          : system.UseSimulatedBoard(c.board));
            // Only "Simulated" and "emulated" get here: one checks that the machine's name matches
            // without case, the other that an unknown kind chooses nothing even with a board
            // present.
            if (machine != "real" && machine != "simulated") {
                // The setting written by hand with a machine the root does not know.
                platform::RegKey key = 0;
                auto& registry = system.Backend().registry;
                ASSERT_EQ(registry.OpenKey(platform::kHardwareKey, win::kKeyAllAccess, &key), 0u);
                // String data is passed with its terminating zero, hence machine.size() + 1 bytes
                // taken from the case's own C string.
                ASSERT_EQ(registry.SetValue(key, platform::kMachineValue, win::kRegSz,
                                            reinterpret_cast<const uint8_t*>(c.machine),
                                            static_cast<uint32_t>(machine.size() + 1)),
                          0u);
                registry.CloseKey(key);
            }
        }
        // Parameters are written after the setting, so a later legacy Board must not displace a
        // board the setting already names.
        for (const ServiceBoard& named : c.parameters) {
            ASSERT_TRUE(system.SetServiceParameter(named.service, "Board", named.board));
        }
        // The board in the answer is already resolved against the root, which is why the
        // expectation runs chosenBoard through the same ResolveBoardPath.
        const HardwareChoice choice = ChooseHardware(system.Backend().system);
        EXPECT_EQ(choice.machine, c.chosen);
        // An empty expectation is compared as it is, so a real or unchosen machine must carry no
        // board at all, even when the case wrote one.
        EXPECT_EQ(choice.board,
                  c.chosenBoard[0] == '\0' ? "" : system.Paths().ResolveBoardPath(c.chosenBoard));
    }
}

// A root installed before the setting keeps driving its board: the backends (here the
// firmware window) find it through HELVAC's parameters.
TEST(HardwareChoice, AnOldRootKeepsItsBoard) {
    // There is no hardware setting here, only HELVAC's Board parameter, as an old root has it.
    TestSystem system;
    ASSERT_TRUE(system.SetServiceParameter("HELVAC", "Board", TestSystem::DefaultBoard()));
    std::vector<uint8_t> window;
    std::string error;
    // A successful read of the whole window shows that the firmware backend took the legacy
    // parameter as the chosen board.
    EXPECT_TRUE(system.Backend().firmware.Read(&window, &error)) << error;
    EXPECT_EQ(window.size(), 0x10000u);
}

}  // namespace

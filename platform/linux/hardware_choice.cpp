/*
 * Decides from the registry store which hardware a system root drives, and builds the messages
 * that tell a user how to choose hardware or make a root. ChooseHardware prefers the hardware
 * setting. Only a root without that key falls back to the board that LegacyServiceBoard finds.
 */
#include "platform/linux/hardware_choice.h"

#include <memory>
#include <vector>

namespace platform::linux_backend {

HardwareChoice ChooseHardware(LinuxSystem& system) {
    HardwareChoice choice;
    std::shared_ptr<const RegistryImage> image;
    if (system.Store().Read(&image) != win::kErrorSuccess) {
        // A store that cannot be read leaves the choice unchosen, so nothing is driven.
        return choice;
    }
    std::string board;
    if (const RegKeyNode* setting = image->Find(kHardwareKey)) {
        // The machine name is compared case-insensitively. A value naming neither kind, or a
        // simulated machine with an empty board, stays unchosen.
        const std::string machine = FoldCase(setting->ReadText(kMachineValue));
        if (machine == FoldCase(kMachineReal)) {
            choice.machine = Machine::kReal;
            return choice;
        }
        if (machine == FoldCase(kMachineSimulated)) {
            board = setting->ReadText(kBoardValue);
        }
    } else {
        board = LegacyServiceBoard(*image);
    }
    if (!board.empty()) {
        choice.machine = Machine::kSimulated;
        // A non-empty board is always a simulated machine, whichever key it came from.
        choice.board = system.Paths().ResolveBoardPath(board);
    }
    return choice;
}

std::string LegacyServiceBoard(const RegistryImage& image) {
    std::vector<std::string> services = image.Subkeys(kServicesKey);
    // HELVAC is looked up first, then the other services in the order Subkeys lists them. The
    // first non-empty Board wins.
    services.insert(services.begin(), kEcService);
    for (const std::string& service : services) {
        const RegKeyNode* parameters = image.Find(ServiceKeyPath(service) + "\\Parameters");
        const std::string board = parameters == nullptr ? "" : parameters->ReadText(kBoardValue);
        if (!board.empty()) {
            return board;
        }
    }
    return "";
}

std::string HowToChooseHardware(const SystemPaths& paths) {
    return "the system root " + paths.root +
           " does not say which hardware it runs on: for a simulated board run '" +
           kInstallBoardCommand + "' (with EAPI_ROOT set to the root); on a real board set \"" +
           kMachineValue + "\"=\"" + kMachineReal + "\" under [HKEY_LOCAL_MACHINE\\" +
           kHardwareKey + "] in " + paths.StorePath();
}

std::string HowToMakeRoot(const SystemPaths& paths) {
    return "the system root " + paths.root +
           " does not exist (EAPI_ROOT names the root, /var/lib/eapi when it is not set): "
           "install a simulated board there with 'EAPI_ROOT=" +
           paths.root + " " + kInstallBoardCommand + "'";
}

}  // namespace platform::linux_backend

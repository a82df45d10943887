#include "platform/linux/hardware_choice.h"

#include <memory>

namespace platform::linux_backend {

HardwareChoice ChooseHardware(LinuxSystem& system, const std::string& service) {
    HardwareChoice choice;
    std::shared_ptr<const RegistryImage> image;
    if (system.Store().Read(&image) != win::kErrorSuccess) {
        return choice;
    }
    if (const RegKeyNode* root = image->Find(kHardwareKey)) {
        const std::string machine = FoldCase(root->ReadText(kMachineValue));
        if (machine == FoldCase(kMachineReal)) {
            choice.machine = Machine::kReal;
            return choice;
        }
        const std::string board = root->ReadText(kBoardValue);
        if (machine == FoldCase(kMachineSimulated) && !board.empty()) {
            choice.machine = Machine::kSimulated;
            choice.board = system.Paths().ResolveBoardPath(board);
            return choice;
        }
    }
    // A root set up before the setting: the service's own Parameters\Board, else the one the
    // EC board's installation gave HELVAC (the root's one board).
    for (const std::string& named : {service, std::string(kEcService)}) {
        const RegKeyNode* parameters = image->Find(ServiceKeyPath(named) + "\\Parameters");
        const std::string board = parameters == nullptr ? "" : parameters->ReadText(kBoardValue);
        if (!board.empty()) {
            choice.machine = Machine::kSimulated;
            choice.board = system.Paths().ResolveBoardPath(board);
            return choice;
        }
    }
    return choice;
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

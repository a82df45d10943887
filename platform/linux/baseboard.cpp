// The base-board query, answered by the hardware the root runs on: the firmware's DMI
// strings on the real machine, the description's strings on a simulated board. A root that
// chose neither has no base board to tell of.
#include "platform/linux/backends.h"
#include "platform/linux/hardware.h"
#include "platform/linux/hardware_choice.h"

namespace platform::linux_backend {

namespace {

struct PropertySource {
    const char* property;  // as the management query names it
    platform::BaseBoard::Object BaseBoardObjects::*object;
};

constexpr PropertySource kProperties[] = {
    {"Manufacturer", &BaseBoardObjects::manufacturer},
    {"Product", &BaseBoardObjects::product},
    {"SerialNumber", &BaseBoardObjects::serialNumber},
    {"Version", &BaseBoardObjects::version},
};

const PropertySource* FindProperty(const char* property) {
    for (const PropertySource& p : kProperties) {
        if (property != nullptr && FoldCase(p.property) == FoldCase(property)) {
            return &p;
        }
    }
    return nullptr;
}

}  // namespace

// COM has nothing to set up here; the depth is kept so teardown can be checked.
void LinuxBaseBoard::ComInitialize() {
    ++comDepth_;
}

void LinuxBaseBoard::ComUninitialize() {
    if (comDepth_ > 0) {
        --comDepth_;
    }
}

bool LinuxBaseBoard::QueryProperty(const char* property, std::vector<Object>* objects) {
    objects->clear();
    uint32_t error = 0;
    std::string why;
    BaseBoardObjects strings;
    const std::shared_ptr<MachineHardware> hardware = system_.Hardware(&error, &why);
    if (hardware == nullptr || !hardware->ReadBaseBoard(&strings, &why)) {
        if (!why.empty()) {
            system_.WarnOnce("no base-board strings: " + why);
        }
        return false;  // the query itself fails
    }
    const PropertySource* source = FindProperty(property);
    // A property the board class does not have cannot be read.
    objects->push_back(source != nullptr ? strings.*(source->object) : Object{});
    return true;
}

}  // namespace platform::linux_backend

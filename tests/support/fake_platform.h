// Every user-mode service replaced by a fake, installed for the life of the object: behind
// one device layer the EC ("\\.\HELVAC", a register map, present), the TOLMAR device
// ("\\.\TolmarDev", absent, its families unbound) and the display ("\\.\LCD", present); an
// empty registry, a service manager without services, files, a recording user interface, a
// virtual clock and the base-board query.
#pragma once

#include "tests/support/fake_baseboard.h"
#include "tests/support/fake_device_router.h"
#include "tests/support/fake_display.h"
#include "tests/support/fake_ec_device.h"
#include "tests/support/fake_files.h"
#include "tests/support/fake_registry.h"
#include "tests/support/fake_service_control.h"
#include "tests/support/fake_tolmar_device.h"
#include "tests/support/fakes.h"

namespace testing_support {

class FakePlatform {
  public:
    static constexpr win::Handle kTolmarHandle = 0x701;

    FakePlatform() {
        tolmar.present = false;
        platform::UserServices& s = platform::Services();
        s.device = &router;
        s.registry = &registry;
        s.serviceControl = &serviceControl;
        s.files = &files;
        s.ui = &ui;
        s.clock = &clock;
        s.baseBoard = &baseBoard;
    }

    // Declared first: restores the process's services after everything below is gone.
    ScopedServices scoped;
    FakeEcDevice ec;
    FakeTolmarDevice tolmar{kTolmarHandle};
    FakeDisplay display;
    FakeDeviceRouter router{{&ec, &tolmar, &display}};
    FakeRegistry registry;
    FakeServiceControl serviceControl;
    FakeFiles files;
    RecordingUi ui;
    VirtualClock clock;
    FakeBaseBoard baseBoard;
};

}  // namespace testing_support

// The common ground of the EC family tests: fresh library state, the fake EC as the device
// with the library's EC handle already open, a virtual clock, and the library's reports
// captured. A family's fixture derives from this and adds only its own stand-ins.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/velmarstate.h"
#include "platform/services.h"
#include "tests/support/fake_ec_device.h"
#include "tests/support/fakes.h"
#include "tests/support/trace_recorder.h"

namespace testing_support {

class EcFamilyTest : public ::testing::Test {
  protected:
    void SetUp() override {
        VelmarResetState();
        platform::Services().device = &ec;
        platform::Services().clock = &clock;
        Velmar().lib.ecHandle = FakeEcDevice::kEcHandle;
    }
    void TearDown() override { VelmarResetState(); }

    // The error reports, as "operation: message".
    std::vector<std::string> Errors() const {
        std::vector<std::string> out;
        for (const TraceReport& r : trace.reports()) {
            if (r.level == 'E') {
                out.push_back(r.operation + ": " + r.message);
            }
        }
        return out;
    }

    // The error reports' messages alone.
    std::vector<std::string> ErrorMessages() const { return trace.Messages('E'); }

    ScopedServices services;
    FakeEcDevice ec;
    VirtualClock clock;
    TraceRecorder trace;
};

}  // namespace testing_support

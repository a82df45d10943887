// The common ground of the TOLMAR family tests: fresh library state, the fake platform with
// the TOLMAR device present, all three of its families bound and the library's TOLMAR handle
// open for reading and writing, and the library's reports captured.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/velmarstate.h"
#include "tests/support/fake_platform.h"
#include "tests/support/trace_recorder.h"

namespace testing_support {

// The TOLMAR device present on the fake platform with all three families bound; the handle of
// it, opened for reading and writing.
inline win::Handle OpenTolmarWithEveryFamily(FakePlatform& board) {
    board.tolmar.present = true;
    board.tolmar.hwmBound = true;
    board.tolmar.wdtBound = true;
    board.tolmar.dioBound = true;
    return board.router.Open(sarnok::kDevicePath, win::kGenericRead | win::kGenericWrite,
                             win::kFileShareRead, win::kOpenExisting);
}

class TolmarFamilyTest : public ::testing::Test {
  protected:
    void SetUp() override {
        VelmarResetState();
        handle = OpenTolmarWithEveryFamily(board);
        Velmar().lib.tolmarHandle = handle;
    }
    void TearDown() override { VelmarResetState(); }

    // The error reports' messages.
    std::vector<std::string> ErrorMessages() const { return trace.Messages('E'); }

    FakePlatform board;
    TraceRecorder trace;
    win::Handle handle = win::kInvalidHandle;
};

}  // namespace testing_support

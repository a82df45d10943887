// Opening the EC device when its driver is not running: starting the HELVAC service,
// installing it once when it does not exist (driver file copied from the library's folder,
// the service's exact parameters, one message box), and the second open that decides.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "include/EApi.h"
#include "lib/helvacclient.h"
#include "lib/tolmarhwmon.h"
#include "lib/velmarstate.h"
#include "tests/support/fake_platform.h"

namespace {

using testing_support::FakePlatform;
using testing_support::FileCopy;

// The copy source, the driver file beside the library; only the installation path reads it.
const std::string kModuleDriver = "C:\\Program Files\\Velmar\\helvac.sys";
// The copy target. It is also the file the fake service start needs in order to bring the EC up.
const std::string kInstalledDriver = "C:\\Windows\\system32\\Drivers\\helvac.sys";
// Every message box in these tests carries these flags.
constexpr uint32_t kInfoOk = win::kMbIconInformation | win::kMbOk;

class InitHelvacServiceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        VelmarResetState();
        // With the EC absent, HelvacOpenDevice's first open fails and the service path is taken.
        board.ec.present = false;
        // The driver comes up when its service starts, if its file was installed.
        board.serviceControl.onStart = [this](const std::string& name) -> uint32_t {
            if (name != "HELVAC") {
                return win::kErrorServiceDisabled;
            }
            if (!board.files.Exists(kInstalledDriver)) {
                return win::kErrorFileNotFound;
            }
            board.ec.present = true;
            return win::kErrorSuccess;
        };
    }
    void TearDown() override { VelmarResetState(); }

    // A result of 1 means the first open succeeded; 2 means the service path ran and the device
    // was opened a second time.
    int HelvacOpens() const {
        return static_cast<int>(
            std::count(board.router.opened.begin(), board.router.opened.end(), "\\\\.\\HELVAC"));
    }
    // Every service-manager and service handle that was opened must also have been closed.
    void ExpectAllServiceHandlesClosed() const { EXPECT_EQ(board.serviceControl.OpenHandles(), 0); }

    // The tests set up the EC, files, service control, registry and message boxes through this
    // object.
    FakePlatform board;
};

// When the first open succeeds, the service manager is never touched.
TEST_F(InitHelvacServiceTest, PresentDeviceNeedsNoServiceManager) {
    board.ec.present = true;
    EXPECT_EQ(HelvacOpenDevice(), testing_support::FakeEcDevice::kEcHandle);
    EXPECT_TRUE(board.serviceControl.calls.empty());
    EXPECT_EQ(HelvacOpens(), 1);
}

// The service exists but is stopped. Starting it installs nothing and shows no box, and the second
// open then finds the EC.
TEST_F(InitHelvacServiceTest, StoppedServiceIsStartedThenOpened) {
    board.serviceControl.Install("HELVAC");
    board.files.files[kInstalledDriver] = "driver";
    EXPECT_TRUE(win::IsUsable(HelvacOpenDevice()));
    EXPECT_EQ(board.serviceControl.calls,
              (std::vector<std::string>{"OpenManager", "Open HELVAC", "Start HELVAC"}));
    EXPECT_EQ(board.serviceControl.managerAccess, std::vector<uint32_t>{win::kScManagerAllAccess});
    EXPECT_EQ(board.serviceControl.serviceAccess, std::vector<uint32_t>{win::kServiceAllAccess});
    EXPECT_TRUE(board.ui.boxes.empty());
    EXPECT_EQ(HelvacOpens(), 2);
    ExpectAllServiceHandlesClosed();
}

// A running service is still started once and never created. Because the EC stays absent here, the
// second open fails and the call returns an invalid handle.
TEST_F(InitHelvacServiceTest, RunningServiceWithoutDeviceEndsAtTheSecondOpen) {
    board.serviceControl.Install("HELVAC");
    board.serviceControl.services["HELVAC"].running = true;
    EXPECT_EQ(HelvacOpenDevice(), win::kInvalidHandle);
    EXPECT_EQ(board.serviceControl.Count("Start HELVAC"), 1);
    EXPECT_EQ(board.serviceControl.Count("Create HELVAC"), 0);
    EXPECT_EQ(HelvacOpens(), 2);
    ExpectAllServiceHandlesClosed();
}

// The service is missing, so the driver is copied and the service is created. The manager is then
// opened a second time: once for the lookup, and again for the creation, which is followed by a
// new open and the start.
TEST_F(InitHelvacServiceTest, MissingServiceIsInstalledFromTheLibrarysFolder) {
    board.files.files[kModuleDriver] = "driver image";
    EXPECT_TRUE(win::IsUsable(HelvacOpenDevice()));

    EXPECT_EQ(board.files.copies,
              (std::vector<FileCopy>{{kModuleDriver, kInstalledDriver, false}}));
    ASSERT_EQ(board.serviceControl.created.size(), 1u);
    const auto& config = board.serviceControl.created[0];
    EXPECT_EQ(config.name, "HELVAC");
    EXPECT_EQ(config.displayName, "HELVAC");
    EXPECT_EQ(config.access, win::kServiceAllAccess);
    EXPECT_EQ(config.serviceType, win::kServiceKernelDriver);
    EXPECT_EQ(config.startType, win::kServiceDemandStart);
    EXPECT_EQ(config.errorControl, win::kServiceErrorNormal);
    // The service's binary path is relative, while the copy above went to an absolute path under
    // the system directory.
    EXPECT_EQ(config.binaryPath, "System32\\Drivers\\helvac.sys");
    EXPECT_FALSE(config.loadOrderGroup.has_value());
    EXPECT_FALSE(config.tagIdGiven);
    EXPECT_FALSE(config.dependencies.has_value());
    EXPECT_FALSE(config.account.has_value());
    EXPECT_FALSE(config.password.has_value());

    ASSERT_EQ(board.ui.boxes.size(), 1u);
    EXPECT_EQ(board.ui.boxes[0].text, "Driver successfully installed.\n");
    EXPECT_EQ(board.ui.boxes[0].caption, "PRESKA");
    EXPECT_EQ(board.ui.boxes[0].flags, kInfoOk);

    EXPECT_EQ(board.serviceControl.calls,
              (std::vector<std::string>{"OpenManager", "Open HELVAC", "OpenManager",
                                        "Create HELVAC", "Open HELVAC", "Start HELVAC"}));
    EXPECT_TRUE(board.serviceControl.services["HELVAC"].running);
    ExpectAllServiceHandlesClosed();
}

// No driver file sits beside the library, yet creation still reports success in the box. The start
// then fails because the installed file is missing, so the second open finds nothing.
TEST_F(InitHelvacServiceTest, InstalledServiceWithoutItsDriverFileCannotStart) {
    EXPECT_EQ(HelvacOpenDevice(), win::kInvalidHandle);
    ASSERT_EQ(board.ui.boxes.size(), 1u);
    EXPECT_EQ(board.ui.boxes[0].text, "Driver successfully installed.\n");
    EXPECT_EQ(board.serviceControl.Count("Start HELVAC"), 1);
    EXPECT_FALSE(board.serviceControl.services["HELVAC"].running);
    EXPECT_EQ(HelvacOpens(), 2);
    ExpectAllServiceHandlesClosed();
}

// Whatever the creation error, exactly one box is shown and the device stays unopened. Only the
// service-exists error gets its own text; every other error shares one generic text. Boxes and
// calls are cleared at the start of each case so the counts are per case.
TEST_F(InitHelvacServiceTest, FailedCreationShowsOneBoxAndTriesNoFurther) {
    struct Case {
        uint32_t createError;
        const char* text;
    };
    const Case cases[] = {
        {win::kErrorServiceExists, "Driver already exists. No action taken."},
        {win::kErrorAccessDenied, "Unknown error while creating Service."},
        {win::kErrorInvalidName, "Unknown error while creating Service."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        board.ui.boxes.clear();
        board.serviceControl.calls.clear();
        board.serviceControl.createError = c.createError;
        EXPECT_EQ(HelvacOpenDevice(), win::kInvalidHandle);
        ASSERT_EQ(board.ui.boxes.size(), 1u);
        EXPECT_EQ(board.ui.boxes[0].text, c.text);
        EXPECT_EQ(board.ui.boxes[0].caption, "PRESKA");
        EXPECT_EQ(board.ui.boxes[0].flags, kInfoOk);
        // One installation per open: the service is looked for once more, then given up.
        EXPECT_EQ(board.serviceControl.Count("Open HELVAC"), 2);
        EXPECT_EQ(board.serviceControl.Count("Create HELVAC"), 1);
        ExpectAllServiceHandlesClosed();
    }
}

// Without the service manager, nothing is started, created or shown, but the device is still
// opened a second time.
TEST_F(InitHelvacServiceTest, NoServiceManagerMeansNoStartAndNoInstallation) {
    board.serviceControl.openManagerError = win::kErrorAccessDenied;
    EXPECT_EQ(HelvacOpenDevice(), win::kInvalidHandle);
    EXPECT_EQ(board.serviceControl.calls, std::vector<std::string>{"OpenManager"});
    EXPECT_TRUE(board.ui.boxes.empty());
    EXPECT_EQ(HelvacOpens(), 2);
}

// When opening the service fails with access-denied or invalid-name, the path stops before Create:
// no copy and no box.
TEST_F(InitHelvacServiceTest, OtherOpenFailuresInstallNothing) {
    for (uint32_t error : {win::kErrorAccessDenied, win::kErrorInvalidName}) {
        board.serviceControl.calls.clear();
        board.serviceControl.openError = error;
        EXPECT_EQ(HelvacOpenDevice(), win::kInvalidHandle);
        EXPECT_EQ(board.serviceControl.calls,
                  (std::vector<std::string>{"OpenManager", "Open HELVAC"}));
    }
    EXPECT_TRUE(board.ui.boxes.empty());
    EXPECT_TRUE(board.files.copies.empty());
    ExpectAllServiceHandlesClosed();
}

// When the system-directory query fails, the directory part of the target is empty, leaving only
// "\Drivers\helvac.sys".
TEST_F(InitHelvacServiceTest, UnusableSystemDirectoryAnswerLeavesItEmpty) {
    board.files.systemDirectoryFails = true;
    HelvacOpenDevice();
    ASSERT_EQ(board.files.copies.size(), 1u);
    EXPECT_EQ(board.files.copies[0].to, "\\Drivers\\helvac.sys");

    // Longer than MAX_PATH: the platform answers the size it would need, nothing is read.
    VelmarResetState();
    board.files.systemDirectoryFails = false;
    // This path is 3 + 300 = 303 characters, more than the 260 of MAX_PATH, so the directory part
    // stays empty here too. The services are cleared so that the installation runs again.
    board.files.systemDirectory = "C:\\" + std::string(300, 'x');
    board.serviceControl.services.clear();
    HelvacOpenDevice();
    ASSERT_EQ(board.files.copies.size(), 2u);
    EXPECT_EQ(board.files.copies[1].to, "\\Drivers\\helvac.sys");
}

// Initialisation succeeds through TOLMAR alone because the HWMON key exists. A second initialise
// returns "initialised" without running the service path, so no new box appears. After
// un-initialising, a new initialise shows the box again.
TEST_F(InitHelvacServiceTest, OneMessageBoxPerInitialisation) {
    // Creation fails, TOLMAR carries the library.
    board.serviceControl.createError = win::kErrorAccessDenied;
    board.registry.AddKey(kTolmarHwmonKey);
    board.tolmar.present = true;
    EXPECT_EQ(EApiLibInitialize(), EAPI_STATUS_SUCCESS);
    EXPECT_EQ(board.ui.boxes.size(), 1u);
    EXPECT_EQ(Velmar().lib.ecHandle, win::kInvalidHandle);
    EXPECT_EQ(EApiLibInitialize(), EAPI_STATUS_INITIALIZED);
    EXPECT_EQ(board.ui.boxes.size(), 1u);
    EApiLibUnInitialize();
    EXPECT_EQ(EApiLibInitialize(), EAPI_STATUS_SUCCESS);
    EXPECT_EQ(board.ui.boxes.size(), 2u);
}

TEST_F(InitHelvacServiceTest, InitialisationInstallsAndUsesTheEc) {
    board.files.files[kModuleDriver] = "driver image";
    EXPECT_EQ(EApiLibInitialize(), EAPI_STATUS_SUCCESS);
    // Initialisation keeps the handle that the installation path returned.
    EXPECT_EQ(Velmar().lib.ecHandle, testing_support::FakeEcDevice::kEcHandle);
    ASSERT_EQ(board.ui.boxes.size(), 1u);
    EXPECT_EQ(board.ui.boxes[0].text, "Driver successfully installed.\n");
    // The EC is the board: the profile's defaults apply.
    EXPECT_EQ(Velmar().profile.WDT, kBackendEc);
}

}  // namespace

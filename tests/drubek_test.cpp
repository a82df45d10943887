// The driver-service installer action: the configuration reader (substring keys, colon and
// line-feed pieces, the last counting line, the 99-character lines, values that would not
// fit), the refusals that touch no service, and the message sequences of install and
// uninstall against the service manager.
#include "setup/drubek/drubek.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/linux/backends.h"
#include "tests/support/fake_platform.h"

namespace {

using testing_support::FakePlatform;

// The path the CustomActionData property carries; the fixture stores the configuration in the fake
// file system under this exact key.
constexpr const char* kConfigPath = "C:\\Program Files\\Setup\\HELVAC.cfg";
// The installer handle passed to every action call.
constexpr platform::InstallHandle kInstall = 7;

// A complete, valid configuration whose lines each end in a line feed; most cases derive a variant
// from it with WithLine or by appending a line, which the parser reads as the later line.
const std::string kHelvacConfig =
    "# the EC driver\n"
    "NAME_OF_DRIVER_FILE:helvac.sys\n"
    "NAME_OF_SERVICE:HELVAC\n"
    "NAME_TO_DESPLAY:HELVAC EC driver\n"
    "DESIRED_ACCESS:SERVICE_ALL_ACCESS\n"
    "SERVICE_TYPE:SERVICE_KERNEL_DRIVER\n"
    "START_TYPE:SERVICE_DEMAND_START\n"
    "ERROR_CONTROL:SERVICE_ERROR_NORMAL\n";

// The configuration with one line replaced by `line` (or added, when no line has `key`).
std::string WithLine(const std::string& key, const std::string& line) {
    // Works on a copy, so the shared kHelvacConfig stays unchanged for later cases.
    std::string text = kHelvacConfig;
    // Searching for the key with its colon finds the line that sets it, for example "START_TYPE:"
    // matches only the START_TYPE line.
    const size_t at = text.find(key + ":");
    if (at == std::string::npos) {
        // An absent key gets the new line appended with its own line feed.
        return text + line + "\n";
    }
    // Replaces from the key up to, but not including, the next line feed, so the line count stays
    // the same; WithLine("START_TYPE", "START_TYPE:SERVICE_ONDEMAND") changes only that one line.
    return text.replace(at, text.find('\n', at) - at, line);
}

// The expected debug texts must match byte for byte, including the blank that follows each
// embedded line feed.
const std::string kNoManagerRights =
    "You do not have rights to access the Service Control Manager and\n the driver is not "
    "installed or started. Please ask\n your administrator to install the driver on your "
    "behalf";
const std::string kCreating =
    "The driver does not exist. Installing driver.\nThis can take up to 30 seconds on some "
    "machines...";
const std::string kStartFailed =
    "Unknown error while starting driver service.\nDoes driver exist in your "
    "\\System32\\Drivers Directory?";

TEST(DrubekConfig, ReadsEveryKeyByItsRules) {
    struct Case {
        const char* what;
        std::string text;
        const char* serviceName;  // null: the configuration is refused
        uint32_t startType;
    };
    const std::string longPrefix(95, 'x');
    // Two cases depend on exact lengths: the 95 x's put the key at column 96, so a 99-character
    // line holds only "NAME" of it; and the zero-byte text is built with an explicit length of 24
    // so that the embedded zero and "VAC\n" stay in the string.
    const Case cases[] = {
        {"the whole file", kHelvacConfig, "HELVAC", 3},
        {"the later of two lines wins", kHelvacConfig + "NAME_OF_SERVICE:NEWER\n", "NEWER", 3},
        {"a commented line still counts", kHelvacConfig + "#NAME_OF_SERVICE:OLD\n", "OLD", 3},
        {"a blank after the colon stays", WithLine("NAME_OF_SERVICE", "NAME_OF_SERVICE: HELVAC"),
         " HELVAC", 3},
        {"a counting line without a value changes nothing", kHelvacConfig + "NAME_OF_SERVICE:\n",
         "HELVAC", 3},
        {"pieces after the second are ignored", kHelvacConfig + "NAME_OF_SERVICE:A:B\n", "A", 3},
        {"empty pieces are dropped", kHelvacConfig + "NAME_OF_SERVICE::SPACED\n", "SPACED", 3},
        {"a key cut by the 99-character line does not count",
         kHelvacConfig + longPrefix + "NAME_OF_SERVICE:LATE\n", "HELVAC", 3},
        {"carriage returns are not part of the values",
         "NAME_OF_DRIVER_FILE:helvac.sys\r\nNAME_OF_SERVICE:HELVAC\r\nNAME_TO_DESPLAY:H\r\n"
         "DESIRED_ACCESS:SERVICE_ALL_ACCESS\r\nSERVICE_TYPE:SERVICE_KERNEL_DRIVER\r\n"
         "START_TYPE:SERVICE_AUTO_START\r\nERROR_CONTROL:SERVICE_ERROR_IGNORE\r\n",
         "HELVAC", 2},
        {"31 characters fit",
         WithLine("NAME_OF_SERVICE", "NAME_OF_SERVICE:" + std::string(31, 'S')),
         "SSSSSSSSSSSSSSSSSSSSSSSSSSSSSSS", 3},
        {"32 characters are refused, not cut",
         WithLine("NAME_OF_SERVICE", "NAME_OF_SERVICE:" + std::string(32, 'S')), nullptr, 0},
        {"an unknown start type", WithLine("START_TYPE", "START_TYPE:SERVICE_ONDEMAND"), nullptr,
         0},
        {"a lower-case key is not found", WithLine("START_TYPE", "start_type:SERVICE_DEMAND_START"),
         nullptr, 0},
        {"symbols compare whole", WithLine("START_TYPE", "START_TYPE:SERVICE_DEMAND_START "),
         nullptr, 0},
        {"a file of colons", ":::::\n::", nullptr, 0},
        {"no line feed after the last line", kHelvacConfig.substr(0, kHelvacConfig.size() - 1),
         "HELVAC", 3},
        {"a zero byte would cut the value",
         kHelvacConfig + std::string("NAME_OF_SERVICE:HEL\0VAC\n", 24), nullptr, 0},
        {"symbols compare with case",
         WithLine("ERROR_CONTROL", "ERROR_CONTROL:service_error_normal"), nullptr, 0},
        // The image path would be the Drivers folder itself.
        {"no driver file", WithLine("NAME_OF_DRIVER_FILE", "# the driver file"), nullptr, 0},
        {"no service name", WithLine("NAME_OF_SERVICE", "# the service"), nullptr, 0},
    };
    // SCOPED_TRACE tags every failure with the case's description, since all the cases share one
    // loop.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DriverConfig config;
        std::string problem;
        const bool ok = ParseDriverConfig(c.text, &config, &problem);
        // A null expected service name marks a refusal, so acceptance must match it exactly; on a
        // mismatch the parser's reason is printed.
        ASSERT_EQ(ok, c.serviceName != nullptr) << problem;
        if (ok) {
            EXPECT_EQ(config.serviceName, c.serviceName);
            EXPECT_EQ(config.startType, c.startType);
        } else {
            // Every refusal must come with a reason.
            EXPECT_FALSE(problem.empty());
        }
    }
}

// Each symbolic value must map to the Windows service constant of the same name; for example,
// SERVICE_TYPE_ALL is 0x13F and SERVICE_DISABLED is 4.
TEST(DrubekConfig, TranslatesEachSymbolicTable) {
    DriverConfig config;
    std::string problem;
    ASSERT_TRUE(ParseDriverConfig(
        "NAME_OF_DRIVER_FILE:a.sys\nNAME_OF_SERVICE:A\nNAME_TO_DESPLAY:Shown name\n"
        "DESIRED_ACCESS:SERVICE_USER_DEFINED_CONTROL\nSERVICE_TYPE:SERVICE_TYPE_ALL\n"
        "START_TYPE:SERVICE_DISABLED\nERROR_CONTROL:SERVICE_ERROR_CRITICAL\n",
        &config, &problem))
        << problem;
    EXPECT_EQ(config.driverFile, "a.sys");
    EXPECT_EQ(config.displayName, "Shown name");
    EXPECT_EQ(config.access, 0x100u);
    EXPECT_EQ(config.serviceType, 0x13Fu);
    EXPECT_EQ(config.startType, 4u);
    EXPECT_EQ(config.errorControl, 3u);
}

// Each test gets a valid configuration at kConfigPath and an installer whose CustomActionData
// property names that path, so a test changes only what it is about.
class DrubekAction : public ::testing::Test {
  protected:
    DrubekAction() {
        // The actions reach the installer through platform::Services(), so the installer must be
        // registered before any action runs.
        platform::Services().installer = &installer;
        installer.properties["CustomActionData"] = kConfigPath;
        fake.files.files[kConfigPath] = kHelvacConfig;
    }

    FakePlatform fake;
    platform::linux_backend::LinuxInstaller installer;
};

TEST_F(DrubekAction, UnusableConfigurationsTouchNoService) {
    // Builds a path of 3 + 200 + 11 = 214 characters.
    const std::string tooLong = "C:\\" + std::string(200, 'd') + "\\HELVAC.cfg";
    struct Case {
        const char* what;
        std::string property;
        std::string text;
    };
    const Case cases[] = {
        {"an unknown start type", kConfigPath,
         WithLine("START_TYPE", "START_TYPE:SERVICE_ONDEMAND")},
        {"a lower-case key", kConfigPath,
         WithLine("START_TYPE", "start_type:SERVICE_DEMAND_START")},
        {"no property", "", kHelvacConfig},
        {"no file", "C:\\missing.cfg", kHelvacConfig},
        // The cut path names a usable file: it must not be read.
        {"a path that does not fit", tooLong, kHelvacConfig},
        {"no driver file", kConfigPath, WithLine("NAME_OF_DRIVER_FILE", "# the driver file")},
        {"an empty service name", kConfigPath, WithLine("NAME_OF_SERVICE", "NAME_OF_SERVICE")},
    };
    // Files the valid configuration under the first 199 characters of the long path ("C:\" and 196
    // d's). An action that truncated the path instead of refusing it would find this file and go
    // on.
    fake.files.files[tooLong.substr(0, 199)] = kHelvacConfig;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The property and the file text are set afresh for each case, so one case's values never
        // leak into the next.
        installer.properties["CustomActionData"] = c.property;
        fake.files.files[kConfigPath] = c.text;
        // Clearing the debug log lets the check below count exactly the two messages from this
        // case.
        fake.ui.debug.clear();
        EXPECT_EQ(InstallDriver(kInstall), kDrubekConfigUnusable);
        EXPECT_EQ(UnInstallDriver(kInstall), kDrubekConfigUnusable);
        // A refusal must come before the service manager is opened, so no service call at all is
        // recorded.
        EXPECT_TRUE(fake.serviceControl.calls.empty());
        // The installer sees only the result; the debug channel says why, once per entry.
        ASSERT_EQ(fake.ui.debug.size(), 2u);
        // rfind with a start position of 0 matches only at the start, which makes this a prefix
        // check that allows any reason after it.
        EXPECT_EQ(fake.ui.debug[0].rfind("Drubek InstallDriver: unusable configuration: ", 0), 0u)
            << fake.ui.debug[0];
        EXPECT_EQ(fake.ui.debug[1].rfind("Drubek UnInstallDriver: unusable configuration: ", 0), 0u)
            << fake.ui.debug[1];
    }
    // Restores a valid path and a configuration without a driver file, to pin the full reason text
    // once.
    installer.properties["CustomActionData"] = kConfigPath;
    fake.files.files[kConfigPath] = WithLine("NAME_OF_DRIVER_FILE", "# the driver file");
    fake.ui.debug.clear();
    InstallDriver(kInstall);
    EXPECT_EQ(fake.ui.debug, std::vector<std::string>{"Drubek InstallDriver: unusable "
                                                      "configuration: NAME_OF_DRIVER_FILE is "
                                                      "missing or empty"});
}

// A service that is not installed is created from the configuration and started; the expected
// messages come in order and include the trailing line feeds.
TEST_F(DrubekAction, InstallCreatesAMissingServiceAndStartsIt) {
    EXPECT_EQ(InstallDriver(kInstall), kDrubekDone);
    EXPECT_EQ(fake.ui.debug,
              (std::vector<std::string>{kCreating, "Driver successfully installed.\n", "Done\n",
                                        "The driver has been successfully started."}));
    ASSERT_EQ(fake.serviceControl.created.size(), 1u);
    const auto& created = fake.serviceControl.created[0];
    EXPECT_EQ(created.name, "HELVAC");
    EXPECT_EQ(created.displayName, "HELVAC EC driver");
    // The image path is the system directory reported by the fake, followed by Drivers and the
    // configured file name.
    EXPECT_EQ(created.binaryPath, "C:\\Windows\\system32\\Drivers\\helvac.sys");
    EXPECT_EQ(created.access, win::kServiceAllAccess);
    EXPECT_EQ(created.serviceType, win::kServiceKernelDriver);
    EXPECT_EQ(created.startType, win::kServiceDemandStart);
    EXPECT_EQ(created.errorControl, win::kServiceErrorNormal);
    // None of the optional creation arguments may be passed.
    EXPECT_FALSE(created.loadOrderGroup || created.tagIdGiven || created.dependencies ||
                 created.account || created.password);
    EXPECT_TRUE(fake.serviceControl.services["HELVAC"].running);
    // Every manager and service handle opened during the action must be closed again.
    EXPECT_EQ(fake.serviceControl.OpenHandles(), 0);
}

TEST_F(DrubekAction, InstallMessagesForEachOutcome) {
    struct Case {
        const char* what;
        bool installed;
        bool running;
        uint32_t openManagerError, openError, createError;
        // A nonzero value makes the fake's start call fail with that error; 0 lets it succeed.
        uint32_t startFailure;  // of a stopped service's start
        bool noSystemDirectory;
        std::vector<std::string> messages;
        int creates;
    };
    const Case cases[] = {
        {"already running",
         true,
         true,
         0,
         0,
         0,
         0,
         false,
         {"err = 420", "StartService", "The driver is already running.\n"},
         0},
        {"installed and stopped",
         true,
         false,
         0,
         0,
         0,
         0,
         false,
         {"The driver has been successfully started."},
         0},
        {"the driver file is missing",
         true,
         false,
         0,
         0,
         0,
         win::kErrorFileNotFound,
         false,
         {"err = 2", "StartService", kStartFailed},
         0},
        {"no rights to the manager",
         false,
         false,
         win::kErrorAccessDenied,
         0,
         0,
         0,
         false,
         {kNoManagerRights},
         0},
        {"no rights to the database",
         false,
         false,
         0,
         win::kErrorAccessDenied,
         0,
         0,
         false,
         {"You do not have rights to the service database"},
         0},
        {"an invalid name",
         false,
         false,
         0,
         win::kErrorInvalidName,
         0,
         0,
         false,
         {"The specified service name is invalid."},
         0},
        // A creation that fails is tried once: the action ends instead of going round.
        {"creation fails",
         false,
         false,
         0,
         0,
         win::kErrorAccessDenied,
         0,
         false,
         {kCreating, "Unknown error while creating Service.", "Done\n"},
         1},
        {"no system directory",
         false,
         false,
         0,
         0,
         0,
         0,
         true,
         {kCreating,
          "Failed to get System Directory. Is System Directory Path > 261 Characters?\nPlease "
          "manually copy driver to your system32/driver directory.",
          "Done\n"},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh fake for each case keeps services, injected errors and messages from carrying
        // over; after the fake is built, the installer is registered again.
        FakePlatform local;
        platform::Services().installer = &installer;
        local.files.files[kConfigPath] = kHelvacConfig;
        local.files.systemDirectoryFails = c.noSystemDirectory;
        auto& scm = local.serviceControl;
        // Only the installed cases get a service, stopped or running according to the case.
        if (c.installed) {
            scm.Install("HELVAC");
            scm.services["HELVAC"].running = c.running;
        }
        scm.openManagerError = c.openManagerError;
        scm.openError = c.openError;
        scm.createError = c.createError;
        // The lambda captures the case by reference, so every start of any service returns this
        // case's failure code.
        scm.onStart = [&](const std::string&) { return c.startFailure; };
        // Every outcome, including refusals and failures, still ends the action with kDrubekDone.
        EXPECT_EQ(InstallDriver(kInstall), kDrubekDone);
        EXPECT_EQ(local.ui.debug, c.messages);
        // Only the "creation fails" case may create once; when the system directory cannot be
        // read, creation is not attempted at all.
        EXPECT_EQ(scm.Count("Create HELVAC"), c.creates);
        EXPECT_EQ(scm.OpenHandles(), 0);
    }
}

// Uninstall runs three times against the same fake: a running service, a stopped one, and none.
TEST_F(DrubekAction, UninstallStopsAndDeletesOnlyARunningService) {
    auto& scm = fake.serviceControl;
    scm.Install("HELVAC");
    scm.services["HELVAC"].running = true;
    EXPECT_EQ(UnInstallDriver(kInstall), kDrubekDone);
    // The exact call sequence shows that the service is stopped before it is deleted and that
    // nothing else is called.
    EXPECT_EQ(scm.calls, (std::vector<std::string>{"OpenManager", "Open HELVAC", "Stop HELVAC",
                                                   "Delete HELVAC"}));
    EXPECT_EQ(scm.services.count("HELVAC"), 0u);
    EXPECT_TRUE(fake.ui.debug.empty());

    // Installed but stopped: the stop control fails and the service stays, silently.
    scm.Install("HELVAC");
    // Clearing the log means the Delete count below covers only the second run.
    scm.calls.clear();
    EXPECT_EQ(UnInstallDriver(kInstall), kDrubekDone);
    EXPECT_EQ(scm.Count("Delete HELVAC"), 0);
    EXPECT_EQ(scm.services.count("HELVAC"), 1u);
    EXPECT_TRUE(fake.ui.debug.empty());

    // With no service installed, the action ends with the single "does not exist" message.
    scm.services.clear();
    EXPECT_EQ(UnInstallDriver(kInstall), kDrubekDone);
    EXPECT_EQ(fake.ui.debug, (std::vector<std::string>{"The driver does not exist..."}));
    // After all three runs, no handle may be left open.
    EXPECT_EQ(scm.OpenHandles(), 0);
}

}  // namespace

// Files, folders, the system root's layout and the terminal user interface of the Linux
// backend.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/linux/backends.h"
#include "tests/support/test_system.h"

namespace {

namespace fs = std::filesystem;
using platform::linux_backend::SystemPaths;
using testing_support::TestSystem;

// Each test gets a fresh TestSystem; the backend's Files works under its Root(), as the expected
// paths below show.
class FilesTest : public ::testing::Test {
  protected:
    platform::Files& Files() { return system.Backend().files; }
    TestSystem system;
};

// SystemDirectory returns the path's length without the zero when it fits, and creates
// Windows/System32/Drivers and state under the root on the way. For a root "/tmp/x" the path has
// 23 characters, so the first call returns 23.
TEST_F(FilesTest, SystemDirectoryIsMadeAndReported) {
    const std::string expected = system.Root() + "/Windows/System32";
    char buffer[win::kMaxPath];
    EXPECT_EQ(Files().SystemDirectory(buffer, sizeof buffer), expected.size());
    EXPECT_EQ(buffer, expected);
    EXPECT_TRUE(fs::is_directory(expected + "/Drivers"));
    EXPECT_TRUE(fs::is_directory(system.Root() + "/state"));
    // Too small a buffer: the size needed, with the terminating zero.
    char small[4];
    // For that 23-character path, a 4-byte buffer gets the answer 24.
    EXPECT_EQ(Files().SystemDirectory(small, sizeof small), expected.size() + 1);
    // A buffer exactly as long as the path leaves no room for the zero, so it counts as too small
    // too.
    EXPECT_EQ(Files().SystemDirectory(buffer, static_cast<uint32_t>(expected.size())),
              expected.size() + 1);
}

// The library copies "<module dir>\helvac.sys" to "<system dir>\Drivers\helvac.sys".
TEST_F(FilesTest, CopyTakesWindowsPaths) {
    const std::string source = system.WriteFile("lib/helvac.sys", "module v1");
    char folder[win::kMaxPath];
    Files().SystemDirectory(folder, sizeof folder);
    const std::string target = std::string(folder) + "\\Drivers\\helvac.sys";
    const std::string windowsSource = system.Root() + "\\lib\\helvac.sys";

    // The source here is written with backslashes under the root, and it still finds the file that
    // WriteFile made with forward slashes.
    EXPECT_TRUE(Files().Copy(windowsSource.c_str(), target.c_str(), false));
    EXPECT_EQ(system.ReadFile("Windows/System32/Drivers/helvac.sys"), "module v1");

    system.WriteFile("lib/helvac.sys", "module v2");
    // With the third argument true, an existing target is an error and its contents stay "module
    // v1".
    EXPECT_FALSE(Files().Copy(source.c_str(), target.c_str(), true));
    EXPECT_EQ(platform::GetLastError(), 80u);  // ERROR_FILE_EXISTS
    EXPECT_EQ(system.ReadFile("Windows/System32/Drivers/helvac.sys"), "module v1");
    EXPECT_TRUE(Files().Copy(source.c_str(), target.c_str(), false));
    EXPECT_EQ(system.ReadFile("Windows/System32/Drivers/helvac.sys"), "module v2");

    const std::string missing = system.Root() + "\\lib\\none.sys";
    // A missing source fails before the target is touched, so the copy made earlier stays in
    // place.
    EXPECT_FALSE(Files().Copy(missing.c_str(), target.c_str(), false));
    EXPECT_EQ(platform::GetLastError(), win::kErrorFileNotFound);
    // Nothing is left behind in the folder but the copy.
    std::vector<std::string> names;
    ASSERT_TRUE(Files().ListDirectory((std::string(folder) + "\\Drivers").c_str(), &names));
    // The expected list is in name order and includes the two dot entries.
    EXPECT_EQ(names, (std::vector<std::string>{".", "..", "helvac.sys"}));
}

TEST_F(FilesTest, ReadCreateListRemove) {
    const std::string folder = system.Root() + "\\profiles";
    const std::string file = folder + "\\EAPI_AB12.pro";
    std::string contents;
    // The profiles folder does not exist yet, so the read reports file not found.
    EXPECT_FALSE(Files().ReadWhole(file.c_str(), &contents));
    EXPECT_EQ(platform::GetLastError(), win::kErrorFileNotFound);

    fs::create_directory(system.Root() + "/profiles");
    EXPECT_TRUE(Files().WriteNew(file.c_str(), "[HKEY_LOCAL_MACHINE\\X]\n"));
    // WriteNew fails with the same code that Copy gives for an existing target.
    EXPECT_FALSE(Files().WriteNew(file.c_str(), "other"));  // creates, never replaces
    EXPECT_EQ(platform::GetLastError(), 80u);
    ASSERT_TRUE(Files().ReadWhole(file.c_str(), &contents));
    EXPECT_EQ(contents, "[HKEY_LOCAL_MACHINE\\X]\n");

    system.WriteFile("profiles/AB12.pro", "");
    fs::create_directory(system.Root() + "/profiles/sub");
    std::vector<std::string> names;
    // "*.*" matches every entry, including the dot entries and the folder "sub".
    ASSERT_TRUE(Files().ListDirectory((folder + "\\*.*").c_str(), &names));
    EXPECT_EQ(names, (std::vector<std::string>{".", "..", "AB12.pro", "EAPI_AB12.pro", "sub"}));
    // A narrower pattern drops the dot entries and any name that does not match, such as
    // "AB12.pro".
    ASSERT_TRUE(Files().ListDirectory((folder + "\\EAPI_*.pro").c_str(), &names));
    EXPECT_EQ(names, (std::vector<std::string>{"EAPI_AB12.pro"}));

    EXPECT_FALSE(Files().RemoveFolder(folder.c_str()));  // not empty
    // A file removal never takes a folder, even an empty one.
    EXPECT_FALSE(Files().Remove((folder + "\\sub").c_str()));
    EXPECT_EQ(platform::GetLastError(), win::kErrorAccessDenied);
    EXPECT_TRUE(fs::is_directory(system.Root() + "/profiles/sub"));
    EXPECT_FALSE(Files().RemoveFolder(file.c_str()));  // a file is no folder
    // The files and "sub" go first, because RemoveFolder refuses a folder that still has entries.
    EXPECT_TRUE(Files().Remove(file.c_str()));
    EXPECT_TRUE(Files().Remove((folder + "\\AB12.pro").c_str()));
    EXPECT_TRUE(Files().RemoveFolder((folder + "\\sub").c_str()));
    EXPECT_TRUE(Files().RemoveFolder(folder.c_str()));
    // A folder that is already gone reports file not found, and Remove on it reports the same.
    EXPECT_FALSE(Files().RemoveFolder(folder.c_str()));
    EXPECT_EQ(platform::GetLastError(), win::kErrorFileNotFound);
    EXPECT_FALSE(Files().Remove(folder.c_str()));
    EXPECT_EQ(platform::GetLastError(), win::kErrorFileNotFound);
    EXPECT_FALSE(Files().ListDirectory(folder.c_str(), &names));
}

// The backend is linked into this program, so its module is the program.
TEST_F(FilesTest, ModuleDirectoryIsTheCallersFolder) {
    char exe[4096];
    // readlink does not end its result with a zero, so the string is built from the n bytes it
    // returned.
    const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
    ASSERT_GT(n, 0);
    EXPECT_EQ(Files().ModuleDirectory(), fs::path(std::string(exe, n)).parent_path().string());
}

TEST(SystemPathsTest, RootAndImagePaths) {
    // The old EAPI_ROOT is saved and put back, so later tests in the process see the environment
    // as before.
    const char* old = std::getenv("EAPI_ROOT");
    const std::string saved = old != nullptr ? old : "";
    ::setenv("EAPI_ROOT", "/tmp/some/root/", 1);
    // A trailing slash on the variable is dropped from the root.
    EXPECT_EQ(SystemPaths::Default().root, "/tmp/some/root");
    ::unsetenv("EAPI_ROOT");
    EXPECT_EQ(SystemPaths::Default().root, "/var/lib/eapi");
    if (old != nullptr) {
        ::setenv("EAPI_ROOT", saved.c_str(), 1);
    }

    const SystemPaths paths("/r");
    EXPECT_EQ(paths.StorePath(), "/r/registry.reg");
    // Only the board file's stem is kept, and it is placed under the root's state folder; the
    // board's own folder does not matter.
    EXPECT_EQ(paths.BoardStatePath("/x/boards/default.json"), "/r/state/default.state");
    // A relative board path is taken from the root, with its backslashes turned into slashes; an
    // absolute one is kept as it is.
    EXPECT_EQ(paths.ResolveBoardPath("boards\\b.json"), "/r/boards/b.json");
    EXPECT_EQ(paths.ResolveBoardPath("/abs/b.json"), "/abs/b.json");
    struct Case {
        const char* image;
        const char* file;
    };
    const Case cases[] = {
        {"System32\\Drivers\\helvac.sys", "/r/Windows/System32/Drivers/helvac.sys"},
        {"\\SystemRoot\\System32\\Drivers\\x.sys", "/r/Windows/System32/Drivers/x.sys"},
        {"%SystemRoot%\\System32\\x.sys", "/r/Windows/System32/x.sys"},
        {"/r/Windows/System32\\Drivers\\sarnok.sys", "/r/Windows/System32/Drivers/sarnok.sys"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(paths.ResolveImagePath(c.image), c.file) << c.image;
    }
}

TEST(LinuxUiTest, NoticeGoesToTheTerminalAndDebugOnRequest) {
    platform::linux_backend::LinuxUi ui;
    testing::internal::CaptureStderr();
    // The box is written to stderr as "[caption] text" and answers OK; this text already ends in a
    // newline, and none is added after it.
    EXPECT_EQ(ui.ShowMessage("Driver successfully installed.\n", "PRESKA",
                             win::kMbOk | win::kMbIconInformation),
              win::kIdOk);
    ::unsetenv("EAPI_DEBUG");
    // DebugOutput checks EAPI_DEBUG at each call, so this line is not printed while the variable
    // is unset; the printed one gets a newline added.
    ui.DebugOutput("hidden");
    ::setenv("EAPI_DEBUG", "1", 1);
    ui.DebugOutput(" Open key fail error code = 2");
    ::unsetenv("EAPI_DEBUG");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "[PRESKA] Driver successfully installed.\n Open key fail error code = 2\n");
}

}  // namespace

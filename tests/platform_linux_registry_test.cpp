// The registry store of the Linux backend: the file format, Win32 answers, atomic replacement
// and what a malformed or unwritable store does.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/file_io.h"
#include "platform/linux/backends.h"
#include "platform/linux/registry_store.h"
#include "tests/support/test_system.h"

namespace {

using platform::RegKey;
using platform::linux_backend::kErrorBadDb;
using testing_support::TestSystem;

// The store file's name relative to the test root; ReadFile and WriteFile take it as it is.
constexpr const char* kStore = "registry.reg";

// Raw bytes with no terminating zero, for data that must not look like a finished string.
std::vector<uint8_t> Bytes(const std::string& s) {
    return {s.begin(), s.end()};
}
// String data as the registry stores it, with its terminating zero; Sz("") is one zero byte.
std::vector<uint8_t> Sz(const std::string& s) {
    std::vector<uint8_t> data(s.begin(), s.end());
    data.push_back(0);
    return data;
}
// Little-endian, low byte first: Dword(10) is 0A 00 00 00.
std::vector<uint8_t> Dword(uint32_t v) {
    return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
            static_cast<uint8_t>(v >> 24)};
}

class RegistryStoreTest : public ::testing::Test {
  protected:
    platform::Registry& Reg() { return system.Backend().registry; }

    // Creates the key (and, as the file shows, its parents) with CreateKey, writes one value and
    // closes the key again, so every call leaves no handle open; the first failing code is
    // returned.
    uint32_t Set(const char* keyPath, const char* name, uint32_t type,
                 const std::vector<uint8_t>& data) {
        RegKey key = 0;
        uint32_t result = Reg().CreateKey(keyPath, &key);
        if (result != win::kErrorSuccess) {
            return result;
        }
        result = Reg().SetValue(key, name, type, data.data(), static_cast<uint32_t>(data.size()));
        Reg().CloseKey(key);
        return result;
    }

    // Reads a value through a freshly opened key; the error code, type and data.
    struct Read {
        uint32_t result = 0;
        uint32_t type = 0;
        std::vector<uint8_t> data;
    };
    // Each read opens its own key with read access, so it sees the store as it is at that moment
    // and not through a handle kept from before.
    Read Get(const char* keyPath, const char* name) {
        Read r;
        RegKey key = 0;
        r.result = Reg().OpenKey(keyPath, win::kKeyRead, &key);
        if (r.result != win::kErrorSuccess) {
            return r;
        }
        // Values longer than 256 bytes make QueryValue fail, and then data stays empty; every
        // value read here is shorter.
        uint8_t buffer[256];
        uint32_t size = sizeof buffer;
        r.result = Reg().QueryValue(key, name, &r.type, buffer, &size);
        if (r.result == win::kErrorSuccess) {
            r.data.assign(buffer, buffer + size);
        }
        Reg().CloseKey(key);
        return r;
    }

    TestSystem system;
};

TEST_F(RegistryStoreTest, ValuesAreWrittenInTheExportFormat) {
    ASSERT_EQ(Set("SOFTWARE\\ZEP\\EAPI_PROFILE", "WDT", win::kRegDword, Dword(10)), 0u);
    ASSERT_EQ(Set("SOFTWARE\\ZEP\\EAPI_PROFILE", "NAME", win::kRegSz, Sz("a \"b\" C:\\x")), 0u);
    // An empty name is the key's default value and is written as @.
    ASSERT_EQ(Set("SOFTWARE\\ZEP\\EAPI_PROFILE", "", win::kRegSz, Sz("default")), 0u);
    ASSERT_EQ(Set("SOFTWARE\\ZEP\\TOLMAR\\DIO", "Raw", win::kRegBinary, {0x01, 0x02, 0xFE}), 0u);
    ASSERT_EQ(Set("SOFTWARE\\ZEP\\TOLMAR\\DIO", "Multi", win::kRegMultiSz, Bytes({'a', 0, 0})), 0u);
    // A null name also means the default value; this key sorts before ZEP in the file, though it
    // was written last.
    ASSERT_EQ(Set("SOFTWARE\\Empty", nullptr, win::kRegDword, Dword(0xDEADBEEF)), 0u);

    // Sections come out in key order, not in the order they were written, while values keep their
    // order inside a key; keys that exist only as parents, such as SOFTWARE\ZEP, get no section.
    // Text escapes quotes and backslashes, a dword has eight lower-case hex digits, and other
    // types are hex lists, with hex(7) for the multi-string.
    EXPECT_EQ(system.ReadFile(kStore),
              "Windows Registry Editor Version 5.00\n"
              "\n"
              "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Empty]\n"
              "@=dword:deadbeef\n"
              "\n"
              "[HKEY_LOCAL_MACHINE\\SOFTWARE\\ZEP\\EAPI_PROFILE]\n"
              "\"WDT\"=dword:0000000a\n"
              "\"NAME\"=\"a \\\"b\\\" C:\\\\x\"\n"
              "@=\"default\"\n"
              "\n"
              "[HKEY_LOCAL_MACHINE\\SOFTWARE\\ZEP\\TOLMAR\\DIO]\n"
              "\"Raw\"=hex:01,02,fe\n"
              "\"Multi\"=hex(7):61,00,00\n");
}

// Whatever the logic stores comes back byte for byte from the file, in another backend set
// (another process), whatever the type and however odd the data.
TEST_F(RegistryStoreTest, EveryValueSurvivesTheFile) {
    struct Case {
        const char* name;
        uint32_t type;
        std::vector<uint8_t> data;
    };
    // Several of these cannot be spelt as quoted text or dword: without change (text with no zero,
    // an inner zero or a line feed, a two-byte dword, type 0x0B); each must still come back
    // exactly as written.
    const std::vector<Case> cases = {
        {"dword", win::kRegDword, Dword(0x01020304)},
        {"text", win::kRegSz, Sz("quote \" backslash \\ colon : end")},
        {"empty text", win::kRegSz, Sz("")},
        {"text without zero", win::kRegSz, Bytes("abc")},
        {"text with line feed", win::kRegSz, Sz("two\nlines")},
        {"text with inner zero", win::kRegSz, Bytes({'a', 0, 'b', 0})},
        {"eight-bit text", win::kRegSz, Sz("\xE4\xF6\xFC")},
        {"short dword", win::kRegDword, {0x05, 0x00}},
        {"binary", win::kRegBinary, {0x00, 0xFF, 0x10}},
        {"empty binary", win::kRegBinary, {}},
        {"expand string", win::kRegExpandSz, Sz("%SystemRoot%\\x")},
        {"none", win::kRegNone, {0x42}},
        {"odd type", 0x0B, {1, 2, 3, 4, 5, 6, 7, 8}},
    };
    // All values go to one key, so they share one section of the file.
    for (const Case& c : cases) {
        ASSERT_EQ(Set("SOFTWARE\\Types", c.name, c.type, c.data), 0u) << c.name;
    }
    testing_support::RecordingUi debug;
    // A second backend set over the same paths and clock stands for another process that starts
    // from the file alone.
    platform::linux_backend::LinuxBackend other(system.Paths(), system.clock, debug);
    platform::Services().registry = &other.registry;
    for (const Case& c : cases) {
        const Read r = Get("SOFTWARE\\Types", c.name);
        EXPECT_EQ(r.result, 0u) << c.name;
        EXPECT_EQ(r.type, c.type) << c.name;
        EXPECT_EQ(r.data, c.data) << c.name;
    }
}

TEST_F(RegistryStoreTest, HandWrittenFilesAreRead) {
    // Covers what a hand edit brings: a byte-order mark, CRLF line ends, a comment, a dword with
    // fewer than eight digits, blanks around = with DWORD in capitals, a hex list continued with a
    // backslash, and hex(2).
    system.WriteFile(kStore,
                     "\xEF\xBB\xBFWindows Registry Editor Version 5.00\r\n"
                     "\r\n"
                     "; a comment\r\n"
                     "[HKEY_LOCAL_MACHINE\\SOFTWARE\\ZEP\\EAPI_PROFILE]\r\n"
                     "\"WDT\"=dword:3\r\n"
                     "\"GPIO\" = DWORD:00000002\r\n"
                     "\"Long\"=hex:01,02,\\\r\n"
                     "  03,04\r\n"
                     "\"Path\"=hex(2):25,00\r\n");
    // dword:3 reads as the full four bytes 03 00 00 00.
    EXPECT_EQ(Get("SOFTWARE\\ZEP\\EAPI_PROFILE", "WDT").data, Dword(3));
    EXPECT_EQ(Get("SOFTWARE\\ZEP\\EAPI_PROFILE", "GPIO").data, Dword(2));
    // The backslash joins the two lines into one list of four bytes; the leading blanks of the
    // second line are ignored.
    EXPECT_EQ(Get("SOFTWARE\\ZEP\\EAPI_PROFILE", "Long").data, Bytes({1, 2, 3, 4}));
    const Read path = Get("SOFTWARE\\ZEP\\EAPI_PROFILE", "Path");
    // hex(2) gives the expand-string type, with the bytes kept as written.
    EXPECT_EQ(path.type, win::kRegExpandSz);
    EXPECT_EQ(path.data, Bytes({0x25, 0x00}));
    // Parents of a listed key exist.
    RegKey key = 0;
    // Only SOFTWARE\ZEP\EAPI_PROFILE is listed, yet its parent opens.
    EXPECT_EQ(Reg().OpenKey("SOFTWARE\\ZEP", win::kKeyRead, &key), 0u);
}

TEST_F(RegistryStoreTest, NamesCompareWithoutCase) {
    ASSERT_EQ(Set("SOFTWARE\\ZEP\\EAPI_PROFILE", "WDT", win::kRegDword, Dword(3)), 0u);
    // Same key and value in other spelling: this overwrites the 3 instead of adding a second key.
    ASSERT_EQ(Set("software\\zep\\eapi_profile", "wdt", win::kRegDword, Dword(5)), 0u);
    EXPECT_EQ(Get("Software\\Zep\\Eapi_Profile", "Wdt").data, Dword(5));
    // One key, one value, spelt as first written.
    EXPECT_NE(system.ReadFile(kStore).find("[HKEY_LOCAL_MACHINE\\SOFTWARE\\ZEP\\EAPI_PROFILE]\n"
                                           "\"WDT\"=dword:00000005\n"),
              std::string::npos);
}

TEST_F(RegistryStoreTest, QueryAnswersAsWindowsDoes) {
    ASSERT_EQ(Set("SOFTWARE\\ZEP", "Name", win::kRegSz, Sz("COMExpress")), 0u);
    RegKey key = 0;
    ASSERT_EQ(Reg().OpenKey("SOFTWARE\\ZEP", win::kKeyRead, &key), 0u);

    // Too small: nothing copied, the size needed reported.
    uint8_t small[4] = {0xAA, 0xAA, 0xAA, 0xAA};
    uint32_t size = sizeof small;
    uint32_t type = 0;
    // A 4-byte buffer for "COMExpress" plus its zero, 11 bytes: the call fails with more data and
    // still reports the type.
    EXPECT_EQ(Reg().QueryValue(key, "Name", &type, small, &size), win::kErrorMoreData);
    EXPECT_EQ(size, 11u);
    EXPECT_EQ(type, win::kRegSz);
    // The buffer keeps its 0xAA fill, so nothing was copied, not even a part.
    EXPECT_EQ(small[0], 0xAA);

    // No buffer: the size only.
    size = 0;
    // With no data buffer and size 0 the call succeeds and only reports the size.
    EXPECT_EQ(Reg().QueryValue(key, "Name", nullptr, nullptr, &size), 0u);
    EXPECT_EQ(size, 11u);

    size = 16;
    uint8_t buffer[16];
    EXPECT_EQ(Reg().QueryValue(key, "Missing", nullptr, buffer, &size), win::kErrorFileNotFound);

    // A read-only key refuses writes; a closed one is gone.
    const uint8_t one = 1;
    // The key was opened with read access only, so a write is refused before anything changes.
    EXPECT_EQ(Reg().SetValue(key, "X", win::kRegBinary, &one, 1), win::kErrorAccessDenied);
    EXPECT_EQ(Reg().CloseKey(key), 0u);
    // Closing twice gives invalid handle, and a closed handle can no longer be used for queries.
    EXPECT_EQ(Reg().CloseKey(key), win::kErrorInvalidHandle);
    EXPECT_EQ(Reg().QueryValue(key, "Name", nullptr, buffer, &size), win::kErrorInvalidHandle);

    // A missing key gives file-not-found, not an empty key.
    EXPECT_EQ(Reg().OpenKey("SOFTWARE\\Nothing", win::kKeyRead, &key), win::kErrorFileNotFound);
}

TEST_F(RegistryStoreTest, KeysAndValuesAreDeleted) {
    ASSERT_EQ(Set("SOFTWARE\\ZEP\\TOLMAR\\WDT", "Type", win::kRegDword, Dword(1)), 0u);
    ASSERT_EQ(Set("SOFTWARE\\ZEP\\TOLMAR", "Keep", win::kRegDword, Dword(2)), 0u);

    // A key that still has subkeys is not deleted, with access denied as the answer.
    EXPECT_EQ(Reg().DeleteKey("SOFTWARE\\ZEP\\TOLMAR"), win::kErrorAccessDenied);  // subkeys
    EXPECT_EQ(Reg().DeleteKey("SOFTWARE\\ZEP\\TOLMAR\\WDT"), 0u);
    // A second delete of the same key finds nothing.
    EXPECT_EQ(Reg().DeleteKey("SOFTWARE\\ZEP\\TOLMAR\\WDT"), win::kErrorFileNotFound);
    // Deleting the subkey leaves the parent's own values in place.
    EXPECT_EQ(Get("SOFTWARE\\ZEP\\TOLMAR", "Keep").data, Dword(2));

    RegKey key = 0;
    ASSERT_EQ(Reg().OpenKey("SOFTWARE\\ZEP\\TOLMAR", win::kKeyAllAccess, &key), 0u);
    EXPECT_EQ(Reg().DeleteValue(key, "Keep"), 0u);
    // A value already deleted gives file-not-found.
    EXPECT_EQ(Reg().DeleteValue(key, "Keep"), win::kErrorFileNotFound);
    Reg().CloseKey(key);
    // The emptied key stays, as a key of its own.
    EXPECT_EQ(Reg().OpenKey("SOFTWARE\\ZEP\\TOLMAR", win::kKeyRead, &key), 0u);
}

// A key opened before another process rewrote the store answers from the new store.
TEST_F(RegistryStoreTest, OtherProcessesWritesAreSeen) {
    ASSERT_EQ(Set("SOFTWARE\\ZEP", "V", win::kRegDword, Dword(1)), 0u);
    RegKey key = 0;
    ASSERT_EQ(Reg().OpenKey("SOFTWARE\\ZEP", win::kKeyRead, &key), 0u);
    // Written directly to the file, as another process would, while the key opened above is still
    // held.
    system.WriteFile(kStore,
                     "Windows Registry Editor Version 5.00\n\n"
                     "[HKEY_LOCAL_MACHINE\\SOFTWARE\\ZEP]\n\"V\"=dword:00000002\n");
    uint8_t data[4];
    uint32_t size = sizeof data;
    // The handle opened before the rewrite answers with the new 2, so it must not keep a copy of
    // the store taken at OpenKey.
    ASSERT_EQ(Reg().QueryValue(key, "V", nullptr, data, &size), 0u);
    EXPECT_EQ(std::vector<uint8_t>(data, data + 4), Dword(2));
}

// A damaged store is reported once, reads as unusable and is never written over.
TEST_F(RegistryStoreTest, MalformedStoreIsLeftAlone) {
    // Each case breaks one rule of the format: header, hive, a closed section, values only inside
    // a key, at most eight dword digits, valid hex, closed quotes, known escapes, no deletions and
    // no lines of unknown form.
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"no header", "[HKEY_LOCAL_MACHINE\\SOFTWARE]\n\"A\"=dword:1\n"},
        {"other hive",
         "Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\SOFTWARE]\n\"A\"=dword:1\n"},
        {"open section", "Windows Registry Editor Version 5.00\n[HKEY_LOCAL_MACHINE\\SOFTWARE\n"},
        {"value outside a key", "Windows Registry Editor Version 5.00\n\"A\"=dword:1\n"},
        {"long dword",
         "Windows Registry Editor Version 5.00\n[HKEY_LOCAL_MACHINE\\S]\n\"A\"=dword:123456789\n"},
        {"bad hex",
         "Windows Registry Editor Version 5.00\n[HKEY_LOCAL_MACHINE\\S]\n\"A\"=hex:1,xy\n"},
        {"unterminated text",
         "Windows Registry Editor Version 5.00\n[HKEY_LOCAL_MACHINE\\S]\n\"A\"=\"abc\n"},
        {"unknown escape",
         "Windows Registry Editor Version 5.00\n[HKEY_LOCAL_MACHINE\\S]\n\"A\"=\"a\\tb\"\n"},
        {"deletion", "Windows Registry Editor Version 5.00\n[-HKEY_LOCAL_MACHINE\\S]\n"},
        {"stray line", "Windows Registry Editor Version 5.00\n[HKEY_LOCAL_MACHINE\\S]\ngarbage\n"},
    };
    for (const auto& [what, text] : cases) {
        system.WriteFile(kStore, text);
        // A new backend for each case, so its once-only report is not already spent on an earlier
        // case.
        platform::linux_backend::LinuxBackend fresh(system.Paths(), system.clock,
                                                    system.driverDebug);
        // Standard error is captured around the three calls only, so the count below covers just
        // them.
        testing::internal::CaptureStderr();
        RegKey key = 0;
        // Reads, creations and deletions all give kErrorBadDb; the CreateKey would have written
        // the file had the store been taken as empty.
        EXPECT_EQ(fresh.registry.OpenKey("S", win::kKeyRead, &key), kErrorBadDb) << what;
        EXPECT_EQ(fresh.registry.CreateKey("SOFTWARE\\New", &key), kErrorBadDb) << what;
        EXPECT_EQ(fresh.registry.DeleteKey("S"), kErrorBadDb) << what;
        const std::string err = testing::internal::GetCapturedStderr();
        // The damaged file is still exactly as written, byte for byte.
        EXPECT_EQ(system.ReadFile(kStore), text) << what;
        // One message for all three calls, naming the file and the line.
        const size_t message = err.find("registry.reg is malformed (line ");
        EXPECT_NE(message, std::string::npos) << what;
        // Searching again from one past the first message finds no second one.
        EXPECT_EQ(err.find("registry.reg is malformed", message + 1), std::string::npos) << what;
    }
}

// The store is replaced only by a complete new file: a write that fails half-way (the disk
// fills up) leaves the old store whole.
TEST_F(RegistryStoreTest, FailedWriteKeepsTheOldStore) {
    ASSERT_EQ(Set("SOFTWARE\\ZEP", "Keep", win::kRegDword, Dword(7)), 0u);
    const std::string before = system.ReadFile(kStore);

    // The file-size limit is set in a child process, so the rest of the test and the parent keep
    // their normal limits.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Room for a little more than the old store only.
        ::signal(SIGXFSZ, SIG_IGN);
        // The old store plus 16 bytes; 4096 bytes written as a hex list need about three
        // characters each, far more than that room.
        const rlimit limit{before.size() + 16, before.size() + 16};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        // The child's exit code reports the result: 0 if the write succeeded, 1 if it failed.
        // _exit skips the child's destructors and exit handlers, so the copy of the fixture does
        // not tear down what the parent still uses.
        const uint32_t result =
            Set("SOFTWARE\\ZEP", "Big", win::kRegBinary, std::vector<uint8_t>(4096, 0x55));
        ::_exit(result == win::kErrorSuccess ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    // Only an ordinary exit with code 1 shows that the write failed instead of the child crashing.
    EXPECT_EQ(WEXITSTATUS(status), 1) << "the write should have failed";

    // The store still holds exactly the old text, and the old value still reads from it.
    EXPECT_EQ(system.ReadFile(kStore), before);
    EXPECT_EQ(Get("SOFTWARE\\ZEP", "Keep").data, Dword(7));
    // Temporary files of the store start with this prefix; rfind(prefix, 0) == 0 means a name
    // begins with it, which no entry left in the root may do.
    const std::string prefix = fileio::TemporaryPrefix(kStore);
    for (const auto& entry : std::filesystem::directory_iterator(system.Root())) {
        EXPECT_NE(entry.path().filename().string().rfind(prefix, 0), 0u)
            << "left behind: " << entry.path();
    }

    // A store that cannot be written at all (a planted link) answers with the error and
    // stays as it was; what the link points at too.
    const std::string store = system.Root() + "/" + kStore;
    const std::string aside = system.Root() + "/aside.reg";
    std::filesystem::rename(store, aside);
    // The store's path is now a symlink to the moved file.
    std::filesystem::create_symlink(aside, store);
    // Any non-zero code counts; the file behind the link must keep the old text.
    EXPECT_NE(Set("SOFTWARE\\ZEP", "Other", win::kRegDword, Dword(1)), 0u);
    EXPECT_EQ(system.ReadFile("aside.reg"), before);
}

}  // namespace

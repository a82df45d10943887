// The profile import action: the marker search and its limits, the board-id cache, the file
// names, the profile grammar (its corner cases and malformed files, which write nothing),
// the keys each import replaces, the folder path limits, and the folder's removal.
#include "setup/quendal/quendal.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/linux/backends.h"
#include "tests/support/fake_firmware.h"
#include "tests/support/fake_platform.h"
#include "tests/support/test_system.h"

namespace {

using testing_support::FakeFirmware;
using testing_support::FakePlatform;

// Passed unchanged to every entry point and to ImportProfile and RemoveProfileFolder; no test here
// reads it back.
constexpr platform::InstallHandle kInstall = 3;
// The fixture sets this as CustomActionData. EapiFile and TolmarFile join it to the file names
// with a backslash, and that is the path the expected debug lines quote.
constexpr const char* kFolder = "C:\\Setup\\Profiles";
// Written without the HKEY_LOCAL_MACHINE root that the profile texts carry in their section
// headers, which is the form in which ParseProfile reports keys.
const std::string kEapiKey = "SOFTWARE\\ZEP\\EAPI_PROFILE";

// Filled with 0xFF so that no marker and no zero byte appear anywhere a test did not put one; the
// default size 0x10000 is 65536 bytes.
std::vector<uint8_t> Window(size_t size = 0x10000) {
    return std::vector<uint8_t>(size, 0xFF);
}

// Copies every byte of text, an embedded zero included, but adds no terminator and checks no
// bounds. Position plus text.size() must stay within the window: "$$ZEP-W123", 10 bytes at 65519,
// ends before 65529.
void Put(std::vector<uint8_t>* window, size_t position, const std::string& text) {
    std::copy(text.begin(), text.end(), window->begin() + static_cast<std::ptrdiff_t>(position));
}

// The text as regedit's default export writes it: UTF-16, low byte first.
std::string Utf16(const std::string& text, bool byteOrderMark) {
    // With byteOrderMark the bytes FF FE come first. Each character is then followed by a zero
    // byte, so "WDT" becomes W 0 D 0 T 0; this holds only for 7-bit text like the profiles used
    // here.
    std::string wide = byteOrderMark ? "\xFF\xFE" : "";
    for (const char c : text) {
        wide += c;
        wide += '\0';
    }
    return wide;
}

TEST(QuendalMarker, FindsTheFirstMarkerWithinItsLimits) {
    struct Case {
        const char* what;
        // Pairs of window position and bytes, put in the listed order. "the earlier of two" lists
        // the later marker first, so the result follows position, not the order of writing.
        std::vector<std::pair<size_t, std::string>> contents;
        size_t windowSize;
        const char* id;  // null: not found
    };
    // The trailing $ of the QAL marker ends its id, as a zero byte or the window's end does. A
    // 65536-byte window accepts a marker starting at 65519 but not at 65520, though all 10 bytes
    // would still fit. In a 0x7FFE-byte window the 8 bytes "$$QAL-XY" at 0x7FF6 end exactly at its
    // end, leaving "XY". In a 0x7FFF window, "$$QAL" at 0x7FFA fills the last 5 bytes, so no dash
    // and no id follow.
    const Case cases[] = {
        {"QAL marker", {{0x1234, "$$QAL-AB12$"}}, 0x10000, "AB12"},
        {"ZEP marker at 0", {{0, "$$ZEP-SIM1"}}, 0x10000, "SIM1"},
        {"the earlier of two", {{0x5000, "$$ZEP-LATE"}, {0x4000, "$$QAL-ERLY"}}, 0x10000, "ERLY"},
        {"a zero ends the id", {{0x100, std::string("$$ZEP-AB\0CD", 11)}}, 0x10000, "AB"},
        {"case matters", {{0x100, "$$zep-AB12"}}, 0x10000, nullptr},
        {"last start 65519", {{65519, "$$ZEP-W123"}}, 0x10000, "W123"},
        {"start 65520 is past the search", {{65520, "$$ZEP-W123"}}, 0x10000, nullptr},
        {"a short window ends the id", {{0x7FF6, "$$QAL-XY"}}, 0x7FFE, "XY"},
        {"a short window ends the search", {{0x7FFA, "$$QAL"}}, 0x7FFF, nullptr},
        {"nothing", {}, 0x10000, nullptr},
        {"an empty window", {}, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> window = Window(c.windowSize);
        for (const auto& [position, text] : c.contents) {
            Put(&window, position, text);
        }
        std::string id;
        // The return value alone separates found from not found. id is compared only on success,
        // since its content after a failed search is not checked.
        EXPECT_EQ(FindBoardMarker(window, &id), c.id != nullptr);
        if (c.id != nullptr) {
            EXPECT_EQ(id, c.id);
        }
    }
    // Each id names two board files: the EAPI profile adds an EAPI_ prefix, the TOLMAR profile
    // uses the bare id, and both end in .pro.
    EXPECT_EQ(EapiProfileFileName("AB12"), "EAPI_AB12.pro");
    EXPECT_EQ(TolmarProfileFileName("AB12"), "AB12.pro");
}

class QuendalTest : public ::testing::Test {
  protected:
    // Each test starts with an empty board-id cache, the Linux installer and the fake firmware as
    // the services Quendal uses, kFolder as CustomActionData, and a QAL marker at 0x2000 naming
    // AB12.
    QuendalTest() {
        Quendal() = {};
        platform::Services().installer = &installer;
        platform::Services().firmware = &firmware;
        installer.properties["CustomActionData"] = kFolder;
        firmware.Put(0x2000, "$$QAL-AB12$");
    }
    // Clears the cache again so that an id found here does not reach the next test, fixture or
    // not.
    ~QuendalTest() override { Quendal() = {}; }

    std::string EapiFile() const { return std::string(kFolder) + "\\EAPI_AB12.pro"; }
    std::string TolmarFile() const { return std::string(kFolder) + "\\AB12.pro"; }
    // Reads a stored DWORD in host byte order. A missing value, another type or a size other than
    // 4 all give 0, so the tests compare it only against nonzero numbers.
    uint32_t Dword(const std::string& key, const std::string& name) {
        const auto* value = fake.registry.Find(key, name);
        uint32_t number = 0;
        if (value != nullptr && value->type == win::kRegDword && value->data.size() == 4) {
            std::memcpy(&number, value->data.data(), 4);
        }
        return number;
    }

    FakePlatform fake;
    platform::linux_backend::LinuxInstaller installer;
    FakeFirmware firmware;
};

TEST_F(QuendalTest, TheFirmwareIsSearchedOncePerLoadedLibrary) {
    std::string id;
    EXPECT_TRUE(IdentifyBoard(&id));
    EXPECT_TRUE(IdentifyBoard(&id));
    EXPECT_EQ(id, "AB12");
    // Two identifications take one firmware read: the first search's result is cached.
    EXPECT_EQ(firmware.reads, 1);

    // An unreadable window leaves the cache as it was; a search without a marker is kept.
    Quendal() = {};
    firmware.readable = false;
    EXPECT_FALSE(IdentifyBoard(&id));
    // A failed read does not count as a search, so the next call reads again.
    EXPECT_EQ(Quendal().boardId.state, BoardIdCache::State::kNotSearched);
    firmware.readable = true;
    firmware.window = Window();
    EXPECT_FALSE(IdentifyBoard(&id));
    EXPECT_FALSE(IdentifyBoard(&id));
    EXPECT_EQ(Quendal().boardId.state, BoardIdCache::State::kNotFound);
    // Three reads: the first search, the unreadable attempt, and one search whose kNotFound
    // answers both blank-window calls.
    EXPECT_EQ(firmware.reads, 3);

    // An id that would name another folder is no id.
    Quendal() = {};
    firmware.Put(0x10, "$$ZEP-..\\x");
    // The id would be ..\x, two dots and a backslash; IdentifyBoard refuses it although the marker
    // itself is found.
    EXPECT_FALSE(IdentifyBoard(&id));
}

TEST_F(QuendalTest, ImportTwiceSearchesTheFirmwareOnce) {
    fake.files.files[EapiFile()] =
        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\ZEP\\EAPI_PROFILE]\n\"WDT\"=dword:2\n";
    // The file needs only a section header and one value, and the single digit in dword:2 is read
    // as 2.
    EXPECT_EQ(ImportEAPIProfile(kInstall), 0u);
    EXPECT_EQ(ImportEAPIProfile(kInstall), 0u);
    // The second import takes AB12 from the cache.
    EXPECT_EQ(firmware.reads, 1);
    EXPECT_EQ(Dword(kEapiKey, "WDT"), 2u);
}

TEST(QuendalProfile, ParsesTheRegistryExportLayout) {
    // The title and blank lines are skipped. hex:1a comes out as the DWORD 26, like dword:0000001a
    // with lower-case digits. The comment line ends the first section, so IGNORED is never
    // returned. The CRLF endings of the second section are stripped.
    const std::string text =
        "Windows Registry Editor Version 5.00\n"
        "\n"
        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\ZEP\\EAPI_PROFILE]\n"
        "\"WDT\"=dword:00000003\n"
        "\"RESOURCE_BOARD_NAME_STR\"=\"COM: Express\"\n"
        "\"HEX\"=hex:1a\n"
        "\"LOWER\"=dword:0000001a\n"
        "; a comment ends the section\n"
        "\"IGNORED\"=dword:00000001\n"
        "\n"
        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\ZEP\\TOLMAR\\WDT]\r\n"
        "\"PATH\"=\"C:\\\\Drivers\\\\x\"\r\n"
        "\"CRLF\"=dword:00000010\r\n";
    std::vector<ProfileValue> values;
    std::string problem;
    // problem is printed only on failure, so a refused text shows the parser's reason.
    ASSERT_TRUE(ParseProfile(text, &values, &problem)) << problem;
    struct Expected {
        const char* key;
        const char* name;
        uint32_t type;
        const char* text;
        uint32_t number;
    };
    const Expected expected[] = {
        {"SOFTWARE\\ZEP\\EAPI_PROFILE", "WDT", win::kRegDword, "", 3},
        {"SOFTWARE\\ZEP\\EAPI_PROFILE", "RESOURCE_BOARD_NAME_STR", win::kRegSz, "COM: Express", 0},
        {"SOFTWARE\\ZEP\\EAPI_PROFILE", "HEX", win::kRegDword, "", 26},
        {"SOFTWARE\\ZEP\\EAPI_PROFILE", "LOWER", win::kRegDword, "", 26},
        {"SOFTWARE\\ZEP\\TOLMAR\\WDT", "PATH", win::kRegSz, "C:\\\\Drivers\\\\x", 0},
        {"SOFTWARE\\ZEP\\TOLMAR\\WDT", "CRLF", win::kRegDword, "", 16},
    };
    // Six values in the file's order, without IGNORED.
    ASSERT_EQ(values.size(), std::size(expected));
    for (size_t i = 0; i < values.size(); ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(values[i].key, expected[i].key);
        EXPECT_EQ(values[i].name, expected[i].name);
        EXPECT_EQ(values[i].type, expected[i].type);
        EXPECT_EQ(values[i].text, expected[i].text);
        EXPECT_EQ(values[i].number, expected[i].number);
    }
}

TEST(QuendalProfile, MalformedTextIsRefusedWhole) {
    const std::string header = "[HKEY_LOCAL_MACHINE\\SOFTWARE\\ZEP\\EAPI_PROFILE]\n";
    // Most cases append their fault to this valid text, so the parser must refuse a file even
    // after a good first value.
    const std::string good = header + "\"WDT\"=dword:3\n";
    struct Case {
        const char* what;
        std::string text;
    };
    // dword:100000000 is 2^32, one past the largest 32-bit value. The zero-byte case states its
    // length, 16, because a literal stops at its first zero. "0x1a" and "1a;2" show that only
    // hexadecimal digits may follow the colon.
    const Case cases[] = {
        {"no closing bracket", "[HKEY_LOCAL_MACHINE\\SOFTWARE\\ZEP\n\"WDT\"=dword:3\n"},
        {"no backslash", "[HKEY_LOCAL_MACHINE]\n\"WDT\"=dword:3\n"},
        {"no value line", header + "\n"},
        {"the header ends the text", "[HKEY_LOCAL_MACHINE\\SOFTWARE\\ZEP"},
        {"an unterminated string", good + "\"NAME\"=\"COMExpress\n"},
        {"an unterminated name", good + "\"NAME=dword:3\n"},
        {"a missing colon", good + "\"WDT\"=dword 3\n"},
        {"the file ends mid-line", good + "\"GPIO\"=dwo"},
        {"the file ends in a name", good + "\"GP"},
        {"no hex digits", good + "\"GPIO\"=dword:zz\n"},
        {"wider than 32 bits", good + "\"GPIO\"=dword:100000000\n"},
        {"a zero byte would cut a name", good + std::string("\"GP\0IO\"=dword:1\n", 16)},
        {"a C prefix", good + "\"GPIO\"=dword:0x1a\n"},
        {"more after the digits", good + "\"GPIO\"=dword:1a;2\n"},
        {"UTF-16 with its byte order mark", Utf16(good, true)},
        {"UTF-16 without one", Utf16(good, false)},
        {"no section and no export title", "GPIO=3\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Exactly as long as the text: reading past it shows up under the address sanitizer.
        const std::string text(c.text);
        std::vector<ProfileValue> values;
        std::string problem;
        EXPECT_FALSE(ParseProfile(text, &values, &problem));
        // Every refusal gives its reason through problem.
        EXPECT_FALSE(problem.empty());
    }
    // A last line without its line feed is whole; blanks may follow a number.
    std::vector<ProfileValue> values;
    std::string problem;
    EXPECT_TRUE(ParseProfile(header + "\"WDT\"=dword:3", &values, &problem)) << problem;
    EXPECT_TRUE(ParseProfile(header + "\"WDT\"=dword:1a \t\r\n", &values, &problem)) << problem;
    // One value, though values already held one from the call before, so ParseProfile replaces the
    // vector's content. 1a followed by a blank, a tab and CRLF reads as 0x1A.
    ASSERT_EQ(values.size(), 1u);
    EXPECT_EQ(values[0].number, 0x1Au);
}

TEST(QuendalProfile, AnEmptyTextOrAnExportOfNoKeyHasNoValues) {
    for (const std::string text :
         {"", "Windows Registry Editor Version 5.00\r\n\r\n; no keys\r\n", "REGEDIT4\n"}) {
        SCOPED_TRACE(text);
        // The placeholder element shows that the output is cleared, not appended to.
        std::vector<ProfileValue> values = {ProfileValue()};
        std::string problem;
        EXPECT_TRUE(ParseProfile(text, &values, &problem)) << problem;
        EXPECT_TRUE(values.empty());
    }
}

TEST_F(QuendalTest, ImportsReplaceTheirKeysFromTheBoardsFile) {
    // An OLD value in each key shows which keys an import deletes before it writes.
    fake.registry.SetDword(kEapiKey, "OLD", 1);
    fake.registry.SetDword("SOFTWARE\\ZEP\\TOLMAR\\HWMON", "OLD", 1);
    fake.files.files[EapiFile()] =
        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\ZEP\\EAPI_PROFILE]\n\"WDT\"=dword:00000003\n"
        "\"RESOURCE_BOARD_NAME_STR\"=\"COM:Express\"\n";
    ImportEAPIProfile(kInstall);
    // The EAPI key is replaced: OLD is gone, not merely joined by the file's values.
    EXPECT_EQ(fake.registry.Find(kEapiKey, "OLD"), nullptr);
    EXPECT_EQ(Dword(kEapiKey, "WDT"), 3u);
    const auto* name = fake.registry.Find(kEapiKey, "RESOURCE_BOARD_NAME_STR");
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->type, win::kRegSz);
    // A string is stored with its terminating zero: 11 characters, 12 bytes.
    EXPECT_EQ(name->data,
              (std::vector<uint8_t>{'C', 'O', 'M', ':', 'E', 'x', 'p', 'r', 'e', 's', 's', 0}));
    // The board profile import leaves the TOLMAR keys alone.
    EXPECT_NE(fake.registry.Find("SOFTWARE\\ZEP\\TOLMAR\\HWMON", "OLD"), nullptr);

    // The TOLMAR file is missing: its three keys go, the file is created empty.
    fake.registry.SetDword("SOFTWARE\\ZEP\\TOLMAR\\DIO", "OLD", 1);
    fake.registry.SetDword("SOFTWARE\\ZEP\\TOLMAR\\WDT", "OLD", 1);
    // The folder holds no AB12.pro for this import to read.
    ImportTolmarProfile(kInstall);
    for (const char* key : {"DIO", "HWMON", "WDT"}) {
        EXPECT_FALSE(fake.registry.HasKey(std::string("SOFTWARE\\ZEP\\TOLMAR\\") + key)) << key;
    }
    EXPECT_EQ(fake.files.files[TolmarFile()], "");
    EXPECT_EQ(Dword(kEapiKey, "WDT"), 3u);
    // Every key the imports opened has been closed.
    EXPECT_EQ(fake.registry.OpenHandles(), 0);
}

TEST_F(QuendalTest, NothingChangesWithoutABoardAFittingFolderOrAUsableFile) {
    struct Case {
        const char* what;
        std::string folder;
        bool marker;
        std::string file;
        uint32_t readError;  // the file is there but cannot be read
        QuendalResult result;
    };
    const std::string longFolder = "C:\\" + std::string(96, 'f');  // 99 with no file name
    const std::string profile =
        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\ZEP\\EAPI_PROFILE]\r\n\"WDT\"=dword:2\r\n";
    // The error number the file fake returns for a file in use. Like access denied and an invalid
    // name, it leads to kUnreadableFile, not to the missing-file path.
    constexpr uint32_t kSharingViolation = 32;
    // The too-long CustomActionData is 103 characters. longFolder has 99, which passes alone but
    // becomes 113 with \EAPI_AB12.pro. An empty folder is refused as well.
    const Case cases[] = {
        {"no marker", kFolder, false, profile, 0, QuendalResult::kNoBoard},
        {"a malformed file", kFolder, true, profile + "\"NAME\"=\"cut", 0,
         QuendalResult::kMalformedFile},
        {"a hex number with a C prefix", kFolder, true, profile + "\"GPIO\"=dword:0x1a\r\n", 0,
         QuendalResult::kMalformedFile},
        {"regedit's UTF-16 export", kFolder, true,
         Utf16("Windows Registry Editor Version 5.00\r\n\r\n" + profile, true), 0,
         QuendalResult::kMalformedFile},
        {"text without a section", kFolder, true, "WDT=2\r\n", 0, QuendalResult::kMalformedFile},
        {"a file in use", kFolder, true, "", kSharingViolation, QuendalResult::kUnreadableFile},
        {"a folder of the file's name", kFolder, true, "", win::kErrorAccessDenied,
         QuendalResult::kUnreadableFile},
        {"a name the system refuses", kFolder, true, "", win::kErrorInvalidName,
         QuendalResult::kUnreadableFile},
        {"CustomActionData too long", "C:\\" + std::string(100, 'c'), true, "", 0,
         QuendalResult::kBadFolder},
        {"the file's path too long", longFolder, true, "", 0, QuendalResult::kBadFolder},
        {"no folder", "", true, "", 0, QuendalResult::kBadFolder},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cache is cleared for each case, so a case without a marker is not answered with AB12
        // from the case before.
        Quendal() = {};
        // WDT 3 stands for a stored profile that must survive every case.
        fake.registry.SetDword(kEapiKey, "WDT", 3);
        installer.properties["CustomActionData"] = c.folder;
        firmware.window = Window();
        if (c.marker) {
            firmware.Put(0, "$$ZEP-AB12");
        }
        fake.files.files.clear();
        fake.files.readErrors.clear();
        // The path the import would read. When readError is set, the file exists only as a read
        // failure.
        const std::string file = c.folder + "\\EAPI_AB12.pro";
        if (c.readError != 0) {
            fake.files.readErrors[file] = c.readError;
        } else {
            fake.files.files[file] = c.file;
        }
        // What a cut folder would name holds a file too: it must not be used.
        fake.files.files[c.folder.substr(0, 99) + "\\EAPI_AB12.pro"] = c.file;
        // Unchanged files show that nothing was created, not even the empty file a missing profile
        // would get.
        const auto filesBefore = fake.files.files;
        QuendalOutcome outcome;
        ImportProfile(ProfileKind::kEapi, kInstall, &outcome);
        EXPECT_EQ(outcome.result, c.result) << outcome.problem;
        // WDT is still 3, so the key was neither replaced nor deleted.
        EXPECT_EQ(Dword(kEapiKey, "WDT"), 3u);
        EXPECT_EQ(fake.files.files, filesBefore);
    }
}

TEST_F(QuendalTest, EntriesWriteWhatTheyDidNotDoToTheDebugChannel) {
    const std::string profile =
        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\ZEP\\EAPI_PROFILE]\n\"WDT\"=dword:2\n";
    struct Case {
        const char* what;
        uint32_t (*entry)(platform::InstallHandle);
        std::string eapiFile;    // "-": not there
        std::string tolmarFile;  // "-": not there
        const char* line;        // null: nothing written
    };
    const Case cases[] = {
        {"an import done", ImportEAPIProfile, profile, "-", nullptr},
        {"a missing file is created empty", ImportTolmarProfile, "-", "-", nullptr},
        {"a malformed file", ImportEAPIProfile, profile + "\"X\"=dword:0x1\n", "-",
         "Quendal ImportEAPIProfile: C:\\Setup\\Profiles\\EAPI_AB12.pro, line 3: a number "
         "value has more than hexadecimal digits after its colon"},
        {"a TOLMAR file in UTF-16", ImportTolmarProfile, "-", Utf16(profile, true),
         "Quendal ImportTolmarProfile: C:\\Setup\\Profiles\\AB12.pro, the text is UTF-16 "
         "(regedit's Unicode export), not 8-bit text"},
        {"a folder that keeps a file", DeleteProfile, "-", "-",
         "Quendal DeleteProfile: the folder C:\\Setup\\Profiles is not empty"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fake.ui.debug.clear();
        fake.files.files.clear();
        // .keep keeps the folder non-empty, so DeleteProfile cannot remove it and reports that;
        // the imports ignore the file.
        fake.files.files[std::string(kFolder) + "\\.keep"] = "";
        if (c.eapiFile != "-") {
            fake.files.files[EapiFile()] = c.eapiFile;
        }
        if (c.tolmarFile != "-") {
            fake.files.files[TolmarFile()] = c.tolmarFile;
        }
        // In every case here the entry returns 0; only the debug channel shows what was not done.
        EXPECT_EQ(c.entry(kInstall), 0u);
        EXPECT_EQ(fake.ui.debug,
                  c.line ? std::vector<std::string>{c.line} : std::vector<std::string>{});
    }
    // Without a marker the imports say so.
    Quendal() = {};
    firmware.window = Window();
    fake.ui.debug.clear();
    // The window was blanked and the cache cleared, so the import finds no marker.
    ImportEAPIProfile(kInstall);
    EXPECT_EQ(fake.ui.debug,
              std::vector<std::string>{"Quendal ImportEAPIProfile: the firmware carries no board "
                                       "marker, or cannot be read"});
}

// The folder on a real file system: files go, names with a leading dot and subfolders stay.
TEST(QuendalDelete, RemovesTheFilesAndThenTheFolder) {
    testing_support::TestSystem system;
    platform::linux_backend::LinuxInstaller installer;
    platform::Services().installer = &installer;
    namespace fs = std::filesystem;
    const std::string folder = system.Root() + "/Profiles";
    system.WriteFile("Profiles/EAPI_SIM1.pro", "x");
    system.WriteFile("Profiles/SIM1.pro", "");
    installer.properties["CustomActionData"] = folder;
    // Two profile files, one of them empty: both go, then the folder itself, and 0 is returned.
    EXPECT_EQ(DeleteProfile(kInstall), 0u);
    EXPECT_FALSE(fs::exists(folder));

    system.WriteFile("Profiles/EAPI_SIM1.pro", "x");
    system.WriteFile("Profiles/.keep", "mine");
    system.WriteFile("Profiles/sub/file.txt", "mine");
    QuendalOutcome outcome;
    // Called directly to read the result. The profile file goes, while .keep, sub and its file
    // stay, so the folder stays with them.
    RemoveProfileFolder(kInstall, &outcome);
    EXPECT_EQ(outcome.result, QuendalResult::kIncomplete);
    EXPECT_FALSE(fs::exists(folder + "/EAPI_SIM1.pro"));
    EXPECT_TRUE(fs::exists(folder + "/.keep"));
    EXPECT_TRUE(fs::exists(folder + "/sub/file.txt"));

    // An empty subfolder stays too, and with it the folder.
    fs::remove(folder + "/.keep");
    fs::remove_all(folder + "/sub");
    // Only an empty subfolder is left, yet it is kept and the result is still kIncomplete.
    fs::create_directory(folder + "/empty");
    outcome = {};
    RemoveProfileFolder(kInstall, &outcome);
    EXPECT_EQ(outcome.result, QuendalResult::kIncomplete);
    EXPECT_TRUE(fs::is_directory(folder + "/empty"));
}

// On a real file system: a folder where the profile file should be is no missing file. The
// stored profile stays, and no empty file is made in its place.
TEST(QuendalImport, AFolderOfTheFilesNameKeepsTheStoredProfile) {
    testing_support::TestSystem system;
    platform::linux_backend::LinuxInstaller installer;
    FakeFirmware firmware;
    firmware.Put(0x100, "$$ZEP-AB12");
    platform::Services().installer = &installer;
    platform::Services().firmware = &firmware;
    Quendal() = {};
    namespace fs = std::filesystem;
    const std::string folder = system.Root() + "/Profiles";
    // A directory with the profile file's name stands where the import would read.
    fs::create_directories(folder + "/EAPI_AB12.pro");
    installer.properties["CustomActionData"] = folder;
    platform::Registry& registry = *platform::Services().registry;
    platform::RegKey key = 0;
    // WDT 3 is stored through the same registry the import would write to.
    ASSERT_EQ(registry.CreateKey(kEapiKey.c_str(), &key), win::kErrorSuccess);
    const uint8_t three[4] = {3, 0, 0, 0};
    registry.SetValue(key, "WDT", win::kRegDword, three, sizeof three);
    registry.CloseKey(key);

    // The entry still returns 0.
    EXPECT_EQ(ImportEAPIProfile(kInstall), 0u);
    ASSERT_EQ(registry.OpenKey(kEapiKey.c_str(), win::kKeyRead, &key), win::kErrorSuccess);
    uint8_t data[4] = {};
    uint32_t size = sizeof data;
    EXPECT_EQ(registry.QueryValue(key, "WDT", nullptr, data, &size), win::kErrorSuccess);
    registry.CloseKey(key);
    // WDT is still 3, and below the directory still stands: no empty file replaced it.
    EXPECT_EQ(data[0], 3);
    EXPECT_TRUE(fs::is_directory(folder + "/EAPI_AB12.pro"));
    ASSERT_EQ(system.ui.debug.size(), 1u);
    // The single debug line says the file cannot be read.
    EXPECT_NE(system.ui.debug[0].find("cannot read"), std::string::npos) << system.ui.debug[0];
    // Leaves no cached AB12 behind for later tests.
    Quendal() = {};
}

}  // namespace

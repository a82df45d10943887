// Quendal: the installer action that identifies the board by the marker its firmware carries
// and copies the board's profile files into the registry, and that removes the folder of
// profile files afterwards. The installer passes the folder in CustomActionData.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/services.h"

constexpr uint32_t kQuendalPropertyChars = 100;  // the CustomActionData buffer, with its zero
constexpr size_t kQuendalPathChars = 99;         // folder, backslash and file name at most

// The board id, searched for once per loaded library.
struct BoardIdCache {
    enum class State { kNotSearched, kFound, kNotFound };
    State state = State::kNotSearched;
    std::string id;
};

// Everything Quendal keeps while it stays loaded.
struct QuendalState {
    BoardIdCache boardId;
};
QuendalState& Quendal();

// The board id after the first "$$ZEP-" or "$$QAL-" that starts at positions 0 to 65519 of
// the window: the next four characters, fewer when a zero byte or the window's end comes
// first. False when no marker starts there.
bool FindBoardMarker(const std::vector<uint8_t>& window, std::string* boardId);

// The firmware's board id, from the cache or by reading the window once. False when there is
// no marker, or the window cannot be read (the cache is not touched then).
bool IdentifyBoard(std::string* boardId);

std::string EapiProfileFileName(const std::string& boardId);    // EAPI_<id>.pro
std::string TolmarProfileFileName(const std::string& boardId);  // <id>.pro

// One value of a profile file, for the key (below HKEY_LOCAL_MACHINE) of its section.
struct ProfileValue {
    std::string key;
    std::string name;
    uint32_t type = 0;  // kRegSz or kRegDword
    std::string text;
    uint32_t number = 0;
};

// Every value of a profile file's sections, in file order. An empty text, or a registry
// export title with no section after it, has no values. False when the text is not a
// profile (UTF-16 text, or no section and no export title) or is malformed (a header without
// its "]" or without a value line after it, a name or string without its closing quote, a
// value line with neither a quoted text nor a colon, a number without hex digits, with more
// than hex digits, or wider than 32 bits); *problem says where, and *values is then not to
// be used.
bool ParseProfile(const std::string& text, std::vector<ProfileValue>* values, std::string* problem);

// The entry points: all return 0, whatever happened; what was not done, and why, goes to
// the debug channel.
uint32_t ImportEAPIProfile(platform::InstallHandle install);
uint32_t ImportTolmarProfile(platform::InstallHandle install);
uint32_t DeleteProfile(platform::InstallHandle install);

// What a run did, for the programs that run the action. kDone: the import wrote the file's
// values (a missing file counts: it was created empty), or the folder was removed.
// kUnreadableFile: the file is there but cannot be read; like a malformed one, it changes
// nothing.
enum class QuendalResult {
    kDone,
    kNoBoard,
    kBadFolder,
    kUnreadableFile,
    kMalformedFile,
    kIncomplete
};
struct QuendalOutcome {
    QuendalResult result = QuendalResult::kDone;
    std::string problem;
    std::string boardId;  // imports: the board found
    std::string path;     // imports: the profile file
    size_t values = 0;    // imports: the values written
};
enum class ProfileKind { kEapi, kTolmar };
void ImportProfile(ProfileKind kind, platform::InstallHandle install, QuendalOutcome* outcome);
void RemoveProfileFolder(platform::InstallHandle install, QuendalOutcome* outcome);

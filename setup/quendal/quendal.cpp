#include "setup/quendal/quendal.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

#include "platform/wintypes.h"

namespace {

constexpr std::array<std::string_view, 2> kMarkers = {"$$ZEP-", "$$QAL-"};
constexpr size_t kMarkerChars = 6;
constexpr size_t kBoardIdChars = 4;
constexpr size_t kLastMarkerStart = 65519;

constexpr std::array<const char*, 1> kEapiKeys = {"SOFTWARE\\ZEP\\EAPI_PROFILE"};
// Removed in this order.
constexpr std::array<const char*, 3> kTolmarKeys = {
    "SOFTWARE\\ZEP\\TOLMAR\\DIO",
    "SOFTWARE\\ZEP\\TOLMAR\\HWMON",
    "SOFTWARE\\ZEP\\TOLMAR\\WDT",
};

constexpr std::string_view kSectionHeader = "[HKEY_LOCAL_MACHINE";
// The first line of a registry export; an export of no key has nothing after it.
constexpr std::array<std::string_view, 2> kExportTitles = {"Windows Registry Editor Version 5.00",
                                                           "REGEDIT4"};

// The id names a file in the profile folder: one that would name another place is no id.
bool UsableBoardId(const std::string& id) {
    for (const char c : id) {
        if (static_cast<unsigned char>(c) < 0x20 || c == '\\' || c == '/' || c == ':') {
            return false;
        }
    }
    return true;
}

// --- the profile text --------------------------------------------------------------------

class ProfileParser {
  public:
    ProfileParser(const std::string& text, std::vector<ProfileValue>* values)
        : text_(text), values_(values) {}

    bool Parse(std::string* problem) {
        // regedit exports UTF-16 by default: read as 8-bit text it holds no header at all,
        // and would pass for a profile without values.
        if (Utf16()) {
            *problem = "the text is UTF-16 (regedit's Unicode export), not 8-bit text";
            return false;
        }
        if (text_.find(kSectionHeader) == std::string::npos && !text_.empty() && !ExportTitle()) {
            *problem = "no [HKEY_LOCAL_MACHINE\\key] section and no registry export title";
            return false;
        }
        size_t pos = 0;
        while ((pos = text_.find(kSectionHeader, pos)) != std::string::npos) {
            std::string key;
            if (!Header(&pos, &key) || !Values(key, &pos)) {
                *problem = "line " + std::to_string(LineOf(pos)) + ": " + problem_;
                return false;
            }
        }
        return true;
    }

  private:
    // A byte order mark, or the zero high byte of a first character below 0x100.
    bool Utf16() const {
        return text_.starts_with("\xFF\xFE") || text_.starts_with("\xFE\xFF") ||
               (text_.size() >= 2 && (text_[0] == '\0' || text_[1] == '\0'));
    }
    bool ExportTitle() const {
        std::string_view first(text_.data(), LineEnd(0));
        if (first.ends_with('\r')) {
            first.remove_suffix(1);
        }
        return std::find(kExportTitles.begin(), kExportTitles.end(), first) != kExportTitles.end();
    }
    size_t LineEnd(size_t pos) const {
        const size_t lf = text_.find('\n', pos);
        return lf == std::string::npos ? text_.size() : lf;
    }
    size_t LineOf(size_t pos) const {
        return 1 +
               static_cast<size_t>(std::count(
                   text_.begin(),
                   text_.begin() + static_cast<std::ptrdiff_t>(std::min(pos, text_.size())), '\n'));
    }
    bool Fail(const char* what) {
        problem_ = what;
        return false;
    }

    // "[HKEY_LOCAL_MACHINE\<key path>]" at *pos, then the line feed; *pos moves to the first
    // value line.
    bool Header(size_t* pos, std::string* key) {
        const size_t start = *pos + kSectionHeader.size();
        const size_t end = LineEnd(start);
        if (text_.find('\0', *pos) != std::string::npos) {
            return Fail("a zero byte in a section");
        }
        const size_t close = text_.find(']', start);
        if (start >= text_.size() || text_[start] != '\\' || close == std::string::npos ||
            close > end || close == start + 1) {
            return Fail("a section header is not [HKEY_LOCAL_MACHINE\\key]");
        }
        *key = text_.substr(start + 1, close - start - 1);
        if (end >= text_.size() || end + 1 >= text_.size() || text_[end + 1] != '"') {
            return Fail("a section header has no value line after it");
        }
        for (size_t i = close + 1; i < end; ++i) {
            if (text_[i] != ' ' && text_[i] != '\t' && text_[i] != '\r') {
                return Fail("a section header has more after its \"]\"");
            }
        }
        *pos = end + 1;
        return true;
    }

    // The value lines from *pos, up to the first line that does not begin with a double quote.
    bool Values(const std::string& key, size_t* pos) {
        while (true) {
            ProfileValue value;
            value.key = key;
            if (!ValueLine(pos, &value)) {
                return false;
            }
            values_->push_back(std::move(value));
            const size_t lf = text_.find('\n', *pos);
            if (lf == std::string::npos) {
                *pos = text_.size();
                return true;
            }
            *pos = lf;
            if (lf + 1 >= text_.size() || text_[lf + 1] != '"') {
                return true;
            }
            *pos = lf + 1;
        }
    }

    // A quoted name, then either a quoted text or a tag, a colon and a hexadecimal number,
    // all on the line at *pos; *pos moves past what was read.
    bool ValueLine(size_t* pos, ProfileValue* value) {
        const size_t end = LineEnd(*pos);
        const size_t nameEnd = text_.find('"', *pos + 1);
        if (nameEnd == std::string::npos || nameEnd > end) {
            return Fail("a value name has no closing quote");
        }
        value->name = text_.substr(*pos + 1, nameEnd - *pos - 1);
        const size_t quote = text_.find('"', nameEnd + 1);
        const size_t colon = text_.find(':', nameEnd + 1);
        const bool quoteOnLine = quote < end;
        const bool colonOnLine = colon < end;
        if (quoteOnLine && (!colonOnLine || quote < colon)) {
            const size_t close = text_.find('"', quote + 1);
            if (close == std::string::npos || close > end) {
                return Fail("a string value has no closing quote");
            }
            value->type = win::kRegSz;
            value->text = text_.substr(quote + 1, close - quote - 1);
            *pos = close + 1;
            return true;
        }
        if (!colonOnLine) {
            return Fail("a value line has neither a quoted text nor a colon");
        }
        value->type = win::kRegDword;
        if (!HexNumber(colon + 1, end, &value->number)) {
            return false;
        }
        *pos = end;
        return true;
    }

    // Leading blanks, then hex digits up to the first other character.
    bool HexNumber(size_t pos, size_t end, uint32_t* number) {
        while (pos < end && (text_[pos] == ' ' || text_[pos] == '\t')) {
            ++pos;
        }
        uint64_t value = 0;
        size_t digits = 0;
        for (; pos < end; ++pos, ++digits) {
            const char c = text_[pos];
            const int digit = c >= '0' && c <= '9'   ? c - '0'
                              : c >= 'a' && c <= 'f' ? c - 'a' + 10
                              : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                     : -1;
            if (digit < 0) {
                break;
            }
            value = value * 16 + static_cast<uint64_t>(digit);
            if (value > 0xFFFFFFFFu) {
                return Fail("a number value is wider than 32 bits");
            }
        }
        if (digits == 0) {
            return Fail("a number value has no hexadecimal digits");
        }
        // Anything but blanks after the digits ("0x1a", "1a;") would otherwise be dropped
        // and leave a number the file does not say.
        for (; pos < end; ++pos) {
            if (text_[pos] != ' ' && text_[pos] != '\t' && text_[pos] != '\r') {
                return Fail("a number value has more than hexadecimal digits after its colon");
            }
        }
        *number = static_cast<uint32_t>(value);
        return true;
    }

    const std::string& text_;
    std::vector<ProfileValue>* values_;
    std::string problem_;
};

// --- the installer's folder ----------------------------------------------------------------

// The folder from CustomActionData; false (nothing to act on) when it is empty or would not
// fit the buffer.
bool ProfileFolder(platform::InstallHandle install, std::string* folder, QuendalOutcome* outcome) {
    char buffer[kQuendalPropertyChars] = {};
    uint32_t length = sizeof buffer;
    const uint32_t result =
        platform::Services().installer->GetProperty(install, "CustomActionData", buffer, &length);
    if (result == win::kErrorMoreData) {
        outcome->result = QuendalResult::kBadFolder;
        outcome->problem = "CustomActionData is longer than 99 characters";
        return false;
    }
    if (result != win::kErrorSuccess || buffer[0] == '\0') {
        outcome->result = QuendalResult::kBadFolder;
        outcome->problem = "CustomActionData names no folder";
        return false;
    }
    *folder = buffer;
    return true;
}

// folder\name, or false when that is longer than the action's paths may be.
bool FolderPath(const std::string& folder, const std::string& name, std::string* path) {
    *path = folder + "\\" + name;
    return path->size() <= kQuendalPathChars;
}

void WriteValue(platform::Registry& registry, const ProfileValue& value) {
    platform::RegKey key = 0;
    if (registry.CreateKey(value.key.c_str(), &key) != win::kErrorSuccess) {
        return;  // this value is skipped
    }
    if (value.type == win::kRegSz) {
        registry.SetValue(key, value.name.c_str(), win::kRegSz,
                          reinterpret_cast<const uint8_t*>(value.text.c_str()),
                          static_cast<uint32_t>(value.text.size() + 1));
    } else {
        uint8_t data[4];
        std::memcpy(data, &value.number, sizeof data);
        registry.SetValue(key, value.name.c_str(), win::kRegDword, data, sizeof data);
    }
    registry.CloseKey(key);
}

// The installer is told nothing: what an action did not do, and why, goes to the debug
// channel.
void Report(const char* entry, const QuendalOutcome& outcome) {
    if (outcome.result != QuendalResult::kDone) {
        platform::Services().ui->DebugOutput(
            (std::string("Quendal ") + entry + ": " + outcome.problem).c_str());
    }
}

}  // namespace

QuendalState& Quendal() {
    static QuendalState state;
    return state;
}

bool FindBoardMarker(const std::vector<uint8_t>& window, std::string* boardId) {
    if (window.size() < kMarkerChars) {
        return false;
    }
    const size_t last = std::min(kLastMarkerStart, window.size() - kMarkerChars);
    for (size_t pos = 0; pos <= last; ++pos) {
        for (const std::string_view marker : kMarkers) {
            if (std::memcmp(window.data() + pos, marker.data(), kMarkerChars) != 0) {
                continue;
            }
            boardId->clear();
            for (size_t i = pos + kMarkerChars;
                 i < window.size() && i < pos + kMarkerChars + kBoardIdChars && window[i] != 0;
                 ++i) {
                boardId->push_back(static_cast<char>(window[i]));
            }
            return true;
        }
    }
    return false;
}

bool IdentifyBoard(std::string* boardId) {
    BoardIdCache& cache = Quendal().boardId;
    if (cache.state == BoardIdCache::State::kNotSearched) {
        std::vector<uint8_t> window;
        if (!platform::Services().firmware->ReadWindow(&window) || window.empty()) {
            return false;
        }
        std::string id;
        const bool found = FindBoardMarker(window, &id) && UsableBoardId(id);
        cache.state = found ? BoardIdCache::State::kFound : BoardIdCache::State::kNotFound;
        cache.id = found ? id : std::string();
    }
    *boardId = cache.id;
    return cache.state == BoardIdCache::State::kFound;
}

std::string EapiProfileFileName(const std::string& boardId) {
    return "EAPI_" + boardId + ".pro";
}

std::string TolmarProfileFileName(const std::string& boardId) {
    return boardId + ".pro";
}

bool ParseProfile(const std::string& text, std::vector<ProfileValue>* values,
                  std::string* problem) {
    values->clear();
    return ProfileParser(text, values).Parse(problem);
}

void ImportProfile(ProfileKind kind, platform::InstallHandle install, QuendalOutcome* outcome) {
    std::string boardId;
    const bool identified = IdentifyBoard(&boardId);
    std::string folder;
    if (!ProfileFolder(install, &folder, outcome)) {
        return;
    }
    if (!identified) {
        outcome->result = QuendalResult::kNoBoard;
        outcome->problem = "the firmware carries no board marker, or cannot be read";
        return;
    }
    const bool eapi = kind == ProfileKind::kEapi;
    std::string& path = outcome->path;
    outcome->boardId = boardId;
    if (!FolderPath(folder, eapi ? EapiProfileFileName(boardId) : TolmarProfileFileName(boardId),
                    &path)) {
        outcome->result = QuendalResult::kBadFolder;
        outcome->problem = "the profile file's path is longer than 99 characters: " + path;
        return;
    }
    // The file is read and checked before anything changes, so a malformed one leaves the
    // stored profile as it was.
    platform::Files& files = *platform::Services().files;
    std::string text;
    const bool exists = files.ReadWhole(path.c_str(), &text);
    // Only a file that is not there is made anew; one that is there but cannot be read (in
    // use, a folder of that name, a name the system refuses) keeps the stored keys.
    const uint32_t readError = exists ? win::kErrorSuccess : platform::GetLastError();
    if (!exists && readError != win::kErrorFileNotFound && readError != win::kErrorPathNotFound) {
        outcome->result = QuendalResult::kUnreadableFile;
        outcome->problem = "cannot read " + path + " (error " + std::to_string(readError) + ")";
        return;
    }
    std::vector<ProfileValue> values;
    std::string problem;
    if (exists && !ParseProfile(text, &values, &problem)) {
        outcome->result = QuendalResult::kMalformedFile;
        outcome->problem = path + ", " + problem;
        return;
    }
    platform::Registry& registry = *platform::Services().registry;
    if (eapi) {
        for (const char* key : kEapiKeys) {
            registry.DeleteKey(key);
        }
    } else {
        for (const char* key : kTolmarKeys) {
            registry.DeleteKey(key);
        }
    }
    if (!exists && !files.WriteNew(path.c_str(), "")) {
        outcome->result = QuendalResult::kIncomplete;
        outcome->problem = "cannot create " + path;
        return;
    }
    for (const ProfileValue& value : values) {
        WriteValue(registry, value);
    }
    outcome->values = values.size();
}

void RemoveProfileFolder(platform::InstallHandle install, QuendalOutcome* outcome) {
    std::string folder;
    if (!ProfileFolder(install, &folder, outcome)) {
        return;
    }
    platform::Files& files = *platform::Services().files;
    std::vector<std::string> names;
    if (!files.ListDirectory((folder + "\\*.*").c_str(), &names)) {
        outcome->result = QuendalResult::kIncomplete;
        outcome->problem = "cannot list " + folder;
        return;
    }
    // The folder's own "." and ".." and every name that begins with "." stay; a file whose
    // path would be too long is left rather than cut. Only files go: subfolders stay.
    for (const std::string& name : names) {
        std::string path;
        if (!name.empty() && name[0] != '.' && FolderPath(folder, name, &path)) {
            files.Remove(path.c_str());
        }
    }
    if (!files.RemoveFolder(folder.c_str())) {
        outcome->result = QuendalResult::kIncomplete;
        outcome->problem = "the folder " + folder + " is not empty";
    }
}

uint32_t ImportEAPIProfile(platform::InstallHandle install) {
    QuendalOutcome outcome;
    ImportProfile(ProfileKind::kEapi, install, &outcome);
    Report("ImportEAPIProfile", outcome);
    return 0;
}

uint32_t ImportTolmarProfile(platform::InstallHandle install) {
    QuendalOutcome outcome;
    ImportProfile(ProfileKind::kTolmar, install, &outcome);
    Report("ImportTolmarProfile", outcome);
    return 0;
}

uint32_t DeleteProfile(platform::InstallHandle install) {
    QuendalOutcome outcome;
    RemoveProfileFolder(install, &outcome);
    Report("DeleteProfile", outcome);
    return 0;
}

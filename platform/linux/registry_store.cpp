/*
 * Keeps the HKEY_LOCAL_MACHINE hive in one text file in the regedit export format and converts
 * between that file and an in-memory RegistryImage. The image maps each key's case-folded path to
 * a RegKeyNode that holds the key's stored spelling and its values, and creating a key creates its
 * missing parents. ParseRegistryText turns the file into an image and FormatRegistryText turns an
 * image back into text. RegistryStore::Read parses the file afresh on every call. Update takes the
 * in-process mutex and then an flock on a side lock file, reads the file, applies the caller's
 * edit to a copy and writes the file back only when the edit succeeds.
 */
#include "platform/linux/registry_store.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/file_io.h"
#include "platform/linux/system.h"
#include "platform/wintypes.h"

namespace platform::linux_backend {

namespace {

// Output always carries this header; the older header is accepted only when reading.
constexpr const char* kHeader = "Windows Registry Editor Version 5.00";
constexpr const char* kOldHeader = "REGEDIT4";
// Key lines must start with this root, compared ignoring case; any other root makes the whole file
// unreadable.
constexpr const char* kHive = "HKEY_LOCAL_MACHINE";

// As FoldCase compares, without a copy of either name: every read of the store compares each
// value it adds with those before it.
bool SameName(const std::string& a, const std::string& b) {
    // Only ASCII a to z fold, so other bytes, including those of UTF-8 names, must match exactly.
    const auto fold = [](char c) {
        return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    };
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [&](char x, char y) { return fold(x) == fold(y); });
}

std::string Trimmed(const std::string& s) {
    size_t begin = 0;
    size_t end = s.size();
    // Only spaces and tabs are trimmed; a stray CR left inside a line is kept.
    while (begin < end && (s[begin] == ' ' || s[begin] == '\t')) {
        ++begin;
    }
    while (end > begin && (s[end - 1] == ' ' || s[end - 1] == '\t')) {
        --end;
    }
    return s.substr(begin, end - begin);
}

bool StartsWithFolded(const std::string& s, size_t pos, const char* prefix) {
    const size_t n = std::strlen(prefix);
    // Callers pass upper-case prefixes, so "dword:" and "DWORD:" both match "DWORD:".
    return s.size() - pos >= n && FoldCase(s.substr(pos, n)) == prefix;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// 1 to `maxDigits` hexadecimal digits, nothing else.
bool ParseHexNumber(const std::string& text, size_t maxDigits, uint32_t* value) {
    // The digit limit bounds the value, so 8 digits always fit in 32 bits; leading zeros count, so
    // a 9-digit "000000001" is refused.
    if (text.empty() || text.size() > maxDigits) {
        return false;
    }
    uint32_t v = 0;
    for (char c : text) {
        const int d = HexDigit(c);
        if (d < 0) {
            return false;
        }
        // Accumulates most significant digit first, e.g. "1f" gives 1*16 + 15 = 31.
        v = v * 16 + static_cast<uint32_t>(d);
    }
    *value = v;
    return true;
}

// "01,02,ff" (spaces allowed around the bytes); an empty list is no bytes.
bool ParseHexList(const std::string& text, std::vector<uint8_t>* bytes) {
    bytes->clear();
    // Whitespace alone is an empty list; otherwise each item needs 1 or 2 digits, so "1" gives
    // 0x01, while "01,,02" and a trailing comma fail.
    if (Trimmed(text).empty()) {
        return true;
    }
    size_t pos = 0;
    while (true) {
        const size_t comma = text.find(',', pos);
        const std::string item =
            Trimmed(text.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos));
        uint32_t value = 0;
        if (!ParseHexNumber(item, 2, &value)) {
            return false;
        }
        bytes->push_back(static_cast<uint8_t>(value));
        if (comma == std::string::npos) {
            return true;
        }
        pos = comma + 1;
    }
}

// A quoted text at s[*pos] == '"' with the escapes \\ and \"; *pos ends past the closing
// quote.
bool ParseQuoted(const std::string& s, size_t* pos, std::string* out) {
    out->clear();
    size_t i = *pos + 1;
    while (i < s.size()) {
        const char c = s[i];
        if (c == '\\') {
            // Only the two escapes are known; any other backslash, or a missing closing quote,
            // fails and leaves *pos where it was.
            if (i + 1 >= s.size() || (s[i + 1] != '\\' && s[i + 1] != '"')) {
                return false;
            }
            out->push_back(s[i + 1]);
            i += 2;
        } else if (c == '"') {
            *pos = i + 1;
            return true;
        } else {
            out->push_back(c);
            ++i;
        }
    }
    return false;
}

std::string Quoted(const std::string& text) {
    // Writes exactly the escapes that ParseQuoted reads back, so any name or text round-trips.
    std::string out = "\"";
    for (char c : text) {
        if (c == '\\' || c == '"') {
            out.push_back('\\');
        }
        out.push_back(c);
    }
    out.push_back('"');
    return out;
}

std::string HexList(const std::vector<uint8_t>& data) {
    std::string out;
    char byte[4];
    for (size_t i = 0; i < data.size(); ++i) {
        // Two lower-case digits per byte, commas and no spaces, e.g. {1, 255} gives "01,ff";
        // output is never split over continuation lines.
        std::snprintf(byte, sizeof byte, "%02x", data[i]);
        if (i != 0) {
            out.push_back(',');
        }
        out += byte;
    }
    return out;
}

// A REG_SZ written as "text" must come back byte for byte: one terminating zero, no other
// zero, no line break.
bool PlainText(const RegValue& value) {
    const std::vector<uint8_t>& d = value.data;
    // For example the bytes 'a', 'b', 0 are written as "ab" and read back as the same three bytes;
    // a REG_SZ with no final zero or an inner zero takes the hex(type) form so its bytes survive.
    if (value.type != win::kRegSz || d.empty() || d.back() != 0) {
        return false;
    }
    for (size_t i = 0; i + 1 < d.size(); ++i) {
        if (d[i] == 0 || d[i] == '\n' || d[i] == '\r') {
            return false;
        }
    }
    return true;
}

std::string FormatValue(const RegValue& value) {
    // The empty name is the default value and is written as @.
    std::string line = value.name.empty() ? "@" : Quoted(value.name);
    line.push_back('=');
    if (PlainText(value)) {
        line += Quoted(std::string(value.data.begin(), value.data.end() - 1));
    } else if (value.type == win::kRegDword && value.data.size() == 4) {
        // Bytes are little-endian: 78 56 34 12 gives dword:12345678; the cast keeps the top shift
        // unsigned.
        const uint32_t v = value.data[0] | (value.data[1] << 8) | (value.data[2] << 16) |
                           (static_cast<uint32_t>(value.data[3]) << 24);
        char text[16];
        std::snprintf(text, sizeof text, "dword:%08x", v);
        line += text;
    } else if (value.type == win::kRegBinary) {
        line += "hex:" + HexList(value.data);
    } else {
        char tag[24];
        // The type goes out in hexadecimal because ParseValueLine reads hex(...) as a hexadecimal
        // number.
        std::snprintf(tag, sizeof tag, "hex(%x):", value.type);
        line += tag + HexList(value.data);
    }
    return line;
}

// One value line (continuation lines already joined). Fails with what is wrong.
bool ParseValueLine(const std::string& line, RegValue* value, std::string* what) {
    size_t pos = 0;
    // The caller only passes lines starting with '"' or '@'.
    if (line[0] == '@') {
        value->name.clear();
        pos = 1;
    } else if (!ParseQuoted(line, &pos, &value->name)) {
        *what = "unterminated value name or unknown escape";
        return false;
    }
    // Only spaces, not tabs, may surround the '='.
    while (pos < line.size() && line[pos] == ' ') {
        ++pos;
    }
    if (pos >= line.size() || line[pos] != '=') {
        *what = "'=' expected after the value name";
        return false;
    }
    ++pos;
    while (pos < line.size() && line[pos] == ' ') {
        ++pos;
    }
    if (pos < line.size() && line[pos] == '"') {
        std::string text;
        // Only blanks may follow the closing quote.
        if (!ParseQuoted(line, &pos, &text) || !Trimmed(line.substr(pos)).empty()) {
            *what = "malformed string value";
            return false;
        }
        value->type = win::kRegSz;
        value->data.assign(text.begin(), text.end());
        // Parsed text gets exactly one terminating zero, the form PlainText writes back as a
        // quoted string.
        value->data.push_back(0);
        return true;
    }
    if (StartsWithFolded(line, pos, "DWORD:")) {
        uint32_t v = 0;
        // The digits after the prefix are trimmed, so "dword:1" gives the bytes 01 00 00 00.
        if (!ParseHexNumber(Trimmed(line.substr(pos + 6)), 8, &v)) {
            *what = "dword: needs 1 to 8 hexadecimal digits";
            return false;
        }
        value->type = win::kRegDword;
        value->data = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8),
                       static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 24)};
        return true;
    }
    if (StartsWithFolded(line, pos, "HEX:")) {
        value->type = win::kRegBinary;
        pos += 4;
    } else if (StartsWithFolded(line, pos, "HEX(")) {
        // For example "hex(a):00" yields type 10, and pos moves past "):" to the byte list.
        const size_t close = line.find(')', pos);
        if (close == std::string::npos || close + 1 >= line.size() || line[close + 1] != ':' ||
            !ParseHexNumber(line.substr(pos + 4, close - pos - 4), 8, &value->type)) {
            *what = "hex(type): expected";
            return false;
        }
        pos = close + 2;
    } else {
        *what = "unknown value data (string, dword: or hex: expected)";
        return false;
    }
    // An empty list after the tag is allowed, so "hex:" stores zero bytes.
    if (!ParseHexList(line.substr(pos), &value->data)) {
        *what = "malformed byte list";
        return false;
    }
    return true;
}

}  // namespace

// --- keys and values -------------------------------------------------------------------------

RegValue* RegKeyNode::FindValue(const std::string& name) {
    // Linear scan ignoring ASCII case; the first match wins.
    for (RegValue& v : values) {
        if (SameName(v.name, name)) {
            return &v;
        }
    }
    return nullptr;
}

const RegValue* RegKeyNode::FindValue(const std::string& name) const {
    return const_cast<RegKeyNode*>(this)->FindValue(name);
}

// An existing value keeps its name spelling and position; a new one is appended, so values are
// written in the order they were first set.
void RegKeyNode::SetValue(RegValue value) {
    if (RegValue* existing = FindValue(value.name)) {
        existing->type = value.type;
        existing->data = std::move(value.data);
    } else {
        values.push_back(std::move(value));
    }
}

bool RegKeyNode::DeleteValue(const std::string& name) {
    for (auto it = values.begin(); it != values.end(); ++it) {
        if (SameName(it->name, name)) {
            // Only one entry is removed; SetValue merges same-named values, so there is never a
            // second one.
            values.erase(it);
            return true;
        }
    }
    return false;
}

bool RegKeyNode::ReadDword(const std::string& name, uint32_t* value) const {
    const RegValue* v = FindValue(name);
    // The value must be a REG_DWORD of exactly four bytes; anything else reads as absent.
    if (v == nullptr || v->type != win::kRegDword || v->data.size() != 4) {
        return false;
    }
    *value = v->data[0] | (v->data[1] << 8) | (v->data[2] << 16) |
             (static_cast<uint32_t>(v->data[3]) << 24);
    return true;
}

std::string RegKeyNode::ReadText(const std::string& name) const {
    const RegValue* v = FindValue(name);
    if (v == nullptr || (v->type != win::kRegSz && v->type != win::kRegExpandSz)) {
        // A missing value or one of another type gives the same empty text as an empty string.
        return {};
    }
    const std::string text(v->data.begin(), v->data.end());
    // The text ends at the first zero byte, so the terminator and anything after it are dropped.
    return text.substr(0, text.find('\0'));
}

RegistryImage::RegistryImage() {
    // The hive itself lives under the empty path; Find("") and Create rely on it, and Erase and
    // EraseTree never remove it.
    keys_[""] = RegKeyNode{};
}

RegKeyNode* RegistryImage::Find(const std::string& path) {
    // Keys are stored under their folded path, so lookups ignore case.
    auto it = keys_.find(FoldCase(path));
    return it == keys_.end() ? nullptr : &it->second;
}

const RegKeyNode* RegistryImage::Find(const std::string& path) const {
    return const_cast<RegistryImage*>(this)->Find(path);
}

// Walks every backslash-separated prefix, e.g. "A\B\C" visits "A", "A\B" and "A\B\C", creating
// each missing one; a key that already exists keeps its first spelling, and an empty path returns
// the hive.
RegKeyNode& RegistryImage::Create(const std::string& path) {
    RegKeyNode* node = Find("");
    size_t end = 0;
    while (end < path.size()) {
        end = path.find('\\', end + 1);
        if (end == std::string::npos) {
            end = path.size();
        }
        const std::string prefix = path.substr(0, end);
        RegKeyNode& entry = keys_[FoldCase(prefix)];
        if (entry.path.empty()) {
            entry.path = prefix;
        }
        node = &entry;
    }
    return *node;
}

std::vector<std::string> RegistryImage::Subkeys(const std::string& path) const {
    // Folded descendants of a key sort together, so the scan starts at lower_bound and stops at
    // the first key without the prefix; only direct children, with no further backslash, are
    // returned, in their stored spelling.
    const std::string prefix = path.empty() ? "" : FoldCase(path) + "\\";
    std::vector<std::string> names;
    for (auto it = keys_.lower_bound(prefix); it != keys_.end(); ++it) {
        if (it->first.compare(0, prefix.size(), prefix) != 0) {
            break;
        }
        // For the hive the prefix is empty, so the size check skips the hive's own entry.
        if (it->first.size() > prefix.size() &&
            it->first.find('\\', prefix.size()) == std::string::npos) {
            names.push_back(it->second.path.substr(prefix.size()));
        }
    }
    return names;
}

bool RegistryImage::HasSubkeys(const std::string& path) const {
    return !Subkeys(path).empty();
}

// Only this one key is removed, so children stay behind; DeleteKey refuses keys that still have
// subkeys.
void RegistryImage::Erase(const std::string& path) {
    if (!path.empty()) {
        keys_.erase(FoldCase(path));
    }
}

void RegistryImage::EraseTree(const std::string& path) {
    if (path.empty()) {
        return;
    }
    const std::string folded = FoldCase(path);
    // The trailing backslash keeps "A" from matching a sibling such as "AB".
    const std::string prefix = folded + "\\";
    for (auto it = keys_.begin(); it != keys_.end();) {
        if (it->first == folded || it->first.compare(0, prefix.size(), prefix) == 0) {
            it = keys_.erase(it);
        } else {
            ++it;
        }
    }
}

bool StorableName(const std::string& name) {
    return name.find_first_of("\r\n") == std::string::npos;
}

// Strips backslashes at both ends, e.g. "\Software\X\" gives "Software\X"; a null or empty path
// gives the hive.
bool NormaliseKeyPath(const char* path, std::string* normalised) {
    std::string p = path == nullptr ? "" : path;
    size_t begin = 0;
    while (begin < p.size() && p[begin] == '\\') {
        ++begin;
    }
    size_t end = p.size();
    while (end > begin && p[end - 1] == '\\') {
        --end;
    }
    p = p.substr(begin, end - begin);
    // The store keeps one key per line: a name with a line break could not be read back.
    if (p.find("\\\\") != std::string::npos || !StorableName(p)) {
        return false;
    }
    *normalised = p;
    return true;
}

// --- the file format -------------------------------------------------------------------------

bool ParseRegistryText(const std::string& input, RegistryImage* image, std::string* error) {
    *image = RegistryImage();
    // Copied so the prefix check below can drop bytes from the front.
    std::string text = input;
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) {
        text.erase(0, 3);
    }
    if (Trimmed(text).empty()) {
        return true;  // an empty file is an empty hive
    }
    std::vector<std::string> lines;
    size_t start = 0;
    // The <= also collects the text after the last newline, even when it is empty.
    while (start <= text.size()) {
        size_t nl = text.find('\n', start);
        if (nl == std::string::npos) {
            nl = text.size();
        }
        std::string line = text.substr(start, nl - start);
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        lines.push_back(line);
        start = nl + 1;
    }

    auto fail = [&](size_t index, const std::string& what) {
        *error = "line " + std::to_string(index + 1) + ": " + what;
        return false;
    };

    // Blank lines and comments may come before the header.
    bool headerSeen = false;
    RegKeyNode* key = nullptr;
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string line = Trimmed(lines[i]);
        if (line.empty() || line[0] == ';') {
            continue;
        }
        if (!headerSeen) {
            if (line != kHeader && line != kOldHeader) {
                return fail(i, std::string("the file must start with \"") + kHeader + "\"");
            }
            headerSeen = true;
            continue;
        }
        if (line[0] == '[') {
            if (line.back() != ']') {
                return fail(i, "']' missing at the end of the key");
            }
            const std::string name = line.substr(1, line.size() - 2);
            // The root runs up to the first backslash or to the end, so "[HKEY_LOCAL_MACHINE]"
            // names the hive itself.
            const size_t hiveEnd = std::min(name.find('\\'), name.size());
            if (FoldCase(name.substr(0, hiveEnd)) != kHive) {
                return fail(i, std::string("only keys under ") + kHive + " are kept");
            }
            std::string path;
            if (!NormaliseKeyPath(name.substr(hiveEnd).c_str(), &path)) {
                return fail(i, "empty key name component");
            }
            // A key that appears twice in the file gets one node, and the values of both sections
            // merge into it.
            key = &image->Create(path);
            continue;
        }
        if (line[0] == '"' || line[0] == '@') {
            if (key == nullptr) {
                return fail(i, "value outside a key");
            }
            std::string joined = line;
            const size_t first = i;
            // Long byte lists continue on the next line after a trailing backslash.
            while (joined.back() == '\\' && i + 1 < lines.size()) {
                joined.pop_back();
                joined += Trimmed(lines[++i]);
            }
            RegValue value;
            std::string what;
            if (!ParseValueLine(joined, &value, &what)) {
                return fail(first, what);
            }
            // A value repeated in a key replaces the earlier one's type and data.
            key->SetValue(std::move(value));
            continue;
        }
        return fail(i, "neither a key, a value nor a comment");
    }
    return true;
}

std::string FormatRegistryText(const RegistryImage& image) {
    std::string out = std::string(kHeader) + "\n";
    // Keys come in folded-path order, so a parent is written before its children.
    for (const auto& [folded, key] : image.Keys()) {
        // A key without values that has subkeys is implied by them.
        if (key.values.empty() && (folded.empty() || image.HasSubkeys(key.path))) {
            continue;
        }
        out += "\n[" + std::string(kHive) + (key.path.empty() ? "" : "\\" + key.path) + "]\n";
        for (const RegValue& value : key.values) {
            out += FormatValue(value) + "\n";
        }
    }
    return out;
}

// --- the store file --------------------------------------------------------------------------

RegistryStore::RegistryStore(std::string path) : path_(std::move(path)) {}

uint32_t RegistryStore::ReadFile(std::shared_ptr<const RegistryImage>* image) {
    std::string text;
    if (!fileio::ReadAll(path_, &text)) {
        // A missing file or folder reads as an empty hive, and the first successful Update creates
        // the file.
        if (errno == ENOENT || errno == ENOTDIR) {
            *image = std::make_shared<RegistryImage>();
            return win::kErrorSuccess;
        }
        return Win32ErrorFromErrno(errno);
    }
    auto parsed = std::make_shared<RegistryImage>();
    std::string error;
    if (!ParseRegistryText(text, parsed.get(), &error)) {
        // The warning is printed once for each distinct error, not on every read of the same
        // broken file.
        if (error != warnedAbout_) {
            warnedAbout_ = error;
            std::fprintf(stderr,
                         "eapi: the registry store %s is malformed (%s); it is treated as "
                         "unreadable and left untouched until it is repaired\n",
                         path_.c_str(), error.c_str());
        }
        // Update stops on this error, so a malformed file is never overwritten.
        return kErrorBadDb;
    }
    *image = std::move(parsed);
    return win::kErrorSuccess;
}

uint32_t RegistryStore::Read(std::shared_ptr<const RegistryImage>* image) {
    // The mutex orders reads against this process's own Updates; there is no file lock here, so a
    // read sees whichever complete file ReplaceAtomically last put in place.
    std::lock_guard<std::mutex> guard(mutex_);
    return ReadFile(image);
}

// Only a completely written copy replaces the store, never through a link; a failed one leaves
// it as it was.
uint32_t RegistryStore::WriteFile(const RegistryImage& image) {
    if (!fileio::ReplaceAtomically(path_, FormatRegistryText(image))) {
        return Win32ErrorFromErrno(errno);
    }
    return win::kErrorSuccess;
}

uint32_t RegistryStore::Update(const std::function<uint32_t(RegistryImage&)>& edit) {
    // The mutex comes first and the flock second, so threads and other processes take turns for
    // the whole read, edit and write, and no update loses another's change.
    std::lock_guard<std::mutex> guard(mutex_);
    // The store lies in the system root, which is made by installing a board, never here.
    const fileio::Fd lock = fileio::Open(path_ + ".lock", O_RDWR | O_CREAT);
    if (!lock.Valid()) {
        return Win32ErrorFromErrno(errno);
    }
    // The flock is held until Update returns, which covers the write.
    const fileio::FileLock locked(lock.Get());
    std::shared_ptr<const RegistryImage> current;
    uint32_t result = ReadFile(&current);
    if (result == win::kErrorSuccess) {
        // The edit works on a copy, so a failed edit leaves both the file and the shared image
        // unchanged.
        RegistryImage changed = *current;
        result = edit(changed);
        if (result == win::kErrorSuccess) {
            result = WriteFile(changed);
        }
    }
    return result;
}

}  // namespace platform::linux_backend

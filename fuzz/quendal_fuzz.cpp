// Quendal's profile parser and its search for the board marker. Input: a byte placing the
// rest as the firmware window (bit 0: at the end of a 64 KiB window of zeros, else the
// window is the rest itself), then the profile text, which is also the window's bytes.
// A parsed profile has only text and number values under a key; a marker found is in the
// window with its id of at most four characters.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/wintypes.h"
#include "setup/quendal/quendal.h"

namespace {

using fuzzing::Finding;

constexpr size_t kWindowSize = 0x10000;
constexpr size_t kLastMarkerStart = 65519;
constexpr size_t kMarkerChars = 6;

void CheckProfile(const std::string& text) {
    std::vector<ProfileValue> values;
    std::string problem;
    if (!ParseProfile(text, &values, &problem)) {
        // A text refused as a whole (UTF-16, or no section and no export title) has no
        // line to name; every other refusal says where the text went wrong.
        const bool wholeText = problem.rfind("the text is UTF-16", 0) == 0 ||
                               problem.rfind("no [HKEY_LOCAL_MACHINE", 0) == 0;
        if (!wholeText && problem.rfind("line ", 0) != 0) {
            Finding("a malformed profile refused without its line: " + problem);
        }
        return;
    }
    for (const ProfileValue& value : values) {
        if (value.type != win::kRegSz && value.type != win::kRegDword) {
            Finding("a profile value of another type than text or number");
        }
    }
}

// Where the id the search found can stand: right after a marker that starts in the first
// 65520 bytes of the window.
bool MarkerWithId(const std::vector<uint8_t>& window, const std::string& id) {
    for (const char* marker : {"$$ZEP-", "$$QAL-"}) {
        for (size_t pos = 0; pos + kMarkerChars <= window.size() && pos <= kLastMarkerStart;
             ++pos) {
            if (window[pos] != '$' || std::memcmp(window.data() + pos, marker, kMarkerChars) != 0) {
                continue;
            }
            const size_t at = pos + kMarkerChars;
            const size_t left = window.size() - at;
            if (left >= id.size() && std::memcmp(window.data() + at, id.data(), id.size()) == 0 &&
                (id.size() == 4 || left == id.size() || window[at + id.size()] == 0)) {
                return true;
            }
        }
    }
    return false;
}

void CheckMarker(const std::vector<uint8_t>& window) {
    std::string id = "unset";
    if (!FindBoardMarker(window, &id)) {
        return;
    }
    if (id.size() > 4 || id.find('\0') != std::string::npos) {
        Finding("a board id of more than four characters or with a zero byte");
    }
    if (!MarkerWithId(window, id)) {
        Finding("a board id \"" + id + "\" that follows no marker in the window");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    const bool atTheEnd = (data[0] & 1) != 0;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    CheckProfile(text);
    std::vector<uint8_t> window(text.begin(), text.end());
    if (atTheEnd && window.size() < kWindowSize) {
        window.insert(window.begin(), kWindowSize - window.size(), 0);
    }
    CheckMarker(window);
    return 0;
}

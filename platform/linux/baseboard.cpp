// The base-board query. A machine set up with a simulated EC board answers that board's
// strings; otherwise the firmware's DMI tables (as sysfs shows them) answer, one object.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/linux/backends.h"
#include "sim/board.h"

namespace platform::linux_backend {

namespace {

struct PropertySource {
    const char* property;  // as the management query names it
    const char* dmiFile;   // below the DMI folder
    std::string sim::BaseBoardStrings::*text;
};

constexpr PropertySource kProperties[] = {
    {"Manufacturer", "board_vendor", &sim::BaseBoardStrings::manufacturer},
    {"Product", "board_name", &sim::BaseBoardStrings::product},
    {"SerialNumber", "board_serial", &sim::BaseBoardStrings::serialNumber},
    {"Version", "board_version", &sim::BaseBoardStrings::version},
};

const PropertySource* FindProperty(const char* property) {
    for (const PropertySource& p : kProperties) {
        if (property != nullptr && FoldCase(p.property) == FoldCase(property)) {
            return &p;
        }
    }
    return nullptr;
}

// One DMI attribute: its text without the line feed; null when the firmware has none;
// unreadable when the file cannot be read (board_serial is root's only).
platform::BaseBoard::Object ReadDmi(const std::string& path) {
    platform::BaseBoard::Object object;
    FILE* file = std::fopen(path.c_str(), "r");
    if (file == nullptr) {
        object.result = errno == ENOENT ? PropertyResult::kNull : PropertyResult::kUnreadable;
        return object;
    }
    std::string text;
    char buffer[256];
    size_t n = 0;
    bool failed = false;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) != 0) {
        text.append(buffer, n);
    }
    failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) {
        object.result = PropertyResult::kUnreadable;
        return object;
    }
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) {
        text.pop_back();
    }
    object.result = PropertyResult::kText;
    object.text = text;
    return object;
}

}  // namespace

// COM has nothing to set up here; the depth is kept so teardown can be checked.
void LinuxBaseBoard::ComInitialize() {
    ++comDepth_;
}

void LinuxBaseBoard::ComUninitialize() {
    if (comDepth_ > 0) {
        --comDepth_;
    }
}

bool LinuxBaseBoard::QueryProperty(const char* property, std::vector<Object>* objects) {
    objects->clear();
    const PropertySource* source = FindProperty(property);

    std::string loadError;
    std::shared_ptr<SharedBoard> board = system_.EcBoard(&loadError);
    if (board == nullptr && !loadError.empty()) {
        system_.WarnOnce(
            "no base-board strings: the simulated board of the HELVAC service does "
            "not load: " +
            loadError);
        return false;
    }
    if (board != nullptr) {
        Object object;
        if (source != nullptr) {
            std::lock_guard<std::mutex> guard(board->mutex);
            object.result = PropertyResult::kText;
            object.text = board->board->BaseBoard().*(source->text);
        }
        objects->push_back(object);
        return true;
    }

    const std::string& folder = system_.Paths().dmiDirectory;
    struct stat st;
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        return false;  // no DMI tables: the query itself fails
    }
    Object object;  // a property the board class does not have cannot be read
    if (source != nullptr) {
        object = ReadDmi(folder + "/" + source->dmiFile);
    }
    objects->push_back(object);
    return true;
}

}  // namespace platform::linux_backend

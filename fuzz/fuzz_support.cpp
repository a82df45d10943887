/*
 * Implements the helpers the fuzz targets share. Input reads numbers and pieces from the front of
 * the data and yields zeros or empty results past its end. ScratchFolder makes the process's
 * folder at its first call and removes it at normal exit. It also clears away the folders of
 * earlier runs whose processes have ended. Send and OpenAndClose pass requests to a driver core
 * and check what comes back. Finding prints its message and aborts, so each failed check here
 * stops the run.
 */
#include "fuzz/fuzz_support.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

namespace fuzzing {

namespace fs = std::filesystem;

uint8_t Input::Byte() {
    return at_ < size_ ? data_[at_++] : 0;
}

uint16_t Input::Word() {
    const uint16_t low = Byte();
    // The low byte is read in its own statement so it always comes first; bytes 0x34 then 0x12
    // give 0x1234.
    return static_cast<uint16_t>(low | (Byte() << 8));
}

uint32_t Input::Dword() {
    const uint32_t low = Word();
    return low | (static_cast<uint32_t>(Word()) << 16);
}

std::vector<uint8_t> Input::Bytes(size_t count) {
    // The inner min keeps the subtraction from wrapping once at_ reaches size_; with size 10, at_
    // 8 and count 5, n is 2.
    const size_t n = std::min(count, size_ - std::min(at_, size_));
    std::vector<uint8_t> bytes(data_ + at_, data_ + at_ + n);
    at_ += n;
    return bytes;
}

std::string Input::TextUntilZero() {
    std::string text;
    while (at_ < size_ && data_[at_] != 0) {
        text.push_back(static_cast<char>(data_[at_++]));
    }
    if (at_ < size_) {
        ++at_;  // the zero
    }
    return text;
}

namespace {

fs::path ScratchBase() {
    if (const char* tmp = std::getenv("TMPDIR"); tmp != nullptr && *tmp != '\0') {
        return tmp;
    }
    std::error_code ec;
    // /dev/shm is used only if it is a directory this process may write to.
    if (fs::is_directory("/dev/shm", ec) && ::access("/dev/shm", W_OK) == 0) {
        return "/dev/shm";
    }
    return "/tmp";
}

constexpr const char* kScratchPrefix = "eapi-fuzz-";

// A run that crashed could not remove its folder: the next run does, once its process is gone.
void RemoveFoldersOfEndedRuns(const fs::path& base) {
    std::error_code ec;
    for (const fs::directory_entry& entry : fs::directory_iterator(base, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(kScratchPrefix, 0) != 0) {
            continue;
        }
        char* end = nullptr;
        // For "eapi-fuzz-1234-ab12cd", strtol reads 1234 and leaves end on the '-', which the test
        // below requires.
        const long pid = std::strtol(name.c_str() + std::strlen(kScratchPrefix), &end, 10);
        // Signal 0 only checks that the process exists; the folder goes only on ESRCH, so a live
        // process of another user (EPERM) keeps its folder.
        if (pid > 0 && *end == '-' && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) {
            fs::remove_all(entry.path(), ec);
        }
    }
}

class Scratch {
  public:
    Scratch() {
        const fs::path base = ScratchBase();
        RemoveFoldersOfEndedRuns(base);
        // The process id in the name is what RemoveFoldersOfEndedRuns reads back; mkdtemp replaces
        // the six X characters in place.
        std::string pattern =
            (base / (kScratchPrefix + std::to_string(::getpid()) + "-XXXXXX")).string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            Finding("cannot make a scratch folder in " + base.string());
        }
        path_ = pattern;
    }
    ~Scratch() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    const std::string& Path() const { return path_; }

  private:
    std::string path_;
};

}  // namespace

const std::string& ScratchFolder() {
    // A function-local static is built at the first call and destroyed at normal exit; an abort
    // skips the destructor, which is why a later run clears the folder.
    static const Scratch scratch;
    return scratch.Path();
}

std::string SourcePath(const std::string& relative) {
    return std::string(EAPI_SOURCE_DIR) + "/" + relative;
}

std::string ReadSourceFile(const std::string& relative) {
    std::string text;
    if (!ReadWholeFile(SourcePath(relative), &text)) {
        Finding("cannot read " + SourcePath(relative));
    }
    return text;
}

bool ReadWholeFile(const std::string& path, std::string* contents) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    *contents = text.str();
    // Only bad() counts as failure, so an empty file reads as true with empty contents.
    return !in.bad();
}

void WriteWholeFile(const std::string& path, const std::string& contents) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << contents;
    // A failed open or a failed write both show as a failed flush.
    if (!out.flush()) {
        Finding("cannot write " + path);
    }
}

void Finding(const std::string& what) {
    std::fprintf(stderr, "fuzz finding: %s\n", what.c_str());
    std::abort();
}

Reply Send(kernel::DriverCore& core, uint32_t code, const std::vector<uint8_t>& in,
           uint32_t outputLength) {
    const auto inputLength = static_cast<uint32_t>(in.size());
    // Input and output share one buffer: 4 input bytes and an output length of 16 give 16 bytes,
    // the first 4 holding the input.
    std::vector<uint8_t> system(std::max(inputLength, outputLength));
    std::copy(in.begin(), in.end(), system.begin());
    kernel::Request request;
    request.major = kernel::Major::kDeviceControl;
    request.code = code;
    request.buffer = system.empty() ? nullptr : system.data();
    request.inputLength = inputLength;
    request.outputLength = outputLength;
    Reply reply;
    reply.status = core.Dispatch(request);
    // Dispatch's return value must equal the status the driver stored in the request.
    if (reply.status != request.status) {
        Finding("a request returned another status than it completed with");
    }
    if (win::NtSuccess(reply.status)) {
        // Without an output buffer nothing is copied back, whatever the count says.
        if (outputLength != 0 && request.information > outputLength) {
            Finding("a request returned " + std::to_string(request.information) +
                    " bytes into an output buffer of " + std::to_string(outputLength));
        }
        // Finding has aborted on any larger count, so the copy never reads past the buffer.
        const uint32_t copied = outputLength == 0 ? 0 : request.information;
        reply.output.assign(system.begin(), system.begin() + copied);
    }
    return reply;
}

void OpenAndClose(kernel::DriverCore& core) {
    for (const kernel::Major major : {kernel::Major::kCreate, kernel::Major::kClose}) {
        kernel::Request request;
        request.major = major;
        if (core.Dispatch(request) != request.status) {
            Finding("a create or close returned another status than it completed with");
        }
    }
}

void DriverHost::DebugPrint(const char* text) {
    (void)std::strlen(text);
}

void PlainLock::Acquire() {
    // The check runs before held_ is set, so a second Acquire stops the run instead of passing
    // unseen.
    if (held_) {
        Finding("the request lock was taken again while held");
    }
    held_ = true;
}

void PlainLock::Release() {
    if (!held_) {
        Finding("the request lock was released while free");
    }
    held_ = false;
}

}  // namespace fuzzing

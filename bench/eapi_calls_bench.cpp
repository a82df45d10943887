// What one EApi call costs an application: the public functions of libvelmar.so on simulated
// boards installed as a user installs them (eapi-sim-install into a root of their own), beside
// the cost of one sysfs attribute read on the same machine.
//
// Each board runs in a process of its own (the library serves one root per process). Every
// benchmark prints ns per call and, where the board's memory can be read, the port accesses
// per call. The "with a second process" benchmarks run while another process calls the
// library in a loop, on the same board or on a board of its own.
//
//   bin/eapi_calls_bench [--benchmark_filter=REGEX] [--benchmark_repetitions=N] ...
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "include/EApi.h"
#include "sim/board_memory.h"

namespace {

struct BoardUnderTest {
    const char* name;      // the description's stem in sim/boards
    const char* profiles;  // its profile folder, or "" for the default one
};

constexpr BoardUnderTest kBoards[] = {
    {"default", ""},
    {"sio-it87", "sio-it87.pro"},
    {"sio-f81865", "sio-f81865.pro"},
};

std::string g_programDir;

std::string BoardsDir() {
    return std::string(EAPI_SOURCE_DIR) + "/sim/boards";
}

// A fresh root with the board installed, as a user would make it. Empty when that fails.
std::string InstallBoard(const BoardUnderTest& board, const std::string& tag) {
    char pattern[] = "/tmp/eapi-bench-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) {
        return {};
    }
    const std::string root = std::string(pattern) + "/" + tag;
    std::filesystem::create_directories(root);
    std::string command = "EAPI_ROOT='" + root + "' '" + g_programDir + "/eapi-sim-install' '" +
                          BoardsDir() + "/" + board.name + ".json'";
    if (board.profiles[0] != '\0') {
        command += " '" + BoardsDir() + "/" + board.profiles + "'";
    }
    command += " >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) {
        std::fprintf(stderr, "cannot install %s into %s\n", board.name, root.c_str());
        return {};
    }
    return root;
}

// The port accesses the board has seen, read from its memory file as every process maps it.
class PortCounter {
  public:
    explicit PortCounter(const std::string& memoryPath) {
        const int fd = ::open(memoryPath.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            return;
        }
        void* map = ::mmap(nullptr, sizeof(sim::BoardMemoryLayout), PROT_READ, MAP_SHARED, fd, 0);
        ::close(fd);
        if (map != MAP_FAILED) {
            layout_ = static_cast<const sim::BoardMemoryLayout*>(map);
        }
    }
    ~PortCounter() {
        if (layout_ != nullptr) {
            ::munmap(const_cast<sim::BoardMemoryLayout*>(layout_), sizeof(sim::BoardMemoryLayout));
        }
    }
    PortCounter(const PortCounter&) = delete;
    PortCounter& operator=(const PortCounter&) = delete;

    bool Usable() const { return layout_ != nullptr; }
    uint64_t Now() const {
        return layout_ == nullptr ? 0 : __atomic_load_n(&layout_->portAccesses, __ATOMIC_RELAXED);
    }

  private:
    const sim::BoardMemoryLayout* layout_ = nullptr;
};

PortCounter* g_ports = nullptr;

// Runs `call` as one benchmark iteration; the status must be `expected`.
void RunCall(benchmark::State& state, uint32_t expected, const std::function<uint32_t()>& call) {
    const uint64_t before = g_ports != nullptr ? g_ports->Now() : 0;
    for (auto _ : state) {
        const uint32_t status = call();
        if (status != expected) {
            char text[64];
            std::snprintf(text, sizeof text, "status 0x%08X", status);
            state.SkipWithError(text);
            break;
        }
    }
    if (g_ports != nullptr && g_ports->Usable()) {
        state.counters["ports/call"] = benchmark::Counter(
            static_cast<double>(g_ports->Now() - before), benchmark::Counter::kAvgIterations);
    }
}

// A second process that calls the library in a loop on `root` until it is stopped.
pid_t StartBusyProcess(const std::string& root) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setenv("EAPI_ROOT", root.c_str(), 1);
        if (EApiLibInitialize() != EAPI_STATUS_SUCCESS) {
            ::_exit(1);
        }
        uint32_t value = 0;
        for (;;) {
            EApiBoardGetValue(EAPI_ID_HWMON_CPU_TEMP, &value);
        }
    }
    return pid;
}

void StopProcess(pid_t pid) {
    if (pid > 0) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
}

struct Call {
    const char* name;
    uint32_t expected;  // by board: the default board, then the Super-I/O ones
    std::function<uint32_t()> run;
};

uint32_t GetValue(uint32_t id) {
    uint32_t value = 0;
    return EApiBoardGetValue(id, &value);
}

uint32_t GetLevel() {
    uint32_t level = 0;
    return EApiGPIOGetLevel(EAPI_ID_GPIO_BANK00, 0xFF, &level);
}

uint32_t Read4() {
    uint8_t bytes[4];
    return EApiStorageAreaRead(EAPI_ID_STORAGE_STD, 0, bytes, sizeof bytes, sizeof bytes);
}

// The status each board gives: what it has answers success, what it lacks its own status.
uint32_t Expected(const std::string& board, const char* call) {
    const bool ec = board == "default";
    const std::string name = call;
    if (name == "EApiStorageAreaRead(4 bytes)") {
        return ec ? EAPI_STATUS_SUCCESS : EAPI_STATUS_READ_ERROR;
    }
    if (name == "EApiGPIOGetLevel(bank 0)" && board == "sio-it87") {
        return EAPI_STATUS_UNSUPPORTED;
    }
    return EAPI_STATUS_SUCCESS;
}

void RegisterBoard(const std::string& board, const std::string& root,
                   const std::string& otherBoardRoot) {
    const std::vector<Call> calls = {
        {"EApiBoardGetValue(CPU temperature)", 0, [] { return GetValue(EAPI_ID_HWMON_CPU_TEMP); }},
        {"EApiBoardGetValue(CPU fan)", 0, [] { return GetValue(EAPI_ID_HWMON_FAN_CPU); }},
        {"EApiGPIOGetLevel(bank 0)", 0, GetLevel},
        {"EApiStorageAreaRead(4 bytes)", 0, Read4},
        {"EApiWDogTrigger", 0, [] { return EApiWDogTrigger(); }},
    };
    for (const Call& call : calls) {
        const uint32_t expected = Expected(board, call.name);
        const auto run = call.run;
        benchmark::RegisterBenchmark(
            (board + "/" + call.name).c_str(),
            [expected, run](benchmark::State& state) { RunCall(state, expected, run); });
    }
    // The same call while a second process works on this board, or on one of its own.
    const auto withSecond = [](const std::string& busyRoot) {
        return [busyRoot](benchmark::State& state) {
            const pid_t busy = StartBusyProcess(busyRoot);
            ::usleep(200 * 1000);  // its initialisation is over
            RunCall(state, EAPI_STATUS_SUCCESS, [] { return GetValue(EAPI_ID_HWMON_CPU_TEMP); });
            StopProcess(busy);
        };
    };
    benchmark::RegisterBenchmark(
        (board + "/EApiBoardGetValue(CPU temperature), second process on the same board").c_str(),
        withSecond(root))
        ->UseRealTime();
    if (!otherBoardRoot.empty()) {
        benchmark::RegisterBenchmark(
            (board + "/EApiBoardGetValue(CPU temperature), second process on a board of its own")
                .c_str(),
            withSecond(otherBoardRoot))
            ->UseRealTime();
    }
}

// One sysfs attribute read as monitoring programs do it: pread of an open file.
void RegisterSysfs() {
    static const char* const kCandidates[] = {
        "/sys/class/thermal/thermal_zone0/temp", "/sys/class/hwmon/hwmon0/temp1_input",
        "/sys/devices/system/cpu/online", "/sys/kernel/mm/transparent_hugepage/enabled"};
    for (const char* path : kCandidates) {
        const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
        char probe[64];
        if (fd < 0 || ::pread(fd, probe, sizeof probe, 0) <= 0) {
            if (fd >= 0) {
                ::close(fd);
            }
            continue;
        }
        benchmark::RegisterBenchmark(
            (std::string("sysfs/pread ") + path).c_str(), [fd](benchmark::State& state) {
                char text[64];
                for (auto _ : state) {
                    benchmark::DoNotOptimize(::pread(fd, text, sizeof text, 0));
                }
            });
        return;
    }
}

// Runs the benchmarks of one board in a child process on a root of its own.
int RunBoard(const BoardUnderTest& board, int argc, char** argv) {
    const std::string root = InstallBoard(board, "board");
    const std::string otherRoot = InstallBoard(board, "other");
    if (root.empty()) {
        return 1;
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::setenv("EAPI_ROOT", root.c_str(), 1);
        benchmark::Initialize(&argc, argv);
        const uint32_t status = EApiLibInitialize();
        if (status != EAPI_STATUS_SUCCESS) {
            std::fprintf(stderr, "%s: EApiLibInitialize: 0x%08X\n", board.name, status);
            ::_exit(1);
        }
        uint32_t seconds = 60;
        EApiWDogStart(0, 0, seconds * 1000);  // triggers need a running watchdog
        PortCounter ports(root + "/state/" + board.name + ".board");
        g_ports = &ports;
        RegisterBoard(board.name, root, otherRoot);
        benchmark::RunSpecifiedBenchmarks();
        EApiWDogStop();
        EApiLibUnInitialize();
        benchmark::Shutdown();
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    std::filesystem::remove_all(std::filesystem::path(root).parent_path());
    if (!otherRoot.empty()) {
        std::filesystem::remove_all(std::filesystem::path(otherRoot).parent_path());
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

}  // namespace

int main(int argc, char** argv) {
    g_programDir = std::filesystem::canonical("/proc/self/exe").parent_path().string();
    int failures = 0;
    for (const BoardUnderTest& board : kBoards) {
        failures += RunBoard(board, argc, argv) != 0 ? 1 : 0;
    }
    const pid_t child = ::fork();
    if (child == 0) {
        benchmark::Initialize(&argc, argv);
        RegisterSysfs();
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        ::_exit(0);
    }
    ::waitpid(child, nullptr, 0);
    return failures == 0 ? 0 : 1;
}

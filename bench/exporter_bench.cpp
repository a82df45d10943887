// One scrape of the metrics as eapi-exporter serves it: the library initialised, every board
// string and value of the metrics read, the library un-initialised, the text formatted. On
// the default simulated board and on the F81865 Super-I/O board, each installed into a root
// of its own by eapi-sim-install.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/metrics/board_read.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

// A fresh system root with the board installed; EAPI_ROOT names it for the scrapes.
fs::path InstallBoard(const std::string& board, const std::string& profiles) {
    std::string root = (fs::temp_directory_path() / "exporter-bench-XXXXXX").string();
    if (mkdtemp(root.data()) == nullptr) {
        std::perror("mkdtemp");
        std::exit(1);
    }
    setenv("EAPI_ROOT", root.c_str(), 1);
    std::string program = SIM_INSTALL_PATH;
    std::string description = std::string(EAPI_SOURCE_DIR) + "/sim/boards/" + board;
    std::string profileFolder = std::string(EAPI_SOURCE_DIR) + "/sim/boards/" + profiles;
    char* argv[] = {program.data(), description.data(), profileFolder.data(), nullptr};
    pid_t pid = 0;
    int status = 0;
    if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0 ||
        waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "cannot install %s into %s\n", board.c_str(), root.c_str());
        std::exit(1);
    }
    return root;
}

void Scrape(benchmark::State& state, const char* board, const char* profiles) {
    const fs::path root = InstallBoard(board, profiles);
    size_t bytes = 0;
    for (auto _ : state) {
        const eapi_tools::BoardScrape scrape = eapi_tools::ScrapeBoard();
        if (scrape.Failed()) {
            state.SkipWithError(scrape.errors.empty() ? "scrape failed" : scrape.errors[0].c_str());
            break;
        }
        const std::string text = eapi_tools::FormatMetrics(scrape, 0);
        bytes = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    state.counters["text_bytes"] = static_cast<double>(bytes);
    std::error_code ignored;
    fs::remove_all(root, ignored);
}

void BM_ScrapeDefaultBoard(benchmark::State& state) {
    Scrape(state, "default.json", "");
}
BENCHMARK(BM_ScrapeDefaultBoard)->Unit(benchmark::kMillisecond);

void BM_ScrapeSuperIoBoard(benchmark::State& state) {
    Scrape(state, "sio-f81865.json", "sio-f81865.pro");
}
BENCHMARK(BM_ScrapeSuperIoBoard)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

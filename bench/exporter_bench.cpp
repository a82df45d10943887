// One scrape of the metrics as eapi-exporter serves it: the library initialised, every board
// string and value of the metrics read, the library un-initialised, the text formatted. On
// the board of $EAPI_ROOT when it is set, else on the default simulated board, which the
// bench installs into a root of its own with eapi-sim-install. (The library takes its root
// once per process, so one run measures one board.)
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "tools/metrics/board_read.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

// The root the bench made, removed at exit.
fs::path g_madeRoot;

void RemoveMadeRoot() {
    std::error_code ignored;
    fs::remove_all(g_madeRoot, ignored);
}

// The default board installed into a fresh root, which EAPI_ROOT then names.
void InstallDefaultBoard() {
    std::string root = (fs::temp_directory_path() / "exporter-bench-XXXXXX").string();
    if (mkdtemp(root.data()) == nullptr) {
        std::perror("mkdtemp");
        std::exit(1);
    }
    g_madeRoot = root;
    std::atexit(RemoveMadeRoot);
    setenv("EAPI_ROOT", root.c_str(), 1);
    std::string program = SIM_INSTALL_PATH;
    std::string description = std::string(EAPI_SOURCE_DIR) + "/sim/boards/default.json";
    std::string profiles = std::string(EAPI_SOURCE_DIR) + "/sim/boards";
    char* argv[] = {program.data(), description.data(), profiles.data(), nullptr};
    pid_t pid = 0;
    int status = 0;
    if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0 ||
        waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "cannot install the default board into %s\n", root.c_str());
        std::exit(1);
    }
}

void BM_Scrape(benchmark::State& state) {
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
}
BENCHMARK(BM_Scrape)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    const char* root = std::getenv("EAPI_ROOT");
    if (root == nullptr || root[0] == '\0') {
        InstallDefaultBoard();
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// eapi metrics: the board in the Prometheus text format, as eapi-exporter serves it, for
// node_exporter's textfile collector.
#include <cstdio>
#include <string>

#include "tools/eapi/commands.h"
#include "tools/eapi/session.h"
#include "tools/metrics/board_read.h"

namespace eapi_cli {

namespace {

// Each read error goes to stderr as "eapi: ..." before the metrics. The text is printed to stdout
// even after a failure. FormatMetrics gets 1 when any read failed and 0 otherwise, and the exit
// status follows the same test.
int PrintMetrics() {
    const eapi_tools::BoardScrape scrape = eapi_tools::ReadBoardMetrics();
    for (const std::string& error : scrape.errors) {
        std::fprintf(stderr, "eapi: %s\n", error.c_str());
    }
    const std::string text = eapi_tools::FormatMetrics(scrape, scrape.Failed() ? 1 : 0);
    std::fputs(text.c_str(), stdout);
    return scrape.Failed() ? kExitFailed : kExitOk;
}

}  // namespace

void AddMetricsCommand(CLI::App& app, Cli& cli) {
    CLI::App* metrics = AddCommand(
        &app, "metrics", "Print the board's values in the Prometheus text format",
        "The same text as eapi-exporter serves at /metrics: temperatures (°C), voltages (V),\n"
        "fan speeds (rpm), the boot counter, the running time (s) and the board's strings as\n"
        "labels of eapi_board_info. Values the board lacks are left out. For node_exporter's\n"
        "textfile collector, write to a temporary file and rename it:\n"
        "  eapi metrics > DIR/eapi.prom.tmp && mv DIR/eapi.prom.tmp DIR/eapi.prom\n"
        "A value that cannot be read is named on stderr, left out, and makes the exit status 1.");
    // The --json flag is ignored: the output is always the Prometheus text.
    OnChosenWithLibrary(metrics, cli, [](bool) { return PrintMetrics(); });
}

}  // namespace eapi_cli

// Runs eapi-exporter and `eapi metrics` as an operator would, on simulated boards in fresh
// system roots, and checks their text with Prometheus's own tools: promtool, and a real
// Prometheus server (on 127.0.0.1, with a data folder of its own) that scrapes two exporters
// and answers queries through its HTTP API. Every wait is bounded.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "tests/fleet/fleet_programs.h"
#include "tests/support/program_run.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using nlohmann::json;
using testing_support::BackgroundProgram;
using testing_support::FindTool;
using testing_support::kEapiPath;
using testing_support::kExporterPath;
using testing_support::kSimInstallPath;
using testing_support::kSourceDir;
using testing_support::RunProgram;
using testing_support::RunResult;
using testing_support::TempRoot;

constexpr auto kPromptly = 15s;

// The value of the sample `series` (name and labels as printed) in a metrics text.
std::optional<std::string> SampleValue(const std::string& text, const std::string& series) {
    const size_t at = text.find("\n" + series + " ");
    if (at == std::string::npos) {
        return std::nullopt;
    }
    const size_t start = at + series.size() + 2;
    return text.substr(start, text.find('\n', start) - start);
}

// A simulated board installed into a fresh root: `board` is a description of sim/boards,
// `profiles` its profile folder there.
struct Board {
    Board(const char* board, const char* profiles) : root("exporter-e2e") {
        const RunResult install = RunProgram(kSimInstallPath,
                                             {std::string(kSourceDir) + "/sim/boards/" + board,
                                              std::string(kSourceDir) + "/sim/boards/" + profiles},
                                             root.path());
        installed = install.exitCode == 0;
        EXPECT_TRUE(installed) << install.err;
    }
    TempRoot root;
    bool installed = false;
};

// An exporter on a free port of 127.0.0.1, serving the board of `root`.
struct Exporter {
    explicit Exporter(const fs::path& root)
        : program(kExporterPath, {"--listen", "127.0.0.1:0"}, root, {}, "eapi-exporter") {
        EXPECT_TRUE(program.WaitForErr("serving http://127.0.0.1:", kPromptly)) << program.Err();
        std::smatch match;
        const std::string err = program.Err();
        if (std::regex_search(err, match, std::regex("serving http://127\\.0\\.0\\.1:([0-9]+)/"))) {
            port = std::stoi(match[1]);
        }
        EXPECT_GT(port, 0) << err;
    }

    httplib::Result Get(const std::string& path) {
        httplib::Client client("127.0.0.1", port);
        client.set_connection_timeout(5);
        client.set_read_timeout(10);
        return client.Get(path.c_str());
    }

    BackgroundProgram program;
    int port = 0;
};

class MetricsE2e : public ::testing::Test {
  protected:
    void SetUp() override {
        promtool_ = FindTool("promtool");
        ASSERT_FALSE(promtool_.empty())
            << "promtool is not installed: scripts/setup installs it (Debian package prometheus)";
    }

    // promtool check metrics on a metrics text: its exit status and what it said.
    RunResult CheckMetrics(const std::string& text, const fs::path& folder) {
        const fs::path file = folder / "metrics.prom";
        std::ofstream(file) << text;
        return RunProgram(
            "/bin/sh", {"-c", "\"$0\" check metrics < \"$1\"", promtool_, file.string()}, folder);
    }

    std::string promtool_;
};

TEST_F(MetricsE2e, EapiMetricsPrintsTheDefaultBoardForPrometheus) {
    Board board("default.json", "");
    ASSERT_TRUE(board.installed);
    const RunResult run = RunProgram(kEapiPath, {"metrics"}, board.root.path());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::string& text = run.out;
    const std::map<std::string, std::string> expected = {
        {"eapi_up", "1"},
        {"eapi_board_info{manufacturer=\"Simulated "
         "Boards\",name=\"SIM-EC-1\",serial=\"SIM-000001\","
         "bios=\"1.00\"}",
         "1"},
        {"eapi_boots_total", "16"},
        {"eapi_temperature_celsius{sensor=\"cpu\"}", "45.0"},
        {"eapi_temperature_celsius{sensor=\"system\"}", "38.0"},
        {"eapi_voltage_volts{rail=\"vbat\"}", "3.050"},
        {"eapi_fan_speed_rpm{fan=\"cpu\"}", "3200"},
        {"eapi_fan_speed_rpm{fan=\"system\"}", "1850"},
        {"eapi_scrape_errors_total", "0"},
    };
    for (const auto& [series, value] : expected) {
        EXPECT_EQ(SampleValue("\n" + text, series), value) << series << "\n" << text;
    }
    const int seconds = std::stoi(SampleValue(text, "eapi_running_time_seconds").value_or("0"));
    EXPECT_GE(seconds, 1234 * 60);
    EXPECT_LE(seconds, 1236 * 60);
    // The board has no chipset temperature, 2.5 V or 5 V standby rail: left out, not 0.
    for (const char* absent : {"sensor=\"chipset\"", "rail=\"2v5\"", "rail=\"5vsb\""}) {
        EXPECT_EQ(text.find(absent), std::string::npos) << absent;
    }
    const RunResult checked = CheckMetrics(text, board.root.path());
    EXPECT_EQ(checked.exitCode, 0) << checked.out << checked.err;
    EXPECT_EQ(checked.out + checked.err, "");
}

TEST_F(MetricsE2e, ExporterServesTheSameTextOverHttp) {
    Board board("default.json", "");
    ASSERT_TRUE(board.installed);
    Exporter exporter(board.root.path());
    const httplib::Result scraped = exporter.Get("/metrics");
    ASSERT_TRUE(scraped) << httplib::to_string(scraped.error());
    EXPECT_EQ(scraped->status, 200);
    EXPECT_EQ(scraped->get_header_value("Content-Type"),
              "text/plain; version=0.0.4; charset=utf-8");
    const RunResult printed = RunProgram(kEapiPath, {"metrics"}, board.root.path());
    // The same text but for the running-time meter, which may have turned a minute meanwhile.
    const std::regex meter("\neapi_running_time_seconds [0-9]+\n");
    EXPECT_EQ(std::regex_replace(scraped->body, meter, "\n"),
              std::regex_replace(printed.out, meter, "\n"));
    const RunResult checked = CheckMetrics(scraped->body, board.root.path());
    EXPECT_EQ(checked.exitCode, 0) << checked.out << checked.err;

    const httplib::Result index = exporter.Get("/");
    ASSERT_TRUE(index);
    EXPECT_EQ(index->status, 200);
    EXPECT_NE(index->body.find("href=\"/metrics\""), std::string::npos);
    const httplib::Result missing = exporter.Get("/nothing");
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->status, 404);

    exporter.program.Signal(SIGTERM);
    EXPECT_EQ(exporter.program.WaitExit(kPromptly), 0) << exporter.program.Err();
}

// Without a board every scrape still answers: the board is down and the failures count; the
// log names the failure once, not at every scrape.
TEST_F(MetricsE2e, ExporterWithoutABoardCountsFailedScrapes) {
    TempRoot empty("exporter-no-board");
    Exporter exporter(empty.path());
    for (const char* count : {"1", "2", "3"}) {
        const httplib::Result scraped = exporter.Get("/metrics");
        ASSERT_TRUE(scraped);
        EXPECT_EQ(scraped->status, 200);
        EXPECT_EQ(SampleValue("\n" + scraped->body, "eapi_up"), "0") << scraped->body;
        EXPECT_EQ(SampleValue(scraped->body, "eapi_scrape_errors_total"), count);
        EXPECT_EQ(scraped->body.find("eapi_temperature_celsius"), std::string::npos);
        const RunResult checked = CheckMetrics(scraped->body, empty.path());
        EXPECT_EQ(checked.exitCode, 0) << checked.out << checked.err;
    }
    const std::string err = exporter.program.Err();
    const size_t first = err.find("EApiLibInitialize (no board device) failed");
    EXPECT_NE(first, std::string::npos) << err;
    EXPECT_EQ(err.find("EApiLibInitialize", first + 1), std::string::npos) << err;

    const RunResult noBoard = RunProgram(kEapiPath, {"metrics"}, empty.path());
    EXPECT_EQ(noBoard.exitCode, 3);
    EXPECT_EQ(noBoard.out, "");
}

TEST_F(MetricsE2e, ExporterRefusesWhatItCannotServe) {
    TempRoot root("exporter-refused");
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        std::string said;
    };
    Exporter taken(root.path());
    const std::string inUse = "127.0.0.1:" + std::to_string(taken.port);
    const Case cases[] = {
        {{"--listen", "9879"}, 2, "has no port"},
        {{"--listen", "127.0.0.1:70000"}, 2, "the port must be a number from 0 to 65535"},
        {{"--listen", inUse}, 1, "cannot listen on " + inUse},
        {{"--listen", "192.0.2.1:9879"}, 1, "cannot listen on 192.0.2.1:9879"},
        {{"--bogus"}, 2, "--bogus"},
    };
    for (const Case& c : cases) {
        // An exporter that serves after all is ended (exit status 124) rather than waited for.
        std::vector<std::string> args = {"20", kExporterPath};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const RunResult run = RunProgram("/usr/bin/timeout", args, root.path());
        EXPECT_EQ(run.exitCode, c.exitCode) << testing::PrintToString(c.args) << run.err;
        EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
    }
}

// A free TCP port of 127.0.0.1 at this moment, for a program that cannot be told port 0.
int FreePort() {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
        port = ntohs(address.sin_port);
    }
    close(fd);
    return port;
}

// The instant vector of a PromQL query, by the instance label of each series.
std::map<std::string, double> Query(int port, const std::string& promql) {
    httplib::Client client("127.0.0.1", port);
    client.set_connection_timeout(5);
    client.set_read_timeout(10);
    const httplib::Params params{{"query", promql}};
    const httplib::Result answer = client.Get("/api/v1/query", params, httplib::Headers{});
    std::map<std::string, double> values;
    if (!answer || answer->status != 200) {
        return values;
    }
    const json document = json::parse(answer->body, nullptr, false);
    if (document.is_discarded() || document.value("status", "") != "success") {
        return values;
    }
    for (const json& series : document["data"]["result"]) {
        values[series["metric"]["instance"].get<std::string>()] =
            std::stod(series["value"][1].get<std::string>());
    }
    return values;
}

// Prometheus scrapes the exporters of the default EC board and of the F81865 Super-I/O board
// (one job, two targets) and answers the CPU temperature and fan speed of both.
TEST_F(MetricsE2e, PrometheusScrapesTwoBoards) {
    const std::string prometheus = FindTool("prometheus");
    ASSERT_FALSE(prometheus.empty())
        << "prometheus is not installed: scripts/setup installs it (Debian package prometheus)";
    Board ec("default.json", "");
    Board superIo("sio-f81865.json", "sio-f81865.pro");
    ASSERT_TRUE(ec.installed && superIo.installed);
    Exporter ecExporter(ec.root.path());
    Exporter superIoExporter(superIo.root.path());
    const std::string ecTarget = "127.0.0.1:" + std::to_string(ecExporter.port);
    const std::string superIoTarget = "127.0.0.1:" + std::to_string(superIoExporter.port);

    // What each board shows through `eapi metrics`, to compare with what Prometheus stored.
    std::map<std::string, std::string> printed;
    for (const auto& [target, root] :
         {std::pair{ecTarget, ec.root.path()}, std::pair{superIoTarget, superIo.root.path()}}) {
        const RunResult run = RunProgram(kEapiPath, {"metrics"}, root);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        printed[target] = "\n" + run.out;
    }

    TempRoot server("prometheus-e2e");
    const fs::path config = server.path() / "prometheus.yml";
    // A scrape's time limit is its interval: 5 s leave room for a sanitizer build's scrape.
    std::ofstream(config) << "global:\n"
                             "  scrape_interval: 5s\n"
                             "  scrape_timeout: 5s\n"
                             "  evaluation_interval: 5s\n"
                             "scrape_configs:\n"
                             "  - job_name: eapi\n"
                             "    static_configs:\n"
                             "      - targets: ['"
                          << ecTarget << "', '" << superIoTarget << "']\n";
    const RunResult checked =
        RunProgram(promtool_.c_str(), {"check", "config", config.string()}, server.path());
    ASSERT_EQ(checked.exitCode, 0) << checked.out << checked.err;
    const int port = FreePort();
    ASSERT_GT(port, 0);
    BackgroundProgram prometheusServer(prometheus.c_str(),
                                       {"--config.file=" + config.string(),
                                        "--storage.tsdb.path=" + (server.path() / "data").string(),
                                        "--web.listen-address=127.0.0.1:" + std::to_string(port)},
                                       server.path(), {}, "prometheus");
    ASSERT_TRUE(prometheusServer.WaitForErr("Server is ready to receive web requests", 60s))
        << prometheusServer.Err();

    const struct {
        const char* promql;
        const char* series;
    } queries[] = {
        {"eapi_temperature_celsius{sensor=\"cpu\"}", "eapi_temperature_celsius{sensor=\"cpu\"}"},
        {"eapi_fan_speed_rpm{fan=\"cpu\"}", "eapi_fan_speed_rpm{fan=\"cpu\"}"},
    };
    for (const auto& query : queries) {
        std::map<std::string, double> values;
        const auto deadline = std::chrono::steady_clock::now() + 90s;
        while (values.size() < 2 && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(500ms);
            values = Query(port, query.promql);
        }
        ASSERT_EQ(values.size(), 2u) << query.promql << "\n" << prometheusServer.Err();
        for (const std::string& target : {ecTarget, superIoTarget}) {
            const std::optional<std::string> value = SampleValue(printed[target], query.series);
            ASSERT_TRUE(value) << target << printed[target];
            EXPECT_DOUBLE_EQ(values[target], std::stod(*value)) << query.promql << " " << target;
        }
    }
    EXPECT_EQ(Query(port, "eapi_temperature_celsius{sensor=\"cpu\"}")[ecTarget], 45.0);
    EXPECT_EQ(Query(port, "eapi_fan_speed_rpm{fan=\"cpu\"}")[ecTarget], 3200.0);
    EXPECT_EQ(Query(port, "up{job=\"eapi\"}").size(), 2u);
}

}  // namespace

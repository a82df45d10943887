// What an operator of a fleet takes from this tree, checked with the tools that will read it:
// the services' systemd units with systemd-analyze, and the README's Prometheus scrape
// configuration and alerting rules with promtool (the rules also against sample series).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/fleet/fleet_programs.h"
#include "tests/support/program_run.h"

namespace {

namespace fs = std::filesystem;
using testing_support::FindTool;
using testing_support::kSourceDir;
using testing_support::kWatchdogdPath;
using testing_support::RunProgram;
using testing_support::RunResult;
using testing_support::TempRoot;

// Copies the stream buffer whole, so the text keeps its newlines exactly; the README search
// depends on them.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The ```yaml blocks of the README's section that starts with `heading`.
std::vector<std::string> YamlBlocksOfSection(const std::string& heading) {
    const std::string readme = ReadFile(fs::path(kSourceDir) / "README.md");
    // The heading must fill a whole line between two newlines, so a longer heading that merely
    // starts with it does not match. A missing heading yields no blocks, which the caller's count
    // check reports.
    const size_t start = readme.find("\n" + heading + "\n");
    if (start == std::string::npos) {
        return {};
    }
    // The section ends at the next second-level heading; starting from start + 1 skips the newline
    // that opens this one. With no later heading, end is npos and substr takes the rest of the
    // README.
    const size_t end = readme.find("\n## ", start + 1);
    const std::string section = readme.substr(start, end - start);
    std::vector<std::string> blocks;
    size_t at = 0;
    // A block opens with a line reading exactly ```yaml; adding its 9 characters ("\n```yaml\n")
    // puts `at` on the first YAML line.
    while ((at = section.find("\n```yaml\n", at)) != std::string::npos) {
        at += 9;
        const size_t close = section.find("\n```\n", at);
        // The length close - at + 1 keeps the block's final newline: a block "a: 1\n" before the
        // fence yields "a: 1\n". The next search then resumes from the closing fence.
        blocks.push_back(section.substr(at, close - at + 1));
        at = close;
    }
    return blocks;
}

// Sample series for the README's rules: board b1 runs hot, loses its CPU fan and is reset
// at minute 5; board b2 cannot be scraped at all.
constexpr const char* kRuleTests = R"yaml(rule_files:
  - eapi-alerts.yml
evaluation_interval: 1m
tests:
  - interval: 1m
    input_series:
      - series: 'eapi_temperature_celsius{instance="b1", job="eapi", sensor="cpu"}'
        values: '50x4 90x6'
      - series: 'eapi_temperature_celsius{instance="b1", job="eapi", sensor="system"}'
        values: '40x10'
      - series: 'eapi_fan_speed_rpm{instance="b1", job="eapi", fan="cpu"}'
        values: '3200x4 0x6'
      - series: 'eapi_fan_speed_rpm{instance="b1", job="eapi", fan="system"}'
        values: '1850x10'
      - series: 'eapi_boots_total{instance="b1", job="eapi"}'
        values: '16x4 17x6'
      - series: 'eapi_up{instance="b1", job="eapi"}'
        values: '1x10'
      - series: 'up{instance="b1", job="eapi"}'
        values: '1x10'
      - series: 'up{instance="b2", job="eapi"}'
        values: '0x10'
    alert_rule_test:
      - eval_time: 4m
        alertname: EapiTemperatureHigh
        exp_alerts: []
      - eval_time: 8m
        alertname: EapiTemperatureHigh
        exp_alerts:
          - exp_labels: {severity: critical, instance: b1, job: eapi, sensor: cpu}
            exp_annotations:
              summary: "b1: cpu temperature 90 °C"
      - eval_time: 4m
        alertname: EapiFanStopped
        exp_alerts: []
      - eval_time: 8m
        alertname: EapiFanStopped
        exp_alerts:
          - exp_labels: {severity: critical, instance: b1, job: eapi, fan: cpu}
            exp_annotations:
              summary: "b1: the cpu fan has stopped"
      - eval_time: 4m
        alertname: EapiBoardReset
        exp_alerts: []
      - eval_time: 6m
        alertname: EapiBoardReset
        exp_alerts:
          - exp_labels: {severity: warning, instance: b1, job: eapi}
            exp_annotations:
              summary: "b1 was reset in the last hour (boot counter rose)"
      - eval_time: 3m
        alertname: EapiBoardUnreadable
        exp_alerts: []
      - eval_time: 8m
        alertname: EapiBoardUnreadable
        exp_alerts:
          - exp_labels: {severity: warning, instance: b2, job: eapi}
            exp_annotations:
              summary: "b2: the board's values cannot be read"
)yaml";

// gtest builds a fresh fixture for each test, so every test writes into a temporary folder of its
// own.
class FleetDocs : public ::testing::Test {
  protected:
    TempRoot folder_{"fleet-docs"};
};

// Each unit as installed, but naming the programs of this build, passes systemd-analyze
// verify without a word (systemd need not run: verify only loads the unit). Its manual
// page, which the unit names, is found on a manual path with this tree's pages.
TEST_F(FleetDocs, SystemdUnitsVerify) {
    const std::string analyze = FindTool("systemd-analyze");
    ASSERT_FALSE(analyze.empty()) << "systemd-analyze is not installed (Debian package systemd)";
    // Section 1 pages are looked up in a man1 folder under each MANPATH entry.
    const fs::path man1 = folder_.path() / "man" / "man1";
    fs::create_directories(man1);
    // Both units get the folder of the built watchdogd in place of @BINDIR@.
    const std::string bindir = fs::path(kWatchdogdPath).parent_path().string();
    std::vector<fs::path> units;
    for (const char* tool : {"watchdogd", "exporter"}) {
        const fs::path source = fs::path(kSourceDir) / "tools" / tool;
        for (const auto& entry : fs::directory_iterator(source)) {
            const fs::path path = entry.path();
            if (path.extension() == ".1") {
                fs::copy_file(path, man1 / path.filename());
            } else if (path.extension() == ".in" && path.stem().extension() == ".service") {
                std::string text = ReadFile(path);
                for (size_t at; (at = text.find("@BINDIR@")) != std::string::npos;) {
                    // Replaces every occurrence; 8 is the length of "@BINDIR@".
                    text.replace(at, 8, bindir);
                }
                // The unit is written under the template's stem, e.g. name.service, because
                // systemd takes the unit type from the file name's suffix.
                units.push_back(folder_.path() / path.stem());
                std::ofstream(units.back()) << text;
            }
        }
    }
    // One template per tool folder is expected; a missing or extra one fails here, before any
    // verify runs.
    ASSERT_EQ(units.size(), 2u);
    for (const fs::path& unit : units) {
        // env sets MANPATH for systemd-analyze alone, so the man pages copied above are the ones
        // it finds.
        const RunResult run = RunProgram(
            "/usr/bin/env",
            {"MANPATH=" + (folder_.path() / "man").string(), analyze, "verify", unit.string()},
            folder_.path());
        EXPECT_EQ(run.exitCode, 0) << unit << "\n" << run.out << run.err;
        // Output is checked as well as the exit status, because a warning can come with status 0.
        EXPECT_EQ(run.out + run.err, "") << unit;
    }
}

TEST_F(FleetDocs, ReadmePrometheusConfigurationAndRules) {
    const std::string promtool = FindTool("promtool");
    ASSERT_FALSE(promtool.empty())
        << "promtool is not installed: scripts/setup installs it (Debian package prometheus)";
    // This heading must match the README's line exactly, or no blocks are found.
    const std::vector<std::string> blocks =
        YamlBlocksOfSection("## Fleets: the watchdog service and Prometheus metrics");
    // The order is fixed: the scrape configuration first, then the rules.
    ASSERT_EQ(blocks.size(), 2u) << "the section's two yaml blocks: prometheus.yml, the rules";
    ASSERT_NE(blocks[0].find("scrape_configs:"), std::string::npos);
    ASSERT_NE(blocks[1].find("groups:"), std::string::npos);
    std::ofstream(folder_.path() / "prometheus.yml") << blocks[0];
    std::ofstream(folder_.path() / "eapi-alerts.yml") << blocks[1];
    // kRuleTests names eapi-alerts.yml by a relative path, so it is written beside that file.
    std::ofstream(folder_.path() / "eapi-alerts.test.yml") << kRuleTests;

    const std::vector<std::vector<std::string>> checks = {
        {"check", "config", (folder_.path() / "prometheus.yml").string()},
        {"check", "rules", (folder_.path() / "eapi-alerts.yml").string()},
        {"test", "rules", (folder_.path() / "eapi-alerts.test.yml").string()},
    };
    // Each check is an EXPECT rather than an ASSERT, so all three run and report even if an
    // earlier one fails.
    for (const std::vector<std::string>& check : checks) {
        const RunResult run = RunProgram(promtool.c_str(), check, folder_.path());
        EXPECT_EQ(run.exitCode, 0) << testing::PrintToString(check) << "\n" << run.out << run.err;
    }
}

}  // namespace

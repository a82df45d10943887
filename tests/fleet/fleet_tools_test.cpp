// The fleet programs' parts that need no board: the metrics text and its label escaping, the
// exporter's listen address, and the watchdog daemon's rules for its settings.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "include/EApi.h"
#include "tools/exporter/listen_address.h"
#include "tools/metrics/metrics.h"
#include "tools/watchdogd/options.h"

namespace {

using eapi_tools::BoardMetric;
using eapi_tools::BoardScrape;
using eapi_tools::EscapeLabelValue;
using eapi_tools::FormatMetrics;

// Looks the id up by a linear pass over BoardMetrics() and hands back a reference into that table;
// an id with no metric throws, which gtest reports as a failure of the test that asked.
const BoardMetric& MetricOf(uint32_t id) {
    for (const BoardMetric& metric : eapi_tools::BoardMetrics()) {
        if (metric.id == id) {
            return metric;
        }
    }
    throw std::runtime_error("no metric for the id");
}

// The whole text is compared at once, so a change to any HELP line, TYPE line, label or number
// format shows here; the expected board_info labels keep the order of the info pairs.
TEST(MetricsText, ScrapeOfABoard) {
    BoardScrape scrape;
    scrape.up = true;
    scrape.info = {{"manufacturer", "Simulated Boards"}, {"serial", "SIM-1"}};
    scrape.samples = {
        eapi_tools::SampleOf(MetricOf(EAPI_ID_BOARD_BOOT_COUNTER_VAL), 16),
        eapi_tools::SampleOf(MetricOf(EAPI_ID_HWMON_CPU_TEMP), 3181),
        eapi_tools::SampleOf(MetricOf(EAPI_ID_HWMON_VOLTAGE_12V), 12050),
        eapi_tools::SampleOf(MetricOf(EAPI_ID_HWMON_FAN_CPU), 3200),
    };
    // The second argument to FormatMetrics comes out as eapi_scrape_errors_total, here 2. Of the
    // samples, 3181 tenths of a Kelvin is expected as 45.0 and 12050 mV as 12.050, while the boot
    // counter and the fan speed pass through unscaled.
    EXPECT_EQ(
        FormatMetrics(scrape, 2),
        "# HELP eapi_up Whether the scrape could open the board (1) or not (0).\n"
        "# TYPE eapi_up gauge\n"
        "eapi_up 1\n"
        "# HELP eapi_board_info The board's identity in its labels; the value is always 1.\n"
        "# TYPE eapi_board_info gauge\n"
        "eapi_board_info{manufacturer=\"Simulated Boards\",serial=\"SIM-1\"} 1\n"
        "# HELP eapi_boots_total Boots of the board, from its boot counter (a rise is a reset).\n"
        "# TYPE eapi_boots_total counter\n"
        "eapi_boots_total 16\n"
        "# HELP eapi_temperature_celsius Temperature of a sensor.\n"
        "# TYPE eapi_temperature_celsius gauge\n"
        "eapi_temperature_celsius{sensor=\"cpu\"} 45.0\n"
        "# HELP eapi_voltage_volts Voltage of a supply rail.\n"
        "# TYPE eapi_voltage_volts gauge\n"
        "eapi_voltage_volts{rail=\"12v\"} 12.050\n"
        "# HELP eapi_fan_speed_rpm Fan speed in revolutions per minute.\n"
        "# TYPE eapi_fan_speed_rpm gauge\n"
        "eapi_fan_speed_rpm{fan=\"cpu\"} 3200\n"
        "# HELP eapi_scrape_errors_total Scrapes that could not open the board or read one "
        "of its values.\n"
        "# TYPE eapi_scrape_errors_total counter\n"
        "eapi_scrape_errors_total 2\n");
}

// A board that could not be opened shows as down, with the failures counted, and nothing else.
TEST(MetricsText, BoardThatCouldNotBeOpened) {
    BoardScrape scrape;
    // One error is enough for Failed(); up is never set here, and the text is still expected to
    // carry eapi_up 0.
    scrape.errors = {"EApiLibInitialize failed"};
    EXPECT_TRUE(scrape.Failed());
    const std::string text = FormatMetrics(scrape, 3);
    // Each search starts at a newline so that it matches a whole sample line and not the tail of
    // another metric's name.
    EXPECT_NE(text.find("\neapi_up 0\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\neapi_scrape_errors_total 3\n"), std::string::npos) << text;
    // With no info pairs the board_info family is expected to be left out entirely, its HELP and
    // TYPE lines included.
    EXPECT_EQ(text.find("eapi_board_info"), std::string::npos) << text;
}

TEST(MetricsText, ValuesInTheMetricsUnits) {
    struct Case {
        uint32_t id;
        uint32_t raw;
        const char* value;
    };
    // Temperatures are tenths of a Kelvin shown with one decimal (2731 shows as 0.0, not -0.0);
    // voltages are millivolts over 1000 with three decimals (7 gives 0.007); the running-time
    // meter is minutes times 60, so 1234 gives 74040 and 0xFFFFFFFE gives 4294967294 x 60 =
    // 257698037640, a value past 32 bits.
    const Case cases[] = {
        {EAPI_ID_HWMON_CPU_TEMP, 3181, "45.0"},     // tenths of a Kelvin
        {EAPI_ID_HWMON_SYSTEM_TEMP, 2700, "-3.1"},  // below freezing
        {EAPI_ID_HWMON_CHIPSET_TEMP, 2731, "0.0"},
        {EAPI_ID_HWMON_VOLTAGE_VBAT, 3050, "3.050"},  // millivolts, exactly
        {EAPI_ID_HWMON_VOLTAGE_VCORE, 7, "0.007"},
        {EAPI_ID_BOARD_RUNNING_TIME_METER_VAL, 1234, "74040"},  // minutes in seconds
        {EAPI_ID_BOARD_RUNNING_TIME_METER_VAL, 0xFFFFFFFE, "257698037640"},
        {EAPI_ID_HWMON_FAN_SYSTEM, 0, "0"},  // a stopped fan is a value
    };
    for (const Case& c : cases) {
        EXPECT_EQ(eapi_tools::SampleOf(MetricOf(c.id), c.raw).value, c.value) << c.raw;
    }
}

TEST(MetricsText, LabelValuesEscapedAndMadeUtf8) {
    struct Case {
        std::string raw;
        std::string escaped;
    };
    // Backslash, double quote and newline get a backslash escape, while a tab passes as it is.
    // Well-formed UTF-8 of two, three and four bytes is kept; in each malformed case every
    // offending byte becomes its own U+FFFD (EF BF BD), so the cut three-byte sequence yields two
    // and the out-of-range four-byte one yields four.
    const Case cases[] = {
        {"SIM-EC-1", "SIM-EC-1"},
        {"a\\b", "a\\\\b"},
        {"say \"hi\"", "say \\\"hi\\\""},
        {"two\nlines", "two\\nlines"},
        {"tab\there", "tab\there"},
        {"45 \xC2\xB0"
         "C \xE2\x82\xAC \xF0\x9F\x94\xA7",
         "45 \xC2\xB0"
         "C \xE2\x82\xAC \xF0\x9F\x94\xA7"},
        {"latin1 \xE9t\xE9", "latin1 \xEF\xBF\xBDt\xEF\xBF\xBD"},
        {"cut \xE2\x82", "cut \xEF\xBF\xBD\xEF\xBF\xBD"},
        {"overlong \xC0\xAF", "overlong \xEF\xBF\xBD\xEF\xBF\xBD"},
        {"surrogate \xED\xA0\x80", "surrogate \xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"too high \xF4\x90\x80\x80", "too high \xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"\xFF", "\xEF\xBF\xBD"},
    };
    for (const Case& c : cases) {
        // PrintToString shows the raw bytes escaped, so a failure names its case even when it
        // holds a newline or invalid UTF-8.
        EXPECT_EQ(EscapeLabelValue(c.raw), c.escaped) << testing::PrintToString(c.raw);
    }
}

TEST(MetricsText, BoardStringsInLabelsAreEscaped) {
    BoardScrape scrape;
    scrape.up = true;
    // Board strings reach the labels through FormatMetrics, so the same escaping must hold there:
    // the quotes, the backslash and the newline in the name all come out escaped.
    scrape.info = {{"name", "Board \"X\"\\2\n"}};
    const std::string text = FormatMetrics(scrape, 0);
    EXPECT_NE(text.find("eapi_board_info{name=\"Board \\\"X\\\"\\\\2\\n\"} 1\n"), std::string::npos)
        << text;
}

TEST(ExporterListenAddress, Accepted) {
    struct Case {
        const char* text;
        const char* host;
        int port;
        const char* url;
    };
    const Case cases[] = {
        {"127.0.0.1:9879", "127.0.0.1", 9879, "127.0.0.1:9879"},
        {":9879", "0.0.0.0", 9879, "0.0.0.0:9879"},
        {"localhost:0", "localhost", 0, "localhost:0"},
        {"[::1]:65535", "::1", 65535, "[::1]:65535"},
        {"[::]:80", "::", 80, "[::]:80"},
    };
    for (const Case& c : cases) {
        std::string error;
        const auto address = eapi_exporter::ParseListenAddress(c.text, &error);
        ASSERT_TRUE(address) << c.text << ": " << error;
        EXPECT_EQ(address->host, c.host) << c.text;
        EXPECT_EQ(address->port, c.port) << c.text;
        // HostPort takes the port apart from the address; passing the parsed port back checks that
        // parsing and formatting round-trip to the expected text.
        EXPECT_EQ(eapi_exporter::HostPort(*address, address->port), c.url) << c.text;
    }
}

TEST(ExporterListenAddress, Refused) {
    struct Case {
        const char* text;
        const char* why;
    };
    // The port must be plain decimal from 0 to 65535, so an empty port, 65536, -1 and 0x50 all
    // fail; text with no colon has no port; an IPv6 address needs brackets, and brackets must hold
    // a non-empty IPv6 address.
    const Case cases[] = {
        {"9879", "has no port"},
        {"127.0.0.1", "has no port"},
        {"127.0.0.1:", "the port must be a number from 0 to 65535"},
        {"127.0.0.1:65536", "the port must be a number from 0 to 65535"},
        {"127.0.0.1:-1", "the port must be a number from 0 to 65535"},
        {"127.0.0.1:0x50", "the port must be a number from 0 to 65535"},
        {"::1:9879", "write an IPv6 address in brackets"},
        {"[]:9879", "brackets hold an IPv6 address"},
        {"[127.0.0.1]:9879", "brackets hold an IPv6 address"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(eapi_exporter::ParseListenAddress(c.text, &error)) << c.text;
        // Only a fragment of the error is required, so the wording around it may change without
        // breaking the case.
        EXPECT_NE(error.find(c.why), std::string::npos) << c.text << ": " << error;
    }
}

TEST(WatchdogDaemonOptions, DefaultIntervalIsAThirdOfTheTimeout) {
    // intervalMs is left at its default, and Validate, which takes the options by pointer so it
    // can fill that in, sets it to a third of the timeout: 30000 / 3 = 10000. An empty result
    // means the settings were accepted.
    eapi_watchdogd::Options options;
    options.timeoutMs = 30000;
    EXPECT_EQ(eapi_watchdogd::Validate(&options), "");
    EXPECT_EQ(options.intervalMs, 10000u);
}

TEST(WatchdogDaemonOptions, SettingsUnderWhichAHealthyBoardWouldReset) {
    struct Case {
        uint32_t timeoutMs;
        uint32_t intervalMs;
        size_t checks;
        uint32_t checkTimeoutMs;
        const char* why;  // "" when accepted
    };
    // The rule behind these cases: the interval plus every check at its full timeout must stay
    // below --timeout, a zero interval counting as a third of the timeout. So 400 + 2 x 700 = 1800
    // passes, 400 + 2 x 800 = 2000 fails, and 60000 / 3 + 4 x 10000 = 60000 fails; with no checks
    // the check timeout adds nothing.
    const Case cases[] = {
        {2000, 400, 0, 10000, ""},
        {2000, 400, 2, 700, ""},  // 400 + 2 x 700 = 1800 < 2000
        {2000, 400, 2, 800, "leave up to 2000 ms between triggers, not less than --timeout"},
        {2000, 2000, 0, 10000, "leave up to 2000 ms between triggers"},
        {60000, 0, 4, 10000, "shorten --interval or --check-timeout"},  // 20000 + 40000
        {999, 0, 0, 10000, "--timeout 999 ms is too short"},
        {0, 0, 0, 10000, "--timeout 0 ms is too short"},
        {2000, 5, 0, 10000, "--interval 5 ms is too short"},
        {2000, 400, 1, 0, "--check-timeout must be at least 1 ms"},
    };
    for (const Case& c : cases) {
        eapi_watchdogd::Options options;
        options.timeoutMs = c.timeoutMs;
        options.intervalMs = c.intervalMs;
        options.checks.assign(c.checks, "true");
        options.checkTimeoutMs = c.checkTimeoutMs;
        const std::string why = eapi_watchdogd::Validate(&options);
        // An empty why marks a case that must be accepted; otherwise only a fragment of the
        // refusal is matched.
        if (std::string(c.why).empty()) {
            EXPECT_EQ(why, "") << c.timeoutMs << "/" << c.intervalMs;
        } else {
            EXPECT_NE(why.find(c.why), std::string::npos) << why;
        }
    }
}

TEST(WatchdogDaemonOptions, TimeoutAboveTheWatchdogsLongestIsRefused) {
    eapi_watchdogd::Options options;
    // CheckAgainstCaps compares against the longest timeout it is given, not a fixed one: 255001
    // against 255000 is refused, while equality is allowed.
    options.timeoutMs = 255001;
    EXPECT_NE(eapi_watchdogd::CheckAgainstCaps(options, 255000)
                  .find("--timeout 255001 ms is more than the watchdog takes (255000 ms)"),
              std::string::npos);
    options.timeoutMs = 255000;
    EXPECT_EQ(eapi_watchdogd::CheckAgainstCaps(options, 255000), "");
}

}  // namespace

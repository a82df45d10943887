/*
 * Reads the board through the public EApi functions. ScrapeBoard brackets one ReadBoardMetrics
 * pass between EApiLibInitialize and EApiLibUnInitialize. ReadBoardMetrics walks the InfoLabels
 * and BoardMetrics tables, turning each success into an info label or a sample and each failure
 * other than unsupported into a message in `errors`. When initialising fails, the scrape is
 * returned with `up` still false, so Failed() reports it.
 */
#include "tools/metrics/board_read.h"

#include <cstring>
#include <vector>

#include "include/EApi.h"
#include "tools/eapi/status_names.h"

namespace eapi_tools {

namespace {

constexpr size_t kFirstStringBuffer = 64;
// The text may change between asking for its length and reading it.
constexpr int kStringAttempts = 3;

// The library's mark of a value that no source has filled in.
constexpr uint32_t kNoValue = 0xFFFFFFFF;

std::string FailureText(const char* function, const char* what, uint32_t status) {
    return std::string(function) + " (" + what + ") failed: " + eapi_cli::DescribeStatus(status);
}

}  // namespace

uint32_t ReadBoardString(uint32_t id, std::string* text) {
    std::vector<char> buffer(kFirstStringBuffer);
    EApiStatus_t status = EAPI_STATUS_MORE_DATA;
    // Each pass offers the whole buffer. On MORE_DATA with a larger length, the buffer grows to
    // that length and the call is repeated. If all three passes still ask for more, the last
    // MORE_DATA is returned and `text` is left untouched.
    for (int attempt = 0; attempt < kStringAttempts; ++attempt) {
        uint32_t length = static_cast<uint32_t>(buffer.size());
        status = EApiBoardGetStringA(id, buffer.data(), &length);
        if (status == EAPI_STATUS_MORE_DATA && length > buffer.size()) {
            buffer.resize(length);
            continue;
        }
        if (status == EAPI_STATUS_SUCCESS) {
            // strnlen stops at the first NUL or at the buffer's end, so a string the library
            // leaves unterminated is still bounded.
            text->assign(buffer.data(), strnlen(buffer.data(), buffer.size()));
        }
        return status;
    }
    return status;
}

BoardScrape ReadBoardMetrics() {
    BoardScrape scrape;
    scrape.up = true;
    for (const InfoLabel& item : InfoLabels()) {
        std::string text;
        const uint32_t status = ReadBoardString(item.id, &text);
        if (status == EAPI_STATUS_SUCCESS) {
            scrape.info.emplace_back(item.label, text);
        } else if (status != EAPI_STATUS_UNSUPPORTED) {
            scrape.errors.push_back(FailureText("EApiBoardGetStringA", item.what, status));
        }
    }
    for (const BoardMetric& metric : BoardMetrics()) {
        uint32_t raw = 0;
        const EApiStatus_t status = EApiBoardGetValue(metric.id, &raw);
        // A success that carries kNoValue is skipped without an error, just like an unsupported
        // id.
        if (status == EAPI_STATUS_SUCCESS && raw != kNoValue) {
            scrape.samples.push_back(SampleOf(metric, raw));
        } else if (status != EAPI_STATUS_SUCCESS && status != EAPI_STATUS_UNSUPPORTED) {
            scrape.errors.push_back(FailureText("EApiBoardGetValue", metric.what, status));
        }
    }
    return scrape;
}

BoardScrape ScrapeBoard() {
    const EApiStatus_t opened = EApiLibInitialize();
    if (opened != EAPI_STATUS_SUCCESS) {
        BoardScrape scrape;
        scrape.errors.push_back(FailureText("EApiLibInitialize", "no board device", opened));
        return scrape;
    }
    BoardScrape scrape = ReadBoardMetrics();
    const EApiStatus_t closed = EApiLibUnInitialize();
    if (closed != EAPI_STATUS_SUCCESS) {
        scrape.errors.push_back(FailureText("EApiLibUnInitialize", "teardown", closed));
    }
    return scrape;
}

}  // namespace eapi_tools

// Reading the board through the public EApi functions, for every tool that shows it: a board
// string, and the values of the metrics (metrics.h).
#pragma once

#include <cstdint>
#include <string>

#include "tools/metrics/metrics.h"

namespace eapi_tools {

// Reads the board string `id` into `text`, growing the buffer as the library asks. Returns the
// library's status: EAPI_STATUS_SUCCESS, EAPI_STATUS_UNSUPPORTED or the failure.
uint32_t ReadBoardString(uint32_t id, std::string* text);

// Reads every board string and value of the metrics; the library is initialised already.
BoardScrape ReadBoardMetrics();

// One scrape: initialises the library, reads the board and un-initialises it again.
BoardScrape ScrapeBoard();

}  // namespace eapi_tools

/*
 * Maps EApi status codes to their header names and to bench-level meanings for failure messages. A
 * macro builds the table, so each entry's number and name come from the same constant. FindStatus
 * searches the table in order, and DescribeStatus joins the name, the number in hexadecimal and
 * the meaning, falling back to the number alone for a code the table lacks.
 */
#include "tools/eapi/status_names.h"

#include <cstdio>

#include "include/EApi.h"

namespace eapi_cli {

namespace {

// #name turns the constant's own spelling into the printed name, while the same token supplies its
// numeric value.
#define EAPI_CLI_STATUS(name, meaning) \
    { name, #name, meaning }

constexpr StatusName kStatusNames[] = {
    EAPI_CLI_STATUS(EAPI_STATUS_NOT_INITIALIZED, "the library is not initialised"),
    EAPI_CLI_STATUS(EAPI_STATUS_INITIALIZED, "the library is already initialised"),
    EAPI_CLI_STATUS(EAPI_STATUS_ALLOC_ERROR, "out of memory"),
    EAPI_CLI_STATUS(EAPI_STATUS_DRIVER_TIMEOUT, "the driver did not answer in time"),
    EAPI_CLI_STATUS(EAPI_STATUS_INVALID_PARAMETER, "an argument was refused"),
    EAPI_CLI_STATUS(EAPI_STATUS_INVALID_BLOCK_ALIGNMENT,
                    "offset or length is not a multiple of the block length"),
    EAPI_CLI_STATUS(EAPI_STATUS_INVALID_BLOCK_LENGTH,
                    "beyond the end of the area, or longer than the bus takes"),
    EAPI_CLI_STATUS(EAPI_STATUS_INVALID_DIRECTION, "a pin cannot take that direction"),
    EAPI_CLI_STATUS(EAPI_STATUS_INVALID_BITMASK, "the bit mask selects pins that do not exist"),
    EAPI_CLI_STATUS(EAPI_STATUS_RUNNING, "the watchdog is already running"),
    EAPI_CLI_STATUS(EAPI_STATUS_UNSUPPORTED, "not supported on this board"),
    EAPI_CLI_STATUS(EAPI_STATUS_NOT_FOUND, "no device answered"),
    EAPI_CLI_STATUS(EAPI_STATUS_TIMEOUT, "the transfer did not finish in time"),
    EAPI_CLI_STATUS(EAPI_STATUS_BUSY_COLLISION, "the bus is busy"),
    EAPI_CLI_STATUS(EAPI_STATUS_READ_ERROR, "read error"),
    EAPI_CLI_STATUS(EAPI_STATUS_WRITE_ERROR, "write error"),
    EAPI_CLI_STATUS(EAPI_STATUS_MORE_DATA, "there was more data than room for it"),
    EAPI_CLI_STATUS(EAPI_STATUS_ERROR, "the hardware access failed"),
    EAPI_CLI_STATUS(EAPI_STATUS_SUCCESS, "success"),
};

#undef EAPI_CLI_STATUS

}  // namespace

const StatusName* FindStatus(uint32_t status) {
    // A linear search over the fixed table, in which the first entry with a matching value wins.
    for (const StatusName& entry : kStatusNames) {
        if (entry.status == status) {
            return &entry;
        }
    }
    return nullptr;
}

std::string DescribeStatus(uint32_t status) {
    char number[16];
    // The number is always written as eight uppercase hex digits after 0x, which fits the buffer
    // together with its terminator.
    std::snprintf(number, sizeof number, "0x%08X", static_cast<unsigned>(status));
    const StatusName* entry = FindStatus(status);
    if (entry == nullptr) {
        // A code missing from the table still shows its number, so the user can look it up in the
        // header.
        return std::string("unknown status (") + number + ")";
    }
    return std::string(entry->name) + " (" + number + "): " + entry->meaning;
}

}  // namespace eapi_cli

// The EApi status codes by name, so that a failure tells the user what the library said.
#pragma once

#include <cstdint>
#include <string>

namespace eapi_cli {

struct StatusName {
    uint32_t status;
    const char* name;     // as the header names it
    const char* meaning;  // what it means to someone at the bench
};

// The entry of a status code, or null for a code the header does not define.
const StatusName* FindStatus(uint32_t status);

// "EAPI_STATUS_NOT_FOUND (0xFFFFFBFF): no device answered"
std::string DescribeStatus(uint32_t status);

}  // namespace eapi_cli

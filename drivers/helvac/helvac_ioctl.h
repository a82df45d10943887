// The contract between Helvac and its callers: device names and the six control codes.
#pragma once

#include <cstdint>

#include "platform/wintypes.h"

namespace helvac {

constexpr const char* kDevicePath = "\\\\.\\HELVAC";  // what user programs open
constexpr const char* kDeviceName = "\\Device\\HELVAC";
constexpr const char* kLinkName = "HELVAC";  // "\DosDevices\HELVAC"
constexpr uint32_t kDeviceType = 0x8824;

constexpr uint32_t Code(uint32_t function) {
    return win::CtlCode(kDeviceType, function, win::kMethodBuffered, win::kFileAnyAccess);
}

constexpr uint32_t IOCTL_EC_READ_REGISTER = Code(0x801);     // 0x88242004
constexpr uint32_t IOCTL_EC_WRITE_REGISTER = Code(0x802);    // 0x88242008
constexpr uint32_t IOCTL_EC_GET_VERSION = Code(0x803);       // 0x8824200C
constexpr uint32_t IOCTL_EC_READ_PAGE0_BLOCK = Code(0x804);  // 0x88242010
constexpr uint32_t IOCTL_EC_READ_PAGE1_BLOCK = Code(0x805);  // 0x88242014
constexpr uint32_t IOCTL_EC_READ_PAGE2_BLOCK = Code(0x806);  // 0x88242018

static_assert(IOCTL_EC_READ_REGISTER == 0x88242004u);
static_assert(IOCTL_EC_READ_PAGE2_BLOCK == 0x88242018u);

constexpr uint32_t kPage0BlockLength = 42;
constexpr uint32_t kPage1BlockLength = 73;
constexpr uint32_t kPage2BlockLength = 52;

}  // namespace helvac

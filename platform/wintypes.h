// Windows numbers the logic depends on, as named constants of our own: Win32 error codes,
// NTSTATUS values, device-control code layout, access rights, service and registry constants.
#pragma once

#include <cstdint>

namespace win {

using Handle = std::intptr_t;
constexpr Handle kInvalidHandle = -1;  // what a failed CreateFile returns
// Both -1 and 0 count as unusable: CreateFile fails with kInvalidHandle, while other calls that
// return handles, such as OpenSCManager, fail with null.
constexpr bool IsUsable(Handle h) {
    return h != kInvalidHandle && h != 0;
}

// Win32 error codes
constexpr uint32_t kErrorSuccess = 0;
constexpr uint32_t kErrorFileNotFound = 2;
constexpr uint32_t kErrorPathNotFound = 3;
constexpr uint32_t kErrorAccessDenied = 5;
constexpr uint32_t kErrorInvalidHandle = 6;
constexpr uint32_t kErrorNotEnoughMemory = 8;
constexpr uint32_t kErrorGenFailure = 31;
constexpr uint32_t kErrorNotSupported = 50;
constexpr uint32_t kErrorInvalidParameter = 87;
constexpr uint32_t kErrorInsufficientBuffer = 122;
constexpr uint32_t kErrorInvalidName = 123;
constexpr uint32_t kErrorAlreadyExists = 183;
// Win32Registry::QueryValue returns this when the data outgrows the caller's buffer, and sets the
// size to what is needed; kErrorInsufficientBuffer is a different code.
constexpr uint32_t kErrorMoreData = 234;
constexpr uint32_t kErrorNoMoreItems = 259;
constexpr uint32_t kErrorCantOpen = 1011;
constexpr uint32_t kErrorServiceRequestTimeout = 1053;
constexpr uint32_t kErrorServiceAlreadyRunning = 1056;
constexpr uint32_t kErrorServiceDisabled = 1058;
constexpr uint32_t kErrorServiceDoesNotExist = 1060;
constexpr uint32_t kErrorServiceCannotAcceptCtrl = 1061;
constexpr uint32_t kErrorServiceNotActive = 1062;
constexpr uint32_t kErrorServiceMarkedForDelete = 1072;
constexpr uint32_t kErrorServiceExists = 1073;
constexpr uint32_t kErrorInvalidUserBuffer = 1784;

// NTSTATUS values
using NtStatus = uint32_t;
constexpr NtStatus kStatusSuccess = 0x00000000;
constexpr NtStatus kStatusUnsuccessful = 0xC0000001;
constexpr NtStatus kStatusInvalidParameter = 0xC000000D;
constexpr NtStatus kStatusNoSuchDevice = 0xC000000E;
constexpr NtStatus kStatusAccessDenied = 0xC0000022;
constexpr NtStatus kStatusBufferTooSmall = 0xC0000023;
constexpr NtStatus kStatusObjectNameNotFound = 0xC0000034;
constexpr NtStatus kStatusObjectNameCollision = 0xC0000035;
constexpr NtStatus kStatusInsufficientResources = 0xC000009A;
constexpr NtStatus kStatusNotSupported = 0xC00000BB;
// Failure statuses have the top bit set, so they are negative when read as signed: kStatusSuccess
// passes, and kStatusUnsuccessful (0xC0000001) fails.
constexpr bool NtSuccess(NtStatus s) {
    return static_cast<int32_t>(s) >= 0;
}

// Device-control code layout: type << 16 | access << 14 | function << 2 | method.
constexpr uint32_t kMethodBuffered = 0;
constexpr uint32_t kFileAnyAccess = 0;
constexpr uint32_t kFileReadAccess = 1;
constexpr uint32_t kFileWriteAccess = 2;
// Fields are not masked, so each argument must fit its width: method and access two bits, function
// twelve, type sixteen. For example, CtlCode(0x22, 0x800, kMethodBuffered, kFileAnyAccess) gives
// 0x220000 | 0x2000 = 0x222000.
constexpr uint32_t CtlCode(uint32_t type, uint32_t function, uint32_t method, uint32_t access) {
    return (type << 16) | (access << 14) | (function << 2) | method;
}
// Takes back the two access bits: CtlCode(0x22, 0x800, 0, kFileReadAccess) is 0x226000, which
// shifted right by 14 gives 0x89, and the mask leaves 1.
constexpr uint32_t CtlAccess(uint32_t code) {
    return (code >> 14) & 3u;
}

// CreateFile
constexpr uint32_t kGenericRead = 0x80000000;
constexpr uint32_t kGenericWrite = 0x40000000;
constexpr uint32_t kFileShareRead = 0x00000001;
constexpr uint32_t kFileShareWrite = 0x00000002;
constexpr uint32_t kOpenExisting = 3;

// Service control manager
constexpr uint32_t kScManagerConnect = 0x0001;
constexpr uint32_t kScManagerCreateService = 0x0002;
constexpr uint32_t kScManagerAllAccess = 0xF003F;
constexpr uint32_t kServiceQueryStatus = 0x0004;
constexpr uint32_t kServiceStart = 0x0010;
constexpr uint32_t kServiceStop = 0x0020;
constexpr uint32_t kServiceDelete = 0x10000;
constexpr uint32_t kServiceAllAccess = 0xF01FF;
constexpr uint32_t kServiceKernelDriver = 0x00000001;
constexpr uint32_t kServiceFileSystemDriver = 0x00000002;
constexpr uint32_t kServiceWin32OwnProcess = 0x00000010;
// Start types run from earliest to latest, ending with kServiceDisabled, which the control manager
// will not start.
constexpr uint32_t kServiceBootStart = 0;
constexpr uint32_t kServiceSystemStart = 1;
constexpr uint32_t kServiceAutoStart = 2;
constexpr uint32_t kServiceDemandStart = 3;
constexpr uint32_t kServiceDisabled = 4;
constexpr uint32_t kServiceErrorIgnore = 0;
constexpr uint32_t kServiceErrorNormal = 1;
// This is a control code sent to a service. kServiceStopped below shares the value 1 but is a
// state, as ControlService reports it in dwCurrentState.
constexpr uint32_t kServiceControlStop = 1;
constexpr uint32_t kServiceStopped = 1;
constexpr uint32_t kServiceRunning = 4;

// Registry
constexpr uint32_t kKeyRead = 0x20019;
constexpr uint32_t kKeyWrite = 0x20006;
constexpr uint32_t kKeyAllAccess = 0xF003F;
// A flag ORed into a registry access mask to reach the 64-bit view, whatever the caller's bitness.
constexpr uint32_t kKeyWow64_64Key = 0x0100;
constexpr uint32_t kRegNone = 0;
constexpr uint32_t kRegSz = 1;
constexpr uint32_t kRegExpandSz = 2;
constexpr uint32_t kRegBinary = 3;
constexpr uint32_t kRegDword = 4;
constexpr uint32_t kRegMultiSz = 7;

// Message box
constexpr uint32_t kMbOk = 0x00000000;
constexpr uint32_t kMbIconError = 0x00000010;
constexpr uint32_t kMbIconInformation = 0x00000040;
constexpr int kIdOk = 1;

// Counted in characters, with the terminating zero included.
constexpr uint32_t kMaxPath = 260;

}  // namespace win

/*
 * Drives the I2C page: the function radios enable the controls each function uses, the bus list
 * fixes the bus and its block maximum, and Start runs one transfer through the library calls.
 * SelectBus runs during initialisation and on every bus change. It sizes the read and write
 * buffers to the bus maximum, which also caps the counts a transfer sends. Transfer reads the
 * bound fields and checks the hexadecimal input. It then builds the address and command word from
 * the radios, calls the library for the chosen function, and writes the status, clamped counts and
 * read bytes back to the controls.
 */
#include "tools/tembrol/i2cpage.h"

#include <algorithm>

namespace tembrol {

namespace {

// The function radios, the one selected first.
int SelectedFunction(DialogHost& host) {
    for (int id : {i2c::kProbe, i2c::kWrite, i2c::kRead, i2c::kWriteRead}) {
        if (host.GetCheck(id)) {
            return id;
        }
    }
    // No function radio is checked. Transfer then still checks the address, but its switch does
    // nothing and only the cleared read data is written back.
    return 0;
}

}  // namespace

CI2CPageA::CI2CPageA(DialogHost& host, EApiCalls& api, platform::Clock& clock)
    : TembrolPage(kI2cLayout, host, api, clock) {
    // Ties each control id to the member its text or number is copied to and from. The bus list is
    // bound with no member, since SelectBus reads its selection directly.
    fields_ = {
        BoundField::Text(i2c::kReadData, &readData_),
        BoundField::Text(i2c::kWriteData, &writeData_),
        BoundField::Control(i2c::kBusList),
        BoundField::Text(i2c::kAddress, &address_),
        BoundField::Text(i2c::kStdCmdText, &stdCommand_),
        BoundField::Text(i2c::kExtCmdHigh, &extCommandHigh_),
        BoundField::Text(i2c::kExtCmdLow, &extCommandLow_),
        BoundField::Unsigned(i2c::kWriteCount, &writeCount_),
        BoundField::Unsigned(i2c::kReadCount, &readCount_),
        BoundField::Text(i2c::kReturnCode, &returnCode_),
        BoundField::Text(i2c::kMaximum, &maximum_),
    };
}

// The defaults are Probe, a 7-bit address and a standard command. The bus list entry and its
// selection must exist before SelectBus, which reads selection 0 to pick the bus and then fills
// the Max field from the bus capabilities.
void CI2CPageA::OnInitDialog() {
    WriteFields();
    host_.AddListEntry(i2c::kBusList, "EAPI_ID_I2C_EXTERNAL");
    host_.SetListSelection(i2c::kBusList, 0);
    ClickRadio(host_, layout_, i2c::kProbe);
    ClickRadio(host_, layout_, i2c::k7Bit);
    ClickRadio(host_, layout_, i2c::kStdCmd);
    SetFunctionControls(i2c::kProbe);
    SelectBus();
}

void CI2CPageA::OnClicked(int id) {
    switch (id) {
        case i2c::kProbe:
        case i2c::kWrite:
        case i2c::kRead:
        case i2c::kWriteRead:
            SetFunctionControls(id);
            break;
        case i2c::kStart:
            Transfer();
            break;
        default:
            break;
    }
}

void CI2CPageA::OnSelChange(int id) {
    if (id == i2c::kBusList) {
        SelectBus();
    }
}

// Enables the shared controls first and then disables those the function does not use. Switching
// from one function to another therefore never leaves a control disabled by the previous choice,
// apart from the 10-bit radio.
void CI2CPageA::SetFunctionControls(int function) {
    constexpr int kCommandControls[] = {i2c::kNoCmd,      i2c::kStdCmd,     i2c::kExtCmd,
                                        i2c::kStdCmdText, i2c::kExtCmdHigh, i2c::kExtCmdLow};
    for (int id : {i2c::k7Bit, i2c::kAddress, i2c::kWriteCount, i2c::kReadCount}) {
        host_.Enable(id, true);
    }
    for (int id : kCommandControls) {
        host_.Enable(id, true);
    }
    // Probe uses only the address, Write drops the read count, Read drops the write count, and
    // WriteRead keeps both counts but drops the command controls.
    switch (function) {
        case i2c::kProbe:
            for (int id : kCommandControls) {
                host_.Enable(id, false);
            }
            host_.Enable(i2c::kWriteCount, false);
            host_.Enable(i2c::kReadCount, false);
            break;
        case i2c::kWrite:
            host_.Enable(i2c::kReadCount, false);
            break;
        case i2c::kRead:
            host_.Enable(i2c::kWriteCount, false);
            break;
        case i2c::kWriteRead:
            // The raw transfer takes a 7-bit address and no command.
            host_.SetCheck(i2c::k10Bit, false);
            host_.SetCheck(i2c::k7Bit, true);
            WriteFields();
            host_.Enable(i2c::k10Bit, false);
            for (int id : kCommandControls) {
                host_.Enable(id, false);
            }
            break;
        default:
            break;
    }
}

void CI2CPageA::SelectBus() {
    // Only selection 0 maps to a bus. Any other selection keeps the bus chosen before, but the
    // capability query and buffer resize still run.
    if (host_.GetListSelection(i2c::kBusList) == 0) {
        bus_ = EAPI_ID_I2C_EXTERNAL;
    }
    // Cleared before the query, so the Max field and both buffers show zero if the call leaves the
    // value untouched.
    maxBlock_ = 0;
    Show(api_.I2CGetBusCap(bus_, &maxBlock_));
    maximum_ = Format("%d", static_cast<int>(maxBlock_));
    WriteFields();
    // Both buffers hold exactly maxBlock_ bytes. Transfer relies on this when it caps the write
    // and read counts.
    writeBuffer_.assign(maxBlock_, 0);
    readBuffer_.assign(maxBlock_, 0);
}

// A 7-bit address is shifted one bit left and kept to a byte: address 50 gives A0, and 90 gives
// 20. With neither address radio checked, the parsed value passes unchanged.
uint32_t CI2CPageA::EncodedAddress() {
    const uint32_t address = ParseHex(address_);
    if (host_.GetCheck(i2c::k7Bit)) {
        return (address * 2) % 256;
    }
    if (host_.GetCheck(i2c::k10Bit)) {
        return EAPI_I2C_ENC_10BIT_ADDR(address);
    }
    return address;
}

// A standard command keeps its low byte. An extended command joins two hex fields as high*256 |
// low: "12" and "34" give 1234, kept to 16 bits and flagged with EAPI_I2C_EXT_CMD. With no command
// radio checked the word is 0.
uint32_t CI2CPageA::CommandWord() {
    if (host_.GetCheck(i2c::kNoCmd)) {
        return EAPI_I2C_NO_CMD;
    }
    if (host_.GetCheck(i2c::kStdCmd)) {
        return ParseHex(stdCommand_) & 0xFF;
    }
    if (host_.GetCheck(i2c::kExtCmd)) {
        const uint32_t word = (ParseHex(extCommandHigh_) * 256) | ParseHex(extCommandLow_);
        return EAPI_I2C_EXT_CMD | (word & 0xFFFF);
    }
    return 0;
}

// Refuses hexadecimal input that would be cut: the address, the command the function uses
// and, for the functions that write, a byte list longer than the buffer.
bool CI2CPageA::AcceptInput(int function) {
    // The address is checked for every function, including Probe.
    if (!AcceptHex(i2c::kAddress, address_)) {
        return false;
    }
    // Only Write and Read send a command word, and only the text box of the checked command radio
    // is checked.
    if (function == i2c::kWrite || function == i2c::kRead) {
        if (host_.GetCheck(i2c::kStdCmd) && !AcceptHex(i2c::kStdCmdText, stdCommand_)) {
            return false;
        }
        if (host_.GetCheck(i2c::kExtCmd) && (!AcceptHex(i2c::kExtCmdHigh, extCommandHigh_) ||
                                             !AcceptHex(i2c::kExtCmdLow, extCommandLow_))) {
            return false;
        }
    }
    // The write data must fit the buffer sized by SelectBus. Probe and Read never look at it.
    if (function == i2c::kWrite || function == i2c::kWriteRead) {
        return AcceptByteList(i2c::kWriteData, writeData_, maxBlock_);
    }
    return true;
}

void CI2CPageA::Debug(const char* format, uint32_t value) {
    host_.DebugOutput(Format(format, value));
}

// Returns quietly when ReadFields refuses the fields or the input check fails, leaving the page as
// it was.
void CI2CPageA::Transfer() {
    if (!ReadFields()) {
        return;
    }
    const int function = SelectedFunction(host_);
    if (!AcceptInput(function)) {
        return;
    }
    const uint32_t address = EncodedAddress();
    // The old read data is cleared and shown before the call, so a failed transfer leaves the box
    // empty rather than showing stale bytes.
    readData_.clear();
    WriteFields();
    // The buffer is zeroed so bytes from an earlier transfer cannot appear in this one's dump.
    std::fill(readBuffer_.begin(), readBuffer_.end(), 0);
    Debug("Current_I2C_BUS_ID = %x", bus_);
    Debug("I2CAddressTEMP = %x", address);
    switch (function) {
        case i2c::kProbe:
            Show(api_.I2CProbeDevice(bus_, address));
            break;
        case i2c::kWrite: {
            const uint32_t command = CommandWord();
            Debug("I2CmdTEMP = %x", command);
            WriteDataInput(writeData_, &writeBuffer_);
            // The count is capped to the buffer length: with maxBlock_ 32 and a count of 40, 32
            // bytes are sent and 32 is written back to the field.
            writeCount_ = std::min(writeCount_, maxBlock_);
            Show(api_.I2CWriteTransfer(bus_, address, command, writeBuffer_.data(), writeCount_));
            break;
        }
        case i2c::kRead: {
            const uint32_t command = CommandWord();
            Debug("I2CmdTEMP = %x", command);
            // The call gets the buffer length and the capped count separately. The dump covers
            // only readCount_ bytes, and only after success.
            readCount_ = std::min(readCount_, maxBlock_);
            const uint32_t status = api_.I2CReadTransfer(bus_, address, command, readBuffer_.data(),
                                                         maxBlock_, readCount_);
            Show(status);
            if (status == EAPI_STATUS_SUCCESS) {
                HexDump(readBuffer_.data(), readCount_, &readData_);
            }
            break;
        }
        case i2c::kWriteRead: {
            WriteDataInput(writeData_, &writeBuffer_);
            // Each count is one more than its data bytes.
            const uint64_t limit = uint64_t{maxBlock_} + 1;
            // The limit is computed in 64 bits so that adding one cannot wrap. With maxBlock_ 32
            // and a read count of 40, the count becomes 33 and 32 bytes are dumped.
            readCount_ = static_cast<uint32_t>(std::min<uint64_t>(readCount_, limit));
            writeCount_ = static_cast<uint32_t>(std::min<uint64_t>(writeCount_, limit));
            // Only the low byte of the encoded address is passed. SetFunctionControls forces the
            // 7-bit radio for this function, and a 7-bit encoded address already fits in a byte.
            const uint32_t status = api_.I2CWriteReadRaw(bus_, static_cast<uint8_t>(address & 0xFF),
                                                         writeBuffer_.data(), writeCount_,
                                                         readBuffer_.data(), maxBlock_, readCount_);
            Show(status);
            if (status == EAPI_STATUS_SUCCESS && readCount_ > 0) {
                // A count of zero is skipped, since subtracting one would wrap to a huge length.
                HexDump(readBuffer_.data(), readCount_ - 1, &readData_);
            }
            break;
        }
        default:
            break;
    }
    // Writes back the clamped counts and the hex dump, so the fields show what was actually sent
    // and read.
    WriteFields();
}

}  // namespace tembrol

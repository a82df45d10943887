/*
 * The storage page of the sheet: it asks the library for the size of the selected storage area,
 * then writes or reads that area from the page's fields. Its text and number fields are bound to
 * members, so each step reads the fields, works on the members and writes them back. SelectArea
 * sizes both byte buffers to the area, and Transfer clamps the counts to that size before any
 * library call, so neither call gets a count beyond its buffer. Every library status is shown
 * through ShowReturnCode.
 */
#include "tools/tembrol/storagepage.h"

#include <algorithm>

namespace tembrol {

CStoragePageB::CStoragePageB(DialogHost& host, EApiCalls& api, platform::Clock& clock)
    : TembrolPage(kStorageLayout, host, api, clock) {
    // The order counts: ReadFields stops at the first refused number, so the counts and the offset
    // are read after the texts.
    fields_ = {
        BoundField::Text(storage::kReadData, &readData_),
        BoundField::Text(storage::kWriteData, &writeData_),
        BoundField::Control(storage::kAreaList),
        BoundField::Text(storage::kMaximum, &maximum_),
        BoundField::Unsigned(storage::kWriteCount, &writeCount_),
        BoundField::Unsigned(storage::kReadCount, &readCount_),
        BoundField::Text(storage::kReturnCode, &returnCode_),
        BoundField::Unsigned(storage::kOffset, &offset_),
    };
}

void CStoragePageB::OnInitDialog() {
    WriteFields();
    host_.AddListEntry(storage::kAreaList, "EAPI_ID_STORAGE_STD");
    host_.SetListSelection(storage::kAreaList, 0);
    // Called directly, since setting the selection from code raises no selection change.
    SelectArea();
    // Read is the starting function, with only the read count enabled.
    ClickRadio(host_, layout_, storage::kRead);
    EnableCount(storage::kReadCount);
}

void CStoragePageB::OnClicked(int id) {
    switch (id) {
        case storage::kWrite:
            EnableCount(storage::kWriteCount);
            break;
        case storage::kRead:
            EnableCount(storage::kReadCount);
            break;
        case storage::kStart:
            Transfer();
            break;
        default:
            break;
    }
}

void CStoragePageB::OnSelChange(int id) {
    if (id == storage::kAreaList) {
        SelectArea();
    }
}

// Enables both counts, then disables the one the function does not use.
void CStoragePageB::EnableCount(int enabled) {
    host_.Enable(storage::kWriteCount, true);
    host_.Enable(storage::kReadCount, true);
    host_.Enable(enabled == storage::kWriteCount ? storage::kReadCount : storage::kWriteCount,
                 false);
}

void CStoragePageB::SelectArea() {
    // Only the first entry names an area; any other index keeps the previous area_.
    if (host_.GetListSelection(storage::kAreaList) == 0) {
        area_ = EAPI_ID_STORAGE_STD;
    }
    // Reset first, so a failing StorageCap leaves a size of 0 and empty buffers.
    size_ = 0;
    ShowReturnCode(StatusPage::kStorage, api_.StorageCap(area_, &size_, nullptr));
    maximum_ = Format("%d", static_cast<int>(size_));
    WriteFields();
    writeBuffer_.assign(size_, 0);
    readBuffer_.assign(size_, 0);
}

void CStoragePageB::Transfer() {
    if (!ReadFields()) {
        return;
    }
    const bool write = host_.GetCheck(storage::kWrite);
    // Write wins when both radios are checked; with neither checked no library call is made.
    const bool read = !write && host_.GetCheck(storage::kRead);
    // The byte list may not hold more bytes than the area, unless the size is 0, and each byte
    // must fit in 8 hexadecimal digits.
    if (write && !AcceptByteList(storage::kWriteData, writeData_, size_)) {
        return;
    }
    readData_.clear();
    WriteFields();
    std::fill(readBuffer_.begin(), readBuffer_.end(), 0);
    // A count of 300 on an area of 256 bytes becomes 256, and the clamped value is shown by the
    // last WriteFields.
    readCount_ = std::min(readCount_, size_);
    writeCount_ = std::min(writeCount_, size_);
    if (write) {
        WriteDataInput(writeData_, &writeBuffer_);
        ShowReturnCode(StatusPage::kStorage,
                       api_.StorageAreaWrite(area_, offset_, writeBuffer_.data(), writeCount_));
    } else if (read) {
        const uint32_t status =
            api_.StorageAreaRead(area_, offset_, readBuffer_.data(), size_, readCount_);
        ShowReturnCode(StatusPage::kStorage, status);
        if (status == EAPI_STATUS_SUCCESS) {
            // The read bytes are shown only on success, as "0A FF " style pairs.
            HexDump(readBuffer_.data(), readCount_, &readData_);
        }
    }
    WriteFields();
}

}  // namespace tembrol

// Stand-ins for Tembrol's window and library: a dialog host that keeps each control's state
// in a table, and an EApi seam that records every call and answers from settings.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tools/tembrol/dialoghost.h"
#include "tools/tembrol/eapicalls.h"
#include "tools/tembrol/layouts.h"
#include "tools/tembrol/tembrolpage.h"

namespace testing_support {

// A dialog host whose controls live in a map by id; tests set and read that map directly while the
// page sees the same state through the DialogHost calls.
class FakeDialogHost : public tembrol::DialogHost {
  public:
    // The state of one control; a control that was never set reads as empty text, unchecked,
    // enabled, with no entries and selection -1.
    struct Control {
        std::string text;
        bool checked = false;
        bool enabled = true;
        std::vector<std::string> entries;
        int selection = -1;
    };

    // The layout is held by reference and must outlive the host. Only the enabled flag is seeded,
    // from each control's kDisabled flag, and entries with kNoId are skipped.
    explicit FakeDialogHost(const tembrol::PageLayout& layout) : layout_(layout) {
        for (const tembrol::ControlDef& c : layout.controls) {
            if (c.id != tembrol::kNoId) {
                controls[c.id].enabled = (c.flags & tembrol::kDisabled) == 0;
            }
        }
    }

    std::string GetText(int id) override { return At(id).text; }
    void SetText(int id, const std::string& text) override { At(id).text = text; }
    bool GetCheck(int id) override { return At(id).checked; }
    void SetCheck(int id, bool checked) override { At(id).checked = checked; }
    void Enable(int id, bool enabled) override { At(id).enabled = enabled; }
    bool IsEnabled(int id) override { return At(id).enabled; }
    void AddListEntry(int id, const std::string& text) override { At(id).entries.push_back(text); }
    void SetListSelection(int id, int index) override { At(id).selection = index; }
    int GetListSelection(int id) override { return At(id).selection; }
    // Message boxes are collected in order instead of shown.
    void MessageBox(const std::string& text) override { messages.push_back(text); }
    void SetFocus(int id) override { focus = id; }
    void DebugOutput(const std::string& line) override { debug.push_back(line); }

    // A user's click: a radio selects itself and deselects its group first.
    void Click(tembrol::TembrolPage& page, int id) {
        // The radio group is updated before the page's handler runs, so the page already sees the
        // new selection.
        tembrol::ClickRadio(*this, layout_, id);
        page.OnClicked(id);
    }
    // A user's typing: a disabled control takes none, so a test that types into one has
    // lost track of the page.
    void Type(int id, const std::string& text) {
        if (!At(id).enabled) {
            // A non-fatal failure: the test goes on, and the control's text is left unchanged.
            ADD_FAILURE() << "typing into the disabled control " << id;
            return;
        }
        At(id).text = text;
    }

    // Every read and write passes through here. An id missing from the layout is added to
    // unknownIds each time it is used, yet still gets an entry, so the page keeps running and the
    // test can check the list afterwards.
    Control& At(int id) {
        if (tembrol::FindControl(layout_, id) == nullptr) {
            unknownIds.push_back(id);
        }
        return controls[id];
    }

    std::map<int, Control> controls;
    std::vector<std::string> messages;
    std::vector<std::string> debug;
    std::vector<int> unknownIds;  // ids the page used that its layout does not have
    int focus = 0;

  private:
    const tembrol::PageLayout& layout_;
};

// Records each call as "Name(arg, ...)" with numbers in hexadecimal; statuses and outputs
// come from the public settings.
class RecordingEApi : public EApiCalls {
  public:
    // One entry per call, in call order, as formatted by Note.
    std::vector<std::string> calls;
    std::map<std::string, uint32_t> status;  // by function name; default success
    // Text for BoardGetStringA, by id.
    std::map<uint32_t, std::string> strings;
    std::map<uint32_t, uint32_t> values;
    // Per-id status for BoardGetValue, taking precedence over that function's entry in status.
    std::map<uint32_t, uint32_t> valueStatus;
    std::vector<uint32_t> directions = {0};  // answered in turn; the last one repeats
    std::vector<uint32_t> levels = {0};
    uint32_t enable = 0, brightness = 0, storageSize = 0, i2cMax = 0;
    uint32_t maxDelay = 0, maxEvent = 0, maxReset = 0, inputs = 0, outputs = 0;
    std::vector<uint8_t> readBytes;  // what a read puts into the buffer
    std::vector<uint8_t> lastWrite;  // the bytes of the last write
    bool writeOutputs = true;        // false: read functions leave their outputs alone

    EApiStatus_t LibInitialize() override { return Note("LibInitialize", {}); }
    EApiStatus_t LibUnInitialize() override { return Note("LibUnInitialize", {}); }
    EApiStatus_t BoardGetStringA(EApiId_t id, char* buffer, uint32_t* length) override {
        const auto it = strings.find(id);
        if (writeOutputs && it != strings.end()) {
            // At most *length bytes are copied, with no terminator added, and *length then reports
            // the full size: a 10-byte string with *length 4 copies 4 bytes and sets *length to
            // 10, which is also the length the record shows.
            std::memcpy(buffer, it->second.data(), std::min<size_t>(*length, it->second.size()));
            *length = static_cast<uint32_t>(it->second.size());
        }
        return Note("BoardGetStringA", {id, *length});
    }
    EApiStatus_t BoardGetValue(EApiId_t id, uint32_t* value) override {
        // count is checked first so that values[id] does not insert an entry for an unknown id.
        if (writeOutputs && values.count(id)) {
            *value = values[id];
        }
        // The call is recorded whatever status is returned; Note's status is replaced by the
        // per-id one when present.
        Note("BoardGetValue", {id});
        return valueStatus.count(id) ? valueStatus[id] : StatusOf("BoardGetValue");
    }
    EApiStatus_t VgaGetBacklightEnable(EApiId_t id, uint32_t* e) override {
        Out(e, enable);
        return Note("VgaGetBacklightEnable", {id});
    }
    EApiStatus_t VgaSetBacklightEnable(EApiId_t id, uint32_t e) override {
        return Note("VgaSetBacklightEnable", {id, e});
    }
    EApiStatus_t VgaGetBacklightBrightness(EApiId_t id, uint32_t* b) override {
        Out(b, brightness);
        return Note("VgaGetBacklightBrightness", {id});
    }
    EApiStatus_t VgaSetBacklightBrightness(EApiId_t id, uint32_t b) override {
        return Note("VgaSetBacklightBrightness", {id, b});
    }
    EApiStatus_t StorageCap(EApiId_t id, uint32_t* size, uint32_t* block) override {
        Out(size, storageSize);
        // Only whether a block pointer was passed is recorded, as 1 or 0; the block output is
        // never written.
        return Note("StorageCap", {id, block == nullptr ? 0u : 1u});
    }
    EApiStatus_t StorageAreaRead(EApiId_t id, uint32_t offset, void* buffer, uint32_t length,
                                 uint32_t count) override {
        Fill(buffer, count);
        return Note("StorageAreaRead", {id, offset, length, count});
    }
    EApiStatus_t StorageAreaWrite(EApiId_t id, uint32_t offset, void* buffer,
                                  uint32_t count) override {
        Keep(buffer, count);
        return Note("StorageAreaWrite", {id, offset, count});
    }
    EApiStatus_t I2CGetBusCap(EApiId_t id, uint32_t* max) override {
        Out(max, i2cMax);
        return Note("I2CGetBusCap", {id});
    }
    EApiStatus_t I2CWriteReadRaw(EApiId_t id, uint8_t address, void* wbuf, uint32_t wcount,
                                 void* rbuf, uint32_t rlength, uint32_t rcount) override {
        // Both buffers are handled with one byte fewer than the given counts, and none when a
        // count is 0: a wcount of 3 keeps 2 bytes.
        Keep(wbuf, wcount > 0 ? wcount - 1 : 0);
        Fill(rbuf, rcount > 0 ? rcount - 1 : 0);
        return Note("I2CWriteReadRaw", {id, address, wcount, rlength, rcount});
    }
    EApiStatus_t I2CReadTransfer(EApiId_t id, uint32_t address, uint32_t command, void* buffer,
                                 uint32_t length, uint32_t count) override {
        Fill(buffer, count);
        return Note("I2CReadTransfer", {id, address, command, length, count});
    }
    EApiStatus_t I2CWriteTransfer(EApiId_t id, uint32_t address, uint32_t command, void* buffer,
                                  uint32_t count) override {
        Keep(buffer, count);
        return Note("I2CWriteTransfer", {id, address, command, count});
    }
    EApiStatus_t I2CProbeDevice(EApiId_t id, uint32_t address) override {
        return Note("I2CProbeDevice", {id, address});
    }
    EApiStatus_t WDogGetCap(uint32_t* d, uint32_t* e, uint32_t* r) override {
        Out(d, maxDelay);
        Out(e, maxEvent);
        Out(r, maxReset);
        return Note("WDogGetCap", {});
    }
    EApiStatus_t WDogTrigger() override { return Note("WDogTrigger", {}); }
    EApiStatus_t WDogStart(uint32_t d, uint32_t e, uint32_t r) override {
        return Note("WDogStart", {d, e, r});
    }
    EApiStatus_t WDogStop() override { return Note("WDogStop", {}); }
    EApiStatus_t GPIOGetLevel(EApiId_t id, uint32_t mask, uint32_t* level) override {
        Out(level, Next(levels, levelReads_));
        return Note("GPIOGetLevel", {id, mask});
    }
    EApiStatus_t GPIOSetLevel(EApiId_t id, uint32_t mask, uint32_t level) override {
        return Note("GPIOSetLevel", {id, mask, level});
    }
    EApiStatus_t GPIOGetDirection(EApiId_t id, uint32_t mask, uint32_t* direction) override {
        Out(direction, Next(directions, directionReads_));
        return Note("GPIOGetDirection", {id, mask});
    }
    EApiStatus_t GPIOSetDirection(EApiId_t id, uint32_t mask, uint32_t direction) override {
        return Note("GPIOSetDirection", {id, mask, direction});
    }
    EApiStatus_t GPIOGetDirectionCaps(EApiId_t id, uint32_t* in, uint32_t* out) override {
        Out(in, inputs);
        Out(out, outputs);
        return Note("GPIOGetDirectionCaps", {id});
    }

  private:
    uint32_t StatusOf(const std::string& name) {
        const auto it = status.find(name);
        return it == status.end() ? EAPI_STATUS_SUCCESS : it->second;
    }
    // Formats each argument in hexadecimal without a prefix, so Note("X", {0x20, 3}) records
    // "X(20, 3)" and no arguments give "X()"; returns the status set for that name.
    uint32_t Note(const std::string& name, std::initializer_list<uint32_t> args) {
        std::string call = name + "(";
        const char* separator = "";
        for (uint32_t a : args) {
            call += separator + tembrol::Format("%x", a);
            separator = ", ";
        }
        calls.push_back(call + ")");
        return StatusOf(name);
    }
    // With writeOutputs false the caller's variable keeps whatever it held.
    void Out(uint32_t* where, uint32_t value) {
        if (writeOutputs) {
            *where = value;
        }
    }
    // Returns the answers in turn and then repeats the last: with {1, 2} successive reads give 1,
    // 2, 2, 2. The index keeps counting past the end; answers must not be empty.
    static uint32_t Next(const std::vector<uint32_t>& answers, size_t& index) {
        const uint32_t v = answers[std::min(index, answers.size() - 1)];
        ++index;
        return v;
    }
    void Fill(void* buffer, uint32_t count) {
        // Copies only as many bytes as readBytes holds, up to count; the rest of the buffer is
        // left as it was.
        const size_t n = std::min<size_t>(count, readBytes.size());
        if (writeOutputs && n > 0) {  // an empty buffer may have no address
            std::memcpy(buffer, readBytes.data(), n);
        }
    }
    // Records the bytes even when writeOutputs is false; a count of 0 leaves lastWrite empty.
    void Keep(void* buffer, uint32_t count) {
        const uint8_t* bytes = static_cast<const uint8_t*>(buffer);
        lastWrite.assign(bytes, bytes + count);
    }
    // Per-method read counters for Next, never reset in this class.
    size_t levelReads_ = 0;
    size_t directionReads_ = 0;
};

}  // namespace testing_support

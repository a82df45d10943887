// What every page shares: bound fields with their validation, the return-code line, and the
// hexadecimal input and output of addresses and data bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/services.h"
#include "tools/tembrol/dialoghost.h"
#include "tools/tembrol/eapicalls.h"
#include "tools/tembrol/layouts.h"

namespace tembrol {

inline constexpr const char* kEnterPositiveInteger = "Enter a positive integer.";
inline constexpr const char* kEnterByteRange = "Enter an integer between 0 and 255.";
inline constexpr const char* kHexTooLong = "Enter a hexadecimal number of at most 8 digits.";
// Formatted with the buffer's size.
inline constexpr const char* kTooManyBytes = "Enter at most %u hexadecimal bytes.";

// One page member tied to one control.
struct BoundField {
    enum class Kind { kText, kUnsigned, kControl };
    Kind kind;
    int id;
    std::string* text = nullptr;
    uint32_t* number = nullptr;
    bool byteRange = false;  // unsigned fields only: 0 to 255

    static BoundField Text(int id, std::string* member) { return {Kind::kText, id, member}; }
    static BoundField Unsigned(int id, uint32_t* member, bool byteRange = false) {
        return {Kind::kUnsigned, id, nullptr, member, byteRange};
    }
    static BoundField Control(int id) { return {Kind::kControl, id}; }
};

// Copies every member to its control, in list order.
void WriteFields(DialogHost& host, const std::vector<BoundField>& fields);
// Copies every control to its member, in list order. At the first refused field: the
// message box, focus on that field, false; members after it are left alone. A disabled
// field is read when it holds a number, and otherwise keeps its member: the action at hand
// does not use it, and focus cannot go to it.
bool ReadFields(DialogHost& host, const std::vector<BoundField>& fields);

// The pages that show status names, each with its own set.
enum class StatusPage { kWatchdog, kGpio, kBacklight, kStorage, kI2c };
// The name a page shows for a status, or "Unknow code: %x".
std::string ReturnCodeText(StatusPage page, uint32_t status);

// Hexadecimal input: an optional 0x, then digits up to the first other character, in 32 bits.
uint32_t ParseHex(const std::string& text);
// Whether ParseHex keeps every significant digit of the text (at most eight after leading
// zeros), so the value is the one typed.
bool HexFits(const std::string& text);
// The hexadecimal tokens of a byte list: separated by runs of space, CR and LF.
std::vector<std::string> ByteListTokens(const std::string& text);
// Stores the low 8 bits of each token into buffer[0..], at most capacity bytes; the rest of
// the buffer keeps its contents. Returns the number stored.
size_t ByteListInput(const std::string& text, uint8_t* buffer, size_t capacity);
// The bytes to write: the byte list from buffer[0] on, zeros after it, so that a count
// beyond the bytes typed never sends the bytes of an earlier transfer. Returns the number
// typed that were stored.
size_t WriteDataInput(const std::string& text, std::vector<uint8_t>* buffer);
// Appends each byte as two upper-case hexadecimal digits and a space.
void HexDump(const uint8_t* bytes, size_t count, std::string* text);

// printf into a std::string.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Selects a radio and deselects the others of its group, as a click does.
void ClickRadio(DialogHost& host, const PageLayout& layout, int id);

// A test page: its layout, its members and the handlers the window calls.
class TembrolPage {
  public:
    TembrolPage(const PageLayout& layout, DialogHost& host, EApiCalls& api, platform::Clock& clock);
    virtual ~TembrolPage() = default;
    TembrolPage(const TembrolPage&) = delete;
    TembrolPage& operator=(const TembrolPage&) = delete;

    const PageLayout& Layout() const { return layout_; }

    // Once, when the page's window has been created: the framework writes the fields.
    virtual void OnInitDialog() { WriteFields(); }
    // Each time its tab becomes the active one, the first time included.
    virtual void OnSetActive() {}
    // A button or radio button was clicked (the radio is already selected).
    virtual void OnClicked(int /*id*/) {}
    // A drop-down list's selection changed.
    virtual void OnSelChange(int /*id*/) {}

  protected:
    void WriteFields() { tembrol::WriteFields(host_, fields_); }
    bool ReadFields() { return tembrol::ReadFields(host_, fields_); }
    // Blanks the return-code line, then shows the status on it.
    void ShowReturnCode(StatusPage page, uint32_t status);
    // Refuses an input with the message box and focus on its control. Returns false.
    bool Refuse(int id, const std::string& message);
    // Refuses hexadecimal input that ParseHex would cut (more than eight digits).
    bool AcceptHex(int id, const std::string& text);
    // Refuses a byte list with more bytes than a buffer of capacity > 0 holds, or with a cut
    // token.
    bool AcceptByteList(int id, const std::string& text, size_t capacity);

    const PageLayout& layout_;
    DialogHost& host_;
    EApiCalls& api_;
    platform::Clock& clock_;
    std::vector<BoundField> fields_;
    std::string returnCode_;
};

}  // namespace tembrol

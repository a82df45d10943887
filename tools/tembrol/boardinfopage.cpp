/*
 * Reads every board string and value into one text per row of kBoardRows and shows them. The
 * constructor binds row i's value control to texts_[i]. GetInformation walks the rows in order and
 * asks the library for either a string or a number. FormatBoardValue turns each number into its
 * row's text, and a single WriteFields at the end shows them all.
 */
#include "tools/tembrol/boardinfopage.h"

#include <algorithm>
#include <cstring>

namespace tembrol {

namespace {

constexpr uint32_t kPlatformRevisionAsNumber = 999999;

// Splits the value into three fields: the top 8 bits, the next 8 and the low 16. For example,
// 0x01020003 prints as V1.2.3.
std::string Version(uint32_t value) {
    return Format("V%u.%u.%u", value >> 24, (value >> 16) & 0xFF, value & 0xFFFF);
}

}  // namespace

std::string FormatBoardValue(BoardFormat format, uint32_t value, bool statusOk) {
    // The raw value is read as signed, so 0xFFFFFFFF prints as -1 in every decimal format.
    const int number = static_cast<int>(value);
    switch (format) {
        case BoardFormat::kText:
            return "";
        case BoardFormat::kVersion:
            return Version(value);
        case BoardFormat::kPlatformRevision:
            // Only this exact value prints as a decimal number; any other value is split as a
            // version.
            return value == kPlatformRevisionAsNumber ? Format("%d", number) : Version(value);
        case BoardFormat::kNumber:
            return Format("%d", number);
        case BoardFormat::kMinutes:
            return Format("%d minutes", number);
        case BoardFormat::kMillivolts:
            return Format("%d millivolts", number);
        case BoardFormat::kRpm:
            return Format("%d rpm", number);
        // For example, 3081 gives (3081 - 2731) / 10 = 35, and 2700 gives -31 / 10 = -3.
        case BoardFormat::kCelsius:
            // Tenths of a kelvin; the division truncates toward zero. In 64 bits: the
            // difference leaves 32 bits below -2147480917.
            return Format("%lld", (static_cast<long long>(number) - 2731) / 10);
        // A failed status gives N/A whatever the value holds.
        case BoardFormat::kNumberOrNa:
            return statusOk ? Format("%d", number) : "N/A";
        case BoardFormat::kMillivoltsOrNa:
            return statusOk ? Format("%d millivolts", number) : "N/A";
    }
    // Reached only for a value outside the enumerators.
    return "";
}

CBoardInfoPage::CBoardInfoPage(DialogHost& host, EApiCalls& api, platform::Clock& clock)
    : TembrolPage(kBoardInfoLayout, host, api, clock) {
    for (size_t i = 0; i < kBoardRows.size(); ++i) {
        fields_.push_back(BoundField::Text(kBoardRows[i].valueId, &texts_[i]));
    }
}

void CBoardInfoPage::OnClicked(int id) {
    if (id == kGetInformationId) {
        GetInformation();
    }
}

void CBoardInfoPage::GetInformation() {
    char buffer[kStringBufferSize];
    uint32_t length = 0;
    uint32_t value = 0;
    for (size_t i = 0; i < kBoardRows.size(); ++i) {
        const BoardRow& row = kBoardRows[i];
        if (row.query == BoardQuery::kString) {
            // The buffer and length are shared by all rows and the call writes length back, so
            // both are reset on every row. A row the library leaves unwritten shows empty text,
            // not the previous string.
            buffer[0] = '\0';
            length = kStringBufferSize;
            api_.BoardGetStringA(row.identifier, buffer, &length);
            // The library's length is never trusted beyond the buffer; the text ends at the
            // first NUL either way.
            const size_t taken = std::min<size_t>(length, kStringBufferSize);
            const void* nul = std::memchr(buffer, '\0', taken);
            const size_t size =
                nul ? static_cast<size_t>(static_cast<const char*>(nul) - buffer) : taken;
            texts_[i].assign(buffer, size);
        } else {
            // Preset so that a value the library leaves unwritten shows as -1, or as
            // V255.255.65535 in the version formats.
            value = 0xFFFFFFFF;
            const uint32_t status = api_.BoardGetValue(row.identifier, &value);
            texts_[i] = FormatBoardValue(row.format, value, status == EAPI_STATUS_SUCCESS);
        }
    }
    // One WriteFields after the loop pushes every row's text to its control.
    WriteFields();
}

}  // namespace tembrol

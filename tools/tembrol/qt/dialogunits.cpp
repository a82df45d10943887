#include "tools/tembrol/qt/dialogunits.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QRawFont>
#include <QString>
#include <cmath>
#include <cstdint>

#include "tools/tembrol/layouts.h"

namespace tembrol {

namespace {

constexpr int kScreenDpi = 96;
constexpr int kPointsPerInch = 72;
// Where Debian's fonts-wine puts the Tahoma-metric font.
constexpr const char* kTahomaFiles[] = {"/usr/share/wine/fonts/tahoma.ttf",
                                        "/usr/share/fonts/truetype/wine/tahoma.ttf"};

uint16_t BigEndian16(const QByteArray& table, int offset) {
    return static_cast<uint16_t>((static_cast<uint8_t>(table[offset]) << 8) |
                                 static_cast<uint8_t>(table[offset + 1]));
}

// The font's height as Windows measures it: its Windows ascent and descent from the OS/2
// table, each scaled to the pixel size and rounded. 0 when the font has no such tables.
int WindowsFontHeight(const QFont& font) {
    constexpr int kWinAscentAt = 74, kWinDescentAt = 76, kUnitsPerEmAt = 18;
    const QRawFont raw = QRawFont::fromFont(font);
    const QByteArray os2 = raw.fontTable("OS/2");
    const QByteArray head = raw.fontTable("head");
    if (os2.size() < kWinDescentAt + 2 || head.size() < kUnitsPerEmAt + 2) {
        return 0;
    }
    const double unitsPerEm = BigEndian16(head, kUnitsPerEmAt);
    if (unitsPerEm == 0) {
        return 0;
    }
    const double scale = font.pixelSize() / unitsPerEm;
    return static_cast<int>(std::lround(BigEndian16(os2, kWinAscentAt) * scale) +
                            std::lround(BigEndian16(os2, kWinDescentAt) * scale));
}

}  // namespace

DialogUnits::DialogUnits(const QFont& font) {
    const QFontMetrics metrics(font);
    const int width = metrics.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    baseX_ = (width / 26 + 1) / 2;
    const int height = WindowsFontHeight(font);
    baseY_ = height > 0 ? height : metrics.height();
}

QFont DialogFont() {
    static const bool loaded = [] {
        if (QFontDatabase::hasFamily(kDialogFontFace)) {
            return true;
        }
        for (const char* file : kTahomaFiles) {
            if (QFontDatabase::addApplicationFont(QString::fromLatin1(file)) >= 0) {
                return true;
            }
        }
        return false;
    }();
    (void)loaded;  // without the font, Qt picks its nearest match and the layout still holds
    QFont font(QString::fromLatin1(kDialogFontFace));
    font.setPixelSize(DialogUnits::MulDiv(kDialogFontPoints, kScreenDpi, kPointsPerInch));
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

}  // namespace tembrol

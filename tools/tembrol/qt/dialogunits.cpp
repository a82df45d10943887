#include "tools/tembrol/qt/dialogunits.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QString>

#include "tools/tembrol/layouts.h"

namespace tembrol {

namespace {

constexpr int kScreenDpi = 96;
constexpr int kPointsPerInch = 72;
// Where Debian's fonts-wine puts the Tahoma-metric font.
constexpr const char* kTahomaFiles[] = {"/usr/share/wine/fonts/tahoma.ttf",
                                        "/usr/share/fonts/truetype/wine/tahoma.ttf"};

}  // namespace

DialogUnits::DialogUnits(const QFont& font) {
    const QFontMetrics metrics(font);
    const int width = metrics.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    baseX_ = (width / 26 + 1) / 2;
    baseY_ = metrics.height();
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

#include "tools/tembrol/qt/dialoggroupbox.h"

#include <QFontMetrics>
#include <QPainter>
#include <QRegion>

namespace tembrol {

DialogGroupBox::DialogGroupBox(const QString& title, QWidget* parent)
    : QWidget(parent), title_(title) {
    // Only a frame: clicks go to the controls under and inside it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

int DialogGroupBox::FrameTop() const {
    return QFontMetrics(font()).height() / 2;
}

void DialogGroupBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QFontMetrics metrics(font());
    const QRect titleRect(kTitleIndent, 0, metrics.horizontalAdvance(title_), metrics.height());
    const int top = FrameTop();

    // The etched frame: a shadow line, and a highlight line one pixel right of and below it.
    // The title keeps a pixel of background on each side.
    painter.save();
    if (!title_.isEmpty()) {
        painter.setClipRegion(QRegion(rect()) - QRegion(titleRect.adjusted(-1, 0, 1, 0)));
    }
    const QRect frame(0, top, width() - 2, height() - top - 2);
    painter.setPen(palette().color(QPalette::Dark));
    painter.drawRect(frame);
    painter.setPen(palette().color(QPalette::Light));
    painter.drawRect(frame.translated(1, 1));
    painter.restore();

    painter.setPen(
        palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    painter.drawText(titleRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, title_);
}

}  // namespace tembrol

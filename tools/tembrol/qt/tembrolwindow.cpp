#include "tools/tembrol/qt/tembrolwindow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QPixmap>
#include <QTimer>
#include <algorithm>
#include <chrono>

#include "tools/tembrol/appicon.h"

namespace tembrol {

TembrolWindow::TembrolWindow(EApiCalls& api, platform::Clock& clock)
    : QWidget(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowCloseButtonHint),
      units_(DialogFont()) {
    setFont(DialogFont());
    setWindowTitle(QString::fromLatin1(kMainCaption));
    setWindowIcon(ApplicationIcon());
    setFixedSize(units_.X(kMainWidth), units_.Y(kMainHeight));

    QWidget* marker = CreateControl(this, kSheetMarker, units_);

    // The sheet: the tab strip and the active page, no buttons of its own.
    sheetWindow_ = new QWidget(this);
    tabs_ = new QTabWidget(sheetWindow_);
    tabs_->setFocusPolicy(Qt::TabFocus);

    std::array<DialogHost*, kPageCount> hosts{};
    for (int tab = 0; tab < kPageCount; ++tab) {
        const PageLayout& pageLayout = *kTabOrder[static_cast<size_t>(tab)];
        auto* page = new QWidget;
        hosts_[static_cast<size_t>(tab)] = std::make_unique<QtPageHost>(page, pageLayout, units_);
        hosts[static_cast<size_t>(tab)] = hosts_[static_cast<size_t>(tab)].get();
        tabs_->addTab(page, QString::fromLatin1(pageLayout.caption));
    }
    sheet_ = std::make_unique<MainSheet>(hosts, api, clock);
    for (int tab = 0; tab < kPageCount; ++tab) {
        hosts_[static_cast<size_t>(tab)]->Connect(sheet_->Page(tab));
    }
    // The sheet's top-left corner lies a few pixels left of and above the marker's; the tabs
    // sit that far inside it. The sheet keeps the size it computes for itself, except that
    // its frame ends above the window's bottom edge with the margin it has at the top, so
    // that the frame is drawn whole: the rows it gives up are below the pages' last controls.
    sheetWindow_->move(marker->pos() - QPoint(kSheetOffsetPixels, kSheetOffsetPixels));
    // The pages have fixed sizes, which only the minimum hint knows.
    const QSize natural = tabs_->sizeHint().expandedTo(tabs_->minimumSizeHint());
    const int tabsTop = sheetWindow_->y() + kSheetOffsetPixels;
    const int tabsHeight = std::min(natural.height(), height() - 2 * tabsTop);
    tabs_->setGeometry(kSheetOffsetPixels, kSheetOffsetPixels, natural.width(), tabsHeight);
    sheetWindow_->resize(natural.width() + 2 * kSheetOffsetPixels,
                         tabsHeight + 2 * kSheetOffsetPixels);
    marker->hide();  // it only marks the place, and the sheet covers it
    sheetWindow_->raise();
}

TembrolWindow::~TembrolWindow() {
    End();
}

void TembrolWindow::Start() {
    if (started_) {
        return;
    }
    started_ = true;
    show();
    tabs_->setCurrentIndex(0);
    sheet_->Start();
    QObject::connect(tabs_, &QTabWidget::currentChanged, this, [this](int tab) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        sheet_->Activate(tab);
        QApplication::restoreOverrideCursor();
    });
}

void TembrolWindow::End() {
    if (!started_ || ended_) {
        return;
    }
    ended_ = true;
    sheet_->End();
}

void TembrolWindow::SelectTab(int tab) {
    tabs_->setCurrentIndex(tab);
    QApplication::processEvents();
}

void TembrolWindow::closeEvent(QCloseEvent* event) {
    End();
    event->accept();
}

QIcon ApplicationIcon() {
    QIcon icon;
    for (const int size : kAppIconSizes) {
        const std::vector<uint32_t> pixels = AppIconPixels(size);
        QImage image(size, size, QImage::Format_ARGB32);
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size; ++x) {
                image.setPixel(x, y, pixels[static_cast<size_t>(y * size + x)]);
            }
        }
        icon.addPixmap(QPixmap::fromImage(image));
    }
    return icon;
}

void QtClock::SleepMs(uint32_t ms) {
    QEventLoop loop;
    QTimer::singleShot(std::chrono::milliseconds(ms), &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

uint64_t QtClock::NowMs() {
    static QElapsedTimer timer = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return static_cast<uint64_t>(timer.elapsed());
}

bool WriteScreenshots(TembrolWindow& window, const QString& dir) {
    // The read-only queries that fill a page, clicked before its picture.
    const int fillers[kPageCount] = {kGetInformationId, 0, 0, 0, wdt::kGetCaps, gpio::kGetCaps};
    QDir().mkpath(dir);
    bool ok = true;
    for (int tab = 0; tab < kPageCount; ++tab) {
        window.SelectTab(tab);
        if (fillers[tab] != 0) {
            if (auto* button =
                    qobject_cast<QAbstractButton*>(window.Host(tab).Control(fillers[tab]))) {
                button->click();
            }
        }
        QApplication::processEvents();
        const QString file = QDir(dir).filePath(QStringLiteral("page-%1.png").arg(tab + 1));
        ok = window.grab().save(file, "PNG") && ok;
    }
    return ok;
}

}  // namespace tembrol

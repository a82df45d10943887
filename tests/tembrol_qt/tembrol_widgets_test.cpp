// Tembrol's Qt window as a user drives it: typing and clicks on the real widgets, the modal
// message box, and the pages against the library on a simulated board.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QtTest/QtTest>
#include <string>

#include "lib/velmarstate.h"
#include "tests/support/tembrol_fakes.h"
#include "tests/support/test_system.h"
#include "tools/tembrol/appicon.h"
#include "tools/tembrol/qt/dialoggroupbox.h"
#include "tools/tembrol/qt/tembrolwindow.h"

namespace t = tembrol;

namespace {

// Indexes of pages in the window's tab widget, in tab order; the other two of the six pages are
// reached only through the loops over every tab.
constexpr int kBoardInfoTab = 0;
constexpr int kStorageTab = 2;
constexpr int kI2cTab = 3;
constexpr int kWdtTab = 4;

// The controls a page's widget holds directly (the group boxes among them).
QList<QWidget*> PageControls(t::TembrolWindow& window, int tab) {
    // Widgets parented inside a group box are left out, so every returned geometry is in the
    // page's own coordinates; the group-box test relies on that when it asks whether a box's
    // rectangle contains a control's.
    return window.Tabs()->widget(tab)->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
}

template <class W>
W* Widget(t::TembrolWindow& window, int tab, int id) {
    // qobject_cast gives null both when the page has no control with this id and when the control
    // is not a W; callers dereference the result at once, so id and type must match the page.
    return qobject_cast<W*>(window.Host(tab).Control(id));
}

void Click(t::TembrolWindow& window, int tab, int id) {
    QWidget* widget = window.Host(tab).Control(id);
    QVERIFY(widget != nullptr);
    // The click lands at the widget's centre so press and release both fall inside it, which a
    // button needs before it emits clicked and a radio button before it checks itself.
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, widget->rect().center());
}

void Type(t::TembrolWindow& window, int tab, int id, const QString& text) {
    QWidget* widget = window.Host(tab).Control(id);
    QVERIFY(widget != nullptr);
    // A line edit is emptied first so the typed text replaces the old one: typing 255 over 256 in
    // the watchdog test would otherwise leave 256255. A multi-line edit is not emptied.
    if (auto* line = qobject_cast<QLineEdit*>(widget)) {
        line->selectAll();
        QTest::keyClick(line, Qt::Key_Delete);
    }
    // Lines of a multi-line edit are ended with the Return key.
    const QStringList lines = text.split(QLatin1Char('\n'));
    // The storage data "de ad", new line, "BE EF" is typed as two runs with one Return between
    // them; text without a newline is one run and gets no Return.
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i > 0) {
            QTest::keyClick(widget, Qt::Key_Return);
        }
        QTest::keyClicks(widget, lines[i]);
    }
}

// Closes the next modal message box when it appears and keeps its text.
QString* AnswerNextMessageBox() {
    // The text lives on the heap because the timer's lambda runs after this function returns; the
    // caller reads it after the click comes back, then deletes it. It stays empty when no modal
    // message box is open as the timer fires, which the I2C test uses to show that nothing was
    // refused.
    auto* text = new QString;
    // The zero timer must be armed before the click: the click does not return while the modal box
    // runs its own event loop, and that loop is what fires the timer.
    QTimer::singleShot(0, [text] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            *text = box->text();
            // Accepting closes the box and ends its event loop, so the click that opened it
            // returns to the test.
            box->accept();
        }
    });
    return text;
}

}  // namespace

// Every slot but the last builds its own window over a fresh RecordingEApi and VirtualClock; the
// last drives the library on a simulated board.
class TembrolWidgets : public QObject {
    Q_OBJECT

  private slots:
    // Tahoma at 8 points has the base units 6 x 13 on Windows; the window is 439 x 244
    // dialog units.
    void DialogUnitsAreThoseOfTheDialogFont() {
        // The expected pixels follow the dialog-unit rule, horizontal units times BaseX over 4 and
        // vertical units times BaseY over 8, rounded: 439 x 6 / 4 = 658.5 gives 659 and 244 x 13 /
        // 8 = 396.5 gives 397.
        const t::DialogUnits units(t::DialogFont());
        QCOMPARE(units.BaseX(), 6);
        QCOMPARE(units.BaseY(), 13);
        testing_support::RecordingEApi api;
        testing_support::VirtualClock clock;
        t::TembrolWindow window(api, clock);
        QCOMPARE(window.size(), QSize(659, 397));
        QCOMPARE(window.Host(0).Control(t::kGetInformationId)->geometry(),
                 QRect(417, 159, 104, 23));
    }

    void WindowHasTheCaptionAndTheSixTabs() {
        testing_support::RecordingEApi api;
        testing_support::VirtualClock clock;
        t::TembrolWindow window(api, clock);
        // Start and End bracket the window's library use; the last checks need the initialisation
        // to be the first recorded call and the shutdown the last.
        window.Start();
        QCOMPARE(window.windowTitle(), QStringLiteral("QAL Tembrol V1.0"));
        QCOMPARE(window.Tabs()->count(), 6);
        QCOMPARE(window.Tabs()->tabText(3), QStringLiteral("I2C Page"));
        QCOMPARE(window.minimumSize(), window.maximumSize());
        // The sheet fits in the window's width.
        QVERIFY(window.Tabs()->mapTo(&window, QPoint(window.Tabs()->width(), 0)).x() <=
                window.width());
        window.End();
        QCOMPARE(api.calls.front(), std::string("LibInitialize()"));
        QCOMPARE(api.calls.back(), std::string("LibUnInitialize()"));
    }

    void StartWdtWith256ShowsTheRangeMessageAndMakesNoCall() {
        testing_support::RecordingEApi api;
        testing_support::VirtualClock clock;
        t::TembrolWindow window(api, clock);
        window.Start();
        window.SelectTab(kWdtTab);
        // Calls made by Start and by opening the page are dropped so only what the Start click
        // sends is counted.
        api.calls.clear();
        Type(window, kWdtTab, t::wdt::kSeconds, QStringLiteral("256"));
        QString* message = AnswerNextMessageBox();
        Click(window, kWdtTab, t::wdt::kStart);
        QCOMPARE(*message, QStringLiteral("Enter an integer between 0 and 255."));
        delete message;
        QVERIFY(api.calls.empty());
        // The return-code label stays empty because nothing was sent, so no status came back.
        QCOMPARE(Widget<QLabel>(window, kWdtTab, t::wdt::kReturnCode)->text(), QString());

        // Type empties the field first, so it now holds 255 alone, the top of the allowed range.
        Type(window, kWdtTab, t::wdt::kSeconds, QStringLiteral("255"));
        Click(window, kWdtTab, t::wdt::kStart);
        QCOMPARE(api.calls.size(), size_t{1});
        QCOMPARE(api.calls[0], std::string("WDogStart(0, 0, 3e418)"));
        QCOMPARE(Widget<QLabel>(window, kWdtTab, t::wdt::kReturnCode)->text(),
                 QStringLiteral("EAPI_STATUS_SUCCESS"));
    }

    // The sheet's frame is drawn whole: it ends inside the window, on every page.
    void SheetFrameEndsInsideTheWindow() {
        testing_support::RecordingEApi api;
        testing_support::VirtualClock clock;
        t::TembrolWindow window(api, clock);
        window.Start();
        // QRect::bottom is top + height - 1, so bottom < height means the sheet's last row is
        // inside the window.
        const QRect tabs(window.Tabs()->mapTo(&window, QPoint(0, 0)), window.Tabs()->size());
        QVERIFY(tabs.top() >= 0);
        QVERIFY2(
            tabs.bottom() < window.height(),
            qPrintable(QStringLiteral("bottom %1 of %2").arg(tabs.bottom()).arg(window.height())));
        // Every page's last control still shows above the frame.
        for (int tab = 0; tab < window.Tabs()->count(); ++tab) {
            window.SelectTab(tab);
            // A page's parent is the area the tab widget shows pages in, so its height is how much
            // of any page can be seen; a control reaching it would be cut by the frame.
            const int shown = window.Tabs()->widget(tab)->parentWidget()->height();
            for (QWidget* control : PageControls(window, tab)) {
                QVERIFY2(control->geometry().bottom() < shown,
                         qPrintable(QStringLiteral("page %1: a control ends at %2 of %3")
                                        .arg(tab)
                                        .arg(control->geometry().bottom())
                                        .arg(shown)));
            }
        }
        window.End();
    }

    // A board string that looks like markup is shown as it is.
    void BoardStringsAreShownAsPlainText() {
        testing_support::RecordingEApi api;
        testing_support::VirtualClock clock;
        // Bold tags, an entity and a line break, none of which would show literally if the label
        // rendered rich text.
        const std::string markup = "<b>Big</b> &amp; Co<br>x";
        api.strings[EAPI_ID_BOARD_MANUFACTURER_STR] = markup;
        t::TembrolWindow window(api, clock);
        window.Start();
        Click(window, kBoardInfoTab, t::kGetInformationId);
        auto* label = Widget<QLabel>(window, kBoardInfoTab, 1053);
        QCOMPARE(label->text(), QString::fromStdString(markup));
        // QLabel's default format, Qt::AutoText, would take this text for rich text; Qt::PlainText
        // keeps the tags visible as they are.
        QCOMPARE(label->textFormat(), Qt::PlainText);
        // So is every other text a page shows.
        for (int tab = 0; tab < window.Tabs()->count(); ++tab) {
            for (QWidget* control : PageControls(window, tab)) {
                if (auto* text = qobject_cast<QLabel*>(control)) {
                    QCOMPARE(text->textFormat(), Qt::PlainText);
                }
            }
        }
        window.End();
    }

    // Every label of the layouts shows its whole text: its last inked column lies inside it.
    void LabelsAreWideEnoughForTheirTexts() {
        testing_support::RecordingEApi api;
        testing_support::VirtualClock clock;
        // No Start here: only the layout's sizes and the labels' fixed texts are measured, and
        // empty labels are skipped.
        t::TembrolWindow window(api, clock);
        for (int tab = 0; tab < window.Tabs()->count(); ++tab) {
            for (QWidget* control : PageControls(window, tab)) {
                auto* label = qobject_cast<QLabel*>(control);
                if (label == nullptr || label->text().isEmpty()) {
                    continue;
                }
                // right() is the last inked column counted from the label's left edge, so right()
                // + 1 is the width needed: ink ending at column 99 needs 100 pixels.
                const int needed = label->fontMetrics().boundingRect(label->text()).right() + 1;
                QVERIFY2(needed <= label->width(),
                         qPrintable(QStringLiteral("\"%1\" needs %2 pixels, has %3")
                                        .arg(label->text())
                                        .arg(needed)
                                        .arg(label->width())));
            }
        }
    }

    // A group box's frame runs through the middle of its title, as in a Windows dialog, so
    // its top line passes above every control the layout puts inside the box (a frame below
    // the title would cross the titles of the boxes inside and the first radio), and the
    // title keeps its background over the line.
    void GroupBoxFramesRunAboveTheirControls() {
        testing_support::RecordingEApi api;
        testing_support::VirtualClock clock;
        t::TembrolWindow window(api, clock);
        window.Start();
        int boxes = 0;
        for (int tab = 0; tab < window.Tabs()->count(); ++tab) {
            window.SelectTab(tab);
            const QList<QWidget*> controls = PageControls(window, tab);
            for (QWidget* control : controls) {
                auto* box = dynamic_cast<t::DialogGroupBox*>(control);
                if (box == nullptr) {
                    continue;
                }
                ++boxes;
                const QImage image = box->grab().toImage();
                const int x = box->width() - 4;  // right of any title
                // Row 0 of the sampled column gives the background; the first row below it with
                // another colour is the frame's top line.
                const QRgb background = image.pixel(x, 0);
                int line = -1;
                // The loop stops at the first such row; if none differs, line stays -1 and both
                // comparisons below fail.
                for (int y = 0; y < image.height() && line < 0; ++y) {
                    if (image.pixel(x, y) != background) {
                        line = y;
                    }
                }
                QCOMPARE(line, box->FrameTop());
                // Half the font height puts the line through the title's middle: a font 13 pixels
                // high gives row 6.
                QCOMPARE(line, box->fontMetrics().height() / 2);
                // The line stops short of the title.
                const int gap = t::DialogGroupBox::kTitleIndent - 1;
                QCOMPARE(image.pixel(gap, line), background);
                QVERIFY(image.pixel(gap - 2, line) != background);
                for (QWidget* inside : controls) {
                    // PageControls returns siblings, so both rectangles share page coordinates;
                    // box->y() + line turns the line's row into a page row, and every control
                    // wholly inside the box must start below it.
                    if (inside != box && box->geometry().contains(inside->geometry())) {
                        QVERIFY2(
                            box->y() + line < inside->y(),
                            qPrintable(box->Title() + QStringLiteral(": line at %1, control at %2")
                                                          .arg(box->y() + line)
                                                          .arg(inside->y())));
                    }
                }
            }
        }
        QCOMPARE(boxes, 9);  // storage 2, I2C 4, GPIO 3
        window.End();
    }

    void WindowHasTheApplicationIconLargeAndSmall() {
        testing_support::RecordingEApi api;
        testing_support::VirtualClock clock;
        t::TembrolWindow window(api, clock);
        const QIcon icon = window.windowIcon();
        for (const int size : {16, 32}) {
            QVERIFY(icon.availableSizes().contains(QSize(size, size)));
            const QImage image =
                icon.pixmap(QSize(size, size)).toImage().convertToFormat(QImage::Format_ARGB32);
            const std::vector<uint32_t> pixels = t::AppIconPixels(size);
            QCOMPARE(image.size(), QSize(size, size));
            for (const QPoint at :
                 {QPoint(0, 0), QPoint(size / 2, size / 2), QPoint(size / 8, size / 4)}) {
                // The table is stored row by row, so point (x, y) is entry y * size + x; for size
                // 32 the point (4, 8) is entry 260.
                QCOMPARE(image.pixel(at), pixels[static_cast<size_t>(at.y() * size + at.x())]);
            }
        }
    }

    // Text left in a count the chosen function does not use is not refused: a message would
    // send focus to a disabled field.
    void StartValidatesOnlyTheCountsTheFunctionUses() {
        testing_support::RecordingEApi api;
        testing_support::VirtualClock clock;
        api.i2cMax = 32;
        t::TembrolWindow window(api, clock);
        window.Start();
        window.SelectTab(kI2cTab);
        Click(window, kI2cTab, t::i2c::kWrite);
        Type(window, kI2cTab, t::i2c::kWriteCount, QStringLiteral("x"));
        // Choosing Read disables the write count while the stray x is still in it.
        Click(window, kI2cTab, t::i2c::kRead);
        auto* writeCount = Widget<QLineEdit>(window, kI2cTab, t::i2c::kWriteCount);
        QVERIFY(!writeCount->isEnabled());
        api.calls.clear();
        QString* message = AnswerNextMessageBox();
        Click(window, kI2cTab, t::i2c::kStart);
        // Empty means no modal box was open when the timer fired, so the x was not refused.
        QCOMPARE(*message, QString());
        delete message;
        QCOMPARE(api.calls.size(), size_t{1});
        // rfind from position 0 can only match at the start, so this checks that the one call
        // begins with I2CReadTransfer(.
        QCOMPARE(api.calls[0].rfind("I2CReadTransfer(", 0), size_t{0});
        // Start puts 0 into the disabled write count in place of the x, without moving focus
        // there.
        QCOMPARE(writeCount->text(), QStringLiteral("0"));
        QVERIFY(!writeCount->hasFocus());
        window.End();
    }

    void StorageWriteAndReadBackOnTheSimulatedBoard() {
        // The library's global state is reset before and after the block; the block ends first so
        // window and simulated system are gone before the last reset.
        VelmarResetState();
        {
            testing_support::TestSystem system;
            if (testing_support::TestSystem::HelvacModule().empty()) {
                QSKIP("no helvac.sys in this build");
            }
            std::string error;
            QVERIFY2(
                system.InstallSimulatedEcBoard(testing_support::TestSystem::DefaultBoard(), &error),
                error.c_str());
            // LibraryCalls drives the real library rather than a recording fake, and the window
            // uses the simulated system's clock.
            LibraryCalls api;
            t::TembrolWindow window(api, system.clock);
            window.Start();
            window.SelectTab(kStorageTab);
            QVERIFY(Widget<QLabel>(window, kStorageTab, t::storage::kMaximum)->text().toInt() > 0);

            Click(window, kStorageTab, t::storage::kWrite);
            Type(window, kStorageTab, t::storage::kWriteData, QStringLiteral("de ad\nBE EF"));
            Type(window, kStorageTab, t::storage::kWriteCount, QStringLiteral("4"));
            // The offset is not typed again before the read, so the read uses offset 16 as well
            // and returns the bytes just written.
            Type(window, kStorageTab, t::storage::kOffset, QStringLiteral("16"));
            Click(window, kStorageTab, t::storage::kStart);
            QCOMPARE(Widget<QLabel>(window, kStorageTab, t::storage::kReturnCode)->text(),
                     QStringLiteral("EAPI_STATUS_SUCCESS"));

            Click(window, kStorageTab, t::storage::kRead);
            QVERIFY(!Widget<QLineEdit>(window, kStorageTab, t::storage::kWriteCount)->isEnabled());
            Type(window, kStorageTab, t::storage::kReadCount, QStringLiteral("4"));
            Click(window, kStorageTab, t::storage::kStart);
            QCOMPARE(
                Widget<QPlainTextEdit>(window, kStorageTab, t::storage::kReadData)->toPlainText(),
                QStringLiteral("DE AD BE EF "));
            window.End();
        }
        VelmarResetState();
    }
};

QTEST_MAIN(TembrolWidgets)
#include "tembrol_widgets_test.moc"

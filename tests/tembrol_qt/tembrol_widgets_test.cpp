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
#include "tools/tembrol/qt/tembrolwindow.h"

namespace t = tembrol;

namespace {

constexpr int kStorageTab = 2;
constexpr int kWdtTab = 4;

template <class W>
W* Widget(t::TembrolWindow& window, int tab, int id) {
    return qobject_cast<W*>(window.Host(tab).Control(id));
}

void Click(t::TembrolWindow& window, int tab, int id) {
    QWidget* widget = window.Host(tab).Control(id);
    QVERIFY(widget != nullptr);
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, widget->rect().center());
}

void Type(t::TembrolWindow& window, int tab, int id, const QString& text) {
    QWidget* widget = window.Host(tab).Control(id);
    QVERIFY(widget != nullptr);
    if (auto* line = qobject_cast<QLineEdit*>(widget)) {
        line->selectAll();
        QTest::keyClick(line, Qt::Key_Delete);
    }
    // Lines of a multi-line edit are ended with the Return key.
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i > 0) {
            QTest::keyClick(widget, Qt::Key_Return);
        }
        QTest::keyClicks(widget, lines[i]);
    }
}

// Closes the next modal message box when it appears and keeps its text.
QString* AnswerNextMessageBox() {
    auto* text = new QString;
    QTimer::singleShot(0, [text] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            *text = box->text();
            box->accept();
        }
    });
    return text;
}

}  // namespace

class TembrolWidgets : public QObject {
    Q_OBJECT

  private slots:
    // Tahoma at 8 points has the base units 6 x 13 on Windows; the window is 439 x 244
    // dialog units.
    void DialogUnitsAreThoseOfTheDialogFont() {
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
        api.calls.clear();
        Type(window, kWdtTab, t::wdt::kSeconds, QStringLiteral("256"));
        QString* message = AnswerNextMessageBox();
        Click(window, kWdtTab, t::wdt::kStart);
        QCOMPARE(*message, QStringLiteral("Enter an integer between 0 and 255."));
        delete message;
        QVERIFY(api.calls.empty());
        QCOMPARE(Widget<QLabel>(window, kWdtTab, t::wdt::kReturnCode)->text(), QString());

        Type(window, kWdtTab, t::wdt::kSeconds, QStringLiteral("255"));
        Click(window, kWdtTab, t::wdt::kStart);
        QCOMPARE(api.calls.size(), size_t{1});
        QCOMPARE(api.calls[0], std::string("WDogStart(0, 0, 3e418)"));
        QCOMPARE(Widget<QLabel>(window, kWdtTab, t::wdt::kReturnCode)->text(),
                 QStringLiteral("EAPI_STATUS_SUCCESS"));
    }

    void StorageWriteAndReadBackOnTheSimulatedBoard() {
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
            LibraryCalls api;
            t::TembrolWindow window(api, system.clock);
            window.Start();
            window.SelectTab(kStorageTab);
            QVERIFY(Widget<QLabel>(window, kStorageTab, t::storage::kMaximum)->text().toInt() > 0);

            Click(window, kStorageTab, t::storage::kWrite);
            Type(window, kStorageTab, t::storage::kWriteData, QStringLiteral("de ad\nBE EF"));
            Type(window, kStorageTab, t::storage::kWriteCount, QStringLiteral("4"));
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

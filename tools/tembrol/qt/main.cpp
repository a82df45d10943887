// Tembrol: the interactive test tool of the EAPI library.
//   tembrol                   the window
//   tembrol --screenshot DIR  DIR/page-1.png ... page-6.png of the board, then exit
#include <QApplication>
#include <QStringList>
#include <cstdio>

#include "tools/tembrol/eapicalls.h"
#include "tools/tembrol/qt/tembrolwindow.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tembrol"));
    QApplication::setWindowIcon(tembrol::ApplicationIcon());
    const QStringList args = QApplication::arguments();
    QString screenshotDir;
    // Only exactly one argument pair, --screenshot and a directory, selects the picture mode; any
    // other extra argument gives the usage and exit code 2.
    if (args.size() == 3 && args[1] == QStringLiteral("--screenshot")) {
        screenshotDir = args[2];
    } else if (args.size() != 1) {
        std::fprintf(stderr, "usage: tembrol [--screenshot DIR]\n");
        return 2;
    }

    LibraryCalls api;
    tembrol::QtClock clock;
    tembrol::TembrolWindow window(api, clock);
    // The window is shown and the library initialised before the pictures are taken.
    window.Start();
    if (!screenshotDir.isEmpty()) {
        const bool ok = tembrol::WriteScreenshots(window, screenshotDir);
        // The library is un-initialised before returning, since the event loop never runs in this
        // mode; the destructor's later End does nothing.
        window.End();
        if (!ok) {
            std::fprintf(stderr, "tembrol: cannot write the pictures to %s\n",
                         screenshotDir.toLocal8Bit().constData());
            return 1;
        }
        return 0;
    }
    const int code = QApplication::exec();
    // End runs once even though the close event and the destructor call it too.
    window.End();
    return code;
}

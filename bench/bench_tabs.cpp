// Cost of tabs as they grow in number: a server (or bouncer) that joins the
// user to 500 channels in one burst, and a tab change with 500 tabs open.
// The window is shown, so layout and painting count, and each figure runs
// until the event loop has nothing left to do.
//
// Prints:
//   tabs_open_500_ms: N     500 own JOIN lines written by the server until the
//                           500 tabs exist and the event loop is idle
//   tab_switch_500_ms: N    one tab change with 500 tabs open, until idle
//                           (the median of 21 changes)

#include "MyTabWidget.h"
#include "WindowBench.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTcpSocket>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

const QString OwnNick = QStringLiteral("benchme");

MyTabWidget* tabWidgetOf(MainWindow& window)
{
    return window.findChild<MyTabWidget*>();
}

} // namespace

int main(int argc, char* argv[])
{
    WindowBench bench(argc, argv);
    MainWindow* window = &bench.window();
    QTcpServer server;
    QTcpSocket* peer = bench.registerOn(server, OwnNick.toUtf8());

    // A smaller count may be given, to compare against a build that cannot open 500.
    const int tabCount = argc > 1 ? std::max(2, std::atoi(argv[1])) : 500;
    MyTabWidget* tabs = tabWidgetOf(*window);
    const int before = tabs->count();
    QByteArray burst;
    for (int i = 0; i < tabCount; ++i)
        burst += ":" + OwnNick.toUtf8() + "!u@bench JOIN #channel" + QByteArray::number(i) + "\r\n";

    QElapsedTimer timer;
    timer.start();
    peer->write(burst);
    peer->flush();
    runUntilIdle([&] { return tabs->count() >= before + tabCount; });
    // The figures are named for the count they were measured at.
    const QByteArray count = QByteArray::number(tabCount);
    printFigure("tabs_open_" + count + "_ms", double(timer.nsecsElapsed()) / 1e6);

    std::vector<double> switches;
    for (int i = 0; i < 21; ++i) {
        const int target = 1 + (i * 97) % (tabs->count() - 1);
        timer.restart();
        tabs->setCurrentIndex(target);
        runUntilIdle([] { return true; });
        switches.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::nth_element(switches.begin(), switches.begin() + 10, switches.end());
    printFigure("tab_switch_" + count + "_ms", switches[10]);
    return 0;
}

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
//   tabs_burst_2000_ms: N   2,000 private senders in one burst (a drone flood),
//                           until their tabs exist and the event loop is idle
//   tabs_burst_longest_block_ms: N
//                           the longest the event loop was held during it (the
//                           largest gap of a 1 ms repeating timer)
//   tabs_burst_per_tab_ms_at_5 / _at_5000: N
//                           per new tab, a burst of 50 new private tabs when 5
//                           or 5,000 are open
//
// `bench_tabs N` opens N channels instead of 500; `bench_tabs burst N` sends N
// private senders instead of 2,000, and `bench_tabs burst N per-tab` adds the
// per-tab figures (slow: it opens 5,000 tabs).

#include "MyTabWidget.h"
#include "WindowBench.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

namespace {

const QString OwnNick = QStringLiteral("benchme");

MyTabWidget* tabWidgetOf(MainWindow& window)
{
    return window.findChild<MyTabWidget*>();
}

QByteArray privateBurst(int from, int count)
{
    QByteArray burst;
    for (int i = from; i < from + count; ++i) {
        const QByteArray nick = "drone" + QByteArray::number(i);
        burst += ":" + nick + "!d@flood PRIVMSG " + OwnNick.toUtf8() + " :hello from " + nick + "\r\n";
    }
    return burst;
}

// Writes the burst and runs until `tabs` has grown by `count`; returns the time
// taken and the longest gap between two ticks of a 1 ms timer meanwhile.
std::pair<double, double> timeBurst(QTcpSocket* peer, MyTabWidget* tabs, int from, int count)
{
    const int target = tabs->count() + count;
    QElapsedTimer clock;
    qint64 lastTick = 0;
    qint64 longest = 0;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        longest = std::max(longest, now - lastTick);
        lastTick = now;
    });
    clock.start();
    ticker.start(1);
    peer->write(privateBurst(from, count));
    peer->flush();
    runUntilIdle([&] { return tabs->count() >= target; });
    const qint64 now = clock.nsecsElapsed();
    longest = std::max(longest, now - lastTick);
    return {double(now) / 1e6, double(longest) / 1e6};
}

// A drone flood: every sender a tab of its own, and the bar growing past its end.
int runBurst(WindowBench& bench, QTcpSocket* peer, int count, bool perTab)
{
    MyTabWidget* tabs = tabWidgetOf(bench.window());
    const auto [ms, longest] = timeBurst(peer, tabs, 0, count);
    const QByteArray n = QByteArray::number(count);
    printFigure("tabs_burst_" + n + "_ms", ms);
    printFigure("tabs_burst_longest_block_ms", longest);
    if (!perTab)
        return 0;

    // The same burst of 50 new tabs with 5 open and with 5,000 open.
    const int perTabBurst = 50;
    std::vector<double> atFew;
    std::vector<double> atMany;
    int next = count;
    for (int i = 0; i < 5; ++i) {
        while (tabs->count() > 5)
            tabs->removeTab(tabs->count() - 1);
        atFew.push_back(timeBurst(peer, tabs, next, perTabBurst).first / perTabBurst);
        next += perTabBurst;
    }
    if (tabs->count() < 5000) {
        timeBurst(peer, tabs, next, 5000 - tabs->count());
        next += 5000;
    }
    for (int i = 0; i < 5; ++i) {
        atMany.push_back(timeBurst(peer, tabs, next, perTabBurst).first / perTabBurst);
        next += perTabBurst;
        while (tabs->count() > 5000)
            tabs->removeTab(tabs->count() - 1);
    }
    printFigure("tabs_burst_per_tab_ms_at_5", median(atFew), 2);
    printFigure("tabs_burst_per_tab_ms_at_5000", median(atMany), 2);
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    WindowBench bench(argc, argv);
    MainWindow* window = &bench.window();
    QTcpServer server;
    QTcpSocket* peer = bench.registerOn(server, OwnNick.toUtf8());
    if (argc > 1 && QByteArrayView(argv[1]) == "burst")
        return runBurst(bench, peer, argc > 2 ? std::max(1, std::atoi(argv[2])) : 2000,
                        argc > 3 && QByteArrayView(argv[3]) == "per-tab");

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

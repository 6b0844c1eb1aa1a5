// Cost of a chat line in the message view as the history grows: 100,000
// lines through MainWindow::appendMessageToTab into the current tab and into
// a tab in the background, in bursts of 500 lines (one socket read's worth)
// with the event loop running between bursts, so layout and painting count.
// The mix: 40 senders, a link every 100 lines, a mention of the user's nick
// every 200.
//
// Prints:
//   startup_ms: N                       process start to the main window shown
//   view_ms_per_1000_at_1k: N           the current tab, around line 1,000 (and _10k, _50k, _100k)
//   hidden_view_ms_per_1000_at_1k: N    the background tab, likewise
//   view_rss_kib_per_1000: N            resident memory per 1,000 lines, both tabs together

#include "WindowBench.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

#include <unistd.h>

namespace {

constexpr int TotalLines = 100000;
constexpr int Burst = 500;
const QString OwnNick = QStringLiteral("benchme");

// Milliseconds since the kernel started this process (10 ms grain).
double msSinceProcessStart()
{
    QFile stat(QStringLiteral("/proc/self/stat"));
    timespec now{};
    if (!stat.open(QIODevice::ReadOnly) || clock_gettime(CLOCK_BOOTTIME, &now) != 0)
        return -1;
    const QByteArray line = stat.readAll();
    // Fields after the command name, which is in parentheses and may hold spaces.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 20)
        return -1;
    const double startTicks = fields.at(19).toDouble(); // field 22 of the whole line
    const double nowMs = now.tv_sec * 1000.0 + now.tv_nsec / 1e6;
    return nowMs - startTicks * 1000.0 / double(sysconf(_SC_CLK_TCK));
}

qint64 residentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}

struct Line
{
    QString sender;
    QString text;
};

std::vector<Line> makeLines()
{
    static const char* const words[] = {"the", "build", "is", "green", "again", "could", "someone", "review",
                                        "my", "patch", "for", "tab", "bar", "it", "fixes", "a", "crash", "when",
                                        "closing", "tabs", "quickly", "thanks", "lol", "ok", "sure"};
    const int wordCount = int(sizeof(words) / sizeof(words[0]));
    std::vector<Line> lines;
    lines.reserve(TotalLines);
    quint32 seed = 12345;
    const auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 8;
    };
    for (int i = 0; i < TotalLines; ++i) {
        Line l;
        l.sender = QStringLiteral("user%1").arg(next() % 40);
        const int n = 6 + int(next() % 14);
        for (int w = 0; w < n; ++w) {
            if (w)
                l.text += u' ';
            l.text += QLatin1String(words[next() % wordCount]);
        }
        if (i % 100 == 50)
            l.text += QStringLiteral(" see https://example.org/issues/%1").arg(i);
        if (i % 200 == 99)
            l.text = OwnNick + QStringLiteral(": ") + l.text;
        lines.push_back(std::move(l));
    }
    return lines;
}

// Milliseconds per burst, for TotalLines / Burst bursts into one tab.
std::vector<double> run(MainWindow& window, const QString& tab, const std::vector<Line>& lines)
{
    std::vector<double> bursts;
    for (int start = 0; start < TotalLines; start += Burst) {
        QElapsedTimer timer;
        timer.start();
        for (int i = start; i < start + Burst; ++i)
            window.appendMessageToTab(tab, lines[size_t(i)].text, lines[size_t(i)].sender, false);
        // The burst is done once the view has written it and the loop has painted.
        QApplication::processEvents();
        QApplication::processEvents();
        bursts.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    return bursts;
}

// The cost per 1,000 lines around `line`: the median of the five bursts
// nearest to it (the first burst, which opens nothing new, is left out).
double around(const std::vector<double>& bursts, int line)
{
    const int last = int(bursts.size()) - 1;
    const int centre = std::clamp(line / Burst - 1, 3, last - 2);
    std::vector<double> window(bursts.begin() + (centre - 2), bursts.begin() + (centre + 3));
    std::nth_element(window.begin(), window.begin() + 2, window.end());
    return window[2] * (1000.0 / Burst);
}

} // namespace

int main(int argc, char* argv[])
{
    WindowBench bench(argc, argv);
    MainWindow* window = &bench.window();
    printFigure("startup_ms", msSinceProcessStart());

    // A connection gives the window its own nick, so mentions are looked for.
    QTcpServer server;
    bench.connectTo(server, OwnNick);

    const std::vector<Line> lines = makeLines();
    // "#visible" is opened from "Server" and so becomes current; "#hidden" opens behind it.
    window->appendMessageToTab(QStringLiteral("#visible"), QStringLiteral("start"), QStringLiteral("x"), false);
    window->appendMessageToTab(QStringLiteral("#hidden"), QStringLiteral("start"), QStringLiteral("x"), false);
    QApplication::processEvents();

    const qint64 rssBefore = residentKiB();
    const std::vector<double> visible = run(*window, QStringLiteral("#visible"), lines);
    const std::vector<double> hidden = run(*window, QStringLiteral("#hidden"), lines);
    const qint64 rssAfter = residentKiB();

    printFigure("view_ms_per_1000_at_1k", around(visible, 1000));
    printFigure("view_ms_per_1000_at_10k", around(visible, 10000));
    printFigure("view_ms_per_1000_at_50k", around(visible, 50000));
    printFigure("view_ms_per_1000_at_100k", around(visible, 100000));
    printFigure("hidden_view_ms_per_1000_at_1k", around(hidden, 1000));
    printFigure("hidden_view_ms_per_1000_at_10k", around(hidden, 10000));
    printFigure("hidden_view_ms_per_1000_at_50k", around(hidden, 50000));
    printFigure("hidden_view_ms_per_1000_at_100k", around(hidden, 100000));
    printFigure("view_rss_kib_per_1000", double(rssAfter - rssBefore) / (2.0 * TotalLines / 1000.0));
    return 0;
}

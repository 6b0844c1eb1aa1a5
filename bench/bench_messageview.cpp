// Cost of a chat line in the message view as the history grows: 100,000
// lines through MainWindow::appendMessageToTab into the current tab and into
// a tab in the background, in bursts of 500 lines (one socket read's worth)
// with the event loop running between bursts, so layout and painting count.
// The mix: 40 senders, a link every 100 lines, a mention of the user's nick
// every 200. Then a window resize over those 100,000 lines, a current tab
// taking 1,000,000 lines, and the same 100,000 lines in the same bursts in a
// plain QTextBrowser as the views were once made: one block per line with
// tab stops, one edit block per burst, scrolled to the end per burst.
//
// Prints:
//   startup_ms: N                       process start to the main window shown
//   view_ms_per_1000_at_1k: N           the current tab, around line 1,000 (and _10k, _50k, _100k)
//   hidden_view_ms_per_1000_at_1k: N    the background tab, likewise
//   view_rss_kib_per_1000: N            resident memory per 1,000 lines, both tabs together
//   view_resize_100k_ms: N              a window resize until painted, 100,000 lines in the current tab (median of 10)
//   view_ms_per_1000_at_1m: N           a current tab around line 1,000,000
//   view_rss_kib_per_1000_at_1m: N      resident memory per 1,000 lines over those 1,000,000
//   textbrowser_ms_per_1000_at_100k: N  the QTextBrowser around line 100,000
//   view_vs_textbrowser_ratio: N        the current tab's time for its 100,000 lines over the QTextBrowser's

#include "ChatFormat.h"
#include "ChatView.h"
#include "MyTabWidget.h"
#include "WindowBench.h"

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <numeric>
#include <vector>

#include <unistd.h>

namespace {

// The old view's way of writing a line's text: plain runs and link runs.
void insertTextWithLinks(QTextCursor& cursor, const QString& text, const QTextCharFormat& format)
{
    const QList<ChatLink> links = findLinks(text);
    if (links.isEmpty()) {
        if (!text.isEmpty())
            cursor.insertText(text, format);
        return;
    }

    int p = 0;
    for (const ChatLink& link : links) {
        if (link.start > p)
            cursor.insertText(text.mid(p, link.start - p), format);
        cursor.insertText(link.text, chatLinkFormat(format, link.href));
        p = link.end;
    }
    if (p < text.size())
        cursor.insertText(text.mid(p), format);
}


constexpr int TotalLines = 100000;
constexpr int MillionLines = 1000000;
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

// Milliseconds per burst, for `total` lines in bursts into one tab; the
// lines repeat when there are fewer.
std::vector<double> run(MainWindow& window, const QString& tab, const std::vector<Line>& lines, int total)
{
    std::vector<double> bursts;
    for (int start = 0; start < total; start += Burst) {
        QElapsedTimer timer;
        timer.start();
        for (int i = start; i < start + Burst; ++i) {
            const Line& line = lines[size_t(i) % lines.size()];
            window.appendMessageToTab(tab, line.text, line.sender, false);
        }
        // The burst is done once the view has written it and the loop has painted.
        QApplication::processEvents();
        QApplication::processEvents();
        bursts.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    return bursts;
}

double total(const std::vector<double>& bursts)
{
    return std::accumulate(bursts.begin(), bursts.end(), 0.0);
}

// The views as they were: one text block per line, a right tab stop ending
// the nick column and a left one where the text begins, a hanging indent,
// and the line's parts in their character formats.
class TextBrowserBaseline
{
public:
    explicit TextBrowserBaseline(const ChatView& like)
    {
        m_browser.setReadOnly(true);
        m_browser.setOpenLinks(false);
        m_browser.setFont(like.font());
        m_browser.resize(like.size());
        QTextDocument* doc = m_browser.document();
        doc->setUndoRedoEnabled(false);
        QTextFrameFormat frame = doc->rootFrame()->frameFormat();
        frame.setTopMargin(doc->documentMargin() + ChatView::CellPadding);
        frame.setBottomMargin(doc->documentMargin() + ChatView::CellPadding);
        doc->rootFrame()->setFrameFormat(frame);

        const ChatView::Columns c;
        const int origin = c.timeStart();
        m_block.setTabPositions({QTextOption::Tab(c.nickRight() - origin, QTextOption::RightTab),
                                 QTextOption::Tab(c.textStart() - origin, QTextOption::LeftTab)});
        m_block.setLeftMargin(c.textStart());
        m_block.setTextIndent(c.timeStart() - c.textStart());
        m_block.setTopMargin(2 * ChatView::CellPadding);
        m_grey.setForeground(QColor(136, 136, 136));
        m_nick.setFontWeight(700);
        m_browser.show();
    }

    std::vector<double> run(const std::vector<Line>& lines)
    {
        std::vector<double> bursts;
        for (int start = 0; start < TotalLines; start += Burst) {
            QElapsedTimer timer;
            timer.start();
            const QString time = QDateTime::currentDateTime().toString(QStringLiteral("[HH:mm:ss]"));
            QTextCursor cursor(m_browser.document());
            cursor.movePosition(QTextCursor::End);
            cursor.beginEditBlock();
            for (int i = start; i < start + Burst; ++i) {
                const Line& l = lines[size_t(i)];
                const ChatLine line = makeChatLine(time, l.sender, l.text, false, LineContext());
                if (i > 0)
                    cursor.insertBlock(m_block);
                else
                    cursor.setBlockFormat(m_block);
                cursor.insertText(line.time + u'\t', m_grey);
                m_nick.setForeground(line.nickColor);
                cursor.insertText(line.nick + QStringLiteral("  \t"), m_nick);
                insertTextWithLinks(cursor, line.body, QTextCharFormat());
            }
            cursor.endEditBlock();
            m_browser.setTextCursor(cursor);
            m_browser.verticalScrollBar()->setValue(m_browser.verticalScrollBar()->maximum());
            QApplication::processEvents();
            QApplication::processEvents();
            bursts.push_back(double(timer.nsecsElapsed()) / 1e6);
        }
        return bursts;
    }

private:
    QTextBrowser m_browser;
    QTextBlockFormat m_block;
    QTextCharFormat m_grey;
    QTextCharFormat m_nick;
};

// Ten resizes, narrower and back, each until painted.
double resizeMs(MainWindow& window)
{
    const QSize size = window.size();
    std::vector<double> times;
    for (int i = 0; i < 10; ++i) {
        QElapsedTimer timer;
        timer.start();
        window.resize(i % 2 ? size : QSize(size.width() * 2 / 3, size.height()));
        QApplication::processEvents();
        QApplication::processEvents();
        times.push_back(msSince(timer));
    }
    return median(times);
}

// The cost per 1,000 lines around `line`: the median of the five bursts
// nearest to it (the first burst, which opens nothing new, is left out).
double around(const std::vector<double>& bursts, int line)
{
    const int last = int(bursts.size()) - 1;
    const int centre = std::clamp(line / Burst - 1, 3, last - 2);
    return median(std::vector<double>(bursts.begin() + (centre - 2), bursts.begin() + (centre + 3)))
           * (1000.0 / Burst);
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
    const std::vector<double> visible = run(*window, QStringLiteral("#visible"), lines, TotalLines);
    const std::vector<double> hidden = run(*window, QStringLiteral("#hidden"), lines, TotalLines);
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

    printFigure("view_resize_100k_ms", resizeMs(*window));

    // A third tab, current, takes a million lines.
    auto* tabs = window->findChild<MyTabWidget*>();
    window->appendMessageToTab(QStringLiteral("#million"), QStringLiteral("start"), QStringLiteral("x"), false);
    tabs->setCurrentIndex(tabs->count() - 1);
    QApplication::processEvents();
    const qint64 rssBeforeMillion = residentKiB();
    const std::vector<double> million = run(*window, QStringLiteral("#million"), lines, MillionLines);
    const qint64 rssAfterMillion = residentKiB();
    printFigure("view_ms_per_1000_at_1m", around(million, MillionLines));
    printFigure("view_rss_kib_per_1000_at_1m", double(rssAfterMillion - rssBeforeMillion) / (MillionLines / 1000.0));

    const ChatView* view = tabs->widget(tabs->count() - 1)->findChild<ChatView*>();
    TextBrowserBaseline baseline(*view);
    const std::vector<double> browser = baseline.run(lines);
    printFigure("textbrowser_ms_per_1000_at_100k", around(browser, 100000));
    printFigure("view_vs_textbrowser_ratio", total(visible) / total(browser), 3);
    return 0;
}

// Cost of a large network's channel directory: a LIST reply of 50,000
// channels (user counts, topics with colour codes) from a loopback server,
// into the shown "List" tab, and the search filter over those rows.
//
// Prints:
//   list_50k_ms: N               from writing the 321 reply until the 323 is
//                                handled, the 50,000 rows are in the tree,
//                                sorted, and the event loop is idle
//   list_50k_again_ms: N         the same listing asked for a second time by
//                                "/list", the tab already current and its
//                                sorting on
//   list_longest_block_ms: N     the longest time the GUI thread did not get
//                                back to its event loop during either listing
//                                (see Heartbeat)
//   list_filter_keystroke_ms: N  the larger of two times at 50,000 rows: one
//                                keystroke typed into the empty search field,
//                                and clearing the field again; each until the
//                                loop is idle, the relayout and paint included;
//                                the median of five such pairs, since one pair
//                                on a shared machine says little
//
// The listing is requested through the input line, as a user types it; the
// server answers once the LIST line has arrived. Details go to stderr.

#include "NumericTreeWidgetItem.h"
#include "WindowBench.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTcpSocket>
#include <QTreeWidget>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

const QByteArray OwnNick = "benchme";
constexpr int Channels = 50000;

// Names built from syllables, so a typed letter matches part of the rows
// rather than all or none of them.
QByteArray channelName(int i)
{
    static const char* const syllables[] = {"ka", "lo", "mi", "nu", "pe", "ra", "si", "to", "vu", "ze"};
    QByteArray name = "#";
    for (int n = i; ; n /= 10) {
        name += syllables[n % 10];
        if (n < 10)
            break;
    }
    return name + QByteArray::number(i);
}

// A colour code and a plain part, as topics on large networks look.
QByteArray topic(int i)
{
    return "\x03" + QByteArray::number(i % 16) + "Welcome\x03 to channel " + QByteArray::number(i)
           + ", \x02rules\x02 at https://example.org/" + QByteArray::number(i % 97);
}

QByteArray listReply()
{
    QByteArray reply = ":irc.bench 321 " + OwnNick + " Channel :Users  Name\r\n";
    for (int i = 0; i < Channels; ++i) {
        // Mostly small channels and a few big ones, in no order.
        const int users = int((qint64(i) * 7919) % 1000) % 10 == 0 ? int((qint64(i) * 31) % 5000) : i % 40 + 1;
        reply += ":irc.bench 322 " + OwnNick + " " + channelName(i) + " " + QByteArray::number(users) + " :"
                 + topic(i) + "\r\n";
    }
    reply += ":irc.bench 323 " + OwnNick + " :End of /LIST\r\n";
    return reply;
}

// The longest block of the GUI thread. A 1 ms precise timer fires on every
// pass of the event loop that finds it due, so the largest gap between two of
// its firings is the longest time the thread spent in one piece of work (a
// burst of lines, a batch of rows, the sort, a layout or a paint) before it
// came back to the loop. The figure may read up to the 1 ms period high,
// never low. The engine's lines are counted per gap too, to tell a long
// burst handed on in one go from slow work on few lines.
class Heartbeat
{
public:
    explicit Heartbeat(IRCConnection* irc)
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] { beat(); });
        QObject::connect(irc, &IRCConnection::rawMessageReceived, &m_timer, [this] { ++m_lines; });
    }

    void start()
    {
        m_clock.start();
        m_last = 0;
        m_lines = 0;
        m_timer.start();
    }
    void stop()
    {
        beat();
        m_timer.stop();
    }

    double longestMs() const { return double(m_longest) / 1e6; }
    int linesInLongest() const { return m_linesInLongest; }
    int mostLinesInOneGap() const { return m_mostLines; }

private:
    void beat()
    {
        const qint64 now = m_clock.nsecsElapsed();
        if (now - m_last > m_longest) {
            m_longest = now - m_last;
            m_linesInLongest = m_lines;
        }
        m_mostLines = std::max(m_mostLines, m_lines);
        m_last = now;
        m_lines = 0;
    }

    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_longest = 0;
    int m_lines = 0;
    int m_linesInLongest = 0;
    int m_mostLines = 0;
};

class DirectoryBench
{
public:
    DirectoryBench(WindowBench& bench, QTcpSocket* peer)
        : m_window(bench.window())
        , m_irc(m_window.connection())
        , m_peer(peer)
        , m_heartbeat(m_irc)
        , m_reply(listReply())
    {
        for (QLineEdit* edit : m_window.findChildren<QLineEdit*>()) {
            if (edit->placeholderText() == QLatin1String("Search channels..."))
                m_search = edit;
            else if (edit->placeholderText() == QLatin1String("Type a command..."))
                m_input = edit;
        }
    }

    bool ready() const { return m_input && m_search; }

    // "/list" typed and sent, the server's answer timed until the sorted rows are shown.
    double listing()
    {
        const int linesBefore = readLines();
        m_input->setFocus();
        m_input->setText(QStringLiteral("/list"));
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(m_input, &press);
        runUntilIdle([&] { return readLines() > linesBefore && m_received.endsWith("LIST\r\n"); });
        m_tree = m_window.findChild<QTreeWidget*>(QStringLiteral("channelListTree"));
        if (!m_tree || m_tree->topLevelItemCount() != 0)
            return -1;

        m_heartbeat.start();
        QElapsedTimer timer;
        timer.start();
        m_peer->write(m_reply);
        m_peer->flush();
        runUntilIdle([&] {
            return m_tree->topLevelItemCount() == Channels && m_tree->isSortingEnabled() && m_tree->updatesEnabled()
                   && m_peer->bytesToWrite() == 0;
        });
        const double ms = msSince(timer);
        m_heartbeat.stop();
        return ms;
    }

    bool sortedByUsers() const
    {
        qlonglong last = m_tree->topLevelItem(0)->data(NumericTreeWidgetItem::UsersColumn, Qt::UserRole).toLongLong();
        for (int i = 1; i < m_tree->topLevelItemCount(); ++i) {
            const qlonglong users = m_tree->topLevelItem(i)->data(NumericTreeWidgetItem::UsersColumn, Qt::UserRole).toLongLong();
            if (users > last)
                return false;
            last = users;
        }
        return true;
    }

    double keystroke(const QString& text)
    {
        QElapsedTimer timer;
        timer.start();
        m_search->setText(text);
        runUntilIdle([] { return true; });
        return msSince(timer);
    }

    int shownRows() const
    {
        int shown = 0;
        for (int i = 0; i < m_tree->topLevelItemCount(); ++i)
            shown += m_tree->isRowHidden(i, QModelIndex()) ? 0 : 1;
        return shown;
    }

    const Heartbeat& heartbeat() const { return m_heartbeat; }

private:
    int readLines()
    {
        m_received += m_peer->readAll();
        return int(m_received.count('\n'));
    }

    MainWindow& m_window;
    IRCConnection* m_irc;
    QTcpSocket* m_peer;
    Heartbeat m_heartbeat;
    QByteArray m_reply;
    QByteArray m_received;
    QLineEdit* m_input = nullptr;
    QLineEdit* m_search = nullptr;
    QTreeWidget* m_tree = nullptr;
};

} // namespace

int main(int argc, char* argv[])
{
    WindowBench bench(argc, argv);
    QTcpServer server;
    QTcpSocket* peer = bench.registerOn(server, OwnNick);

    DirectoryBench directory(bench, peer);
    if (!directory.ready()) {
        std::fprintf(stderr, "the input line or the search field was not found\n");
        return 1;
    }

    const double first = directory.listing();
    if (first < 0 || !directory.sortedByUsers()) {
        std::fprintf(stderr, "the first listing did not end sorted by users\n");
        return 1;
    }
    printFigure("list_50k_ms", first);
    std::fprintf(stderr, "first listing: longest block so far %.1f ms (%d lines in it; at most %d lines in one block)\n",
                 directory.heartbeat().longestMs(), directory.heartbeat().linesInLongest(),
                 directory.heartbeat().mostLinesInOneGap());

    const double again = directory.listing();
    if (again < 0 || !directory.sortedByUsers()) {
        std::fprintf(stderr, "the second listing did not end sorted by users\n");
        return 1;
    }
    printFigure("list_50k_again_ms", again);
    printFigure("list_longest_block_ms", directory.heartbeat().longestMs());
    std::fprintf(stderr, "both listings: longest block %.1f ms with %d lines in it; at most %d lines in one block\n",
                 directory.heartbeat().longestMs(), directory.heartbeat().linesInLongest(),
                 directory.heartbeat().mostLinesInOneGap());

    std::vector<double> keystrokes;
    for (int pair = 0; pair < 5; ++pair) {
        const double apply = directory.keystroke(QStringLiteral("k"));
        const int shown = directory.shownRows();
        const double clear = directory.keystroke(QString());
        std::fprintf(stderr, "filter \"k\": %.1f ms (%d of %d rows shown), cleared: %.1f ms (%d shown)\n", apply,
                     shown, Channels, clear, directory.shownRows());
        keystrokes.push_back(std::max(apply, clear));
    }
    printFigure("list_filter_keystroke_ms", median(keystrokes));
    return 0;
}

// Cost of large channels in the member list: the NAMES reply of a channel of
// 10,000 and one of 50,000 members, the member events that follow it, and a
// tab change to the big channel. The window is shown, so layout and painting
// count, and each figure runs until the event loop has nothing left to do.
// The lines come from a loopback server, as a real one would send them.
//
// Prints:
//   names_10k_ms: N               the first 353 line written until the 10,000
//                                 entries are in the list and the loop is idle
//   names_50k_ms: N               likewise for 50,000
//   member_event_10k_ms: N        the slowest of JOIN, PART, QUIT and NICK in
//                                 the current 10,000-member channel, its chat
//                                 line included (for each, the median of 15)
//   member_event_50k_ms: N        likewise for 50,000
//   member_tab_switch_50k_ms: N   a change from another channel to the
//                                 50,000-member channel's tab (the median of 9)
//   quit_burst_2000_at_50k_ms: N  2,000 QUITs of its members written at once
//                                 (a netsplit) into the current 50,000-member
//                                 channel, until their lines are shown and the
//                                 loop is idle
//   mode_burst_2000_at_50k_ms: N  likewise 2,000 MODE lines, each giving one
//                                 member the op, then taking it again
//   quit_lists_3_channels_us: N   the member lists' part of one QUIT (finding
//                                 the nick's channels, taking it out of each)
//                                 with 3 channels open, no window involved
//   quit_lists_3000_channels_us: N  likewise with 3,000 channels open
//
// Each event's median, and that of a plain chat line in the same tab, goes to
// stderr.

#include "ChatView.h"
#include "MemberList.h"
#include "MyTabWidget.h"
#include "WindowBench.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QListWidget>
#include <QTcpSocket>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

const QByteArray OwnNick = "benchme";
constexpr int Rounds = 15;

struct Channel
{
    QByteArray name;
    QByteArray tag; // keeps the channels' nicks apart
    int size = 0;
};

// A member's nick, in an order unlike the sorted one.
QByteArray memberNick(const Channel& channel, int i)
{
    const int spread = int((qint64(i) * 7919) % channel.size);
    return "n" + channel.tag + "_" + QByteArray::number(spread);
}

QByteArray memberEntry(const Channel& channel, int i)
{
    const QByteArray nick = memberNick(channel, i);
    if (i % 100 == 0)
        return "@" + nick;
    if (i % 300 == 1)
        return "%" + nick;
    if (i % 40 == 2)
        return "+" + nick;
    return nick;
}

// 353 lines of about 400 bytes of names, then the 366.
QByteArray namesReply(const Channel& channel)
{
    const QByteArray head = ":irc.bench 353 " + OwnNick + " = " + channel.name + " :";
    QByteArray reply;
    QByteArray names = "@" + OwnNick;
    for (int i = 1; i < channel.size; ++i) {
        const QByteArray entry = memberEntry(channel, i);
        if (names.size() + entry.size() > 400) {
            reply += head + names + "\r\n";
            names.clear();
        }
        if (!names.isEmpty())
            names += ' ';
        names += entry;
    }
    reply += head + names + "\r\n";
    reply += ":irc.bench 366 " + OwnNick + " " + channel.name + " :End of NAMES list\r\n";
    return reply;
}

class MembersBench
{
public:
    MembersBench(WindowBench& bench, QTcpSocket* peer)
        : m_window(bench.window())
        , m_peer(peer)
        , m_tabs(m_window.findChild<MyTabWidget*>())
        , m_list(m_window.findChild<QListWidget*>())
    {
    }

    void send(const QByteArray& bytes)
    {
        m_peer->write(bytes);
        m_peer->flush();
    }

    void join(const Channel& channel)
    {
        const int before = m_tabs->count();
        send(":" + OwnNick + "!u@bench JOIN " + channel.name + "\r\n");
        runUntilIdle([&] { return m_tabs->count() > before; });
        m_tabs->setCurrentIndex(m_tabs->count() - 1);
        runUntilIdle([] { return true; });
    }

    double names(const Channel& channel)
    {
        const QByteArray reply = namesReply(channel);
        QElapsedTimer timer;
        timer.start();
        send(reply);
        runUntilIdle([&] { return m_list->count() == channel.size; });
        return msSince(timer);
    }

    // One server line until its chat line is written and the loop is idle.
    double event(const QByteArray& line)
    {
        auto* view = m_tabs->currentWidget()->findChild<ChatView*>();
        const int before = view->lineCount();
        QElapsedTimer timer;
        timer.start();
        send(line + "\r\n");
        runUntilIdle([&] { return view->lineCount() > before && view->pendingLineCount() == 0; });
        return msSince(timer);
    }

    // The slowest kind's median. A round adds one member and takes two.
    double events(const Channel& channel)
    {
        const QByteArray size = QByteArray::number(channel.size);
        // The first line drawn after the list is in costs more than any later one.
        event(":" + memberNick(channel, 9) + "!u@h PRIVMSG " + channel.name + " :hello");
        event(":first" + channel.tag + "!u@h JOIN " + channel.name);

        std::vector<double> joins, parts, quits, nicks, msgs;
        for (int r = 0; r < Rounds; ++r) {
            const QByteArray round = QByteArray::number(r);
            const QByteArray guest = "guest" + channel.tag + "_" + round;
            joins.push_back(event(":" + guest + "!u@h JOIN " + channel.name));
            parts.push_back(event(":" + memberNick(channel, 3 + 2 * r) + "!u@h PART " + channel.name + " :bye"));
            quits.push_back(event(":" + memberNick(channel, 4 + 2 * r) + "!u@h QUIT :gone"));
            nicks.push_back(event(":" + guest + "!u@h NICK renamed" + channel.tag + "_" + round));
            msgs.push_back(event(":" + memberNick(channel, 9) + "!u@h PRIVMSG " + channel.name + " :hello there"));
        }
        const double kinds[] = {median(joins), median(parts), median(quits), median(nicks)};
        std::fprintf(stderr, "at %s: JOIN %.2f  PART %.2f  QUIT %.2f  NICK %.2f  (a chat line alone %.2f) ms\n",
                     size.constData(), kinds[0], kinds[1], kinds[2], kinds[3], median(msgs));
        return *std::max_element(std::begin(kinds), std::end(kinds));
    }

    double tabSwitch(int from, int to)
    {
        std::vector<double> switches;
        for (int i = 0; i < 9; ++i) {
            m_tabs->setCurrentIndex(from);
            runUntilIdle([] { return true; });
            QElapsedTimer timer;
            timer.start();
            m_tabs->setCurrentIndex(to);
            runUntilIdle([] { return true; });
            switches.push_back(msSince(timer));
        }
        return median(switches);
    }

    // `lines` written at once, until the last one is shown and the loop is idle.
    double burst(const QList<QByteArray>& lines)
    {
        auto* view = m_tabs->currentWidget()->findChild<ChatView*>();
        const int before = view->lineCount();
        const QByteArray bytes = lines.join("\r\n") + "\r\n";
        QElapsedTimer timer;
        timer.start();
        send(bytes);
        runUntilIdle([&] { return view->lineCount() >= before + lines.size() && view->pendingLineCount() == 0; });
        return msSince(timer);
    }

    // Members the events above left alone.
    double quitBurst(const Channel& channel, int count)
    {
        QList<QByteArray> quits;
        for (int i = 0; i < count; ++i)
            quits << ":" + memberNick(channel, 100 + 7 * i) + "!u@h QUIT :*.net *.split";
        const int before = m_list->count();
        const double ms = burst(quits);
        if (m_list->count() != before - count)
            std::fprintf(stderr, "quit burst: %d members left, not %d\n", m_list->count(), before - count);
        return ms;
    }

    double modeBurst(const Channel& channel, int count)
    {
        QList<QByteArray> modes;
        for (int i = 0; i < count / 2; ++i) {
            const QByteArray nick = memberNick(channel, 101 + 7 * i);
            modes << ":" + OwnNick + "!u@h MODE " + channel.name + " +o " + nick;
            modes << ":" + OwnNick + "!u@h MODE " + channel.name + " -o " + nick;
        }
        return burst(modes);
    }

    int currentIndex() const { return m_tabs->currentIndex(); }

private:
    MainWindow& m_window;
    QTcpSocket* m_peer;
    MyTabWidget* m_tabs;
    QListWidget* m_list;
};

// 2,000 QUITs of members of one channel among `channels` of 20 members,
// each of them holding a member of its own and one shared by all.
double quitListsUs(int channels)
{
    MemberLists lists;
    QStringList quitters;
    for (int i = 0; i < 2000; ++i)
        quitters << QStringLiteral("q%1").arg(i);
    for (int c = 0; c < channels; ++c) {
        QStringList names = {QStringLiteral("@shared"), QStringLiteral("own%1").arg(c)};
        for (int i = 0; i < 18; ++i)
            names << QStringLiteral("m%1_%2").arg(c).arg(i);
        if (c == 0)
            names << quitters;
        lists.insert(QStringLiteral("#c%1").arg(c, 5, 10, QChar(u'0')), names);
    }
    QElapsedTimer timer;
    timer.start();
    for (const QString& nick : std::as_const(quitters)) {
        const QStringList holding = lists.channelsHolding(nick);
        for (const QString& channel : holding)
            lists.remove(channel, nick);
    }
    return double(timer.nsecsElapsed()) / 1e3 / quitters.size();
}

} // namespace

int main(int argc, char* argv[])
{
    WindowBench bench(argc, argv);
    QTcpServer server;
    QTcpSocket* peer = bench.registerOn(server, OwnNick);

    MembersBench members(bench, peer);
    const Channel small{"#small", "s", 10000};
    const Channel big{"#big", "b", 50000};

    members.join(small);
    const int smallTab = members.currentIndex();
    printFigure("names_10k_ms", members.names(small));
    printFigure("member_event_10k_ms", members.events(small));

    members.join(big);
    const int bigTab = members.currentIndex();
    printFigure("names_50k_ms", members.names(big));
    printFigure("member_event_50k_ms", members.events(big));

    printFigure("member_tab_switch_50k_ms", members.tabSwitch(smallTab, bigTab));
    printFigure("mode_burst_2000_at_50k_ms", members.modeBurst(big, 2000));
    printFigure("quit_burst_2000_at_50k_ms", members.quitBurst(big, 2000));
    printFigure("quit_lists_3_channels_us", quitListsUs(3), 2);
    printFigure("quit_lists_3000_channels_us", quitListsUs(3000), 2);
    return 0;
}

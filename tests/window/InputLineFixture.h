#pragma once

#include "WindowFixture.h"

#include <QLineEdit>
#include <QTest>

// A window connected as "me" to the fake server, and what it writes there.
class InputLineFixture : public WindowFixture
{
protected:
    void startConnected()
    {
        m_seen = 0;
        startWindow();
        connectAs(QStringLiteral("me"));
        written(); // registration's own lines
    }

    IRCConnection* irc() const { return m_window->connection(); }
    QLineEdit* input() const { return MainWindowTestAccess::inputLine(*m_window); }

    void registerAs(const QString& nick)
    {
        m_server->sendLine(QStringLiteral(":irc.test 001 %1 :Welcome").arg(nick));
        QTRY_VERIFY(irc()->isRegistered());
        written();
    }

    // The text as it stands, Return pressed in the input line.
    void submit(const QString& text)
    {
        input()->setText(text);
        QTest::keyClick(input(), Qt::Key_Return);
    }

    void goAway()
    {
        submit(QStringLiteral("/away"));
        QCOMPARE(written(), QStringList{QStringLiteral("AWAY :Away")});
    }

    // The lines the client wrote since the last call. A line of the test's
    // own marks the end: once it has arrived, everything before it has too,
    // and the deferred work of the window has run. WATCH lines follow the
    // tabs, not the commands, and are left out.
    QStringList written()
    {
        const QString marker = QStringLiteral("PING :mark %1").arg(++m_markCount);
        if (!irc()->sendRaw(marker) || !m_server->waitForLine(marker))
            return {QStringLiteral("(no marker)")};
        const QStringList all = m_server->lines();
        QStringList lines;
        for (qsizetype i = m_seen; i < all.size(); ++i) {
            if (all.at(i) != marker && !all.at(i).startsWith(QLatin1String("WATCH ")))
                lines.append(all.at(i));
        }
        m_seen = all.size();
        return lines;
    }

    QStringList linesOf(const QString& tab) { return MainWindowTestAccess::lineTexts(*m_window, tab); }

private:
    qsizetype m_seen = 0;
    int m_markCount = 0;
};

#pragma once

#include "ChatFormat.h"

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QString>

#include <deque>

// Tabs whose first line came while the window had already made its share of
// tabs for this turn of the event loop: a read can hold thousands of first
// lines (a drone flood, a bouncer's joins), and each tab costs a page of
// widgets. They wait here in arrival order, with their lines in theirs, and
// are made a share at a time, so no turn holds the window for long.
class PendingTabs
{
public:
    // A turn ends when the event loop runs again; the owner calls endTurn() then.
    // Returns whether this turn may still make a tab, and counts it.
    bool takeTurnShare();
    bool turnOpen() const { return m_turnOpen; }
    void endTurn() { m_turnOpen = false; }

    bool isEmpty() const { return m_order.empty(); }
    qsizetype size() const { return qsizetype(m_order.size()); }
    bool contains(const QString& tab) const { return m_lines.contains(tab); }

    // `select`: the tab becomes current once made (it was first seen from "Server").
    void add(const QString& tab, bool select);
    // False for a tab that is not waiting.
    bool addLine(const QString& tab, const ChatLine& line);
    // A waiting private tab follows its peer's new nick.
    void rename(const QString& oldName, const QString& newName);
    bool isToBeSelected(const QString& tab) const { return !m_select.isEmpty() && m_select == tab; }

    struct Tab
    {
        QString name;
        QList<ChatLine> lines;
        bool select = false;
    };
    // The longest-waiting tab, with its lines.
    Tab takeFirst();

private:
    std::deque<QString> m_order;
    QHash<QString, QList<ChatLine>> m_lines;
    QString m_select;
    QElapsedTimer m_turnClock;
    int m_madeThisTurn = 0;
    bool m_turnOpen = false;
};

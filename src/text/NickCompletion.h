#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

class QStringListModel;

// The completer's list, kept equal to MemberList::completionCandidates of
// the current channel's entries and the own nick while members come and go.
// A member event changes one row of the model, where setting the whole list
// again would reset it and everything that watches it; only a new list (a
// tab change, the end of NAMES) or a list with a nick twice in it is set
// whole.
//
// Rows follow the entries one to one as long as no nick is listed twice;
// the own nick is the last row when no entry is the own one.
class NickCompletion
{
public:
    // Nicks as the list shows them, prefixes already taken off.
    void reset(QStringListModel& model, const QStringList& nicks, const QString& ownNick);
    // `entry` now stands at `index` of the channel's entries.
    void inserted(QStringListModel& model, qsizetype index, const QString& entry, const QString& ownNick);
    void removed(QStringListModel& model, qsizetype index, const QString& ownNick);
    void replaced(QStringListModel& model, qsizetype index, const QString& entry, const QString& ownNick);
    void setOwnNick(QStringListModel& model, const QString& ownNick);

private:
    void rebuild(QStringListModel& model) const;
    void followOwnRow(QStringListModel& model, bool shownBefore);
    void count(const QString& nick, int delta);
    bool ownRowShown() const { return !m_counts.contains(m_own); }

    QStringList m_nicks; // one per entry, in the entries' order
    QHash<QString, int> m_counts;
    qsizetype m_repeats = 0; // entries whose nick an earlier entry has too
    QString m_own;
};

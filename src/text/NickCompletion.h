#pragma once

#include <QString>
#include <QStringList>

class QStringListModel;

// The completer's list, kept equal to MemberList::completionCandidates of
// the current channel's entries and the own nick while members come and go.
// A member event changes its rows only, where setting the whole list again
// would reset it and everything that watches it; only a new list (a tab
// change, the end of NAMES, a burst of member events in one read) is set
// whole.
//
// A channel lists each nick once, so the rows follow its entries one to one;
// the own nick is one row more, the last, while no entry is the own one.
class NickCompletion
{
public:
    // Nicks as the list shows them, prefixes already taken off.
    void reset(QStringListModel& model, const QStringList& nicks, const QString& ownNick);
    // A member left row `removedAt` (-1: none) and took row `insertedAt`
    // (-1: none) with `nick`; `ownListed` says whether an entry is the own
    // nick now.
    void moved(QStringListModel& model, qsizetype removedAt, qsizetype insertedAt, const QString& nick,
               bool ownListed);
    void setOwnNick(QStringListModel& model, const QString& ownNick, bool ownListed);

private:
    void followOwnRow(QStringListModel& model, bool ownListed);

    QString m_own;
    bool m_ownRow = false; // the last row is the own nick's own
};

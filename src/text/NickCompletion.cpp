/*
 * Edits a string list model row by row, members first and the own nick as an extra last row while
 * no member has it. reset fills the model and sets m_ownRow, which moved and setOwnNick count on,
 * so they need that same model. Both end in followOwnRow, which adds or drops the last row.
 */
#include "NickCompletion.h"

#include <QStringListModel>

void NickCompletion::reset(QStringListModel& model, const QStringList& nicks, const QString& ownNick)
{
    m_own = ownNick;
    // A channel lists each nick once: only the own nick's row can be one too many.
    m_ownRow = !nicks.contains(ownNick);
    QStringList rows = nicks;
    if (m_ownRow)
        rows.append(ownNick);
    model.setStringList(rows);
}

void NickCompletion::moved(QStringListModel& model, qsizetype removedAt, qsizetype insertedAt,
                           const QString& nick, bool ownListed)
{
    // The own row is left out, so a member event cannot overwrite or remove it: with 3 rows and
    // m_ownRow set, removedAt 2 is ignored.
    const int members = model.rowCount() - (m_ownRow ? 1 : 0);
    if (removedAt >= 0 && removedAt < members && removedAt == insertedAt) {
        model.setData(model.index(int(removedAt)), nick);
    } else {
        if (removedAt >= 0 && removedAt < members)
            model.removeRows(int(removedAt), 1);
        // Counted again after the removal; an insert at the count itself lands behind the last
        // member and before the own row.
        if (insertedAt >= 0 && insertedAt <= model.rowCount() - (m_ownRow ? 1 : 0)) {
            model.insertRows(int(insertedAt), 1);
            model.setData(model.index(int(insertedAt)), nick);
        }
    }
    followOwnRow(model, ownListed);
}

void NickCompletion::setOwnNick(QStringListModel& model, const QString& ownNick, bool ownListed)
{
    if (m_ownRow && ownNick != m_own && !ownListed)
        model.setData(model.index(model.rowCount() - 1), ownNick);
    m_own = ownNick;
    followOwnRow(model, ownListed);
}

// The own nick's row, last, comes and goes as an entry takes that nick or drops it.
void NickCompletion::followOwnRow(QStringListModel& model, bool ownListed)
{
    if (m_ownRow && ownListed) {
        model.removeRows(model.rowCount() - 1, 1);
        m_ownRow = false;
    } else if (!m_ownRow && !ownListed) {
        const int last = model.rowCount();
        model.insertRows(last, 1);
        model.setData(model.index(last), m_own);
        m_ownRow = true;
    }
}

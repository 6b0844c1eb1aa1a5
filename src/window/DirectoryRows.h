#pragma once

#include <QPointer>
#include <QString>
#include <QTimer>

#include <vector>

class QTreeWidget;
class QTreeWidgetItem;

// The channel directory's rows, kept cheap at the size of a large network's
// listing (tens of thousands of rows).
//
// Filling: each burst's rows are added to the tree in one go, with its sorting
// off and its painting held back, and the rows are put in order once, by user
// count, largest first, when the listing ends. Every listing works this way,
// so a later one never sorts each row into place.
//
// Filtering: beside the tree it keeps, in the tree's row order, each row's
// name and topic case-folded in one buffer and whether the row is hidden, so
// a keystroke reads no item and touches only the rows whose state changes.
// The record follows the tree's own order; when the user has sorted by a
// header since, the next filter reads the rows anew.
class DirectoryRows
{
public:
    // Rows wait at most this many before they are added.
    static constexpr int BatchSize = 4096;

    DirectoryRows();

    // Holds the tree's sorting and painting back for a listing.
    void start(QTreeWidget* tree);
    void add(QTreeWidget* tree, const QString& channel, const QString& userCount, const QString& topic);
    // Adds what waits, orders by user count, largest first, with sorting on, and paints again.
    void finish(QTreeWidget* tree);
    // The tree is cleared for a new listing: the rows not yet added and the record go.
    void discard();

    // Shows the rows whose name or topic contains the text, ignoring case,
    // hides the others; an empty text shows all. Rows added later, in this
    // listing or another, are shown or hidden by the last text given.
    void filter(QTreeWidget* tree, const QString& text);

private:
    struct Pending
    {
        QString channel;
        QString userCount;
        QString topic;
    };
    struct Row
    {
        QTreeWidgetItem* item = nullptr; // the tree's; compared, never owned
        qlonglong users = 0;
        qsizetype nameAt = 0;
        qsizetype nameLength = 0;
        qsizetype topicAt = 0;
        qsizetype topicLength = 0;
        bool hidden = false;
    };
    enum class Scope { All, Shown, Hidden };

    void flush();
    void record(QTreeWidgetItem* item, const QString& channel, const QString& topic, qlonglong users, bool hidden);
    bool inStep(const QTreeWidget* tree) const;
    void reread(QTreeWidget* tree);
    void orderByUsers(QTreeWidget* tree);
    void forgetRows();
    Scope scopeFor(const QString& folded) const;
    bool matches(const Row& row, const QString& folded) const;

    QPointer<QTreeWidget> m_filling;
    std::vector<Pending> m_pending;
    // Adds a burst's rows once the engine has handed on all of that burst's lines.
    QTimer m_flushTimer;

    QPointer<QTreeWidget> m_recorded;
    std::vector<Row> m_rows;
    QString m_folded;
    QString m_filter; // case-folded, as last given
    // Rows read back from the tree may not follow the filter.
    bool m_unfiltered = false;
};

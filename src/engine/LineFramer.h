#pragma once

#include <QByteArray>
#include <QByteArrayView>

// Cuts a received byte stream into lines. Only CR LF ends a line: a lone CR
// or LF stays inside it. Empty lines are skipped. A line longer than
// MaxLineBytes, its CR LF not counted, is discarded up to its CR LF. The same
// bytes give the same lines however the reads cut them.
class LineFramer
{
public:
    static constexpr int MaxLineBytes = 64 * 1024;

    enum class Cut { Line, OverLong, End };

    // The complete lines one read finished, in a block of their own: the
    // framer is already free for the next read while they are handed on.
    class Lines
    {
    public:
        // Line: `line` views the next line's bytes, valid while this object
        // lives. OverLong: one over-long line was discarded here; each such
        // line is reported once, at the read that discards it. End: no more.
        Cut next(QByteArrayView *line);

    private:
        friend class LineFramer;

        QByteArray m_block;
        qsizetype m_next = 0;
        qsizetype m_end = 0;            // just past the block's last CR LF
        bool m_skipFirst = false;       // the block begins with the rest of a discarded line
        bool m_pendingOverLong = false; // the unfinished line passed the bound in this read
    };

    Lines feed(QByteArray bytes);
    void clear();

private:
    bool boundPendingLine();

    QByteArray m_pending;       // after the last CR LF
    bool m_discarding = false;  // m_pending is the rest of a discarded line
};

#include "LineFramer.h"

#include <cstring>
#include <utility>

namespace {

const QByteArray CrLf = QByteArrayLiteral("\r\n");

// The CR LF ending the line that starts at `begin`, or -1 if none comes before `end`.
qsizetype findCrLf(const QByteArray &bytes, qsizetype begin, qsizetype end)
{
    const char *const data = bytes.constData();
    qsizetype from = begin;
    while (from < end) {
        const void *lf = std::memchr(data + from, '\n', size_t(end - from));
        if (!lf)
            return -1;
        const qsizetype at = static_cast<const char *>(lf) - data;
        if (at > begin && data[at - 1] == '\r')
            return at - 1;
        from = at + 1;
    }
    return -1;
}

} // namespace

LineFramer::Lines LineFramer::feed(QByteArray bytes)
{
    // The pending bytes hold no CR LF, so only the read, with the CR that may
    // stand just before it, is searched: a long line that comes a few bytes
    // per read is not scanned again at every read.
    const qsizetype searchFrom = qMax<qsizetype>(0, m_pending.size() - 1);
    // An empty buffer takes the read's bytes as they are, without a copy.
    if (m_pending.isEmpty())
        m_pending = std::move(bytes);
    else
        m_pending.append(bytes);

    Lines lines;
    const qsizetype found = QByteArrayView(m_pending).sliced(searchFrom).lastIndexOf(QByteArrayView(CrLf));
    const qsizetype last = found < 0 ? -1 : searchFrom + found;
    if (last >= 0) {
        // Only the unfinished tail is copied; the complete lines keep the read's bytes.
        lines.m_block = std::move(m_pending);
        lines.m_end = last + 2;
        lines.m_skipFirst = std::exchange(m_discarding, false);
        m_pending = lines.m_block.sliced(lines.m_end);
    }
    lines.m_pendingOverLong = boundPendingLine();
    return lines;
}

void LineFramer::clear()
{
    m_pending.clear();
    m_discarding = false;
}

// True when the unfinished line has just passed the bound. A final CR may be
// the first half of the CR LF that ends the line: it is not counted, and kept.
bool LineFramer::boundPendingLine()
{
    const bool endsWithCr = m_pending.endsWith('\r');
    if (m_pending.size() - (endsWithCr ? 1 : 0) <= MaxLineBytes)
        return false;
    m_pending = endsWithCr ? QByteArrayLiteral("\r") : QByteArray();
    return !std::exchange(m_discarding, true);
}

LineFramer::Cut LineFramer::Lines::next(QByteArrayView *line)
{
    while (m_next < m_end) {
        const qsizetype start = m_next;
        const qsizetype end = findCrLf(m_block, start, m_end);
        if (end < 0)
            break;
        m_next = end + 2;
        const qsizetype length = end - start;
        if (std::exchange(m_skipFirst, false) || length == 0)
            continue;
        if (length > MaxLineBytes)
            return Cut::OverLong;
        *line = QByteArrayView(m_block.constData() + start, length);
        return Cut::Line;
    }
    return std::exchange(m_pendingOverLong, false) ? Cut::OverLong : Cut::End;
}

/*
 * Packs chat lines into pages of UTF-8 text with fixed-size records, and rebuilds lines from them
 * on request. append() stores the shared parts first (time run, nick look, link spans), then the
 * body with its record, and raises the count last, because appendTime() takes the old count as the
 * new line's index. Readers go the other way: an index gives page and slot, and the record there
 * gives the text range, nick id and flags. They do not check the index, so it must lie between 0
 * and size() - 1.
 */
#include "ChatLineStore.h"

#include <QStringEncoder>

#include <algorithm>

namespace {

void appendUtf8(std::string& out, QStringView text)
{
    QStringEncoder encoder(QStringEncoder::Utf8);
    const size_t old = out.size();
    // requiredSpace() is an upper bound, so the buffer is made large enough first and cut back to
    // the bytes written afterwards.
    out.resize(old + size_t(encoder.requiredSpace(text.size())));
    char* end = encoder.appendToBuffer(out.data() + old, text);
    out.resize(size_t(end - out.data()));
}

QString fromUtf8(const std::string& in, size_t start, size_t end)
{
    return QString::fromUtf8(in.data() + start, qsizetype(end - start));
}

} // namespace

int ChatLineStore::append(const ChatLine& line)
{
    const int index = m_size;
    // The low ten bits of an index are its slot: 0, 1024 and 2048 all give slot 0, and each opens
    // a page.
    if ((index & (PageLines - 1)) == 0) {
        if (!m_pages.empty())
            m_pages.back().text.shrink_to_fit();
        m_pages.emplace_back();
        m_pages.back().records.reserve(PageLines);
    }
    Page& page = m_pages.back();

    // The first line needs a run even if its time is empty and so equals the initial m_lastTime;
    // without one timeRun() would return -1.
    if (index == 0 || line.time != m_lastTime)
        appendTime(line.time);

    Record r;
    r.meta = internNick(line);
    if (line.grey)
        r.meta |= GreyBit;
    const QList<ChatLink> links = findLinks(line.body);
    if (!links.isEmpty()) {
        r.meta |= LinksBit;
        // An href that differs from the shown text is kept as a flag only; links() rebuilds it
        // with "mailto:" in front.
        for (const ChatLink& link : links)
            m_links.push_back({quint32(index), quint32(link.start), quint32(link.end), link.href != link.text});
    }
    appendUtf8(page.text, line.body);
    r.bodyEnd = quint32(page.text.size());
    page.records.push_back(r);
    ++m_size;
    return index;
}

void ChatLineStore::appendTime(const QString& time)
{
    m_lastTime = time;
    appendUtf8(m_timeText, time);
    m_times.push_back({quint32(m_size), quint32(m_timeText.size())});
}

// One entry per look: own lines while away share the nick of other lines
// but not its colour.
quint32 ChatLineStore::internNick(const ChatLine& line)
{
    // An invalid colour has an rgba value too, so validity is part of the key.
    NickKey key{line.nick, line.nickColor.rgba(), line.nickColor.isValid(), line.nickItalic};
    const auto found = m_nickIds.constFind(key);
    if (found != m_nickIds.cend())
        return *found;
    // More looks than the mask holds would take more memory than any
    // machine has; from there on the last one is shared.
    if (m_nicks.size() > NickMask)
        return NickMask;
    const quint32 id = quint32(m_nicks.size());
    m_nicks.push_back({line.nick, line.nickColor, line.nickItalic});
    m_nickIds.insert(std::move(key), id);
    return id;
}

ChatLine ChatLineStore::line(int index) const
{
    ChatLine out;
    out.time = time(index);
    const Nick& n = nick(nickId(index));
    out.nick = n.text;
    out.nickColor = n.color;
    out.nickItalic = n.italic;
    out.body = body(index);
    out.grey = isGrey(index);
    return out;
}

int ChatLineStore::timeRun(int index) const
{
    const auto after = std::upper_bound(m_times.cbegin(), m_times.cend(), quint32(index),
                                        [](quint32 line, const TimeRun& run) { return line < run.firstLine; });
    return int(after - m_times.cbegin()) - 1;
}

QString ChatLineStore::time(int index) const
{
    const int run = timeRun(index);
    const size_t start = run > 0 ? m_times[size_t(run - 1)].textEnd : 0;
    return fromUtf8(m_timeText, start, m_times[size_t(run)].textEnd);
}

QString ChatLineStore::body(int index) const
{
    // Index 2500 is page 2, slot 452.
    const Page& page = m_pages[size_t(index >> PageShift)];
    const size_t slot = size_t(index & (PageLines - 1));
    const size_t start = slot > 0 ? page.records[slot - 1].bodyEnd : 0;
    return fromUtf8(page.text, start, page.records[slot].bodyEnd);
}

QList<ChatLink> ChatLineStore::links(int index) const
{
    QList<ChatLink> out;
    if (!(record(index).meta & LinksBit))
        return out;
    // Link positions count UTF-16 units, so they apply to the decoded body, not to the stored
    // bytes.
    const QString text = body(index);
    // append() adds spans in rising line order, which this binary search depends on.
    const auto first = std::lower_bound(m_links.cbegin(), m_links.cend(), quint32(index),
                                        [](const LinkSpan& span, quint32 line) { return span.line < line; });
    for (auto it = first; it != m_links.cend() && it->line == quint32(index); ++it) {
        const QString shown = text.mid(it->start, it->end - it->start);
        out.append({int(it->start), int(it->end), it->mail ? QStringLiteral("mailto:") + shown : shown, shown});
    }
    return out;
}

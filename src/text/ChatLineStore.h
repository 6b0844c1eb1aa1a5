#pragma once

#include "ChatFormat.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QString>

#include <string>
#include <vector>

// Every line of one chat view, kept small, since nothing is ever dropped: a
// line costs its text in UTF-8 and an eight-byte record. What lines share is
// kept once: a time text for the run of lines that show it, a nick with its
// look for the whole view, and link spans only for the few lines that have
// links. Lines are only appended, so an index names its line for good.
class ChatLineStore
{
public:
    struct Nick
    {
        QString text; // empty: a status line's blank nick cell
        QColor color; // invalid: the view's own text colour
        bool italic = false;
    };

    // The new line's index. The nick and time are kept as they are given.
    int append(const ChatLine& line);

    int size() const { return m_size; }
    // The line as it was appended (the view decides its nick column).
    ChatLine line(int index) const;
    QString time(int index) const;
    // Lines of one run share their time text.
    int timeRun(int index) const;
    int nickId(int index) const { return int(record(index).meta & NickMask); }
    const Nick& nick(int id) const { return m_nicks[size_t(id)]; }
    int nickCount() const { return int(m_nicks.size()); }
    QString body(int index) const;
    bool isGrey(int index) const { return record(index).meta & GreyBit; }
    QList<ChatLink> links(int index) const;

private:
    // bodyEnd: where the line's text ends in its page; it begins where the
    // line before it in the page ends. meta: the nick id and the flags.
    struct Record
    {
        quint32 bodyEnd = 0;
        quint32 meta = 0;
    };
    static constexpr quint32 NickMask = (1u << 28) - 1;
    static constexpr quint32 GreyBit = 1u << 28;
    static constexpr quint32 LinksBit = 1u << 29;

    // A page's text buffer grows while it is the last one and is trimmed to
    // size once its lines are all in.
    static constexpr int PageShift = 10;
    static constexpr int PageLines = 1 << PageShift;
    struct Page
    {
        std::string text;
        std::vector<Record> records;
    };

    struct TimeRun
    {
        quint32 firstLine = 0;
        quint32 textEnd = 0; // in m_timeText; begins where the run before it ends
    };

    // Positions in UTF-16 units of the line's text.
    struct LinkSpan
    {
        quint32 line = 0;
        quint32 start = 0;
        quint32 end = 0;
        bool mail = false;
    };

    struct NickKey
    {
        QString text;
        QRgb rgba = 0;
        bool valid = false;
        bool italic = false;
        bool operator==(const NickKey& o) const
        {
            return text == o.text && rgba == o.rgba && valid == o.valid && italic == o.italic;
        }
    };
    friend size_t qHash(const NickKey& key, size_t seed) noexcept
    {
        return qHashMulti(seed, key.text, key.rgba, key.valid, key.italic);
    }

    const Record& record(int index) const
    {
        return m_pages[size_t(index >> PageShift)].records[size_t(index & (PageLines - 1))];
    }
    quint32 internNick(const ChatLine& line);
    void appendTime(const QString& time);

    std::vector<Page> m_pages;
    std::vector<TimeRun> m_times;
    std::string m_timeText;
    QString m_lastTime;
    std::vector<LinkSpan> m_links; // in line order
    std::vector<Nick> m_nicks;
    QHash<NickKey, quint32> m_nickIds;
    int m_size = 0;
};

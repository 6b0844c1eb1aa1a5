#pragma once

#include <QColor>
#include <QList>
#include <QString>

class QRegularExpression;
class QTextCharFormat;
class QUrl;

// The rules of the message view that need no window: how a line looks,
// where its links are, and whether it calls for the user's attention.

// One link in a chat line: [start, end) in the text.
struct ChatLink
{
    int start = 0;
    int end = 0;
    QString href;
    QString text;
};

// A line as the view draws it. The view only places these parts; nothing in
// them is interpreted as markup.
struct ChatLine
{
    QString time;
    bool nickColumn = true; // false on "Server"
    QString nick;           // the displayed nick; empty for status lines
    QColor nickColor;       // invalid: the view's default colour
    bool nickItalic = false;
    QString body;
    bool grey = false; // event lines, and own lines while away
};

// How the window sees the line it is about to render.
struct LineContext
{
    bool serverTab = false;
    bool ownLine = false;
    bool away = false;
    QString awayMessage;
};

enum class Attention { None, Mention, Private };

QColor nickColor(const QString& nick);
// Senders longer than 16 UTF-16 units are cut to 15 and "…".
QString displayedNick(const QString& sender);

// Every character that QTextCursor::insertText turns into a new block.
bool breaksTextBlock(QChar c);
// A line's text as one entry of the view: line breaks inside a message
// become line separators, so they stay inside its entry.
QString entryText(const QString& text);

QList<ChatLink> findLinks(const QString& text);
// E-mail addresses, as chat lines and topics both link them.
const QRegularExpression& mailAddressPattern();
// A link's look over the format of the text around it.
QTextCharFormat chatLinkFormat(const QTextCharFormat& around, const QString& href);
// Only these schemes are ever handed to the desktop.
bool isOpenableLink(const QUrl& url);

// A whole-word, case-insensitive match that knows letters of every script.
bool mentionsNick(const QString& text, const QString& nick);
// At most 255 characters: longer texts keep 252 and "...".
QString shortenedText(const QString& text);

// A notice's sender as the views show it: "-nick-". No nick begins with
// "-", so the form is never taken for a nick of its own.
QString noticeSender(const QString& nick);

// An empty sender (a status line) is never the user's own; a notice is when
// the nick inside its sender is.
bool isOwnLine(const QString& sender, const QString& currentNick, const QString& pendingNick);
Attention lineAttention(const QString& tab, const QString& sender, const QString& text, bool ownLine,
                        const QString& currentNick);

ChatLine makeChatLine(const QString& time, const QString& sender, const QString& text, bool isEvent,
                      const LineContext& context);

// A time or a nick stays on one line of its own column: line breaks and
// tabs become spaces. Most texts have none and are shared, not copied.
QString cellText(const QString& text);
// A tooltip that shows the text as it stands, even when it looks like markup.
QString plainToolTip(const QString& text);
// A tab label shows "&" as itself instead of making a mnemonic of it.
QString tabLabel(const QString& name);
// Notification servers on Linux render a subset of HTML in the body.
QString notificationBody(const QString& text);

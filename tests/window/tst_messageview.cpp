// The message view: how a line is drawn, links, mentions and the attention
// a line calls for, first without a window, then through appendMessageToTab.

#include "ChatFormat.h"
#include "WindowFixture.h"

#include <QDesktopServices>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QAbstractTextDocumentLayout>
#include <QTextTable>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QUrl>

#include <memory>

using namespace Qt::StringLiterals;
using A = MainWindowTestAccess;

namespace {

// Receives what the window hands to the desktop.
class UrlSink : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl& url) { opened << url; }
};

struct Fragment
{
    QString text;
    QTextCharFormat format;
};

QList<Fragment> fragmentsOf(const QTextBlock& block)
{
    QList<Fragment> out;
    for (auto it = block.begin(); !it.atEnd(); ++it)
        out << Fragment{it.fragment().text(), it.fragment().charFormat()};
    return out;
}

// The format of the fragment that holds the block position `pos`.
QTextCharFormat formatAt(const QTextBlock& block, int pos)
{
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment f = it.fragment();
        const int start = f.position() - block.position();
        if (pos >= start && pos < start + f.length())
            return f.charFormat();
    }
    return QTextCharFormat();
}

// A block's columns: time, nick cell (when there is one), text.
QStringList columns(const QTextBlock& block)
{
    return block.text().split(u'\t');
}

const QColor Grey(136, 136, 136);

// Where a line's parts sit in a view, in document coordinates.
struct LineGeometry
{
    qreal top = 0;
    qreal timeX = 0;
    qreal nickRight = 0; // the right end of the nick cell's text
    qreal textX = 0;
    qreal ruleX = 0;     // the nick cell's right rule
    bool operator==(const LineGeometry& o) const
    {
        return top == o.top && timeX == o.timeX && nickRight == o.nickRight && textX == o.textX
               && ruleX == o.ruleX;
    }
};

char* toString(const LineGeometry& g)
{
    return QTest::toString(u"top %1 time %2 nick end %3 text %4 rule %5"_s.arg(g.top).arg(g.timeX).arg(g.nickRight)
                               .arg(g.textX).arg(g.ruleX));
}

qreal xAt(QAbstractTextDocumentLayout* layout, const QTextBlock& block, int pos)
{
    return layout->blockBoundingRect(block).left() + block.layout()->lineAt(0).cursorToX(pos);
}

// The same two lines as rows of a table with cell padding 2, no border or
// spacing, columns of 85, 120 and the rest, and a 1 px rule on the right of
// the nick cell: the look the chat view's plain blocks imitate.
QList<LineGeometry> tableGeometry(const QFont& font, qreal width, bool nickColumn, const QString& time,
                                  const QString& nick, const QString& text)
{
    QTextDocument doc;
    doc.setDefaultFont(font);
    doc.setTextWidth(width);
    QTextTableFormat format;
    format.setBorder(0);
    format.setCellPadding(2);
    format.setCellSpacing(0);
    format.setWidth(QTextLength(QTextLength::PercentageLength, 100));
    QList<QTextLength> widths{QTextLength(QTextLength::FixedLength, 85)};
    if (nickColumn)
        widths << QTextLength(QTextLength::FixedLength, 120);
    widths << QTextLength(QTextLength::VariableLength, 0);
    format.setColumnWidthConstraints(widths);
    QTextCursor cursor(&doc);
    QTextTable* table = cursor.insertTable(2, int(widths.size()), format);
    for (int row = 0; row < 2; ++row) {
        table->cellAt(row, 0).firstCursorPosition().insertText(time);
        if (nickColumn) {
            QTextTableCell cell = table->cellAt(row, 1);
            QTextTableCellFormat cellFormat = cell.format().toTableCellFormat();
            cellFormat.setRightBorder(1);
            cellFormat.setRightBorderStyle(QTextFrameFormat::BorderStyle_Solid);
            cell.setFormat(cellFormat);
            QTextCursor nickCursor = cell.firstCursorPosition();
            QTextBlockFormat right;
            right.setAlignment(Qt::AlignRight);
            nickCursor.setBlockFormat(right);
            QTextCharFormat bold;
            bold.setFontWeight(700);
            nickCursor.insertText(nick + u"  "_s, bold);
        }
        table->cellAt(row, nickColumn ? 2 : 1).firstCursorPosition().insertText(text);
    }
    QAbstractTextDocumentLayout* layout = doc.documentLayout();
    QList<LineGeometry> rows;
    for (int row = 0; row < 2; ++row) {
        const QTextBlock timeBlock = table->cellAt(row, 0).firstCursorPosition().block();
        const QTextBlock textBlock = table->cellAt(row, nickColumn ? 2 : 1).firstCursorPosition().block();
        LineGeometry g;
        g.top = layout->blockBoundingRect(timeBlock).top();
        g.timeX = xAt(layout, timeBlock, 0);
        g.textX = xAt(layout, textBlock, 0);
        if (nickColumn) {
            const QTextBlock nickBlock = table->cellAt(row, 1).firstCursorPosition().block();
            g.nickRight = xAt(layout, nickBlock, nickBlock.length() - 1);
            g.ruleX = layout->blockBoundingRect(nickBlock).right() + 2;
        }
        rows << g;
    }
    return rows;
}

} // namespace

class TestMessageView : public QObject, protected WindowFixture
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    // Without a window.
    void nickColour_data();
    void nickColour();
    void displayedNickCutsAfterSixteen_data();
    void displayedNickCutsAfterSixteen();
    void links_data();
    void links();
    void linkInsertion();
    void mentions_data();
    void mentions();
    void shortenedText_data();
    void shortenedText();
    void openableLinks_data();
    void openableLinks();
    void markupStaysText();

    // Through the window.
    void firstLineInFirstEntry();
    void columnsOfAChannelAndOfServer();
    void columnsWidenForWhatDoesNotFit();
    void linesSitWhereTableRowsWould_data();
    void linesSitWhereTableRowsWould();
    void nickCellLook();
    void ownLinesWhileAway();
    void ownLineByCaseOrPendingNick();
    void channelMention_data();
    void channelMention();
    void mentionInCurrentTabOnlyRenders();
    void notificationTextIsShortened_data();
    void notificationTextIsShortened();
    void privateTabAttention();
    void newPrivateTabSelection();
    void statusLinesNeverCallForAttention();
    void serverTextIsNeverMarkup();
    void linkClickOpensOnlyWebAndMail_data();
    void linkClickOpensOnlyWebAndMail();
    void clickingALinkInTheView();
    void burstIsLaidOutOnce();
    void tabWithoutViewDropsTheLine();

private:
    ChatView* flushed(const QString& tab);
    bool highlighted(const QString& tab);
    QString statusMessage() const { return m_window->statusBar()->currentMessage(); }

};

void TestMessageView::init()
{
    startWindow();
}

void TestMessageView::cleanup()
{
    stopWindow();
}

ChatView* TestMessageView::flushed(const QString& tab)
{
    ChatView* view = A::view(*m_window, tab);
    if (view)
        view->flushPendingLines();
    return view;
}

bool TestMessageView::highlighted(const QString& tab)
{
    const bool record = A::tabs(*m_window).value(tab).highlighted;
    const bool bar = A::tabBar(*m_window)->isHighlighted(A::indexOf(*m_window, tab));
    if (record != bar)
        qWarning("the record and the tab bar disagree about %s", qPrintable(tab));
    return record && bar;
}

void TestMessageView::nickColour_data()
{
    QTest::addColumn<QString>("nick");
    QTest::addColumn<QString>("colour");
    QTest::newRow("empty") << QString() << u"#9e9e9e"_s;
    QTest::newRow("a") << u"a"_s << u"#424242"_s;
    QTest::newRow("b") << u"b"_s << u"#1565c0"_s;
    QTest::newRow("bob") << u"bob"_s << u"#ad1457"_s;
    QTest::newRow("alice") << u"alice"_s << u"#9e9e9e"_s;
    QTest::newRow("cyrillic") << u"Дмитрий"_s << u"#bcaaa4"_s;
    QTest::newRow("wraps past 32 bits") << u"averyveryverylongnick"_s << u"#1565c0"_s;
    QTest::newRow("surrogate pair") << u"😀x"_s << u"#ad1457"_s;
}

void TestMessageView::nickColour()
{
    QFETCH(QString, nick);
    QFETCH(QString, colour);
    QCOMPARE(nickColor(nick).name(), colour);
}

void TestMessageView::displayedNickCutsAfterSixteen_data()
{
    QTest::addColumn<QString>("sender");
    QTest::addColumn<QString>("shown");
    QTest::newRow("16 whole") << u"abcdefghijklmnop"_s << u"abcdefghijklmnop"_s;
    QTest::newRow("17 cut") << u"abcdefghijklmnopq"_s << u"abcdefghijklmno…"_s;
    QTest::newRow("short") << u"bob"_s << u"bob"_s;
    // Never half a character: the cut steps back to where a character begins.
    const QString grin = u"\U0001F600"_s;
    QTest::newRow("16 emoji") << grin.repeated(16) << grin.repeated(7) + u"…"_s;
    QTest::newRow("emoji across the cut") << u"abcdefghijklmn"_s + grin + u"x"_s << u"abcdefghijklmn…"_s;
    QTest::newRow("emoji before the cut") << u"abcdefghijklm"_s + grin + u"xy"_s << u"abcdefghijklm"_s + grin + u"…"_s;
    QTest::newRow("accent after the cut") << u"abcdefghijklmne\u0301xx"_s << u"abcdefghijklmn…"_s;
}

void TestMessageView::displayedNickCutsAfterSixteen()
{
    QFETCH(QString, sender);
    QFETCH(QString, shown);
    QCOMPARE(displayedNick(sender), shown);
}

void TestMessageView::links_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("hrefs");
    QTest::addColumn<QStringList>("shown");
    QTest::newRow("web") << u"see https://example.org/a?b=c now"_s << QStringList{u"https://example.org/a?b=c"_s}
                         << QStringList{u"https://example.org/a?b=c"_s};
    QTest::newRow("web holding an e-mail address")
        << u"http://host/u?to=bob@example.com ok"_s << QStringList{u"http://host/u?to=bob@example.com"_s}
        << QStringList{u"http://host/u?to=bob@example.com"_s};
    QTest::newRow("free e-mail") << u"mail bob@example.com today"_s << QStringList{u"mailto:bob@example.com"_s}
                                 << QStringList{u"bob@example.com"_s};
    QTest::newRow("capital scheme") << u"HTTP://EXAMPLE.ORG and Https://x.org"_s << QStringList() << QStringList();
    QTest::newRow("trailing punctuation") << u"look: https://example.org/x)."_s << QStringList{u"https://example.org/x)."_s}
                                          << QStringList{u"https://example.org/x)."_s};
    QTest::newRow("e-mail before web, in order")
        << u"a@b.cd then https://e.fg"_s << QStringList{u"mailto:a@b.cd"_s, u"https://e.fg"_s}
        << QStringList{u"a@b.cd"_s, u"https://e.fg"_s};
    QTest::newRow("no scheme") << u"www.example.org"_s << QStringList() << QStringList();
}

void TestMessageView::links()
{
    QFETCH(QString, text);
    QFETCH(QStringList, hrefs);
    QFETCH(QStringList, shown);
    QStringList gotHrefs, gotShown;
    for (const ChatLink& link : findLinks(text)) {
        gotHrefs << link.href;
        gotShown << link.text;
        QCOMPARE(text.mid(link.start, link.end - link.start), link.text);
    }
    QCOMPARE(gotHrefs, hrefs);
    QCOMPARE(gotShown, shown);
}

void TestMessageView::linkInsertion()
{
    QTextDocument doc;
    QTextCursor cursor(&doc);
    QTextCharFormat grey;
    grey.setForeground(Grey);
    insertTextWithLinks(cursor, u"go https://a.org/x or c@d.ef!"_s, grey);
    QCOMPARE(doc.toPlainText(), u"go https://a.org/x or c@d.ef!"_s);

    const QTextBlock block = doc.firstBlock();
    const QTextCharFormat link = formatAt(block, 3);
    QVERIFY(link.isAnchor());
    QCOMPARE(link.anchorHref(), u"https://a.org/x"_s);
    QCOMPARE(link.foreground().color(), QColor(0x00, 0x7A, 0xFF));
    QVERIFY(link.fontUnderline());
    QCOMPARE(formatAt(block, 22).anchorHref(), u"mailto:c@d.ef"_s);
    const QTextCharFormat around = formatAt(block, 0);
    QVERIFY(!around.isAnchor());
    QCOMPARE(around.foreground().color(), Grey);
    QVERIFY(!formatAt(block, 28).isAnchor()); // the u"!"_s after the address
}

void TestMessageView::mentions_data()
{
    QTest::addColumn<QString>("nick");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("mention");
    QTest::newRow("capitalised, with colon") << u"bob"_s << u"Bob: hello"_s << true;
    QTest::newRow("before punctuation") << u"bob"_s << u"hi bob!"_s << true;
    QTest::newRow("longer word") << u"bob"_s << u"bobby"_s << false;
    QTest::newRow("underscore is a word character") << u"bob"_s << u"bob_x"_s << false;
    QTest::newRow("digit is a word character") << u"bob"_s << u"bob2 here"_s << false;
    QTest::newRow("metacharacters are literal") << u"a.b"_s << u"axb"_s << false;
    QTest::newRow("closing bracket, word follows") << u"bob]"_s << u"bob]x"_s << true;
    QTest::newRow("closing bracket, space follows") << u"bob]"_s << u"hi bob] there"_s << false;
    QTest::newRow("cyrillic") << u"Дима"_s << u"привет, дима!"_s << true;
    QTest::newRow("cyrillic inside a longer word") << u"Дима"_s << u"Димасик тут"_s << false;
    QTest::newRow("cyrillic after a cyrillic letter") << u"има"_s << u"Дима"_s << false;
    QTest::newRow("greek") << u"Νίκος"_s << u"γεια σου ΝΊΚΟΣ"_s << true;
    QTest::newRow("empty nick") << QString() << u"anything"_s << false;
    // A NUL before a digit must not read as one octal escape with it.
    QTest::newRow("NUL then a digit") << u"_\u00003"_s << u"hi _\u00003, there"_s << true;
    QTest::newRow("NUL then a digit, not another code") << u"_\u00003"_s << u"hi _\u0003, there"_s << false;
}

void TestMessageView::mentions()
{
    QFETCH(QString, nick);
    QFETCH(QString, text);
    QFETCH(bool, mention);
    QCOMPARE(mentionsNick(text, nick), mention);
}

void TestMessageView::shortenedText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    const QString x(300, u'x');
    const QString grin = u"\U0001F600"_s;
    QTest::newRow("255 whole") << x.left(255) << x.left(255);
    QTest::newRow("256 cut") << x.left(256) << x.left(252) + u"..."_s;
    QTest::newRow("short") << u"abc"_s << u"abc"_s;
    QTest::newRow("emoji across the cut") << x.left(251) + grin + x.left(10) << x.left(251) + u"..."_s;
    QTest::newRow("emoji before the cut") << x.left(250) + grin + x.left(10) << x.left(250) + grin + u"..."_s;
}

void TestMessageView::shortenedText()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);
    const QString out = ::shortenedText(text);
    QCOMPARE(out, shown);
    QVERIFY(out.size() <= 255);
}

void TestMessageView::openableLinks_data()
{
    QTest::addColumn<QUrl>("url");
    QTest::addColumn<bool>("openable");
    QTest::newRow("http") << QUrl(u"http://example.org"_s) << true;
    QTest::newRow("https") << QUrl(u"https://example.org/x"_s) << true;
    QTest::newRow("mailto") << QUrl(u"mailto:bob@example.com"_s) << true;
    QTest::newRow("HTTPS") << QUrl(u"HTTPS://example.org"_s) << true;
    QTest::newRow("file") << QUrl(u"file:///etc/passwd"_s) << false;
    QTest::newRow("javascript") << QUrl(u"javascript:alert(1)"_s) << false;
    QTest::newRow("ftp") << QUrl(u"ftp://example.org"_s) << false;
    QTest::newRow("relative") << QUrl(u"index.html"_s) << false;
}

void TestMessageView::openableLinks()
{
    QFETCH(QUrl, url);
    QFETCH(bool, openable);
    QCOMPARE(isOpenableLink(url), openable);
}

void TestMessageView::markupStaysText()
{
    QCOMPARE(plainToolTip(u"#velmora"_s), u"#velmora"_s);
    const QString name = u"#<b>x</b>&amp;"_s;
    QTextDocument shown;
    shown.setHtml(plainToolTip(name));
    QCOMPARE(shown.toPlainText(), name);
    QCOMPARE(tabLabel(u"#a&b"_s), u"#a&&b"_s);
#ifdef Q_OS_LINUX
    // Notification servers here render a little HTML in the body.
    QCOMPARE(notificationBody(u"<b>x</b> & y"_s), u"&lt;b&gt;x&lt;/b&gt; &amp; y"_s);
#endif
}

void TestMessageView::firstLineInFirstEntry()
{
    m_window->appendMessageToTab(u"#a"_s, u"first"_s, u"alice"_s, false);
    ChatView* view = flushed(u"#a"_s);
    QVERIFY(view);
    QCOMPARE(view->document()->blockCount(), 1);
    QVERIFY(view->document()->firstBlock().text().endsWith(u" first"_s));

    m_window->appendMessageToTab(u"#a"_s, u"second"_s, u"bob"_s, false);
    m_window->appendMessageToTab(u"#a"_s, u"third"_s, u"carol"_s, false);
    flushed(u"#a"_s);
    QCOMPARE(view->document()->blockCount(), 3);
    QCOMPARE(view->lineCount(), 3);
    const QStringList bodies = {u" first"_s, u" second"_s, u" third"_s};
    int i = 0;
    for (QTextBlock b = view->document()->firstBlock(); b.isValid(); b = b.next(), ++i) {
        QVERIFY(!b.text().isEmpty());
        QCOMPARE(columns(b).last(), bodies.at(i));
    }

    // A line break inside a message stays inside its entry, whatever the
    // server sends: the characters the document would start a block at too.
    m_window->appendMessageToTab(u"#a"_s, u"one\ntwo\u2029three\rfour\uFDD0five\uFDD1six"_s,
                                 u"b\uFDD0o\nb"_s, false);
    flushed(u"#a"_s);
    QCOMPARE(view->document()->blockCount(), 4);
    QCOMPARE(view->lineCount(), 4);
}

void TestMessageView::columnsOfAChannelAndOfServer()
{
    m_window->timestampFormat = u"'T'"_s;
    m_window->appendMessageToTab(u"#a"_s, u"hello"_s, u"alice"_s, false);
    m_window->appendMessageToTab(u"#a"_s, u"*** status"_s, QString(), false);
    m_window->appendMessageToTab(u"Server"_s, u"*** Connected to server."_s, QString(),
                                 false);

    ChatView* channel = flushed(u"#a"_s);
    QVERIFY(channel->hasNickColumn());
    QCOMPARE(columns(channel->document()->firstBlock()),
             (QStringList{u"T"_s, u"alice  "_s, u" hello"_s}));
    const QTextBlock status = channel->document()->lastBlock();
    QCOMPARE(columns(status), (QStringList{u"T"_s, u"  "_s, u" *** status"_s}));
    const QTextCharFormat blank = formatAt(status, 2);
    QCOMPARE(blank.fontWeight(), 700);
    QVERIFY(!blank.hasProperty(QTextFormat::ForegroundBrush));

    ChatView* server = flushed(u"Server"_s);
    QVERIFY(!server->hasNickColumn());
    QCOMPARE(columns(server->document()->firstBlock()),
             (QStringList{u"T"_s, u"*** Connected to server."_s}));
    QCOMPARE(formatAt(server->document()->firstBlock(), 0).foreground().color(), Grey);

    // The text wraps under itself: the hanging indent starts where the text column does.
    QCOMPARE(channel->columns().time, ChatView::TimeColumnWidth);
    QCOMPARE(channel->columns().nick, ChatView::NickColumnWidth);
    const QTextBlockFormat block = channel->document()->firstBlock().blockFormat();
    QCOMPARE(block.leftMargin(), qreal(channel->columns().textStart()));
    QCOMPARE(block.textIndent(), channel->columns().timeStart() - block.leftMargin());
    QCOMPARE(server->document()->firstBlock().blockFormat().leftMargin(),
             qreal(server->columns().serverTextStart()));

    // A tab in a nick from the server cannot move the line's columns.
    m_window->appendMessageToTab(u"#a"_s, u"x"_s, u"odd\tnick"_s, false);
    flushed(u"#a"_s);
    QCOMPARE(columns(channel->document()->lastBlock()),
             (QStringList{u"T"_s, u"odd nick  "_s, u" x"_s}));
}

void TestMessageView::columnsWidenForWhatDoesNotFit()
{
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    m_window->appendMessageToTab(u"#a"_s, u"short"_s, u"bob"_s, false);
    ChatView* view = flushed(u"#a"_s);
    const ChatView::Columns before = view->columns();
    const qreal firstStart = view->document()->firstBlock().blockFormat().leftMargin();

    m_window->timestampFormat = u"dddd, d MMMM yyyy HH:mm:ss"_s;
    m_window->appendMessageToTab(u"#a"_s, u"wide time"_s, u"bob"_s, false);
    m_window->appendMessageToTab(u"#a"_s, u"wide nick"_s, u"WWWWWWWWWWWWWWWW"_s, false);
    flushed(u"#a"_s);
    const ChatView::Columns after = view->columns();
    QVERIFY(after.time > before.time);
    QVERIFY(after.nick > before.nick);

    // Each written line's time and nick end before the next column begins.
    for (QTextBlock b = view->document()->firstBlock().next(); b.isValid(); b = b.next()) {
        const QTextLine line = b.layout()->lineAt(0);
        QVERIFY(line.isValid());
        const QStringList parts = columns(b);
        const int nickStart = int(parts.at(0).size()) + 1;
        const int textStart = nickStart + int(parts.at(1).size()) + 1;
        QVERIFY(line.cursorToX(nickStart - 1) <= b.blockFormat().tabPositions().at(0).position);
        QCOMPARE(line.cursorToX(textStart), b.blockFormat().leftMargin());
    }
    // The line shown before follows later, not within the burst.
    QCOMPARE(view->document()->firstBlock().blockFormat().leftMargin(), firstStart);
    QVERIFY(view->isReflowing());
    QTRY_VERIFY(!view->isReflowing());
    for (QTextBlock b = view->document()->firstBlock(); b.isValid(); b = b.next())
        QCOMPARE(b.blockFormat().leftMargin(), qreal(after.textStart()));
}

void TestMessageView::linesSitWhereTableRowsWould_data()
{
    QTest::addColumn<QString>("tab");
    QTest::newRow("channel") << u"#a"_s;
    QTest::newRow("Server") << u"Server"_s;
}

void TestMessageView::linesSitWhereTableRowsWould()
{
    QFETCH(QString, tab);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    m_window->timestampFormat = u"[HH:mm]"_s;
    const QString nick = tab == u"Server"_s ? QString() : u"alice"_s;
    m_window->appendMessageToTab(tab, u"hello"_s, nick, false);
    m_window->appendMessageToTab(tab, u"hello"_s, nick, false);
    ChatView* view = flushed(tab);
    QAbstractTextDocumentLayout* layout = view->document()->documentLayout();

    QList<LineGeometry> shown;
    for (QTextBlock b = view->document()->firstBlock(); b.isValid(); b = b.next()) {
        const QStringList parts = columns(b);
        LineGeometry g;
        g.top = layout->blockBoundingRect(b).top();
        g.timeX = xAt(layout, b, 0);
        g.textX = xAt(layout, b, int(b.text().lastIndexOf(u'\t')) + 1);
        if (view->hasNickColumn()) {
            g.nickRight = xAt(layout, b, int(parts.at(0).size() + 1 + parts.at(1).size()));
            g.ruleX = layout->blockBoundingRect(b).left() + view->columns().ruleX();
        }
        shown << g;
    }
    const QString time = columns(view->document()->firstBlock()).at(0);
    const QString text = columns(view->document()->firstBlock()).constLast();
    const QList<LineGeometry> table = tableGeometry(view->document()->defaultFont(), view->document()->textWidth(),
                                                    view->hasNickColumn(), time, nick, text);
    QCOMPARE(shown, table);
    // Two lines' rectangles are one text line and two paddings of 2 apart.
    const qreal pitch = shown.at(1).top - shown.at(0).top;
    QCOMPARE(pitch, view->document()->firstBlock().layout()->lineAt(0).height() + 4);

    if (view->hasNickColumn()) {
        // The rule is drawn where the table draws the cell's border.
        const QImage image = view->viewport()->grab().toImage();
        const QPoint offset(view->horizontalScrollBar()->value(), view->verticalScrollBar()->value());
        const QPoint onRule = QPoint(int(shown.at(0).ruleX), int(shown.at(0).top) + 5) - offset;
        QCOMPARE(QColor(image.pixel(onRule)), QColor(136, 136, 136));
        QVERIFY(QColor(image.pixel(onRule + QPoint(1, 0))) != QColor(136, 136, 136));
    }
}

void TestMessageView::nickCellLook()
{
    const QString cut = u"abcdefghijklmnopq"_s;
    m_window->appendMessageToTab(u"#a"_s, u"x"_s, cut, false);
    m_window->appendMessageToTab(u"#a"_s, u"left"_s, u"bob"_s, true);
    ChatView* view = flushed(u"#a"_s);

    const QTextBlock first = view->document()->firstBlock();
    const QString shown = u"abcdefghijklmno…"_s;
    QCOMPARE(columns(first).at(1), shown + u"  "_s);
    const QTextCharFormat nick = formatAt(first, int(first.text().indexOf(u'\t')) + 1);
    QCOMPARE(nick.fontWeight(), 700);
    QCOMPARE(nick.foreground().color(), nickColor(shown));
    QVERIFY(nickColor(shown) != nickColor(cut)); // so the comparison above tells them apart

    // Event lines are grey after a nick in its own colour.
    const QTextBlock event = view->document()->lastBlock();
    QCOMPARE(formatAt(event, int(event.text().lastIndexOf(u'\t')) + 2).foreground().color(), Grey);
    QCOMPARE(formatAt(event, int(event.text().indexOf(u'\t')) + 1).foreground().color(),
             nickColor(u"bob"_s));
}

void TestMessageView::ownLinesWhileAway()
{
    connectAs(u"me"_s);
    A::setAway(*m_window, true, u"100%2 sure, %1"_s);
    m_window->appendMessageToTab(u"#a"_s, u"hi"_s, u"me"_s, false);
    m_window->appendMessageToTab(u"#a"_s, u"joined #a"_s, u"me"_s, true);
    m_window->appendMessageToTab(u"#a"_s, u"yo"_s, u"bob"_s, false);
    ChatView* view = flushed(u"#a"_s);

    const QTextBlock own = view->document()->firstBlock();
    QCOMPARE(columns(own).last(), u"[Away: 100%2 sure, %1] hi"_s);
    const int nickPos = int(own.text().indexOf(u'\t')) + 1;
    QCOMPARE(formatAt(own, nickPos).foreground().color(), QColor(0xAA, 0xAA, 0xAA));
    QVERIFY(formatAt(own, nickPos).fontItalic());
    QCOMPARE(formatAt(own, int(own.text().lastIndexOf(u'\t')) + 2).foreground().color(), Grey);

    const QTextBlock event = own.next();
    QCOMPARE(columns(event).last(), u" joined #a"_s);
    QCOMPARE(formatAt(event, int(event.text().lastIndexOf(u'\t')) + 2).foreground().color(), Grey);

    const QTextBlock other = event.next();
    QCOMPARE(columns(other).last(), u" yo"_s);
    QVERIFY(!formatAt(other, int(other.text().lastIndexOf(u'\t')) + 2).hasProperty(QTextFormat::ForegroundBrush));
}

void TestMessageView::ownLineByCaseOrPendingNick()
{
    connectAs(u"bob"_s);
    m_window->appendMessageToTab(u"#a"_s, u"start"_s, u"x"_s, false);
    m_window->appendMessageToTab(u"#b"_s, u"start"_s, u"x"_s, false);
    QCOMPARE(A::currentTab(*m_window), u"#a"_s);

    // A line of one's own that names oneself is no mention.
    m_window->appendMessageToTab(u"#b"_s, u"bob here"_s, u"BOB"_s, false);
    QVERIFY(!highlighted(u"#b"_s));
    A::setPendingNick(*m_window, u"robert"_s);
    m_window->appendMessageToTab(u"#b"_s, u"bob again"_s, u"Robert"_s, false);
    QVERIFY(!highlighted(u"#b"_s));
    m_window->appendMessageToTab(u"#b"_s, u"hey bob"_s, u"carol"_s, false);
    QVERIFY(highlighted(u"#b"_s));
}

void TestMessageView::channelMention_data()
{
    QTest::addColumn<QString>("nick");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("mention");
    QTest::newRow("Bob: hello") << u"bob"_s << u"Bob: hello"_s << true;
    QTest::newRow("hi bob!") << u"bob"_s << u"hi bob!"_s << true;
    QTest::newRow("bobby") << u"bob"_s << u"bobby"_s << false;
    QTest::newRow("bob_x") << u"bob"_s << u"bob_x"_s << false;
    QTest::newRow("cyrillic nick") << u"Дима"_s << u"дима, ты тут?"_s << true;
}

void TestMessageView::channelMention()
{
    QFETCH(QString, nick);
    QFETCH(QString, text);
    QFETCH(bool, mention);
    connectAs(nick);
    m_window->appendMessageToTab(u"#a"_s, u"start"_s, u"x"_s, false);
    m_window->appendMessageToTab(u"#b"_s, text, u"alice"_s, false);
    QCOMPARE(highlighted(u"#b"_s), mention);
    QCOMPARE(statusMessage(), mention ? u"#b: alice: "_s + text : QString());
}

void TestMessageView::mentionInCurrentTabOnlyRenders()
{
    connectAs(u"bob"_s);
    m_window->appendMessageToTab(u"#a"_s, u"hi bob"_s, u"alice"_s, false);
    QCOMPARE(A::currentTab(*m_window), u"#a"_s);
    QVERIFY(!highlighted(u"#a"_s));
    QCOMPARE(statusMessage(), QString());

    m_window->appendMessageToTab(u"#b"_s, u"other"_s, u"x"_s, false);
    A::tabWidget(*m_window)->setCurrentIndex(A::indexOf(*m_window, u"#b"_s));
    m_window->appendMessageToTab(u"#a"_s, u"bob?"_s, u"alice"_s, false);
    QVERIFY(highlighted(u"#a"_s));
    QCOMPARE(statusMessage(), u"#a: alice: bob?"_s);

    // Selecting it clears the mark on both sides.
    A::tabWidget(*m_window)->setCurrentIndex(A::indexOf(*m_window, u"#a"_s));
    QVERIFY(!A::tabs(*m_window).value(u"#a"_s).highlighted);
    QVERIFY(!A::tabBar(*m_window)->isHighlighted(A::indexOf(*m_window, u"#a"_s)));
}

void TestMessageView::notificationTextIsShortened_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("shown");
    QTest::newRow("255") << 255 << 255;
    QTest::newRow("256") << 256 << 255;
}

void TestMessageView::notificationTextIsShortened()
{
    QFETCH(int, length);
    QFETCH(int, shown);
    connectAs(u"bob"_s);
    m_window->appendMessageToTab(u"#a"_s, u"start"_s, u"x"_s, false);
    const QString text = u"bob "_s + QString(length - 4, u'y');
    m_window->appendMessageToTab(u"#b"_s, text, u"alice"_s, false);
    const QString prefix = u"#b: alice: "_s;
    QVERIFY(statusMessage().startsWith(prefix));
    QCOMPARE(statusMessage().size() - prefix.size(), shown);
    QCOMPARE(statusMessage().endsWith(u"..."_s), length > 255);
    // The view keeps the whole line.
    QVERIFY(flushed(u"#b"_s)->document()->lastBlock().text().endsWith(text));
}

void TestMessageView::privateTabAttention()
{
    connectAs(u"me"_s);
    m_window->appendMessageToTab(u"#a"_s, u"start"_s, u"x"_s, false);
    m_window->appendMessageToTab(u"alice"_s, u"psst"_s, u"alice"_s, false);
    QVERIFY(highlighted(u"alice"_s));
    QCOMPARE(statusMessage(), u"alice: psst"_s);

    // Event lines call for attention too.
    m_window->statusBar()->clearMessage();
    m_window->appendMessageToTab(u"carol"_s, u"x"_s, u"carol"_s, false);
    A::tabWidget(*m_window)->setCurrentIndex(A::indexOf(*m_window, u"#a"_s));
    m_window->statusBar()->clearMessage();
    m_window->appendMessageToTab(u"carol"_s, u"quit (bye)"_s, u"carol"_s, true);
    QVERIFY(highlighted(u"carol"_s));
    QCOMPARE(statusMessage(), u"carol: quit (bye)"_s);

    // The user's own echo does not.
    A::tabWidget(*m_window)->setCurrentIndex(A::indexOf(*m_window, u"#a"_s));
    m_window->statusBar()->clearMessage();
    m_window->appendMessageToTab(u"dave"_s, u"hello"_s, u"ME"_s, false);
    QVERIFY(!highlighted(u"dave"_s));
    QCOMPARE(statusMessage(), QString());
}

void TestMessageView::newPrivateTabSelection()
{
    connectAs(u"me"_s);
    m_window->appendMessageToTab(u"alice"_s, u"hi"_s, u"alice"_s, false);
    QCOMPARE(A::currentTab(*m_window), u"alice"_s);
    QVERIFY(!highlighted(u"alice"_s));
    QCOMPARE(statusMessage(), QString());
    QVERIFY(m_server->waitForLine(u"WATCH +alice"_s));

    m_window->appendMessageToTab(u"#a"_s, u"x"_s, u"x"_s, false);
    A::tabWidget(*m_window)->setCurrentIndex(A::indexOf(*m_window, u"#a"_s));
    m_window->appendMessageToTab(u"bob"_s, u"yo"_s, u"bob"_s, false);
    QCOMPARE(A::currentTab(*m_window), u"#a"_s);
    QVERIFY(highlighted(u"bob"_s));
    QCOMPARE(statusMessage(), u"bob: yo"_s);
}

void TestMessageView::statusLinesNeverCallForAttention()
{
    connectAs(u"me"_s);
    m_window->appendMessageToTab(u"#a"_s, u"x"_s, u"x"_s, false);
    m_window->appendMessageToTab(u"alice"_s, u"*** me is away"_s, QString(), false);
    m_window->appendMessageToTab(u"#b"_s, u"*** me: Unknown"_s, QString(), false);
    QVERIFY(!highlighted(u"alice"_s));
    QVERIFY(!highlighted(u"#b"_s));
    QCOMPARE(statusMessage(), QString());
}

void TestMessageView::serverTextIsNeverMarkup()
{
    const QString text = u"<b>bold?</b> &amp; <a href='file:///x'>y</a> <img src='x.png'>"_s;
    m_window->appendMessageToTab(u"#a"_s, text, u"<i>n</i>"_s, false);
    ChatView* view = flushed(u"#a"_s);
    const QTextBlock block = view->document()->firstBlock();
    QCOMPARE(columns(block).last(), u' ' + text);
    QCOMPARE(columns(block).at(1), u"<i>n</i>  "_s);
    for (const Fragment& f : fragmentsOf(block)) {
        QVERIFY(!f.format.isAnchor());
        QVERIFY(!f.format.isImageFormat());
    }
}

void TestMessageView::linkClickOpensOnlyWebAndMail_data()
{
    QTest::addColumn<QUrl>("url");
    QTest::addColumn<bool>("opened");
    QTest::newRow("https") << QUrl(u"https://example.org/"_s) << true;
    QTest::newRow("http") << QUrl(u"http://example.org/"_s) << true;
    QTest::newRow("mailto") << QUrl(u"mailto:bob@example.com"_s) << true;
    QTest::newRow("file") << QUrl(u"file:///etc/passwd"_s) << false;
    QTest::newRow("ftp") << QUrl(u"ftp://example.org/"_s) << false;
    QTest::newRow("irc") << QUrl(u"irc://example.org/#x"_s) << false;
}

void TestMessageView::linkClickOpensOnlyWebAndMail()
{
    QFETCH(QUrl, url);
    QFETCH(bool, opened);
    UrlSink sink;
    const QStringList schemes = {u"http"_s, u"https"_s, u"mailto"_s,
                                 u"file"_s, u"ftp"_s, u"irc"_s};
    for (const QString& scheme : schemes)
        QDesktopServices::setUrlHandler(scheme, &sink, "open");

    m_window->appendMessageToTab(u"#a"_s, u"x"_s, u"x"_s, false);
    ChatView* view = flushed(u"#a"_s);
    const QUrl before = view->source();
    emit view->anchorClicked(url);
    QCOMPARE(sink.opened, opened ? QList<QUrl>{url} : QList<QUrl>());
    QCOMPARE(view->source(), before); // the view itself went nowhere

    for (const QString& scheme : schemes)
        QDesktopServices::unsetUrlHandler(scheme);
}

void TestMessageView::clickingALinkInTheView()
{
    UrlSink sink;
    QDesktopServices::setUrlHandler(u"https"_s, &sink, "open");
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    m_window->appendMessageToTab(u"#a"_s, u"see https://example.org/page now"_s,
                                 u"alice"_s, false);
    ChatView* view = flushed(u"#a"_s);

    QTextCursor cursor(view->document());
    cursor.setPosition(int(view->document()->firstBlock().text().indexOf(u"https"_s)) + 3);
    const QPoint at = view->cursorRect(cursor).center();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QTRY_COMPARE(sink.opened, QList<QUrl>{QUrl(u"https://example.org/page"_s)});
    QDesktopServices::unsetUrlHandler(u"https"_s);
}

void TestMessageView::burstIsLaidOutOnce()
{
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    m_window->appendMessageToTab(u"#a"_s, u"first"_s, u"alice"_s, false);
    ChatView* view = flushed(u"#a"_s);

    QSignalSpy changes(view->document(), &QTextDocument::contentsChange);
    for (int i = 0; i < 500; ++i)
        m_window->appendMessageToTab(u"#a"_s, u"line %1"_s.arg(i), u"bob"_s,
                                     false);
    QCOMPARE(view->pendingLineCount(), 500);
    QTRY_COMPARE(view->lineCount(), 501);
    QCOMPARE(changes.count(), 1);
    QCOMPARE(view->document()->blockCount(), 501);
    QCOMPARE(columns(view->document()->lastBlock()).last(), u" line 499"_s);
    QScrollBar* bar = view->verticalScrollBar();
    QVERIFY(bar->maximum() > 0);
    QCOMPARE(bar->value(), bar->maximum());
}

void TestMessageView::tabWithoutViewDropsTheLine()
{
    MainWindow::TabInfo list;
    list.page = new QWidget;
    A::tabs(*m_window).insert(u"List"_s, list);
    QTest::ignoreMessage(QtWarningMsg, "appendMessageToTab: chatView is null for tab List");
    m_window->appendMessageToTab(u"List"_s, u"x"_s, QString(), false);
    delete list.page;
}

QTEST_MAIN(TestMessageView)
#include "tst_messageview.moc"

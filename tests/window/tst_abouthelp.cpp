// The About and Help windows: what they show and how, how they close, and
// which colours they take from the theme.

#include "AboutHelp.h"
#include "ModalWatcher.h"
#include "ProjectInfo.h"
#include "ThemeManager.h"
#include "WindowFixture.h"

#include <QDialog>
#include <QLabel>
#include <QLayout>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QAbstractTextDocumentLayout>
#include <QTest>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextTable>

#include <functional>
#include <memory>

using namespace Qt::StringLiterals;
using A = MainWindowTestAccess;

namespace {

// Picks the dialog for open() and inspect(), and serves as a data column so that one test body
// covers both windows.
enum class Window { About, Help };

// Compared as a whole string in frame() and themes(), so even the doubled blanks count:
// reformatting the sheet in the program means changing it here too.
const QString OkSheet = u"QPushButton#connectButton {  background-color: #007AFF; color: white; border: none; "
                        "border-radius: 6px;  padding: 8px 0px; font-size: 14px; font-weight: 500;}"
                        "QPushButton#connectButton:hover { background-color: #0062CC; }"
                        "QPushButton#connectButton:pressed { background-color: #0051AA; }"_s;
// The About window's sheet whatever the theme; themes() checks that a dark theme leaves it alone.
const QString WhiteSheet = u"QDialog { background-color: #FFFFFF; }"_s;

// The layout's items top to bottom: a widget by its object name, a stretch,
// a fixed space with its height, a nested row by what it holds.
QStringList describe(const QLayout* layout)
{
    // Nested rows are described by recursion, so the button row becomes the single entry "(stretch
    // connectButton stretch)". A spacer that expands in some direction is a stretch; any other is
    // given by its height, as in "space 6". That suits a vertical layout: a fixed space inside a
    // row would show its height, not its width. A widget without an object name gives an empty
    // entry.
    QStringList items;
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (QWidget* w = item->widget())
            items << w->objectName();
        else if (const QLayout* row = item->layout())
            items << u"(%1)"_s.arg(describe(row).join(u' '));
        else if (const QSpacerItem* spacer = item->spacerItem())
            items << (spacer->expandingDirections() ? u"stretch"_s
                                                     : u"space %1"_s.arg(spacer->sizeHint().height()));
    }
    return items;
}

// One run of linked text: the address it leads to and the words shown for it.
struct Link
{
    QString href;
    QString text;
};

// Walks each block of the document and each fragment in it. A fragment is a run of text in one
// format, so a link whose text changed format halfway would be found as two entries; a test that
// expects one link also expects uniform text.
QList<Link> links(const QTextDocument& doc)
{
    QList<Link> found;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            if (f.charFormat().isAnchor())
                found.append({f.charFormat().anchorHref(), f.text()});
        }
    }
    return found;
}

// Selects from the first to the last position in the cell and returns the text between. Separate
// paragraphs would be joined by Unicode's paragraph separator rather than a newline, so a cell
// that held more than one would not equal the plain text expected here.
QString cellText(QTextTable* table, int row, int column)
{
    const QTextTableCell cell = table->cellAt(row, column);
    QTextCursor cursor = cell.firstCursorPosition();
    cursor.setPosition(cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
    return cursor.selectedText();
}

} // namespace

// Lets the type be stored in a test's data table. The macro specialises a Qt template and
// therefore stands at global scope, after the unnamed namespace has closed.
Q_DECLARE_METATYPE(Window)
Q_DECLARE_METATYPE(AboutHelp::IconLook)

class TestAboutHelp : public QObject, protected WindowFixture
{
    Q_OBJECT

private slots:
    // Qt Test runs init() and cleanup() around each data row, not just each function, so every row
    // gets a fresh window and watcher.
    void init();
    void cleanup();

    // Qt Test pairs the slots by name: the one ending in _data fills the table, and the one
    // without the ending runs once for each row.
    void frame_data();
    void frame();
    void aboutContents();
    void helpContents();
    void description();
    void commandTable_data();
    void commandTable();
    void commandTableMarkup();
    void everyCommandReachable_data();
    void everyCommandReachable();
    void iconFallback_data();
    void iconFallback();
    void closing_data();
    void closing();
    void themes_data();
    void themes();

private:
    // Opens the window; the check runs while it is open, then it is closed.
    void inspect(Window window, const std::function<void(QDialog*)>& check);
    // inspect() and closing() count on this returning only after the dialog has closed, as they
    // read their results on the very next line.
    void open(Window window);

    // Made anew by init() for the window of each case, so use it only between init() and
    // cleanup().
    ModalWatcher* m_watcher = nullptr;
};

void TestAboutHelp::init()
{
    startWindow();
    // Created after startWindow(), which it needs for the window and which has already dealt with
    // the start-up dialog, so the watcher only has the test's own dialogs to handle.
    m_watcher = new ModalWatcher(m_window.get());
}

void TestAboutHelp::cleanup()
{
    // Both checks ask the watcher before the window it was made with is destroyed: no dialog may
    // have come up unannounced, and no step queued with onNext() may be left over.
    QCOMPARE(m_watcher->unexpected(), QStringList());
    QCOMPARE(m_watcher->pendingSteps(), 0);
    stopWindow();
}

void TestAboutHelp::open(Window window)
{
    if (window == Window::About)
        A::showAboutDialog(*m_window);
    else
        A::showHelpDialog(*m_window);
}

void TestAboutHelp::inspect(Window window, const std::function<void(QDialog*)>& check)
{
    // Stays false if no dialog appeared or the widget was no QDialog, so a check that never ran
    // fails the test instead of passing silently.
    bool checked = false;
    // Queued before open(), because control does not come back here until the dialog has closed.
    // Capturing by reference works for the same reason: the locals are still alive when the step
    // runs.
    m_watcher->onNext([&](QWidget* modal) {
        auto* dialog = qobject_cast<QDialog*>(modal);
        // Set up before the first QVERIFY, which leaves the lambda on failure: without the guard
        // the dialog would stay open and open() would not return. It closes the widget itself, as
        // the cast pointer may be null.
        auto close = qScopeGuard([modal] { modal->close(); });
        QVERIFY(dialog);
        check(dialog);
        // A failed comparison inside check() returns from check() alone, so this line is still
        // reached; Qt Test has recorded the failure by then.
        checked = true;
    });
    open(window);
    QVERIFY(checked);
}

void TestAboutHelp::frame_data()
{
    QTest::addColumn<Window>("window");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QMargins>("margins");
    QTest::addColumn<int>("spacing");
    QTest::addColumn<QStringList>("items");
    // The nested row as describe() writes it, the same for both windows: the button centred
    // between two stretches.
    const QString buttons = u"(stretch connectButton stretch)"_s;
    // The fixed space before the buttons comes on top of the layout's spacing, so it is an item of
    // its own in the list.
    QTest::newRow("about") << Window::About << u"About Velmora"_s << QSize(420, 460) << QMargins(30, 30, 30, 20) << 16
                           << QStringList{u"aboutIcon"_s, u"aboutName"_s, u"aboutVersion"_s,
                                          u"aboutDescription"_s, u"stretch"_s, u"space 6"_s, buttons};
    QTest::newRow("help") << Window::Help << u"Help"_s << QSize(520, 460) << QMargins(25, 25, 25, 20) << 12
                          << QStringList{u"helpIcon"_s, u"helpTitle"_s, u"helpScroll"_s, u"stretch"_s, buttons};
}

void TestAboutHelp::frame()
{
    QFETCH(Window, window);
    QFETCH(QString, title);
    QFETCH(QSize, size);
    QFETCH(QMargins, margins);
    QFETCH(int, spacing);
    QFETCH(QStringList, items);
    inspect(window, [&](QDialog* dialog) {
        QCOMPARE(QApplication::activeModalWidget(), dialog);
        QVERIFY(dialog->isModal());
        QCOMPARE(dialog->parentWidget(), m_window.get());
        QCOMPARE(dialog->windowTitle(), title);
        // A title bar and a close button only; the system menu comes with the title.
        const Qt::WindowFlags flags = dialog->windowFlags();
        // The window flags hold a type and a set of hints in one value; the mask separates them so
        // that each can be compared exactly, and an extra hint such as a maximise button fails.
        QCOMPARE(flags & Qt::WindowType_Mask, Qt::Dialog);
        QCOMPARE(flags & ~Qt::WindowType_Mask & ~Qt::WindowSystemMenuHint,
                 Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
        // Equal minimum and maximum sizes are what make the window impossible to resize.
        QCOMPARE(dialog->minimumSize(), size);
        QCOMPARE(dialog->maximumSize(), size);
        QCOMPARE(dialog->size(), size);
        QCOMPARE(dialog->layout()->contentsMargins(), margins);
        QCOMPARE(dialog->layout()->spacing(), spacing);
        QCOMPARE(describe(dialog->layout()), items);

        // The search goes through all descendants, so this also rules out a button inside the help
        // window's scroll area. On a wrong count the comparison leaves the lambda before
        // constFirst() could read an empty list.
        const QList<QPushButton*> pushButtons = dialog->findChildren<QPushButton*>();
        QCOMPARE(pushButtons.size(), 1);
        QPushButton* ok = pushButtons.constFirst();
        QCOMPARE(ok->objectName(), u"connectButton"_s);
        QCOMPARE(ok->text(), u"OK"_s);
        QCOMPARE(ok->minimumWidth(), 88);
        QCOMPARE(ok->maximumWidth(), 88);
        // As the default button it is also pressed by Return.
        QVERIFY(ok->isDefault());
        QCOMPARE(ok->styleSheet(), OkSheet);
    });
}

// A centred text label in the windows' own face.
void checkLabel(QDialog* dialog, const QString& name, const QString& text, int points, QFont::Weight weight,
                const QString& style)
{
    // The name doubles as the failure message, since several labels are checked through this
    // function. A failure returns from here only, and the caller goes on to its next label.
    auto* label = dialog->findChild<QLabel*>(name);
    QVERIFY2(label, qPrintable(name));
    QCOMPARE(label->text(), text);
    // family() gives the name that was asked for, not the font in use, so this passes on systems
    // where the face is not installed.
    QCOMPARE(label->font().family(), u"Comic Sans MS"_s);
    QCOMPARE(label->font().pointSize(), points);
    QCOMPARE(label->font().weight(), weight);
    QCOMPARE(label->alignment(), Qt::AlignCenter);
    QCOMPARE(label->styleSheet(), style);
}

void TestAboutHelp::aboutContents()
{
    inspect(Window::About, [&](QDialog* dialog) {
        QCOMPARE(dialog->styleSheet(), WhiteSheet);
        auto* icon = dialog->findChild<QLabel*>(u"aboutIcon"_s);
        // A real size also shows that the picture was found: the text fallback has no pixmap, as
        // iconFallback() checks.
        QCOMPARE(icon->pixmap().size(), QSize(96, 96));
        QCOMPARE(icon->alignment(), Qt::AlignCenter);

        checkLabel(dialog, u"aboutName"_s, u"Velmora"_s, 26, QFont::Bold, u"color: #1d1d1f;"_s);
        checkLabel(dialog, u"aboutVersion"_s, u"Version 2.0 Saltmarsh"_s, 16, QFont::Normal, u"color: #888888;"_s);

        auto* description = dialog->findChild<QLabel*>(u"aboutDescription"_s);
        // Only that the label shows this text is checked here; what the text holds is the matter
        // of description().
        QCOMPARE(description->text(), AboutHelp::descriptionHtml());
        QCOMPARE(description->textFormat(), Qt::RichText);
        QCOMPARE(description->alignment(), Qt::AlignCenter);
        QVERIFY(description->wordWrap());
        // Without this a click on the home page link would only emit a signal and open nothing.
        QVERIFY(description->openExternalLinks());
    });
}

void TestAboutHelp::helpContents()
{
    inspect(Window::Help, [&](QDialog* dialog) {
        auto* icon = dialog->findChild<QLabel*>(u"helpIcon"_s);
        QCOMPARE(icon->pixmap().size(), QSize(48, 48));
        QCOMPARE(icon->alignment(), Qt::AlignCenter);

        checkLabel(dialog, u"helpTitle"_s, u"Basic IRC commands"_s, 18, QFont::Bold,
                   u"color: #1d1d1f; margin-bottom: 8px;"_s);

        auto* table = dialog->findChild<QLabel*>(u"helpTable"_s);
        QCOMPARE(table->text(), AboutHelp::commandTableHtml());
        QCOMPARE(table->textFormat(), Qt::RichText);
        // Compared with a newly made label, so the table must keep Qt's default alignment and not
        // be centred like the labels above it.
        QCOMPARE(table->alignment(), QLabel().alignment());
        QVERIFY(table->wordWrap());
        QVERIFY(!table->openExternalLinks());
    });
}

void TestAboutHelp::description()
{
    const QString html = AboutHelp::descriptionHtml();
    QVERIFY(html.startsWith(u"<p style=\"color:#555555; font-size:15px; text-align:center;\">"_s));
    QTextDocument doc;
    doc.setHtml(html);
    QCOMPARE(doc.blockCount(), 1); // one paragraph, broken by line breaks
    // The three newlines are line breaks within the one paragraph, which toPlainText() turns into
    // newlines. The hyphen in the first line is the non-breaking one, so an ordinary hyphen fails.
    QCOMPARE(doc.toPlainText(), u"Velmora is a free, modern, cross\u2011platform IRC client\n"
                                "for macOS, Linux and Windows.\n\nvelmora.org"_s);
    const QList<Link> found = links(doc);
    QCOMPARE(found.size(), 1);
    QCOMPARE(found.constFirst().href, ProjectInfo::homePage());
    QCOMPARE(found.constFirst().text, ProjectInfo::homePageText());
    QCOMPARE(QUrl(found.constFirst().href).scheme(), u"https"_s);
    // Checked in the markup, because links() keeps only the address and the text and would not
    // notice a lost colour.
    QVERIFY(html.contains(u"<a href=\"%1\" style=\"color:#007AFF;\">"_s.arg(ProjectInfo::homePage())));
}

// The header counts as row 0, so the commands are rows 1 to 17 and the index here is also the row
// in the parsed table.
void TestAboutHelp::commandTable_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("description");
    const QList<std::pair<QString, QString>> rows{
        {u"Command"_s, u"Description"_s},
        {u"/join #channel"_s, u"Join a channel"_s},
        {u"/part [#channel]"_s, u"Leave a channel (or current tab)"_s},
        {u"/msg nick message"_s, u"Send a private message"_s},
        {u"/whois nick"_s, u"Show information about a user"_s},
        {u"/nick newnick"_s, u"Change your nickname"_s},
        {u"/away message"_s, u"Set away status (use /back to return)"_s},
        {u"/list"_s, u"List channels on the server"_s},
        {u"/topic [#channel]"_s, u"Show or change the channel topic"_s},
        {u"/kick nick [reason]"_s, u"Kick a user from the channel"_s},
        {u"/me action"_s, u"Send an action message"_s},
        {u"/quit [message]"_s, u"Disconnect from the server"_s},
        {u"/notice nick message"_s, u"Send a notice (like /msg but silent)"_s},
        {u"/ctcp nick command"_s, u"Send a CTCP request (e.g., /ctcp nick VERSION)"_s},
        {u"/mode #channel +o nick"_s, u"Change channel or user modes"_s},
        {u"/invite nick #channel"_s, u"Invite a user to a channel"_s},
        {u"/who #channel"_s, u"Show users in a channel"_s},
        {u"/help [command]"_s, u"Show help (server\u2011specific)"_s},
    };
    // The index in front keeps the row names distinct and points at the table row, as in "1 /join
    // #channel".
    for (int i = 0; i < rows.size(); ++i)
        QTest::addRow("%d %s", i, qPrintable(rows.at(i).first)) << i << rows.at(i).first << rows.at(i).second;
}

void TestAboutHelp::commandTable()
{
    QFETCH(int, row);
    QTextDocument doc;
    doc.setHtml(AboutHelp::commandTableHtml());
    const QList<QTextFrame*> frames = doc.rootFrame()->childFrames();
    // Qt represents a table as a child frame of the document's root, so a single child frame means
    // one table and no other frame beside it.
    QCOMPARE(frames.size(), 1);
    auto* table = qobject_cast<QTextTable*>(frames.constFirst());
    QVERIFY(table);
    QCOMPARE(table->rows(), 18);
    QCOMPARE(table->columns(), 2);
    // The first command cell's blanks are kept from breaking.
    QString command = cellText(table, row, 0);
    // Has to come before the next line, where replace() changes the string in place and removes
    // the very characters looked for. Only row 1 has them, which matches the single white-space
    // style counted in commandTableMarkup().
    QCOMPARE(command.contains(QChar::Nbsp), row == 1);
    QTEST(command.replace(QChar::Nbsp, u' '), "command");
    QTEST(cellText(table, row, 1), "description");
    // Only the header row is bold.
    const QTextCharFormat format = table->cellAt(row, 0).firstCursorPosition().charFormat();
    QCOMPARE(format.fontWeight() == QFont::Bold, row == 0);
}

void TestAboutHelp::commandTableMarkup()
{
    const QString html = AboutHelp::commandTableHtml();
    QVERIFY(html.startsWith(u"<table style=\"border-collapse:collapse; width:100%; font-size:13px; color:#333;\">"
                            "<tr style=\"border-bottom:1px solid #ccc;\">"_s));
    QVERIFY(html.endsWith(u"</table>"_s));
    QCOMPARE(html.count(u"<table"_s), 1);
    // One header row and 17 command rows.
    QCOMPARE(html.count(u"<tr"_s), 18);
    QCOMPARE(html.count(u"<th style=\"text-align:left; padding:4px 8px; font-weight:bold;\">"_s), 2);
    // Counting the bare tag as well shows that no header cell has another style. It would also
    // catch a thead tag, which begins with the same letters.
    QCOMPARE(html.count(u"<th"_s), 2);
    // The first command cell alone keeps its text on one line.
    QCOMPARE(html.count(u"<td style=\"padding:2px 8px; white-space:nowrap;\">/join #channel</td>"_s), 1);
    QCOMPARE(html.count(u"white-space"_s), 1);
    QCOMPARE(html.count(u"<td style=\"padding:2px 8px;\">"_s), 33);
    // 17 commands with two cells each make 34: the 33 plain cells above and the one that does not
    // wrap.
    QCOMPARE(html.count(u"<td"_s), 34);
}

void TestAboutHelp::everyCommandReachable_data()
{
    QTest::addColumn<int>("row");
    // The header row is included, and the limit has to match the row count that
    // everyCommandReachable() checks.
    for (int row = 0; row < 18; ++row)
        QTest::addRow("row %d", row) << row;
}

// The window keeps its size; the table scrolls so each row can be brought
// wholly into view, and none is cut off.
void TestAboutHelp::everyCommandReachable()
{
    QFETCH(int, row);
    inspect(Window::Help, [&](QDialog* dialog) {
        QCOMPARE(dialog->size(), QSize(520, 460));
        auto* area = dialog->findChild<QScrollArea*>(u"helpScroll"_s);
        QVERIFY(area);
        auto* label = area->findChild<QLabel*>(u"helpTable"_s);
        // The table label must be the scroll area's own content widget, since the coordinates
        // below are worked out in the label and then mapped to the viewport.
        QCOMPARE(area->widget(), label);
        QCOMPARE(area->frameShape(), QFrame::NoFrame);
        // With neither of them painting a background, the dialog's own colour shows behind the
        // table in each theme.
        QVERIFY(!area->viewport()->autoFillBackground());
        QVERIFY(!label->autoFillBackground());
        // The labels keep their own fonts under the theme's sheet.
        QCOMPARE(dialog->findChild<QLabel*>(u"helpTitle"_s)->font().pointSize(), 18);
        QCOMPARE(label->font(), QLabel().font());

        label->grab(); // lays the text out at the label's width
        // QLabel gives no public access to the document it lays out, so it is searched for among
        // the label's descendants. This leans on how QLabel is built inside.
        const auto* doc = label->findChild<QTextDocument*>();
        QVERIFY(doc);
        const qreal textHeight = doc->documentLayout()->documentSize().height();
        // A taller text would be clipped by the label, and no scrolling could bring it back. The
        // half pixel allows for the text height being fractional while the label's is whole.
        QVERIFY2(textHeight <= label->contentsRect().height() + 0.5,
                 qPrintable(u"%1 of %2"_s.arg(label->contentsRect().height()).arg(textHeight)));
        // value(0) gives null for an empty list and the cast passes null on, so a missing table
        // ends in the QVERIFY below, not in a crash.
        auto* table = qobject_cast<QTextTable*>(doc->rootFrame()->childFrames().value(0));
        QVERIFY(table);
        QCOMPARE(table->rows(), 18);

        // The row's extent over both cells, in the label's coordinates.
        const qreal top = label->contentsRect().top() + qMax((label->contentsRect().height() - textHeight) / 2, 0.0);
        // Starts empty and grows to cover both cells, so when only one of them wraps onto a second
        // line the taller one decides the height.
        QRectF rowRect;
        for (int column = 0; column < 2; ++column) {
            const QTextBlock block = table->cellAt(row, column).firstCursorPosition().block();
            rowRect |= doc->documentLayout()->blockBoundingRect(block);
        }
        // The label centres its text vertically, so half the spare height lies above it. With
        // contents 400 high starting at 0 and text 380 high, top is 10, and a row at 50 in the
        // document is at 60 in the label. Rounding goes outwards, so no part of the row is lost.
        const QRect inLabel = rowRect.translated(0, top).toAlignedRect();
        QVERIFY(label->rect().contains(inLabel));
        // Aims at the row's centre with a margin of just over half its height, which brings both
        // edges into view. A row 18 high gets a margin of 18 / 2 + 1 = 10, and the extra pixel
        // makes up for the rounding of the centre.
        area->ensureVisible(inLabel.center().x(), inLabel.center().y(), 0, inLabel.height() / 2 + 1);
        // Mapped after the scrolling, as the label's place in the viewport has changed by then.
        const QRect shown(label->mapTo(area->viewport(), inLabel.topLeft()), inLabel.size());
        // Width counts too: a row that reached past the viewport's side would fail just like one
        // cut off at the top or bottom.
        QVERIFY2(area->viewport()->rect().contains(shown), qPrintable(u"row at %1..%2, view %3 high"_s.arg(
                     shown.top()).arg(shown.bottom()).arg(area->viewport()->height())));
    });
}

void TestAboutHelp::iconFallback_data()
{
    QTest::addColumn<AboutHelp::IconLook>("look");
    QTest::addColumn<QString>("resource");
    QTest::addColumn<QSize>("pixmapSize"); // empty: the fallback text is shown
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("style");
    const QString icon = u":/icons/app_icon"_s;
    // A path with no picture behind it, which is what makes iconLabel() fall back to text.
    const QString missing = u":/icons/no_such_icon"_s;
    QTest::newRow("about") << AboutHelp::aboutIcon() << icon << QSize(96, 96) << QString() << QString();
    QTest::newRow("help") << AboutHelp::helpIcon() << icon << QSize(48, 48) << QString() << QString();
    QTest::newRow("about without icon") << AboutHelp::aboutIcon() << missing << QSize() << u"Velmora"_s
                                        << u"font-size: 42px; font-weight: bold; color: #007AFF;"_s;
    QTest::newRow("help without icon") << AboutHelp::helpIcon() << missing << QSize() << u"?"_s
                                       << u"font-size: 36px; color: #007AFF;"_s;
}

void TestAboutHelp::iconFallback()
{
    QFETCH(AboutHelp::IconLook, look);
    QFETCH(QString, resource);
    QFETCH(QSize, pixmapSize);
    // The label comes back as a raw pointer and is never given a parent here, so the test owns and
    // deletes it.
    const std::unique_ptr<QLabel> label(AboutHelp::iconLabel(resource, look));
    QCOMPARE(label->alignment(), Qt::AlignCenter);
    // The rows without a picture hold QSize(), which is -1 by -1, whereas a null pixmap reports 0
    // by 0; any empty size is therefore turned into the latter before comparing.
    QCOMPARE(label->pixmap().size(), pixmapSize.isEmpty() ? QSize(0, 0) : pixmapSize);
    QTEST(label->text(), "text");
    QTEST(label->styleSheet(), "style");
}

void TestAboutHelp::closing_data()
{
    QTest::addColumn<Window>("window");
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("result");
    // Two windows closed in three ways give six rows.
    for (const auto& [window, name] : {std::pair{Window::About, "about"}, std::pair{Window::Help, "help"}}) {
        QTest::addRow("%s by OK", name) << window << u"ok"_s << int(QDialog::Accepted);
        // QDialog by itself rejects on Escape. Accepted is expected here, so both windows have to
        // treat the key like the OK button.
        QTest::addRow("%s by Escape", name) << window << u"escape"_s << int(QDialog::Accepted);
        QTest::addRow("%s by the title bar", name) << window << u"close"_s << int(QDialog::Rejected);
    }
}

void TestAboutHelp::closing()
{
    QFETCH(Window, window);
    QFETCH(QString, how);
    // Becomes null when the dialog is destroyed, so the check after open() can tell a deleted
    // dialog from one that was only hidden.
    QPointer<QDialog> shown;
    // Neither Accepted (1) nor Rejected (0), so a dialog that never reports an end cannot match a
    // row by chance.
    int result = -1;
    m_watcher->onNext([&](QWidget* modal) {
        shown = qobject_cast<QDialog*>(modal);
        // Connected while the dialog is still open: it is gone by the time open() returns, so its
        // result could not be asked for then.
        connect(shown, &QDialog::finished, this, [&result](int r) { result = r; });
        if (how == u"ok"_s) {
            ModalWatcher::clickNamedButton(modal, u"connectButton"_s);
        } else if (how == u"escape"_s) {
            // Qt matches a window's shortcuts only while that window is active, so the key press
            // waits for it.
            QVERIFY(QTest::qWaitForWindowActive(modal));
            // Escape counts from anywhere in the window, not only the button.
            QTest::keyClick(modal->findChildren<QLabel*>().constLast(), Qt::Key_Escape);
        } else {
            // Sends the same close event as the button in the title bar, which QDialog answers by
            // rejecting.
            modal->close();
        }
    });
    open(window);
    QTEST(result, "result");
    QVERIFY(shown.isNull()); // a window of its own each time, gone once closed
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
}

void TestAboutHelp::themes_data()
{
    QTest::addColumn<QString>("theme");
    QTest::newRow("light") << u"light"_s;
    QTest::newRow("dark") << u"dark"_s;
}

void TestAboutHelp::themes()
{
    QFETCH(QString, theme);
    // Set before either dialog is opened, as each takes its sheet when it is made.
    m_window->applyTheme(theme);
    QCOMPARE(A::currentTheme(*m_window), theme);
    // If the two sheets were equal, the comparison below would pass in either theme and prove
    // nothing.
    QVERIFY(ThemeManager::dialogStyleSheet(u"dark"_s) != ThemeManager::dialogStyleSheet(u"light"_s));
    // Takes the first button found, which is enough because frame() has established that there is
    // just one.
    const auto okSheet = [](QDialog* dialog) { return dialog->findChild<QPushButton*>()->styleSheet(); };
    inspect(Window::Help, [&](QDialog* dialog) {
        QCOMPARE(dialog->styleSheet(), ThemeManager::dialogStyleSheet(theme));
        QCOMPARE(okSheet(dialog), OkSheet);
    });
    // The About window keeps its white sheet in the dark theme too, unlike Help, which follows the
    // theme; the OK button looks the same in both.
    inspect(Window::About, [&](QDialog* dialog) {
        QCOMPARE(dialog->styleSheet(), WhiteSheet);
        QCOMPARE(okSheet(dialog), OkSheet);
    });
}

// Creates the QApplication that widgets need before any of the slots run.
QTEST_MAIN(TestAboutHelp)
#include "tst_abouthelp.moc"

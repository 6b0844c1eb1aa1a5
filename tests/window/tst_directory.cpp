// The channel directory: its row order, filling it from a listing, the search
// filter, and what a row's double click and menu do.

#include "InputLineFixture.h"
#include "ModalWatcher.h"
#include "NumericTreeWidgetItem.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <functional>
#include <memory>

using namespace Qt::StringLiterals;
using A = MainWindowTestAccess;

namespace {

// One row of a listing as the fake server sends it. The user count is text, so that a test can
// send a count that is no number, such as "lots".
struct Channel
{
    QString name;
    QString users;
    QString topic;
};
using Channels = QList<Channel>;

// These are the names the window keys its tabs by; List also serves as the tooltip that
// tabLayout() expects.
const QString List = u"List"_s;
const QString Server = u"Server"_s;

} // namespace

Q_DECLARE_METATYPE(Channels)

class TestDirectory : public QObject, protected InputLineFixture
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void rowOrder_data();
    void rowOrder();
    void tabLayout();
    void infoLine_data();
    void infoLine();
    void sortedByUsersAtTheEnd();
    void headerSortIgnoresCase();
    void listingAfterAHeaderSort();
    void filter_data();
    void filter();
    void rowsFollowTheSearchText_data();
    void rowsFollowTheSearchText();
    void doubleClickJoinsAnOpenTab();
    void doubleClickOpensAChannelTab();
    void doubleClickWhileDisconnected();
    void unjoinableNames_data();
    void unjoinableNames();
    void contextMenuJoins();
    void contextMenuShowsNamesAsTheyStand_data();
    void contextMenuShowsNamesAsTheyStand();
    void contextMenuAutojoin_data();
    void contextMenuAutojoin();
    void listingAfterTheTabClosed();
    void secondListing();
    void listingCutByADisconnect();

private:
    QTreeWidget* tree() const;
    QLabel* infoLabel() const;
    QLineEdit* search() const;
    // Names come in tree order, so a comparison checks the sorting as well as the content. With
    // shownOnly, rows hidden by the filter are left out.
    QStringList names(bool shownOnly = false) const;
    QStringList serverLines() const { return A::shownLines(*m_window, Server); }
    void requestList();
    // The source is put before the reply as it stands, so it needs its own leading colon and
    // trailing blank. An empty one sends the line without a prefix.
    void sendRows(const Channels& rows, const QString& source = u":irc.test "_s);
    void endListing(const QString& source = u":irc.test "_s);
    void listing(const Channels& rows);
    QTreeWidgetItem* row(const QString& name) const;
    void withRowMenu(const QString& name, const std::function<void(QMenu*)>& act);
};

// The counts are picked so that number order and text order differ: descending by number gives
// #Big, #mid, #small, #odd, descending by text #odd, #mid, #small, #Big. The topic of #mid is
// written as two literals because "\x034" would be read as one hex escape instead of the code \x03
// followed by a 4.
const Channels Sample = {
    {u"#small"_s, u"20"_s, u"a few of us"_s},
    {u"#Big"_s, u"100"_s, u"Qt and friends"_s},
    {u"#odd"_s, u"lots"_s, u"the count is no number"_s},
    {u"#mid"_s, u"50"_s, u"\x03" u"4red\x03 topic"_s},
};

// Qt Test calls this before each test function and again before each data row. A test therefore
// starts registered as "me", on an empty List tab, with LIST already sent and its written line
// already taken.
void TestDirectory::init()
{
    startConnected();
    registerAs(u"me"_s);
    requestList();
}

void TestDirectory::cleanup()
{
    stopWindow();
}

// Looked up afresh on each call, because closing the List tab and asking again makes a new tree.
// Without the tab the result is null, which listingAfterTheTabClosed() relies on.
QTreeWidget* TestDirectory::tree() const
{
    QWidget* page = A::tabs(*m_window).value(List).page;
    return page ? page->findChild<QTreeWidget*>() : nullptr;
}

QLabel* TestDirectory::infoLabel() const
{
    // findChild() without an object name takes the first label it finds on the page, so another
    // label on the page could be returned in place of the info line.
    QWidget* page = A::tabs(*m_window).value(List).page;
    return page ? page->findChild<QLabel*>() : nullptr;
}

QLineEdit* TestDirectory::search() const
{
    // The field is searched for in the whole window and known by its placeholder alone. If that
    // wording changes, this returns null and the callers, which don't check, fail on it.
    for (QLineEdit* edit : m_window->findChildren<QLineEdit*>()) {
        if (edit->placeholderText() == u"Search channels..."_s)
            return edit;
    }
    return nullptr;
}

QStringList TestDirectory::names(bool shownOnly) const
{
    QStringList out;
    for (int i = 0; i < tree()->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = tree()->topLevelItem(i);
        if (!shownOnly || !item->isHidden())
            out << item->text(0);
    }
    return out;
}

QTreeWidgetItem* TestDirectory::row(const QString& name) const
{
    // An exact match also finds rows the filter has hidden. Of several rows with the same name the
    // first is returned.
    const QList<QTreeWidgetItem*> found = tree()->findItems(name, Qt::MatchExactly, 0);
    return found.isEmpty() ? nullptr : found.constFirst();
}

// Sends /list the way a user would type it. The check on written() wants LIST and nothing else, so
// a test must take earlier output before it calls this again. A failed check returns from this
// helper, not from the test that called it.
void TestDirectory::requestList()
{
    submit(u"/list"_s);
    QCOMPARE(written(), QStringList{u"LIST"_s});
    QVERIFY(tree());
    QCOMPARE(A::currentTab(*m_window), List);
}

// Returns without waiting, so a caller has to wait for the row count before it looks at the tree.
// The source goes on the 321 line; the 322 rows come from irc.test whatever it is.
void TestDirectory::sendRows(const Channels& rows, const QString& source)
{
    m_server->sendLine(source + u"321 me Channel :Users  Name"_s);
    for (const Channel& c : rows)
        m_server->sendLine(u":irc.test 322 me %1 %2 :%3"_s.arg(c.name, c.users, c.topic));
}

void TestDirectory::endListing(const QString& source)
{
    const QString complete = u"*** Channel list complete."_s;
    // The line stays in the Server tab from earlier listings, so finding it there proves nothing.
    // In a second listing the count before is 1 and the wait is for 2.
    const qsizetype before = serverLines().count(complete);
    m_server->sendLine(source + u"323 me :End of /LIST"_s);
    QTRY_COMPARE(serverLines().count(complete), before + 1);
}

// The server's lines are handled in order, so once the end line shows, the rows sent before it
// have been handled too.
void TestDirectory::listing(const Channels& rows)
{
    sendRows(rows);
    endListing();
}

void TestDirectory::rowOrder_data()
{
    QTest::addColumn<int>("column"); // -1: the rows are in no tree
    QTest::addColumn<QStringList>("texts"); // column texts of the first row, then of the second
    QTest::addColumn<QVariantList>("users"); // the user-role values of column 1, or none
    QTest::addColumn<bool>("firstLess");
    QTest::addColumn<bool>("secondLess");

    const QVariantList none{QVariant(), QVariant()};
    // As text "100" comes before "20"; the expected false shows that the stored numbers decide.
    // The row without stored numbers has the same texts and expects the opposite.
    QTest::newRow("counts as numbers") << 1 << QStringList{u"#a"_s, u"100"_s, u""_s, u"#b"_s, u"20"_s, u""_s}
                                       << QVariantList{100, 20} << false << true;
    QTest::newRow("a count that is no number is 0")
        << 1 << QStringList{u"#a"_s, u"lots"_s, u""_s, u"#b"_s, u"5"_s, u""_s} << QVariantList{0, 5} << true << false;
    QTest::newRow("counts without numbers compare as text")
        << 1 << QStringList{u"#a"_s, u"100"_s, u""_s, u"#b"_s, u"20"_s, u""_s} << none << true << false;
    // Neither row is less than the other: a sort needs equal rows to answer false both ways.
    QTest::newRow("equal counts") << 1 << QStringList{u"#a"_s, u"7"_s, u""_s, u"#b"_s, u"7"_s, u""_s}
                                  << QVariantList{7, 7} << false << false;
    // Compared by character code, "#Beta" would come first, since "B" (66) lies below "a" (97).
    QTest::newRow("names ignore case") << 0 << QStringList{u"#alpha"_s, u"1"_s, u""_s, u"#Beta"_s, u"2"_s, u""_s}
                                       << QVariantList{1, 2} << true << false;
    QTest::newRow("names equal but for case")
        << 0 << QStringList{u"#ABC"_s, u"1"_s, u""_s, u"#abc"_s, u"2"_s, u""_s} << QVariantList{1, 2} << false
        << false;
    QTest::newRow("topics ignore case") << 2 << QStringList{u"#a"_s, u"1"_s, u"zebra"_s, u"#b"_s, u"2"_s, u"Apple"_s}
                                        << QVariantList{1, 2} << false << true;
    // The count (1 before 2) and the topic ("a" before "b") would both put the first row ahead.
    // The name alone puts "#A" before "#b", so the result shows that column 0 is used when there
    // is no tree.
    QTest::newRow("outside a tree by name") << -1 << QStringList{u"#b"_s, u"1"_s, u"a"_s, u"#A"_s, u"2"_s, u"b"_s}
                                            << QVariantList{1, 2} << false << true;
}

void TestDirectory::rowOrder()
{
    QFETCH(int, column);
    QFETCH(QStringList, texts);
    QFETCH(QVariantList, users);
    QFETCH(bool, firstLess);
    QFETCH(bool, secondLess);

    QTreeWidget sorted;
    sorted.setColumnCount(3);
    // The items are owned here until release() hands them to the tree. The raw pointers in items
    // stay valid either way, as the tree lives to the end of the function too.
    std::unique_ptr<NumericTreeWidgetItem> loose[2];
    NumericTreeWidgetItem* items[2];
    for (int i = 0; i < 2; ++i) {
        loose[i] = std::make_unique<NumericTreeWidgetItem>();
        items[i] = loose[i].get();
        // The texts of both rows lie in one list, three to a row: the count of the second row is
        // at 3 * 1 + 1 = 4.
        for (int c = 0; c < 3; ++c)
            items[i]->setText(c, texts.at(3 * i + c));
        // An invalid value leaves the role unset, which is the case where counts compare as text.
        if (users.at(i).isValid())
            items[i]->setData(1, Qt::UserRole, users.at(i));
    }
    if (column >= 0) {
        for (auto& item : loose)
            sorted.addTopLevelItem(item.release());
        // The header's indicator tells the tree its sort column. Sorting itself stays off, so no
        // row moves before the two are compared directly.
        sorted.header()->setSortIndicator(column, Qt::AscendingOrder);
        QCOMPARE(sorted.sortColumn(), column);
    }
    QCOMPARE(*items[0] < *items[1], firstLess);
    QCOMPARE(*items[1] < *items[0], secondLess);
}

void TestDirectory::tabLayout()
{
    // This pointer is good until the tab is closed further down; after that the new tree has to be
    // fetched with tree().
    QTreeWidget* t = tree();
    QCOMPARE(t->headerItem()->text(0), u"Channel"_s);
    QCOMPARE(t->headerItem()->text(1), u"Users"_s);
    QCOMPARE(t->headerItem()->text(2), u"Topic"_s);
    QVERIFY(!t->rootIsDecorated());
    QVERIFY(t->alternatingRowColors());
    QCOMPARE(t->contextMenuPolicy(), Qt::CustomContextMenu);
    QCOMPARE(t->columnWidth(0), 200);
    QCOMPARE(t->header()->minimumSectionSize(), 120);
    QCOMPARE(t->styleSheet(), QString());
    QCOMPARE(infoLabel()->styleSheet(), u"font-weight: bold; padding: 4px;"_s);
    QCOMPARE(A::tabWidget(*m_window)->tabToolTip(A::indexOf(*m_window, List)), List);

    // The dark sheet is chosen when the tab is made.
    A::closeTab(*m_window, A::indexOf(*m_window, List));
    // The theme has to change between closing the tab and asking again, or the new tab would still
    // get the empty sheet checked above.
    m_window->applyTheme(u"dark"_s);
    requestList();
    QVERIFY(tree()->styleSheet().startsWith(u"QTreeWidget { background-color: #1E1E1E;"_s));
}

void TestDirectory::infoLine_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<bool>("ended");
    QTest::addColumn<QString>("shown");

    // The sum is 20 + 100 + 0 + 50 = 170: "lots" counts as a channel but adds no users.
    QTest::newRow("server name") << u":irc.test "_s << true << u"irc.test: 4 channels, 170 users"_s;
    QTest::newRow("no server name") << QString() << true << u": 4 channels, 170 users"_s;
    QTest::newRow("markup in the name") << u":<b>x "_s << true << u"<b>x: 4 channels, 170 users"_s;
    QTest::newRow("no end reply") << u":irc.test "_s << false << u"Server: loading..."_s;
}

void TestDirectory::infoLine()
{
    QFETCH(QString, source);
    QFETCH(bool, ended);
    QFETCH(QString, shown);

    QCOMPARE(infoLabel()->text(), u"Server: loading..."_s);
    sendRows(Sample, source);
    QTRY_COMPARE(tree()->topLevelItemCount(), int(Sample.size()));
    // The end reply comes from irc.test in each data row, while the expected text follows the
    // source given to sendRows(). The name shown is thus the one from the 321 line.
    if (ended)
        endListing();
    QCOMPARE(infoLabel()->text(), shown);
    // Plain text keeps a server name such as "<b>x" from being drawn as markup.
    QCOMPARE(infoLabel()->textFormat(), Qt::PlainText);
    QCOMPARE(serverLines().contains(u"*** Channel list complete."_s), ended);
    QCOMPARE(A::receivingList(*m_window), !ended);
}

void TestDirectory::sortedByUsersAtTheEnd()
{
    sendRows(Sample);
    QTRY_COMPARE(tree()->topLevelItemCount(), int(Sample.size()));
    // Until the end the rows stand as they came, unsorted and unpainted.
    QCOMPARE(names(), (QStringList{u"#small"_s, u"#Big"_s, u"#odd"_s, u"#mid"_s}));
    QVERIFY(!tree()->isSortingEnabled());
    QVERIFY(!tree()->updatesEnabled());
    QVERIFY(serverLines().endsWith(u"*** Receiving channel list..."_s));

    endListing();
    // By number the counts are 100, 50, 20 and 0, so "lots" goes last.
    QCOMPARE(names(), (QStringList{u"#Big"_s, u"#mid"_s, u"#small"_s, u"#odd"_s}));
    QVERIFY(tree()->isSortingEnabled());
    QVERIFY(tree()->updatesEnabled());
    QCOMPARE(tree()->sortColumn(), 1);
    QCOMPARE(tree()->header()->sortIndicatorOrder(), Qt::DescendingOrder);
    // The cell keeps the text the server sent, while the user role holds the number that sorting
    // uses.
    const QTreeWidgetItem* odd = row(u"#odd"_s);
    QCOMPARE(odd->text(1), u"lots"_s);
    QCOMPARE(odd->data(1, Qt::UserRole).toInt(), 0);
    QCOMPARE(row(u"#Big"_s)->data(1, Qt::UserRole).toInt(), 100);
    // Formatting codes stay as the server sent them.
    QCOMPARE(row(u"#mid"_s)->text(2), u"\x03" u"4red\x03 topic"_s);
}

void TestDirectory::headerSortIgnoresCase()
{
    // The clicks below aim at real header sections, which need the laid-out geometry of a window
    // on screen.
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    // Names and topics mix cases so that an order by character code would show: it would put
    // "#ALPHA2" before "#Alpha" and "B2 topic" before "a topic".
    listing({{u"#beta"_s, u"1"_s, u"b topic"_s},
             {u"#Alpha"_s, u"2"_s, u"C topic"_s},
             {u"#gamma"_s, u"3"_s, u"a topic"_s},
             {u"#ALPHA2"_s, u"4"_s, u"B2 topic"_s}});
    QHeaderView* header = tree()->header();
    const auto clickSection = [header](int section) {
        // Ten pixels into the section keeps the click off its edge, where the header may take a
        // press as the start of a resize.
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(section) + 10, header->height() / 2));
    };
    clickSection(0);
    QCOMPARE(tree()->sortColumn(), 0);
    // The first click may leave either direction. A second click on the same section turns it
    // round, so the check below always sees ascending order.
    if (header->sortIndicatorOrder() != Qt::AscendingOrder)
        clickSection(0);
    QCOMPARE(names(), (QStringList{u"#Alpha"_s, u"#ALPHA2"_s, u"#beta"_s, u"#gamma"_s}));
    clickSection(2);
    QCOMPARE(tree()->sortColumn(), 2);
    if (header->sortIndicatorOrder() != Qt::AscendingOrder)
        clickSection(2);
    QCOMPARE(names(), (QStringList{u"#gamma"_s, u"#beta"_s, u"#ALPHA2"_s, u"#Alpha"_s}));
}

// A listing the server sends unasked keeps the rows there are; the user has
// sorted them by name since, and filters while the new rows come.
void TestDirectory::listingAfterAHeaderSort()
{
    listing(Sample);
    tree()->sortByColumn(0, Qt::AscendingOrder);
    QCOMPARE(names(), (QStringList{u"#Big"_s, u"#mid"_s, u"#odd"_s, u"#small"_s}));

    // No /list goes out first, so the four old rows stay and this one makes five.
    sendRows({{u"#tiny"_s, u"2"_s, u"few of us too"_s}});
    QTRY_COMPARE(tree()->topLevelItemCount(), int(Sample.size()) + 1);
    search()->setText(u"few"_s);
    QCOMPARE(names(true), (QStringList{u"#small"_s, u"#tiny"_s}));
    endListing();
    // The end of a listing sorts by users again, whatever the user chose before: 100, 50, 20, 2,
    // 0. The filter keeps its hold over the moved rows.
    QCOMPARE(names(), (QStringList{u"#Big"_s, u"#mid"_s, u"#small"_s, u"#tiny"_s, u"#odd"_s}));
    QCOMPARE(names(true), (QStringList{u"#small"_s, u"#tiny"_s}));
    search()->setText(QString());
    QCOMPARE(names(true), names());
}

void TestDirectory::filter_data()
{
    QTest::addColumn<QStringList>("typed"); // the field's text after each keystroke
    // The order of these names doesn't matter, as filter() puts them in tree order before
    // comparing.
    QTest::addColumn<QStringList>("shown");

    const QStringList all{u"#Big"_s, u"#mid"_s, u"#small"_s, u"#odd"_s};
    QTest::newRow("in a name") << QStringList{u"s"_s, u"sm"_s} << QStringList{u"#small"_s};
    QTest::newRow("in a topic, any case") << QStringList{u"q"_s, u"qT"_s} << QStringList{u"#Big"_s};
    QTest::newRow("name in another case") << QStringList{u"B"_s, u"BI"_s} << QStringList{u"#Big"_s};
    // "100" is the count of #Big, yet no row may show: name and topic are searched, the count is
    // not.
    QTest::newRow("not in the count") << QStringList{u"1"_s, u"10"_s, u"100"_s} << QStringList();
    QTest::newRow("empty shows all") << QStringList{u"x"_s, QString()} << all;
    // "od" leaves #odd alone; going back to "o" must bring back #small and #mid, whose topics hold
    // an "o". A filter that looked only at the rows still shown would miss them.
    QTest::newRow("shorter again") << QStringList{u"o"_s, u"od"_s, u"o"_s}
                                   << QStringList{u"#small"_s, u"#odd"_s, u"#mid"_s};
    // The second text doesn't continue the first, so #odd, hidden by "small", has to be looked at
    // again and #small has to go.
    QTest::newRow("another text") << QStringList{u"small"_s, u"number"_s} << QStringList{u"#odd"_s};
    QTest::newRow("shorter shows more") << QStringList{u"the c"_s, u"t"_s}
                                        << QStringList{u"#Big"_s, u"#odd"_s, u"#mid"_s};
    QTest::newRow("shorter shows more rows") << QStringList{u"few"_s, u"f"_s} << QStringList{u"#Big"_s, u"#small"_s};
}

void TestDirectory::filter()
{
    QFETCH(QStringList, typed);
    QFETCH(QStringList, shown);

    listing(Sample);
    // Each text is set in turn because the result must not depend on what an earlier one hid.
    for (const QString& text : typed)
        search()->setText(text);
    QStringList expected;
    for (const QString& name : names()) {
        if (shown.contains(name))
            expected << name;
    }
    QCOMPARE(names(true), expected);
    // Rows are hidden, never taken away.
    QCOMPARE(tree()->topLevelItemCount(), int(Sample.size()));
}

void TestDirectory::rowsFollowTheSearchText_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("shown"); // once the last listing has ended

    QTest::newRow("first listing") << u"first"_s << u"qt"_s << QStringList{u"#Big"_s};
    // #chan22 matches by its name and #chan3 by its topic, while #other doesn't match. Their order
    // is that of the finished listing, 9 users before 3.
    QTest::newRow("a later /list") << u"list"_s << u"chan22"_s << QStringList{u"#chan3"_s, u"#chan22"_s};
    QTest::newRow("on another server") << u"server"_s << u"chan22"_s << QStringList{u"#chan3"_s, u"#chan22"_s};
    QTest::newRow("a listing not asked for") << u"unasked"_s << u"chan22"_s
                                             << QStringList{u"#chan3"_s, u"#chan22"_s};
    QTest::newRow("typed while rows come") << u"during"_s << u"CHAN22"_s << QStringList{u"#chan3"_s, u"#chan22"_s};
}

// Rows that arrive are shown or hidden by what the search field holds, in a
// first listing and in any later one, until the text changes.
void TestDirectory::rowsFollowTheSearchText()
{
    QFETCH(QString, how);
    QFETCH(QString, text);
    QFETCH(QStringList, shown);
    const Channels later = {
        {u"#chan22"_s, u"3"_s, u"t"_s}, {u"#chan3"_s, u"9"_s, u"about chan22"_s}, {u"#other"_s, u"5"_s, u"t"_s}};
    // Takes its list by value and returns it sorted. Before the end reply the rows stand as they
    // arrived, so they can be compared by content but not yet by order.
    const auto sorted = [](QStringList list) {
        list.sort();
        return list;
    };

    if (how == u"first"_s) {
        search()->setText(text);
        sendRows(Sample);
    } else {
        listing(Sample);
        if (how != u"during"_s)
            search()->setText(text);
        if (how == u"server"_s) {
            // The wait makes sure the window has seen the old connection go before the new one is
            // made.
            m_server->closeClient();
            QTRY_VERIFY(!irc()->isConnected());
            connectAs(u"me"_s, 2);
            registerAs(u"me"_s);
        }
        if (how != u"unasked"_s)
            requestList();
        if (how == u"during"_s) {
            // One row is let in before the text is typed and the others come after it. #chan22 is
            // then judged by the edit itself, #chan3 and #other as they arrive.
            sendRows(later.mid(0, 1));
            QTRY_COMPARE(tree()->topLevelItemCount(), 1);
            search()->setText(text);
            // Sent as bare 322 lines because sendRows() would send a new 321 first, and these rows
            // belong to the listing already under way.
            for (const Channel& c : later.mid(1))
                m_server->sendLine(u":irc.test 322 me %1 %2 :%3"_s.arg(c.name, c.users, c.topic));
        } else {
            sendRows(later);
        }
    }
    // Without a /list the four sample rows are kept, giving 3 + 4 = 7. After a /list just the
    // three later ones are there. Hidden rows count as well.
    const int rows = how == u"first"_s ? int(Sample.size()) : int(later.size() + (how == u"unasked"_s ? 4 : 0));
    QTRY_COMPARE(tree()->topLevelItemCount(), rows);
    // Neither a new listing nor a new connection may empty the search field.
    QCOMPARE(search()->text(), text);
    QCOMPARE(sorted(names(true)), sorted(shown));
    endListing();
    QCOMPARE(names(true), shown);

    // An edit of the text still applies to every row.
    search()->setText(u"t"_s);
    // A "t" is in the topic of each later row and of three sample rows, so in each case more rows
    // show than before.
    QVERIFY(names(true).size() > shown.size());
    search()->clear();
    QCOMPARE(names(true), names());
    QCOMPARE(tree()->topLevelItemCount(), rows);
}

void TestDirectory::doubleClickJoinsAnOpenTab()
{
    listing(Sample);
    // The server's own JOIN opens the tab, so that the double click finds it there already.
    m_server->sendLine(u":me!u@h JOIN #small"_s);
    QTRY_VERIFY(A::tabs(*m_window).contains(u"#small"_s));
    A::selectTab(*m_window, List);
    // Takes whatever has been written so far, so that the check below sees the double click's
    // output alone.
    written();

    // The signal is emitted directly, with no need for a mouse or a visible window. Column 1 is
    // passed to show that the name is read from the row and not from the clicked cell.
    emit tree()->itemDoubleClicked(row(u"#small"_s), 1);
    QCOMPARE(A::currentTab(*m_window), u"#small"_s);
    QCOMPARE(written(), QStringList{u"JOIN #small"_s});
    QCOMPARE(A::tabNames(*m_window).count(u"#small"_s), 1);
}

void TestDirectory::doubleClickOpensAChannelTab()
{
    listing(Sample);
    // The tab opens at once, before the server has answered; the menu's Join entry differs here,
    // as contextMenuJoins() shows.
    emit tree()->itemDoubleClicked(row(u"#Big"_s), 0);
    QCOMPARE(A::currentTab(*m_window), u"#Big"_s);
    QCOMPARE(written(), QStringList{u"JOIN #Big"_s});
    // A copy of the tab's entry, but its pointers lead to the live widgets, so the later checks on
    // the topic see what the server's replies change.
    const MainWindow::TabInfo info = A::tabs(*m_window).value(u"#Big"_s);
    QVERIFY(info.chatView);
    QVERIFY(info.topicBar);
    QVERIFY(info.topicLabel);
    QVERIFY(info.editTopicBtn);
    QCOMPARE(A::tabWidget(*m_window)->tabToolTip(A::indexOf(*m_window, u"#Big"_s)), u"#Big"_s);

    // The topic bar works once the server confirms.
    m_server->sendLine(u":me!u@h JOIN #Big"_s);
    m_server->sendLine(u":irc.test 332 me #Big :Qt and friends"_s);
    // The "@" marks "me" as a channel operator, and the edit button is expected to show once these
    // replies are in.
    m_server->sendLine(u":irc.test 353 me = #Big :@me other"_s);
    m_server->sendLine(u":irc.test 366 me #Big :End of NAMES list"_s);
    QTRY_VERIFY(info.topicLabel->text().contains(u"Qt and friends"_s));
    QTRY_VERIFY(!info.editTopicBtn->isHidden());
}

void TestDirectory::doubleClickWhileDisconnected()
{
    listing(Sample);
    const QStringList tabsBefore = A::tabNames(*m_window);
    // A null item must do nothing, not crash.
    emit tree()->itemDoubleClicked(nullptr, 0);
    QCOMPARE(A::tabNames(*m_window), tabsBefore);

    // A row with a count but no name, so there is nothing to join. The tree takes ownership of it.
    auto* nameless = new NumericTreeWidgetItem;
    nameless->setText(1, u"3"_s);
    tree()->addTopLevelItem(nameless);
    emit tree()->itemDoubleClicked(nameless, 0);
    QCOMPARE(A::tabNames(*m_window), tabsBefore);
    QCOMPARE(written(), QStringList());

    m_server->closeClient();
    QTRY_VERIFY(!irc()->isConnected());
    // The rows outlive the connection and can still be clicked, but no tab may open for a channel
    // that can't be joined now.
    emit tree()->itemDoubleClicked(row(u"#small"_s), 0);
    QCOMPARE(A::tabNames(*m_window), tabsBefore);
    QCOMPARE(A::currentTab(*m_window), List);
}

void TestDirectory::unjoinableNames_data()
{
    QTest::addColumn<QString>("name");
    // In the IRC protocol "JOIN 0" is a request to leave all joined channels.
    QTest::newRow("join all and leave them") << u"0"_s;
    // A comma separates channels in a JOIN, so this one name would join two.
    QTest::newRow("two channels") << u"#a,#b"_s;
    QTest::newRow("a key after a blank") << u"#a key"_s;
    QTest::newRow("a bell") << u"#a\x07"_s;
    QTest::newRow("prefix only") << u"#"_s;
    QTest::newRow("no prefix") << u"NickServ"_s;
}

// A hostile listing's name never becomes a JOIN that does something else.
void TestDirectory::unjoinableNames()
{
    QFETCH(QString, name);
    listing(Sample);
    const QStringList tabsBefore = A::tabNames(*m_window);
    // The row is put into the tree by hand because not each of these names would survive a 322
    // line: "#a key" would end at the blank.
    auto* item = new NumericTreeWidgetItem;
    item->setText(0, name);
    item->setText(1, u"9999"_s);
    tree()->addTopLevelItem(item);

    emit tree()->itemDoubleClicked(item, 0);
    QCOMPARE(A::tabNames(*m_window), tabsBefore);
    QCOMPARE(written(), QStringList());

    // Both entries are there but disabled, so the name can't reach the autojoin list either.
    withRowMenu(name, [](QMenu* menu) {
        QCOMPARE(menu->actions().size(), 2);
        QVERIFY(!menu->actions().at(0)->isEnabled());
        QVERIFY(!menu->actions().at(1)->isEnabled());
        menu->close();
    });
    QVERIFY(A::autojoinChannels(*m_window).isEmpty());
}

// Through the tree's own context-menu request, as a right click makes it;
// the watcher answers the menu it opens.
void TestDirectory::withRowMenu(const QString& name, const std::function<void(QMenu*)>& act)
{
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    // Has to be set up before the event is sent: the menu is opened and answered inside
    // sendEvent(), as the check of seen right after it shows.
    ModalWatcher watcher;
    bool seen = false;
    watcher.onNext([&](QWidget* popup) {
        auto* menu = qobject_cast<QMenu*>(popup);
        QVERIFY(menu);
        seen = true;
        act(menu);
    });
    // The row has to exist and be shown, since a hidden row has no rectangle to aim at.
    const QPoint pos = tree()->visualItemRect(row(name)).center();
    QWidget* viewport = tree()->viewport();
    // The event carries the point twice, in the viewport's coordinates and in the screen's.
    QContextMenuEvent event(QContextMenuEvent::Mouse, pos, viewport->mapToGlobal(pos));
    QApplication::sendEvent(viewport, &event);
    QVERIFY(seen);
    QVERIFY(watcher.unexpected().isEmpty());
}

void TestDirectory::contextMenuJoins()
{
    listing(Sample);
    withRowMenu(u"#mid"_s, [](QMenu* menu) {
        QCOMPARE(menu->actions().size(), 2);
        QCOMPARE(menu->actions().at(0)->text(), u"Join #mid"_s);
        QVERIFY(ModalWatcher::chooseAction(menu, u"Join #mid"_s));
    });
    QCOMPARE(written(), QStringList{u"JOIN #mid"_s});
    // The tab waits for the server's word.
    QVERIFY(!A::tabs(*m_window).contains(u"#mid"_s));

    // Closing the menu without a choice sends nothing. The empty result also shows that the JOIN
    // above was taken by the first written().
    withRowMenu(u"#mid"_s, [](QMenu* menu) { menu->close(); });
    QCOMPARE(written(), QStringList());
    QVERIFY(A::autojoinChannels(*m_window).isEmpty());
}

void TestDirectory::contextMenuShowsNamesAsTheyStand_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("entry"); // the action's text, "&" doubled
    QTest::addColumn<bool>("joinable");
    // Qt draws "&&" as one "&" and takes a single one as the mark of a shortcut key, so the name's
    // "&" has to be doubled in the action's text.
    QTest::newRow("one &") << u"#rock&roll"_s << u"Join #rock&&roll"_s << true;
    QTest::newRow("two") << u"a&&b"_s << u"Join a&&&&b"_s << false;
    QTest::newRow("& alone") << u"&"_s << u"Join &&"_s << false;
    // A leading "&" is not taken as a channel prefix here, so the entry is disabled though its
    // text is right.
    QTest::newRow("& first") << u"&local"_s << u"Join &&local"_s << false;
}

// "&" in a name is no mnemonic: the entry shows the name as the server sent it.
void TestDirectory::contextMenuShowsNamesAsTheyStand()
{
    QFETCH(QString, name);
    QFETCH(QString, entry);
    QFETCH(bool, joinable);
    listing({{name, u"5"_s, u"t"_s}});
    withRowMenu(name, [&](QMenu* menu) {
        // A failed check leaves the step early: the menu is closed all the same.
        const auto closeMenu = qScopeGuard([menu] { menu->close(); });
        const QAction* join = menu->actions().at(0);
        QCOMPARE(join->text(), entry);
        QCOMPARE(join->iconText(), u"Join "_s + name); // the text as drawn, mnemonics taken out
        // An empty key sequence means Qt finds no shortcut letter in the text.
        QCOMPARE(QKeySequence::mnemonic(join->text()), QKeySequence());
        QCOMPARE(join->isEnabled(), joinable);
        if (joinable)
            QVERIFY(ModalWatcher::chooseAction(menu, entry));
    });
    // The JOIN must carry the name as the server sent it, without the doubling used for the menu.
    QCOMPARE(written(), joinable ? QStringList{u"JOIN "_s + name} : QStringList());
}

void TestDirectory::contextMenuAutojoin_data()
{
    QTest::addColumn<QStringList>("autojoin");
    QTest::addColumn<QString>("channel");
    QTest::addColumn<bool>("checked");
    QTest::addColumn<QStringList>("after");
    QTest::addColumn<QString>("line");

    QTest::newRow("added") << QStringList{u"#other"_s} << u"#small"_s << false
                           << QStringList{u"#other"_s, u"#small"_s} << u"*** Added #small to autojoin list"_s;
    QTest::newRow("removed") << QStringList{u"#small"_s, u"#other"_s} << u"#small"_s << true
                             << QStringList{u"#other"_s} << u"*** Removed #small from autojoin list"_s;
    // The names are compared with their case, so "#big" in the list leaves the entry for "#Big"
    // unchecked, and choosing it adds a second name.
    QTest::newRow("another case is another channel")
        << QStringList{u"#big"_s} << u"#Big"_s << false << QStringList{u"#big"_s, u"#Big"_s}
        << u"*** Added #Big to autojoin list"_s;
}

void TestDirectory::contextMenuAutojoin()
{
    QFETCH(QStringList, autojoin);
    QFETCH(QString, channel);
    QFETCH(bool, checked);
    QFETCH(QStringList, after);
    QFETCH(QString, line);

    listing(Sample);
    // The access call gives a reference to the window's own list, so this replaces it. It must
    // happen before the menu opens, as the check mark is expected to reflect it.
    A::autojoinChannels(*m_window) = autojoin;
    withRowMenu(channel, [&](QMenu* menu) {
        QAction* entry = menu->actions().at(1);
        QCOMPARE(entry->text(), u"Autojoin on connect"_s);
        QVERIFY(entry->isCheckable());
        QCOMPARE(entry->isChecked(), checked);
        QVERIFY(ModalWatcher::chooseAction(menu, u"Autojoin on connect"_s));
    });
    QCOMPARE(A::autojoinChannels(*m_window), after);
    // The connection's configuration must follow the window's list, or the two would disagree
    // about what to join.
    QCOMPARE(irc()->serverConfig().autojoin, after);
    QVERIFY(serverLines().endsWith(line));
    // Changing the autojoin list doesn't join or leave the channel now.
    QCOMPARE(written(), QStringList());
}

void TestDirectory::listingAfterTheTabClosed()
{
    A::closeTab(*m_window, A::indexOf(*m_window, List));
    QVERIFY(!tree());
    const QStringList before = serverLines();
    listing(Sample);
    // A line sent after the listing serves as a marker: once it shows, anything the listing had to
    // print is there as well.
    m_server->sendLine(u":irc.test FOO me :after the list"_s);
    QTRY_VERIFY(serverLines().constLast().contains(u"after the list"_s));
    const QStringList added = serverLines().mid(before.size());
    QCOMPARE(added.mid(0, 2),
             (QStringList{u"*** Receiving channel list..."_s, u"*** Channel list complete."_s}));
    // Apart from the two status lines just the marker may have been added, so the 322 rows didn't
    // spill into the Server tab when there was no tree to take them.
    for (const QString& line : added.mid(2))
        QVERIFY2(line.contains(u"after the list"_s), qPrintable(line));
    QVERIFY(!A::tabs(*m_window).contains(List));
    QVERIFY(!A::receivingList(*m_window));
}

void TestDirectory::secondListing()
{
    listing(Sample);
    search()->setText(u"e"_s);
    requestList();
    // The old rows go as soon as /list is sent, before any reply has come.
    QCOMPARE(tree()->topLevelItemCount(), 0);
    QCOMPARE(infoLabel()->text(), u"Server: loading..."_s);

    // Sent in name order with counts 1, 3, 2, so the order on arrival differs from the sorted one.
    // The filter "e" matches #one and #three but not #two.
    const Channels next = {{u"#one"_s, u"1"_s, u"t"_s}, {u"#three"_s, u"3"_s, u"t"_s}, {u"#two"_s, u"2"_s, u"t"_s}};
    sendRows(next);
    QTRY_COMPARE(tree()->topLevelItemCount(), int(next.size()));
    // Sorting stays off while the rows come, whatever was chosen before.
    QVERIFY(!tree()->isSortingEnabled());
    QCOMPARE(names(), (QStringList{u"#one"_s, u"#three"_s, u"#two"_s}));
    endListing();
    QCOMPARE(names(), (QStringList{u"#three"_s, u"#two"_s, u"#one"_s}));
    QVERIFY(tree()->isSortingEnabled());
    // They came in while the filter was set, and it still holds.
    QCOMPARE(names(true), (QStringList{u"#three"_s, u"#one"_s}));
}

void TestDirectory::listingCutByADisconnect()
{
    sendRows(Sample);
    QTRY_COMPARE(tree()->topLevelItemCount(), int(Sample.size()));
    QVERIFY(!tree()->updatesEnabled());
    m_server->closeClient();
    QTRY_VERIFY(!irc()->isConnected());
    // A lost connection has to finish the listing as an end reply would: painting and sorting come
    // back on and the rows received so far are sorted by users. Otherwise the tree would stay
    // frozen, as no 323 will come.
    QVERIFY(!A::receivingList(*m_window));
    QVERIFY(tree()->updatesEnabled());
    QVERIFY(tree()->isSortingEnabled());
    QCOMPARE(names(), (QStringList{u"#Big"_s, u"#mid"_s, u"#small"_s, u"#odd"_s}));

    connectAs(u"me"_s, 2);
    registerAs(u"me"_s);
    // Waiting for this notice makes sure the window is handling lines from the new connection
    // before the next /list.
    m_server->sendLine(u"NOTICE AUTH :back again"_s);
    QTRY_VERIFY(serverLines().contains(u"<< NOTICE AUTH :back again"_s));

    requestList();
    // The two rows alone, sorted 12 before 9, show that nothing of the cut listing is left over.
    listing({{u"#again"_s, u"9"_s, u"t"_s}, {u"#more"_s, u"12"_s, u"t"_s}});
    QCOMPARE(names(), (QStringList{u"#more"_s, u"#again"_s}));
    QVERIFY(tree()->updatesEnabled());
}

// Makes the main() that creates the application object and runs the private slots as tests. The
// moc output is included below because the Q_OBJECT class is defined in a source file, not in a
// header.
QTEST_MAIN(TestDirectory)
#include "tst_directory.moc"

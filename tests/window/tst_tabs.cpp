// Conversation tabs: how they are made, chosen and closed, and what closing sends.

#include "ModalWatcher.h"
#include "WindowFixture.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>

#include <functional>
#include <memory>

using namespace Qt::StringLiterals;
using A = MainWindowTestAccess;

namespace {

// Counts widgets shown as windows of their own.
struct TopLevelShows : QObject
{
    int count = 0;
    // As a filter on the application it gets events for objects that are not widgets as well, so
    // the type is checked before the cast. A child shown inside its parent is not counted, but a
    // page shown before it has a parent is. Returning false lets the event go on to its receiver.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow())
            ++count;
        return false;
    }
};

} // namespace

// init() gives each test a new window whose only tab is "Server". The tests make tabs with line(),
// switch with select(), and compare what the bar shows with the window's own records. Tests about
// traffic or own-nick mentions call connectAs() first and read what reached m_server.
class TestTabs : public QObject, protected WindowFixture
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void createdByTheFirstLine_data();
    void createdByTheFirstLine();
    void newTabIsSelectedOnlyFromServer();
    void widgetsFollowTheCurrentTab();
    void draftsAreKeptPerTab();
    void closeButtons();
    void closeByDoubleClick();
    void closeByShortcut_data();
    void closeByShortcut();
    void contextMenu();
    void contextMenuNamesWithAmpersands_data();
    void contextMenuNamesWithAmpersands();
    void serverTabNeverCloses();
    void closingAChannelParts();
    void closingAChannelWhileDisconnected();
    void closingAWatchedPrivateTab();
    void closedPageGoesWithItsHistory();
    void closeButtonsCloseTheirOwnTabAfterAClose();
    void closeButtonsAreMadeOnce();
    void highlightFollowsItsConversation();
    void selectedTabNeverBlinks();
    void findPrivateChatTab();
    void burstOfNewTabs();

private:
    // A message for an unknown name creates its tab, which makes this the usual way to open one.
    // The text does not contain the nick "me", so in a channel it leaves no highlight; the
    // highlight tests rely on that.
    void line(const QString& tab, const QString& sender = u"x"_s)
    {
        m_window->appendMessageToTab(tab, u"hello"_s, sender, false);
    }
    // Going through the tab widget sets off the window's own handling of a tab change, as a click
    // would. Drafts, user list and close button colours depend on it.
    void select(const QString& tab) { A::tabWidget(*m_window)->setCurrentIndex(A::indexOf(*m_window, tab)); }
    void showActive();
    // The index is looked up on each call because closing a tab shifts the ones behind it. The
    // result is null when the tab has no button on its left side.
    QPushButton* closeButton(const QString& tab)
    {
        return qobject_cast<QPushButton*>(
            A::tabBar(*m_window)->tabButton(A::indexOf(*m_window, tab), QTabBar::LeftSide));
    }
    // The colour the button's "×" is drawn in.
    QString closeColour(const QString& tab)
    {
        // The colour comes from a style sheet and reaches the palette only when the widget is
        // polished, which may not have happened before it is first shown. `name()` gives
        // lower-case digits, hence toUpper() for the "#FFFFFF" and "#999999" in the tests.
        QPushButton* button = closeButton(tab);
        button->ensurePolished();
        return button->palette().color(button->foregroundRole()).name().toUpper();
    }
    QStringList tabNames() { return A::tabNames(*m_window); }
    QStringList highlightedTabs();
    // Runs the tab's context menu and hands it to `act` while it is open.
    void withContextMenu(const QString& tab, const std::function<void(QMenu*)>& act);

};

void TestTabs::init()
{
    startWindow();
}

void TestTabs::cleanup()
{
    stopWindow();
}

void TestTabs::showActive()
{
    m_window->show();
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
}

// The highlight is kept twice, in the bar by index and in the tab's record by name. If the two
// differ, an entry is added that equals no tab name, so the caller's comparison fails and the
// message says why.
QStringList TestTabs::highlightedTabs()
{
    QStringList out;
    const QStringList names = tabNames();
    for (int i = 0; i < names.size(); ++i) {
        const bool bar = A::tabBar(*m_window)->isHighlighted(i);
        const bool record = A::tabs(*m_window).value(names.at(i)).highlighted;
        if (bar != record)
            out << names.at(i) + u" (the bar and the record disagree)"_s;
        else if (bar)
            out << names.at(i);
    }
    return out;
}

void TestTabs::withContextMenu(const QString& tab, const std::function<void(QMenu*)>& act)
{
    bool seen = false;
    // The call that opens the menu does not return until the menu is gone, so the timer has to be
    // set beforehand and fires while the menu is open. `act` must close the menu or choose an
    // entry, or the test hangs there.
    QTimer::singleShot(0, this, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QVERIFY(menu);
        seen = true;
        act(menu);
    });
    HighlightTabBar* bar = A::tabBar(*m_window);
    A::openTabContextMenu(*m_window, bar->tabRect(A::indexOf(*m_window, tab)).center());
    // Shows that the menu really opened. Without this check a test whose `act` holds the only
    // assertions would pass with no menu at all.
    QVERIFY(seen);
}

void TestTabs::createdByTheFirstLine_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("topicBar");
    QTest::addColumn<QString>("peer");
    QTest::newRow("channel") << u"#velmora"_s << true << QString();
    QTest::newRow("private") << u"alice"_s << false << u"alice"_s;
    // The "#" makes this a channel. The tags and the "&" test two separate rules: the tooltip is
    // read as markup, and the label treats a single "&" as a shortcut mark.
    QTest::newRow("markup in the name") << u"#<b>x</b>&y"_s << true << QString();
}

void TestTabs::createdByTheFirstLine()
{
    QFETCH(QString, name);
    QFETCH(bool, topicBar);
    QFETCH(QString, peer);
    QCOMPARE(tabNames(), QStringList{u"Server"_s});
    TopLevelShows shows;
    // The filter is installed only around the one call that builds the page, so windows shown at
    // other times are not counted.
    qApp->installEventFilter(&shows);
    line(name);
    qApp->removeEventFilter(&shows);
    // No part of the new page flashes up as a window while it is built.
    QCOMPARE(shows.count, 0);

    QCOMPARE(tabNames(), (QStringList{u"Server"_s, name}));
    const MainWindow::TabInfo info = A::tabs(*m_window).value(name);
    QVERIFY(info.page);
    // The record must point at the view that really sits inside the page, not at one left without
    // a parent.
    QCOMPARE(info.chatView, info.page->findChild<ChatView*>());
    QCOMPARE(info.peerNick, peer);
    // A private tab has no topic bar, and its three topic pointers are null, so code that uses
    // them has to check first.
    QCOMPARE(info.topicBar != nullptr, topicBar);
    QCOMPARE(info.topicLabel != nullptr, topicBar);
    QCOMPARE(info.editTopicBtn != nullptr, topicBar);
    if (topicBar) {
        QCOMPARE(info.topicBar->objectName(), u"topicBar"_s);
        // isHidden() is used because the window itself is never shown in this test: isVisible()
        // would be false for its children whatever their own state.
        QVERIFY(!info.topicBar->isHidden());
        QVERIFY(info.editTopicBtn->isHidden());
        QCOMPARE(info.editTopicBtn->toolTip(), u"Edit topic"_s);
        QVERIFY(!info.editTopicBtn->icon().isNull());
    }

    // Label and tooltip show the name as it stands.
    const int index = A::indexOf(*m_window, name);
    // The tooltip is parsed as HTML and must give the name back. An unescaped "#<b>x</b>&y" would
    // come out as "#x&y", with the tags lost.
    QTextDocument tip;
    tip.setHtml(A::tabWidget(*m_window)->tabToolTip(index));
    QCOMPARE(tip.toPlainText(), name);
    // A single "&" in a tab label underlines the next character and is not drawn, so it has to be
    // doubled. replace() changes the string in place, hence the copy of `name`.
    QCOMPARE(A::tabWidget(*m_window)->tabText(index), QString(name).replace(u"&"_s, u"&&"_s));
}

void TestTabs::newTabIsSelectedOnlyFromServer()
{
    line(u"#a"_s);
    // "#a" opens while "Server" is current and is selected. "#b" and "carol" open while "#a" is
    // current and stay in the background, so a reader is not pulled out of a conversation. Back on
    // "Server", "dave" is selected again.
    QCOMPARE(A::currentTab(*m_window), u"#a"_s);
    QCOMPARE(A::tabWidget(*m_window)->currentIndex(), A::indexOf(*m_window, u"#a"_s));
    line(u"#b"_s);
    line(u"carol"_s, u"carol"_s);
    QCOMPARE(A::currentTab(*m_window), u"#a"_s);
    select(u"Server"_s);
    line(u"dave"_s, u"dave"_s);
    QCOMPARE(A::currentTab(*m_window), u"dave"_s);
}

void TestTabs::widgetsFollowTheCurrentTab()
{
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    QListWidget* users = A::userList(*m_window);
    QPushButton* emoji = A::emojiButton(*m_window);
    QLineEdit* input = A::inputLine(*m_window);
    QVERIFY(users->isHidden());
    QVERIFY(emoji->isHidden());
    QCOMPARE(input->placeholderText(), u"Type a command..."_s);

    line(u"#a"_s);
    // A channel shows both the user list and the emoji button. A private tab shows only the
    // button, and "Server" neither.
    QVERIFY(!users->isHidden());
    QVERIFY(!emoji->isHidden());
    QCOMPARE(input->placeholderText(), u"Type a message..."_s);

    line(u"alice"_s, u"alice"_s);
    // The tab has to be selected by hand, since it opened while "#a" was current.
    select(u"alice"_s);
    QVERIFY(users->isHidden());
    QVERIFY(!emoji->isHidden());

    select(u"Server"_s);
    QVERIFY(users->isHidden());
    QVERIFY(emoji->isHidden());
    QCOMPARE(A::inputStack(*m_window)->currentIndex(), 0);

    // Only the current tab's close button is white.
    QCOMPARE(closeColour(u"Server"_s), u"#FFFFFF"_s);
    QCOMPARE(closeColour(u"#a"_s), u"#999999"_s);
    QCOMPARE(closeColour(u"alice"_s), u"#999999"_s);
}

void TestTabs::draftsAreKeptPerTab()
{
    line(u"#a"_s);
    line(u"#b"_s);
    QLineEdit* input = A::inputLine(*m_window);
    // The window has one input line for all tabs, and its text is swapped on each tab change. "#a"
    // is current here because it opened from "Server", so this draft belongs to "#a" and must not
    // appear under "#b".
    input->setText(u"half a thought"_s);
    select(u"#b"_s);
    QCOMPARE(input->text(), QString());
    input->setText(u"other"_s);
    select(u"#a"_s);
    QCOMPARE(input->text(), u"half a thought"_s);
    select(u"#b"_s);
    QCOMPARE(input->text(), u"other"_s);
}

void TestTabs::closeButtons()
{
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    line(u"#a"_s);
    line(u"#b"_s);
    // "#b" is not the current tab, so this also shows that a button closes its own tab and not the
    // selected one.
    QTest::mouseClick(closeButton(u"#b"_s), Qt::LeftButton);
    QCOMPARE(tabNames(), (QStringList{u"Server"_s, u"#a"_s}));
    QVERIFY(!A::tabs(*m_window).contains(u"#b"_s));
    // "Server" has a close button like the other tabs, but a click on it changes nothing.
    QTest::mouseClick(closeButton(u"Server"_s), Qt::LeftButton);
    QCOMPARE(tabNames(), (QStringList{u"Server"_s, u"#a"_s}));
}

void TestTabs::closeByDoubleClick()
{
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    line(u"#a"_s);
    HighlightTabBar* bar = A::tabBar(*m_window);
    QTest::mouseDClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(A::indexOf(*m_window, u"Server"_s)).center());
    QCOMPARE(tabNames(), (QStringList{u"Server"_s, u"#a"_s}));
    emit bar->tabBarDoubleClicked(-1); // beside the tabs
    QCOMPARE(tabNames(), (QStringList{u"Server"_s, u"#a"_s}));
    QTest::mouseDClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(A::indexOf(*m_window, u"#a"_s)).center());
    QCOMPARE(tabNames(), QStringList{u"Server"_s});
}

void TestTabs::closeByShortcut_data()
{
    QTest::addColumn<QKeySequence>("keys");
    // The keys for closing differ between platforms and there can be several, so each binding gets
    // a row of its own.
    for (const QKeySequence& keys : QKeySequence::keyBindings(QKeySequence::Close))
        QTest::newRow(qPrintable(keys.toString())) << keys;
}

void TestTabs::closeByShortcut()
{
    QFETCH(QKeySequence, keys);
    // Shortcuts only work in the active window, so showing it is not enough.
    showActive();
    line(u"#a"_s);
    line(u"#b"_s);
    QCOMPARE(A::currentTab(*m_window), u"#a"_s);
    // The shortcut closes the current tab, "#a", and leaves "#b" alone. With "Server" current the
    // same keys do nothing.
    QTest::keySequence(m_window.get(), keys);
    QCOMPARE(tabNames(), (QStringList{u"Server"_s, u"#b"_s}));

    select(u"Server"_s);
    QTest::keySequence(m_window.get(), keys);
    QCOMPARE(tabNames(), (QStringList{u"Server"_s, u"#b"_s}));
}

void TestTabs::contextMenu()
{
    line(u"#a"_s);
    line(u"#b"_s);
    // With only "#b" in the list, its tick must be set and that of "#a" must not, so a tick that
    // ignores the tab fails in one of the two menus.
    A::autojoinChannels(*m_window) = QStringList{u"#b"_s};

    QStringList entries;
    // Starts as true so that the check below fails if the callback never reads the entry.
    bool ticked = true;
    withContextMenu(u"#a"_s, [&](QMenu* menu) {
        for (QAction* a : menu->actions())
            entries << a->text();
        ticked = menu->actions().at(1)->isChecked();
        menu->close();
    });
    QCOMPARE(entries, (QStringList{u"Close"_s, u"Autojoin on connect"_s}));
    QVERIFY(!ticked);

    withContextMenu(u"#b"_s, [&](QMenu* menu) {
        ticked = menu->actions().at(1)->isChecked();
        // Activating the entry and pressing Return triggers it as a user would. The entry was
        // ticked, so choosing it takes "#b" off the list, although "#a" is the current tab: the
        // menu acts on the tab it was opened for.
        menu->setActiveAction(menu->actions().at(1));
        QTest::keyClick(menu, Qt::Key_Return);
    });
    QVERIFY(ticked);
    QCOMPARE(A::autojoinChannels(*m_window), QStringList());

    withContextMenu(u"#a"_s, [&](QMenu* menu) {
        menu->setActiveAction(menu->actions().at(0));
        QTest::keyClick(menu, Qt::Key_Return);
    });
    QCOMPARE(tabNames(), (QStringList{u"Server"_s, u"#b"_s}));

    // None for "Server".
    bool opened = false;
    // If a menu did open, the call below would wait for it to close, so the timer closes it and
    // records that it was there.
    QTimer::singleShot(0, this, [&] {
        if (QWidget* popup = QApplication::activePopupWidget()) {
            opened = true;
            popup->close();
        }
    });
    A::openTabContextMenu(*m_window, A::tabBar(*m_window)->tabRect(0).center());
    // With no menu there was no event loop for the timer to run in. This turn lets it fire before
    // `opened` is read.
    QTest::qWait(0);
    QVERIFY(!opened);
}

void TestTabs::contextMenuNamesWithAmpersands_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("autojoin"); // a name without "#" is listed with one
    QTest::newRow("channel") << u"#rock&roll"_s << u"#rock&roll"_s;
    // The name has no "#", so one is put in front for the autojoin list. Both ampersands must
    // survive: neither a doubling for display nor its removal may reach the stored name.
    QTest::newRow("private, two") << u"a&&b"_s << u"#a&&b"_s;
    QTest::newRow("private, alone") << u"&"_s << u"#&"_s;
}

// The entries are the menu's own words, never the tab's name: an "&" in the
// name makes no mnemonic there, and the autojoin entry takes the name as it is.
void TestTabs::contextMenuNamesWithAmpersands()
{
    QFETCH(QString, name);
    QFETCH(QString, autojoin);
    line(name);
    QStringList entries;
    withContextMenu(name, [&](QMenu* menu) {
        for (QAction* a : menu->actions())
            entries << a->text();
        QVERIFY(ModalWatcher::chooseAction(menu, u"Autojoin on connect"_s));
    });
    QCOMPARE(entries, (QStringList{u"Close"_s, u"Autojoin on connect"_s}));
    QCOMPARE(A::autojoinChannels(*m_window), QStringList{autojoin});
}

void TestTabs::serverTabNeverCloses()
{
    // Index 0 is the "Server" tab and -1 stands for no tab. Both go straight to closeTab(), so the
    // refusal has to sit there and not just in the buttons or the shortcut.
    A::closeTab(*m_window, 0);
    A::closeTab(*m_window, -1);
    QCOMPARE(tabNames(), QStringList{u"Server"_s});
    QVERIFY(A::tabs(*m_window).contains(u"Server"_s));
}

void TestTabs::closingAChannelParts()
{
    // PART goes out and the notice is written only when there is a connection; the next test
    // covers closing without one.
    connectAs(u"me"_s);
    line(u"#a"_s);
    A::closeTab(*m_window, A::indexOf(*m_window, u"#a"_s));
    QVERIFY(m_server->waitForLine(u"PART #a :Leaving"_s));
    ChatView* server = A::view(*m_window, u"Server"_s);
    // New lines wait in the view before they are added, so they have to be flushed before
    // lineCount() and line() can see them.
    server->flushPendingLines();
    QCOMPARE(server->line(server->lineCount() - 1).body, u"*** You left #a"_s);
}

void TestTabs::closingAChannelWhileDisconnected()
{
    line(u"#a"_s);
    ChatView* server = A::view(*m_window, u"Server"_s);
    server->flushPendingLines();
    // Counted after a flush, so lines that were already waiting are not mistaken for ones written
    // by closing the tab.
    const int before = server->lineCount();
    A::closeTab(*m_window, A::indexOf(*m_window, u"#a"_s));
    server->flushPendingLines();
    QCOMPARE(server->lineCount(), before);
    QCOMPARE(tabNames(), QStringList{u"Server"_s});
}

void TestTabs::closingAWatchedPrivateTab()
{
    connectAs(u"me"_s);
    line(u"Alice"_s, u"Alice"_s);
    QVERIFY(m_server->waitForLine(u"WATCH +Alice"_s));
    // The set holds nicks in lower case, while the WATCH command keeps the spelling of the tab. A
    // lookup with "Alice" would miss the entry.
    QVERIFY(A::watchedNicks(*m_window).contains(u"alice"_s));
    A::closeTab(*m_window, A::indexOf(*m_window, u"Alice"_s));
    QVERIFY(m_server->waitForLine(u"WATCH -Alice"_s));
    QVERIFY(!A::watchedNicks(*m_window).contains(u"alice"_s));

    // One "WATCH +Alice" has already arrived, so finding such a line again would prove nothing.
    // The count must rise by exactly one when the tab is reopened, which it would not if closing
    // had left the nick in the watched set.
    const int sent = m_server->lines().count(u"WATCH +Alice"_s);
    line(u"Alice"_s, u"Alice"_s);
    QVERIFY(m_server->waitForLineCount(m_server->lines().size() + 1));
    QCOMPARE(m_server->lines().count(u"WATCH +Alice"_s), sent + 1);
}

void TestTabs::closedPageGoesWithItsHistory()
{
    line(u"#a"_s);
    // The QPointer turns null when the page is destroyed. The test waits for that with
    // QTRY_VERIFY, since the page may still exist when closeTab() returns.
    QPointer<QWidget> page = A::tabs(*m_window).value(u"#a"_s).page;
    A::view(*m_window, u"#a"_s)->flushPendingLines();
    A::closeTab(*m_window, A::indexOf(*m_window, u"#a"_s));
    QTRY_VERIFY(page.isNull());

    line(u"#a"_s);
    ChatView* fresh = A::view(*m_window, u"#a"_s);
    fresh->flushPendingLines();
    // Only the new line may be there. A count of 2 would mean that the first "hello" outlived its
    // tab.
    QCOMPARE(fresh->lineCount(), 1);
}

void TestTabs::closeButtonsCloseTheirOwnTabAfterAClose()
{
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    line(u"#a"_s);
    line(u"#b"_s);
    line(u"#c"_s);
    line(u"#d"_s);
    QCOMPARE(A::currentTab(*m_window), u"#a"_s);
    // Tabs right of the current one go: the current index stays, no tab change happens.
    QTest::mouseClick(closeButton(u"#b"_s), Qt::LeftButton);
    // The tabs behind "#b" have moved: "#c" from index 3 to 2 and "#d" from 4 to 3. A button that
    // remembered the index it was made with would now close the wrong tab or none.
    QCOMPARE(tabNames(), (QStringList{u"Server"_s, u"#a"_s, u"#c"_s, u"#d"_s}));
    QTest::mouseClick(closeButton(u"#d"_s), Qt::LeftButton);
    QCOMPARE(tabNames(), (QStringList{u"Server"_s, u"#a"_s, u"#c"_s}));
    QTest::mouseClick(closeButton(u"#c"_s), Qt::LeftButton);
    QCOMPARE(tabNames(), (QStringList{u"Server"_s, u"#a"_s}));
    QCOMPARE(closeColour(u"#a"_s), u"#FFFFFF"_s);
}

// A new tab or a tab change leaves the other tabs' buttons alone: with
// hundreds of tabs, rebuilding them all froze the window. Their look comes
// from one sheet on the bar, none from a sheet of their own.
void TestTabs::closeButtonsAreMadeOnce()
{
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    line(u"#a"_s);
    line(u"#b"_s);
    // A QPointer turns null when its button is deleted, so a rebuilt button is noticed even if the
    // new one looks the same.
    const QPointer<QPushButton> server = closeButton(u"Server"_s);
    const QPointer<QPushButton> a = closeButton(u"#a"_s);
    const QPointer<QPushButton> b = closeButton(u"#b"_s);

    line(u"#c"_s);
    select(u"#b"_s);
    select(u"#c"_s);
    // Deletes at once whatever was passed to deleteLater(). Without this, a button that had been
    // replaced would still be alive here and the next check would pass wrongly.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(server && a && b);
    // Being alive is not enough: the old button must also still be the one placed on its tab.
    QCOMPARE(closeButton(u"Server"_s), server.data());
    QCOMPARE(closeButton(u"#a"_s), a.data());
    QCOMPARE(closeButton(u"#b"_s), b.data());
    QCOMPARE(closeColour(u"#c"_s), u"#FFFFFF"_s);
    QCOMPARE(closeColour(u"#b"_s), u"#999999"_s);

    HighlightTabBar* bar = A::tabBar(*m_window);
    for (int i = 0; i < bar->count(); ++i) {
        QWidget* button = bar->tabButton(i, QTabBar::LeftSide);
        QVERIFY(button);
        QCOMPARE(button->styleSheet(), QString());
        QCOMPARE(button->size(), QSize(20, 20));
    }
    QVERIFY(bar->styleSheet().contains(u"font-size: 16px"_s));
}

void TestTabs::highlightFollowsItsConversation()
{
    connectAs(u"me"_s);
    line(u"#a"_s);
    line(u"#b"_s);
    line(u"#c"_s);
    // The text names the nick given to connectAs(), and that is what marks "#c". The tab is in the
    // background, so the mark stays.
    m_window->appendMessageToTab(u"#c"_s, u"me: look"_s, u"x"_s, false);
    QCOMPARE(highlightedTabs(), QStringList{u"#c"_s});

    A::closeTab(*m_window, A::indexOf(*m_window, u"#b"_s));
    // "#c" moves from index 3 to 2, and its mark must move with it in the bar, where marks are
    // asked for by index.
    QCOMPARE(tabNames(), (QStringList{u"Server"_s, u"#a"_s, u"#c"_s}));
    QCOMPARE(highlightedTabs(), QStringList{u"#c"_s});

    // A new tab at the old position is not marked by it.
    line(u"#e"_s);
    // "#e" takes index 3, the place "#c" had when it was marked.
    QCOMPARE(highlightedTabs(), QStringList{u"#c"_s});
}

void TestTabs::selectedTabNeverBlinks()
{
    connectAs(u"me"_s);
    line(u"#a"_s);
    line(u"#b"_s);
    m_window->appendMessageToTab(u"#b"_s, u"me: look"_s, u"x"_s, false);
    QCOMPARE(highlightedTabs(), QStringList{u"#b"_s});
    // Closing the current tab selects the marked one.
    A::closeTab(*m_window, A::indexOf(*m_window, u"#a"_s));
    // "#b" becomes current because its neighbour was closed, not through a click. The mark has to
    // go on this way too, in the bar and in the record.
    QCOMPARE(A::currentTab(*m_window), u"#b"_s);
    QCOMPARE(highlightedTabs(), QStringList());
}

void TestTabs::findPrivateChatTab()
{
    line(u"Alice"_s, u"Alice"_s);
    line(u"#chan"_s);
    // The search ignores case and returns the name as the tab spells it. Channels, the "Server"
    // tab and unknown nicks give an empty string, even where a tab with exactly that name exists.
    QCOMPARE(A::findPrivateChatTab(*m_window, u"aLiCe"_s), u"Alice"_s);
    QCOMPARE(A::findPrivateChatTab(*m_window, u"#chan"_s), QString());
    QCOMPARE(A::findPrivateChatTab(*m_window, u"Server"_s), QString());
    QCOMPARE(A::findPrivateChatTab(*m_window, u"bob"_s), QString());
}


// A drone flood: hundreds of senders in one read, each a tab of its own. The
// window keeps turning while they are made, and every tab arrives in order,
// with its lines in order, laid out along the bar.
void TestTabs::burstOfNewTabs()
{
    showActive();
    connectAs(u"me"_s);
    const int senders = 600;
    QByteArray burst;
    // The rounds are the outer loop, so the 600 first lines come before any second line. Each tab
    // is created in round 0 and has to be found again in round 1, with 1200 messages in all.
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < senders; ++i) {
            const QByteArray nick = "drone" + QByteArray::number(i);
            burst += ":" + nick + "!d@flood PRIVMSG me :line" + QByteArray::number(round) + "\r\n";
        }
    }
    MyTabWidget* tabs = A::tabWidget(*m_window);
    int turnsWhileMaking = 0;
    QTimer turn;
    // A timer with interval 0 fires whenever the event loop gets a turn. Only turns with 2 to 600
    // tabs count, meaning that some but not all of the 601 exist. If the tabs were made in one go,
    // the count would stay at 0.
    connect(&turn, &QTimer::timeout, this, [&] {
        if (tabs->count() > 1 && tabs->count() < senders + 1)
            ++turnsWhileMaking;
    });
    turn.start(0);
    m_server->send(burst);
    // Waits for "Server" plus one tab for each sender. The limit of 60 seconds replaces the much
    // shorter default, as the burst is large.
    QTRY_COMPARE_WITH_TIMEOUT(tabs->count(), senders + 1, 60000);
    turn.stop();
    QVERIFY(turnsWhileMaking > 0);

    QStringList expected{u"Server"_s};
    for (int i = 0; i < senders; ++i)
        expected << u"drone%1"_s.arg(i);
    QCOMPARE(tabNames(), expected);
    // The first sender's tab was selected from "Server", as a single line would.
    QCOMPARE(A::currentTab(*m_window), u"drone0"_s);

    HighlightTabBar* bar = A::tabBar(*m_window);
    QRect previous;
    for (int i = 0; i < tabs->count(); ++i) {
        const QRect rect = bar->tabRect(i);
        QVERIFY2(!rect.isEmpty(), qPrintable(expected.at(i)));
        // An empty rectangle would mean the tab was never laid out. `QRect::right()` is the last
        // pixel inside, so tabs that touch pass, while tabs stacked at the same place fail.
        if (i > 0)
            QVERIFY2(rect.left() >= previous.right(), qPrintable(expected.at(i)));
        previous = rect;
        // "Server" did not receive the burst, so the checks on lines and highlights below do not
        // apply to it, but its rectangle is still needed for the comparison with the first
        // sender's tab.
        if (i == 0)
            continue;
        ChatView* view = A::tabs(*m_window).value(expected.at(i)).chatView;
        QVERIFY(view);
        QCOMPARE(view->lineCount(), 2);
        QCOMPARE(view->line(0).body.trimmed(), u"line0"_s);
        QCOMPARE(view->line(1).body.trimmed(), u"line1"_s);
        // Every tab but the current one calls for attention, in the bar and its record alike.
        QCOMPARE(bar->isHighlighted(i), i != tabs->currentIndex());
        QCOMPARE(A::tabs(*m_window).value(expected.at(i)).highlighted, i != tabs->currentIndex());
    }
    // The tabs in view have their close buttons.
    QVERIFY(bar->tabButton(0, QTabBar::LeftSide));
    QVERIFY(bar->tabButton(tabs->currentIndex(), QTabBar::LeftSide));
}

// The macro supplies main() with a QApplication, which the widgets need. The moc output follows
// because the class is declared in this .cpp file.
QTEST_MAIN(TestTabs)
#include "tst_tabs.moc"

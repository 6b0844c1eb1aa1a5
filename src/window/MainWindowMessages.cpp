// The message view: the one entry point for lines, attention and notifications.
#include "MainWindow.h"

#include "ChatFormat.h"
#include "ChatView.h"
#include "HighlightTabBar.h"
#include "IRCConnection.h"
#include "MyTabWidget.h"
#include "TabNames.h"

#include <QDateTime>
#include <QDesktopServices>
#include <QLoggingCategory>
#include <QStatusBar>
#include <QUrl>

Q_LOGGING_CATEGORY(lcWindow, "velmora.window")

namespace {

// The local time of a line. Turning the clock into local time reads the time
// zone again on every call; lines come many to a second, so the text is kept
// for the second (the millisecond, when the format shows milliseconds).
QString lineTime(const QString& format)
{
    static QString cachedFormat;
    static qint64 cachedKey = -1;
    static QString cachedText;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    const qint64 key = format.contains(u'z') ? now : now / 1000;
    if (key != cachedKey || format != cachedFormat) {
        cachedFormat = format;
        cachedKey = key;
        cachedText = QDateTime::fromMSecsSinceEpoch(now).toString(format);
    }
    return cachedText;
}

} // namespace

void MainWindow::appendMessageToTab(const QString& tab, const QString& text, const QString& sender, bool isEvent,
                                    bool ownEvent)
{
    // A line that names no channel or sender has nowhere to go: a tab without
    // a name could not be closed.
    if (tab.isEmpty())
        return;
    const QString time = lineTime(timestampFormat);

    if (!tabs.contains(tab))
        openTabForLine(tab);
    const bool waiting = m_pendingTabs.contains(tab);
    ChatView* view = waiting ? nullptr : tabs.value(tab).chatView;
    if (!waiting && !view) {
        qCWarning(lcWindow).noquote() << "appendMessageToTab: chatView is null for tab" << tab;
        return;
    }

    const bool own = ownEvent || isOwnLine(sender, irc->currentNick(), pendingNick);
    LineContext context;
    context.serverTab = tab == TabNames::server();
    context.ownLine = own;
    context.away = isAway;
    context.awayMessage = awayMessage;
    const ChatLine line = makeChatLine(time, sender, text, isEvent, context);
    if (view)
        view->appendLine(line);
    else
        m_pendingTabs.addLine(tab, line);

    // A waiting tab that becomes current once made is treated as current already.
    if (m_pendingTabs.isToBeSelected(tab))
        return;
    switch (lineAttention(tab, sender, text, own, irc->currentNick())) {
    case Attention::Mention:
        highlightTab(tab);
        if (tab != currentTab)
            showNotification(tab, QStringLiteral("%1: %2").arg(sender, shortenedText(text)));
        break;
    case Attention::Private:
        highlightTab(tab);
        if (tab != currentTab)
            showNotification(sender, shortenedText(text));
        break;
    case Attention::None:
        break;
    }
}

void MainWindow::highlightTab(const QString& tab)
{
    auto it = tabs.find(tab);
    if (it == tabs.end() || tab == currentTab || it->highlighted)
        return;
    it->highlighted = true;
    // A tab still waiting for its page is marked in the bar once it is made.
    if (!it->page)
        return;
    const int index = tabWidget->indexOf(it->page);
    if (index >= 0)
        tabBar->highlightTab(index);
}

void MainWindow::showNotification(const QString& title, const QString& message)
{
    if (trayIcon && QSystemTrayIcon::supportsMessages()) {
        trayIcon->showMessage(title, notificationBody(message), QSystemTrayIcon::Information, 5000);
        return;
    }
    if (!isActiveWindow())
        statusBar()->showMessage(QStringLiteral("%1: %2").arg(title, message), 5000);
}

// Links in chat lines come from other people: only the web and mail are
// handed to the desktop, and the view itself never follows anything.
void MainWindow::openChatLink(const QUrl& url)
{
    if (isOpenableLink(url))
        QDesktopServices::openUrl(url);
}

// Preferences: read once at start-up, applied to the views.
#include "MainWindow.h"

#include "ChatBackground.h"
#include "ChatView.h"

#include <QLineEdit>
#include <QSettings>

// Stored settings are laid over the window's members, then font and background are pushed to the
// views. The members' current values serve as fallbacks for absent keys. Background work has two
// steps: chatBackground() computes a look from image, colour and theme, and the two-argument
// applyChatBackground() puts it on one view. openTab() uses that same pair for a new tab, and
// applyTheme() repeats the pass over open tabs.
void MainWindow::loadPreferences()
{
    QSettings settings;
    const QString font = settings.value(QStringLiteral("chatFont"), QString()).toString();
    if (!font.isEmpty()) {
        // Parsing works on a copy, so a string that fails to parse leaves chatFont as it was.
        QFont parsed = chatFont;
        if (parsed.fromString(font))
            chatFont = parsed;
    }
    timestampFormat = settings.value(QStringLiteral("timestampFormat"), timestampFormat).toString();
    // The fallback covers only a missing key; stored text that is not a number reads as 0.
    emojiSize = settings.value(QStringLiteral("emojiSize"), emojiSize).toInt();
    logEnabled = settings.value(QStringLiteral("logEnabled"), logEnabled).toBool();
    logPath = settings.value(QStringLiteral("logPath"), logPath).toString();
    chatBgImage = settings.value(QStringLiteral("chatBgImage"), chatBgImage).toString();

    const QString color = settings.value(QStringLiteral("chatBgColor"), QString()).toString();
    chatBgColor = QColor();
    if (!color.isEmpty()) {
        // The comparison includes alpha: "#000000" is dropped and its key emptied, while
        // "#80000000", with alpha 128, is kept.
        const QColor parsed = QColor::fromString(color);
        // Black is what an unset colour picker gives: it counts as none.
        if (parsed.isValid() && parsed.rgba() != QColor(Qt::black).rgba())
            chatBgColor = parsed;
        else
            settings.setValue(QStringLiteral("chatBgColor"), QString());
    }

    autoReconnect = settings.value(QStringLiteral("autoReconnect"), autoReconnect).toBool();
    reconnectDelay = settings.value(QStringLiteral("reconnectDelay"), reconnectDelay).toInt();
    reconnectAttempts = settings.value(QStringLiteral("reconnectAttempts"), reconnectAttempts).toInt();
    pingInterval = settings.value(QStringLiteral("pingInterval"), pingInterval).toInt();
    pingTimeout = settings.value(QStringLiteral("pingTimeout"), pingTimeout).toInt();
    acceptInvalidSsl = settings.value(QStringLiteral("acceptInvalidSsl"), acceptInvalidSsl).toBool();

    // Both calls read the members set above, so they come last; inputLine must already exist.
    applyChatFont();
    applyChatBackground();
}

void MainWindow::applyChatFont()
{
    inputLine->setFont(chatFont);
    for (const TabInfo& info : std::as_const(tabs)) {
        if (info.chatView)
            info.chatView->setFont(chatFont);
    }
}

// The look follows the preferences and the theme; a new tab takes it alone,
// without touching the others.
void MainWindow::applyChatBackground()
{
    // Computed once and shared by all views in this pass.
    const ChatBackground look = chatBackground();
    for (const TabInfo& info : std::as_const(tabs)) {
        if (info.chatView)
            applyChatBackground(info.chatView, look);
    }
}

void MainWindow::applyChatBackground(ChatView* view, const ChatBackground& look)
{
    // Starting from the view's own palette keeps the roles not set here.
    QPalette palette = view->palette();
    palette.setColor(QPalette::Base, look.colour);
    palette.setColor(QPalette::Window, look.colour);
    view->setPalette(palette);
    view->setAutoFillBackground(true);
    // Re-polishing an unchanged sheet would lay out a long history again.
    if (view->styleSheet() != look.sheet)
        view->setStyleSheet(look.sheet);
    view->viewport()->update();
}

ChatBackground MainWindow::chatBackground() const
{
    return ChatBackground::compute(chatBgImage, chatBgColor, currentTheme);
}

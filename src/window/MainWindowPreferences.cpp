// Preferences: read once at start-up, applied to the views.
#include "MainWindow.h"

#include "ChatView.h"

#include <QLineEdit>
#include <QSettings>
#include <QUrl>

void MainWindow::loadPreferences()
{
    QSettings settings;
    const QString font = settings.value(QStringLiteral("chatFont"), QString()).toString();
    if (!font.isEmpty()) {
        QFont parsed = chatFont;
        if (parsed.fromString(font))
            chatFont = parsed;
    }
    timestampFormat = settings.value(QStringLiteral("timestampFormat"), timestampFormat).toString();
    emojiSize = settings.value(QStringLiteral("emojiSize"), emojiSize).toInt();
    logEnabled = settings.value(QStringLiteral("logEnabled"), logEnabled).toBool();
    logPath = settings.value(QStringLiteral("logPath"), logPath).toString();
    chatBgImage = settings.value(QStringLiteral("chatBgImage"), chatBgImage).toString();

    const QString color = settings.value(QStringLiteral("chatBgColor"), QString()).toString();
    chatBgColor = QColor();
    if (!color.isEmpty()) {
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
    const ChatBackground look = chatBackground();
    for (const TabInfo& info : std::as_const(tabs)) {
        if (info.chatView)
            applyChatBackground(info.chatView, look);
    }
}

void MainWindow::applyChatBackground(ChatView* view, const ChatBackground& look)
{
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

MainWindow::ChatBackground MainWindow::chatBackground() const
{
    ChatBackground look;
    const bool dark = currentTheme == QLatin1String("dark");
    const QString border = dark ? QStringLiteral("#555") : QStringLiteral("#ccc");
    if (!chatBgImage.isEmpty())
        look.colour = Qt::white;
    else if (chatBgColor.isValid())
        look.colour = chatBgColor;
    else
        look.colour = QColor(dark ? QStringLiteral("#1E1E1E") : QStringLiteral("#FFFFFF"));

    if (!chatBgImage.isEmpty() && QUrl::fromLocalFile(chatBgImage).isValid()) {
        look.sheet = QStringLiteral("QTextBrowser {   border: 1px solid %1;   background-color: white;   "
                                    "border-image: url(\"%2\") 0 0 0 0 stretch stretch; }")
                         .arg(border, chatBgImage);
    } else if (!chatBgImage.isEmpty()) {
        look.sheet = QStringLiteral("QTextBrowser {   border: 1px solid %1;   background-color: white;   "
                                    "border-image: none; }")
                         .arg(border);
    } else {
        look.sheet = QStringLiteral("QTextBrowser {   border: 1px solid %1;   background-color: %2;   "
                                    "border-image: none; }")
                         .arg(border, look.colour.name());
    }
    look.sheet += QStringLiteral(
        "QScrollBar:vertical { background: transparent; width: 8px; }"
        "QScrollBar:horizontal { background: transparent; height: 8px; }"
        "QScrollBar::handle:vertical { background: rgba(128,128,128,0.5); border-radius: 4px; }"
        "QScrollBar::handle:horizontal { background: rgba(128,128,128,0.5); border-radius: 4px; }"
        "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical,"
        "QScrollBar::add-line:horizontal, QScrollBar::sub-line:horizontal { border: none; background: none; }");
    return look;
}

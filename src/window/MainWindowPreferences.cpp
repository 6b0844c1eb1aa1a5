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

// Recomputes the look from the preferences and the theme, for every open tab.
void MainWindow::applyChatBackground()
{
    updateChatBackgroundLook();
    for (const TabInfo& info : std::as_const(tabs)) {
        if (info.chatView)
            applyChatBackground(info.chatView);
    }
}

// A new tab takes the look made at the last change.
void MainWindow::applyChatBackground(ChatView* view)
{
    if (m_chatSheet.isEmpty())
        updateChatBackgroundLook();
    QPalette palette = view->palette();
    palette.setColor(QPalette::Base, m_chatBackground);
    palette.setColor(QPalette::Window, m_chatBackground);
    view->setPalette(palette);
    view->setAutoFillBackground(true);
    // Re-polishing an unchanged sheet would lay out a long history again.
    if (view->styleSheet() != m_chatSheet)
        view->setStyleSheet(m_chatSheet);
    view->viewport()->update();
}

void MainWindow::updateChatBackgroundLook()
{
    const bool dark = currentTheme == QLatin1String("dark");
    const QString border = dark ? QStringLiteral("#555") : QStringLiteral("#ccc");
    if (!chatBgImage.isEmpty())
        m_chatBackground = Qt::white;
    else if (chatBgColor.isValid())
        m_chatBackground = chatBgColor;
    else
        m_chatBackground = QColor(dark ? QStringLiteral("#1E1E1E") : QStringLiteral("#FFFFFF"));

    if (!chatBgImage.isEmpty() && QUrl::fromLocalFile(chatBgImage).isValid()) {
        m_chatSheet = QStringLiteral("QTextBrowser {   border: 1px solid %1;   background-color: white;   "
                                     "border-image: url(\"%2\") 0 0 0 0 stretch stretch; }")
                          .arg(border, chatBgImage);
    } else if (!chatBgImage.isEmpty()) {
        m_chatSheet = QStringLiteral("QTextBrowser {   border: 1px solid %1;   background-color: white;   "
                                     "border-image: none; }")
                          .arg(border);
    } else {
        m_chatSheet = QStringLiteral("QTextBrowser {   border: 1px solid %1;   background-color: %2;   "
                                     "border-image: none; }")
                          .arg(border, m_chatBackground.name());
    }
    m_chatSheet += QStringLiteral(
        "QScrollBar:vertical { background: transparent; width: 8px; }"
        "QScrollBar:horizontal { background: transparent; height: 8px; }"
        "QScrollBar::handle:vertical { background: rgba(128,128,128,0.5); border-radius: 4px; }"
        "QScrollBar::handle:horizontal { background: rgba(128,128,128,0.5); border-radius: 4px; }"
        "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical,"
        "QScrollBar::add-line:horizontal, QScrollBar::sub-line:horizontal { border: none; background: none; }");
}

// The topic bar of a channel tab.
#include "MainWindow.h"

#include "EditTopicDialog.h"
#include "IRCConnection.h"
#include "IrcFormat.h"
#include "TabNames.h"

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

void MainWindow::updateTopicLabel(const QString& channel)
{
    const auto it = tabs.constFind(channel);
    if (it == tabs.cend() || !it->topicLabel || !it->topicBar)
        return;
    const QString topic = topics.value(channel);
    if (topic.isEmpty())
        it->topicLabel->clear();
    else
        it->topicLabel->setText(formatTopicHtml(topic));
}

void MainWindow::updateTopicEditButton(const QString& channel)
{
    const auto it = tabs.constFind(channel);
    if (it != tabs.cend() && it->editTopicBtn)
        it->editTopicBtn->setVisible(isUserOperator(channel));
}

// The topic is stored as sent, before the server confirms it; one the
// server refuses stays until the next topic notice replaces it.
void MainWindow::editTopic(const QString& channel)
{
    if (!irc->isConnected())
        return;
    if (!isUserOperator(channel)) {
        QMessageBox::warning(this, QStringLiteral("Permission denied"),
                             QStringLiteral("You must be an operator to change the topic."));
        return;
    }
    EditTopicDialog dialog(channel, topics.value(channel), currentTheme, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const QString topic = dialog.newTopic();
    // The dialog ran its own event loop: a connection that dropped, a tab
    // that closed or a channel the user was put out of meanwhile has taken
    // the member list with it, and nothing is done on its behalf. What the
    // user wrote is handed back so it is not lost.
    if (!isUserOperator(channel)) {
        reportTopicNotChanged(channel, topic);
        return;
    }
    if (!sendLine(QStringLiteral("TOPIC %1 :%2").arg(channel, topic)))
        return;
    topics.insert(channel, topic);
    updateTopicLabel(channel);
}

// A status line shows its text as it stands, so the topic reads and copies as typed.
void MainWindow::reportTopicNotChanged(const QString& channel, const QString& topic)
{
    const QString tab = tabs.contains(channel) ? channel : TabNames::server();
    appendMessageToTab(tab,
                       QStringLiteral("*** Topic not changed: you are no longer an operator of %1. Your text: %2")
                           .arg(channel, topic),
                       QString(), false);
}

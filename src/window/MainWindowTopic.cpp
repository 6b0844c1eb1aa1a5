// The topic bar of a channel tab.
#include "MainWindow.h"

#include "IrcFormat.h"

#include <QLabel>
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

void MainWindow::editTopic(const QString& /*channel*/)
{
}

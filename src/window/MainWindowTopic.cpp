// The topic bar of a channel tab.
#include "MainWindow.h"

#include <QLabel>
#include <QPushButton>

void MainWindow::updateTopicLabel(const QString& channel)
{
    const auto it = tabs.constFind(channel);
    if (it == tabs.cend() || !it->topicLabel)
        return;
    // The label is rich text: the server's topic is escaped, never interpreted.
    it->topicLabel->setText(topics.value(channel).toHtmlEscaped());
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

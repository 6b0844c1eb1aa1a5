#pragma once

#include <QDialog>
#include <QString>

class QTextEdit;
class QToolBar;

// The modal editor in which an operator writes a channel's new topic, as
// plain text carrying IRC formatting codes. It sends and stores nothing: the
// opener reads newTopic() once it was accepted.
class EditTopicDialog : public QDialog
{
    Q_OBJECT

public:
    EditTopicDialog(const QString& channel, const QString& currentTopic, const QString& theme, QWidget* parent);
    ~EditTopicDialog() override;

    // The text as one IRC line: trimmed, each inner line break a space.
    QString newTopic() const;
    void applyTheme();

private slots:
    void insertIrcFormatting(const QString& code);
    void chooseIrcColor(bool background);
    void openEmojiPicker();

private:
    QToolBar* makeToolBar(); // parentless: the caller's layout takes it
    void replaceSelection(const QString& text);

    QTextEdit* m_topicEdit = nullptr; // child, through the layout
    QString m_theme;
};

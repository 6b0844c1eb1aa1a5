#pragma once

#include <QObject>
#include <QList>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <queue>

class QMenu;
class QTimer;
class QWidget;

// Answers the modal dialogs and popup menus that a test's action opens, in
// the order they appear: each queued step runs once against the next new
// modal widget (or popup). A modal that appears with no step left is
// rejected and recorded, so a test fails instead of hanging.
class ModalWatcher : public QObject
{
    Q_OBJECT

public:
    using Step = std::function<void(QWidget* modal)>;

    explicit ModalWatcher(QObject* parent = nullptr);
    ~ModalWatcher() override;

    void onNext(Step step);
    // Queues a step that clicks the button with this object name.
    void clickButton(const QString& objectName);
    // Queues a step that records the box's title and text and presses its
    // button with the object name (the box's first button when empty).
    void answerMessageBox(const QString& objectName = QString());
    // Queues a step that chooses the popup menu's action with this text.
    void chooseMenuItem(const QString& text);

    int pendingSteps() const { return int(m_steps.size()); }
    // "title: text" of every message box a step answered, in order.
    QStringList messages() const { return m_messages; }
    // Window titles of the modals that no step was left for.
    QStringList unexpected() const { return m_unexpected; }

    static void clickNamedButton(QWidget* root, const QString& objectName);
    // Chooses the menu's action with this text as a user would; closes the
    // menu and returns false when it has none.
    static bool chooseAction(QMenu* menu, const QString& text);

private:
    void poll();

    QTimer* m_timer = nullptr; // child
    std::queue<Step> m_steps;
    // A dialog seen again once the box it opened has closed is not new.
    QList<QPointer<QWidget>> m_handled;
    QStringList m_messages;
    QStringList m_unexpected;
};

/*
 * Gets a test past modal widgets that block in their own event loop. A timer polls for the active
 * popup or modal dialog, and the front step of the queue is then posted to run against it. The
 * public methods only queue steps, so a test calls them before the action that opens the modal.
 * The list of handled widgets keeps one that stays open over many polls from using up a second
 * step.
 */
#include "ModalWatcher.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

ModalWatcher::ModalWatcher(QObject* parent)
    : QObject(parent)
    , m_timer(new QTimer(this))
{
    m_timer->setInterval(10);
    connect(m_timer, &QTimer::timeout, this, &ModalWatcher::poll);
    m_timer->start();
}

ModalWatcher::~ModalWatcher() = default;

void ModalWatcher::onNext(Step step)
{
    m_steps.push(std::move(step));
}

void ModalWatcher::clickNamedButton(QWidget* root, const QString& objectName)
{
    auto* button = root->findChild<QAbstractButton*>(objectName);
    if (!button)
        qFatal("ModalWatcher: no button named %s", qPrintable(objectName));
    button->click();
}

void ModalWatcher::clickButton(const QString& objectName)
{
    onNext([objectName](QWidget* modal) { clickNamedButton(modal, objectName); });
}

void ModalWatcher::answerMessageBox(const QString& objectName)
{
    // The box's text is recorded before the click, because the click can end the box's event loop
    // and let its owner destroy it.
    onNext([this, objectName](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        if (!box)
            qFatal("ModalWatcher: expected a message box, found %s", modal->metaObject()->className());
        m_messages.append(box->windowTitle() + QLatin1String(": ") + box->text());
        if (objectName.isEmpty())
            box->buttons().constFirst()->click();
        else
            clickNamedButton(box, objectName);
    });
}

bool ModalWatcher::chooseAction(QMenu* menu, const QString& text)
{
    const QList<QAction*> actions = menu->actions();
    for (QAction* action : actions) {
        if (action->text() == text) {
            // Return triggers the menu's active action, so the action has to be made active first.
            menu->setActiveAction(action);
            QTest::keyClick(menu, Qt::Key_Return);
            return true;
        }
    }
    // Without this the menu's event loop would keep running and the test would hang.
    menu->close();
    return false;
}

void ModalWatcher::chooseMenuItem(const QString& text)
{
    onNext([text](QWidget* popup) {
        auto* menu = qobject_cast<QMenu*>(popup);
        if (!menu)
            qFatal("ModalWatcher: expected a menu, found %s", popup->metaObject()->className());
        chooseAction(menu, text);
    });
}

void ModalWatcher::poll()
{
    // The popup comes first: a menu opened from a modal dialog lies over it while the dialog is
    // still the active modal widget.
    QWidget* modal = QApplication::activePopupWidget();
    if (!modal)
        modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible())
        return;
    // Entries whose widget has been destroyed have become null and are dropped here.
    m_handled.removeAll(QPointer<QWidget>());
    for (const QPointer<QWidget>& handled : std::as_const(m_handled)) {
        if (handled == modal)
            return;
    }
    // Marked before its step runs, since the timer can fire again before the queued call is
    // delivered.
    m_handled.append(modal);
    if (m_steps.empty()) {
        m_unexpected.append(modal->windowTitle());
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        else
            modal->close();
        return;
    }
    Step step = std::move(m_steps.front());
    m_steps.pop();
    // Run outside this timer's slot: a step that opens the next modal waits
    // in its event loop, where this timer must fire again.
    QPointer<QWidget> target(modal);
    QMetaObject::invokeMethod(
        this,
        [step = std::move(step), target] {
            // The widget may be gone by now; its step is then used up without running.
            if (target)
                step(target);
        },
        Qt::QueuedConnection);
}

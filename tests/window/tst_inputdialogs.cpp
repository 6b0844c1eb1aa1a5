// The away, nick and join dialogs, driven through their widgets: their
// form, what accepting them writes, and what they leave alone.

#include "InputLineFixture.h"
#include "ModalWatcher.h"
#include "ThemeManager.h"

#include <QAction>
#include <QDialog>
#include <QDialogButtonBox>
#include <QInputDialog>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>

using namespace Qt::StringLiterals;
using A = MainWindowTestAccess;

namespace {

enum class Answer { Button, Return, Cancel };

// Fills the dialog's one field and answers it.
void answerLineDialog(QWidget* modal, const QString& text, Answer answer)
{
    auto* edit = modal->findChild<QLineEdit*>();
    // A null text keeps what the dialog filled in; a text that is empty but not null clears the
    // field.
    if (!text.isNull())
        edit->setText(text);
    switch (answer) {
    case Answer::Button:
        ModalWatcher::clickNamedButton(modal, u"connectButton"_s);
        break;
    case Answer::Return:
        // The key goes to the field and not to a button, so this way of accepting relies on the
        // dialog's default button.
        QTest::keyClick(edit, Qt::Key_Return);
        break;
    case Answer::Cancel:
        ModalWatcher::clickNamedButton(modal, u"cancelButton"_s);
        break;
    }
}

// The buttons are found by their standard role here, not by object name. The text is set in every
// case, and an answer other than Cancel clicks OK.
void answerJoinDialog(QWidget* modal, const QString& text, Answer answer)
{
    modal->findChild<QLineEdit*>()->setText(text);
    auto* buttons = modal->findChild<QDialogButtonBox*>();
    buttons->button(answer == Answer::Cancel ? QDialogButtonBox::Cancel : QDialogButtonBox::Ok)->click();
}

} // namespace

Q_DECLARE_METATYPE(Answer)

class TestInputDialogs : public QObject, protected InputLineFixture
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void form_data();
    void form();
    void awayDialog_data();
    void awayDialog();
    void awayActionWhileAwayComesBack();
    void nickDialog_data();
    void nickDialog();
    void joinDialog_data();
    void joinDialog();
    void joinWhileDisconnected();
    void awayAndNickWhileDisconnectedDoNothing();
    void connectionDroppedWhileOpen_data();
    void connectionDroppedWhileOpen();

private:
    QAction* action(const QString& text) const;
    // Runs the action, the watcher answering what it opens.
    void run(const QString& actionText);

    ModalWatcher* m_watcher = nullptr;
};

// Runs before each data row, so every row starts connected, with a new watcher and #chan selected.
void TestInputDialogs::init()
{
    startConnected();
    m_watcher = new ModalWatcher(m_window.get());
    A::selectTab(*m_window, u"#chan"_s);
}

void TestInputDialogs::cleanup()
{
    // A dialog that no step was planned for, or a planned step that never ran, fails the row here
    // even if the test's own checks passed. The watcher is read before stopWindow() takes the
    // window down.
    QCOMPARE(m_watcher->unexpected(), QStringList());
    QCOMPARE(m_watcher->pendingSteps(), 0);
    stopWindow();
}

QAction* TestInputDialogs::action(const QString& text) const
{
    const QList<QAction*> actions = m_window->menuBar()->findChildren<QAction*>();
    for (QAction* a : actions) {
        // The text has to match in full, with the & of a mnemonic. The away entry changes its text
        // with the state, so asking for the wrong one gives null.
        if (a->text() == text)
            return a;
    }
    return nullptr;
}

void TestInputDialogs::run(const QString& actionText)
{
    QAction* a = action(actionText);
    QVERIFY2(a, qPrintable(actionText));
    // The dialog opens and is answered within trigger(), so the watcher's step must be queued
    // before run() is called.
    a->trigger();
}

void TestInputDialogs::form_data()
{
    QTest::addColumn<QString>("actionText");
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("minimumWidth");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("placeholder");
    QTest::addColumn<QString>("acceptText");
    QTest::newRow("away") << u"Marked Away..."_s << u"Set Away Status"_s << 460 << u"Away message:"_s
                          << u"Away"_s << u"Reason for being away..."_s << u"Set Away"_s;
    QTest::newRow("nick") << u"Change Nick..."_s << u"Change Nickname"_s << 400 << u"New nickname:"_s << u"me"_s
                          << u"Enter new nickname"_s << u"Change"_s;
}

void TestInputDialogs::form()
{
    QFETCH(QString, actionText);
    QFETCH(QString, title);
    QFETCH(int, minimumWidth);
    QFETCH(QString, label);
    QFETCH(QString, text);
    QFETCH(QString, placeholder);
    QFETCH(QString, acceptText);
    const QString theme = A::currentTheme(*m_window);
    // Set by the last line of the step below. A failed check in there returns only from the
    // lambda, and a dialog that never opens runs none of it; in both cases this stays false.
    bool checked = false;
    m_watcher->onNext([&](QWidget* modal) {
        // Cancels the dialog however the lambda ends. Without it a failed comparison would return
        // early and leave the modal dialog open, with run() waiting on it.
        auto answer = qScopeGuard([modal] { ModalWatcher::clickNamedButton(modal, u"cancelButton"_s); });
        QCOMPARE(modal->parentWidget(), m_window.get());
        QCOMPARE(modal->windowTitle(), title);
        QCOMPARE(modal->minimumWidth(), minimumWidth);
        // A title bar and a close button only; the system menu comes with the title.
        const Qt::WindowFlags flags = modal->windowFlags();
        // The window type shares one value with the hints, so it is masked out and compared apart.
        QCOMPARE(flags & Qt::WindowType_Mask, Qt::Dialog);
        QCOMPARE(flags & ~Qt::WindowType_Mask & ~Qt::WindowSystemMenuHint,
                 Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
        QCOMPARE(modal->layout()->contentsMargins(), QMargins(20, 20, 20, 16));
        QCOMPARE(modal->layout()->spacing(), 12);
        QCOMPARE(modal->styleSheet(), ThemeManager::dialogStyleSheet(theme));

        auto* labelWidget = modal->findChild<QLabel*>();
        QCOMPARE(labelWidget->text(), label);
        QCOMPARE(labelWidget->styleSheet(), u"color: %1; font-size: 13px;"_s.arg(ThemeManager::palette(theme).textColor));
        auto* edit = modal->findChild<QLineEdit*>();
        QCOMPARE(edit->text(), text);
        QCOMPARE(edit->placeholderText(), placeholder);
        QCOMPARE(edit->styleSheet(), ThemeManager::lineEditStyleSheet(theme));

        auto* buttons = modal->findChild<QDialogButtonBox*>();
        QCOMPARE(buttons->styleSheet(), ThemeManager::buttonStyleSheet(theme));
        QCOMPARE(buttons->buttons().size(), 2);
        auto* accept = buttons->button(QDialogButtonBox::Save);
        QCOMPARE(accept->objectName(), u"connectButton"_s);
        QCOMPARE(accept->text(), acceptText);
        QVERIFY(accept->isDefault());
        auto* cancel = buttons->button(QDialogButtonBox::Cancel);
        QCOMPARE(cancel->objectName(), u"cancelButton"_s);
        QCOMPARE(cancel->text(), u"Cancel"_s);
        checked = true;
    });
    run(actionText);
    QVERIFY(checked);
    // The form was cancelled, so nothing may have been sent, and neither the away state nor a
    // wanted nick may be set.
    QCOMPARE(written(), QStringList());
    QVERIFY(!A::isAway(*m_window));
    QCOMPARE(A::pendingNick(*m_window), QString());
}

void TestInputDialogs::awayDialog_data()
{
    QTest::addColumn<QString>("text"); // null: the field as it was filled
    QTest::addColumn<Answer>("answer");
    QTest::addColumn<QStringList>("wire");
    QTest::addColumn<QString>("reason"); // empty: not away afterwards
    const QStringList away{u"AWAY :Away"_s};
    QTest::newRow("prefilled") << QString() << Answer::Button << away << u"Away"_s;
    // A reason that is blank after trimming falls back to Away. The fallback matters because AWAY
    // without a text means coming back.
    QTest::newRow("cleared") << u""_s << Answer::Button << away << u"Away"_s;
    QTest::newRow("blanks") << u"   "_s << Answer::Button << away << u"Away"_s;
    QTest::newRow("trimmed") << u" lunch "_s << Answer::Button << QStringList{u"AWAY :lunch"_s} << u"lunch"_s;
    QTest::newRow("return accepts") << u"lunch"_s << Answer::Return << QStringList{u"AWAY :lunch"_s}
                                    << u"lunch"_s;
    QTest::newRow("cancelled") << u"lunch"_s << Answer::Cancel << QStringList() << QString();
    // A line break would end the AWAY command and make QUIT a command of its own. The whole text
    // is refused: nothing is sent and the user is not marked away.
    QTest::newRow("two lines") << u"lunch\nQUIT"_s << Answer::Button << QStringList() << QString();
}

void TestInputDialogs::awayDialog()
{
    QFETCH(QString, text);
    QFETCH(Answer, answer);
    QFETCH(QString, reason);
    // Visits bob's tab and leaves it, so the announcement is checked in a tab that is not the
    // current one.
    A::selectTab(*m_window, u"bob"_s);
    A::selectTab(*m_window, u"#chan"_s);
    m_watcher->onNext([text, answer](QWidget* modal) { answerLineDialog(modal, text, answer); });
    run(u"Marked Away..."_s);
    QTEST(written(), "wire");

    // The reason decides every expectation from here. With lunch the user is away, the menu entry
    // offers to undo it and bob's tab reads " is away (lunch)"; with an empty reason none of this
    // happens.
    QCOMPARE(A::isAway(*m_window), !reason.isEmpty());
    QCOMPARE(A::awayMessage(*m_window), reason);
    QCOMPARE(A::awayAction(*m_window)->text(), reason.isEmpty() ? u"Marked Away..."_s : u"Unmark Away"_s);
    const QStringList announced = reason.isEmpty() ? QStringList() : QStringList{u" is away (%1)"_s.arg(reason)};
    QCOMPARE(linesOf(u"bob"_s), announced);
    if (!reason.isEmpty())
        QCOMPARE(linesOf(u"Server"_s).constLast(), u"*** You are marked as away (%1)"_s.arg(reason));
}

void TestInputDialogs::awayActionWhileAwayComesBack()
{
    goAway();
    QCOMPARE(A::awayAction(*m_window)->text(), u"Unmark Away"_s);

    run(u"Unmark Away"_s); // no dialog: the watcher has no step for one
    // AWAY without a parameter is how the protocol ends the away state.
    QCOMPARE(written(), QStringList{u"AWAY"_s});
    QVERIFY(!A::isAway(*m_window));
    QCOMPARE(A::awayAction(*m_window)->text(), u"Marked Away..."_s);
    QCOMPARE(linesOf(u"Server"_s).constLast(), u"*** You are back"_s);
    QCOMPARE(linesOf(u"#chan"_s), (QStringList{u" is away (Away)"_s, u" is back"_s}));
}

void TestInputDialogs::nickDialog_data()
{
    QTest::addColumn<bool>("away");
    QTest::addColumn<QString>("text");
    QTest::addColumn<Answer>("answer");
    QTest::addColumn<QStringList>("wire");
    QTest::addColumn<QString>("pending");
    const QStringList nick{u"NICK other"_s};
    QTest::newRow("unchanged") << false << QString() << Answer::Button << QStringList() << QString();
    QTest::newRow("empty") << false << u"  "_s << Answer::Button << QStringList() << QString();
    // Giving no new nick must not end the away state: nothing is sent and the user stays away.
    QTest::newRow("unchanged while away") << true << QString() << Answer::Button << QStringList() << QString();
    QTest::newRow("empty while away") << true << u""_s << Answer::Button << QStringList() << QString();
    // The comparison with the current nick me heeds case, so ME counts as a new nick and is sent.
    QTest::newRow("other case is a change") << false << u"ME"_s << Answer::Button << QStringList{u"NICK ME"_s}
                                            << u"ME"_s;
    QTest::newRow("new nick, trimmed") << false << u" other "_s << Answer::Button << nick << u"other"_s;
    QTest::newRow("return accepts") << false << u"other"_s << Answer::Return << nick << u"other"_s;
    QTest::newRow("cancelled") << false << u"other"_s << Answer::Cancel << QStringList() << QString();
    // Coming back is sent first, then the new nick; comparing the lists checks the order too.
    QTest::newRow("new nick while away") << true << u"other"_s << Answer::Button
                                         << QStringList{u"AWAY"_s, u"NICK other"_s} << u"other"_s;
}

void TestInputDialogs::nickDialog()
{
    QFETCH(bool, away);
    QFETCH(QString, text);
    QFETCH(Answer, answer);
    QFETCH(QString, pending);
    if (away)
        goAway();
    // Read after goAway(), so its announcements belong to the lines already there and do not count
    // as new.
    const QStringList chanBefore = linesOf(u"#chan"_s);
    const QStringList serverBefore = linesOf(u"Server"_s);

    m_watcher->onNext([text, answer](QWidget* modal) { answerLineDialog(modal, text, answer); });
    run(u"Change Nick..."_s);
    QTEST(written(), "wire");
    QCOMPARE(A::pendingNick(*m_window), pending);
    // Away ends with a change of nick, and then without a line in every tab.
    const bool cameBack = away && !pending.isEmpty();
    // Only a user who was away and sent no new nick is still away. With other as the new nick,
    // cameBack is true and the state has ended.
    QCOMPARE(A::isAway(*m_window), away && !cameBack);
    QCOMPARE(linesOf(u"#chan"_s), chanBefore);
    // mid() drops the lines that were there before, leaving what the dialog added.
    QCOMPARE(linesOf(u"Server"_s).mid(serverBefore.size()),
             cameBack ? QStringList{u"*** You are back"_s} : QStringList());
}

void TestInputDialogs::joinDialog_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<Answer>("answer");
    QTest::addColumn<QStringList>("wire");
    QTest::addColumn<QStringList>("errors");
    const QStringList invalid = {u"Error: Invalid channel name."_s};
    QTest::newRow("adds #") << u"linux"_s << Answer::Button << QStringList{u"JOIN #linux"_s} << QStringList();
    QTest::newRow("keeps #") << u"#linux"_s << Answer::Button << QStringList{u"JOIN #linux"_s} << QStringList();
    QTest::newRow("trimmed") << u" #linux "_s << Answer::Button << QStringList{u"JOIN #linux"_s} << QStringList();
    // Trimming comes before the # is added. The other way round, the tab character would end up
    // inside the name, between the # and linux.
    QTest::newRow("trimmed, then #") << u"\tlinux"_s << Answer::Button << QStringList{u"JOIN #linux"_s}
                                     << QStringList();
    // Each of these would join another channel, or give the rest as a key.
    QTest::newRow("a blank inside") << u"#linux #debian"_s << Answer::Button << QStringList() << invalid;
    QTest::newRow("a comma") << u"#linux,#debian"_s << Answer::Button << QStringList() << invalid;
    QTest::newRow("a control character") << u"#li\u0007nux"_s << Answer::Button << QStringList() << invalid;
    // Trimmed, this is a # with no name after it, which is an error, while a field with nothing in
    // it is dropped in silence, as the next rows show.
    QTest::newRow("# alone") << u" # "_s << Answer::Button << QStringList() << invalid;
    QTest::newRow("empty") << u""_s << Answer::Button << QStringList() << QStringList();
    QTest::newRow("blanks only") << u"  "_s << Answer::Button << QStringList() << QStringList();
    QTest::newRow("cancelled") << u"linux"_s << Answer::Cancel << QStringList() << QStringList();
}

void TestInputDialogs::joinDialog()
{
    QFETCH(QString, text);
    QFETCH(Answer, answer);
    QFETCH(QStringList, errors);
    // Collected in the step and compared after run(), so a mismatch cannot return before the
    // dialog is answered. It stays empty when the dialog is not a QInputDialog, which the
    // comparison then reports.
    QStringList form;
    bool parentIsWindow = false;
    m_watcher->onNext([&](QWidget* modal) {
        if (auto* asked = qobject_cast<QInputDialog*>(modal))
            form << asked->windowTitle() << asked->labelText() << asked->textValue()
                 << QString::number(asked->textEchoMode());
        parentIsWindow = modal->parentWidget() == m_window.get();
        answerJoinDialog(modal, text, answer);
    });
    // Queued after the name step, as the message box follows the name dialog. Only rows that
    // expect an error queue it, since a step left over fails cleanup().
    if (!errors.isEmpty())
        m_watcher->answerMessageBox();
    run(u"&Join channel..."_s);
    QCOMPARE(m_watcher->messages(), errors);
    QCOMPARE(form, (QStringList{u"Join Channel"_s, u"Channel name (e.g. #linux):"_s, QString(),
                                QString::number(QLineEdit::Normal)}));
    QVERIFY(parentIsWindow);
    QTEST(written(), "wire");
    QCOMPARE(A::currentTab(*m_window), u"#chan"_s);
}

void TestInputDialogs::joinWhileDisconnected()
{
    m_server->abortClient();
    // The client notices the drop only while events are processed, hence the wait.
    QTRY_VERIFY(!irc()->isConnected());
    // The one step is for the message box, so the refusal has to come before a channel name is
    // asked for.
    m_watcher->answerMessageBox();
    run(u"&Join channel..."_s);
    QCOMPARE(m_watcher->messages(), QStringList{u"Error: Not connected."_s});
}

void TestInputDialogs::awayAndNickWhileDisconnectedDoNothing()
{
    m_server->abortClient();
    QTRY_VERIFY(!irc()->isConnected());
    const QStringList serverBefore = linesOf(u"Server"_s);
    // No step is queued, so a dialog opening here would be reported by cleanup().
    run(u"Marked Away..."_s);
    run(u"Change Nick..."_s);
    QCOMPARE(linesOf(u"Server"_s), serverBefore);
    QVERIFY(!A::isAway(*m_window));
}

// The connection drops while the dialog is open: what the user then accepts
// is not attempted. The join is, and its refusal is shown where the user is.
void TestInputDialogs::connectionDroppedWhileOpen_data()
{
    QTest::addColumn<QString>("actionText");
    QTest::addColumn<bool>("away");
    QTest::addColumn<QStringList>("shown");
    const QString notSent = u" *** Not sent: "_s + IRCConnection::notConnectedError();
    QTest::newRow("away") << u"Marked Away..."_s << false << QStringList();
    QTest::newRow("nick") << u"Change Nick..."_s << false << QStringList();
    QTest::newRow("nick while away") << u"Change Nick..."_s << true << QStringList();
    QTest::newRow("join") << u"&Join channel..."_s << false << QStringList{notSent};
}

void TestInputDialogs::connectionDroppedWhileOpen()
{
    QFETCH(QString, actionText);
    QFETCH(bool, away);
    if (away)
        goAway();
    const QStringList chanBefore = linesOf(u"#chan"_s);
    // The action starts while connected, so the dialog opens; the connection goes down inside the
    // step, before the answer is given.
    m_watcher->onNext([this](QWidget* modal) {
        m_server->abortClient();
        // A warning and not a check, because a failed check would return from the lambda with the
        // dialog still open. The isConnected() check after run() fails the test in that case.
        if (!QTest::qWaitFor([this] { return !irc()->isConnected(); }))
            qWarning("the connection is still up");
        if (auto* input = qobject_cast<QInputDialog*>(modal))
            answerJoinDialog(input, u"#linux"_s, Answer::Button);
        else
            answerLineDialog(modal, u"other"_s, Answer::Button);
    });
    run(actionText);

    // Holds for the row that began away too: its away state is gone although no nick was changed.
    QVERIFY(!A::isAway(*m_window));
    QCOMPARE(A::pendingNick(*m_window), QString());
    QCOMPARE(A::awayAction(*m_window)->text(), u"Marked Away..."_s);
    QFETCH(QStringList, shown);
    QCOMPARE(linesOf(u"#chan"_s).mid(chanBefore.size()), shown);
    QVERIFY(!irc()->isConnected());
    const QString attempted = u"*** Error: "_s + IRCConnection::notConnectedError();
    // filter() keeps the lines that contain the error. The join row must give one line, equal to
    // the whole error text; the other rows give none, which shows that they did not try to send.
    QCOMPARE(linesOf(u"Server"_s).filter(attempted), shown.isEmpty() ? QStringList() : QStringList{attempted});
}

QTEST_MAIN(TestInputDialogs)
#include "tst_inputdialogs.moc"

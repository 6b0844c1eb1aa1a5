// Changing a channel's topic from its topic bar: who may, what goes to the
// server, and what the window keeps of it.

#include "InputLineFixture.h"
#include "ModalWatcher.h"

#include "ChatView.h"

#include <QAction>
#include <QClipboard>
#include <QColorDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>

using namespace Qt::StringLiterals;
using A = MainWindowTestAccess;

namespace {

const QString Channel = u"#chan"_s;

} // namespace

// A dialog blocks the call that opens it. A test that expects one therefore queues its answer with
// m_watcher->onNext() first, then opens it, and compares results after that call has returned.
class TestTopicEditor : public QObject, protected InputLineFixture
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void notConnectedDoesNothing();
    void nonOperatorIsRefused_data();
    void nonOperatorIsRefused();
    void operatorChangesTopic_data();
    void operatorChangesTopic();
    void digitsTypedAfterAColourStayText();
    void goneWhileOpen_data();
    void goneWhileOpen();

private:
    // Joined to #chan with the given NAMES entries and the topic "old topic".
    void joinChannel(const QString& names);
    QPushButton* editButton() const { return A::tabs(*m_window).value(Channel).editTopicBtn; }
    // Needs the channel's tab to be open, as the label pointer is used unchecked.
    QString labelText() const { return A::tabs(*m_window).value(Channel).topicLabel->text(); }

    // Made anew by init() for the current window, and read by cleanup() before stopWindow().
    ModalWatcher* m_watcher = nullptr;
};

void TestTopicEditor::init()
{
    startConnected();
    m_watcher = new ModalWatcher(m_window.get());
}

void TestTopicEditor::cleanup()
{
    QCOMPARE(m_watcher->unexpected(), QStringList());
    // A queued answer that was never used means an expected dialog did not open, which fails the
    // test even if its own checks passed.
    QCOMPARE(m_watcher->pendingSteps(), 0);
    stopWindow();
}

void TestTopicEditor::joinChannel(const QString& names)
{
    m_server->sendLine(u":me!u@h JOIN "_s + Channel);
    m_server->sendLine(u":irc.test 332 me %1 :old topic"_s.arg(Channel));
    m_server->sendLine(u":irc.test 353 me = %1 :%2"_s.arg(Channel, names));
    m_server->sendLine(u":irc.test 366 me %1 :End of NAMES list"_s.arg(Channel));
    // Names and topic are both awaited, because the tests depend on the operator status and on
    // "old topic" as the starting point.
    QTRY_VERIFY(A::channelUsers(*m_window).contains(Channel));
    QTRY_COMPARE(A::topics(*m_window).value(Channel), u"old topic"_s);
    // The result is dropped on purpose: later calls to written() then hold just what the test
    // itself caused.
    written();
}

void TestTopicEditor::notConnectedDoesNothing()
{
    // "@me" makes the user an operator, so the lost connection is what has to stop the edit.
    joinChannel(u"@me bob"_s);
    m_server->abortClient();
    QTRY_VERIFY(!irc()->isConnected());
    const qsizetype before = m_server->lines().size();
    A::editTopic(*m_window, Channel); // a dialog would be rejected and recorded as unexpected
    QCOMPARE(m_server->lines().size(), before);
    QCOMPARE(A::topics(*m_window).value(Channel), u"old topic"_s);
}

void TestTopicEditor::nonOperatorIsRefused_data()
{
    QTest::addColumn<QString>("names"); // empty: no member list at all
    QTest::newRow("plain member") << u"@bob me"_s;
    // Voice is not enough to change the topic.
    QTest::newRow("voiced member") << u"@bob +me"_s;
    QTest::newRow("no member list") << QString();
}

void TestTopicEditor::nonOperatorIsRefused()
{
    QFETCH(QString, names);
    // This channel is never joined, so the window has no member list to find the user in and must
    // refuse as well.
    QString channel = u"#elsewhere"_s;
    if (!names.isEmpty()) {
        channel = Channel;
        joinChannel(names);
        // With the button hidden there is nothing to click, so the test calls editTopic() directly
        // further down.
        QVERIFY(editButton()->isHidden());
    }

    // The values are copied out of the box and compared later, as a failing QCOMPARE inside the
    // lambda would leave just the lambda.
    QString title;
    QString text;
    int buttons = 0;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QWidget* parent = nullptr;
    m_watcher->onNext([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        if (!box) {
            // Some other dialog is closed too, so that editTopic() returns and the comparisons
            // fail instead of the test hanging.
            qobject_cast<QDialog*>(modal)->reject();
            return;
        }
        title = box->windowTitle();
        text = box->text();
        buttons = int(box->standardButtons());
        icon = box->icon();
        parent = box->parentWidget();
        box->buttons().constFirst()->click();
    });
    A::editTopic(*m_window, channel);
    QCOMPARE(title, u"Permission denied"_s);
    QCOMPARE(text, u"You must be an operator to change the topic."_s);
    QCOMPARE(buttons, int(QMessageBox::Ok));
    QCOMPARE(icon, QMessageBox::Warning);
    QCOMPARE(parent, m_window.get());
    QCOMPARE(written(), QStringList());
}

void TestTopicEditor::operatorChangesTopic_data()
{
    // "typed" goes into the editor and "save" picks the button; "wire" is what the server must
    // receive and "stored" the topic the window keeps.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("save");
    QTest::addColumn<QStringList>("wire");
    QTest::addColumn<QString>("stored");
    QTest::newRow("new topic") << u"new topic"_s << true << QStringList{u"TOPIC #chan :new topic"_s}
                               << u"new topic"_s;
    QTest::newRow("placeholders stay as typed")
        << u"100%2 and %1"_s << true << QStringList{u"TOPIC #chan :100%2 and %1"_s} << u"100%2 and %1"_s;
    QTest::newRow("trimmed") << u"  new topic \n"_s << true << QStringList{u"TOPIC #chan :new topic"_s}
                             << u"new topic"_s;
    // A line break would end the IRC message early, and the server would take "second line" for a
    // command of its own.
    QTest::newRow("line break is a space")
        << u"first line\nsecond line"_s << true << QStringList{u"TOPIC #chan :first line second line"_s}
        << u"first line second line"_s;
    // The colon must be sent even with nothing after it: "TOPIC #chan" alone asks for the topic,
    // while an empty last parameter clears it.
    QTest::newRow("emptied") << u""_s << true << QStringList{u"TOPIC #chan :"_s} << u""_s;
    // The literal keeps its NUL because its length is known. Nothing is sent, and the old topic
    // must stay.
    QTest::newRow("refused by the engine") << u"a\u0000b"_s << true << QStringList() << u"old topic"_s;
    QTest::newRow("cancelled") << u"new topic"_s << false << QStringList() << u"old topic"_s;
}

void TestTopicEditor::operatorChangesTopic()
{
    QFETCH(QString, typed);
    QFETCH(bool, save);
    QFETCH(QString, stored);
    joinChannel(u"@me bob"_s);
    A::selectTab(*m_window, Channel);
    // isHidden() reads the button's own state, so the check does not depend on the window being on
    // screen.
    QTRY_VERIFY(!editButton()->isHidden());

    QString title;
    QString shown;
    QWidget* parent = nullptr;
    m_watcher->onNext([&](QWidget* modal) {
        title = modal->windowTitle();
        parent = modal->parentWidget();
        auto* edit = modal->findChild<QTextEdit*>(u"topicEdit"_s);
        if (edit) {
            shown = edit->toPlainText();
            edit->setPlainText(typed);
        }
        ModalWatcher::clickNamedButton(modal, save ? u"connectButton"_s : u"cancelButton"_s);
    });
    // The button the page itself holds, found as the window finds it.
    QWidget* page = A::tabs(*m_window).value(Channel).page;
    // click() returns after the dialog has closed, so the locals captured by reference are filled
    // by then.
    page->findChild<QPushButton*>(u"editTopicBtn"_s)->click();

    QCOMPARE(title, u"Edit Topic for #chan"_s);
    QCOMPARE(parent, m_window.get());
    QCOMPARE(shown, u"old topic"_s);
    QTEST(written(), "wire");
    // The test sends no TOPIC line back, so the new topic has to be stored by the save itself.
    QCOMPARE(A::topics(*m_window).value(Channel), stored);
    // contains() is true of any text when asked for an empty string, so a cleared topic needs an
    // exact comparison.
    if (stored.isEmpty())
        QCOMPARE(labelText(), QString());
    else
        QVERIFY2(labelText().contains(stored), qPrintable(labelText()));
}

// Red picked with nothing selected, then "12 apples" typed: every client
// reads the two digits of the code and leaves the typed number as text.
void TestTopicEditor::digitsTypedAfterAColourStayText()
{
    joinChannel(u"@me bob"_s);
    A::selectTab(*m_window, Channel);
    // Two answers are queued, in the order the dialogs open: the topic editor, then the colour
    // dialog opened from it.
    m_watcher->onNext([](QWidget* modal) {
        auto* edit = modal->findChild<QTextEdit*>(u"topicEdit"_s);
        auto* textColor = modal->findChild<QAction*>(u"textColorAction"_s);
        if (!edit || !textColor) {
            qobject_cast<QDialog*>(modal)->reject();
            return;
        }
        edit->clear();
        // After this step, so that the colour dialog is the watcher's next modal.
        QTimer::singleShot(0, modal, [modal, edit, textColor] {
            // trigger() blocks until the second queued answer has accepted red; the keys that
            // follow are then typed in that colour.
            textColor->trigger();
            QTest::keyClicks(edit, u"12 apples"_s);
            ModalWatcher::clickNamedButton(modal, u"connectButton"_s);
        });
    });
    m_watcher->onNext([](QWidget* modal) {
        if (auto* colours = qobject_cast<QColorDialog*>(modal)) {
            colours->setCurrentColor(QColor(255, 0, 0));
            colours->accept();
        }
    });
    A::tabs(*m_window).value(Channel).page->findChild<QPushButton*>(u"editTopicBtn"_s)->click();

    // The colour must go out as 04. With a single digit, "412 apples" would be read as colour 41
    // followed by "2 apples".
    QCOMPARE(written(), QStringList{u"TOPIC #chan :\u000304"_s + u"12 apples"_s});
    QLabel* label = A::tabs(*m_window).value(Channel).page->findChild<QLabel*>(u"topicLabel"_s);
    QTextDocument shown;
    shown.setHtml(label->text());
    QCOMPARE(shown.toPlainText(), u"12 apples"_s);
    // The first block holds the whole topic, as the plain text just compared has no line break.
    for (auto it = shown.begin().begin(); !it.atEnd(); ++it)
        QCOMPARE(it.fragment().charFormat().foreground().color(), QColor(255, 0, 0));
}

// The dialog runs its own event loop; what happened meanwhile wins over
// what the user then saves, and the text comes back in a status line.
void TestTopicEditor::goneWhileOpen_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("tab"); // where the text comes back
    QTest::newRow("connection dropped") << u"drop"_s << Channel;
    // The channel's own tab is gone in this case, so the text has to turn up in the Server tab.
    QTest::newRow("tab closed") << u"close"_s << u"Server"_s;
    QTest::newRow("kicked") << u"kick"_s << Channel;
}

void TestTopicEditor::goneWhileOpen()
{
    QFETCH(QString, what);
    QFETCH(QString, tab);
    // Markup, a placeholder and a formatting code, all to come back as typed.
    const QString typed = u"<b>new</b> topic & 100%1 \x02" u"bold"_s;
    joinChannel(u"@me bob"_s);
    A::selectTab(*m_window, Channel);
    // Shows that the answer ran to its end; without it, the checks that nothing was sent would
    // also pass if no dialog had opened.
    bool answered = false;
    m_watcher->onNext([&](QWidget* modal) {
        if (what == u"drop"_s) {
            m_server->abortClient();
            // qWaitFor() and a warning, not QTRY_VERIFY: that macro would return from the lambda
            // on a timeout and leave the dialog open.
            if (!QTest::qWaitFor([this] { return !irc()->isConnected(); }))
                qWarning("the connection is still up");
        } else if (what == u"close"_s) {
            A::closeTab(*m_window, A::indexOf(*m_window, Channel));
        } else {
            m_server->sendLine(u":bob!b@h KICK #chan me :out"_s);
            // The user's own kick removes the member list, and with it the operator status, but
            // the tab stays.
            if (!QTest::qWaitFor([this] { return !A::channelUsers(*m_window).contains(Channel); }))
                qWarning("the kick did not arrive");
        }
        modal->findChild<QTextEdit*>(u"topicEdit"_s)->setPlainText(typed);
        ModalWatcher::clickNamedButton(modal, u"connectButton"_s);
        answered = true;
    });
    A::editTopic(*m_window, Channel);
    QVERIFY(answered);

    QVERIFY(!m_server->lines().contains(u"TOPIC #chan :"_s + typed));
    QVERIFY(A::topics(*m_window).value(Channel) != typed);
    // Closing the tab sends its own PART, which must be the one line written; after a kick there
    // must be none.
    if (what == u"close"_s)
        QCOMPARE(written(), QStringList{u"PART #chan :Leaving"_s});
    else if (what == u"kick"_s)
        QCOMPARE(written(), QStringList());

    // The typed text is appended with +, so its "%1" stays as it is. The same wording is expected
    // in all three cases.
    const QString line = u"*** Topic not changed: you are no longer an operator of #chan. Your text: "_s + typed;
    QCOMPARE(A::shownLines(*m_window, tab).constLast(), line);
    QCOMPARE(A::tabs(*m_window).contains(Channel), what != u"close"_s);
    // A status line of the client's own, and the text can be copied from it.
    ChatView* view = A::view(*m_window, tab);
    const ChatLine shown = view->line(view->lineCount() - 1);
    QCOMPARE(shown.nick, QString());
    QVERIFY(!shown.grey);
    // The whole view is copied, so the line is looked for at the end of the clipboard text, with
    // its markup as typed.
    view->selectAll();
    view->copy();
    QVERIFY(QGuiApplication::clipboard()->text().endsWith(line));
}

QTEST_MAIN(TestTopicEditor)
#include "tst_topiceditor.moc"

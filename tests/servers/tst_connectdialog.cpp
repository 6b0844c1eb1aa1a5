/*
 * Drives a real ConnectDialog through its named widgets and checks what ends up in the list, the
 * form, QSettings and the password store. A typical test seeds settings and m_store first, because
 * the dialog reads them while it is being built, then opens the dialog, wraps it in Form and
 * presses buttons with click(). Steps for a modal window are queued on a ModalWatcher before the
 * press that opens it, since that press does not return until the window is closed. init() gives
 * each test function and each data row an empty settings sandbox and a new in-memory password
 * backend, so tests share no stored state. Settings are keyed by a server id such as
 * irc.oftc.net_6667, while rows show the address irc.oftc.net:6667, with the favourite mark in
 * front where it applies.
 */
#include "ConnectDialog.h"
#include "ExpectedSheet.h"
#include "MemoryPasswordBackend.h"
#include "ModalWatcher.h"
#include "ServerCatalogue.h"
#include "ServerListDelegate.h"
#include "ServerPasswordStore.h"
#include "SettingsSandbox.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>

#include <algorithm>
#include <memory>

namespace {

// A favourite's row text starts with this prefix, so a lookup by text has to include it: selecting
// the bare address of a favourite finds no row. The value is fetched during static initialization,
// before main() has created the application object.
const QString mark = ServerCatalogue::favoritePrefix();

// A missing key and an empty value both come back as an empty string, so tests that care about the
// difference ask QSettings::contains() instead. Lists such as autojoin need toStringList(),
// because a QVariant holding several strings converts to an empty QString.
QString groupValue(const QString& id, const char* key)
{
    // The two-argument form of arg() fills both places in one pass, so a percent sign inside the
    // id is not taken for a placeholder.
    return QSettings().value(QStringLiteral("servers/%1/%2").arg(id, QLatin1String(key))).toString();
}

// QSettings has no empty groups: a group exists as long as some key lies below it. A false result
// therefore means that the server's last setting is gone, including keys in nested groups.
bool hasGroup(const QString& id)
{
    QSettings settings;
    settings.beginGroup(QStringLiteral("servers/") + id);
    return !settings.allKeys().isEmpty();
}

// An absent key reads as an empty list. Comparing with an empty list thus accepts both "never
// written" and "written empty".
QStringList stored(const char* key)
{
    return QSettings().value(QLatin1String(key)).toStringList();
}

// QSettings objects in one process that use the same file see each other's changes at once, so a
// dialog built right after this call reads the new value without a sync().
void store(const char* key, const QVariant& value)
{
    QSettings().setValue(QLatin1String(key), value);
}

// Writes a recognisable value for each setting, so a later check can tell a kept value from one
// the dialog wrote. The alternative nickname follows from the nickname: "bob" gives "bob_". No
// address key is written, which lets listAssembly see that opening the dialog adds it.
void storeServer(const QString& id, const QString& nick, bool ssl = false)
{
    QSettings settings;
    settings.beginGroup(QStringLiteral("servers/") + id);
    settings.setValue(QStringLiteral("nickname"), nick);
    settings.setValue(QStringLiteral("altnick"), nick + QLatin1Char('_'));
    settings.setValue(QStringLiteral("realname"), QStringLiteral("Stored Name"));
    settings.setValue(QStringLiteral("authmethod"), QStringLiteral("SASL PLAIN"));
    settings.setValue(QStringLiteral("autojoin"), QStringList{QStringLiteral("#stored")});
    settings.setValue(QStringLiteral("encoding"), QStringLiteral("KOI8-R"));
    settings.setValue(QStringLiteral("ssl"), ssl);
}

// Appends without looking for duplicates; listAssembly relies on that to put the same id in the
// list twice. The id goes in as given, even if it has no port or holds a slash.
void addCustom(const QString& id)
{
    QStringList list = stored("servers/customList");
    list.append(id);
    store("servers/customList", list);
}

// The widgets a user touches, by object name.
struct Form
{
    // The widgets belong to the dialog and the pointers are plain, so a Form must not be used
    // after its dialog is gone. findChild() searches the whole widget tree by object name;
    // renaming a widget in the dialog breaks the lookup at run time, not at compile time.
    explicit Form(QDialog& d)
        : host(d.findChild<QLineEdit*>(QStringLiteral("serverEdit")))
        , port(d.findChild<QLineEdit*>(QStringLiteral("portEdit")))
        , nick(d.findChild<QLineEdit*>(QStringLiteral("nicknameEdit")))
        , realName(d.findChild<QLineEdit*>(QStringLiteral("realNameEdit")))
        , channels(d.findChild<QLineEdit*>(QStringLiteral("channelsEdit")))
        , ssl(d.findChild<QCheckBox*>(QStringLiteral("sslCheck")))
        , list(d.findChild<QListWidget*>(QStringLiteral("serverList")))
    {
        // QVERIFY would merely return from this constructor and let the test go on with null
        // pointers, so a missing widget ends the whole run instead.
        if (!host || !port || !nick || !realName || !channels || !ssl || !list)
            qFatal("connection dialog without its named widgets");
    }

    // Read afresh on each call, in display order and with the favourite marks, so an index in the
    // result is also the row number in the list widget.
    QStringList rows() const
    {
        QStringList texts;
        for (int i = 0; i < list->count(); ++i)
            texts.append(list->item(i)->text());
        return texts;
    }
    QString current() const { return list->currentItem() ? list->currentItem()->text() : QString(); }
    // Gives the first match, or -1 when no row has exactly this text.
    int rowOf(const QString& text) const { return rows().indexOf(text); }
    // An unknown text becomes setCurrentRow(-1), which clears the selection rather than failing. A
    // typo here shows up later, as a wrong form or a "No server selected" message.
    void select(const QString& text) const { list->setCurrentRow(rowOf(text)); }

    QLineEdit* host;
    QLineEdit* port;
    QLineEdit* nick;
    QLineEdit* realName;
    QLineEdit* channels;
    QCheckBox* ssl;
    QListWidget* list;
};

// The press is synchronous: the connected slots, and a modal window they run, are finished when
// this returns. Results can be checked on the next line, but the answers for such a window must
// already be queued.
void click(QDialog& dialog, const char* button)
{
    auto* b = dialog.findChild<QPushButton*>(QLatin1String(button));
    if (!b)
        qFatal("no button %s", button);
    b->click();
}

// Fills the server edit dialog's fields and presses Save.
ModalWatcher::Step fillEditDialog(const QString& host, const QString& port, const QString& nick = QString(),
                                  const QString& password = QString())
{
    // Captures by value, because the step runs after this function has returned and its parameters
    // are gone.
    return [=](QWidget* modal) {
        modal->findChild<QLineEdit*>(QStringLiteral("serverEdit"))->setText(host);
        modal->findChild<QLineEdit*>(QStringLiteral("portEdit"))->setText(port);
        // Null and empty differ here. The default QString() is null and leaves the field as the
        // dialog filled it, while a non-null empty string would clear it. Host and port have no
        // such test, so a null host does empty that field, as addServer uses.
        if (!nick.isNull())
            modal->findChild<QLineEdit*>(QStringLiteral("nicknameEdit"))->setText(nick);
        if (!password.isNull())
            modal->findChild<QLineEdit*>(QStringLiteral("passwordEdit"))->setText(password);
        // The edit dialog's Save button carries the same object name as the main dialog's Connect
        // button. The search starts at the modal window, so the two are not mixed up.
        ModalWatcher::clickNamedButton(modal, QStringLiteral("connectButton"));
    };
}

} // namespace

// Qt Test runs the private slots in the order they are declared here and pairs a function with the
// rows of its _data twin by name. A new test has to be declared in this section to run at all.
class TestConnectDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void builtInCatalogue();
    void listAssembly();
    void preselection_data();
    void preselection();
    void duplicateRowsOfOneServer();
    void handTypedServerKeepsItsGroup();
    void formFilling();
    void connectChecks_data();
    void connectChecks();
    void storedValuesAreChecked();
    void connectWritesBackShownServer();
    void editedAddressIsNotWrittenBack();
    void passwordsReadOnlyOnUse();

    void favouriteToggle();
    void menuOutsideEntries();
    void menuEditAndDelete();
    void addServer();
    void addRefusals();
    void addDeletedBuiltIn();
    void addHostWithUnderscore();
    void editKeepsAddressAndFlags();
    void editToNewAddress();
    void editOntoAnotherRow_data();
    void editOntoAnotherRow();
    void editWhenPasswordUnreadable();
    void deleteOwnServer();
    void deleteBuiltIn();
    void deleteAnsweredNo();
    void nothingSelected();
    void confirmationTheme_data();
    void confirmationTheme();
    void errorBoxTheme_data();
    void errorBoxTheme();

    void delegatePaint_data();
    void delegatePaint();
    void themes_data();
    void themes();

private:
    std::unique_ptr<SettingsSandbox> m_sandbox;
    // Not owned: init() hands the backend itself to ServerPasswordStore and keeps this pointer for
    // seeding entries and reading the counters. It changes with each init() and must not be used
    // once cleanupTestCase() has replaced the backend.
    MemoryPasswordBackend* m_store = nullptr;
    // Messages from the store's failure reporter, emptied in init() so that counts start from zero
    // in each test.
    QStringList m_reports;
};

// The sandbox has to exist before the first dialog or QSettings access of the tests. The reporter
// is installed once for the whole run and writes to a member of this object, so cleanupTestCase()
// has to take it out again.
void TestConnectDialog::initTestCase()
{
    m_sandbox = std::make_unique<SettingsSandbox>();
    QVERIFY(m_sandbox->isValid());
    ServerPasswordStore::setFailureReporter([this](const QString& message) { m_reports.append(message); });
}

// Runs before each test function and also before each data row, so one row's settings or passwords
// cannot leak into the next.
void TestConnectDialog::init()
{
    m_sandbox->clear();
    auto backend = std::make_unique<MemoryPasswordBackend>();
    // The raw pointer must be taken before the move on the next line, which leaves the unique_ptr
    // empty.
    m_store = backend.get();
    ServerPasswordStore::setBackend(std::move(backend));
    m_reports.clear();
}

// The backend and the reporter are global to ServerPasswordStore, so both are taken out while the
// members they touch still exist. The sandbox goes last.
void TestConnectDialog::cleanupTestCase()
{
    ServerPasswordStore::setBackend(nullptr);
    ServerPasswordStore::setFailureReporter(nullptr);
    m_sandbox.reset();
}

// With nothing stored, the list consists of the built-in servers, and merely opening the dialog
// records an address for each of them without creating a custom list.
void TestConnectDialog::builtInCatalogue()
{
    ConnectDialog dialog;
    Form form(dialog);
    // This count is the base of the other totals in these tests, such as 71 + 2 or 72 + 50. Adding
    // or dropping a built-in server means adjusting them too.
    QCOMPARE(form.list->count(), 72);
    QCOMPARE(form.current(), ServerCatalogue::defaultAddress());
    QCOMPARE(form.host->text(), ServerCatalogue::defaultHost());
    QCOMPARE(form.port->text(), QStringLiteral("6667"));
    QCOMPARE(form.host->placeholderText(), ServerCatalogue::defaultHost());
    // Sorting a copy with the catalogue's own comparison must change nothing, which checks the
    // order without spelling out the rows.
    QStringList sorted = form.rows();
    std::sort(sorted.begin(), sorted.end(), ServerCatalogue::serverOrderLess);
    QCOMPARE(form.rows(), sorted);
    const QStringList defaults = ServerCatalogue::defaultServers();
    for (const QString& address : defaults)
        QCOMPARE(groupValue(ServerCatalogue::idFromAddress(address), "address"), address);
    QVERIFY(!QSettings().contains(QStringLiteral("servers/customList")));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Connect to IRC Server"));
    QCOMPARE(dialog.minimumSize(), dialog.maximumSize()); // fixed size
}

// Mixes the cases that shape the list: a custom entry stored twice, one whose id holds a slash,
// one without a port, a deleted built-in server and a favourite.
void TestConnectDialog::listAssembly()
{
    addCustom(QStringLiteral("c.example.org_1"));
    addCustom(QStringLiteral("c.example.org_1"));
    addCustom(QStringLiteral("nested/host_1"));
    addCustom(QStringLiteral("weird"));
    store("servers/deletedDefaultServers", QStringList{QStringLiteral("irc.oftc.net_6667")});
    store("servers/favorites", QStringList{QStringLiteral("c.example.org_1")});
    storeServer(QStringLiteral("c.example.org_1"), QStringLiteral("bob"));
    m_store->entries.insert(QStringLiteral("c.example.org_1"), QStringLiteral("pw"));

    ConnectDialog dialog;
    Form form(dialog);
    // The 72 built-in servers less the deleted irc.oftc.net make 71. Of the four custom entries
    // two rows remain: c.example.org_1, shown once although stored twice, and weird. The id
    // nested/host_1 gets no row.
    QCOMPARE(form.list->count(), 71 + 2);
    QCOMPARE(form.rows().first(), mark + QStringLiteral("c.example.org:1"));
    QVERIFY(!form.rows().contains(QStringLiteral("irc.oftc.net:6667")));
    QVERIFY(form.rows().contains(QStringLiteral("weird")));
    QCOMPARE(groupValue(QStringLiteral("c.example.org_1"), "address"), QStringLiteral("c.example.org:1"));
    QCOMPARE(groupValue(QStringLiteral("weird"), "address"), QStringLiteral("weird"));
    // The slash would make QSettings put the entry into a group inside another group, so the
    // dialog is expected to write no address for it either.
    QVERIFY(!QSettings().contains(QStringLiteral("servers/nested/host_1/address")));
    QCOMPARE(m_store->reads, 0); // opening reads no password
}

// The last element of the history names the last server. Each row gives the text expected to be
// current and the custom list expected afterwards, which stays empty unless the history adds a
// row.
void TestConnectDialog::preselection_data()
{
    QTest::addColumn<QStringList>("history");
    QTest::addColumn<QStringList>("favourites");
    QTest::addColumn<QString>("current");
    QTest::addColumn<QStringList>("customList"); // written only when the history adds a row

    const QString def = ServerCatalogue::defaultAddress();
    QTest::newRow("listed last server") << QStringList{QStringLiteral("a:1"), QStringLiteral("irc.oftc.net:6667")}
                                        << QStringList() << "irc.oftc.net:6667" << QStringList();
    QTest::newRow("unlisted last server") << QStringList{QStringLiteral("new.example:7000")} << QStringList()
                                          << "new.example:7000" << QStringList{QStringLiteral("new.example_7000")};
    // Two colons make the last entry malformed. The default server is then expected, not the valid
    // entry before it: the search does not go further back in the history.
    QTest::newRow("malformed last server") << QStringList{QStringLiteral("irc.oftc.net:6667"), QStringLiteral("a:b:1")}
                                           << QStringList() << def << QStringList();
    QTest::newRow("last server names a nested group") << QStringList{QStringLiteral("a b/c:1")} << QStringList()
                                                      << def << QStringList();
    // Both the default server and irc.2600.net are favourites and there is no history, and the
    // marked irc.2600.net row is the one expected to be current.
    QTest::newRow("favourite default") << QStringList()
                                       << QStringList{ServerCatalogue::idFromAddress(def),
                                                      QStringLiteral("irc.2600.net_6667")}
                                       << mark + QStringLiteral("irc.2600.net:6667") << QStringList();
    QTest::newRow("favourite last server") << QStringList{QStringLiteral("irc.oftc.net:6667")}
                                           << QStringList{QStringLiteral("irc.oftc.net_6667")}
                                           << mark + QStringLiteral("irc.oftc.net:6667") << QStringList();
}

void TestConnectDialog::preselection()
{
    QFETCH(QStringList, history);
    QFETCH(QStringList, favourites);
    QFETCH(QString, current);
    QFETCH(QStringList, customList);
    store("connection/history", history);
    store("servers/favorites", favourites);
    storeServer(QStringLiteral("irc.oftc.net_6667"), QStringLiteral("oftcnick"));

    ConnectDialog dialog;
    Form form(dialog);
    QCOMPARE(form.current(), current);
    // cleanAddress() takes the favourite mark off, since the form shows the bare host and port
    // even when the row is marked.
    QCOMPARE(form.host->text() + QLatin1Char(':') + form.port->text(), ServerCatalogue::cleanAddress(current));
    if (current.contains(QLatin1String("oftc")))
        QCOMPARE(form.nick->text(), QStringLiteral("oftcnick"));
    if (!customList.isEmpty())
        QCOMPARE(form.rows().last(), current); // appended, not sorted
    // Checked for the rows that expect no change as well, so preselecting a listed server must not
    // add it to the custom list.
    QCOMPARE(stored("servers/customList"), customList);
}

// Rows are matched by text when the history is applied. "a:01" and "a:1" differ, so a second row
// appears for the same id, and a_1 is then in the custom list twice. The test pins this outcome.
void TestConnectDialog::duplicateRowsOfOneServer()
{
    // A stored address that differs from the history's text by a leading zero.
    QSettings().setValue(QStringLiteral("servers/a_1/address"), QStringLiteral("a:01"));
    addCustom(QStringLiteral("a_1"));
    store("connection/history", QStringList{QStringLiteral("a:1")});
    ConnectDialog dialog;
    Form form(dialog);
    QVERIFY(form.rows().contains(QStringLiteral("a:01")));
    QCOMPARE(form.current(), QStringLiteral("a:1"));
    QCOMPARE(stored("servers/customList"), QStringList({QStringLiteral("a_1"), QStringLiteral("a_1")}));
}

// The server is in the history and has a settings group but is in no list. Adding its row must
// fill the form from that group, and connecting must change just what the form shows: the nickname
// becomes bobby, while bob_, the encoding and the password stay.
void TestConnectDialog::handTypedServerKeepsItsGroup()
{
    // What the main window leaves after a connection typed by hand.
    const QString id = QStringLiteral("hand.example_7000");
    storeServer(id, QStringLiteral("bob"));
    store("connection/history", QStringList{QStringLiteral("hand.example:7000")});
    m_store->entries.insert(id, QStringLiteral("pw"));
    ConnectDialog dialog;
    Form form(dialog);
    QCOMPARE(form.current(), QStringLiteral("hand.example:7000"));
    QCOMPARE(form.nick->text(), QStringLiteral("bob"));
    form.nick->setText(QStringLiteral("bobby"));
    click(dialog, "connectButton");
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(groupValue(id, "nickname"), QStringLiteral("bobby"));
    QCOMPARE(groupValue(id, "altnick"), QStringLiteral("bob_"));
    QCOMPARE(groupValue(id, "encoding"), QStringLiteral("KOI8-R"));
    QCOMPARE(m_store->entries.value(id), QStringLiteral("pw"));
    QCOMPARE(dialog.activeServerConfig().password, QStringLiteral("pw"));
}

// The order of the selections matters. The first fills the form, the second shows that an entry
// without a port leaves the nickname alone, and the third shows that a server without settings
// clears what was left over.
void TestConnectDialog::formFilling()
{
    storeServer(QStringLiteral("irc.oftc.net_6667"), QStringLiteral("oftcnick"), true);
    addCustom(QStringLiteral("weird"));
    ConnectDialog dialog;
    Form form(dialog);

    form.select(QStringLiteral("irc.oftc.net:6667"));
    QCOMPARE(form.host->text(), QStringLiteral("irc.oftc.net"));
    QCOMPARE(form.nick->text(), QStringLiteral("oftcnick"));
    QCOMPARE(form.realName->text(), QStringLiteral("Stored Name"));
    QCOMPARE(form.channels->text(), QStringLiteral("#stored"));
    QVERIFY(form.ssl->isChecked());

    form.select(QStringLiteral("weird")); // no id: the other fields stay
    QCOMPARE(form.host->text(), QStringLiteral("weird"));
    // "weird" names no port, so the form falls back to 6667.
    QCOMPARE(form.port->text(), QStringLiteral("6667"));
    QCOMPARE(form.nick->text(), QStringLiteral("oftcnick"));

    form.select(QStringLiteral("irc.efnet.org:6667")); // a built-in entry without settings
    QVERIFY(form.nick->text().isEmpty());
    QVERIFY(form.channels->text().isEmpty());
    QVERIFY(!form.ssl->isChecked());
}

// The message column is a fragment expected in the error box; an empty one means that the
// connection is accepted. The port rows sit on both sides of the limits: 0 and 65536 are refused,
// 1 and 65535 pass.
void TestConnectDialog::connectChecks_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("nick");
    QTest::addColumn<QString>("realName");
    QTest::addColumn<QString>("message");
    const QString required = QStringLiteral("Server and nickname are required!");
    const QString range = QStringLiteral("Port must be between 1 and 65535");
    QTest::newRow("host of spaces") << "   " << "6667" << "bob" << "" << required;
    QTest::newRow("no nick") << "irc.x.org" << "6667" << "  " << "" << required;
    // Host, nickname and port are all wrong here, so the expected text also fixes the order: the
    // required fields are checked before the port range.
    QTest::newRow("both fail") << "" << "0" << "" << "" << required;
    QTest::newRow("port 0") << "irc.x.org" << "0" << "bob" << "" << range;
    QTest::newRow("port 65536") << "irc.x.org" << "65536" << "bob" << "" << range;
    QTest::newRow("port letters") << "irc.x.org" << "abc" << "bob" << "" << range;
    QTest::newRow("port empty") << "irc.x.org" << "" << "bob" << "" << range;
    QTest::newRow("host space") << "irc x.org" << "6667" << "bob" << "" << "server address";
    QTest::newRow("host slash") << "irc.x.org/y" << "6667" << "bob" << "" << "server address";
    QTest::newRow("host backslash") << "irc\\x" << "6667" << "bob" << "" << "server address";
    QTest::newRow("host control") << "irc\u0001x" << "6667" << "bob" << "" << "server address";
    QTest::newRow("nick space") << "irc.x.org" << "6667" << "b ob" << "" << "The nickname";
    // IRC ends a message at CR LF, so a nickname like this would send QUIT as a command of its
    // own.
    QTest::newRow("nick line break") << "irc.x.org" << "6667" << "bob\r\nQUIT :x" << "" << "The nickname";
    QTest::newRow("real name LF") << "irc.x.org" << "6667" << "bob" << "Bob\nQUIT" << "real name";
    // The NUL is appended as a QChar because a plain C string would end at it, and the row would
    // then test the harmless name "Bob".
    QTest::newRow("real name NUL") << "irc.x.org" << "6667" << "bob" << QStringLiteral("Bob") + QChar(0) << "real name";
    QTest::newRow("port 1") << "irc.x.org" << "1" << "bob" << "" << QString();
    QTest::newRow("port 65535") << "irc.x.org" << "65535" << "bob" << "Bob Smith" << QString();
}

void TestConnectDialog::connectChecks()
{
    QFETCH(QString, host);
    QFETCH(QString, port);
    QFETCH(QString, nick);
    QFETCH(QString, realName);
    QFETCH(QString, message);
    // A known history lets the refused rows show that a failed connection adds nothing to it.
    store("connection/history", QStringList{QStringLiteral("irc.oftc.net:6667")});
    ConnectDialog dialog;
    dialog.show();
    Form form(dialog);
    form.host->setText(host);
    form.port->setText(port);
    form.nick->setText(nick);
    form.realName->setText(realName);
    QSignalSpy accepted(&dialog, &QDialog::accepted);
    ModalWatcher watcher;
    // An answer is queued just for the rows that expect an error. On the others a message box
    // would have no step and turn up in unexpected().
    if (!message.isEmpty())
        watcher.answerMessageBox(QStringLiteral("connectButton"));
    click(dialog, "connectButton");
    QVERIFY(watcher.unexpected().isEmpty());
    QCOMPARE(watcher.pendingSteps(), 0);
    if (message.isEmpty()) {
        QCOMPARE(accepted.count(), 1);
        QCOMPARE(stored("connection/history").last(), host + QLatin1Char(':') + port);
        return;
    }
    QCOMPARE(accepted.count(), 0);
    QVERIFY(dialog.isVisible());
    QCOMPARE(watcher.messages().size(), 1);
    // The watcher reports a box as its title, a colon and its text, so this checks the title and
    // the next line the text.
    QVERIFY2(watcher.messages().first().startsWith(QLatin1String("Error: ")), qPrintable(watcher.messages().first()));
    QVERIFY2(watcher.messages().first().contains(message), qPrintable(watcher.messages().first()));
    QCOMPARE(stored("connection/history"), QStringList{QStringLiteral("irc.oftc.net:6667")});
}

// Three dialogs in turn, with one more stored value repaired before each: first the nickname is
// bad, then only the alternative nickname, then both are good and the connection goes through.
// Values from the settings must pass the same checks as typed ones.
void TestConnectDialog::storedValuesAreChecked()
{
    storeServer(QStringLiteral("irc.oftc.net_6667"), QStringLiteral("bad nick"));
    // The second channel holds a BEL character, which a channel name may not contain. It raises no
    // error; the last dialog is expected to drop it and join just #ok.
    QSettings().setValue(QStringLiteral("servers/irc.oftc.net_6667/autojoin"),
                         QStringList{QStringLiteral("#ok"), QStringLiteral("#bell\u0007")});
    ConnectDialog dialog;
    dialog.show();
    Form form(dialog);
    form.select(QStringLiteral("irc.oftc.net:6667"));
    form.host->clear(); // retyped: no write-back, the stored nickname is used
    form.host->setText(QStringLiteral("irc.oftc.net"));
    // The good nickname in the form does not help: once the address has been retyped, the stored
    // "bad nick" is used and refused.
    form.nick->setText(QStringLiteral("good"));
    ModalWatcher watcher;
    watcher.answerMessageBox(QStringLiteral("connectButton"));
    QSignalSpy accepted(&dialog, &QDialog::accepted);
    click(dialog, "connectButton");
    QCOMPARE(accepted.count(), 0);
    QCOMPARE(watcher.messages().size(), 1);
    QVERIFY(watcher.messages().first().contains(QLatin1String("The nickname")));
    QVERIFY(!QSettings().contains(QStringLiteral("connection/history")));

    // The alternative nickname is checked too.
    QSettings().setValue(QStringLiteral("servers/irc.oftc.net_6667/nickname"), QStringLiteral("fine"));
    ConnectDialog altDialog;
    // This dialog's address is not retyped. The nickname "fine" passes, and the alternative
    // nickname "bad nick_", which storeServer() derived from the old nickname, is what stops it.
    Form altForm(altDialog);
    altForm.select(QStringLiteral("irc.oftc.net:6667"));
    watcher.answerMessageBox(QStringLiteral("connectButton"));
    click(altDialog, "connectButton");
    QCOMPARE(altDialog.result(), int(QDialog::Rejected));
    QVERIFY(watcher.messages().last().contains(QLatin1String("alternative nickname")));

    QSettings().setValue(QStringLiteral("servers/irc.oftc.net_6667/altnick"), QStringLiteral("fine_"));
    ConnectDialog second;
    Form form2(second);
    form2.select(QStringLiteral("irc.oftc.net:6667"));
    form2.host->clear();
    form2.host->setText(QStringLiteral("irc.oftc.net"));
    click(second, "connectButton");
    QCOMPARE(second.result(), int(QDialog::Accepted));
    QCOMPARE(second.activeServerConfig().nickname, QStringLiteral("fine"));
    QCOMPARE(second.activeServerConfig().autojoin, QStringList{QStringLiteral("#ok")});
    QVERIFY(watcher.unexpected().isEmpty());
}

// When the address is left as the list filled it, connecting saves the form into that server's
// group. Settings without a field in this dialog, such as altnick, authmethod and encoding, and
// the stored password must survive.
void TestConnectDialog::connectWritesBackShownServer()
{
    const QString id = QStringLiteral("irc.oftc.net_6667");
    storeServer(id, QStringLiteral("oldnick"), true);
    m_store->entries.insert(id, QStringLiteral("pw"));
    ConnectDialog dialog;
    Form form(dialog);
    form.select(QStringLiteral("irc.oftc.net:6667"));
    form.nick->setText(QStringLiteral("newnick"));
    // One channel lacks its # and a space follows the comma: "linux, #help" is expected to be
    // stored as the two entries #linux and #help.
    form.channels->setText(QStringLiteral("linux, #help"));
    form.ssl->setChecked(false);
    click(dialog, "connectButton");
    QCOMPARE(dialog.result(), int(QDialog::Accepted));

    QCOMPARE(groupValue(id, "nickname"), QStringLiteral("newnick"));
    QCOMPARE(QSettings().value(QStringLiteral("servers/%1/autojoin").arg(id)).toStringList(),
             QStringList({QStringLiteral("#linux"), QStringLiteral("#help")}));
    QCOMPARE(QSettings().value(QStringLiteral("servers/%1/ssl").arg(id)).toBool(), false);
    QCOMPARE(groupValue(id, "altnick"), QStringLiteral("oldnick_"));
    QCOMPARE(groupValue(id, "authmethod"), QStringLiteral("SASL PLAIN"));
    QCOMPARE(groupValue(id, "encoding"), QStringLiteral("KOI8-R"));
    QCOMPARE(m_store->entries.value(id), QStringLiteral("pw"));

    const ServerConfig result = dialog.activeServerConfig();
    QCOMPARE(result.nickname, QStringLiteral("newnick"));
    QCOMPARE(result.password, QStringLiteral("pw"));
    QCOMPARE(result.ssl, false);
    QCOMPARE(dialog.server(), QStringLiteral("irc.oftc.net"));
    QCOMPARE(dialog.port(), 6667);
    QCOMPARE(stored("connection/history"), QStringList{QStringLiteral("irc.oftc.net:6667")});
}

// Touching the host or port, even to type the same text again, cuts the tie between form and list
// entry. The group is then not written, and its stored values win over the form.
void TestConnectDialog::editedAddressIsNotWrittenBack()
{
    const QString id = QStringLiteral("irc.oftc.net_6667");
    storeServer(id, QStringLiteral("stored"), true);
    // An empty stored real name is the one gap in the group, so the typed name is expected to fill
    // it, while nickname, channels and TLS come from the settings.
    QSettings().setValue(QStringLiteral("servers/%1/realname").arg(id), QString());
    ConnectDialog dialog;
    Form form(dialog);
    form.select(QStringLiteral("irc.oftc.net:6667"));
    form.port->clear(); // retyped, to the same text
    form.port->setText(QStringLiteral("6667"));
    form.nick->setText(QStringLiteral("typed"));
    form.realName->setText(QStringLiteral("Typed Name"));
    form.channels->setText(QStringLiteral("#typed"));
    form.ssl->setChecked(false);
    click(dialog, "connectButton");
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(groupValue(id, "nickname"), QStringLiteral("stored"));

    const ServerConfig result = dialog.activeServerConfig();
    QCOMPARE(result.nickname, QStringLiteral("stored"));
    QCOMPARE(result.realName, QStringLiteral("Typed Name"));
    QCOMPARE(result.autojoin, QStringList{QStringLiteral("#stored")});
    QCOMPARE(result.ssl, true); // stored TLS wins over the box
    QCOMPARE(dialog.nickname(), QStringLiteral("stored"));
}

// Reading a password can be slow or prompt the user with a real keyring, so fifty stored servers
// must cost no read on opening and a single one on connecting. The differing values pw0 to pw49
// show that the right entry was read.
void TestConnectDialog::passwordsReadOnlyOnUse()
{
    for (int i = 0; i < 50; ++i) {
        const QString id = QStringLiteral("own%1.example_6667").arg(i);
        addCustom(id);
        storeServer(id, QStringLiteral("n%1").arg(i));
        m_store->entries.insert(id, QStringLiteral("pw%1").arg(i));
    }
    ConnectDialog dialog;
    Form form(dialog);
    QCOMPARE(form.list->count(), 72 + 50);
    QCOMPARE(m_store->reads, 0);
    form.select(QStringLiteral("own7.example:6667"));
    click(dialog, "connectButton");
    QCOMPARE(m_store->reads, 1);
    QCOMPARE(dialog.activeServerConfig().password, QStringLiteral("pw7"));
}

void TestConnectDialog::favouriteToggle()
{
    ConnectDialog dialog;
    dialog.show();
    Form form(dialog);
    const QString address = QStringLiteral("irc.rizon.net:6667");
    // Valid until the next toggle: a favourite moves to another row, so the item is looked up
    // again before each of the later menus.
    QListWidgetItem* item = form.list->item(form.rowOf(address));
    ModalWatcher watcher;
    watcher.chooseMenuItem(QStringLiteral("Add to Favorites"));
    // Emitting the signal stands in for a right click. Its position is in viewport coordinates, as
    // visualItemRect() gives them, and the menu runs inside the call, so its answer is queued
    // first.
    emit form.list->customContextMenuRequested(form.list->visualItemRect(item).center());
    QCOMPARE(watcher.pendingSteps(), 0);
    QCOMPARE(stored("servers/favorites"), QStringList{QStringLiteral("irc.rizon.net_6667")});
    QCOMPARE(form.rows().first(), mark + address);
    QCOMPARE(form.current(), mark + address);
    QCOMPARE(form.host->text(), QStringLiteral("irc.rizon.net"));

    // A second favourite sorts among the first by address.
    watcher.chooseMenuItem(QStringLiteral("Add to Favorites"));
    item = form.list->item(form.rowOf(QStringLiteral("irc.afternet.org:6667")));
    emit form.list->customContextMenuRequested(form.list->visualItemRect(item).center());
    QCOMPARE(form.rows().mid(0, 2), QStringList({mark + QStringLiteral("irc.afternet.org:6667"), mark + address}));

    watcher.chooseMenuItem(QStringLiteral("Remove from Favorites"));
    item = form.list->item(form.rowOf(mark + address));
    emit form.list->customContextMenuRequested(form.list->visualItemRect(item).center());
    QCOMPARE(stored("servers/favorites"), QStringList{QStringLiteral("irc.afternet.org_6667")});
    // Row 0 now holds the one favourite left. An index above 1 shows that the server went back to
    // its sorted place and did not just slip below the favourites.
    QVERIFY(form.rowOf(address) > 1);
    QCOMPARE(form.current(), address);
    QVERIFY(watcher.unexpected().isEmpty());
}

// A right click below the last row must open no menu and leave the current row as it is.
void TestConnectDialog::menuOutsideEntries()
{
    addCustom(QStringLiteral("only.example_1"));
    // Marking the built-in servers as deleted leaves a list of one row, so there is empty space
    // near the bottom of the viewport to click on.
    store("servers/deletedDefaultServers", [] {
        QStringList ids;
        const QStringList defaults = ServerCatalogue::defaultServers();
        for (const QString& a : defaults)
            ids.append(ServerCatalogue::idFromAddress(a));
        return ids;
    }());
    ConnectDialog dialog;
    dialog.show();
    Form form(dialog);
    QCOMPARE(form.rows(), QStringList{QStringLiteral("only.example:1")});
    ModalWatcher watcher;
    // A menu would run inside this call and be closed there as unexpected.
    emit form.list->customContextMenuRequested(QPoint(5, form.list->viewport()->height() - 3));
    QVERIFY(watcher.unexpected().isEmpty());
    QCOMPARE(form.current(), QStringLiteral("only.example:1"));
}

void TestConnectDialog::menuEditAndDelete()
{
    ConnectDialog dialog;
    dialog.show();
    Form form(dialog);
    const QString address = QStringLiteral("irc.rizon.net:6667");
    // Worked out anew on each call, because selecting the row scrolls the list and the first
    // position would then point at another server.
    const auto pos = [&] { return form.list->visualItemRect(form.list->item(form.rowOf(address))).center(); };
    ModalWatcher watcher;
    QString title;
    watcher.chooseMenuItem(QStringLiteral("Edit"));
    // Steps are used up in order: the first answers the menu, this one the edit dialog that the
    // chosen entry opens. Cancelling it leaves the server in place for the Delete part below.
    watcher.onNext([&title](QWidget* modal) {
        title = modal->windowTitle();
        ModalWatcher::clickNamedButton(modal, QStringLiteral("cancelButton"));
    });
    emit form.list->customContextMenuRequested(pos());
    QCOMPARE(title, QStringLiteral("Edit ") + address);
    QCOMPARE(form.current(), address); // the row under the pointer became current

    watcher.chooseMenuItem(QStringLiteral("Delete"));
    watcher.answerMessageBox(QStringLiteral("yesButton"));
    emit form.list->customContextMenuRequested(pos()); // the list has scrolled to the row
    QCOMPARE(watcher.pendingSteps(), 0);
    QVERIFY(!form.rows().contains(address));
    QCOMPARE(stored("servers/deletedDefaultServers"), QStringList{QStringLiteral("irc.rizon.net_6667")});
    QVERIFY(watcher.unexpected().isEmpty());
}

void TestConnectDialog::addServer()
{
    ConnectDialog dialog;
    dialog.show();
    Form form(dialog);
    ModalWatcher watcher;

    // Cancel changes nothing.
    watcher.onNext([](QWidget* modal) {
        // A failed QCOMPARE returns from this lambda alone, not from the test, and does so before
        // the click that closes the dialog.
        QCOMPARE(modal->windowTitle(), QStringLiteral("Add IRC Server"));
        QCOMPARE(modal->findChild<QLineEdit*>(QStringLiteral("serverEdit"))->text(), QString());
        QCOMPARE(modal->findChild<QLineEdit*>(QStringLiteral("portEdit"))->text(), QStringLiteral("6667"));
        ModalWatcher::clickNamedButton(modal, QStringLiteral("cancelButton"));
    });
    click(dialog, "addButton");
    QCOMPARE(form.list->count(), 72);
    QVERIFY(!QSettings().contains(QStringLiteral("servers/customList")));

    watcher.onNext(fillEditDialog(QStringLiteral("mine.example.org"), QStringLiteral("7000"),
                                  QStringLiteral("me"), QStringLiteral("hunter2")));
    click(dialog, "addButton");
    QCOMPARE(form.list->count(), 73);
    QCOMPARE(form.current(), QStringLiteral("mine.example.org:7000"));
    QCOMPARE(form.nick->text(), QStringLiteral("me"));
    QCOMPARE(stored("servers/customList"), QStringList{QStringLiteral("mine.example.org_7000")});
    QCOMPARE(groupValue(QStringLiteral("mine.example.org_7000"), "address"), QStringLiteral("mine.example.org:7000"));
    QCOMPARE(m_store->entries.value(QStringLiteral("mine.example.org_7000")), QStringLiteral("hunter2"));
    // The password belongs in the password store; the settings file must not contain it in plain
    // text.
    QVERIFY(!m_sandbox->fileContents().contains("hunter2"));
    QStringList sorted = form.rows();
    std::sort(sorted.begin(), sorted.end(), ServerCatalogue::serverOrderLess);
    QCOMPARE(form.rows(), sorted);

    // An empty host is a server like any other.
    watcher.onNext(fillEditDialog(QString(), QStringLiteral("6667")));
    click(dialog, "addButton");
    // An empty host and port 6667 make the address ":6667" and the id "_6667".
    QCOMPARE(form.current(), QStringLiteral(":6667"));
    QVERIFY(stored("servers/customList").contains(QStringLiteral("_6667")));
    QVERIFY(watcher.unexpected().isEmpty());
}

// Two refusals: an address that cannot be split into host and port, and one already listed.
// Neither may leave a row, a custom entry or a password behind.
void TestConnectDialog::addRefusals()
{
    ConnectDialog dialog;
    dialog.show();
    Form form(dialog);
    ModalWatcher watcher;
    // With port 1 this becomes a:b:1, whose two colons leave no clear place to split.
    watcher.onNext(fillEditDialog(QStringLiteral("a:b"), QStringLiteral("1")));
    watcher.answerMessageBox();
    click(dialog, "addButton");
    QCOMPARE(watcher.messages(), QStringList{QStringLiteral("Invalid format: Please use the format host:port")});
    QCOMPARE(form.list->count(), 72);

    // Starts from the first row, so that the jump to the existing irc.oftc.net row can be seen.
    form.list->setCurrentRow(0);
    watcher.onNext(fillEditDialog(QStringLiteral("irc.oftc.net"), QStringLiteral("6667")));
    watcher.answerMessageBox();
    click(dialog, "addButton");
    QCOMPARE(watcher.messages().last(), QStringLiteral("Add Server: This server already exists in the list."));
    QCOMPARE(form.current(), QStringLiteral("irc.oftc.net:6667"));
    QCOMPARE(form.list->count(), 72);
    QVERIFY(!QSettings().contains(QStringLiteral("servers/customList")));
    QVERIFY(m_store->entries.isEmpty());
    QVERIFY(watcher.unexpected().isEmpty());
}

// Adding a deleted built-in server back takes its id off the deleted list instead of making it a
// custom entry. Two are deleted, 72 - 2 = 70 rows, so the test also sees that the other one stays
// deleted.
void TestConnectDialog::addDeletedBuiltIn()
{
    const QString id = QStringLiteral("irc.oftc.net_6667");
    store("servers/deletedDefaultServers", QStringList{id, QStringLiteral("irc.efnet.org_6667")});
    ConnectDialog dialog;
    dialog.show();
    Form form(dialog);
    QCOMPARE(form.list->count(), 70);
    ModalWatcher watcher;
    watcher.onNext(fillEditDialog(QStringLiteral("irc.oftc.net"), QStringLiteral("6667"), QStringLiteral("back")));
    click(dialog, "addButton");
    QCOMPARE(stored("servers/deletedDefaultServers"), QStringList{QStringLiteral("irc.efnet.org_6667")});
    QCOMPARE(groupValue(id, "nickname"), QStringLiteral("back"));
    QVERIFY(!stored("servers/customList").contains(id)); // built-in again
    ConnectDialog next;
    QVERIFY(Form(next).rows().contains(QStringLiteral("irc.oftc.net:6667")));
}

// The id joins host and port with an underscore, so my_host.example_7000 has two of them and the
// last one is the separator. The second dialog, built from settings alone, proves that the id
// turns back into the right address.
void TestConnectDialog::addHostWithUnderscore()
{
    {
        ConnectDialog dialog;
        dialog.show();
        ModalWatcher watcher;
        watcher.onNext(fillEditDialog(QStringLiteral("my_host.example"), QStringLiteral("7000")));
        click(dialog, "addButton");
        QVERIFY(watcher.unexpected().isEmpty());
    }
    QCOMPARE(groupValue(QStringLiteral("my_host.example_7000"), "address"), QStringLiteral("my_host.example:7000"));
    ConnectDialog next;
    QVERIFY(Form(next).rows().contains(QStringLiteral("my_host.example:7000")));
}

// An edit that keeps the address must stay in place: same row, same favourite mark, and the TLS
// flag and password unchanged although just the nickname was altered.
void TestConnectDialog::editKeepsAddressAndFlags()
{
    const QString id = QStringLiteral("irc.oftc.net_6667");
    storeServer(id, QStringLiteral("old"), true);
    store("servers/favorites", QStringList{id});
    m_store->entries.insert(id, QStringLiteral("pw"));
    ConnectDialog dialog;
    dialog.show();
    Form form(dialog);
    form.select(mark + QStringLiteral("irc.oftc.net:6667"));
    const int row = form.list->currentRow();
    ModalWatcher watcher;
    watcher.onNext([](QWidget* modal) {
        QCOMPARE(modal->windowTitle(), QStringLiteral("Edit irc.oftc.net:6667"));
        QCOMPARE(modal->findChild<QLineEdit*>(QStringLiteral("passwordEdit"))->text(), QStringLiteral("pw"));
        QCOMPARE(modal->findChild<QLineEdit*>(QStringLiteral("altNickEdit"))->text(), QStringLiteral("old_"));
        modal->findChild<QLineEdit*>(QStringLiteral("nicknameEdit"))->setText(QStringLiteral("renamed"));
        ModalWatcher::clickNamedButton(modal, QStringLiteral("connectButton"));
    });
    click(dialog, "editButton");
    QVERIFY(watcher.unexpected().isEmpty());
    QCOMPARE(form.list->currentRow(), row);
    QCOMPARE(form.current(), mark + QStringLiteral("irc.oftc.net:6667"));
    QCOMPARE(groupValue(id, "nickname"), QStringLiteral("renamed"));
    QCOMPARE(QSettings().value(QStringLiteral("servers/%1/ssl").arg(id)).toBool(), true);
    QCOMPARE(form.nick->text(), QStringLiteral("renamed"));
    QVERIFY(form.ssl->isChecked());
    QCOMPARE(m_store->entries.value(id), QStringLiteral("pw"));
}

void TestConnectDialog::editToNewAddress()
{
    const QString oldId = QStringLiteral("mine.example_1");
    addCustom(oldId);
    storeServer(oldId, QStringLiteral("me"));
    store("servers/favorites", QStringList{oldId});
    m_store->entries.insert(oldId, QStringLiteral("pw"));
    ConnectDialog dialog;
    dialog.show();
    Form form(dialog);
    form.select(mark + QStringLiteral("mine.example:1"));
    const int row = form.list->currentRow();
    ModalWatcher watcher;
    watcher.onNext(fillEditDialog(QStringLiteral("moved.example"), QStringLiteral("2")));
    click(dialog, "editButton");
    QVERIFY(watcher.unexpected().isEmpty());

    const QString newId = QStringLiteral("moved.example_2");
    QVERIFY(!hasGroup(oldId));
    QVERIFY(!m_store->entries.contains(oldId));
    QCOMPARE(m_store->entries.value(newId), QStringLiteral("pw"));
    QVERIFY(stored("servers/favorites").isEmpty());
    QCOMPARE(form.list->item(row)->text(), QStringLiteral("moved.example:2"));
    QCOMPARE(stored("servers/customList"), QStringList{newId});
    QCOMPARE(groupValue(newId, "nickname"), QStringLiteral("me"));
    QCOMPARE(form.host->text(), QStringLiteral("moved.example"));
}

// In the second case the row reads other.example:01 while the edit enters other.example:1. The
// texts differ but the port number is the same, so a comparison by text alone would let the edit
// overwrite that server's group.
void TestConnectDialog::editOntoAnotherRow_data()
{
    QTest::addColumn<QString>("otherRow");   // a custom list entry, or empty for a built-in one
    QTest::addColumn<QString>("otherId");
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("port");
    QTest::newRow("built-in row, same text") << QString() << QStringLiteral("irc.oftc.net_6667")
                                             << QStringLiteral("irc.oftc.net") << QStringLiteral("6667");
    // A hand-edited list may spell a port with a leading zero: still that server.
    QTest::newRow("same server, other spelling") << QStringLiteral("other.example_01")
                                                 << QStringLiteral("other.example_1")
                                                 << QStringLiteral("other.example") << QStringLiteral("1");
}

// Both servers have their own nickname and password, so a refused edit that had already written or
// moved something would show up on one side or the other.
void TestConnectDialog::editOntoAnotherRow()
{
    QFETCH(QString, otherRow);
    QFETCH(QString, otherId);
    QFETCH(QString, host);
    QFETCH(QString, port);
    const QString id = QStringLiteral("mine.example_1");
    addCustom(id);
    if (!otherRow.isEmpty())
        addCustom(otherRow);
    storeServer(id, QStringLiteral("me"));
    storeServer(otherId, QStringLiteral("other"));
    m_store->entries.insert(otherId, QStringLiteral("other-pw"));
    m_store->entries.insert(id, QStringLiteral("my-pw"));
    ConnectDialog dialog;
    dialog.show();
    Form form(dialog);
    form.select(QStringLiteral("mine.example:1"));
    ModalWatcher watcher;
    watcher.onNext(fillEditDialog(host, port));
    watcher.answerMessageBox();
    click(dialog, "editButton");
    QCOMPARE(watcher.messages(), QStringList{QStringLiteral("Edit Server: This server already exists in the list.")});
    QCOMPARE(form.current(), QStringLiteral("mine.example:1"));
    QCOMPARE(groupValue(otherId, "nickname"), QStringLiteral("other"));
    QCOMPARE(m_store->entries.value(otherId), QStringLiteral("other-pw"));
    QCOMPARE(groupValue(id, "nickname"), QStringLiteral("me"));
    QCOMPARE(m_store->entries.value(id), QStringLiteral("my-pw"));
}

// The edit dialog shows an empty password when the read fails, and that must not be taken for a
// password the user cleared. Saving keeps the stored entry, and so does moving the server to
// another address, where the old entry would otherwise be deleted without having been copied.
void TestConnectDialog::editWhenPasswordUnreadable()
{
    const QString id = QStringLiteral("mine.example_1");
    addCustom(id);
    storeServer(id, QStringLiteral("me"));
    m_store->entries.insert(id, QStringLiteral("kept"));
    m_store->failReads = true;
    ConnectDialog dialog;
    dialog.show();
    Form form(dialog);
    form.select(QStringLiteral("mine.example:1"));
    ModalWatcher watcher;
    watcher.onNext([](QWidget* modal) {
        QVERIFY(modal->findChild<QLineEdit*>(QStringLiteral("passwordEdit"))->text().isEmpty());
        ModalWatcher::clickNamedButton(modal, QStringLiteral("connectButton"));
    });
    click(dialog, "editButton");
    QCOMPARE(m_reports.size(), 1);
    QCOMPARE(m_store->entries.value(id), QStringLiteral("kept"));

    watcher.onNext(fillEditDialog(QStringLiteral("moved.example"), QStringLiteral("1")));
    click(dialog, "editButton");
    QVERIFY(watcher.unexpected().isEmpty());
    QCOMPARE(m_reports.size(), 1); // once per run
    QCOMPARE(m_store->entries.value(id), QStringLiteral("kept")); // never deleted unread
    QCOMPARE(m_store->deletes, 0);
}

// Deleting a custom server removes its settings, password, favourite mark and list entry. The
// total is 72 built-in plus 2 custom less 1, so 73, and the other custom server stays.
void TestConnectDialog::deleteOwnServer()
{
    const QString id = QStringLiteral("mine.example_1");
    addCustom(id);
    addCustom(QStringLiteral("other.example_1"));
    storeServer(id, QStringLiteral("me"));
    store("servers/favorites", QStringList{id});
    m_store->entries.insert(id, QStringLiteral("pw"));
    ConnectDialog dialog;
    dialog.show();
    Form form(dialog);
    form.select(mark + QStringLiteral("mine.example:1"));
    ModalWatcher watcher;
    watcher.answerMessageBox(QStringLiteral("yesButton"));
    click(dialog, "deleteButton");
    QCOMPARE(watcher.messages(),
             QStringList{QStringLiteral("Delete Server: Are you sure you want to delete server: mine.example:1")});
    QVERIFY(!hasGroup(id));
    QVERIFY(m_store->entries.isEmpty());
    QVERIFY(stored("servers/favorites").isEmpty());
    QCOMPARE(stored("servers/customList"), QStringList{QStringLiteral("other.example_1")});
    QCOMPARE(form.list->count(), 73);
}

// A built-in server cannot be taken out of the catalogue, so its id goes on the deleted list,
// which keeps it away from the next dialog too. Unlike a custom server, it keeps its favourite
// entry.
void TestConnectDialog::deleteBuiltIn()
{
    const QString id = QStringLiteral("irc.oftc.net_6667");
    storeServer(id, QStringLiteral("me"));
    store("servers/favorites", QStringList{id});
    m_store->entries.insert(id, QStringLiteral("pw"));
    {
        ConnectDialog dialog;
        dialog.show();
        Form form(dialog);
        form.select(mark + QStringLiteral("irc.oftc.net:6667"));
        ModalWatcher watcher;
        watcher.answerMessageBox(QStringLiteral("yesButton"));
        click(dialog, "deleteButton");
        QCOMPARE(form.list->count(), 71);
        QVERIFY(form.list->currentItem()); // the form follows another row
    }
    QCOMPARE(stored("servers/deletedDefaultServers"), QStringList{id});
    QVERIFY(!hasGroup(id));
    QVERIFY(m_store->entries.isEmpty());
    QCOMPARE(stored("servers/favorites"), QStringList{id}); // the mark survives
    QVERIFY(stored("servers/customList").isEmpty());
    ConnectDialog next;
    QVERIFY(!Form(next).rows().contains(mark + QStringLiteral("irc.oftc.net:6667")));
    QCOMPARE(Form(next).list->count(), 71);
}

// Answers the same question twice, once with No and once by closing the box as Escape does; both
// must leave the list alone. No is also the default button, so pressing Enter does not delete.
void TestConnectDialog::deleteAnsweredNo()
{
    ConnectDialog dialog;
    dialog.show();
    Form form(dialog);
    ModalWatcher watcher;
    watcher.onNext([](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        QVERIFY(box);
        QCOMPARE(box->defaultButton(), box->button(QMessageBox::No));
        ModalWatcher::clickNamedButton(modal, QStringLiteral("noButton"));
    });
    watcher.onNext([](QWidget* modal) { qobject_cast<QDialog*>(modal)->reject(); }); // Escape
    click(dialog, "deleteButton");
    click(dialog, "deleteButton");
    QCOMPARE(watcher.pendingSteps(), 0);
    QCOMPARE(form.list->count(), 72);
    QVERIFY(!QSettings().contains(QStringLiteral("servers/deletedDefaultServers")));
}

void TestConnectDialog::nothingSelected()
{
    ConnectDialog dialog;
    dialog.show();
    Form form(dialog);
    // Opening the dialog selects a row, so the selection has to be cleared by hand to reach these
    // messages.
    form.list->setCurrentRow(-1);
    ModalWatcher watcher;
    watcher.answerMessageBox();
    watcher.answerMessageBox();
    click(dialog, "editButton");
    click(dialog, "deleteButton");
    QCOMPARE(watcher.messages(),
             QStringList({QStringLiteral("Edit: No server selected."), QStringLiteral("Delete: No server selected.")}));
    QCOMPARE(form.list->count(), 72);
}

// The last row uses "Dark" with a capital: theme names are case-sensitive, and an unknown one gets
// the light colours. Glass shares the light sheet as well.
void TestConnectDialog::confirmationTheme_data()
{
    QTest::addColumn<QString>("theme");
    QTest::addColumn<QString>("background");
    QTest::addColumn<QString>("noHover");
    QTest::addColumn<QString>("sheets"); // which pinned sheets apply
    QTest::newRow("dark") << "dark" << "#2E2E2E" << "#5F1E1E" << "dark";
    QTest::newRow("light") << "light" << "#FFFFFF" << "#FFE5E5" << "light";
    QTest::newRow("glass") << "glass" << "#FFFFFF" << "#FFE5E5" << "light";
    QTest::newRow("unknown") << "Dark" << "#FFFFFF" << "#FFE5E5" << "light";
}

void TestConnectDialog::confirmationTheme()
{
    QFETCH(QString, theme);
    QFETCH(QString, background);
    QFETCH(QString, noHover);
    QFETCH(QString, sheets);
    ConnectDialog dialog;
    dialog.setCurrentTheme(theme);
    dialog.show();
    ModalWatcher watcher;
    QString sheet;
    watcher.onNext([&sheet](QWidget* modal) {
        sheet = modal->styleSheet();
        ModalWatcher::clickNamedButton(modal, QStringLiteral("noButton"));
    });
    click(dialog, "deleteButton");
    // The two fragments come before the full comparison, so a wrong colour is reported by itself
    // and not just as a difference between two long sheets.
    QVERIFY(sheet.contains(QStringLiteral("QMessageBox { background-color: %1; }").arg(background)));
    QVERIFY(sheet.contains(QStringLiteral("QPushButton#noButton:hover { background-color: %1; }").arg(noHover)));
    QCOMPARE(sheet, expectedSheet(QStringLiteral("delete-confirmation-") + sheets));
}

// Runs over the same themes; the test fetches the theme column and none of the others.
void TestConnectDialog::errorBoxTheme_data()
{
    confirmationTheme_data();
}

// The button's sheet is compared with one and the same expected file for each theme, so the error
// box must not follow the theme.
void TestConnectDialog::errorBoxTheme()
{
    QFETCH(QString, theme);
    ConnectDialog dialog;
    dialog.setCurrentTheme(theme);
    dialog.show();
    // The temporary Form is enough, since the widget belongs to the dialog. An empty host is the
    // quickest way to the error box.
    Form(dialog).host->clear();
    ModalWatcher watcher;
    QString sheet;
    watcher.onNext([&sheet](QWidget* modal) {
        QCOMPARE(modal->objectName(), QStringLiteral("inputErrorBox"));
        sheet = modal->findChild<QPushButton*>(QStringLiteral("connectButton"))->styleSheet();
        ModalWatcher::clickNamedButton(modal, QStringLiteral("connectButton"));
    });
    click(dialog, "connectButton");
    QCOMPARE(watcher.pendingSteps(), 0);
    QCOMPARE(sheet, expectedSheet(QStringLiteral("input-error")));
}

// Each row pairs a style state with the palette roles expected for background and text. "Disabled"
// is the state without State_Enabled, hence 0, and its colours must come from the palette's
// Disabled group.
void TestConnectDialog::delegatePaint_data()
{
    QTest::addColumn<bool>("favourite");
    QTest::addColumn<int>("state");
    QTest::addColumn<int>("backgroundRole");
    QTest::addColumn<int>("textRole");
    QTest::addColumn<bool>("enabled");
    const int on = int(QStyle::State_Enabled);
    QTest::newRow("plain") << false << on << int(QPalette::Base) << int(QPalette::Text) << true;
    QTest::newRow("favourite") << true << on << int(QPalette::Base) << int(QPalette::Text) << true;
    QTest::newRow("selected favourite") << true << (on | int(QStyle::State_Selected)) << int(QPalette::Highlight)
                                        << int(QPalette::HighlightedText) << true;
    QTest::newRow("hovered") << false << (on | int(QStyle::State_MouseOver)) << int(QPalette::AlternateBase)
                             << int(QPalette::Text) << true;
    QTest::newRow("disabled favourite") << true << 0 << int(QPalette::Base) << int(QPalette::Text) << false;
}

// Paints one row into an image and judges it by its pixels: background in the corners, a gold mark
// for favourites, text in the expected colour and a clear margin on the left.
void TestConnectDialog::delegatePaint()
{
    QFETCH(bool, favourite);
    QFETCH(int, state);
    QFETCH(int, backgroundRole);
    QFETCH(int, textRole);
    QFETCH(bool, enabled);

    // The roles get clearly different colours, and Base and Text differ again in the Disabled
    // group, so a pixel tells which role and group the delegate used.
    QPalette palette;
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const bool dis = g == QPalette::Disabled;
        palette.setColor(g, QPalette::Base, dis ? QColor(0x40, 0x40, 0x40) : QColor(0xF0, 0xF0, 0xF0));
        palette.setColor(g, QPalette::AlternateBase, QColor(0x20, 0xA0, 0x20));
        palette.setColor(g, QPalette::Highlight, QColor(0x00, 0x30, 0xC0));
        palette.setColor(g, QPalette::Text, dis ? QColor(0xA0, 0x00, 0xA0) : QColor(0x10, 0x10, 0x10));
        palette.setColor(g, QPalette::HighlightedText, QColor(0xFF, 0xFF, 0xFF));
    }
    const QPalette::ColorGroup group = enabled ? QPalette::Active : QPalette::Disabled;
    const QColor background = palette.color(group, QPalette::ColorRole(backgroundRole));
    const QColor text = palette.color(group, QPalette::ColorRole(textRole));

    QStandardItemModel model;
    model.appendRow(new QStandardItem(favourite ? mark + QStringLiteral("irc.example.org:6667")
                                                : QStringLiteral("irc.example.org:6667")));
    QStyleOptionViewItem option;
    option.rect = QRect(0, 0, 300, 40);
    option.palette = palette;
    option.font = QFont(QStringLiteral("DejaVu Sans"), 20);
    option.state = QStyle::State(state);
    QImage image(300, 40, QImage::Format_ARGB32);
    // Starts transparent, so a spot the delegate fails to fill does not pass for background.
    image.fill(Qt::transparent);
    {
        // The inner block ends the painter before the image is read; an image should not be
        // examined while a painter is still active on it.
        QPainter painter(&image);
        ServerListDelegate delegate;
        delegate.paint(&painter, option, model.index(0, 0));
    }

    QCOMPARE(image.pixelColor(299, 0), background);
    QCOMPARE(image.pixelColor(1, 39), background);
    const int markWidth = QFontMetrics(option.font).horizontalAdvance(mark);
    // Anti-aliased glyph edges blend with the background, so a pixel counts when each channel is
    // less than 24 away: for the text colour 0x10 that accepts values up to 0x27.
    auto near = [](const QColor& a, const QColor& b) {
        return qAbs(a.red() - b.red()) < 24 && qAbs(a.green() - b.green()) < 24 && qAbs(a.blue() - b.blue()) < 24;
    };
    int gold = 0, textPixels = 0;
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 300; ++x) {
            const QColor c = image.pixelColor(x, y);
            // The text starts at x = 4, so the mark ends at 4 + markWidth. Gold counts to the left
            // of that, and a favourite's text to the right; a row without the mark may have text
            // pixels anywhere.
            if (near(c, QColor(0xFF, 0xD7, 0x00)) && x < 4 + markWidth)
                ++gold;
            if (near(c, text) && (!favourite || x >= 4 + markWidth))
                ++textPixels;
        }
    }
    // Works both ways: a favourite must show gold, also when selected or disabled, and another row
    // must show none.
    QCOMPARE(gold > 0, favourite);
    QVERIFY(textPixels > 20);
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 4; ++x) // the 4-pixel margin stays clear
            QCOMPARE(image.pixelColor(x, y), background);
    }
}

void TestConnectDialog::themes_data()
{
    QTest::addColumn<QString>("theme");
    QTest::addColumn<bool>("translucent");
    QTest::addColumn<QString>("background");
    QTest::addColumn<QString>("sheets"); // which pinned sheets apply
    QTest::newRow("light") << "light" << false << "#FFFFFF" << "light";
    QTest::newRow("dark") << "dark" << false << "#2E2E2E" << "dark";
    QTest::newRow("glass") << "glass" << true << "#FFFFFF" << "light";
    QTest::newRow("unknown") << "Dark" << false << "#FFFFFF" << "light";
}

// Setting the theme on an existing dialog must switch the window's translucency and replace its
// sheet. Just "glass" is translucent, although it shares its sheet with "light".
void TestConnectDialog::themes()
{
    QFETCH(QString, theme);
    QFETCH(bool, translucent);
    QFETCH(QString, background);
    QFETCH(QString, sheets);
    ConnectDialog dialog;
    QVERIFY(!dialog.testAttribute(Qt::WA_TranslucentBackground));
    dialog.setCurrentTheme(theme);
    QCOMPARE(dialog.testAttribute(Qt::WA_TranslucentBackground), translucent);
    QVERIFY(dialog.styleSheet().contains(QStringLiteral("QDialog { background-color: %1; }").arg(background)));
    const bool dark = theme == QLatin1String("dark");
    QVERIFY(dialog.styleSheet().contains(
        QStringLiteral("QListWidget::item:selected { background-color: %1; color: %2; }")
            .arg(QLatin1String(dark ? "#505050" : "#007AFF"), QLatin1String(dark ? "#FFFFFF" : "white"))));
    QVERIFY(dialog.styleSheet().contains(QStringLiteral("QPushButton#deleteButton:hover { background-color: %1; }")
                                             .arg(QLatin1String(dark ? "#5F1E1E" : "#FFE5E5"))));
    // The exact comparison with the pinned sheet covers the rest, so a deliberate change of style
    // has to be made in the .qss file too.
    QCOMPARE(dialog.styleSheet(), expectedSheet(QStringLiteral("connect-dialog-") + sheets));
}

QTEST_MAIN(TestConnectDialog)
#include "tst_connectdialog.moc"

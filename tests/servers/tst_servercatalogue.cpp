/*
 * Checks the rules for server addresses, ids, marks, history, channel lists and form fields, and
 * how a typed form and a stored record are merged, by calling the functions directly and comparing
 * results. A slot ending in _data fills a table, and Qt Test then runs the slot of the same stem
 * once per row. The column names and types declared there must match the QFETCH lines that read
 * them. The test class has no fields, so the tests share no state and do not depend on their
 * order.
 */
#include "ConnectRequest.h"
#include "ServerCatalogue.h"
#include "ServerConfig.h"
#include "ServerValidation.h"

#include <QSet>
#include <QTest>

#include <algorithm>

using namespace ServerCatalogue;

namespace {

// Builds a QStringList from plain literals, so that a row's expected value has exactly the type
// its column was declared with.
QStringList strings(std::initializer_list<const char*> texts)
{
    QStringList list;
    for (const char* text : texts)
        list.append(QString::fromUtf8(text));
    return list;
}

} // namespace

// The catalogue's rules without any window or store.
class TestServerCatalogue : public QObject
{
    Q_OBJECT

private slots:
    void builtInList();
    void idFromAddress_data();
    void idFromAddress();
    void addressesFromIds();
    void builtInIds();
    void cleanAddressMark_data();
    void cleanAddressMark();
    void favouritesSortFirst();
    void history();
    void channels_data();
    void channels();
    void storedChannelsAreFiltered();
    void fieldChecks_data();
    void fieldChecks();
    void formChecks_data();
    void formChecks();
    void storedFieldsWinOverTyped();
    void tlsFlag_data();
    void tlsFlag();
    void writeBackKeepsHiddenFields();
};

void TestServerCatalogue::builtInList()
{
    const QStringList list = defaultServers();
    QCOMPARE(list.size(), 72);
    QCOMPARE(defaultServers(), list); // fixed order, a fresh copy each time
    QSet<QString> hosts;
    int on6667 = 0, on6660 = 0, on7000 = 0;
    for (const QString& address : list) {
        // Exactly one colon means that the split below yields two parts, so at(0) and at(1) both
        // exist.
        QCOMPARE(address.count(QLatin1Char(':')), 1);
        const QStringList parts = address.split(QLatin1Char(':'));
        QVERIFY2(!parts.at(0).isEmpty() && ServerValidation::isStorableHost(parts.at(0)), qPrintable(address));
        // A built-in host must not hold "_", because addressFromId turns each "_" into ":" and
        // could not give such a host back.
        QVERIFY2(!parts.at(0).contains(QLatin1Char('_')), qPrintable(address));
        // Lower-cased, so two entries that differ only in case collapse into one and make the size
        // check on the set fail.
        hosts.insert(parts.at(0).toLower());
        // The comparison adds 1 or 0 to the counter.
        on6667 += parts.at(1) == QLatin1String("6667");
        on6660 += parts.at(1) == QLatin1String("6660");
        on7000 += parts.at(1) == QLatin1String("7000");
    }
    QCOMPARE(hosts.size(), 72);
    // 70 + 1 + 1 makes 72, the size of the list, so no entry can have a port other than these
    // three.
    QCOMPARE(on6667, 70);
    QCOMPARE(on6660, 1);
    QCOMPARE(on7000, 1);
    QVERIFY(list.contains(defaultAddress()));
    QVERIFY(defaultAddress().endsWith(QLatin1String(":6667")));
}

void TestServerCatalogue::idFromAddress_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("id");
    QTest::newRow("host and port") << "irc.example.org:6667" << "irc.example.org_6667";
    QTest::newRow("case kept") << "IRC.Example.org:6667" << "IRC.Example.org_6667";
    QTest::newRow("empty host") << ":6667" << "_6667";
    // The port is turned into a number before it goes into the id: "abc" becomes 0, and "007" in
    // the next row becomes 7.
    QTest::newRow("port not a number") << "h:abc" << "h_0";
    QTest::newRow("leading zeros") << "h:007" << "h_7";
    QTest::newRow("host with _") << "my_host:7000" << "my_host_7000";
    // An address without exactly one colon has no id; the rows with two colons and with IPv6 fail
    // for the same reason.
    QTest::newRow("no colon") << "justahost" << QString();
    QTest::newRow("two colons") << "a:b:1" << QString();
    QTest::newRow("IPv6") << "::1:6667" << QString();
}

void TestServerCatalogue::idFromAddress()
{
    QFETCH(QString, address);
    QFETCH(QString, id);
    // The qualifier is needed: inside this class the bare name would find the test slot before the
    // catalogue's function.
    QCOMPARE(ServerCatalogue::idFromAddress(address), id);
    // QString treats null and empty as equal, so the comparison above cannot tell them apart; a
    // refused address must give a null id.
    QCOMPARE(ServerCatalogue::idFromAddress(address).isNull(), id.isNull());
}

void TestServerCatalogue::addressesFromIds()
{
    QCOMPARE(serverId(QStringLiteral("h"), 7000), QStringLiteral("h_7000"));
    QCOMPARE(addressForGroup(QStringLiteral("h_7000")), QStringLiteral("h:7000"));
    // With two "_" the id is ambiguous, and addressForGroup answers null instead of guessing where
    // the host ends.
    QVERIFY(addressForGroup(QStringLiteral("my_host_7000")).isNull());
    QCOMPARE(addressFromId(QStringLiteral("h_7000")), QStringLiteral("h:7000"));
    // Rule 2 cannot give back a host holding "_".
    QCOMPARE(addressFromId(QStringLiteral("my_host_7000")), QStringLiteral("my:host:7000"));
}

void TestServerCatalogue::builtInIds()
{
    QVERIFY(isDefaultServer(QStringLiteral("irc.libera.chat_6667")));
    QVERIFY(isDefaultServer(QStringLiteral("irc.mibbit.net_7000")));
    // The lookup is exact: another port, another case or a null id is not a built-in server.
    QVERIFY(!isDefaultServer(QStringLiteral("irc.libera.chat_6668")));
    QVERIFY(!isDefaultServer(QStringLiteral("IRC.libera.chat_6667")));
    QVERIFY(!isDefaultServer(QString()));
}

void TestServerCatalogue::cleanAddressMark_data()
{
    const QString star = QStringLiteral("\u2605");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("clean");
    QTest::newRow("marked") << star + QStringLiteral(" a:1") << "a:1";
    QTest::newRow("plain") << "a:1" << "a:1";
    // The mark is the star together with its space; a star alone belongs to the text and stays.
    QTest::newRow("star without space") << star + QStringLiteral("a:1") << star + QStringLiteral("a:1");
    // Only the first mark is taken off, so cleaning a text twice can give another result than
    // cleaning it once.
    QTest::newRow("two marks") << star + QStringLiteral(" ") + star + QStringLiteral(" a:1")
                               << star + QStringLiteral(" a:1");
}

void TestServerCatalogue::cleanAddressMark()
{
    QFETCH(QString, text);
    QFETCH(QString, clean);
    QCOMPARE(cleanAddress(text), clean);
    // A text counts as marked exactly when cleaning changes it.
    QCOMPARE(isMarked(text), text != clean);
}

void TestServerCatalogue::favouritesSortFirst()
{
    const QString mark = favoritePrefix();
    QStringList rows = {QStringLiteral("b.net:1"), mark + QStringLiteral("b.org:2"), QStringLiteral("A.net:1"),
                        mark + QStringLiteral("a.org:3")};
    // The comparison has to look at the mark itself: by plain character order the star, U+2605,
    // comes after the Latin letters and would put favourites last.
    std::sort(rows.begin(), rows.end(), serverOrderLess);
    const QStringList expected = {mark + QStringLiteral("a.org:3"), mark + QStringLiteral("b.org:2"),
                                  QStringLiteral("A.net:1"), QStringLiteral("b.net:1")};
    QCOMPARE(rows, expected);
    QCOMPARE(favoritePrefix(), QString(QChar(0x2605)) + QLatin1Char(' '));
}

void TestServerCatalogue::history()
{
    QStringList h = addToHistory({}, QStringLiteral("a:1"));
    h = addToHistory(h, QStringLiteral("b:1"));
    // Adding an address already present moves it to the end, where the newest stands: [a:1, b:1]
    // becomes [b:1, a:1], with no duplicate.
    h = addToHistory(h, QStringLiteral("a:1"));
    QCOMPARE(h, QStringList({QStringLiteral("b:1"), QStringLiteral("a:1")}));

    QStringList ten;
    for (int i = 0; i < 10; ++i)
        ten.append(QStringLiteral("h%1:1").arg(i));
    // The list holds at most ten: h0 to h9 plus the new one makes eleven, so the oldest, h0:1,
    // drops off the front.
    const QStringList eleven = addToHistory(ten, QStringLiteral("new:1"));
    QCOMPARE(eleven.size(), 10);
    QCOMPARE(eleven.first(), QStringLiteral("h1:1"));
    QCOMPARE(eleven.last(), QStringLiteral("new:1"));
}

void TestServerCatalogue::channels_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("channels");
    // Commas and white space both separate, runs of them give no empty pieces, and a bare "b" gets
    // its "#".
    QTest::newRow("comma and spaces") << " #a, b   #c " << strings({"#a", "#b", "#c"});
    QTest::newRow("empty") << "" << QStringList();
    QTest::newRow("only separators") << " , ,, " << QStringList();
    QTest::newRow("tab and newline") << "a\tb\nc" << strings({"#a", "#b", "#c"});
    // The whole piece goes, not just the control character. The escape takes exactly four hex
    // digits, so the "b" after it is a letter of its own.
    QTest::newRow("BEL piece dropped") << QStringLiteral("a\u0007b, #c") << strings({"#c"});
    // The NUL is added as a QChar because a plain C string in the row would end there.
    QTest::newRow("NUL piece dropped") << QStringLiteral("#x") + QChar(0) + QStringLiteral("y #d")
                                       << strings({"#d"});
    // A name that already starts with "#" gets no second one.
    QTest::newRow("double hash kept") << "##x" << strings({"##x"});
}

void TestServerCatalogue::channels()
{
    QFETCH(QString, text);
    QFETCH(QStringList, channels);
    QCOMPARE(channelList(text), channels);
}

void TestServerCatalogue::storedChannelsAreFiltered()
{
    // Stored entries are judged whole and never split: "#b c" and "#e,#f" are dropped, whereas
    // typed text would be cut at the space or comma. The entry with a line break must go too,
    // since in IRC a line break ends the command and "QUIT" would become the next one.
    const QStringList stored = {QStringLiteral("#a"), QStringLiteral("#b c"), QStringLiteral("#d\r\nQUIT"),
                                QString(), QStringLiteral("#e,#f"), QStringLiteral("#g")};
    QCOMPARE(usableChannels(stored), QStringList({QStringLiteral("#a"), QStringLiteral("#g")}));
}

void TestServerCatalogue::fieldChecks_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("host") << "host" << "irc.example.org" << true;
    QTest::newRow("host with _") << "host" << "my_host" << true;
    // An empty host passes here; checkForm is what refuses it, with its own message.
    QTest::newRow("host empty") << "host" << "" << true;
    QTest::newRow("host space") << "host" << "irc example" << false;
    QTest::newRow("host tab") << "host" << "irc\texample" << false;
    QTest::newRow("host control") << "host" << QStringLiteral("irc\u0001x") << false;
    QTest::newRow("host slash") << "host" << "a/b" << false;
    QTest::newRow("host backslash") << "host" << "a\\b" << false;
    QTest::newRow("nick") << "nick" << "bob_[away]" << true;
    QTest::newRow("nick cyrillic") << "nick" << QStringLiteral("\u0431\u043e\u0431") << true;
    QTest::newRow("nick space") << "nick" << "bo b" << false;
    // CR LF ends an IRC command, so a nickname holding it could carry a second command after it.
    QTest::newRow("nick line break") << "nick" << "bob\r\nQUIT" << false;
    QTest::newRow("nick DEL") << "nick" << QStringLiteral("bob\u007f") << false;
    QTest::newRow("real name") << "realName" << "Bob Smith (at home)" << true;
    // A tab is accepted in a real name, though not in a host; CR, LF and NUL are refused.
    QTest::newRow("real name tab") << "realName" << "Bob\tSmith" << true;
    QTest::newRow("real name CR") << "realName" << "Bob\rSmith" << false;
    QTest::newRow("real name LF") << "realName" << "Bob\nQUIT" << false;
    QTest::newRow("real name NUL") << "realName" << QStringLiteral("Bob") + QChar(0) << false;
}

void TestServerCatalogue::fieldChecks()
{
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(bool, accepted);
    QString error;
    // A field name other than "host" or "nick" falls through to the real name check, so a misspelt
    // name in a row would be tested against the wrong rule.
    if (field == QLatin1String("host"))
        error = ServerValidation::checkHost(value);
    else if (field == QLatin1String("nick"))
        error = ServerValidation::checkNickname(value);
    else
        error = ServerValidation::checkRealName(value);
    // Just acceptance is compared here, not the wording of the error.
    QCOMPARE(error.isEmpty(), accepted);
}

void TestServerCatalogue::formChecks_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("nick");
    QTest::addColumn<QString>("realName");
    QTest::addColumn<QString>("message");
    const QString required = QStringLiteral("Server and nickname are required!");
    const QString portRange = QStringLiteral("Port must be between 1 and 65535");
    QTest::newRow("ok") << "h" << 6667 << "bob" << "Bob" << QString();
    // This row and the next hold the ends of the accepted range; 0 and 65536, just outside it, are
    // refused further down.
    QTest::newRow("port 1") << "h" << 1 << "bob" << "" << QString();
    QTest::newRow("port 65535") << "h" << 65535 << "bob" << "" << QString();
    QTest::newRow("no host") << "" << 6667 << "bob" << "" << required;
    QTest::newRow("no nick") << "h" << 6667 << "" << "" << required;
    // Both faults are present, and the missing fields must be reported before the port.
    QTest::newRow("required before port") << "" << 0 << "" << "" << required;
    QTest::newRow("port 0") << "h" << 0 << "bob" << "" << portRange;
    // The port column is an int, so 65536 arrives as it is; in 16 bits it would wrap to 0.
    QTest::newRow("port 65536") << "h" << 65536 << "bob" << "" << portRange;
    // The expected text is taken from the field check itself, so its wording can change without
    // touching this row, as long as it does not quote the value checked.
    QTest::newRow("host with slash") << "a/b" << 6667 << "bob" << ""
                                     << ServerValidation::checkHost(QStringLiteral("/"));
    QTest::newRow("nick with space") << "h" << 6667 << "b ob" << ""
                                     << ServerValidation::checkNickname(QStringLiteral(" "));
    QTest::newRow("real name with LF") << "h" << 6667 << "bob" << "a\nb"
                                       << ServerValidation::checkRealName(QStringLiteral("\n"));
}

void TestServerCatalogue::formChecks()
{
    QFETCH(QString, host);
    QFETCH(int, port);
    QFETCH(QString, nick);
    QFETCH(QString, realName);
    QFETCH(QString, message);
    ConnectForm form;
    form.host = host;
    form.port = port;
    form.nickname = nick;
    form.realName = realName;
    // An empty message means that the form is accepted.
    QCOMPARE(ConnectRequest::checkForm(form), message);
}

void TestServerCatalogue::storedFieldsWinOverTyped()
{
    ConnectForm form;
    form.nickname = QStringLiteral("typed");
    form.realName = QStringLiteral("Typed Name");
    form.channels = QStringLiteral("#typed");
    ServerConfig stored;
    stored.nickname = QStringLiteral("stored");
    stored.altNick = QStringLiteral("alt");
    stored.password = QStringLiteral("pw");
    // The second channel holds a BEL, so the record built for the connection must leave it out.
    stored.autojoin = {QStringLiteral("#stored"), QStringLiteral("#bad\u0007")};
    // Emptied on purpose: an empty stored method or encoding must give way to the default of a
    // fresh ServerConfig.
    stored.authMethod.clear();
    stored.encoding.clear();

    const ServerConfig result = ConnectRequest::connectionRecord(form, &stored);
    QCOMPARE(result.nickname, QStringLiteral("stored"));
    // The stored record was given no real name here, so the typed one fills the gap.
    QCOMPARE(result.realName, QStringLiteral("Typed Name"));
    QCOMPARE(result.autojoin, QStringList{QStringLiteral("#stored")});
    QCOMPARE(result.altNick, QStringLiteral("alt"));
    QCOMPARE(result.password, QStringLiteral("pw"));
    QCOMPARE(result.authMethod, ServerConfig().authMethod);
    QCOMPARE(result.encoding, ServerConfig().encoding);

    // With no stored record the typed fields are used as they are, and the password stays empty.
    const ServerConfig unstored = ConnectRequest::connectionRecord(form, nullptr);
    QCOMPARE(unstored.nickname, QStringLiteral("typed"));
    QCOMPARE(unstored.autojoin, QStringList{QStringLiteral("#typed")});
    QVERIFY(unstored.password.isEmpty());
}

void TestServerCatalogue::tlsFlag_data()
{
    QTest::addColumn<int>("stored"); // -1 none, 0 off, 1 on
    QTest::addColumn<bool>("box");
    QTest::addColumn<bool>("ssl");
    QTest::newRow("stored on, box off") << 1 << false << true;
    // Either side can turn TLS on: 0 with the box ticked gives true, and an unticked box does not
    // switch off a stored 1.
    QTest::newRow("stored off, box on") << 0 << true << true;
    QTest::newRow("stored off, box off") << 0 << false << false;
    QTest::newRow("none, box on") << -1 << true << true;
    QTest::newRow("none, box off") << -1 << false << false;
}

void TestServerCatalogue::tlsFlag()
{
    QFETCH(int, stored);
    QFETCH(bool, box);
    QFETCH(bool, ssl);
    ConnectForm form;
    form.ssl = box;
    ServerConfig config;
    // For -1 this gives false, but the record is then not used: a null pointer is passed instead.
    config.ssl = stored == 1;
    QCOMPARE(ConnectRequest::connectionRecord(form, stored < 0 ? nullptr : &config).ssl, ssl);
}

void TestServerCatalogue::writeBackKeepsHiddenFields()
{
    ConnectForm form;
    form.nickname = QStringLiteral("new");
    form.realName = QStringLiteral("New Name");
    // Typed text is cut up as in channelList, so "a, b" is stored as "#a" and "#b".
    form.channels = QStringLiteral("a, b");
    form.ssl = false;
    ServerConfig stored;
    stored.nickname = QStringLiteral("old");
    stored.altNick = QStringLiteral("alt");
    stored.authMethod = QStringLiteral("SASL PLAIN");
    stored.password = QStringLiteral("pw");
    stored.encoding = QStringLiteral("KOI8-R");
    stored.autojoin = {QStringLiteral("#old")};
    // Set against the unticked box: connectionRecord would keep TLS on for this pair, while
    // writeBackRecord must turn it off.
    stored.ssl = true;

    // Here the form wins over the stored record, the reverse of connectionRecord; the values that
    // the form does not set here, such as altNick and encoding, must come through from the stored
    // record.
    const ServerConfig written = ConnectRequest::writeBackRecord(form, &stored);
    QCOMPARE(written.nickname, QStringLiteral("new"));
    QCOMPARE(written.realName, QStringLiteral("New Name"));
    QCOMPARE(written.autojoin, QStringList({QStringLiteral("#a"), QStringLiteral("#b")}));
    QCOMPARE(written.ssl, false); // the box decides once written back
    QCOMPARE(written.altNick, QStringLiteral("alt"));
    QCOMPARE(written.authMethod, QStringLiteral("SASL PLAIN"));
    QCOMPARE(written.password, QStringLiteral("pw"));
    QCOMPARE(written.encoding, QStringLiteral("KOI8-R"));
}

// No window is created in these tests, so a core application is enough and no display is needed.
QTEST_GUILESS_MAIN(TestServerCatalogue)
#include "tst_servercatalogue.moc"

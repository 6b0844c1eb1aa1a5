/*
 * Builds the edit dialog from an address, a ServerConfig and a theme name, then reads and changes
 * its child widgets by object name and compares what the dialog gives back. The tests of filling
 * and reading work on the form without running it. The tests of saving call exec(), which blocks,
 * so their clicks are queued on a ModalWatcher beforehand and run while the dialog is up. A
 * function ending in _data supplies the rows for the test it is named after. Style sheets are
 * compared with pinned texts from expectedSheet().
 */
#include "ExpectedSheet.h"
#include "ModalWatcher.h"
#include "ServerConfig.h"
#include "ServerEditDialog.h"
#include "ThemeManager.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

// The server edit form: how it is filled, what it returns, what Save refuses.
class TestServerEditDialog : public QObject
{
    Q_OBJECT

private slots:
    void addressSplit_data();
    void addressSplit();
    void fullAddress_data();
    void fullAddress();
    void comboSelection_data();
    void comboSelection();
    void recordFromForm();
    void formShape();
    void saveChecks_data();
    void saveChecks();
    void themes_data();
    void themes();
    void errorBoxTheme_data();
    void errorBoxTheme();

private:
    // Finds a field by its object name. A wrong name ends the whole test program through qFatal,
    // so callers use the result without a null check.
    static QLineEdit* edit(QDialog& dialog, const char* name)
    {
        auto* e = dialog.findChild<QLineEdit*>(QLatin1String(name));
        if (!e)
            qFatal("no line edit %s", name);
        return e;
    }
};

void TestServerEditDialog::addressSplit_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("port");
    QTest::newRow("add") << ":6667" << "" << "6667";
    QTest::newRow("host and port") << "irc.x.org:7000" << "irc.x.org" << "7000";
    QTest::newRow("no colon") << "irc.x.org" << "irc.x.org" << "6667";
    // The address is split only when it holds exactly one colon. With two, as in "a:b:1", the
    // whole text stays in the host field and the port falls back to 6667.
    QTest::newRow("two colons") << "a:b:1" << "a:b:1" << "6667";
    // Text after the colon that is not a number is shown as 0, not as the default 6667. Save then
    // refuses it, since 0 lies outside 1 to 65535.
    QTest::newRow("port not a number") << "h:abc" << "h" << "0";
}

void TestServerEditDialog::addressSplit()
{
    QFETCH(QString, address);
    QFETCH(QString, host);
    QFETCH(QString, port);
    ServerEditDialog dialog(QStringLiteral("t"), address, ServerConfig(), QStringLiteral("light"), nullptr);
    QCOMPARE(edit(dialog, "serverEdit")->text(), host);
    QCOMPARE(edit(dialog, "portEdit")->text(), port);
}

void TestServerEditDialog::fullAddress_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("address");
    QTest::newRow("plain") << "  irc.x.org " << "6667" << "irc.x.org:6667";
    // The port passes through a number on its way into the address: an empty field becomes 0, and
    // "0070" in the next row comes out as 70.
    QTest::newRow("empty port") << "h" << "" << "h:0";
    QTest::newRow("leading zeros") << "h" << "0070" << "h:70";
    // The host is trimmed but not searched for colons, so "a:b" and "1" are simply joined to
    // "a:b:1".
    QTest::newRow("colon in host") << "a:b" << "1" << "a:b:1";
}

void TestServerEditDialog::fullAddress()
{
    QFETCH(QString, host);
    QFETCH(QString, port);
    QFETCH(QString, address);
    ServerEditDialog dialog(QStringLiteral("t"), QStringLiteral(":6667"), ServerConfig(), QStringLiteral("light"),
                            nullptr);
    edit(dialog, "serverEdit")->setText(host);
    edit(dialog, "portEdit")->setText(port);
    QCOMPARE(dialog.fullAddress(), address);
}

void TestServerEditDialog::comboSelection_data()
{
    QTest::addColumn<QString>("auth");
    QTest::addColumn<QString>("encoding");
    QTest::addColumn<int>("authIndex");
    QTest::addColumn<int>("encodingIndex");
    // The indexes pin the order of the combo items. Inserting or moving an item means changing
    // these numbers along with the item counts in the test.
    QTest::newRow("exact") << "SASL PLAIN" << "KOI8-R" << 4 << 8;
    // An empty text, an unknown one and one that differs only in case all select the same
    // defaults, index 2 for the method and index 0 for the encoding. Matching is therefore exact
    // and case-sensitive.
    QTest::newRow("empty") << "" << "" << 2 << 0;
    QTest::newRow("unknown") << "Kerberos" << "EBCDIC" << 2 << 0;
    QTest::newRow("case differs") << "sasl plain" << "koi8-r" << 2 << 0;
}

void TestServerEditDialog::comboSelection()
{
    QFETCH(QString, auth);
    QFETCH(QString, encoding);
    QFETCH(int, authIndex);
    QFETCH(int, encodingIndex);
    ServerConfig config;
    config.authMethod = auth;
    config.encoding = encoding;
    ServerEditDialog dialog(QStringLiteral("t"), QStringLiteral("h:1"), config, QStringLiteral("light"), nullptr);
    auto* authCombo = dialog.findChild<QComboBox*>(QStringLiteral("authCombo"));
    auto* encodingCombo = dialog.findChild<QComboBox*>(QStringLiteral("encodingCombo"));
    QVERIFY(authCombo && encodingCombo);
    QCOMPARE(authCombo->count(), 6);
    QCOMPARE(encodingCombo->count(), 13);
    QCOMPARE(authCombo->currentIndex(), authIndex);
    QCOMPARE(encodingCombo->currentIndex(), encodingIndex);
    // The returned record takes the text of the selected item, not the text it was given.
    // "Kerberos" goes in, item 2 is selected, and that item's text comes out.
    QCOMPARE(dialog.getConfig().authMethod, authCombo->currentText());
    QCOMPARE(dialog.getConfig().encoding, encodingCombo->currentText());
}

void TestServerEditDialog::recordFromForm()
{
    ServerConfig config;
    config.nickname = QStringLiteral("bob");
    config.autojoin = {QStringLiteral("#a"), QStringLiteral("#b")};
    config.password = QStringLiteral("pw");
    config.ssl = true;
    ServerEditDialog dialog(QStringLiteral("t"), QStringLiteral("h:1"), config, QStringLiteral("light"), nullptr);
    // The channel list is shown as one line joined with a comma and a space.
    QCOMPARE(edit(dialog, "channelsEdit")->text(), QStringLiteral("#a, #b"));
    QCOMPARE(edit(dialog, "passwordEdit")->text(), QStringLiteral("pw"));
    // The dialog was given ssl = true, yet the record says false: getConfig() does not carry this
    // flag over from the record the dialog was opened with.
    QCOMPARE(dialog.getConfig().ssl, false);

    edit(dialog, "nicknameEdit")->setText(QStringLiteral("  alice "));
    edit(dialog, "altNickEdit")->setText(QStringLiteral(" alice_"));
    edit(dialog, "realNameEdit")->setText(QStringLiteral(" Alice A. "));
    // The name fields are trimmed, the password is not, because spaces at its ends can be part of
    // it.
    edit(dialog, "passwordEdit")->setText(QStringLiteral(" spaced pw "));
    // Commas and spaces both separate channels, runs of them count as one, and a name without #
    // gets one. "linux,  #help debian" gives #linux, #help and #debian.
    edit(dialog, "channelsEdit")->setText(QStringLiteral("linux,  #help debian"));
    const ServerConfig result = dialog.getConfig();
    QCOMPARE(result.nickname, QStringLiteral("alice"));
    QCOMPARE(result.altNick, QStringLiteral("alice_"));
    QCOMPARE(result.realName, QStringLiteral("Alice A."));
    QCOMPARE(result.password, QStringLiteral(" spaced pw "));
    QCOMPARE(result.autojoin,
             QStringList({QStringLiteral("#linux"), QStringLiteral("#help"), QStringLiteral("#debian")}));
    // Separators alone give an empty list, not a list with empty names or a bare "#".
    edit(dialog, "channelsEdit")->setText(QStringLiteral(" ,, , "));
    QVERIFY(dialog.getConfig().autojoin.isEmpty());
}

void TestServerEditDialog::formShape()
{
    ServerEditDialog dialog(QStringLiteral("Add IRC Server"), QStringLiteral(":6667"), ServerConfig(),
                            QStringLiteral("light"), nullptr);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Add IRC Server"));
    QCOMPARE(dialog.minimumWidth(), 480);
    QCOMPARE(edit(dialog, "passwordEdit")->echoMode(), QLineEdit::Password);
    QCOMPARE(edit(dialog, "nicknameEdit")->placeholderText(), QStringLiteral("Type you nickname"));
    QCOMPARE(edit(dialog, "channelsEdit")->placeholderText(), QStringLiteral("#help, #linux"));
    QCOMPARE(edit(dialog, "portEdit")->width(), 80);
    // The button names matter beyond this test: ModalWatcher finds the button to click by the name
    // "connectButton".
    QVERIFY(dialog.findChild<QPushButton*>(QStringLiteral("connectButton")));
    QVERIFY(dialog.findChild<QPushButton*>(QStringLiteral("cancelButton")));
    QVERIFY(!dialog.windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!dialog.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    QVERIFY(dialog.windowFlags().testFlag(Qt::WindowCloseButtonHint));
}

// Each row puts one value into one field of a form that would otherwise be accepted, so a refusal
// can come only from that field. The message column holds a fragment of the expected text, not all
// of it.
void TestServerEditDialog::saveChecks_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("message"); // empty: saved
    const QString portRange = QStringLiteral("Port must be between 1 and 65535");
    QTest::newRow("valid") << "portEdit" << "6667" << QString();
    QTest::newRow("port 1") << "portEdit" << "1" << QString();
    QTest::newRow("port 65535") << "portEdit" << "65535" << QString();
    QTest::newRow("port 0") << "portEdit" << "0" << portRange;
    QTest::newRow("port 70000") << "portEdit" << "70000" << portRange;
    QTest::newRow("port empty") << "portEdit" << "" << portRange;
    // An empty host is accepted; the checks on the host look at the characters it contains.
    QTest::newRow("empty host") << "serverEdit" << "" << QString();
    QTest::newRow("host with _") << "serverEdit" << "my_host" << QString();
    QTest::newRow("host space") << "serverEdit" << "my host" << "server address";
    QTest::newRow("host slash") << "serverEdit" << "a/b" << "server address";
    QTest::newRow("host backslash") << "serverEdit" << "a\\b" << "server address";
    QTest::newRow("nick space") << "nicknameEdit" << "a b" << "The nickname";
    QTest::newRow("nick control") << "nicknameEdit" << "a\u0001b" << "The nickname";
    QTest::newRow("alt nick line break") << "altNickEdit" << "a\r\nb" << "alternative nickname";
    // IRC commands end at a line break, so this name sent as it stands would be cut after "Bob",
    // and QUIT would start a line of its own.
    QTest::newRow("real name LF") << "realNameEdit" << "Bob\nQUIT" << "real name";
}

void TestServerEditDialog::saveChecks()
{
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(QString, message);
    ServerEditDialog dialog(QStringLiteral("t"), QStringLiteral("irc.x.org:6667"), ServerConfig(),
                            QStringLiteral("light"), nullptr);
    ModalWatcher watcher;
    bool refusedAndStillOpen = false;
    // The step has to be queued before exec(), which does not return until the dialog is closed.
    watcher.onNext([&](QWidget* modal) {
        QCOMPARE(modal, &dialog);
        // QLineEdit::setText keeps what its validator would not let be typed.
        edit(dialog, qPrintable(field))->setText(value);
        ModalWatcher::clickNamedButton(modal, QStringLiteral("connectButton"));
        // A successful save hides the dialog, so being visible after the click means the save was
        // refused. The dialog is then rejected here, or exec() would go on waiting.
        if (dialog.isVisible()) {
            refusedAndStillOpen = true;
            dialog.reject();
        }
    });
    // Queued only for rows that expect a box. For an accepted value the step would stay unused and
    // fail the pendingSteps() check below.
    if (!message.isEmpty())
        watcher.answerMessageBox(QStringLiteral("connectButton"));
    const int result = dialog.exec();
    QCOMPARE(watcher.pendingSteps(), 0);
    QVERIFY(watcher.unexpected().isEmpty());
    if (message.isEmpty()) {
        QCOMPARE(result, int(QDialog::Accepted));
        QVERIFY(watcher.messages().isEmpty());
    } else {
        QVERIFY(refusedAndStillOpen);
        QCOMPARE(watcher.messages().size(), 1);
        QVERIFY2(watcher.messages().first().startsWith(QLatin1String("Error: ")), qPrintable(watcher.messages().first()));
        QVERIFY2(watcher.messages().first().contains(message), qPrintable(watcher.messages().first()));
    }
}

void TestServerEditDialog::themes_data()
{
    QTest::addColumn<QString>("theme");
    QTest::addColumn<bool>("translucent");
    QTest::addColumn<QString>("arrow");
    QTest::addColumn<QString>("sheets"); // which pinned sheets apply
    const QString light = QStringLiteral(":/icons/combo_arrow_light.svg");
    const QString dark = QStringLiteral(":/icons/combo_arrow_dark.svg");
    QTest::newRow("light") << "light" << false << light << "light";
    QTest::newRow("dark") << "dark" << false << dark << "dark";
    // Glass shares the pinned sheets and the arrow of light; what sets it apart in this table is
    // the translucent window.
    QTest::newRow("glass") << "glass" << true << light << "light";
}

void TestServerEditDialog::themes()
{
    QFETCH(QString, theme);
    QFETCH(bool, translucent);
    QFETCH(QString, arrow);
    QFETCH(QString, sheets);
    ServerEditDialog dialog(QStringLiteral("t"), QStringLiteral("h:1"), ServerConfig(), theme, nullptr);
    QCOMPARE(dialog.testAttribute(Qt::WA_TranslucentBackground), translucent);
    QCOMPARE(dialog.styleSheet(), ThemeManager::dialogStyleSheet(theme));
    // The comparison above only shows that the dialog uses ThemeManager's sheet. This one also
    // notices when that sheet itself changes.
    QCOMPARE(dialog.styleSheet(), expectedSheet(QStringLiteral("edit-dialog-") + sheets));
    const ThemePalette palette = ThemeManager::palette(theme);
    auto* combo = dialog.findChild<QComboBox*>(QStringLiteral("authCombo"));
    const QString sheet = combo->styleSheet();
    QCOMPARE(dialog.findChild<QComboBox*>(QStringLiteral("encodingCombo"))->styleSheet(), sheet);
    QCOMPARE(sheet, expectedSheet(QStringLiteral("edit-combo-") + sheets));
    QVERIFY(sheet.contains(QStringLiteral("background: %1; color: %2;").arg(palette.inputBackground,
                                                                              palette.textColor)));
    QVERIFY(sheet.contains(QStringLiteral("image: url(%1)").arg(arrow)));
    // A style sheet that names an absent image is still applied, just without the picture, so the
    // resource is checked on its own.
    QVERIFY(QFile::exists(arrow));

    // The arrow is drawn: some pixel in the drop-down differs from the field's background.
    dialog.show();
    const QImage image = combo->grab().toImage();
    const QColor background(palette.inputBackground);
    int marked = 0;
    for (int y = 0; y < image.height(); ++y) {
        // Scans 18 columns near the right edge and leaves out the last six. In an image 200 wide
        // that is x from 176 to 193.
        for (int x = image.width() - 24; x < image.width() - 6; ++x) {
            const QColor c = image.pixelColor(x, y);
            // Only the red channel is compared. The second condition keeps border pixels out of
            // the count: with red values of, say, 255 for the background and 190 for the border, a
            // border pixel passes the first test by 65 but fails the second with 0.
            if (qAbs(c.red() - background.red()) > 60 && qAbs(c.red() - QColor(palette.border).red()) > 30)
                ++marked;
        }
    }
    QVERIFY(marked > 0);
}

void TestServerEditDialog::errorBoxTheme_data()
{
    // Reuses the theme rows, so a theme added there is tested here too. This test fetches only the
    // theme column.
    themes_data();
}

void TestServerEditDialog::errorBoxTheme()
{
    QFETCH(QString, theme);
    ServerEditDialog dialog(QStringLiteral("t"), QStringLiteral("irc.x.org:6667"), ServerConfig(), theme, nullptr);
    ModalWatcher watcher;
    QString sheet;
    watcher.onNext([&](QWidget* modal) {
        edit(dialog, "portEdit")->setText(QStringLiteral("0"));
        ModalWatcher::clickNamedButton(modal, QStringLiteral("connectButton"));
        dialog.reject();
    });
    // Queued second because the box opens as a result of the click made in the first step.
    watcher.onNext([&sheet](QWidget* modal) {
        QCOMPARE(modal->objectName(), QStringLiteral("inputErrorBox"));
        // The sheet is copied out before the click, while the box and its button still exist.
        sheet = modal->findChild<QPushButton*>(QStringLiteral("connectButton"))->styleSheet();
        ModalWatcher::clickNamedButton(modal, QStringLiteral("connectButton"));
    });
    QCOMPARE(dialog.exec(), int(QDialog::Rejected));
    QCOMPARE(watcher.pendingSteps(), 0);
    // The same pinned sheet is expected for every row: the button in the error box does not follow
    // the theme.
    QCOMPARE(sheet, expectedSheet(QStringLiteral("input-error")));
}

QTEST_MAIN(TestServerEditDialog)
#include "tst_servereditdialog.moc"

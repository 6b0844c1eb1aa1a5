/*
 * Builds the form for one server from an address and a record, and hands the edited values back
 * through fullAddress() and getConfig(). The constructor fills the fields, then applies the
 * theme's style sheets to the finished widgets. Save runs trySave(), which checks host, port and
 * record in turn and accepts the dialog when all pass; Cancel rejects at once. Both getters read
 * the live widgets, so they must be called before the dialog is destroyed.
 */
#include "ServerEditDialog.h"

#include "InputErrorBox.h"
#include "ServerCatalogue.h"
#include "ServerConfig.h"
#include "ServerValidation.h"
#include "ThemeManager.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QIntValidator>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The texts double as record values: getConfig() returns the chosen text and makeCombo looks it up
// again, so rewording an entry makes records that hold the old text fall back. The constructor
// also relies on position 2 as the default method.
const QStringList authMethods = {
    QStringLiteral("None"),
    QStringLiteral("Server Password (PASS)"),
    QStringLiteral("NickServ (/nickserv IDENTIFY)"),
    QStringLiteral("NickServ (/msg NickServ IDENTIFY)"),
    QStringLiteral("SASL PLAIN"),
    QStringLiteral("SASL EXTERNAL"),
};

// Position 0 is the default encoding; as with the methods, the text itself is what the record
// holds.
const QStringList encodings = {
    QStringLiteral("UTF-8 (Unicode)"),
    QStringLiteral("ISO-8859-1 (Latin-1)"),
    QStringLiteral("ISO-8859-2 (Central European)"),
    QStringLiteral("ISO-8859-5 (Cyrillic)"),
    QStringLiteral("ISO-8859-7 (Greek)"),
    QStringLiteral("ISO-8859-15 (Latin-9)"),
    QStringLiteral("Windows-1251 (Cyrillic)"),
    QStringLiteral("Windows-1252 (Western)"),
    QStringLiteral("KOI8-R"),
    QStringLiteral("KOI8-U"),
    QStringLiteral("GBK (Chinese)"),
    QStringLiteral("Shift-JIS (Japanese)"),
    QStringLiteral("EUC-KR (Korean)"),
};

QLineEdit* makeEdit(QWidget* parent, const char* name, const QString& text, const QString& placeholder)
{
    auto* edit = new QLineEdit(text, parent);
    edit->setObjectName(QLatin1String(name));
    edit->setPlaceholderText(placeholder);
    return edit;
}

// The wanted text must match an item exactly, letter case included. A value not in the list gives
// index -1 and selects `fallback`, and getConfig() then returns that entry's text in place of the
// old value.
QComboBox* makeCombo(QWidget* parent, const char* name, const QStringList& items, const QString& wanted,
                     int fallback)
{
    auto* combo = new QComboBox(parent);
    combo->setObjectName(QLatin1String(name));
    combo->addItems(items);
    combo->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    const int index = items.indexOf(wanted);
    combo->setCurrentIndex(index >= 0 ? index : fallback);
    return combo;
}

} // namespace

ServerEditDialog::ServerEditDialog(const QString& title, const QString& address, const ServerConfig& config,
                                   const QString& theme, QWidget* parent)
    : QDialog(parent)
    , m_theme(theme)
{
    setWindowTitle(title);
    setMinimumWidth(480);
    // CustomizeWindowHint switches off the default window decorations, so the title and close
    // button have to be asked for again.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 16);
    layout->setSpacing(12);
    auto* form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignLeft);
    form->setSpacing(8);
    form->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);

    // An address that does not split into exactly two parts goes whole into the host field beside
    // port 6667; "irc.example.org:7000" fills the fields with "irc.example.org" and 7000.
    QString host = address;
    int port = 6667;
    const QStringList parts = address.split(QLatin1Char(':'));
    if (parts.size() == 2) {
        host = parts.at(0);
        port = parts.at(1).toInt();
    }

    serverEdit = makeEdit(this, "serverEdit", host, ServerCatalogue::defaultHost());
    portEdit = makeEdit(this, "portEdit", QString::number(port), QStringLiteral("6667"));
    portEdit->setFixedWidth(80);
    portEdit->setValidator(new QIntValidator(1, 65535, this));
    nicknameEdit = makeEdit(this, "nicknameEdit", config.nickname, QStringLiteral("Type you nickname"));
    altNickEdit = makeEdit(this, "altNickEdit", config.altNick, QStringLiteral("Alternative nickname if main is taken"));
    realNameEdit = makeEdit(this, "realNameEdit", config.realName, QStringLiteral("Type you Real name (optionally)"));
    authCombo = makeCombo(this, "authCombo", authMethods,
                          config.authMethod.isEmpty() ? authMethods.at(2) : config.authMethod, 2);
    passwordEdit = makeEdit(this, "passwordEdit", config.password, QStringLiteral("Password for auth on server"));
    passwordEdit->setEchoMode(QLineEdit::Password);
    // The ", " used for joining is a separator that channelList() splits at again, so "#a" and
    // "#b" are shown as "#a, #b" and read back as the same two names.
    channelsEdit = makeEdit(this, "channelsEdit", config.autojoin.join(QLatin1String(", ")),
                            QStringLiteral("#help, #linux"));
    encodingCombo = makeCombo(this, "encodingCombo", encodings,
                              config.encoding.isEmpty() ? encodings.at(0) : config.encoding, 0);

    form->addRow(QStringLiteral("IRC server:"), serverEdit);
    form->addRow(QStringLiteral("Port:"), portEdit);
    form->addRow(QStringLiteral("Nickname:"), nicknameEdit);
    form->addRow(QStringLiteral("Second Name:"), altNickEdit);
    form->addRow(QStringLiteral("Real Name:"), realNameEdit);
    form->addRow(QStringLiteral("Auth Method:"), authCombo);
    form->addRow(QStringLiteral("Password:"), passwordEdit);
    form->addRow(QStringLiteral("Auto join channels:"), channelsEdit);
    form->addRow(QStringLiteral("Encoding:"), encodingCombo);
    layout->addLayout(form);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Save)->setObjectName(QStringLiteral("connectButton"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("cancelButton"));
    // Connected to trySave() instead of accept(), so a refused form stays open with what the user
    // typed.
    connect(buttons, &QDialogButtonBox::accepted, this, &ServerEditDialog::trySave);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    // The combo boxes must exist by now, as applyComboBoxStyles() sets a style sheet on both of
    // them.
    applyTheme();
    applyComboBoxStyles();
}

ServerEditDialog::~ServerEditDialog() = default;

ServerConfig ServerEditDialog::getConfig() const
{
    ServerConfig config;
    config.nickname = nicknameEdit->text().trimmed();
    config.altNick = altNickEdit->text().trimmed();
    config.realName = realNameEdit->text().trimmed();
    config.authMethod = authCombo->currentText();
    config.encoding = encodingCombo->currentText();
    // Unlike the names above, the password is not trimmed, because spaces at its ends may belong
    // to it.
    config.password = passwordEdit->text();
    config.autojoin = ServerCatalogue::channelList(channelsEdit->text());
    return config;
}

QString ServerEditDialog::fullAddress() const
{
    // The port goes through toInt(), so "06667" comes out as 6667 and an empty field as 0;
    // trySave() refuses the latter before accepting the dialog.
    return serverEdit->text().trimmed() + QLatin1Char(':') + QString::number(portEdit->text().toInt());
}

// The validator lets "0" and "70000" stand in the field, so the range is
// checked here too.
void ServerEditDialog::trySave()
{
    // The first failing check supplies the message and the later ones are skipped, so the user
    // sees one error at a time.
    QString error = ServerValidation::checkHost(serverEdit->text().trimmed());
    if (error.isEmpty()) {
        const int port = portEdit->text().toInt();
        if (port < 1 || port > 65535)
            error = QStringLiteral("Port must be between 1 and 65535");
    }
    if (error.isEmpty())
        error = ServerValidation::checkRecord(getConfig());
    if (!error.isEmpty()) {
        showInputError(this, error, m_theme);
        return;
    }
    accept();
}

void ServerEditDialog::applyTheme()
{
    // Glass lets what is behind the window show through, which needs the automatic background fill
    // turned off; the two settings are therefore opposites.
    const bool glass = m_theme == QLatin1String("glass");
    setAttribute(Qt::WA_TranslucentBackground, glass);
    setAutoFillBackground(!glass);
    setStyleSheet(ThemeManager::dialogStyleSheet(m_theme));
}

void ServerEditDialog::applyComboBoxStyles()
{
    const ThemePalette p = ThemeManager::palette(m_theme);
    // A style sheet draws an arrow only from a resource path, not from a data URI.
    const QString arrow = m_theme == QLatin1String("dark")
        ? QStringLiteral(":/icons/combo_arrow_dark.svg")
        : QStringLiteral(":/icons/combo_arrow_light.svg");
    // Border and padding add up alike in both states: 1 + 8 = 9 and 1 + 12 = 13 pixels normally, 2
    // + 7 and 2 + 11 with focus, so the text does not jump when the thicker border appears.
    const QString sheet =
        QStringLiteral(
            "QComboBox { border: 1px solid %1; border-radius: 6px; padding: 8px 12px; font-size: 14px;"
            " background: %2; color: %3; }\n"
            "QComboBox:focus { border: 2px solid %4; padding: 7px 11px; }\n"
            "QComboBox::drop-down { subcontrol-origin: padding; subcontrol-position: top right; width: 30px;"
            " border-left: 1px solid %1; border-top-right-radius: 6px; border-bottom-right-radius: 6px;"
            " background: transparent; }\n"
            "QComboBox::down-arrow { image: url(%5); width: 12px; height: 12px; background: transparent; }\n"
            "QComboBox QAbstractItemView { background: %2; color: %3; selection-background-color: %4;"
            " selection-color: white; border: 1px solid %1; outline: none; }\n"
            "QComboBox QAbstractItemView::item { padding: 6px 12px; }\n"
            "QComboBox QAbstractItemView::item:hover { background: %4; color: white; }\n"
            "QComboBox QAbstractItemView::item:selected { background: %4; color: white; }\n")
            .arg(p.border, p.inputBackground, p.textColor, p.accent, arrow);
    authCombo->setStyleSheet(sheet);
    encodingCombo->setStyleSheet(sheet);
}

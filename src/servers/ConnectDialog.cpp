/*
 * Builds the connection form and turns what it holds into the one record a connection is made
 * with. Selecting a list row copies that server's record from m_configs into the fields and notes
 * its id in m_selectedServerId; typing in the host or port field clears that id again. Connect
 * compares the noted id with the form's own to decide whether the edited values go back to the
 * stored server, then leaves the result in m_activeConfig and accepts. The constructor has to
 * build the widgets and their connections before it loads settings, because loading selects a row
 * and relies on the selection handler to fill the form.
 */
#include "ConnectDialog.h"

#include "ConnectRequest.h"
#include "InputErrorBox.h"
#include "ServerCatalogue.h"
#include "ServerListDelegate.h"
#include "ServerValidation.h"
#include "ThemeManager.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The placeholder is a hint and not a value: a field left untouched still reads as empty text.
QLineEdit* makeEdit(QWidget* parent, const char* name, const QString& placeholder)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setPlaceholderText(placeholder);
    return edit;
}

// The object name is what selectors such as QPushButton#connectButton in applyTheme match, so
// renaming a button here drops its styling.
QPushButton* makeButton(QWidget* parent, const char* name, const QString& text)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QLatin1String(name));
    return button;
}

} // namespace

ConnectDialog::ConnectDialog(QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Connect to IRC Server"));
    setMinimumWidth(460);
    setMaximumWidth(560);
    setWindowFlags((windowFlags() & ~Qt::WindowMaximizeButtonHint) | Qt::MSWindowsFixedSizeDialogHint);
    setAttribute(Qt::WA_TranslucentBackground, false);

    // loadSettings writes into the widgets made by buildForm, and applyTheme comes before the size
    // is taken because its fonts and paddings change sizeHint.
    buildForm();
    loadSettings();
    applyTheme();
    resize(sizeHint());
    // Freezes the size just computed, which lies within the 460 to 560 width limits set above.
    setFixedSize(size());
    setWindowFlags(windowFlags() & ~(Qt::WindowMaximizeButtonHint | Qt::WindowFullscreenButtonHint));
}

ConnectDialog::~ConnectDialog() = default;

void ConnectDialog::buildForm()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(28, 28, 28, 20);
    layout->setSpacing(18);

    auto* title = new QLabel(QStringLiteral("Connect to IRC"), this);
    title->setObjectName(QStringLiteral("titleLabel"));
    layout->addWidget(title);

    auto* form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    form->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
    form->setFormAlignment(Qt::AlignLeft | Qt::AlignTop);
    form->setSpacing(12);

    serverEdit = makeEdit(this, "serverEdit", ServerCatalogue::defaultHost());
    portEdit = makeEdit(this, "portEdit", QStringLiteral("6667"));
    portEdit->setFixedWidth(80);

    serverList = new QListWidget(this);
    serverList->setObjectName(QStringLiteral("serverList"));
    serverList->setAlternatingRowColors(true);
    serverList->setMinimumHeight(120);
    serverList->setMaximumHeight(150);
    serverList->setContextMenuPolicy(Qt::CustomContextMenu);
    // A view does not take ownership of its delegate, so the dialog is made its parent and deletes
    // it.
    serverList->setItemDelegate(new ServerListDelegate(this));

    // The column is passed to the form layout as the label of the list's row, which puts the three
    // buttons to the left of the list.
    auto* buttonColumn = new QWidget(this);
    auto* buttonLayout = new QVBoxLayout(buttonColumn);
    buttonLayout->setContentsMargins(0, 0, 0, 0);
    buttonLayout->setSpacing(4);
    addButton = makeButton(buttonColumn, "addButton", QStringLiteral("Add"));
    editButton = makeButton(buttonColumn, "editButton", QStringLiteral("Edit"));
    deleteButton = makeButton(buttonColumn, "deleteButton", QStringLiteral("Delete"));
    buttonLayout->addWidget(addButton);
    buttonLayout->addWidget(editButton);
    buttonLayout->addWidget(deleteButton);
    buttonLayout->addStretch();

    nicknameEdit = makeEdit(this, "nicknameEdit", QStringLiteral("Type you nickname"));
    realNameEdit = makeEdit(this, "realNameEdit", QStringLiteral("Type you Real name (optionally)"));
    channelsEdit = makeEdit(this, "channelsEdit", QStringLiteral("#linux, #help"));

    form->addRow(QStringLiteral("Server:"), serverEdit);
    form->addRow(QStringLiteral("Port:"), portEdit);
    form->addRow(buttonColumn, serverList);
    form->addRow(QStringLiteral("Nickname:"), nicknameEdit);
    form->addRow(QStringLiteral("Real name:"), realNameEdit);
    form->addRow(QStringLiteral("Join channels:"), channelsEdit);
    layout->addLayout(form);

    sslCheck = new QCheckBox(QStringLiteral("Use SSL"), this);
    sslCheck->setObjectName(QStringLiteral("sslCheck"));
    layout->addWidget(sslCheck);

    auto* buttonRow = new QHBoxLayout;
    buttonRow->addStretch();
    auto* cancelButton = makeButton(this, "cancelButton", QStringLiteral("Cancel"));
    auto* connectButton = makeButton(this, "connectButton", QStringLiteral("Connect"));
    // Makes Enter in an edit field press Connect; otherwise the dialog would pick another of its
    // buttons as the default.
    connectButton->setDefault(true);
    buttonRow->addWidget(cancelButton);
    buttonRow->addWidget(connectButton);
    layout->addLayout(buttonRow);

    connect(serverList, &QWidget::customContextMenuRequested, this, &ConnectDialog::showServerContextMenu);
    // Fires on user clicks and also when code selects, takes out or adds back rows, so the handler
    // must cope with there being no current item.
    connect(serverList, &QListWidget::currentItemChanged, this, &ConnectDialog::onServerListSelectionChanged);
    connect(addButton, &QPushButton::clicked, this, &ConnectDialog::addServer);
    connect(editButton, &QPushButton::clicked, this, &ConnectDialog::editServer);
    connect(deleteButton, &QPushButton::clicked, this, &ConnectDialog::deleteServer);
    connect(connectButton, &QPushButton::clicked, this, &ConnectDialog::onConnectClicked);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    // Typing into either field means the form no longer shows the entry's values.
    connect(serverEdit, &QLineEdit::textChanged, this, [this] { m_selectedServerId.clear(); });
    connect(portEdit, &QLineEdit::textChanged, this, [this] { m_selectedServerId.clear(); });
}

// The name is kept as well as applied, since the error box, the edit dialog and the delete
// question are themed from it later.
void ConnectDialog::setCurrentTheme(const QString& theme)
{
    m_currentTheme = theme;
    applyTheme();
}

QString ConnectDialog::server() const
{
    return serverEdit->text().trimmed();
}

// Text that is not a number gives 0, and so does an empty field: the 6667 shown there is a
// placeholder.
int ConnectDialog::port() const
{
    return portEdit->text().toInt();
}

// Holds the record of the last successful Connect; until then it is a default ServerConfig.
ServerConfig ConnectDialog::activeServerConfig() const
{
    return m_activeConfig;
}

// A nickname in the accepted record wins over the field, so after Connect the caller gets the one
// actually used for the connection.
QString ConnectDialog::nickname() const
{
    if (!m_activeConfig.nickname.isEmpty())
        return m_activeConfig.nickname;
    return nicknameEdit->text().trimmed();
}

// Fills the form from the current row. The port is parsed and printed again, so "a:01" shows host
// a and port 1, and the same number goes into the id that is looked up in m_configs.
void ConnectDialog::onServerListSelectionChanged()
{
    QListWidgetItem* item = serverList->currentItem();
    if (!item)
        return;
    const QStringList parts = cleanAddress(item->text()).split(QLatin1Char(':'));
    // Text without exactly one colon cannot be split into host and port, so all of it becomes the
    // host, with port 6667 and no selected server.
    if (parts.size() != 2) {
        serverEdit->setText(cleanAddress(item->text()));
        portEdit->setText(QStringLiteral("6667"));
        // Cleared explicitly because setText emits no textChanged when the text stays the same.
        m_selectedServerId.clear();
        return;
    }
    const int entryPort = parts.at(1).toInt();
    serverEdit->setText(parts.at(0));
    portEdit->setText(QString::number(entryPort));
    // Set after both fields: their change handlers clear it.
    m_selectedServerId = serverId(parts.at(0), entryPort);
    // The record may still lack its password here; that does not matter, as the form has no field
    // for it.
    const auto it = m_configs.constFind(m_selectedServerId);
    if (it != m_configs.constEnd()) {
        nicknameEdit->setText(it->nickname);
        realNameEdit->setText(it->realName);
        channelsEdit->setText(it->autojoin.join(QLatin1String(", ")));
        sslCheck->setChecked(it->ssl);
    } else {
        // Emptied so that the previous row's nickname, channels and SSL choice are not carried
        // over to this server.
        nicknameEdit->clear();
        realNameEdit->clear();
        channelsEdit->clear();
        sslCheck->setChecked(false);
    }
}

// Takes the channels from the settings store and not from m_configs, so it picks up a group
// written elsewhere. An empty stored list leaves the field as it is.
void ConnectDialog::updateChannelsFromCurrentServer()
{
    QListWidgetItem* item = serverList->currentItem();
    if (!item)
        return;
    const QString id = ServerCatalogue::idFromAddress(cleanAddress(item->text()));
    if (id.isNull())
        return;
    const ServerConfig stored = loadServerConfig(id);
    if (!stored.autojoin.isEmpty())
        channelsEdit->setText(stored.autojoin.join(QLatin1String(", ")));
}

void ConnectDialog::showError(const QString& message)
{
    showInputError(this, message, m_currentTheme);
}

// Everything is checked (the form, then the record the connection would be
// made with, stored values included) before anything is written.
void ConnectDialog::onConnectClicked()
{
    ConnectForm form;
    form.host = server();
    form.port = port();
    form.nickname = nickname();
    form.realName = realNameEdit->text().trimmed();
    form.channels = channelsEdit->text();
    form.ssl = sslCheck->isChecked();
    const QString formError = ConnectRequest::checkForm(form);
    if (!formError.isEmpty()) {
        showError(formError);
        return;
    }

    // The id comes from the form, so a typed address that names a known server still finds its
    // record.
    const QString id = serverId(form.host, form.port);
    // True while the form still shows the chosen entry. Pick a server on port 6667 and type 6697
    // over it: the selected id is cleared, and the stored record stays untouched.
    const bool writeBack = !m_selectedServerId.isEmpty() && m_selectedServerId == id;
    const bool stored = m_configs.contains(id);
    // Reads the password from the credential store if it has not been read yet. The check for a
    // known id matters because configWithPassword would otherwise create an empty entry in
    // m_configs.
    const ServerConfig storedConfig = stored ? configWithPassword(id) : ServerConfig();
    const ServerConfig writeBackConfig = ConnectRequest::writeBackRecord(form, stored ? &storedConfig : nullptr);
    const bool hasBase = writeBack || stored;
    // Three cases: a chosen entry builds on the record with the form's edits, a typed address of a
    // known server on its stored record, and an unknown address on nothing. Both candidates are
    // locals that outlive the reference.
    const ServerConfig& base = writeBack ? writeBackConfig : storedConfig;
    const ServerConfig result = ConnectRequest::connectionRecord(form, hasBase ? &base : nullptr);
    const QString recordError = ServerValidation::checkRecord(result);
    if (!recordError.isEmpty()) {
        showError(recordError);
        return;
    }

    // Writing begins here, after both checks, so a refused form leaves no trace in the history or
    // the server's group.
    saveSettings();
    if (writeBack) {
        saveServerConfig(id, writeBackConfig);
        m_configs.insert(id, writeBackConfig);
    }
    // Set before accept, whose signal or return from exec may lead the caller straight to
    // activeServerConfig.
    m_activeConfig = result;
    accept();
}

// Rebuilds the whole style sheet from m_currentTheme. On focus a field's border grows from 1 to 2
// pixels while its padding shrinks from 8 and 12 to 7 and 11, so the text does not move.
void ConnectDialog::applyTheme()
{
    const bool glass = m_currentTheme == QLatin1String("glass");
    setAttribute(Qt::WA_TranslucentBackground, glass);
    setAutoFillBackground(!glass);

    const bool dark = m_currentTheme == QLatin1String("dark");
    // Every theme but "dark" gets the second value, "glass" included. The views point into
    // literals or into the palette p, which must stay alive until the arg call has copied them.
    const auto pick = [dark](QStringView darkValue, QStringView otherValue) { return dark ? darkValue : otherValue; };
    const ThemePalette p = ThemeManager::palette(m_currentTheme);
    // The light dialog and its list are white, not the palette's greys.
    const QString sheet =
        QStringLiteral(
            "QDialog { background-color: %1; }\n"
            "QLabel { color: %2; font-size: 13px; }\n"
            "QLabel#titleLabel { font-size: 22px; font-weight: bold; color: %3; }\n"
            "QLineEdit { border: 1px solid %4; border-radius: 6px; padding: 8px 12px; font-size: 14px;"
            " background: %5; color: %2; selection-background-color: %6; }\n"
            "QLineEdit:focus { border: 2px solid %6; padding: 7px 11px; }\n"
            "QListWidget { background-color: %7; color: %2; border: 1px solid %4; border-radius: 6px;"
            " alternate-background-color: %8; font-size: 14px; }\n"
            "QListWidget::item:hover { background-color: %9; }\n"
            "QListWidget::item:selected { background-color: %10; color: %11; }\n"
            "QPushButton { border-radius: 6px; padding: 10px 24px; font-size: 14px; font-weight: 500; }\n"
            "QPushButton#connectButton { background-color: %6; color: white; border: none; }\n"
            "QPushButton#connectButton:hover { background-color: %12; }\n"
            "QPushButton#connectButton:pressed { background-color: #0051AA; }\n"
            "QPushButton#cancelButton { background-color: transparent; color: %13; border: 1px solid %13; }\n"
            "QPushButton#cancelButton:hover { background-color: %14; }\n"
            "QPushButton#addButton, QPushButton#editButton { background-color: transparent; color: %6;"
            " border: 1px solid %6; border-radius: 6px; padding: 8px 16px; font-size: 13px; font-weight: 500; }\n"
            "QPushButton#addButton:hover, QPushButton#editButton:hover { background-color: %15; }\n"
            "QPushButton#deleteButton { background-color: transparent; color: %13; border: 1px solid %13;"
            " border-radius: 6px; padding: 8px 16px; font-size: 13px; font-weight: 500; }\n"
            "QPushButton#deleteButton:hover { background-color: %14; }\n")
            .arg(pick(p.windowBackground, u"#FFFFFF"), p.textColor, pick(u"#FFFFFF", u"#1d1d1f"), p.border,
                 p.inputBackground, p.accent, pick(p.panelBackground, u"#FFFFFF"), pick(u"#252525", u"#F9F9F9"),
                 pick(u"#3A3A3A", u"#E8F0FE"), pick(u"#505050", p.accent), pick(u"#FFFFFF", u"white"),
                 p.accentHover, p.danger, pick(u"#5F1E1E", u"#FFE5E5"), pick(u"#1E3A5F", u"#E5F0FF"));
    setStyleSheet(sheet);
}
